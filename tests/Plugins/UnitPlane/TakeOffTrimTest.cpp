// Each aircraft the README offers, started and trimmed as its line under "## Flying" says, then
// taken off from a runway with the keys alone: held straight on the roll with taps of the rudder
// keys and, once off, left to fly for ten seconds with the stick's roll left alone. A twin with one
// engine running swings off the runway; trims that do not suit the aircraft roll it over.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/VirtualKeys.h"
#include "Tools/DataKit/AeroTableWriter.h"
#include "tests/Plugins/UnitPlane/KeyboardFlight.h"

namespace {

// What a README line asks for one aircraft: E pressed this many times, then these trim notches
// (Ctrl and a keypad digit, with its count).
struct sStartLine {
    std::string aircraft;
    int enginePresses = 0;
    std::vector<std::pair<int, int>> notches;  // keypad digit, presses
};

int CountWord(const std::string& word) {
    static const char* const kWords[] = {"once", "twice", "three", "four", "five",
                                         "six",  "seven", "eight", "nine", "ten"};
    for (int i = 0; i < int(std::size(kWords)); ++i)
        if (word == kWords[i]) return i + 1;
    return 0;
}

// The rows of the table of starts and trims in the README's "## Flying" section:
// "| aircraft | E, or E twice | Ctrl+keypad 2 eight times (...), 1 three times (...) |".
std::vector<sStartLine> ReadStartLines() {
    std::ifstream in(README_PATH);
    std::vector<sStartLine> lines;
    std::string line;
    bool flying = false;
    const std::regex row(R"(^\| ([A-Z0-9-]+) \| (E(?: (once|twice|\w+ times))?) \| (.*)\|$)");
    const std::regex notch(R"((\d) (once|twice|(\w+) times))");
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) flying = line == "## Flying";
        std::smatch m;
        if (!flying || !std::regex_match(line, m, row)) continue;
        sStartLine start;
        start.aircraft = m[1];
        start.enginePresses =
            m[3].matched ? CountWord(m[3].str().substr(0, m[3].str().find(' '))) : 1;
        const std::string trims = m[4];
        for (auto it = std::sregex_iterator(trims.begin(), trims.end(), notch);
             it != std::sregex_iterator(); ++it) {
            const std::string count = (*it)[3].matched ? (*it)[3].str() : (*it)[2].str();
            start.notches.push_back({(*it)[1].str()[0] - '0', CountWord(count)});
        }
        lines.push_back(start);
    }
    return lines;
}

const sAircraftFigures* FiguresOf(const std::string& aircraft) {
    if (aircraft == "P-51") return &AircraftP51();
    if (aircraft == "ZELT") return &AircraftZelt();
    if (aircraft == "VB7") return &AircraftVB7();
    return nullptr;
}

// The README's promise for each aircraft trimmed as its line says: the roll within this many
// degrees of the runway's heading, and after lift-off the wings within this many of level for
// this long with the stick's roll left alone.
constexpr float kWidestSwingDeg = 10.0f, kWidestBankDeg = 20.0f, kHandsOffS = 10.0f;

class TakeOffTrim : public KeyboardFlightAway {
  protected:
    // The aircraft's own figures in place of the P-51's, before its first frame binds a model.
    // At the program's own 100 frames a second.
    void Fly(const sAircraftFigures& craft) {
        craftTable = std::make_unique<cMemoryTableFactory>(&host, craft);
        host.mLoader.mPlugins = {craftTable.get()};
        step = 0.01f;
        host.frameS = step;
    }
    // A tap of a fifth of a second, then the rest of the half-second look.
    void Tap(int32_t key) {
        if (key) host.keysDown = {key};
        Pass(0.2f);
        host.keysDown.clear();
        Pass(0.3f);
    }

    // What a take-off shows: the widest swing off the runway's heading on the roll, the seconds
    // to lift-off, whether it stayed off the ground, the widest bank with the roll left alone and
    // the bank it ended with (positive: the left wing down).
    struct sTakeOff {
        float widestSwing = 0.0f, liftOff = 0.0f, widestBank = 0.0f, lastBank = 0.0f;
        bool backOnTheGround = false;
    };
    // The aircraft started and trimmed as the line says, then taken off.
    sTakeOff TakeOff(const sAircraftFigures& craft, const sStartLine& line) {
        // A new aircraft on the runway, on its own figures.
        aircraft->SetFlightModel(nullptr);
        aircraft = MakeAircraft({startAwayWu, startAltitudeWu, startAwayWu});
        Fly(craft);
        t = 0.0f;
        Frame();
        const float runway = Deg(S().headingRad);
        for (int i = 0; i < line.enginePresses; ++i) Press('E');
        Pass(3.0f);
        for (auto [pad, times] : line.notches) Notch(pad, times);
        Press('0');
        Pass(0.5f);
        const float standingNose = Nose();
        // The roll: a tap of the rudder key towards the runway's heading whenever it is off it;
        // from 100 mph the wings kept level and the nose raised to where it stood at rest.
        float widestSwing = 0.0f;
        while (Touching() && t < 90.0f) {
            const float off = DegreesOff(Deg(S().headingRad), runway);
            widestSwing = std::max(widestSwing, std::fabs(off));
            const int32_t rudder = off < -0.5f ? VK_OEM_PERIOD : off > 0.5f ? VK_OEM_COMMA : 0;
            if (Mph() < 100.0f) {
                Tap(rudder);
            } else if (std::fabs(Bank()) > 5.0f) {
                Tap(Bank() > 0.0f ? VK_RIGHT : VK_LEFT);
            } else {
                Tap(Nose() < standingNose ? VK_DOWN : rudder);
            }
        }
        const float liftOffMph = Mph();
        // Off the ground: the nose kept 5 to 12 degrees up with a tap at most every two
        // seconds, nothing else touched.
        float widestBank = 0.0f, lastNose = -99.0f;
        const float liftOff = t;
        while (t - liftOff < kHandsOffS && !Touching()) {
            widestBank = std::max(widestBank, std::fabs(Bank()));
            int32_t nose = 0;
            if (t - lastNose >= 2.0f && (Nose() < 5.0f || Nose() > 12.0f)) {
                nose = Nose() < 5.0f ? VK_DOWN : VK_UP;
                lastNose = t;
            }
            Tap(nose);
        }
        std::printf(
            "%s: swing %.0f degrees on the roll, off at %.0f mph after %.0f s, widest "
            "bank %.0f in %.0f s hands off, %.0f ft up\n",
            line.aircraft.c_str(), widestSwing, liftOffMph, liftOff, widestBank, double(kHandsOffS),
            double(aircraft->mPosition.y - startAltitudeWu) / 1024.0 * 3.2808399);
        return {widestSwing, liftOff, widestBank, Bank(), Touching()};
    }

    std::unique_ptr<cMemoryTableFactory> craftTable;
};

// The README's line for each aircraft: with its engines started and its trims set as written,
// the roll stays on the runway's heading and the wings stay near level after lift-off without a
// touch of the stick's roll. A twin started with one E swings off the runway; the ZELT on the
// P-51's trims rolls over to the left, about 50 degrees in ten seconds, as the README warns.
TEST_F(TakeOffTrim, EachAircraftStartedAndTrimmedAsTheReadmeSaysTakesOffStraightAndLevel) {
    const std::vector<sStartLine> lines = ReadStartLines();
    std::vector<std::string> named;
    for (const sStartLine& line : lines) named.push_back(line.aircraft);
    for (const char* offered : {"P-51", "ZELT", "VB7"})
        EXPECT_NE(std::find(named.begin(), named.end(), offered), named.end())
            << "the README has no line for starting and trimming the " << offered;
    for (const sStartLine& line : lines) {
        SCOPED_TRACE(line.aircraft);
        const sAircraftFigures* craft = FiguresOf(line.aircraft);
        ASSERT_NE(craft, nullptr) << "an aircraft we do not offer";
        const sTakeOff flown = TakeOff(*craft, line);
        EXPECT_LT(flown.liftOff, 60.0f) << "seconds to lift off";
        EXPECT_LE(flown.widestSwing, kWidestSwingDeg)
            << "degrees off the runway's heading on the roll";
        EXPECT_FALSE(flown.backOnTheGround) << "back on the ground after lift-off";
        EXPECT_LE(flown.widestBank, kWidestBankDeg)
            << "degrees of bank with the stick's roll left alone";
        if (line.aircraft != "P-51") continue;
        sStartLine onTheP51s = line;
        onTheP51s.aircraft = "ZELT on the P-51's trims";
        const sTakeOff zelt = TakeOff(AircraftZelt(), onTheP51s);
        EXPECT_GT(zelt.widestBank, 40.0f);
        EXPECT_LT(zelt.widestBank, 60.0f);
        EXPECT_GT(zelt.lastBank, 0.0f) << "rolled to the right";
    }
}

}  // namespace
