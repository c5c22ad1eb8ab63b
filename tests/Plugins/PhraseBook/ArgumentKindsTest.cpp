/*
 * Checks the text that different kinds of argument put into a composed sentence. A test fills fake
 * catalogues, a world or a player registry, then begins a sentence whose template is a single
 * placeholder, adds one argument and compares the composed text. The builder keeps its own tables
 * of types and maps, so catalogue entries must be in place before its first use; releasing it and
 * setting mBuilder to null makes the next use start afresh. An argument that cannot be resolved
 * shows either as empty text or as "<failed>", and the tests pin down which. The briefing tests
 * add real files in a temporary folder.
 */
#include <algorithm>
#include <string>

#include "tests/Plugins/PhraseBook/BuilderFixture.h"

namespace {

class ArgumentKinds : public BuilderTest {
  protected:
    // Template "%0" with one argument added by add.
    template <class tAdd>
    std::u16string One(tAdd add) {
        // Every call begins a new sentence, so arguments from earlier checks cannot end up in this
        // one.
        const int32_t handle = Begin(3102);
        // The add has to return true even for an argument that cannot be resolved; such a failure
        // shows only in the composed text.
        EXPECT_TRUE(add(Builder(), handle));
        return Composed(handle);
    }
};

TEST_F(ArgumentKinds, NumbersAndTimes) {
    const struct {
        int32_t seconds;
        const char16_t* text;
    } kTimes[] = {{0, u"0:00"},  {9, u"0:09"},    {59, u"0:59"},    {60, u"1:00"},
                  {65, u"1:05"}, {600, u"10:00"}, {3599, u"59:59"}, {3600, u"60:00"}};
    // Minutes are not carried into hours, so 3600 seconds read 60:00. Seconds are padded to two
    // digits: 65 is one minute and 5, giving 1:05.
    for (const auto& c : kTimes) {
        EXPECT_EQ(One([&](cSentenceBuilder& b, int32_t h) { return b.AddTime(h, c.seconds); }),
                  c.text)
            << c.seconds;
    }
    EXPECT_EQ(One([](cSentenceBuilder& b, int32_t h) { return b.AddInt(h, -7); }), u"-7");
    // The lowest value has no positive counterpart in 32 bits, so a conversion that negates first
    // would go wrong here.
    EXPECT_EQ(One([](cSentenceBuilder& b, int32_t h) { return b.AddInt(h, INT32_MIN); }),
              u"-2147483648");
    EXPECT_EQ(One([](cSentenceBuilder& b, int32_t h) { return b.AddFloat(h, 0.25f); }),
              u"0.250000");
    EXPECT_EQ(One([](cSentenceBuilder& b, int32_t h) { return b.AddFloat(h, 1.5f); }), u"1.500000");
    // A sign, 39 digits, the point and 6 decimals make 47 characters.
    EXPECT_EQ(One([](cSentenceBuilder& b, int32_t h) { return b.AddFloat(h, -3.4e38f); }).size(),
              47u)
        << "the largest floats fit the number buffer";
    EXPECT_EQ(
        One([](cSentenceBuilder& b, int32_t h) { return b.AddWideString(h, u"\u00e9\u4e2d"); }),
        u"\u00e9\u4e2d");
}

// An index outside the table gives empty text and not "<failed>". The last entries are 10 for
// ranks and 7 for orders, so 11 and 8 test the first index past the end, and -1 the one before the
// start.
TEST_F(ArgumentKinds, TableTextsByIndex) {
    auto rank = [&](int32_t index) {
        return One([&](cSentenceBuilder& b, int32_t h) { return b.AddTableText7(h, index); });
    };
    auto order = [&](int32_t index) {
        return One([&](cSentenceBuilder& b, int32_t h) { return b.AddTableText10(h, index); });
    };
    auto side = [&](bool allied, bool axis) {
        return One([&](cSentenceBuilder& b, int32_t h) { return b.AddChars(h, allied, axis); });
    };
    EXPECT_EQ(rank(0), u"Trainee");
    EXPECT_EQ(rank(3), u"Capt.");
    EXPECT_EQ(rank(10), u"Gen.");
    EXPECT_EQ(rank(11), u"");
    EXPECT_EQ(rank(-1), u"");
    EXPECT_EQ(order(0), u"escort");
    EXPECT_EQ(order(7), u"kamikazi");
    EXPECT_EQ(order(8), u"");
    EXPECT_EQ(order(-1), u"");
    // With both flags set the allied side wins; with neither the text is empty.
    EXPECT_EQ(side(true, true), u"Allied");
    EXPECT_EQ(side(true, false), u"Allied");
    EXPECT_EQ(side(false, true), u"Axis");
    EXPECT_EQ(side(false, false), u"");
}

// Codes must match exactly, including case and length, so "rele" and "RELE " with a trailing blank
// are unknown. Unknown, empty and null codes all fall back to "Weapon". The engine text carries no
// number, so ENG3 is plain "Engine".
TEST_F(ArgumentKinds, DamagePartCodes) {
    const struct {
        const char* code;
        const char16_t* text;
    } kCases[] = {
        {"RELE", u"Right Elevator"}, {"GRCR", u"Center Gear"},
        {"ENG3", u"Engine"},         {"GUN9", u"Weapon"},
        {"RUDR", u"Rudder"},         {"LAIL", u"Left Aileron"},
        {"rele", u"Weapon"},         {"RELE ", u"Weapon"},
        {"XXXX", u"Weapon"},         {"", u"Weapon"},
        {nullptr, u"Weapon"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(One([&](cSentenceBuilder& b, int32_t h) { return b.AddDamagePart(h, c.code); }),
                  c.text)
            << (c.code ? c.code : "(null)");
    }
}

TEST_F(ArgumentKinds, TypeAndMapNames) {
    // Both entries are added before the first sentence, because the builder would not know of
    // types that arrive after its tables are made.
    mAircraft.AddType("Plugins\\Aircraft\\", "P51", "Mustang \xe9");
    mMaps.AddMap("Plugins\\Maps\\", "FF01", "Free Flight");
    auto type = [&](const char* folder, const char* name) {
        return One([&](cSentenceBuilder& b, int32_t h) { return b.AddTypeName(h, folder, name); });
    };
    auto map = [&](const char* folder, const char* name) {
        return One(
            [&](cSentenceBuilder& b, int32_t h) { return b.AddFactoryTypeName(h, folder, name); });
    };
    // The byte 0xE9 must become U+00E9; widened as a signed char it would turn into U+FFE9.
    EXPECT_EQ(type("Plugins\\Aircraft\\", "P51"), u"Mustang \u00e9") << "bytes widen unsigned";
    EXPECT_EQ(type("Plugins\\Aircraft\\", "p51"), u"<failed>") << "keys keep their case";
    // The folder is part of the key, so leaving out its last separator makes the lookup fail.
    EXPECT_EQ(type("Plugins\\Aircraft", "P51"), u"<failed>");
    EXPECT_EQ(map("Plugins\\Maps\\", "FF01"), u"Free Flight");
    EXPECT_EQ(map("Plugins\\Maps\\", "FF02"), u"<failed>");
}

TEST_F(ArgumentKinds, OccupantsByNetworkId) {
    cOccupantData* ship = mShips.AddType("Plugins\\Ships\\", "CV5", "Yorktown");
    cOccupantData* stranger = mAircraft.AddType("Plugins\\Aircraft\\", "ME109", "Messerschmitt");
    // Only the catalogue's list entry goes; the occupant below still points to the record. The
    // builder therefore meets a type it has no entry for.
    mAircraft.mTypes.pop_back();  // a record the builder never tabled
    cFakeOccupant carrier(ship);
    cFakeOccupant untyped(nullptr);
    cFakeOccupant untabled(stranger);
    mWorld.mOccupants = {{100, &carrier}, {101, &untyped}, {102, &untabled}};
    auto occupant = [&](int32_t id) {
        return One([&](cSentenceBuilder& b, int32_t h) { return b.AddOccupant(h, id); });
    };
    EXPECT_EQ(occupant(100), u"Yorktown");
    EXPECT_EQ(occupant(55), u"") << "no such occupant: the placeholder just goes";
    EXPECT_EQ(occupant(101), u"<failed>");
    EXPECT_EQ(occupant(102), u"<failed>");
    // First the service is there but has no world, then the host has no service at all. Both must
    // give the failure text, even for an occupant that was found before.
    mService.mWorld = nullptr;
    EXPECT_EQ(occupant(100), u"<failed>");
    mHost.mWorldService = nullptr;
    EXPECT_EQ(occupant(100), u"<failed>");
}

TEST_F(ArgumentKinds, PlayerNamesAndRanks) {
    mRegistry.Add(3, "Kim", 3);
    // Rank 42 is outside the table, so its text is empty, but the blank between rank and name
    // stays: " Lee".
    mRegistry.Add(4, "Lee", 42);
    mRegistry.Add(5, "Ray", 10);
    // A record from the network whose name fills all 64 bytes with no zero after it.
    sPilotRecord* unended = mRegistry.Add(6, std::string(64, 'N'), 0);
    // Non-zero bytes outside the name, so a read that ran on past the field would pick up extra
    // characters.
    unended->valueE = 0x41414141;
    auto name = [&](int32_t id) {
        return One([&](cSentenceBuilder& b, int32_t h) { return b.AddPlayerName(h, id); });
    };
    auto ranked = [&](int32_t id) {
        return One([&](cSentenceBuilder& b, int32_t h) { return b.AddPlayerText9(h, id); });
    };
    EXPECT_EQ(name(3), u"Kim");
    EXPECT_EQ(name(6), std::u16string(64, u'N')) << "read to the end of the field, no further";
    EXPECT_EQ(name(99), u"<failed>");
    EXPECT_EQ(ranked(3), u"Capt. Kim");
    EXPECT_EQ(ranked(4), u" Lee");
    EXPECT_EQ(ranked(5), u"Gen. Ray");
    EXPECT_EQ(ranked(99), u"<failed>");
    // Only the two outer sentences that failed are left: nested ones go, composed or not.
    EXPECT_EQ(Builder().mSentences.size(), 2u);
    // Three plain and four ranked calls began 7 sentences, and each ranked call nested one more,
    // also for the unknown player. That makes 11, so with handles counted from 0 the next is 11.
    EXPECT_EQ(Begin(3102), 11) << "each nested sentence took a handle";

    mHost.mRegistry = nullptr;
    EXPECT_EQ(name(3), u"<failed>");
    EXPECT_EQ(ranked(3), u"<failed>");
}

// Adds a map whose briefings are real files. The builder is created on first use, so Map must be
// called before Brief.
class Briefings : public ArgumentKinds {
  protected:
    // The map "M1" in the folder "maps/" of the temporary folder, with these briefing names.
    void Map(const std::string& allied, const std::string& axis) {
        sMapInfo* map = mMaps.AddMap(mFolder, "M1", "Map One");
        std::strncpy(map->alliedBrief, allied.c_str(), sizeof map->alliedBrief - 1);
        std::strncpy(map->axisBrief, axis.c_str(), sizeof map->axisBrief - 1);
    }
    std::u16string Brief(bool allied, bool axis, const std::string& mapName = "M1") {
        return One([&](cSentenceBuilder& b, int32_t h) {
            return b.AddTypeDescription(h, mFolder, mapName, allied, axis);
        });
    }

    // The base class, and with it mTemp, is built before this member. The closing slash is needed
    // because file names are appended directly.
    const std::string mFolder = (mTemp.Path() / "maps").string() + "/";
};

// File names are found without regard to case. The two texts are joined with nothing between them,
// so the break before the axis text is the allied file's own. With neither side chosen the text is
// empty, while an unknown map fails.
TEST_F(Briefings, AlliedThenAxisFileText) {
    mTemp.Write("maps/ALLIED.TXT", "Take off at dawn.\nEscort the bombers.\n");
    mTemp.Write("maps/axis.txt", "Intercept them.\nNo line break here");
    Map("allied.txt", "AXIS.TXT");
    EXPECT_EQ(Brief(true, true),
              u"Take off at dawn.\nEscort the bombers.\nIntercept them.\nNo line break here");
    EXPECT_EQ(Brief(false, true), u"Intercept them.\nNo line break here");
    EXPECT_EQ(Brief(true, false), u"Take off at dawn.\nEscort the bombers.\n");
    EXPECT_EQ(Brief(false, false), u"");
    EXPECT_EQ(Brief(true, true, "M2"), u"<failed>") << "a map the catalogue did not have";
}

TEST_F(Briefings, FilesThatCannotBeReadAddNothing) {
    mTemp.Write("maps/AXIS.TXT", "Axis\n");
    mTemp.Write("maps/EMPTY.TXT", "");
    Map("MISSING.TXT", "AXIS.TXT");
    EXPECT_EQ(Brief(true, true), u"Axis\n");
    mMaps.mMaps.clear();
    mMaps.mOwned.clear();
    Map("", "EMPTY.TXT");
    // Emptying the catalogue is not enough, as the builder still holds the old map. Dropping it
    // makes the next Brief build a new one that sees the map added above.
    mBuilder->Release();
    mBuilder = nullptr;
    EXPECT_EQ(Brief(true, true), u"");
    // The page left blank names its files: the missing one and the empty one, each once; a map
    // that names no briefing has nothing to name.
    Brief(true, true);
    const std::vector<std::string>& named = mHost.mDataFileReports;
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0], mFolder + "MISSING.TXT: the briefing is missing; its page is blank");
    EXPECT_EQ(named[1], mFolder +
                            "EMPTY.TXT: the briefing is empty or cannot be read; its page "
                            "is blank");
}

// An interrupted copy leaves the second half zeros: the page is blank and the file says where.
TEST_F(Briefings, AFileHalfZerosIsNamedWhereTheZerosBegin) {
    std::string text = "Take off at dawn.\nEscort the bombers.\nReturn by noon.\n";
    std::fill(text.begin() + 25, text.end(), '\0');  // within the second line
    mTemp.Write("maps/ALLIED.TXT", text);
    Map("ALLIED.TXT", "");
    EXPECT_EQ(Brief(true, false), u"");
    const std::vector<std::string>& named = mHost.mDataFileReports;
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0], mFolder +
                            "ALLIED.TXT: zeros from line 2: an interrupted copy?; its page is "
                            "blank");
}

TEST_F(Briefings, LinesEndAsInTextModeAndOverlongLinesEndTheFile) {
    mTemp.Write("maps/CRLF.TXT", "One\r\nTwo\r\n");
    // A line of 32767 characters is one too many and 32766 still fits. The overlong line ends the
    // reading, so the short line before it is kept and the one after it never appears.
    mTemp.Write("maps/LONG.TXT", "Short\n" + std::string(32767, 'L') + "\nNever read\n");
    mTemp.Write("maps/FITS.TXT", std::string(32766, 'F').append("\nEnd"));
    Map("CRLF.TXT", "LONG.TXT");
    EXPECT_EQ(Brief(true, true), u"One\nTwo\nShort\n");
    mMaps.mMaps.clear();
    mMaps.mOwned.clear();
    Map("FITS.TXT", "");
    mBuilder->Release();
    mBuilder = nullptr;
    EXPECT_EQ(Brief(true, true), std::u16string(32766, u'F') + u"\nEnd");
}

// A name that leads out of the map folder gives a blank page, not the failure text. The outside
// file really exists one level up, so a blank result cannot come from a missing file. Names may
// use either separator and may go into subfolders.
TEST_F(Briefings, NamesStayInsideTheMapFolder) {
    mTemp.Write("SECRET.TXT", "outside\n");
    mTemp.Write("maps/sub/INSIDE.TXT", "inside\n");
    const struct {
        const char* why;
        std::string name;
        const char16_t* text;
    } kCases[] = {
        {"climbs out", "..\\SECRET.TXT", u""},
        {"climbs out further down", "sub/../../SECRET.TXT", u""},
        {"drive", "C:\\SECRET.TXT", u""},
        {"subfolder", "sub\\inside.txt", u"inside\n"},
        {"leading separator joins", "\\sub\\INSIDE.TXT", u"inside\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // Each case needs a new builder, or the map of the case before would still be in its
        // table.
        if (mBuilder) mBuilder->Release();
        mBuilder = nullptr;
        mMaps.mMaps.clear();
        mMaps.mOwned.clear();
        Map(c.name, "");
        EXPECT_EQ(Brief(true, false), c.text);
    }
}

}  // namespace
