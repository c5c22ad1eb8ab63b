// The ".MAP" header keys and the catalogue that scans a folder tree for map files.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Paths.h"

#include "Include/DataFileLines.h"
#include "Include/cIMap.h"
#include "Plugins/TheatreStock/MapCatalogue.h"
#include "Plugins/TheatreStock/MapHeader.h"
#include "tests/support/FakeCodedFiles.h"
#include "tests/support/TempDir.h"

namespace {

// Reads by byte offset instead of by member, so that the tests pin the layout of sMapInfo as well
// as its values. The memcpy avoids reading through a wrongly typed pointer.
int32_t I32At(const sMapInfo& r, size_t offset) {
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&r) + offset, sizeof v);
    return v;
}
float FloatAt(const sMapInfo& r, size_t offset) {
    float v;
    std::memcpy(&v, reinterpret_cast<const char*>(&r) + offset, sizeof v);
    return v;
}
// Reads up to the first zero byte, so the field must hold a terminated text.
std::string TextAt(const sMapInfo& r, size_t offset) {
    return std::string(reinterpret_cast<const char*>(&r) + offset);
}
// A colour field's bytes in memory order (blue, green, red, alpha) as one number.
uint32_t BytesAt(const sMapInfo& r, size_t offset) {
    // The first byte goes to the top, so the number reads in memory order. The line "10 20 30 40"
    // gives red, green, blue and alpha, which are stored as 30, 20, 10, 40 and read here as
    // 0x1E140A28.
    const auto* b = reinterpret_cast<const uint8_t*>(&r) + offset;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// Pairs the record's set-up with freeing its callsigns, so a test cannot leak them. It must not be
// copied: two records would then free the same callsigns.
struct sRecord {
    sRecord() { MapInfoInit(&r); }
    ~sRecord() { MapInfoFreeCallsigns(&r); }
    // Takes a line through copying into a fixed buffer, normalising and applying. The normalising
    // step raises the text to capitals, which is why the expected values are upper case. The
    // result tells whether the line began with a known key, not whether its values were of use.
    bool Apply(std::string line) {
        char buffer[kMapLineChars] = {};
        DataCopyText(buffer, sizeof buffer, line.c_str());
        DataLineNormalise(buffer);
        return MapHeaderApplyLine(&r, buffer);
    }
    sMapInfo r;
};

// Selects the reader for a row of the table below.
enum class eField { kI32, kText, kFloat, kBytes };

}  // namespace

// Every key of the header once, with the field it fills and the value worked out by hand.
TEST(MapHeaderKeys, EveryKeyFillsItsField) {
    // One row per key, in the order MapHeaderKey returns them. Lengths are scaled by 1024 and cut
    // to a whole number, so 0.3 gives 307; angles by 182, so 90 gives 16380. A colour part keeps
    // its low byte: 300 becomes 44, or 0x2C.
    const struct {
        const char* line;
        // Byte offset into sMapInfo. Moving a member of the record breaks these rows.
        size_t offset;
        eField field;
        // The expected value for kI32 and kBytes rows; the others leave it 0.
        int64_t number;
        // The expected text of kText rows, and for kFloat the number in writing. Null in a kText
        // row means that the value is not checked in this test.
        const char* text;
    } kCases[] = {
        {"name: Long Range", 516, eField::kText, 0, "LONG RANGE"},
        {"DESCRIPTION: a b", 772, eField::kText, 0, "A B"},
        {"MENUANIMATION: M.ANM", 1028, eField::kText, 0, "M.ANM"},
        {"TYPE: ENGAGEMENT", 2052, eField::kText, 0, "ENGAGEMENT"},
        {"OCCUPANT SELECT: P51D 3", 6148, eField::kText, 0, "P51D"},
        {"callsign: red 1", 0, eField::kText, 0, nullptr},  // checked below: a list of its own
        {"MAPPIC: P.PCX", 1284, eField::kText, 0, "P.PCX"},
        {"KNEEMAP: K.PCX", 1540, eField::kText, 0, "K.PCX"},
        {"WIDTH: 64.5", 13104, eField::kFloat, 0, "64.5"},
        {"TERRAIN LEVELS: 8 8", 13768, eField::kI32, 8, nullptr},
        {"EXTRACTIONTIME: 60", 13764, eField::kI32, 60, nullptr},
        {"EXTRACTIONPOINT: allied 100 0 200 5000.5 1", 13752, eField::kI32, 1, nullptr},
        {"TERRAINHEIGHTDIR: H", 12336, eField::kText, 0, "H"},
        {"TERRAINTEXTUREDIR: T", 12080, eField::kText, 0, "T"},
        {"SKYTEXTUREDIR: S", 11568, eField::kText, 0, "S"},
        {"NEARCLIP: 0.3", 11032, eField::kI32, 307, nullptr},
        {"FARCLIP: 20000", 11028, eField::kI32, 20480000, nullptr},
        {"MAXVIEWDISTANCE: 5000", 11036, eField::kI32, 5120000, nullptr},
        {"SKYTOPTEXTURE: TOP", 11312, eField::kText, 0, "TOP"},
        {"SKYFRINGEHEIGHT: 10", 11020, eField::kI32, 10240, nullptr},
        {"SKYFRINGETEXTURE: FR", 11824, eField::kText, 0, "FR"},
        {"SKYBOTTOMHEIGHT: 11", 11008, eField::kI32, 11264, nullptr},
        {"SKYTILESIZE: 12", 11016, eField::kI32, 12288, nullptr},
        {"SKYTOPHEIGHT: 13", 11012, eField::kI32, 13312, nullptr},
        {"HORIZONCOLOR: 10 20 30 40", 11004, eField::kBytes, 0x1E140A28, nullptr},
        {"TERRAINCOLOR: 300 20 30 40", 11024, eField::kBytes, 0x1E142C28, nullptr},
        {"FOGGROUNDCOLOR: 1 2 3 4", 10988, eField::kBytes, 0x03020104, nullptr},
        {"FOGGROUNDSTART: 500", 10992, eField::kI32, 512000, nullptr},
        {"FOGGROUNDEND: 600", 10996, eField::kI32, 614400, nullptr},
        {"FOGGROUNDDENSITY: 2", 11000, eField::kI32, 2048, nullptr},
        {"FOGSKYCOLOR: 5 6 7 8", 10972, eField::kBytes, 0x07060508, nullptr},
        {"SUNCOLOR: 9 10 11 12", 10956, eField::kBytes, 0x0B0A090C, nullptr},
        {"SUNTEXTUREDIRECTORY: SUN", 12592, eField::kText, 0, "SUN"},
        {"SUNTEXTURE: SUN1", 11056, eField::kText, 0, "SUN1"},
        {"SUNANGLE: 90", 10960, eField::kI32, 16380, nullptr},
        {"SUNSIZE: 10", 10964, eField::kI32, 1820, nullptr},
        {"SUNDISTANCE: 100", 10968, eField::kI32, 18200, nullptr},
        {"AXISPOINTS: 7", 11044, eField::kI32, 7, nullptr},
        {"ALLIEDPOINTS: 8", 11040, eField::kI32, 8, nullptr},
        {"AXISSTARTS: 3", 11048, eField::kI32, 3, nullptr},
        {"ALLIEDSTARTS: 4", 11052, eField::kI32, 4, nullptr},
        {"TIME: 600", 13756, eField::kI32, 600, nullptr},
        {"KILL LIMIT: 10", 13760, eField::kI32, 10, nullptr},
        {"ALLIED BRIEF: AB", 10820, eField::kText, 0, "AB"},
        {"AXIS BRIEF: XB", 10884, eField::kText, 0, "XB"},
        {"NEXTMAP: FF02", 10756, eField::kText, 0, "FF02"},
    };
    // A key added to the header without a row here stops the build. Together with the prefix check
    // in the loop, this proves that no key is left out.
    static_assert(std::size(kCases) == kMapHeaderKeyCount);
    for (int i = 0; i < kMapHeaderKeyCount; ++i) {
        const auto& c = kCases[i];
        SCOPED_TRACE(c.line);
        // The table above is in the order in which the keys are tried.
        EXPECT_TRUE(nocase_starts(c.line, MapHeaderKey(i)));
        // A fresh record for each row, so a value set by an earlier line cannot make a later one
        // pass.
        sRecord record;
        ASSERT_TRUE(record.Apply(c.line));
        // The CALLSIGN row has no fixed offset to look at; for it, the loop checks that the key is
        // accepted and nothing more.
        if (!c.text && c.field == eField::kText) continue;
        switch (c.field) {
            case eField::kI32:
                EXPECT_EQ(I32At(record.r, c.offset), c.number);
                break;
            case eField::kText:
                EXPECT_EQ(TextAt(record.r, c.offset), c.text);
                break;
            case eField::kFloat:
                // The expected text goes through stof, so both sides are rounded to a float in the
                // same way.
                EXPECT_FLOAT_EQ(FloatAt(record.r, c.offset), std::stof(c.text));
                break;
            case eField::kBytes:
                EXPECT_EQ(BytesAt(record.r, c.offset), uint32_t(c.number));
                break;
        }
    }
}

// What a map gets when its header leaves a key out. The distances are in units of 1024 to the
// metre: the far clip is 1 m, the view distance 11000 m, and the sky fog runs from 1000 to 9000 m.
// The next map and the height folder default to a dot rather than an empty text.
TEST(MapHeaderKeys, DefaultsAreTheDocumentedOnes) {
    sRecord record;
    const sMapInfo& r = record.r;
    EXPECT_EQ(BytesAt(r, 10956), 0xFFF0F0FFu);  // sun: blue 255, green 240, red 240
    EXPECT_EQ(BytesAt(r, 11004), 0xA57342FFu);  // horizon: blue 165, green 115, red 66
    EXPECT_EQ(r.farClipWu, 1024);
    EXPECT_EQ(r.maxViewDistanceWu, 11264000);
    EXPECT_EQ(r.skyFogStartWu, 1024000);
    EXPECT_EQ(r.skyFogEndWu, 9216000);
    EXPECT_EQ(r.terrainLevels[2], 24);
    EXPECT_EQ(r.timeLimitS, -1);
    EXPECT_STREQ(r.nextMap, ".");
    EXPECT_STREQ(r.terrainHeightDir, ".");
    EXPECT_FLOAT_EQ(r.width, 128.0f);
}

// Covers the keys that add to a list and the values that do not follow the plain rule. One record
// takes the lines in turn, so the order of the calls decides the indices checked.
TEST(MapHeaderKeys, ListsAndSpecialValues) {
    sRecord record;
    sMapInfo& r = record.r;
    record.Apply("OCCUPANT SELECT: P51D");
    record.Apply("OCCUPANT SELECT: ZERO 0");
    record.Apply("OCCUPANT SELECT: F4U1D 3");
    EXPECT_EQ(r.occupantSelectCount, 3);
    // A count that is missing or 0 is stored as 1000; the 3 given for F4U1D is kept, and goes into
    // both the initial and the remaining number.
    EXPECT_EQ(r.occupantSelectInitial[0], 1000);
    EXPECT_EQ(r.occupantSelectRemaining[1], 1000);
    EXPECT_EQ(r.occupantSelectRemaining[2], 3);
    EXPECT_EQ(r.occupantSelectInitial[2], 3);

    record.Apply("callsign: red 1");
    record.Apply("CALLSIGN: BLUE TWO");
    // Callsigns are kept in file order and may contain blanks, as the whole rest of the line is
    // taken.
    ASSERT_EQ(r.callsignCount, 2u);
    EXPECT_STREQ(MapInfoCallsign(&r, 0), "RED 1");
    EXPECT_STREQ(MapInfoCallsign(&r, 1), "BLUE TWO");

    record.Apply("EXTRACTIONPOINT: allied 100 0 200 5000.5 1");
    EXPECT_EQ(r.alliedExtractionCount, 1);
    // The position is scaled to world units, 100 x 1024 = 102400, but the radius below stays as
    // written, a float.
    EXPECT_EQ(r.alliedExtractionPositions[0].x, 102400);
    EXPECT_EQ(r.alliedExtractionPositions[0].z, 204800);
    EXPECT_FLOAT_EQ(r.alliedExtractionRadii[0], 5000.5f);
    EXPECT_EQ(r.alliedExtractionFlags[0], 1);
    // The key is recognised, so the result is true, yet neither side's count moves.
    EXPECT_TRUE(record.Apply("EXTRACTIONPOINT: NAVY 1 2 3 4 5"));  // known key, ignored side
    EXPECT_EQ(r.axisExtractionCount, 0);
    EXPECT_EQ(r.alliedExtractionCount, 1);

    // Two numbers fill the first two of the four levels, and the others keep their defaults of 24
    // and 12.
    record.Apply("TERRAIN LEVELS: 8 8");
    EXPECT_EQ(r.terrainLevels[0], 8);
    EXPECT_EQ(r.terrainLevels[1], 8);
    EXPECT_EQ(r.terrainLevels[2], 24);
    EXPECT_EQ(r.terrainLevels[3], 12);

    record.Apply("NEARCLIP: -1");
    // One more than -1 x 1024. A change to plain scaling with the factor would give -1024 and fail
    // here.
    EXPECT_EQ(r.nearClipWu, -1023);
}

// Capacities hold: extra list entries are dropped, long texts cut, nothing written past a field.
TEST(MapHeaderKeys, CapacitiesIgnoreExtrasAndCutTexts) {
    sRecord record;
    sMapInfo& r = record.r;
    // Goes five entries past the end of the two lists, and the next loop three past the extraction
    // points, so the refusal is tried more than once.
    for (int i = 0; i < kMapListEntries + 5; ++i) {
        record.Apply("TYPE: T" + std::to_string(i));
        record.Apply("OCCUPANT SELECT: S" + std::to_string(i) + " 2");
    }
    for (int i = 0; i < kMapExtractionPoints + 3; ++i)
        record.Apply("EXTRACTIONPOINT: AXIS 1 2 3 4 5");
    EXPECT_EQ(r.typeCount, kMapListEntries);
    // The first 64 entries stay, T0 to T63; later ones are dropped and do not overwrite the last.
    EXPECT_STREQ(r.types[kMapListEntries - 1], "T63");
    EXPECT_EQ(r.occupantSelectCount, kMapListEntries);
    EXPECT_EQ(r.axisExtractionCount, kMapExtractionPoints);
    EXPECT_EQ(r.alliedExtractionPositions[0].x, 0);  // the next side's arrays untouched

    const std::string longText(400, 'X');
    record.Apply("NEXTMAP: " + longText);
    record.Apply("NAME: " + longText);
    // The type list is full by now, so this long text takes the path on which an entry is dropped,
    // not the one on which it is cut.
    record.Apply("TYPE: " + longText);
    record.Apply("CALLSIGN: " + longText);
    EXPECT_EQ(std::strlen(r.nextMap), kMapShortTextBytes - 1);
    // By the offsets tested above, the allied brief begins 64 bytes after nextMap (10756 and
    // 10820). A text running past nextMap would land here first, so its untouched default shows
    // that the cut held.
    EXPECT_EQ(std::string(r.alliedBrief), ".");
    EXPECT_EQ(std::strlen(r.name), kMapTextBytes - 1);
    EXPECT_EQ(std::strlen(MapInfoCallsign(&r, 0)), kMapCallsignBytes - 1);
}

TEST(MapHeaderKeys, LinesThatAreNotKeys) {
    sRecord record;
    EXPECT_FALSE(record.Apply("NAME:NOBLANK"));  // no blank after the colon
    // A body key. It shares its first word with OCCUPANT SELECT and must not be taken for it.
    EXPECT_FALSE(record.Apply("OCCUPANT: AIRCRAFT P51D"));
    // A tab or a byte above 127 ends the line there.
    EXPECT_TRUE(record.Apply("NAME: AB\tCD"));
    EXPECT_STREQ(record.r.name, "AB");
    EXPECT_TRUE(record.Apply("NAME: EF\xC3\xA9GH"));
    // The second NAME replaces the first instead of adding to it. The text ends before the byte
    // 0xC3, so neither part of the two-byte character gets in.
    EXPECT_STREQ(record.r.name, "EF");
}

// ---- The catalogue ---------------------------------------------------------------------------

class MapCatalogueTest : public TempDirTest {
  protected:
    std::string Folder() const { return mTemp.Path().string(); }
    // Collects in mDataFileReports what the catalogue says about the files it reads.
    cFilesHost mHost;
};

// Five files, two maps. The names A.MAP and sub/a.map are equal but for case, and the one in the
// upper folder is found first. X.MAP.BAK has the wrong ending, and .MAP has no name before it. The
// name a map is listed under is in capitals, so x.Map becomes X.
TEST_F(MapCatalogueTest, ScanFindsMapsFirstFoundWinsAndReadsALastLineWithoutBreak) {
    mTemp.Write("A.MAP", "NAME: first\nTYPE: FREEFORALL\n");
    mTemp.Write("sub/a.map", "NAME: second\n");
    mTemp.Write("x.Map", "DESCRIPTION: no break at the end");
    mTemp.Write("X.MAP.BAK", "NAME: backup\n");
    mTemp.Write(".MAP", "NAME: nameless\n");
    cMapList catalogue(&mHost, Folder().c_str());

    // Starts at -1, so that the count read afterwards must have been written by the call.
    int32_t count = -1;
    sMapInfo** list = catalogue.GetMapList(&count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(list[0]->mapName, "A");
    EXPECT_STREQ(list[0]->name, "FIRST");
    EXPECT_STREQ(list[0]->folder, Folder().c_str());
    EXPECT_STREQ(list[1]->mapName, "X");
    EXPECT_STREQ(list[1]->description, "NO BREAK AT THE END");
    catalogue.FreeMapList(list);

    // Types are stored in capitals and compared with case, so a caller has to ask in capitals.
    EXPECT_TRUE(catalogue.IsMapType("A", "FREEFORALL"));
    EXPECT_FALSE(catalogue.IsMapType("A", "freeforall"));
    EXPECT_EQ(catalogue.GetMapDescription("a"), nullptr);  // case-sensitive, and no FF01
}

// A map is checked for what its games need when it is read: one cut short, even at a line's
// end, is named once; an intact one is not. One that cannot be flown keeps the same line in its
// record, which the menus show in its place.
TEST_F(MapCatalogueTest, MapFilesCutShortOrWithoutWhatTheirGamesNeedAreNamed) {
    // Building blocks for the cases. The folder named in the second text is "ground", where the
    // loop puts the terrain file, so a case that includes that line passes the terrain check.
    const std::string start = "PLAYERSTARTINGPOSITION: AXIS 1 2 3 0 0 0\n";
    const std::string terrain = "TERRAINTEXTUREDIR: ground\n";
    // A map that still has its types, player starts, terrain and, for training, its units is
    // reported as cut short but can be flown. One that lacks any of these is refused. CUT.MAP
    // breaks off inside its start line and therefore has no start, while CUTLATE.MAP breaks off
    // after it.
    const struct {
        const char* file;
        std::string text;
        const char* said;  // null: nothing said
        bool refused;
    } kCases[] = {
        {"WHOLE.MAP", "NAME: whole\nTYPE: FREEFLIGHT\n" + terrain + start, nullptr, false},
        {"CUT.MAP", "NAME: cut\nTYPE: FREEFLIGHT\n" + terrain + "PLAYERSTARTINGPOS",
         "no player start", true},
        {"CUTLATE.MAP", "NAME: cut late\nTYPE: FREEFLIGHT\n" + terrain + start + "FOGG",
         "cut short", false},
        {"CUTEARLY.MAP", "NAME: cut ear", "names no game type", true},
        // Cut at a line's end before its starts, or before its terrain folders.
        {"CUTATEND.MAP", "NAME: cut\nTYPE: FREEFLIGHT\n" + terrain, "no player start", true},
        {"NOTERRAIN.MAP", "NAME: cut\nTYPE: FREEFLIGHT\n" + start, "holds no GNDTEXA.SUR", true},
        // A training map cut before its units: starts and types kept, nothing to fight.
        {"CUTTRAIN.MAP",
         "TYPE: TRAINING\nTYPE: ALLIED\n" + terrain +
             "PLAYERSTARTINGPOSITION: ALLIED 1 2 3 0 0 0\nOCCUPANTST",
         "no units", true},
        {"CUTTRAINATEND.MAP",
         "TYPE: TRAINING\nTYPE: ALLIED\n" + terrain +
             "PLAYERSTARTINGPOSITION: ALLIED 1 2 3 0 0 0\n",
         "no units", true},
        {"CUTTRAINLATE.MAP",
         "TYPE: TRAINING\n" + terrain + "PLAYERSTARTINGPOSITION: ALLIED 1 2 3 0 0 0\n" +
             "OCCUPANT: GROUND FLAK 0 1 2 3 0 0 0\nALLIED BR",
         "cut short", false},
        {"CUTFREE.MAP", "TYPE: FREEFLIGHT\n" + terrain + start + "OCC", "cut short", false},
        {"NOTYPE.MAP", "NAME: no type\n", "names no game type", true},
        {"EMPTY.MAP", "", "empty", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        // A folder of its own for each case, so the catalogue holds one map and the reports can
        // concern no other.
        cTempDir folder;
        folder.Write(c.file, c.text);
        folder.Write("ground/GNDTEXA.SUR", "x");
        // The host is shared by the whole loop and the constructor below does the reporting, so
        // old reports are cleared just before it.
        mHost.mDataFileReports.clear();
        cMapList catalogue(&mHost, folder.Path().string().c_str());
        const std::vector<std::string> said = mHost.mDataFileReports;
        if (!c.said) {
            EXPECT_TRUE(said.empty()) << said[0];
            continue;
        }
        // One report per file even where several things are missing: EMPTY.MAP has no type, start
        // or terrain, and is named once, as empty.
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find(c.file), std::string::npos) << said[0];
        EXPECT_NE(said[0].find(c.said), std::string::npos) << said[0];
        int32_t count = 0;
        sMapInfo** list = catalogue.GetMapList(&count);
        ASSERT_EQ(count, 1);
        // Copied into a string because the record is not to be read after its list has been given
        // back.
        const std::string problem = list[0]->problem;
        catalogue.FreeMapList(list);
        if (c.refused) {
            // The record's line names the file the player's way, with the same words.
            EXPECT_EQ(problem.substr(0, problem.find(": ")),
                      paths_display((folder.Path() / c.file).string()));
            // The report and the record may write the path differently, so the paths are left out
            // here and the words are compared from the first ": " on.
            EXPECT_EQ(problem.substr(problem.find(": ")), said[0].substr(said[0].find(": ")));
        } else {
            EXPECT_EQ(problem, "");
        }
    }
}

// A null name and an unknown one both lead to FF01, for the look-ups and for Create alike. The map
// that is made carries the name FF01, not the name asked for.
TEST_F(MapCatalogueTest, UnknownNamesFallBackToFF01) {
    mTemp.Write("FF01.MAP", "NAME: free\nMAPPIC: F.PCX\n");
    cMapList catalogue(&mHost, Folder().c_str());
    EXPECT_STREQ(catalogue.GetMapPicture("NOSUCH"), "F.PCX");
    EXPECT_STREQ(catalogue.GetMapFileName(nullptr), "FF01");
    cIMap* map = nullptr;
    ASSERT_TRUE(catalogue.Create(&map, "NOSUCH"));
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->GetMapInfo()->mapName, "FF01");
    EXPECT_EQ(map->GetMapList(), &catalogue);
    // The count falls to zero, so the caller held the sole reference and the catalogue keeps none
    // to the maps it makes.
    EXPECT_EQ(map->Release(), 0u);
}

// Without any map there is no FF01 to fall back on, so the look-ups give null and Create fails.
TEST_F(MapCatalogueTest, EmptyCatalogue) {
    cMapList catalogue(&mHost, Folder().c_str());
    int32_t count = -1;
    EXPECT_EQ(catalogue.GetMapList(&count), nullptr);
    EXPECT_EQ(count, 0);
    // A non-null start value, never used as a map: it shows that a failed Create sets the pointer
    // to null.
    cIMap* map = reinterpret_cast<cIMap*>(&catalogue);
    EXPECT_FALSE(catalogue.Create(&map, "FF01"));
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(catalogue.GetMapFolder("FF01"), nullptr);
    // Giving back the null list of an empty catalogue is allowed, so a caller need not test for
    // it.
    catalogue.FreeMapList(nullptr);
}

TEST_F(MapCatalogueTest, AnswersItsIdsAndNothingElse) {
    cMapList catalogue(&mHost, Folder().c_str());
    void* out = nullptr;
    EXPECT_EQ(catalogue.QueryInterface(IID_MapFactory, &out), 1);
    EXPECT_EQ(out, static_cast<cIPlugin*>(&catalogue));
    // The pointer still holds the answer of the query before, so null afterwards proves that the
    // refused query cleared it.
    EXPECT_EQ(catalogue.QueryInterface(IID_Map, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(catalogue.GetGUID(), CLSID_MapFactory);
    EXPECT_FLOAT_EQ(catalogue.GetVersion(), 1.0f);
}
