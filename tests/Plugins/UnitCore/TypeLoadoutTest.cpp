/*
 * Checks how an aircraft type's loadout is chosen and read, working on real files in a temporary
 * folder. The fixture writes a type that lists six choices, four fixed files holding the current
 * loadout, and one file outside the type's folder. Each test builds a factory over that folder,
 * fetches the type's data, and compares what the calls return with what is on disk. The files must
 * exist before the factory is built, because its constructor scans the folder.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Plugins/UnitCore/OccupantData.h"
#include "Tools/DataKit/OccWriter.h"
#include "tests/Plugins/UnitCore/UnitCoreFakes.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class TypeLoadoutTest : public TempDirTest {
  protected:
    TypeLoadoutTest() {
        cOccWriter occ;
        // GUNLOST.LO is listed but never written, so a test can get past the list check and fail
        // at the file itself.
        for (const char* option : {"GUNAP.LO", "GUNHE.LO", "BOMBNONE.LO", "TORPEDONONE.LO",
                                   "ROCKETNONE.LO", "GUNLOST.LO"})
            occ.Text("AVAILABLE LOADOUT: ", option);
        occ.Save(mTemp.Path() / "PLANE" / "SPIT.OCC");
        // The NAME line in a fixed file carries the name of the choice it holds. GUNS.LO starts as
        // a twin of GUNHE.LO, so the current gun loadout reads as GUNHE.LO.
        WriteLoadout("GUNS.LO", "GUNHE.LO", {400, 300});
        WriteLoadout("GUNHE.LO", "GUNHE.LO", {400, 300});
        WriteLoadout("GUNAP.LO", "GUNAP.LO", {250});
        WriteLoadout("BOMBS.LO", "BOMBNONE.LO", {});
        WriteLoadout("BOMBNONE.LO", "BOMBNONE.LO", {});
        WriteLoadout("TORPEDOS.LO", "TORPEDONONE.LO", {});
        WriteLoadout("TORPEDONONE.LO", "TORPEDONONE.LO", {});
        WriteLoadout("ROCKETS.LO", "ROCKETNONE.LO", {2});
        WriteLoadout("ROCKETNONE.LO", "ROCKETNONE.LO", {2});
        // This file really exists one folder above the type's, so refusing ../SECRET.LO cannot be
        // put down to a missing file.
        mTemp.Write("SECRET.LO", "NAME: OUTSIDE\n");
    }

    void WriteLoadout(const char* file, const char* name, std::initializer_list<int32_t> rounds) {
        cLoadoutWriter lo;
        lo.Name(name);
        for (int32_t r : rounds) lo.Weapon({"MG", 0, 0, 0, 0, 0, 0, true, "DEFAULT", r});
        lo.Save(mTemp.Path() / "PLANE" / file);
    }

    struct sRead {
        bool ok;
        std::string names[4];
        int32_t rounds[4];
    };
    // Names start zeroed, so they are valid empty strings even when the read fails and writes
    // nothing.
    sRead Get(cOccupantData* data) {
        sRead r{};
        char names[4][kLoadoutNameChars] = {};
        r.ok = data->GetLoadout(names[0], &r.rounds[0], names[1], &r.rounds[1], names[2],
                                &r.rounds[2], names[3], &r.rounds[3]);
        for (int i = 0; i < 4; ++i) r.names[i] = names[i];
        return r;
    }

    cFilesHost mHost;
};

}  // namespace

TEST_F(TypeLoadoutTest, ChoosingCopiesOverTheFixedFilesAndTheNamesFollow) {
    cTestFactory factory(&mHost, mTemp.Path().string());
    cOccupantData* spit = factory.GetOccupantData("SPIT");
    ASSERT_NE(spit, nullptr);
    sRead before = Get(spit);
    ASSERT_TRUE(before.ok);
    EXPECT_EQ(before.names[0], "GUNHE.LO");
    // 400 + 300: the rounds of all weapons in the file are summed.
    EXPECT_EQ(before.rounds[0], 700);
    EXPECT_EQ(before.names[1], "BOMBNONE.LO");
    EXPECT_EQ(before.rounds[1], 0);
    EXPECT_EQ(before.rounds[3], 2);

    EXPECT_TRUE(spit->SetLoadout("gunap.lo", "BOMBNONE.LO", "TORPEDONONE.LO", "ROCKETNONE.LO"));
    fs::path guns = mTemp.Path() / "PLANE" / "GUNS.LO";
    EXPECT_EQ(mTemp.Read("PLANE/GUNS.LO"), mTemp.Read("PLANE/GUNAP.LO"));
    EXPECT_EQ(fs::status(guns).permissions() & fs::perms::owner_write, fs::perms::none);
    // The loadout was already read once and cached, so a new answer here shows that a choice also
    // renews what later reads return.
    sRead after = Get(spit);
    EXPECT_EQ(after.names[0], "GUNAP.LO");
    EXPECT_EQ(after.rounds[0], 250);

    // A second choice writes over the read-only copy.
    EXPECT_TRUE(spit->SetLoadout("GUNHE.LO", "BOMBNONE.LO", "TORPEDONONE.LO", "ROCKETNONE.LO"));
    EXPECT_EQ(Get(spit).rounds[0], 700);
}

// A chosen name decides which file is read and which is written over: only plain names that the
// type lists are taken, and nothing is copied when any of the four is refused.
TEST_F(TypeLoadoutTest, NamesOutsideTheListOrTheFolderAreRefused) {
    cTestFactory factory(&mHost, mTemp.Path().string());
    cOccupantData* spit = factory.GetOccupantData("SPIT");
    const std::string gunsBefore = mTemp.Read("PLANE/GUNS.LO");
    // In order: the parent folder with either slash, a folder prefix, a drive prefix, a plain name
    // the type does not list, empty and null.
    const char* kRefused[] = {"..\\SECRET.LO", "../SECRET.LO", "PLANE\\GUNAP.LO",
                              "C:GUNAP.LO",    "NOTLISTED.LO", "",
                              nullptr};
    for (const char* gun : kRefused) {
        SCOPED_TRACE(gun ? gun : "null");
        EXPECT_FALSE(spit->SetLoadout(gun, "BOMBNONE.LO", "TORPEDONONE.LO", "ROCKETNONE.LO"));
        // Here the first three names are good and only the last is bad, so an unchanged GUNS.LO
        // shows that all four are checked before the first copy.
        EXPECT_FALSE(spit->SetLoadout("GUNAP.LO", "BOMBNONE.LO", "TORPEDONONE.LO", gun));
        EXPECT_EQ(mTemp.Read("PLANE/GUNS.LO"), gunsBefore);
    }
    EXPECT_EQ(Get(spit).names[0], "GUNHE.LO");
}

// Reading what a choice holds leaves every file and the current loadout as they were.
TEST_F(TypeLoadoutTest, AChoiceIsReadWithoutBecomingCurrent) {
    cTestFactory factory(&mHost, mTemp.Path().string());
    cOccupantData* spit = factory.GetOccupantData("SPIT");
    ASSERT_TRUE(Get(spit).ok);
    const std::string gunsBefore = mTemp.Read("PLANE/GUNS.LO");
    // Seeded with wrong values, so a call that left its outputs alone would be noticed.
    char name[kLoadoutNameChars] = "stale";
    int32_t rounds = -1;
    EXPECT_TRUE(spit->ReadLoadoutChoice("gunap.lo", name, &rounds));
    EXPECT_STREQ(name, "GUNAP.LO");
    EXPECT_EQ(rounds, 250);
    EXPECT_EQ(mTemp.Read("PLANE/GUNS.LO"), gunsBefore);
    EXPECT_EQ(Get(spit).names[0], "GUNHE.LO");
    EXPECT_EQ(Get(spit).rounds[0], 700);
    // Only a listed plain name is read; a listed file that is missing fails too.
    for (const char* refused :
         {"../SECRET.LO", "SECRET.LO", "GUNLOST.LO", "", (const char*)nullptr}) {
        SCOPED_TRACE(refused ? refused : "null");
        EXPECT_FALSE(spit->ReadLoadoutChoice(refused, name, &rounds));
        // A refusal clears both outputs; the first round starts with GUNAP.LO and 250 still in
        // them.
        EXPECT_STREQ(name, "");
        EXPECT_EQ(rounds, 0);
    }
}

TEST_F(TypeLoadoutTest, FailedCopyIsReportedAndAMissingFixedFileFailsTheRead) {
    cTestFactory factory(&mHost, mTemp.Path().string());
    cOccupantData* spit = factory.GetOccupantData("SPIT");
    // Listed, but there is no such file.
    EXPECT_FALSE(spit->SetLoadout("GUNLOST.LO", "BOMBNONE.LO", "TORPEDONONE.LO", "ROCKETNONE.LO"));
    EXPECT_EQ(Get(spit).rounds[0], 700);  // the fixed file kept its contents

    // The read just above filled the cache, so losing the file does not show yet.
    fs::remove(mTemp.Path() / "PLANE" / "TORPEDOS.LO");
    EXPECT_TRUE(Get(spit).ok);  // still cached
    EXPECT_TRUE(spit->SetLoadout("GUNAP.LO", "BOMBNONE.LO", "TORPEDONONE.LO", "ROCKETNONE.LO"));
    // The choice wrote TORPEDOS.LO again, so it has to be removed a second time.
    fs::remove(mTemp.Path() / "PLANE" / "TORPEDOS.LO");
    // Clearing the flag sends the next read back to the files, where one missing file of the four
    // fails the whole read.
    spit->mLoadoutInfoRead = 0;
    EXPECT_FALSE(Get(spit).ok);
}
