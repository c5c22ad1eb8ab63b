// The run tree's sounds: every sound file that a generated type or weapon file names, and every
// one the plug-ins ask for by a fixed name, is there where its loader looks and is taken by the
// mixer's WAV reader. The names come from the generated files themselves, so a new name
// without a file fails here.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Audio.h"
#include "Platform/Paths.h"
#include "Tools/DataKit/GameSounds.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRunTree = VANTOREL_GAME_DIR;

struct sNamedSound {
    std::string namedBy;  // the file or plug-in that names it, for the failure message
    std::string key;      // the type file's key; "" for a weapon's or a fixed name
    fs::path path;        // where its loader opens it, below the run tree
    bool loop = false;
    double frequencyHz = 0;  // the type file's base frequency
};

std::string Upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Type files: "SOUND: key file loop folder range 3d pitch heading roll frequency stop". The
// folder as the type reader takes it: none is the shared folder, "." the type's own folder,
// any other a folder below the program's.
std::vector<sNamedSound> TypeFileSounds(const fs::path& file) {
    std::vector<sNamedSound> sounds;
    const fs::path typeFolder = fs::relative(file.parent_path(), kRunTree);
    for (const std::string& line : Lines(file)) {
        if (Upper(line).rfind("SOUND: ", 0) != 0) continue;
        const std::vector<std::string> w = Words(line);
        sNamedSound s;
        s.namedBy = fs::relative(file, kRunTree).string();
        s.key = w.size() > 1 ? w[1] : "";
        const std::string wave = w.size() > 2 ? w[2] : "";
        s.loop = w.size() > 3 && w[3] != "0";
        const std::string folder = w.size() > 4 ? w[4] : "";
        s.frequencyHz = w.size() > 10 ? std::stod(w[10]) : 11025.0;
        if (folder.empty()) {
            s.path = fs::path(kSoundFolder) / wave;
        } else if (folder == ".") {
            s.path = typeFolder / wave;
        } else {
            s.path = fs::path(folder) / wave;
        }
        sounds.push_back(s);
    }
    return sounds;
}

// Weapon files: "SOUND: file", which the 3-D sound service opens from the program's folder.
std::vector<sNamedSound> WeaponFileSounds(const fs::path& file) {
    std::vector<sNamedSound> sounds;
    for (const std::string& line : Lines(file)) {
        if (Upper(line).rfind("SOUND: ", 0) != 0) continue;
        const std::vector<std::string> w = Words(line);
        if (w.size() < 2) continue;
        sounds.push_back({fs::relative(file, kRunTree).string(), "", fs::path(w[1]), false, 0});
    }
    return sounds;
}

std::vector<sNamedSound> GeneratedFileSounds() {
    std::vector<sNamedSound> sounds;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(kRunTree / "Plugins")) {
        const std::string extension = Upper(e.path().extension().string());
        std::vector<sNamedSound> found;
        if (extension == ".OCC") found = TypeFileSounds(e.path());
        if (extension == ".WPN") found = WeaponFileSounds(e.path());
        sounds.insert(sounds.end(), found.begin(), found.end());
    }
    return sounds;
}

// Names the plug-ins ask for themselves, with the folder each opens.
const sNamedSound kFixedNames[] = {
    {"the aircraft's default engine", "", "WAVS/NINSTRT1.S3D"},
    {"the aircraft's default engine", "", "WAVS/NINIDLE1.S3D"},
    {"the aircraft's default engine", "", "WAVS/NINOFF1.S3D"},
    {"the aircraft's own sounds", "", "Plugins/UnitPlane/VTBULLETHIT.WAV"},
    {"the aircraft's own sounds", "", "Plugins/UnitPlane/VTBULLETHIT1.WAV"},
    {"the aircraft's own sounds", "", "Plugins/UnitPlane/GEAR.WAV"},
    {"the aircraft's own sounds", "", "Plugins/UnitPlane/BRAKES.WAV"},
    {"the aircraft's own sounds", "", "Plugins/UnitPlane/REJUVINATE.WAV"},
    {"the buildings' explosion", "", "Wavs/explo2.wav"},
    {"the buildings' siren", "", "WAVS/SIREN.S3D"},
    {"the front end's music", "", "Plugins/FrontEnd/music1.wav"},
    {"the front end's loading screen", "", "Loading Screens/Drums.wav"},
};

class SoundDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qmix_use_backend(QMIX_BACKEND_TEST);
        sQmix_config config{20, 32, 2, 11, 0, 8, 1, 50};
        mSession = qmix_configure_init(&config, nullptr);
        ASSERT_NE(mSession, nullptr);
    }
    void TearDown() override { qmix_close_session(mSession); }

    // The file's rate; 0 when it is missing or the mixer refuses it.
    uint32_t Load(const sNamedSound& s) {
        // Loaders match names without regard to case, as the path layer does.
        const fs::path found = paths_resolve(s.path.generic_string(), kRunTree);
        if (found.empty()) {
            ADD_FAILURE() << s.path << " named by " << s.namedBy << " is not in the run tree";
            return 0;
        }
        std::ifstream in(found, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        sQmix_wave* wave = qmix_open_wave(mSession, bytes.data(), bytes.size(), QMIX_WAVE_FILE);
        if (!wave) {
            ADD_FAILURE() << found << " named by " << s.namedBy << " is refused by the mixer";
            return 0;
        }
        qmix_free_wave(mSession, wave);
        return bytes.size() >= 28 ? uint32_t(uint8_t(bytes[24]) | uint8_t(bytes[25]) << 8 |
                                             uint8_t(bytes[26]) << 16 | uint8_t(bytes[27]) << 24)
                                  : 0;
    }

    sQmix_session* mSession = nullptr;
};

TEST_F(SoundDataTest, EverySoundTheGeneratedFilesNameIsThereAndLoads) {
    const std::vector<sNamedSound> sounds = GeneratedFileSounds();
    std::map<std::string, int> keys;
    for (const sNamedSound& s : sounds) {
        SCOPED_TRACE(s.namedBy + " " + s.key + " " + s.path.string());
        Load(s);
        ++keys[s.key];
    }
    // The data does name sounds of every kind: a reader that found none would pass above.
    for (const char* key : {"ENGINERUNNING", "ENGINERUNNING2", "GEARBUFFET", "EXPLODE", ""})
        EXPECT_GT(keys[key], 0) << "no sound named for the key \"" << key << "\"";
}

TEST_F(SoundDataTest, EveryFixedNameIsThereAndLoads) {
    for (const sNamedSound& s : kFixedNames) {
        SCOPED_TRACE(s.path.string());
        Load(s);
    }
}

// An aircraft warns of enemies with "ENEMY"; losing a damage point plays the sound keyed by the
// point's name and sends the others the one keyed by the name followed by "IMHIT".
TEST_F(SoundDataTest, EveryAircraftNamesItsWarningAndDamagePointSounds) {
    int aircraft = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(kRunTree / "Plugins")) {
        if (Upper(e.path().extension().string()) != ".OCC") continue;
        const std::vector<std::string> lines = Lines(e.path());
        bool isAircraft = false;
        std::vector<std::string> points;
        for (const std::string& line : lines) {
            const std::vector<std::string> w = Words(line);
            if (w.size() >= 2 && Upper(w[0]) == "TYPE:" && w[1] == "AIRCRAFT") isAircraft = true;
            if (w.size() >= 3 && Upper(w[0]) == "DAMAGE" && Upper(w[1]) == "POINT:")
                points.push_back(w[2]);
        }
        if (!isAircraft) continue;
        ++aircraft;
        std::map<std::string, int> keys;
        for (const sNamedSound& s : TypeFileSounds(e.path())) ++keys[s.key];
        SCOPED_TRACE(fs::relative(e.path(), kRunTree).string());
        EXPECT_EQ(keys["ENEMY"], 1);
        EXPECT_FALSE(points.empty());
        for (const std::string& point : points) {
            EXPECT_EQ(keys[point], 1) << point;
            EXPECT_EQ(keys[point + "IMHIT"], 1) << point;
        }
    }
    EXPECT_GE(aircraft, 3);
}

// The engine's pitch is its base frequency scaled by the RPM: the base must be the running
// loop's own rate, or the idling engine sounds off-key. The starting and stopping sounds must
// end, or the engine never gets past starting and never falls silent.
TEST_F(SoundDataTest, EngineSoundsFitTheEngineSoundStates) {
    int engines = 0;
    for (const sNamedSound& s : GeneratedFileSounds()) {
        const std::string key = Upper(s.key);
        if (key.rfind("ENGINE", 0) != 0 || key.rfind("ENGINEHIT", 0) == 0) continue;
        SCOPED_TRACE(s.namedBy + " " + s.key);
        const bool running = key.rfind("ENGINERUNNING", 0) == 0;
        EXPECT_EQ(s.loop, running);
        if (running) {
            EXPECT_EQ(Load(s), uint32_t(s.frequencyHz));
            ++engines;
        }
    }
    EXPECT_GE(engines, 4);  // two fighters and a twin-engined bomber
}

}  // namespace
