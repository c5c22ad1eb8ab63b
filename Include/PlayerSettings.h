#pragma once
// The player's own settings, chosen on the front end's options pages and kept between runs in
// the text file "useropts.txt" of the working folder, one "KEY: value" line each, in the line
// form of the other options files. The front end reads and writes it; SimHost reads the screen's
// size, the full-screen switch and the sound volume from it when it starts, before its command
// line, which has the last word. A line that names no setting, or a value out of range, leaves the
// default and is named, as is a setting written again; a change rewrites only the line that
// counts: the file is the player's to edit.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "Include/DataFileLines.h"

inline constexpr const char* kPlayerSettingsFile = "useropts.txt";

struct sScreenSize {
    int32_t width, height;
};
// The sizes the graphics page offers, the first the default: those of SimHost's "-R" options
// that the pages fit in.
inline constexpr sScreenSize kOfferedScreenSizes[] = {{640, 480}, {800, 600}, {1024, 768}};

struct sPlayerSettings {
    int32_t screenWidth = 640;
    int32_t screenHeight = 480;
    bool fullScreen = true;
    int32_t soundVolume = 100;    // percent of every sound the mixer plays
    int32_t musicVolume = 100;    // percent of the menus' music level
    bool keyboardRudder = false;  // ',' and '.' move the rudder axis from the start
};

inline constexpr std::string_view kSettingScreenWidth = "SCREEN WIDTH: ";
inline constexpr std::string_view kSettingScreenHeight = "SCREEN HEIGHT: ";
inline constexpr std::string_view kSettingFullScreen = "FULL SCREEN: ";
inline constexpr std::string_view kSettingSoundVolume = "SOUND VOLUME: ";
inline constexpr std::string_view kSettingMusicVolume = "MUSIC VOLUME: ";
inline constexpr std::string_view kSettingKeyboardRudder = "KEYBOARD RUDDER: ";

// Files up to this size are read whole, however little of them is settings; a larger one is
// neither read nor written over, since a change could not keep what it holds.
inline constexpr uint64_t kPlayerSettingsMaxBytes = uint64_t(16) << 20;
// More than this is far more than the settings need: the size is named with the file.
inline constexpr uint64_t kPlayerSettingsUsualBytes = uint64_t(64) << 10;

// Each setting's key, range and place in the record; a switch is a number from 0 to 1.
struct sPlayerSettingField {
    std::string_view key;
    int32_t low, high;
    int32_t (*get)(const sPlayerSettings&);
    void (*set)(sPlayerSettings&, int32_t);
};
inline constexpr sPlayerSettingField kPlayerSettingFields[] = {
    {kSettingScreenWidth, 640, 4096, [](const sPlayerSettings& s) { return s.screenWidth; },
     [](sPlayerSettings& s, int32_t v) { s.screenWidth = v; }},
    {kSettingScreenHeight, 480, 4096, [](const sPlayerSettings& s) { return s.screenHeight; },
     [](sPlayerSettings& s, int32_t v) { s.screenHeight = v; }},
    {kSettingFullScreen, 0, 1, [](const sPlayerSettings& s) { return int32_t(s.fullScreen); },
     [](sPlayerSettings& s, int32_t v) { s.fullScreen = v == 1; }},
    {kSettingSoundVolume, 0, 100, [](const sPlayerSettings& s) { return s.soundVolume; },
     [](sPlayerSettings& s, int32_t v) { s.soundVolume = v; }},
    {kSettingMusicVolume, 0, 100, [](const sPlayerSettings& s) { return s.musicVolume; },
     [](sPlayerSettings& s, int32_t v) { s.musicVolume = v; }},
    {kSettingKeyboardRudder, 0, 1,
     [](const sPlayerSettings& s) { return int32_t(s.keyboardRudder); },
     [](sPlayerSettings& s, int32_t v) { s.keyboardRudder = v == 1; }},
};
inline constexpr size_t kPlayerSettingCount = std::size(kPlayerSettingFields);

// What a settings file's text gives, and what of it is not used.
struct sPlayerSettingsRead {
    sPlayerSettings settings;
    std::string firstProblem;  // the first line not used, in words; empty when every line is
    int32_t linesNotUsed = 0;  // with that one
    // Each setting's last line (the one that counts, and that a change rewrites): its bytes in
    // the text, without the line break; npos when the text has none.
    size_t lineAt[kPlayerSettingCount] = {}, lineLength[kPlayerSettingCount] = {};
};

namespace player_settings_detail {

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// A whole number and nothing after it but blanks; held to the 32-bit range rather than wrapping.
inline bool WholeNumber(const char* text, int64_t* out) {
    while (*text == ' ') ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    if (*text < '0' || *text > '9') return false;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (value <= (int64_t(1) << 32)) value = value * 10 + (*text - '0');
    }
    while (*text == ' ') ++text;
    if (*text) return false;
    *out = negative ? -value : value;
    return true;
}

// The words of a line not used: its key or its first characters, printable and short.
inline std::string Shown(std::string_view text) {
    constexpr size_t kShownChars = 24;
    std::string shown;
    for (char c : text.substr(0, kShownChars)) shown += (c >= 32 && c < 127) ? c : '?';
    if (text.size() > kShownChars) shown += "...";
    return shown;
}

}  // namespace player_settings_detail

// A line of the file's text: where it lies, and the setting it names (kPlayerSettingCount for
// none, or for a blank line).
struct sPlayerSettingsLine {
    int32_t number;
    size_t at;
    std::string_view raw;       // without its line break
    char text[kDataLineChars];  // normalised
    size_t field;
    bool blank;
};

// Each line of the text in turn, normalised as the other key/value files' lines are (keys
// compared without regard to case).
template <class tVisit>
void ForEachPlayerSettingsLine(std::string_view text, tVisit visit) {
    sPlayerSettingsLine line{};
    size_t at = 0;
    for (int32_t number = 1; at < text.size(); ++number) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        line.number = number;
        line.at = at;
        line.raw = text.substr(at, end - at);
        at = end + 1;
        line.blank = std::all_of(line.raw.begin(), line.raw.end(), player_settings_detail::IsBlank);
        line.field = kPlayerSettingCount;
        if (!line.blank) {
            const size_t length = std::min<size_t>(line.raw.size(), sizeof line.text - 1);
            line.raw.copy(line.text, length);
            line.text[length] = '\0';
            DataLineNormalise(line.text);
            for (size_t index = 0; index < kPlayerSettingCount; ++index) {
                // The blank after the colon is not needed.
                const std::string_view key = kPlayerSettingFields[index].key;
                if (DataLineHasKey(line.text, std::string(key.substr(0, key.size() - 1)).c_str())) {
                    line.field = index;
                    break;
                }
            }
        }
        visit(line);
    }
}

// The settings of the file's text, one "KEY: value" line each. A setting written on several
// lines is given by its last, the one a change rewrites; the earlier ones are not used. A line
// that names no setting, or a value that is not a whole number in its range, is not used either
// (a setting whose last line is such keeps its default), and the first line not used is said in
// words; blank lines are nothing to say.
inline sPlayerSettingsRead ReadPlayerSettings(std::string_view text) {
    namespace detail = player_settings_detail;
    sPlayerSettingsRead read;
    std::fill(std::begin(read.lineAt), std::end(read.lineAt), std::string_view::npos);
    std::fill(std::begin(read.lineLength), std::end(read.lineLength), size_t(0));
    int32_t lastLine[kPlayerSettingCount] = {};
    ForEachPlayerSettingsLine(text, [&](const sPlayerSettingsLine& line) {
        if (line.field < kPlayerSettingCount) lastLine[line.field] = line.number;
    });
    auto notUsed = [&read](int32_t number, const std::string& why) {
        if (read.linesNotUsed++ == 0) read.firstProblem = "line " + std::to_string(number) + why;
    };
    ForEachPlayerSettingsLine(text, [&](const sPlayerSettingsLine& line) {
        if (line.blank) return;
        const int32_t number = line.number;
        if (line.field == kPlayerSettingCount) {
            const char* colon = std::strchr(line.text, ':');
            if (colon && colon != line.text)
                notUsed(number, ": \"" +
                                    detail::Shown(std::string_view(line.text, colon - line.text)) +
                                    "\" is no setting of the game");
            else
                notUsed(number,
                        " (\"" + detail::Shown(line.raw) + "\") is no \"KEY: value\" setting");
            return;
        }
        const sPlayerSettingField& field = kPlayerSettingFields[line.field];
        const std::string name(field.key.substr(0, field.key.size() - 2));
        if (number != lastLine[line.field]) {
            notUsed(number, ": " + name + " is set again on line " +
                                std::to_string(lastLine[line.field]) + ", which counts");
            return;
        }
        read.lineAt[line.field] = line.at;
        read.lineLength[line.field] =
            line.raw.size() - (line.raw.empty() || line.raw.back() != '\r' ? 0 : 1);
        const char* value = line.text + field.key.size() - 1;
        while (*value == ' ') ++value;
        const std::string range =
            " from " + std::to_string(field.low) + " to " + std::to_string(field.high);
        int64_t number64 = 0;
        if (!detail::WholeNumber(value, &number64)) {
            notUsed(number, ": " + name + " \"" + detail::Shown(value) +
                                "\" is not a whole number" + range);
        } else if (number64 < field.low || number64 > field.high) {
            notUsed(number, ": " + name + " " + std::to_string(number64) + " is not" + range);
        } else {
            field.set(read.settings, int32_t(number64));
        }
    });
    return read;
}

inline sPlayerSettings ReadPlayerSettingsText(std::string_view text) {
    return ReadPlayerSettings(text).settings;
}

// Every setting, one line each: a new file.
inline std::string PlayerSettingsText(const sPlayerSettings& s) {
    std::string text;
    for (const sPlayerSettingField& field : kPlayerSettingFields)
        text.append(field.key).append(std::to_string(field.get(s))).append("\r\n");
    return text;
}

// The file's text with the settings made `wanted`: only the lines of settings that change are
// written, each in place of that setting's last line or after the last line; every other byte
// (lines that are not used, settings of other programs, blank lines) stays as it was. An empty
// text gets every setting.
inline std::string PlayerSettingsRewritten(std::string_view text, const sPlayerSettings& wanted) {
    if (text.empty()) return PlayerSettingsText(wanted);
    const sPlayerSettingsRead read = ReadPlayerSettings(text);
    struct sEdit {
        size_t at, length;
        std::string line;
    };
    std::vector<sEdit> edits;
    std::string appended;
    for (size_t i = 0; i < kPlayerSettingCount; ++i) {
        const sPlayerSettingField& field = kPlayerSettingFields[i];
        const int32_t value = field.get(wanted);
        const bool hasLine = read.lineAt[i] != std::string_view::npos;
        // Unchanged: what the file gives, or where it gives nothing, the default.
        if (field.get(read.settings) == value) continue;
        std::string line = std::string(field.key) + std::to_string(value);
        if (hasLine)
            edits.push_back({read.lineAt[i], read.lineLength[i], std::move(line)});
        else
            appended += line + "\r\n";
    }
    std::sort(edits.begin(), edits.end(),
              [](const sEdit& a, const sEdit& b) { return a.at < b.at; });
    std::string out;
    size_t from = 0;
    for (const sEdit& edit : edits) {
        out.append(text.substr(from, edit.at - from)).append(edit.line);
        from = edit.at + edit.length;
    }
    out.append(text.substr(from));
    if (!appended.empty()) {
        if (out.back() != '\n') out += "\r\n";
        out += appended;
    }
    return out;
}

// SimHost's options that start the screen as the settings ask: put before the command line's own
// words, so that an "-R" or "-W" typed there still decides.
inline std::string PlayerSettingsStartWords(const sPlayerSettings& s) {
    std::string words;
    if (s.screenWidth != kOfferedScreenSizes[0].width ||
        s.screenHeight != kOfferedScreenSizes[0].height)
        words += "-RX" + std::to_string(s.screenWidth) + "x" + std::to_string(s.screenHeight);
    if (!s.fullScreen) words += words.empty() ? "-W" : " -W";
    return words;
}
