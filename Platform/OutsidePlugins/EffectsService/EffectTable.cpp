/*
 * Turns the effects text into a map of emitters by name, then answers lookups by name and a
 * particle's colour at a point of its life. Read goes line by line, either outside an effect or
 * inside one, filling a single emitter that END checks and files in a local map. That map becomes
 * the table's own only after the last line has passed, so a refused text leaves the table empty
 * and the message set. ColourAt relies on the rising order of colour keys that Read enforces.
 */
#include "Platform/OutsidePlugins/EffectsService/EffectTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

#include "Include/cIEffectsCanvas.h"

namespace {

constexpr size_t kMaxLineChars = 255;
constexpr size_t kMaxNameChars = 31;  // the names occupants keep are 32 bytes with the end

// The words after the key, each a number of the C locale; false when any is not.
bool Numbers(const std::string& rest, float* out, size_t count) {
    const char* at = rest.data();
    const char* end = at + rest.size();
    for (size_t i = 0; i < count; ++i) {
        while (at < end && (*at == ' ' || *at == '\t')) ++at;
        const std::from_chars_result r = std::from_chars(at, end, out[i]);
        // from_chars also takes the words inf and nan, which the finite test refuses.
        if (r.ec != std::errc() || !std::isfinite(out[i])) return false;
        at = r.ptr;
        // A number must end at a blank or at the end of the text, so 1.5x is refused rather than
        // read as 1.5.
        if (at < end && *at != ' ' && *at != '\t') return false;
    }
    while (at < end && (*at == ' ' || *at == '\t')) ++at;
    // Words left over after count numbers refuse the line too.
    return at == end;
}

// Both ends are included.
bool Within(float value, float low, float high) {
    return value >= low && value <= high;
}

// The four numbers come as red, green, blue, alpha, while sColour is laid out blue first, hence
// the swapped indices. Fractions are refused, not rounded.
bool ByteColour(const float* v, sColour* out) {
    for (int i = 0; i < 4; ++i) {
        if (!Within(v[i], 0, 255) || v[i] != std::floor(v[i])) return false;
    }
    *out = sColour{uint8_t(v[2]), uint8_t(v[1]), uint8_t(v[0]), uint8_t(v[3])};
    return true;
}

// The carriage return is stripped at the back, so lines with Windows endings read the same.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
    size_t first = 0;
    while (first < s.size() && (s[first] == ' ' || s[first] == '\t')) ++first;
    return s.substr(first);
}

}  // namespace

sColour sEmitter::ColourAt(float f) const {
    if (colours.empty()) return sColour{255, 255, 255, 255};
    // Before the first key its colour holds, just as the last key's colour holds after the last
    // one.
    if (f <= colours.front().at) return colours.front().colour;
    for (size_t i = 1; i < colours.size(); ++i) {
        const sColourKey& a = colours[i - 1];
        const sColourKey& b = colours[i];
        // Stops at the first key at or past f, so f lies between a and b.
        if (f > b.at) continue;
        // With keys at 0 and 0.5, f = 0.25 gives t = 0.5, and red going from 200 to 100 comes out
        // as 150. The other branch avoids dividing by zero when two keys share a place.
        const float t = b.at > a.at ? (f - a.at) / (b.at - a.at) : 1.0f;
        auto mix = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (y - x) * t)); };
        return sColour{mix(a.colour.blue, b.colour.blue), mix(a.colour.green, b.colour.green),
                       mix(a.colour.red, b.colour.red), mix(a.colour.alpha, b.colour.alpha)};
    }
    return colours.back().colour;
}

bool cEffectTable::Read(const std::string& text) {
    mEmitters.clear();
    mError.clear();
    std::map<std::string, sEmitter> read;
    std::string name;
    sEmitter current;
    bool open = false;
    int32_t lineNumber = 0;
    // Returns false so that callers can return its result directly; lineNumber is captured by
    // reference and so names the line being read, counted from 1.
    auto fail = [&](const char* why) {
        std::ostringstream message;
        message << "line " << lineNumber << ": " << why;
        mError = message.str();
        return false;
    };
    std::istringstream lines(text);
    std::string raw;
    while (std::getline(lines, raw)) {
        ++lineNumber;
        if (raw.size() > kMaxLineChars) return fail("line too long");
        const std::string line = Trimmed(raw);
        if (line.empty() || line[0] == ';') continue;
        const size_t colon = line.find(':');
        // A line with no colon is all key, which lets END stand alone. The key is not trimmed
        // again, so a blank before the colon makes it unknown.
        const std::string key = colon == std::string::npos ? line : line.substr(0, colon);
        const std::string rest = colon == std::string::npos ? "" : Trimmed(line.substr(colon + 1));
        if (key == "EFFECT") {
            if (open) return fail("EFFECT before END");
            if (rest.empty() || rest.size() > kMaxNameChars ||
                rest.find_first_of(" \t") != std::string::npos)
                return fail("bad effect name");
            // Looks only at effects already closed, which is enough because the open one was
            // refused above.
            if (read.count(rest)) return fail("effect named twice");
            if (int32_t(read.size()) >= kMaxEmitters) return fail("too many effects");
            name = rest;
            // Back to the defaults, so nothing carries over from the effect before.
            current = sEmitter{};
            open = true;
            continue;
        }
        if (!open) return fail("line outside an effect");
        if (key == "END") {
            if (!rest.empty()) return fail("END takes nothing");
            // Checked at END because the keys may come in any order.
            if (current.colours.empty()) return fail("effect without a colour");
            if (current.count == 0 && current.rate == 0.0f) return fail("effect gives off nothing");
            read.emplace(name, current);
            open = false;
            continue;
        }
        // Room for the longest line, the five numbers of COLOUR.
        float v[5];
        if (key == "SPRITE") {
            if (rest == "ROUND")
                current.sprite = kSpriteRound;
            else if (rest == "SQUARE")
                current.sprite = kSpriteSquare;
            else
                return fail("unknown sprite");
        } else if (key == "COUNT") {
            if (!Numbers(rest, v, 1) || !Within(v[0], 0, kMaxBurst) || v[0] != std::floor(v[0]))
                return fail("bad COUNT");
            current.count = int32_t(v[0]);
        } else if (key == "RATE") {
            if (!Numbers(rest, v, 1) || !Within(v[0], 0, kMaxRate)) return fail("bad RATE");
            current.rate = v[0];
        } else if (key == "LIFE") {
            // The lower bound keeps the life above zero, since drawing divides a particle's age by
            // it.
            if (!Numbers(rest, v, 1) || !Within(v[0], 0.01f, kMaxLifeS)) return fail("bad LIFE");
            current.lifeS = v[0];
        } else if (key == "DURATION") {
            if (!Numbers(rest, v, 1) || !Within(v[0], 0, kMaxDurationS))
                return fail("bad DURATION");
            current.durationS = v[0];
        } else if (key == "SPEED") {
            if (!Numbers(rest, v, 1) || !Within(v[0], 0, kMaxSpeedMs)) return fail("bad SPEED");
            current.speedMs = v[0];
        } else if (key == "SPREAD") {
            if (!Numbers(rest, v, 1) || !Within(v[0], 0, 180)) return fail("bad SPREAD");
            current.spreadDeg = v[0];
        } else if (key == "RISE") {
            if (!Numbers(rest, v, 1) || !Within(v[0], -kMaxSpeedMs, kMaxSpeedMs))
                return fail("bad RISE");
            current.riseMs = v[0];
        } else if (key == "SIZE") {
            if (!Numbers(rest, v, 2) || !Within(v[0], 0, kMaxSizeM) || !Within(v[1], 0, kMaxSizeM))
                return fail("bad SIZE");
            current.sizeStartM = v[0];
            current.sizeEndM = v[1];
        } else if (key == "COLOUR") {
            sColourKey k{};
            if (!Numbers(rest, v, 5) || !Within(v[0], 0, 1) || !ByteColour(v + 1, &k.colour))
                return fail("bad COLOUR");
            k.at = v[0];
            if (int32_t(current.colours.size()) >= kMaxColourKeys) return fail("too many colours");
            // Equal places are refused as well as falling ones, so neighbouring keys always have a
            // width to blend over.
            if (!current.colours.empty() && k.at <= current.colours.back().at)
                return fail("colours out of order");
            current.colours.push_back(k);
        } else if (key == "LIGHT") {
            sColour c{};
            float withAlpha[4];
            if (!Numbers(rest, v, 4)) return fail("bad LIGHT");
            // LIGHT gives no alpha, so 255 is put in to let ByteColour check the three colours;
            // the fourth number is the reach, checked apart as a whole number.
            std::copy(v, v + 3, withAlpha);
            withAlpha[3] = 255;
            if (!ByteColour(withAlpha, &c) || !Within(v[3], 0, 24) || v[3] != std::floor(v[3]))
                return fail("bad LIGHT");
            current.light = true;
            current.lightColour = c;
            current.lightReachShift = int32_t(v[3]);
        } else {
            return fail("unknown key");
        }
    }
    // Text that stops inside an effect would otherwise lose that effect without a word.
    if (open) return fail("effect without END");
    mEmitters = std::move(read);
    return true;
}

// The pointer leads into the map and holds until the next Read or the end of the table.
const sEmitter* cEffectTable::Find(const char* name) const {
    // Needed because the lookup builds a std::string from name, which must not be null.
    if (!name) return nullptr;
    const auto found = mEmitters.find(name);
    return found == mEmitters.end() ? nullptr : &found->second;
}
