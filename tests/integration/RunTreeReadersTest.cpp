// The readers of the run tree against what a user's tree may hold in place of each file the
// solo road reads: the file emptied, random bytes of its size, its first half, a folder, a named
// pipe, and the file with a hole after it to a gigabyte. Each goes through the real reader, by
// way of its fuzz harness, in a process of its own: none may crash or hang, and a folder, a pipe
// or an oversize file is refused with its name and the reason.
#include <signal.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Kernel.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGame = VANTOREL_GAME_DIR;
const fs::path kHarnesses = FUZZ_REPLAY_DIR;
constexpr uint32_t kRunMs = 120000;  // only a run that hangs waits this out

struct sReader {
    const char* file;      // in the run tree
    const char* harness;   // <harness>FuzzReplay reads it
    int mode;              // the harness's first byte, which picks the reader (and, for the
                           // pictures, 0x80 a texture's form); -1: none
    const char* placed;    // the name the harness gives the file; null: read from memory only
    bool coded;            // the tree holds it in the coded text form; the harness takes it plain
    bool oddOnly = false;  // the harness reads it from a file of its own: the odd cases only
};

const sReader kReaders[] = {
    {"Plugins/FrontEnd/mainmenu.pcx", "Graph", 0, "F.PCX", false},
    {"Plugins/UnitPlane/P51D/P51DMENU.PCX", "Graph", 0x84, "F.PCX", false},
    {"System/PaneSans.tga", "Graph", 1, "F.TGA", false},
    {"Plugins/UnitPlane/P51D/P51DSKIN.SUR", "Graph", 0x80, "F.SUR", false},
    {"Plugins/UnitPlane/P51D/P51DPANEL.SUR", "Graph", 2, "F.SUR", false},
    {"Terrain/SUN.SUR", "Graph", 0x80, "F.SUR", false},
    {"Terrain/GNDTEXA.SUR", "Graph", 0x80, "F.SUR", false},
    {"Plugins/FrontEnd/14pt.ufn", "Graph", 3, "fuzz.ufn", false},
    {"COLS.FCD", "Graph", 4, "COLS.FCD", false},
    {"COLS.FPI", "Graph", 5, "COLS.FPI", false},
    {"Plugins/UnitPlane/P51D/P51D.FSD", "Shape", 0, nullptr, false},
    {"Plugins/UnitPlane/P51D/P51D.FSD", "Shape", 2, "F.FSD", false, true},
    {"Plugins/UnitPlane/P51D/P51D.FTI", "Shape", 2, "F.FTI", false},
    {"Plugins/UnitPlane/P51D/PROP.FKF", "Anim", -1, nullptr, false},
    {"Terrain/T000000.FTD", "Terrain", 0, "Terrain/T000000.FTD", false},
    {"Terrain/T000000.FTC", "Terrain", 1, "Terrain/T000000.FTC", false},
    {"Terrain/GNDTEX.FTI", "GroundTextures", 2, "GNDTEX.FTI", false},
    {"Plugins/TheatreStock/FF01.MAP", "MapFile", 4, "FF01.MAP", true},
    {"Plugins/UnitPlane/P51D/P51D.OCC", "UnitCore", 0, "types/FUZZ.OCC", true},
    {"Plugins/UnitPlane/P51D/GUNS.LO", "UnitCore", 1, "types/FUZZ.LO", true},
    {"System/FontDescriptionList.fdl", "PaneFont", 0, "FontDescriptionList.fdl", false},
    {"System/PaneSans.fds", "PaneFont", 1, "F.fds", false},
    {"System/PaneSans.map", "PaneFont", 2, "F.map", false},
    {"Plugins/UnitPlane/GEAR.WAV", "Wave", -1, nullptr, false},
};

// What stands in the file's place.
enum class eSpoil { kEmpty, kRandom, kHalf, kFolder, kFifo, kSparse };
constexpr std::array kSpoils = {eSpoil::kEmpty,  eSpoil::kRandom, eSpoil::kHalf,
                                eSpoil::kFolder, eSpoil::kFifo,   eSpoil::kSparse};

const char* Name(eSpoil spoil) {
    switch (spoil) {
        case eSpoil::kEmpty:
            return "empty";
        case eSpoil::kRandom:
            return "random";
        case eSpoil::kHalf:
            return "half";
        case eSpoil::kFolder:
            return "folder";
        case eSpoil::kFifo:
            return "fifo";
        case eSpoil::kSparse:
            return "sparse";
    }
    return "?";
}

bool IsOdd(eSpoil spoil) {
    return spoil == eSpoil::kFolder || spoil == eSpoil::kFifo || spoil == eSpoil::kSparse;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A coded file's text: the marker dropped, each byte shifted back by its position.
std::string Decoded(const std::string& coded) {
    std::string plain;
    for (size_t i = 1; i < coded.size(); ++i) plain += char(uint8_t(coded[i]) - uint8_t(i));
    return plain;
}

std::string Spoiled(const std::string& bytes, eSpoil spoil, uint32_t seed) {
    switch (spoil) {
        case eSpoil::kEmpty:
            return {};
        case eSpoil::kRandom: {
            std::mt19937 random(seed);
            std::string noise(bytes.size(), '\0');
            for (char& c : noise) c = char(random());
            return noise;
        }
        case eSpoil::kHalf:
            return bytes.substr(0, bytes.size() / 2);
        default:
            return bytes;  // the harness places the odd thing in the file's stead
    }
}

struct sRun {
    int pid = -1;
    fs::path err;
    bool ended = false;
    int code = -1;
};

class RunTreeReadersTest : public TempDirTest {
  protected:
    sRun Start(const sReader& r, eSpoil spoil, size_t index) {
        const fs::path folder =
            mTemp.Path() / (std::to_string(index) + "-" + std::string(Name(spoil)));
        fs::create_directories(folder / "in");
        std::string bytes = ReadAll(kGame / r.file);
        if (r.coded) bytes = Decoded(bytes);
        std::string input = Spoiled(bytes, spoil, uint32_t(index));
        if (r.mode >= 0) input.insert(input.begin(), char(r.mode));
        std::ofstream(folder / "in" / "case", std::ios::binary) << input;

        sRun run;
        run.err = folder / "stderr";
        std::vector<std::string> args = {"/usr/bin/env"};
        if (IsOdd(spoil))
            args.push_back(std::string("VANTOREL_FUZZ_PLACE=") + Name(spoil) + ":" + r.placed);
        args.push_back((kHarnesses / (std::string(r.harness) + "FuzzReplay")).string());
        args.push_back((folder / "in").string());
        sKernelStartOptions options;
        options.errorFile = run.err;
        options.newProcessGroup = true;
        std::string error;
        run.pid = kernel_process_start(args, options, &error);
        EXPECT_GT(run.pid, 0) << error;
        return run;
    }
};

TEST_F(RunTreeReadersTest, EachReaderAnswersEveryOddFileWithoutCrashOrHang) {
    for (size_t i = 0; i < std::size(kReaders); ++i) {
        const sReader& r = kReaders[i];
        SCOPED_TRACE(r.file);
        ASSERT_TRUE(fs::is_regular_file(kGame / r.file)) << "not in the run tree";
        // A reader's six cases run side by side.
        std::vector<std::pair<eSpoil, sRun>> runs;
        for (eSpoil spoil : kSpoils) {
            if (IsOdd(spoil) ? !r.placed : r.oddOnly) continue;
            runs.emplace_back(spoil, Start(r, spoil, i));
        }
        for (auto& [spoil, run] : runs) {
            SCOPED_TRACE(Name(spoil));
            if (run.pid <= 0) continue;
            run.ended = kernel_process_wait(run.pid, kRunMs, &run.code);
            if (!run.ended) {
                kill(-run.pid, SIGKILL);
                kernel_process_wait(run.pid, 10000, &run.code);
            }
            const std::string said = ReadAll(run.err);
            ASSERT_TRUE(run.ended) << "it hangs\n" << said;
            EXPECT_EQ(run.code, 0) << "it crashed\n" << said;
            if (!IsOdd(spoil)) continue;
            // Named, with the reason, before any byte of it was taken.
            const std::string name = fs::path(r.placed).filename().string();
            EXPECT_NE(said.find(name), std::string::npos) << said;
            const char* reason = spoil == eSpoil::kSparse ? "far more than" : "not a regular file";
            EXPECT_NE(said.find(reason), std::string::npos) << said;
        }
    }
}

}  // namespace
