// The description readers: the token rules, every refusal before a write, and the binary
// record's round trip over the authored aircraft.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins/AeroTable/TokenReader.h"
#include "tests/Plugins/AeroTable/FlightHarness.h"

namespace {

int32_t Load(cMemorySource& files, sAirframeData* af) {
    sTableWork work;
    sFlightState state{};
    return LoadAirframe(files, af, &work, &state);
}

// Replaces the first occurrence of from in one of the folder's files.
void Edit(cMemorySource& files, const char* name, const std::string& from, const std::string& to) {
    std::string text;
    ASSERT_TRUE(files.Read(name, &text));
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    files.Put(name, text);
}

TEST(AeroTableTokens, CommentsAreSkippedByValuesButNotByRawNumbers) {
    const struct {
        const char* text;
        float value;
    } kCases[] = {
        {"(one) 5", 5.0f},       {"(several words here) 7", 7.0f},
        {"(a) (b c) 3", 3.0f},   {"x(y) 4", 4.0f},
        {"(unclosed 2 3", 0.0f}, {"12abc", 12.0f},
        {"abc", 0.0f},           {"nan 1", 0.0f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        cTokenReader in(c.text);
        EXPECT_FLOAT_EQ(in.Value(), c.value);
    }
    cTokenReader raw("(x) 1");
    float value = 0.0f;
    EXPECT_FALSE(raw.Raw(&value));
}

TEST(AeroTableTokens, OverLongTokensAreRefusedNotCut) {
    std::string tooLongText(80, 'A');
    tooLongText.append(" 5");
    const std::string fitsText(79, 'B');
    cTokenReader in(tooLongText);
    char word[kMaxTokenChars + 1];
    EXPECT_FALSE(in.Word(word, sizeof word));
    EXPECT_TRUE(in.Bad());
    cTokenReader fits(fitsText);
    EXPECT_TRUE(fits.Word(word, sizeof word));
    EXPECT_EQ(std::strlen(word), 79u);
    char name[20];
    cTokenReader tooLong("ABCDEFGHIJKLMNOPQRST");
    EXPECT_FALSE(tooLong.Word(name, sizeof name));
}

TEST(AeroTableReader, AuthoredAircraftRoundTripThroughTheBinaryRecord) {
    for (const sAircraftFigures* craft : {&AircraftP51(), &AircraftZelt()}) {
        SCOPED_TRACE(craft->name);
        cMemorySource files = AircraftFiles(*craft);
        auto fromText = std::make_unique<sAirframeData>();
        ASSERT_EQ(Load(files, fromText.get()), 0);
        EXPECT_STREQ(fromText->name, craft->name.c_str());
        EXPECT_FLOAT_EQ(fromText->wingArea, float(craft->wingArea));
        EXPECT_TRUE(AirframeUsable(*fromText));
        ASSERT_TRUE(files.Has("FM.bdr"));

        files.Remove("FM.dat");
        auto fromRecord = std::make_unique<sAirframeData>();
        ASSERT_EQ(Load(files, fromRecord.get()), 0);
        EXPECT_EQ(std::memcmp(fromText.get(), fromRecord.get(), sizeof(sAirframeData)), 0);
        for (int k = 2; k <= 5; ++k) {
            EXPECT_EQ(fromRecord->panels[k].liftTable, kTableLiftInner);
            EXPECT_EQ(fromRecord->panels[k].dragTable, kTableDragInner);
        }
        EXPECT_EQ(fromRecord->panels[0].liftTable, kTableLiftOuter);
    }
}

TEST(AeroTableReader, BinaryRecordLinksAreRebuiltAndItsEndMarkerChecked) {
    cMemorySource files = AircraftFiles(AircraftP51());
    auto af = std::make_unique<sAirframeData>();
    ASSERT_EQ(Load(files, af.get()), 0);
    files.Remove("FM.dat");

    sAirframeData damaged = *af;
    damaged.panels[3].liftTable = 0x7fffffff;  // garbage where a link is
    files.Put("FM.bdr", std::string(reinterpret_cast<const char*>(&damaged), sizeof damaged));
    ASSERT_EQ(Load(files, af.get()), 0);
    EXPECT_EQ(af->panels[3].liftTable, kTableLiftInner);

    damaged.endMarker = 74718;  // another layout's record
    files.Put("FM.bdr", std::string(reinterpret_cast<const char*>(&damaged), sizeof damaged));
    EXPECT_EQ(Load(files, af.get()), -1);
    files.Put("FM.bdr", std::string(100, '\0'));
    EXPECT_EQ(Load(files, af.get()), -1);
    files.Remove("FM.bdr");
    EXPECT_EQ(Load(files, af.get()), -1);
}

TEST(AeroTableReader, WrongEndMarkerFailsAndWritesNoRecord) {
    cMemorySource files = AircraftFiles(AircraftP51());
    Edit(files, "FM.dat", "74719 -999", "74719 -998");
    auto af = std::make_unique<sAirframeData>();
    EXPECT_EQ(Load(files, af.get()), 2);
    EXPECT_FALSE(files.Has("FM.bdr"));
}

// A description that cannot be flown is said once, on one line that names the file and what is
// wrong with it, and not again unnamed on the console; the line is kept for the player's notice.
TEST(AeroTableReader, ABrokenDescriptionIsNamedOnceWithWhatIsWrong) {
    const struct {
        const char* why;
        const char* from;
        const char* to;
        const char* saying;
    } kCases[] = {
        {"wrong closing value", "74719 -999", "74719 -998", "closes with 74719 -998"},
        {"cut before its marker", "74719 -999", "", "ends before its closing"},
        // Not a weight of 0 outside the figures' range: the word itself is named.
        {"a word for a figure", "7900 (weight", "heavy (weight", "a word, \"heavy\", stands"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cMemorySource files = AircraftFiles(AircraftP51());
        Edit(files, "FM.dat", c.from, c.to);
        auto af = std::make_unique<sAirframeData>();
        TakeDescriptionProblem();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Load(files, af.get()), 2);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(said.find("FM.dat: Error in description file: "), said.rfind("FM.dat")) << said;
        EXPECT_NE(said.find(c.saying), std::string::npos) << said;
        const std::string kept = TakeDescriptionProblem();
        EXPECT_EQ(said, "AeroTable: " + kept + "\n");
        EXPECT_EQ(TakeDescriptionProblem(), "");
    }
    // Three engines where the figures are for one: every figure and file name after them shifts
    // (the shifted names are not found, as the console says), which is a count to check, not a
    // file cut short.
    cMemorySource files = AircraftFiles(AircraftP51());
    Edit(files, "FM.dat", "1 (engines)", "3 (engines)");
    auto af = std::make_unique<sAirframeData>();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Load(files, af.get()), 2);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    const std::string kept = TakeDescriptionProblem();
    EXPECT_NE(kept.find("do not match its 3 engines"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("(cut short?)"), std::string::npos) << kept;
    TakeSubFileProblems();
}

// A sub-file that cannot give its part leaves it out, as the description asks, and is named
// once with what is wrong with it and what of the aircraft is left out.
TEST(AeroTableReader, EachBrokenSubFileIsNamedWithWhatItLeavesOut) {
    const std::string randomBytes("\x8f\x03\xd1zq\x00\x7f\xee\x12 \xa0\xb7", 12);
    const struct {
        const char* file;
        const char* saying;
    } kFiles[] = {
        {"GEAR.DAT", "flies without the gear"},
        {"LIFTIN.TBL", "flies without the rest of its table"},
        {"ENGINE.DAT", "flies without part of its engine"},
        {"WING.DAT", "flies without the wing"},
        {"PROP.DAT", "flies without its propeller"},
        {"PROFILE.TBL", "flies without the engine's power curves"},
    };
    const struct {
        const char* how;
        std::string bytes;
        bool missing;  // removed
        const char* saying;
    } kSpoils[] = {
        {"emptied", "", false, ""},
        {"random bytes", randomBytes, false, ""},
        {"missing", "", true, "missing"},
    };
    for (const auto& f : kFiles) {
        for (const auto& spoil : kSpoils) {
            SCOPED_TRACE(std::string(f.file) + " " + spoil.how);
            cMemorySource files = AircraftFiles(AircraftP51());
            ASSERT_TRUE(files.Has(f.file));
            if (spoil.missing)
                files.Remove(f.file);
            else
                files.Put(f.file, spoil.bytes);
            auto af = std::make_unique<sAirframeData>();
            TakeSubFileProblems();
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            Load(files, af.get());
            testing::internal::GetCapturedStdout();
            testing::internal::GetCapturedStderr();
            std::vector<std::string> named;
            for (const sSubFileProblem& p : TakeSubFileProblems())
                if (p.file == f.file) named.push_back(p.problem);
            ASSERT_EQ(named.size(), 1u);
            EXPECT_NE(named[0].find(spoil.saying), std::string::npos) << named[0];
            EXPECT_NE(named[0].find(spoil.missing ? "flies without" : f.saying), std::string::npos)
                << named[0];
        }
    }
    // An intact aircraft names nothing.
    cMemorySource files = AircraftFiles(AircraftP51());
    auto af = std::make_unique<sAirframeData>();
    EXPECT_EQ(Load(files, af.get()), 0);
    EXPECT_TRUE(TakeSubFileProblems().empty());
}

namespace {

// text with its first `from` made `to`.
std::string IcdWithFirst(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// Initial conditions short of a figure would start the aircraft without fuel or air: the load
// fails and names the file with what is wrong, and no record is written for a later load.
TEST(AeroTableReader, InitialConditionsShortOfAFigureFailAndAreNamed) {
    std::string whole;
    {
        cMemorySource files = AircraftFiles(AircraftP51());
        ASSERT_TRUE(files.Read("FM.icd", &whole));
    }
    const struct {
        const char* name;
        std::string bytes;  // empty name: the file removed
        const char* saying;
    } kCases[] = {
        {"missing", "", "missing"},
        {"emptied", " \r\n", "empty"},
        {"cut in half", whole.substr(0, whole.size() / 2), "cut short"},
        {"fuel fractions cut", whole.substr(0, whole.rfind("0 0 0 0 0")), "cut short"},
        {"a word for a figure", "0 0 0 0 fast 0 0 0 5000 59 -0.0035 29.92 0 0 1 1 0 0 0 0 0",
         "\"fast\""},
        // Numbers that are none, or none an aircraft can start with, named with their line.
        {"a decimal comma", IcdWithFirst(whole, "29.92", "29,92"), "line 3: a word, \"29,92\","},
        {"not a number", IcdWithFirst(whole, "5000", "nan"), "line 2: a word, \"nan\","},
        {"a negative fuel fraction", IcdWithFirst(whole, "\n1 1 0", "\n-1 1 0"),
         "line 5: the fuel fraction of tank 0 is -1, outside 0 to 1"},
        {"an airspeed of 1e30", IcdWithFirst(whole, "\n200 ", "\n1e30 "),
         "line 2: the start airspeed (knots) is 1e+30, outside 0 to 2000"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        cMemorySource files = AircraftFiles(AircraftP51());
        if (c.bytes.empty())
            files.Remove("FM.icd");
        else
            files.Put("FM.icd", c.bytes);
        auto af = std::make_unique<sAirframeData>();
        TakeDescriptionProblem();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Load(files, af.get()), -1);
        testing::internal::GetCapturedStderr();
        const std::string line = TakeDescriptionProblem();
        EXPECT_EQ(line.rfind("FM.icd: ", 0), 0u) << line;
        EXPECT_NE(line.find(c.saying), std::string::npos) << line;
        EXPECT_FALSE(files.Has("FM.bdr"));
    }
}

// Only a description that is not there at all leaves the record of an earlier load to fly; one
// that stands there unreadable is named and the record is not flown in its place.
TEST(AeroTableReader, AnUnreadableDescriptionIsNamedAndItsOldRecordNotFlown) {
    cMemorySource files = AircraftFiles(AircraftP51());
    auto af = std::make_unique<sAirframeData>();
    ASSERT_EQ(Load(files, af.get()), 0);
    ASSERT_TRUE(files.Has("FM.bdr"));
    files.PutUnreadable("FM.dat", "it is a named pipe or a device, not a regular file");
    TakeDescriptionProblem();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Load(files, af.get()), -1);
    testing::internal::GetCapturedStderr();
    const std::string line = TakeDescriptionProblem();
    EXPECT_EQ(line.rfind("FM.dat: it is a named pipe", 0), 0u) << line;
    EXPECT_NE(line.find("FM.bdr"), std::string::npos) << line;
    // With no description at all the record is what the aircraft is made of.
    cMemorySource recordOnly;
    std::string record;
    ASSERT_TRUE(files.Read("FM.bdr", &record));
    recordOnly.Put("FM.bdr", record);
    *af = sAirframeData{};
    EXPECT_EQ(Load(recordOnly, af.get()), 0);
    EXPECT_STREQ(af->name, "P51");
}

TEST(AeroTableReader, AFailedCacheWriteKeepsTheLoadedAircraft) {
    cMemorySource files = AircraftFiles(AircraftP51());
    files.mFailWrites = true;
    auto af = std::make_unique<sAirframeData>();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Load(files, af.get()), 0);
    // A flight loads the type once per aircraft: the file is named once, not once each.
    EXPECT_EQ(Load(files, af.get()), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "Problem writing model data to file FM.bdr: ";
    const size_t first = said.find(line);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(line, first + 1), std::string::npos) << said;
    EXPECT_STREQ(af->name, "P51");
}

TEST(AeroTableReader, EngineCountOutsideOneToFourIsRefusedBeforeItIndexesAnything) {
    for (const char* count : {"0 (engines)", "5 (engines)", "-1 (engines)"}) {
        SCOPED_TRACE(count);
        cMemorySource files = AircraftFiles(AircraftP51());
        Edit(files, "FM.dat", "1 (engines)", count);
        auto af = std::make_unique<sAirframeData>();
        EXPECT_EQ(Load(files, af.get()), 2);
        EXPECT_EQ(af->engineCount, 0);
    }
}

TEST(AeroTableReader, OversizedTablesAreRefusedBeforeAnyValueIsStored) {
    // 26 rows would write row 25 over the thrust-angle factor that follows the table.
    cMemorySource files = AircraftFiles(AircraftP51());
    Edit(files, "PROP.DAT", "25 13 0.125", "26 13 0.125");
    std::string table;
    files.Read("PROPCT.TBL", &table);
    files.Put("PROPCT.TBL", table + std::string(13 * 2, ' ') + "1 1 1 1 1 1 1 1 1 1 1 1 1");
    auto af = std::make_unique<sAirframeData>();
    testing::internal::CaptureStderr();
    ASSERT_EQ(Load(files, af.get()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("prop table returned an error"),
              std::string::npos);
    EXPECT_FLOAT_EQ(af->thrustAngle, 200.0f);
    EXPECT_FLOAT_EQ(af->propTable[0][1], 0.0f);
}

TEST(AeroTableReader, TurbopropTorqueTableWiderThanTwelveColumnsIsRefused) {
    cMemorySource files = AircraftFiles(AircraftP51());
    // A turboprop: 13 temperature columns (-60 .. 60 by 10).
    files.Put("ENGINE.DAT",
              "TP 4 6 0.5 5 1 1000 1000 200 1 80 70 16 0 0 0 0.1 0.05 1 1 1 0.5 "
              "30000 10000 -60 60 10 TORQUE.TBL -999");
    std::string torque;
    for (int i = 0; i < 4 * 13; ++i) torque += "500 ";
    files.Put("TORQUE.TBL", torque);
    auto af = std::make_unique<sAirframeData>();
    testing::internal::CaptureStderr();
    Load(files, af.get());
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("TurboProp data tables returned an error"),
        std::string::npos);
    EXPECT_EQ(af->engineType, 4);
    EXPECT_FLOAT_EQ(af->torqueTable[0][0], 0.0f);

    // Twelve columns fit and fill the table by altitude rows.
    Edit(files, "ENGINE.DAT", "-60 60 10", "-60 50 10");
    ASSERT_EQ(Load(files, af.get()), 0);
    EXPECT_FLOAT_EQ(af->torqueTable[3][11], 500.0f);
}

TEST(AeroTableReader, ShortEngineProfileIsAnEngineTableError) {
    cMemorySource files = AircraftFiles(AircraftP51());
    std::string profile;
    files.Read("PROFILE.TBL", &profile);
    profile.resize(profile.rfind("100 "));  // 100 lines
    files.Put("PROFILE.TBL", profile);
    auto af = std::make_unique<sAirframeData>();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Load(files, af.get()), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Engine data tables returned an error"),
              std::string::npos);
    EXPECT_FLOAT_EQ(af->profile3[50], 0.0f);
}

TEST(AeroTableReader, NamesThatLeaveTheFolderAreNotOpened) {
    cTempDir temp;
    temp.Write("secret.tbl", "1 2 3");
    temp.Write("craft/fm.dat", "x");
    cFolderSource folder(temp.Path() / "craft");
    std::string text;
    EXPECT_FALSE(folder.Read("..\\secret.tbl", &text));
    EXPECT_FALSE(folder.Read((temp.Path() / "secret.tbl").string(), &text));
    EXPECT_TRUE(folder.Read("FM.DAT", &text));  // any case
    EXPECT_EQ(text, "x");

    // Links inside the folder that lead out of it: a file, a folder, a relative link, and one
    // to nothing that a write would create outside.
    namespace fs = std::filesystem;
    fs::create_directories(temp.Path() / "elsewhere");
    fs::create_symlink(temp.Path() / "secret.tbl", temp.Path() / "craft/linked.tbl");
    fs::create_directory_symlink(temp.Path() / "elsewhere", temp.Path() / "craft/sub");
    fs::create_symlink("../secret.tbl", temp.Path() / "craft/relative.tbl");
    fs::create_symlink(temp.Path() / "elsewhere/new.dat", temp.Path() / "craft/dangling.dat");
    temp.Write("elsewhere/in.tbl", "4 5 6");
    for (const char* name : {"linked.tbl", "sub\\in.tbl", "relative.tbl"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(folder.Read(name, &text));
    }
    EXPECT_FALSE(folder.Write("dangling.dat", "y", 1));
    EXPECT_FALSE(folder.Write("sub\\made.dat", "y", 1));
    EXPECT_FALSE(fs::exists(temp.Path() / "elsewhere/new.dat"));
    EXPECT_FALSE(fs::exists(temp.Path() / "elsewhere/made.dat"));
    EXPECT_TRUE(folder.Write("own.dat", "y", 1));
}

}  // namespace
