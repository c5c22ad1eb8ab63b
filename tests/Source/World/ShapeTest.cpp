// Shape files: the text and binary forms, scale shifts, normals, the error table, the load
// order between the two forms and copies. Shapes are parsed from memory unless the folder
// search is what is tested.
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Source/FileIO/fileio.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/view.h"
#include "Source/World/shape_texture.h"
#include "Source/World/shape.h"
#include "Tools/DataKit/ImageWriters.h"
#include "tests/Source/Graph/ImageFixture.h"
#include "Tools/DataKit/ShapeWriter.h"
#include "tests/support/FatalCapture.h"
#include "tests/support/TempDir.h"

namespace {

sShape_def* read_text(const std::string& text, const char* name = "T.FSD") {
    return shape_read(reinterpret_cast<const uint8_t*>(text.data()), text.size(), name, false);
}

// One level of range 10 (10240 world units): a triangle and a two-point line.
const char* kSmall =
    "2 FSTShape 1\n"
    "10\n"
    "4  -3 0 0   2000 0 0   0 0 2000   0 4096 0\n"
    "2  5 3 0 1 2   0FF 2 0 3\n";

// A binary form: version, level count, range, points, polygons.
std::string binary_small() {
    std::string b;
    auto u16 = [&](uint16_t v) { b += char(v & 255), b += char(v >> 8); };
    auto i32 = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) b += char((uint32_t(v) >> (8 * i)) & 255);
    };
    u16(2), u16(1), i32(10), u16(4);
    for (int32_t v : {-3, 0, 0, 2000, 0, 0, 0, 0, 2000, 0, 4096, 0}) i32(v);
    u16(2), u16(0x5), u16(3), u16(0), u16(1), u16(2), u16(0xFF), u16(2), u16(0), u16(3);
    return b;
}

class ShapeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pal_setup();
        fileio_setup();
    }
    void TearDown() override {
        shape_tidyup();
        fileio_tidyup();
    }
};

void expect_small(const sShape_def* s) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->range, 10240);
    EXPECT_EQ(s->next, nullptr);
    const sShape_part& p = s->part;
    ASSERT_EQ(p.point_count, 4);
    EXPECT_EQ(p.points[0].x, -1);  // -3 halved toward zero
    EXPECT_EQ(p.points[1].x, 1000);
    EXPECT_EQ(p.shift, 0);
    const int32_t box[6] = {-1, 0, 0, 1000, 2048, 1000};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p.box[i], box[i]) << i;
    EXPECT_EQ(p.radius, 2048 * 97 / 84);
    ASSERT_EQ(p.polygon_count, 2);
    EXPECT_EQ(p.polygons[0]->colour, &pal_default()->entries[5]);
    EXPECT_EQ(p.polygons[0]->count, 3);
    EXPECT_EQ(p.polygons[1]->colour, &pal_default()->entries[255]);
    EXPECT_EQ(p.polygons[1]->texture, nullptr);
    // The line from point 0 to point 3 runs (almost) straight up.
    EXPECT_EQ(p.polygons[1]->normal.y, 4095);
}

TEST_F(ShapeTest, TextAndBinaryFormsReadAlike) {
    sShape_def* text = read_text(kSmall);
    expect_small(text);
    // Points (-1,0,0), (1000,0,0), (0,0,1000): the normal of (p1, p0, p2) is the y axis.
    EXPECT_EQ(std::abs(text->part.polygons[0]->normal.y), 4096);
    std::string b = binary_small();
    sShape_def* binary =
        shape_read(reinterpret_cast<const uint8_t*>(b.data()), b.size(), "T.fsb", true);
    expect_small(binary);
    EXPECT_STREQ(binary->name, "T.fsd");
    EXPECT_EQ(binary->part.polygons[0]->normal.y, text->part.polygons[0]->normal.y);
    shape_free(text);
    shape_free(binary);
}

// Kinds written by our shape writer in front of their polygons come back on the same polygons
// from both forms; polygons without one stay plain.
TEST_F(ShapeTest, PolygonKindsReadBackFromBothForms) {
    sShapeKit kit;
    sShapeKitLevel level;
    level.range = 10;
    level.points = {{0, 0, 0}, {2000, 0, 0}, {0, 0, 2000}};
    level.polygons = {
        {5, {0, 1, 2}, kPolygonFlowing}, {6, {0, 1, 2}}, {0xFD, {0, 2, 1}, kPolygonOverlay}};
    kit.levels = {level};
    const std::string text = ShapeFsdBytes(kit), binary = ShapeFsbBytes(kit);
    sShape_def* forms[] = {
        read_text(text),
        shape_read(reinterpret_cast<const uint8_t*>(binary.data()), binary.size(), "K.FSB", true)};
    for (sShape_def* s : forms) {
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->part.polygon_count, 3);
        const int32_t kinds[] = {kPolygonFlowing, kPolygonPlain, kPolygonOverlay};
        const int colours[] = {5, 6, 0xFD};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(s->part.polygons[i]->kind, kinds[i]) << s->name << " " << i;
            EXPECT_EQ(s->part.polygons[i]->colour, &pal_default()->entries[colours[i]]) << i;
            EXPECT_EQ(s->part.polygons[i]->count, 3);
        }
        // A copy keeps its polygons' kinds.
        sShape_def* copy = shape_copy(s, true, true);
        EXPECT_EQ(copy->part.polygons[0]->kind, kPolygonFlowing);
        shape_free_copy(copy);
        shape_free(s);
    }
}

TEST_F(ShapeTest, LargePartsAndLongRangesAreScaledDown) {
    struct {
        int32_t range;  // file units of 1024
        int32_t shift;
        int32_t x;
    } cases[] = {
        // 840000 halves to 420000; radius 485000 needs two halvings to reach 200000.
        {1000, 2, 105000},  // 1024000 world units also needs two: the shift stays 2
        {4000, 4, 26250},   // 4096000 needs four
        {1, 2, 105000},
    };
    for (const auto& c : cases) {
        std::string text =
            "1 FSTShape 1 " + std::to_string(c.range) + " 2 -840000 0 0 840000 0 0 1 1 2 0 1";
        sShape_def* s = read_text(text);
        EXPECT_EQ(s->part.shift, c.shift) << c.range;
        EXPECT_EQ(s->part.points[1].x, c.x) << c.range;
        EXPECT_EQ(s->part.points[0].x, -c.x) << c.range;
        EXPECT_EQ(s->part.box[0], -c.x);
        shape_free(s);
    }
}

TEST_F(ShapeTest, DamagedFilesStopSayingWhatIsWrongAndWhere) {
    // Bytes counted by hand from the start of each text.
    struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"1 FSTShapes 0", "Not shape file"},
        {"", "Not shape file"},
        {"3 FSTShape 0", "not version 1 or 2"},
        {"1 FSTShape 1 10 1201", "Too many points: 1201 of level 1 (at most 1200)"},
        {"1 FSTShape 1 10 1 0 0 0 1 5 0", "Polygon with no points: polygon 1 of level 1"},
        {"1 FSTShape 1 10 1 0 0 0 1 5 5 0 0 0 0 0",
         "Poly with > 4 points: polygon 1 of level 1 has 5"},
        {"1 FSTShape 1 10 2 0 0 0 1 1 1 1 5 2 0 2",
         "point index 2 out of range (2 points) in polygon 1 of level 1"},
        {"1 FSTShape 2 10 0 0 10 2 0 0 0 1 1 1 2 5 2 0 1 5 2 0 -1",
         "point index -1 out of range (2 points) in polygon 2 of level 2"},
        {"1 FSTShape 1 10 2 0 0 0 1 1", "cut short at byte 27 (a point expected)"},
        {"1 FSTShape 2 10 0 0", "cut short at byte 19 (a level range expected)"},
        {"1 FSTShape 1 10 2 0 0 0 1 1 1 1 5 2 0", "cut short at byte 37 (a point index expected)"},
        {"1 FSTShape 1 10 2 0 0 x", "not a number at byte 22 (a point expected)"},
        {"1 FSTShape 99999999999 ", "a number out of range at byte 11 (the level count expected)"},
        {"1 FSTShape 1 10 2 0 0 0 1 1 1 1 -5 5 2 0 1",
         "a number out of range at byte 32 (a polygon code expected)"},  // no such kind
        {"1 FSTShape 1 10 2 0 0 0 1 1 1 1 -3 -4 5 2 0 1",
         "a number out of range at byte 35 (a polygon code expected)"},
    };
    for (const auto& c : cases) {
        auto message = StopMessageOf([&] { shape_free(read_text(c.text, "BAD.FSD")); });
        ASSERT_TRUE(message.has_value()) << c.text;
        EXPECT_EQ(*message, std::string("Shape BAD.FSD - ") + c.message + "\n") << c.text;
    }
    // The binary form: 2-byte version, level count, 4-byte range, point count, then points.
    std::string b = binary_small();
    const struct {
        size_t cut;
        const char* message;
    } kCuts[] = {
        {1, "cut short at byte 1 (the version expected)"},
        {6, "cut short at byte 6 (a level range expected)"},
        {14, "cut short at byte 14 (a point expected)"},
        {b.size() - 1, "cut short at byte 77 (a point index expected)"},
    };
    for (const auto& c : kCuts) {
        auto message = StopMessageOf([&] {
            shape_free(
                shape_read(reinterpret_cast<const uint8_t*>(b.data()), c.cut, "B.FSB", true));
        });
        ASSERT_TRUE(message.has_value()) << c.cut;
        EXPECT_EQ(*message,
                  std::string("Shape B.FSB - Could not read binary data: ") + c.message + "\n");
    }
}

TEST_F(ShapeTest, DamagedCorpusNeverReadsPastTheBytes) {
    // Every truncation of both forms and a spread of byte flips: each ends in a shape or a
    // stop, and the parser only ever sees a heap copy of exactly the bytes given.
    std::vector<std::string> corpus;
    std::string text = kSmall, binary = binary_small();
    for (const std::string& whole : {text, binary}) {
        for (size_t n = 0; n <= whole.size(); ++n) corpus.push_back(whole.substr(0, n));
        for (size_t i = 0; i < whole.size(); ++i) {
            std::string flipped = whole;
            flipped[i] = char(flipped[i] ^ (0x5A + i));
            corpus.push_back(flipped);
        }
    }
    uint32_t seed = 12345;
    for (int k = 0; k < 200; ++k) {
        std::string random(size_t(k % 64), '\0');
        for (char& ch : random) ch = char((seed = seed * 1103515245 + 12345) >> 16);
        corpus.push_back(random);
    }
    int read = 0;
    for (const std::string& bytes : corpus) {
        for (bool as_binary : {false, true}) {
            std::vector<uint8_t> exact(bytes.begin(), bytes.end());
            auto message = StopMessageOf([&] {
                sShape_def* s = shape_read(exact.data(), exact.size(), "X.FSB", as_binary);
                for (const sShape_def* d = s; d; d = d->next)
                    for (int32_t i = 0; i < d->part.polygon_count; ++i)
                        for (int32_t k2 = 0; k2 < d->part.polygons[i]->count; ++k2)
                            ASSERT_LT(d->part.polygons[i]->indices[k2], d->part.point_count);
                shape_free(s);
                ++read;
            });
            if (message) {
                bool known = message->rfind("Shape X.FSB - ", 0) == 0;
                EXPECT_TRUE(known) << *message;
            }
        }
    }
    EXPECT_GT(read, 0);
}

TEST_F(ShapeTest, LoadOrderCacheAndCopies) {
    cTempDir temp;
    temp.Write("SHAPES/TREE.FSD", kSmall);
    setup_shape((temp.Path() / "SHAPES").string().c_str());

    sShape_def* tree = shape_get_cached("TREE.FSD");
    expect_small(tree);
    EXPECT_STREQ(tree->name, "TREE.FSD");
    EXPECT_EQ(shape_get_cached("tree.fsd"), tree);
    EXPECT_EQ(shape_get_cached("nil"), nullptr);
    // Named by its whole path: the folder lies outside the working folder.
    const std::string folder = (temp.Path() / "SHAPES").generic_string() + "/";
    auto missing = StopMessageOf([] { shape_get_cached("NONE.FSD"); });
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, "Shape " + folder + "NONE.FSD - not in project directory\n");

    // The binary form wins over the text form and is cached under the text name.
    std::string b = binary_small();
    b[4] = 20;  // range 20
    temp.Write("SHAPES/HUT.FSB", b);
    temp.Write("SHAPES/HUT.FSD", kSmall);
    sShape_def* hut = shape_get_cached("HUT.FSD");
    EXPECT_EQ(hut->range, 20480);
    EXPECT_STREQ(hut->name, "HUT.FSD");

    // A "~view" name is read again every time.
    temp.Write("SHAPES/~view.fsd", kSmall);
    sShape_def* v1 = shape_get_cached("~view.fsd");
    sShape_def* v2 = shape_get_cached("~view.fsd");
    EXPECT_NE(v1, v2);

    sShape_def* copy = shape_copy(tree, true, true);
    EXPECT_EQ(copy->name[0], 'c');
    EXPECT_NE(copy->part.points, tree->part.points);
    EXPECT_NE(copy->part.polygons[0], tree->part.polygons[0]);
    EXPECT_EQ(copy->part.polygons[0]->indices, tree->part.polygons[0]->indices);
    EXPECT_EQ(shape_get_cached("TREE.FSD"), tree);
    shape_free_copy(copy);
    sShape_def* shallow = shape_copy(tree, false, false);
    EXPECT_EQ(shallow->part.polygons[0], tree->part.polygons[0]);
    shape_free_copy(shallow);

    // A run of polygons of a level: inside the level only, sharing its records.
    sShape_def* second = shape_level_subset(tree, 1, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->part.polygon_count, 1);
    EXPECT_EQ(second->part.polygons[0], tree->part.polygons[1]);
    EXPECT_EQ(second->part.points, tree->part.points);
    shape_free_subset(second);
    for (auto [first, count] : {std::pair{2, 1}, {-1, 1}, {0, 3}, {1, INT32_MAX}})
        EXPECT_EQ(shape_level_subset(tree, first, count), nullptr) << first << " " << count;

    shape_free(tree);
    auto gone = StopMessageOf([] { shape_get_cached("TREE.FSD"); });
    EXPECT_FALSE(gone.has_value());  // the text file is still there: loaded again
}

TEST(ShapeTextureList, VersionsPairsAndImageCoordinates) {
    const struct {
        const char* why;
        const char* text;
        int32_t kept;
        int32_t id, count, u0, v0;  // of the first definition kept
        const char* image;
        int32_t width;
    } kCases[] = {
        {"version 4: 16-bit pairs as they stand, the .SUR of the name",
         "L 4\n3 BOX 4 0 0 0 65535 65535 65535 65535 0\n", 1, 3, 4, 0, 0, "BOX.SUR", 0},
        {"version 2: 16.0 in an image 64 wide is 16 << 10",
         "L 2\nATLAS 64 32\n1 2 1048576 1048576 0 0\n", 1, 1, 2, 16384, 16384, "ATLAS.PCX", 64},
        {"version 2: coordinates clamp to the image", "L 2\nA.TGA 64 64\n1 1 99999999 -65536\n", 1,
         1, 1, 63 << 10, 0, "A.TGA", 64},
        {"version 3: each image its own width", "L 3\n2 1 131072 65536 SKIN.PCX 128 128\n", 1, 2, 1,
         2 << 9, 1 << 9, "SKIN.PCX", 128},
        {"other versions: the shape's own image", "L 1\n256 256\n5 1 65536 0\n", 1, 5, 1, 1 << 8, 0,
         "JET.PCX", 256},
        {"more than four pairs: dropped, the next still read",
         "L 4\n1 A 5 1 1 2 2 3 3 4 4 5 5\n2 B 1 7 8\n", 1, 2, 1, 7, 8, "B.SUR", 0},
        {"a huge count ends the list at the end of the bytes", "L 4\n1 A 2000000000 1 1\n", 0, 0, 0,
         0, 0, "", 0},
        {"no first line", "", -1, 0, 0, 0, 0, "", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        sShape_texture_parsed out[4]{};
        const std::string text = c.text;
        const int32_t kept = shape_texture_parse(reinterpret_cast<const uint8_t*>(text.data()),
                                                 text.size(), "JET.FSD", out, 4);
        ASSERT_EQ(kept, c.kept);
        if (kept < 1) continue;
        EXPECT_EQ(out[0].id, c.id);
        EXPECT_EQ(out[0].count, c.count);
        EXPECT_EQ(out[0].pairs[0][0], c.u0);
        EXPECT_EQ(out[0].pairs[0][1], c.v0);
        EXPECT_STREQ(out[0].image, c.image);
        EXPECT_EQ(out[0].width, c.width);
    }
}

TEST_F(ShapeTest, TexturedPolygonsTakeTheirListBesideTheShape) {
    cTempDir temp;
    // Polygon 0 textured with id 3 and colour 5; the image is missing, so no surface.
    const std::string textured = "2 FSTShape 1 10 3 0 0 0 2000 0 0 0 0 2000 1 305 3 0 1 2\n";
    temp.Write("SHAPES/BOX.FSD", textured);
    temp.Write("SHAPES/BOX.FTI", "L 4\n3 BOXTEX 4 0 65535 0 0 65535 0 65535 65535\n");
    temp.Write("SHAPES/NOLIST.FSD", textured);
    temp.Write("SHAPES/BADID.FSD", "2 FSTShape 1 10 3 0 0 0 2000 0 0 0 0 2000 1 705 3 0 1 2\n");
    temp.Write("SHAPES/BADID.FTI", "L 4\n3 BOXTEX 1 0 0\n");
    setup_shape((temp.Path() / "SHAPES").string().c_str());

    sShape_def* box = shape_get_cached("BOX.FSD");
    ASSERT_NE(box, nullptr);
    const sShape_polygon* p = box->part.polygons[0];
    EXPECT_EQ(p->colour, &pal_default()->entries[5]);
    ASSERT_NE(p->texture, nullptr);
    EXPECT_EQ(p->texture->pairs[1][1], 0);
    EXPECT_EQ(p->texture->pairs[3][0], 65535);
    EXPECT_EQ(p->texture->half_range, 10240 / 2);
    shape_free(box);

    const std::string folder = (temp.Path() / "SHAPES").generic_string() + "/";
    const struct {
        const char* name;
        std::string message;
    } kErrors[] = {
        {"NOLIST.FSD", "Shape " + folder + "NOLIST.FSD - Cannot load .FTI file in NOLIST.FSD: " +
                           folder + "NOLIST.FTI is missing\n"},
        {"BADID.FSD", "Shape " + folder + "BADID.FSD - Bad texture id (7) in BADID.FSD\n"},
    };
    for (const auto& e : kErrors) {
        auto message = StopMessageOf([&] { shape_get_cached(e.name); });
        ASSERT_TRUE(message.has_value()) << e.name;
        EXPECT_EQ(*message, e.message);
    }
    // The host's form answers null for a missing file instead of stopping.
    EXPECT_EQ(shape_get("NONE.FSD"), nullptr);
}

// An occupant's shape: a damaged file is named once, by its path and what is wrong, and the
// caller gets null instead of the end of the program; a good file still loads.
TEST_F(ShapeTest, AShapeTheWorldCanDoWithoutIsNamedOnceWhenDamaged) {
    cTempDir temp;
    const std::string whole = kSmall;
    temp.Write("SHAPES/HANGAR.FSD", whole.substr(0, 40));
    temp.Write("SHAPES/BADID.FSD", "2 FSTShape 1 10 3 0 0 0 2000 0 0 0 0 2000 1 705 3 0 1 2\n");
    temp.Write("SHAPES/BADID.FTI", "L 4\n3 BOXTEX 1 0 0\n");
    temp.Write("SHAPES/TREE.FSD", kSmall);
    setup_shape((temp.Path() / "SHAPES").string().c_str());
    const std::string folder = (temp.Path() / "SHAPES").generic_string() + "/";
    fileio_forget_reports_for_tests();

    testing::internal::CaptureStderr();
    EXPECT_EQ(shape_get_or_report("HANGAR.FSD"), nullptr);
    EXPECT_EQ(shape_get_or_report("hangar.fsd"), nullptr);  // the same file: not named again
    EXPECT_EQ(shape_get_or_report("BADID.FSD"), nullptr);
    EXPECT_EQ(shape_get_or_report("NONE.FSD"), nullptr);  // missing: the caller names it
    sShape_def* tree = shape_get_or_report("TREE.FSD");
    const std::string said = testing::internal::GetCapturedStderr();
    expect_small(tree);

    // "HANGAR.FSD" is tried as HANGAR.FSB first; the text form is the one found. The texture
    // BADID's list names is not there either, and is named too.
    EXPECT_EQ(said, "SimHost: " + folder +
                        "HANGAR.FSD: cut short at byte 40 (a point expected); it is not drawn\n"
                        "SimHost: " +
                        folder +
                        "BOXTEX.SUR: the texture cannot be read (missing, cut short or spoiled); "
                        "the shapes that use it are drawn without it\n"
                        "SimHost: " +
                        folder + "BADID.FSD: Bad texture id (7) in BADID.FSD; it is not drawn\n");
}

// A shape whose texture list an interrupted copy left cut short or zeros is not drawn, and the
// list is named as the file at fault, not the whole shape beside it.
TEST_F(ShapeTest, ASpoiledTextureListIsNamedRatherThanItsShape) {
    cTempDir temp;
    const std::string textured = "2 FSTShape 1 10 3 0 0 0 2000 0 0 0 0 2000 1 305 3 0 1 2\n";
    const std::string list =
        "L 4\n1 BOXTEX 4 0 0 0 0 0 0 0 0\n3 BOXTEX 4 0 65535 0 0 65535 0 "
        "65535 65535\n";
    const struct {
        const char* shape;
        std::string list;
        std::string said;
    } kCases[] = {
        {"CUT.FSD", list.substr(0, 50),
         "CUT.FTI: its texture entries stop at line 3 inside one (cut short?)"},
        {"ZEROS.FSD", list.substr(0, 50) + std::string(list.size() - 50, '\0'),
         "ZEROS.FTI: zeros from line 3: an interrupted copy?"},
        // Cut on a whole entry: what it lost is an id its shape uses.
        {"UNENDED.FSD", "L 4\n1 BOXTEX 4 0 0 0 0 0 0 0 6553",
         "UNENDED.FTI: ends in the middle of a line (cut short?): texture 3, which UNENDED.FSD "
         "uses, is not in it"},
        // Zeros after entries that are whole still spoil the list.
        {"TAIL.FSD", list + std::string(30, '\0'),
         "TAIL.FTI: zeros from line 4: an interrupted copy?"},
    };
    for (const auto& c : kCases) {
        temp.Write(std::string("SHAPES/") + c.shape, textured);
        std::string fti = c.shape;
        temp.Write("SHAPES/" + fti.replace(fti.size() - 3, 3, "FTI"), c.list);
    }
    setup_shape((temp.Path() / "SHAPES").string().c_str());
    const std::string folder = (temp.Path() / "SHAPES").generic_string() + "/";
    fileio_forget_reports_for_tests();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.shape);
        testing::internal::CaptureStderr();
        EXPECT_EQ(shape_get_or_report(c.shape), nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        // An image the list's whole entries name may be said before it (none is in the folder).
        EXPECT_TRUE(said.ends_with("SimHost: " + folder + c.said +
                                   "; the shapes that use it are not drawn\n"))
            << said;
        EXPECT_EQ(said.find(folder + c.shape), std::string::npos) << said;
    }
}

// Texture images need surfaces, which keep their pixels on the in-memory device.
class ShapeTextureCacheTest : public ImageFixture {
  protected:
    void SetUp() override {
        ImageFixture::SetUp();
        Install();
    }
    void TearDown() override {
        shape_tidyup();
        ImageFixture::TearDown();
    }
};

TEST_F(ShapeTextureCacheTest, ImagesWhoseNamesShareALongStartKeepTheirOwnSurfaces) {
    sPcxImage image;
    image.width = image.height = 8;
    image.pixels.assign(64, 1);
    const std::string textured = "2 FSTShape 1 10 3 0 0 0 2000 0 0 0 0 2000 1 105 3 0 1 2\n";
    // The names differ only after their first sixteen characters.
    for (const char* name : {"WING", "TAIL"}) {
        const std::string image_name = std::string("CAMOUFLAGE_PATTERN_") + name + ".PCX";
        Write(image_name, PcxBytes(image));
        Write(std::string(name) + ".FSD", textured);
        Write(std::string(name) + ".FTI",
              "L 2\n" + image_name + " 8 8\n1 3 0 0 458752 0 0 458752\n");
    }
    setup_shape(mTemp.Path().string().c_str());
    sShape_def* wing = shape_get_cached("WING.FSD");
    sShape_def* tail = shape_get_cached("TAIL.FSD");
    ASSERT_TRUE(wing && tail);
    const sShape_texture* wing_texture = wing->part.polygons[0]->texture;
    const sShape_texture* tail_texture = tail->part.polygons[0]->texture;
    ASSERT_TRUE(wing_texture && tail_texture);
    ASSERT_NE(wing_texture->surface, nullptr);
    ASSERT_NE(tail_texture->surface, nullptr);
    EXPECT_NE(wing_texture->surface, tail_texture->surface);
}

TEST_F(ShapeTest, TheViewerSeesTheLevelForItsDistance) {
    view_setup();
    // Two levels: the coarse one to 100 (102400 world units), the fine one within 20.
    const std::string text =
        "2 FSTShape 2\n"
        "100 3 0 0 0 2000 0 0 0 0 2000 1 1 3 0 1 2\n"
        "20 3 0 0 0 2000 0 0 0 0 2000 1 2 3 0 1 2\n";
    sShape_def* shape = read_text(text, "LOD.FSD");
    ASSERT_NE(shape->next, nullptr);
    sVector near{0, 0, 10000}, far{0, 0, 50000}, gone{0, 0, 102400 + 100};
    sView_element* e = shape_select_lod(shape, &near, nullptr, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->owner, shape->next);
    EXPECT_EQ(shape_select_lod(shape, &near, nullptr, e), e);  // the same level: unchanged
    e->spare = 77;
    sView_element* f = shape_select_lod(shape, &far, nullptr, e);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->owner, shape);
    EXPECT_EQ(f->spare, 77);  // the owner's value moves to the new element
    EXPECT_EQ(shape_select_lod(shape, &gone, nullptr, f), nullptr);
    sView_element* a = shape_select_lod_animated(shape, &near, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(view_shape_of(a)->points, nullptr);  // its own view points
    EXPECT_EQ(shape_select_lod_animated(shape, nullptr, nullptr, a), nullptr);
    shape_free(shape);
}

}  // namespace
