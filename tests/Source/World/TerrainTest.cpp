// Terrain blocks, block files, the window and heights, on small block files written into a
// temporary folder by the data kit's terrain writers.
#include <climits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Base/block.h"
#include "Source/FileIO/fileio.h"
#include "Source/World/terrain.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/support/FatalCapture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kN = 128;
constexpr int32_t kT = 102400;

std::string Name(int32_t bx, int32_t bz, const char* pattern = "T%s%s.FTD") {
    char buffer[32];
    terrain_block_name(buffer, sizeof buffer, pattern, bx, bz);
    return buffer;
}

std::vector<int16_t> Flat(int16_t h) {
    return std::vector<int16_t>(size_t(kN) * kN, h);
}

class TerrainTest : public TempDirTest {
  protected:
    void SetUp() override {
        block_setup();
        fileio_setup();
        mBase = fileio_define_path(mTemp.Path().string().c_str());
        ASSERT_NE(mBase, nullptr);
        mTemp.Write("Terrain/.keep", "");
        mFolder = fileio_define_dir("Terrain", mBase);
        ASSERT_NE(mFolder, nullptr);
        terrain_set_dir(mFolder);
    }
    void TearDown() override {
        terrain_tidyup();
        terrain_set_dir(nullptr);
        fileio_tidyup();
    }
    std::string Folder() const { return (mTemp.Path() / "Terrain").generic_string() + "/"; }
    void Put(const std::string& name, const std::string& bytes) {
        mTemp.Write("Terrain/" + name, bytes);
    }
    // Block (bx, bz) flat at a height that names it: 10 bx + bz + 100 metres.
    void PutNamedBlock(int32_t bx, int32_t bz) {
        Put(Name(bx, bz), TerrainFtdBytes(Flat(int16_t(10 * bx + bz + 100)), 100));
    }
    // Moves the viewer to the middle of block (bx, bz)'s low corner, the window's centre.
    void ViewAtBlock(int32_t bx, int32_t bz) {
        terrain_set_viewer(int32_t(int64_t(bx) * kN * kT), int32_t(int64_t(bz) * kN * kT));
        terrain_update_window();
    }

    sBase_path* mBase = nullptr;
    sFolder* mFolder = nullptr;
};

TEST(TerrainNames, BlockCodesForPositiveNegativeAndWideNumbers) {
    const struct {
        int32_t bx, bz;
        const char* pattern;
        const char* name;
    } kCases[] = {
        {0, 0, "T%s%s.FTD", "T000000.FTD"},    {3, -2, "T%s%s.FTD", "T003_02.FTD"},
        {-12, 7, "T%s%s.FTC", "T_12007.FTC"},  {-1, 0, "T%s%s.FTS", "T_01000.FTS"},
        {100, 5, "T%s%s.FTD", "T0100005.FTD"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Name(c.bx, c.bz, c.pattern), c.name);
}

TEST_F(TerrainTest, HeaderSizeAndTileSizeAreChecked) {
    Put("T000000.FTD", TerrainFtdBytes(Flat(0), 100));
    terrain_setup();
    // The folder lies outside the working folder, so the file is named by its whole path.
    const std::string file = Folder() + "T001001.FTD";
    const struct {
        std::string bytes;
        std::string message;
    } kCases[] = {
        {TerrainFtdBytes(Flat(0), 100, 64),
         "Wrong terrain file size: " + file + " says SIZE=64 (blocks are 128 tiles)"},
        {TerrainFtdBytes(Flat(0), 50),
         "Cannot change terrain tile size in " + file + ": GAP=50, the map's tiles are 100 m"},
        {TerrainFtdBytes(Flat(0), 0),
         "Bad terrain tile size in " + file + ": GAP=0 (1 to 16383 m)"},
        {TerrainFtdBytes(Flat(0), -5),
         "Bad terrain tile size in " + file + ": GAP=-5 (1 to 16383 m)"},
    };
    for (const auto& c : kCases) {
        Put("T001001.FTD", c.bytes);
        EXPECT_EQ(StopMessageOf([] { terrain_load_block(1, 1, 0, 0); }), c.message);
    }
}

// A block that lost a file, or whose file was cut, is named once with what is wrong; blocks
// beyond the data, which have no files at all, are flat without a word.
TEST_F(TerrainTest, DamagedBlocksAreNamedOnceAndBlocksBeyondTheDataAreNot) {
    Put("T000000.FTD", TerrainFtdBytes(Flat(0), 100));
    const std::string whole = TerrainFtdBytes(Flat(3), 100);
    Put("T001000.FTD", whole.substr(0, 128 + 2 * 1000 + 1));                 // a sample cut in half
    Put("T002000.FTD", whole.substr(0, 100));                                // inside the header
    Put("T003000.FTC", TerrainFtcBytes(std::vector<uint16_t>(32 * 32, 2)));  // its .FTD is gone
    Put("T004000.FTD", whole);
    Put("T004000.FTC", TerrainFtcBytes(std::vector<uint16_t>(10, 2)));
    Put("T006000.FTD", whole);  // its .FTC is gone: the block would be drawn as texture 1
    for (const char* name : {"T000000.FTC", "T001000.FTC", "T002000.FTC"})
        Put(name, TerrainFtcBytes(std::vector<uint16_t>(32 * 32, 2)));
    terrain_setup();
    fileio_forget_reports_for_tests();
    testing::internal::CaptureStderr();
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t bx = 0; bx <= 6; ++bx) terrain_load_block(bx, 0, 0, 0);  // 5: no files
    }
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string at = "SimHost: " + Folder();
    EXPECT_EQ(
        said,
        at +
            "T001000.FTD: cut short at byte 2128 (1000 of 16384 heights); the rest of the "
            "block is flat\n" +
            at + "T002000.FTD: cut short inside its 128-byte header; the block is flat\n" + at +
            "T003000.FTD: the terrain heights file is missing; the block is flat\n" + at +
            "T004000.FTC: cut short at byte 20 (10 of 1024 ground texture ids); the "
            "rest use texture 1\n" +
            at + "T006000.FTC: the ground texture file is missing; the block uses texture 1\n");
}

// A ground texture file of random bytes is whole in length: its ids that name no texture of
// the set are what tells it, and the file is named with them.
TEST_F(TerrainTest, GroundTextureIdsThatNameNoTextureAreNamed) {
    Put("T000000.FTD", TerrainFtdBytes(Flat(0), 100));
    Put("T001000.FTD", TerrainFtdBytes(Flat(0), 100));
    std::mt19937 random(11);
    std::vector<uint16_t> noise(32 * 32), whole(32 * 32);
    for (uint16_t& id : noise) id = uint16_t(random());
    for (size_t i = 0; i < whole.size(); ++i)  // every bit but the id's own may be set
        whole[i] = uint16_t(1 + i % 20) | uint16_t(0xFE00 & random());
    Put("T000000.FTC", TerrainFtcBytes(whole));
    Put("T001000.FTC", TerrainFtcBytes(noise));
    terrain_setup();
    terrain_set_largest_ground_id(20);
    fileio_forget_reports_for_tests();
    testing::internal::CaptureStderr();
    terrain_load_block(0, 0, 0, 0);
    terrain_load_block(1, 0, 0, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    terrain_set_largest_ground_id(kTerrainIdMask);
    EXPECT_EQ(said.find("T000000.FTC"), std::string::npos) << said;
    EXPECT_NE(said.find("SimHost: " + Folder() + "T001000.FTC: "), std::string::npos) << said;
    EXPECT_NE(said.find(" of its 1024 ground texture ids name no texture (1 to 20 are"),
              std::string::npos)
        << said;
}

TEST_F(TerrainTest, SetUpTakesTheTileSizeOfTheOriginBlock) {
    Put("T000000.FTD", TerrainFtdBytes(Flat(0), 50));
    terrain_setup();
    EXPECT_EQ(terrain_tile_size(), 50 * 1024);
    terrain_tidyup();
    Put("T000000.FTD", TerrainFtdBytes(Flat(0), 100));
    terrain_setup();
    EXPECT_EQ(terrain_tile_size(), kT);
}

TEST_F(TerrainTest, ShortFilesFillTheRestAndMissingFilesGiveFlatPlainBlocks) {
    Put("T000000.FTD", TerrainFtdBytes(std::vector<int16_t>(kN + 3, 7), 100));
    Put("T000000.FTC", TerrainFtcBytes({5, 6}));
    terrain_setup();
    terrain_load_block(0, 0, 1, 1);  // tiles 0..127 once the window's origin is (-128, -128)
    terrain_set_viewer(0, 0);
    terrain_update_window();
    EXPECT_EQ(terrain_height_sample(0, 0), 7);
    EXPECT_EQ(terrain_height_sample(2, 1), 7);  // sample kN + 2
    EXPECT_EQ(terrain_height_sample(3, 1), 0);  // past the end
    EXPECT_EQ(terrain_id_at(0, 0), 5);
    EXPECT_EQ(terrain_id_at(4, 0), 6);
    EXPECT_EQ(terrain_id_at(8, 0), 1);
    EXPECT_EQ(terrain_height_sample(-5, -5), 0);  // block (-1, -1) has no files
    EXPECT_EQ(terrain_id_at(-5, -5), 1);
}

TEST_F(TerrainTest, ShapeTilesLandOnFlippedRowsAndBadLinesAreSkipped) {
    Put("T000000.FTD", TerrainFtdBytes(Flat(0), 100));
    Put("T000000.FTS",
        TerrainFtsBytes(
            1, {{3, 0, 1, 17, 0}, {200, 4, 0, 1, 0}, {-1, 4, 0, 1, 0}, {5, 5, 2, 0x1000, 0}}));
    terrain_setup();
    terrain_set_viewer(0, 0);
    terrain_update_window();
    const rep_tile* tile = terrain_tile_record(3, 127);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->flags, 17 | 0x4000);
    EXPECT_EQ(tile->shape, nullptr);
    EXPECT_TRUE(terrain_tile_has_shape(3, 127));
    const rep_tile* keeps = terrain_tile_record(5, 122);
    ASSERT_NE(keeps, nullptr);
    EXPECT_EQ(keeps->height, -50);  // lowered by half a tile
    EXPECT_FALSE(terrain_tile_has_shape(5, 122));

    Put("T000000.FTS", "shapes 3\n1 1 0 0\n");
    terrain_tidyup();
    terrain_setup();
    terrain_set_viewer(0, 0);
    EXPECT_EQ(StopMessageOf([] { terrain_update_window(); }),
              "unknown fts version 3 in " + Folder() + "T000000.FTS");
}

TEST_F(TerrainTest, ScrollingKeepsTheStayingBlocksAndReadsOnlyTheNewOnes) {
    for (int32_t bx = 2; bx <= 5; ++bx)
        for (int32_t bz = 2; bz <= 5; ++bz) PutNamedBlock(bx, bz);
    // A shape tile in block (4, 3), at its column 7 and row 127 - 9: it moves with its block.
    Put(Name(4, 3, "T%s%s.FTS"), TerrainFtsBytes(1, {{7, 9, 0, 3, 0}}));
    terrain_setup();
    ViewAtBlock(4, 4);
    const rep_tile* tile = terrain_tile_record(4 * kN + 7, 3 * kN + 127 - 9);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->flags, 3);
    const auto start = terrain_window_info();
    EXPECT_EQ(start.blocks_read, 4u);
    EXPECT_EQ(start.origin_x, 3 * kN);

    ViewAtBlock(5, 4);  // one step in x
    EXPECT_EQ(terrain_window_info().blocks_read, 6u);
    EXPECT_EQ(terrain_height_sample(4 * kN, 3 * kN), 143);  // block (4, 3) moved left
    EXPECT_EQ(terrain_height_sample(5 * kN - 1, 4 * kN), 144);
    EXPECT_EQ(terrain_height_sample(5 * kN, 4 * kN), 154);               // block (5, 4) read
    EXPECT_EQ(terrain_tile_record(4 * kN + 7, 3 * kN + 127 - 9), tile);  // the same record

    ViewAtBlock(5, 3);  // one step back in z
    EXPECT_EQ(terrain_window_info().blocks_read, 8u);
    EXPECT_EQ(terrain_height_sample(4 * kN, 2 * kN), 142);

    ViewAtBlock(4, 2);  // diagonal
    EXPECT_EQ(terrain_window_info().blocks_read, 12u);
    EXPECT_EQ(terrain_height_sample(3 * kN, 2 * kN), 132);
    ViewAtBlock(4, 2);  // no move, no reads
    EXPECT_EQ(terrain_window_info().blocks_read, 12u);
}

TEST_F(TerrainTest, HeightsInterpolateOverTheTileTriangles) {
    // Block (-1, 0) and (0, 0) with slopes along x and z that tell the triangles apart.
    std::vector<int16_t> h(size_t(kN) * kN);
    for (int j = 0; j < kN; ++j)
        for (int i = 0; i < kN; ++i) h[size_t(j) * kN + i] = int16_t(i * 10 + j * 3);
    Put("T000000.FTD", TerrainFtdBytes(h, 100));
    Put("T_01000.FTD", TerrainFtdBytes(h, 100));
    terrain_setup();
    terrain_set_viewer(0, 0);
    terrain_update_window();
    // (0.7 T, 0.5 T): a >= b, triangle (h00, h10, h11) = (0, 10, 13): 7 + 1.5 m.
    EXPECT_EQ(terrain_height_at(kT * 7 / 10, kT / 2, false, nullptr, 0), 7 * 1024 + 3 * 512);
    // (-0.3 T, 0.5 T) is tile -1 (column 127 of block -1) with the same offsets.
    // Column 127 of block -1 (1270 m) to column 0 of block 0 (0 m and 3 m a row up).
    const int32_t a = kT * 7 / 10, b = kT / 2;
    EXPECT_EQ(terrain_height_at(-kT * 3 / 10, kT / 2, false, nullptr, 0),
              1270 * 1024 - 1270 * a / 100 + 3 * b / 100);
    // Below the diagonal (a < b): triangle (h00, h11, h01).
    EXPECT_EQ(terrain_height_at(kT / 4, kT * 3 / 4, false, nullptr, 0),
              10 * (kT / 4) / 100 + 3 * (kT * 3 / 4) / 100);
    sVector n{};
    ASSERT_TRUE(terrain_normal_at(kT / 2, kT / 4, &n));
    EXPECT_GT(n.y, 0);
    EXPECT_LT(n.x, 0);  // the ground rises toward +x
    EXPECT_EQ(terrain_ground_id(kT / 2, kT / 2), 1);
}

TEST_F(TerrainTest, QueriesOutsideTheWindowAnswerNoData) {
    Put("T000000.FTD", TerrainFtdBytes(Flat(9), 100));
    // Before set-up and before any window: nothing to read.
    EXPECT_EQ(terrain_cell_height(0, 0), kTerrainNoHeight);
    terrain_setup();
    EXPECT_EQ(terrain_height(0, 0), kTerrainNoHeight);
    terrain_set_viewer(0, 0);
    terrain_update_window();
    EXPECT_EQ(terrain_height(kT / 2, kT / 2), 9 * 1024);
    // Past the world's last block but inside the window: no file, so the sea at level 0.
    EXPECT_EQ(terrain_height(-10 * kT - kT / 2, -10 * kT - kT / 2), 0);
    EXPECT_EQ(terrain_cell_height(-10 * kT - kT / 2, 3 * kT), 0);
    EXPECT_EQ(terrain_ground_id(-10 * kT - kT / 2, -10 * kT - kT / 2), 1);
    const struct {
        int32_t x, z;
    } kOutside[] = {{127 * kT + kT / 2, 0},
                    {-128 * kT - 1, 0},
                    {0, INT32_MAX},
                    {INT32_MIN, INT32_MIN},
                    {0, 128 * kT}};
    for (const auto& c : kOutside) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(terrain_height_at(c.x, c.z, true, nullptr, 0), kTerrainNoHeight);
        EXPECT_EQ(terrain_ground_id(c.x, c.z), -1);
        sVector n;
        EXPECT_FALSE(terrain_normal_at(c.x, c.z, &n));
    }
    // The fast height truncates toward zero, so its window ends one sample later on each side.
    EXPECT_EQ(terrain_cell_height(127 * kT + kT / 2, 0), 9 * 1024);
    EXPECT_EQ(terrain_cell_height(128 * kT, 0), kTerrainNoHeight);
    EXPECT_EQ(terrain_cell_height(INT32_MIN, 0), kTerrainNoHeight);
    EXPECT_EQ(terrain_cell_height(0, INT32_MAX), kTerrainNoHeight);
    // A coarse cell at the far edge reads no sample past the window.
    EXPECT_EQ(terrain_height_at(126 * kT + 5, 126 * kT + 5, false, nullptr, 3), 9 * 1024);
}

TEST(TerrainDetail, RingSizesAreCheckedBeforeTheyAreKept) {
    const struct {
        int32_t r[4];
        bool accepted;
    } kCases[] = {
        {{12, 12, 24, 12}, false},
        {{0, 12, 24, 40}, true},
        {{1, 12, 24, 40}, false},
        {{12, 32, 70, 150}, true},
        {{12, 0, 0, 0}, true},
        {{12, 0, 24, 60}, false},
        {{0, 0, 0, 0}, true},
        {{-4, 12, 24, 40}, false},
        // Hostile values through the host: refused, no overflow on the way.
        {{12, INT32_MAX, 24, 40}, false},
        {{12, 16, INT32_MIN, 0}, false},
        {{12, 16, 24, 1022}, false},
        // An odd ring below the coarsest level is built one cell narrower: refused where the
        // finer ring then does not fit (cracked ground), kept where it does.
        {{10, 9, 12, 0}, false},
        {{2, 5, 8, 0}, false},
        {{4, 10, 9, 12}, false},
        {{0, 18, 13, 20}, false},
        {{4, 9, 12, 0}, true},
        {{8, 9, 9, 12}, true},
        {{0, 17, 13, 20}, true},
        {{10, 9, 0, 0}, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.r[0] * 1000 + c.r[3]);
        EXPECT_EQ(terrain_set_detail(c.r[0], c.r[1], c.r[2], c.r[3], false), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(terrain_ring(3), c.r[3]);
        }
    }
    // Level 0 finest again for the other tests of this program.
    EXPECT_TRUE(terrain_set_detail(12, 16, 24, 20, false));
    EXPECT_EQ(terrain_ring(0), 12);
}

TEST_F(TerrainTest, DamagedFilesLoadWithoutCrashing) {
    Put("T000000.FTD", TerrainFtdBytes(Flat(0), 100));
    terrain_setup();
    std::mt19937 random(7);
    const std::string good = TerrainFtdBytes(Flat(3), 100);
    std::vector<std::string> ftd = {"", "SIZE=128", good.substr(0, 127), good.substr(0, 129)};
    std::vector<std::string> fts = {"", "x", "shapes 1\n1 2", "shapes 2\n1 2 3 4\n",
                                    "shapes 1\n99999999999 1 0 0\n"};
    std::string huge = "shapes 1\n";
    for (int i = 0; i < 20000; ++i) huge += "1 1 0 0\n";
    fts.push_back(huge);
    for (int k = 0; k < 8; ++k) {
        std::string bytes(size_t(random() % 600), '\0');
        for (char& c : bytes) c = char(random());
        ftd.push_back("SIZE=128 GAP=100" + bytes);
        fts.push_back("shapes 1\n" + bytes);
    }
    for (const auto& f : ftd) {
        Put("T001001.FTD", f);
        Put("T001001.FTC", f);
        for (const auto& s : fts) {
            Put("T001001.FTS", s);
            const auto stopped = StopMessageOf([] { terrain_load_block(1, 1, 0, 0); });
            if (stopped) {
                EXPECT_EQ(*stopped, "unknown fts version 0 in " + Folder() + "T001001.FTS");
            }
        }
    }
}

TEST_F(TerrainTest, GeneratedWorldMatchesTheGeneratorsNumbers) {
    sTerrainKitWorld world;
    ASSERT_TRUE(WriteTerrainWorld(world, (mTemp.Path() / "Terrain").string(), 1));
    terrain_setup();
    const int64_t field = TerrainKitFieldTile(world);
    const sVector viewer{int32_t((field + 3) * kT), 600 * 1024, int32_t((field + 5) * kT)};
    terrain_update(&viewer);
    for (int64_t dx : {-100, -20, 0, 7, 90})
        for (int64_t dz : {-90, -3, 0, 64, 120}) {
            SCOPED_TRACE(dx * 1000 + dz);
            const int64_t tx = field + dx, tz = field + dz;
            EXPECT_EQ(terrain_height_sample(tx, tz), TerrainKitHeight(world, tx, tz));
            EXPECT_EQ(terrain_cell_height(int32_t(tx * kT), int32_t(tz * kT)),
                      TerrainKitHeight(world, tx, tz) * 1024);
        }
    EXPECT_EQ(terrain_height(int32_t(field * kT), int32_t(field * kT)), world.airfieldM * 1024);
}

}  // namespace
