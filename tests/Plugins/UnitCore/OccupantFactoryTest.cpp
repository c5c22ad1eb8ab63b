/*
 * Checks how an occupant factory turns a folder tree into a catalogue of types and answers
 * questions about it. The tests write small type files into a temporary folder, construct a
 * cTestFactory on it and compare the answers. Files have to be in place before the factory is
 * constructed, because the folder is searched then. What a building type's file says comes in
 * later, through IsType or ReadResource, so a check on its contents has to follow one of those
 * calls.
 */
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Tools/DataKit/OccWriter.h"
#include "tests/Plugins/UnitCore/UnitCoreFakes.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

class OccupantFactoryTest : public TempDirTest {
  protected:
    std::string Root() const { return mTemp.Path().string(); }
    // Factories are locals of the tests and take this host's address, so it sits in the fixture,
    // which outlives them.
    cFilesHost mHost;
};

// Joins the type names in list order, with a space after each, so an empty catalogue gives "".
// Starting count at -1 keeps the loop from running if the call leaves it unset.
std::string TypeNames(cOccupantFactory& factory) {
    int32_t count = -1;
    cOccupantData** list = factory.GetOccupantDataList(&count);
    std::string names;
    for (int32_t i = 0; i < count; ++i) names += std::string(list[i]->mTypeName) + " ";
    factory.ReleaseList(list);
    return names;
}

}  // namespace

TEST_F(OccupantFactoryTest, ScanTakesOccFilesOnlyAndTheFirstOfEachName) {
    mTemp.Write("p51.occ", "NAME: MUSTANG\n");
    mTemp.Write("ZERO.OCC", "");
    // Near misses: no extension, one cut short, one that is not last, one with no name before it,
    // and a name without a dot.
    for (const char* notType : {"abc", "x.oc", "b.occ.bak", ".OCC", "occ", "c.OC"})
        mTemp.Write(notType, "");
    mTemp.Write("A/DUP.OCC", "");
    mTemp.Write("B/dup.occ", "");
    mTemp.Write("B/DEEP/INNER.OCC", "");
    // HIDDEN is missing from the expected names: a folder whose name starts with a dot is not
    // entered.
    mTemp.Write(".hidden/HIDDEN.OCC", "");
    // This folder counts twice: its own name gives the type FOLDER, and it is still searched,
    // which gives INSIDE.
    fs::create_directories(mTemp.Path() / "FOLDER.OCC");
    mTemp.Write("FOLDER.OCC/INSIDE.OCC", "");
    // A link back up the tree must not be followed (it would never end), nor one elsewhere.
    mTemp.Write("elsewhere/LINKED.OCC", "");
    fs::create_directory_symlink(mTemp.Path(), mTemp.Path() / "loop");
    fs::create_directories(mTemp.Path() / "tree");
    fs::create_directory_symlink(mTemp.Path() / "elsewhere", mTemp.Path() / "tree" / "away");

    // The link is all that "tree" holds, so an empty catalogue shows that it was not followed.
    cTestFactory factory(&mHost, Root() + "\\tree");
    EXPECT_EQ(TypeNames(factory), "");
    cTestFactory all(&mHost, Root());
    EXPECT_EQ(TypeNames(all),
              "DUP FOLDER INNER INSIDE LINKED P51 ZERO ");  // LINKED: its real folder
    // A type file that is a folder is kept refused, with its line for the menus; never read.
    const cOccupantData* folder = all.GetOccupantData("FOLDER");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->mUnusable, 1);
    EXPECT_EQ(folder->mResourceRead, 1);
    EXPECT_NE(std::string(folder->mProblem).find("FOLDER.OCC: it is a folder"), std::string::npos)
        << folder->mProblem;

    EXPECT_TRUE(all.HasOccupantType("P51"));
    // Keys are stored in upper case (p51.occ became P51) but a lookup does not convert what it is
    // given.
    EXPECT_FALSE(all.HasOccupantType("p51"));
    EXPECT_EQ(all.GetOccupantData("p51"), nullptr);
    EXPECT_STREQ(all.GetDir("DUP"), (Root() + "\\A").c_str());  // A is met before B
    EXPECT_STREQ(all.GetDir("INNER"), (Root() + "\\B\\DEEP").c_str());
    // The name is the key even when the file has a NAME line; the getters do not read files.
    EXPECT_STREQ(all.GetName("P51"), "P51");
    EXPECT_STREQ(all.GetDescription("P51"), "");
    EXPECT_EQ(all.GetOccupantData("P51")->mResourceRead, 0);
    EXPECT_EQ(all.GetName("NONE"), nullptr);
    EXPECT_EQ(all.GetDir("NONE"), nullptr);
    EXPECT_EQ(all.GetMenuAnimation("NONE"), nullptr);
    // Without a type name the getters answer for the factory itself: its family and the folder it
    // searched.
    EXPECT_STREQ(all.GetName(), "BUILDING");
    EXPECT_STREQ(all.GetDir(), Root().c_str());
    EXPECT_EQ(all.GetIIDGUID(), IID_BuildingFactory);
    EXPECT_EQ(all.GetVersion(), 1.0f);
    EXPECT_EQ(all.GetOccupantData("ZERO")->mOwner, &all);
    // A non-null marker, not a real object, so that the null check below proves a failed Create
    // clears the pointer.
    cIOccupant* made = reinterpret_cast<cIOccupant*>(&all);
    EXPECT_FALSE(all.Create(&made, "P51"));
    EXPECT_EQ(made, nullptr);
}

TEST_F(OccupantFactoryTest, ProjectilesAreReadAtTheScanAndOthersOnFirstNeed) {
    mTemp.Write("SHELL.OCC", "NAME: SHELL\nTYPE: BULLET\n");
    cTestFactory projectiles(&mHost, Root(), "projectile");
    cOccupantData* shell = projectiles.GetOccupantData("SHELL");
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->mResourceRead, 1);
    EXPECT_STREQ(shell->mName, "SHELL");

    cTestFactory buildings(&mHost, Root());
    cOccupantData* lazy = buildings.GetOccupantData("SHELL");
    EXPECT_STREQ(lazy->mName, "");
    // The read fills the existing entry in place: lazy was fetched before it and shows the new
    // name below.
    EXPECT_TRUE(buildings.IsType("BULLET"));  // any type with the word; reads the files
    EXPECT_FALSE(buildings.IsType("SHIP"));
    EXPECT_TRUE(buildings.IsType("SHELL", "BULLET"));
    EXPECT_FALSE(buildings.IsType("NONE", "BULLET"));
    EXPECT_STREQ(lazy->mName, "SHELL");
}

TEST_F(OccupantFactoryTest, FolderThatCannotBeSearchedLeavesAnEmptyCatalogue) {
    cTestFactory missing(&mHost, Root() + "\\absent");
    // Without a count the empty list itself comes back, not null. With a count, an empty catalogue
    // gives null and 0.
    ASSERT_NE(missing.GetOccupantDataList(), nullptr);
    int32_t count = 5;
    EXPECT_EQ(missing.GetOccupantDataList(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(missing.IsType("SHIP"));

    // Cut to fit, a folder would be another folder: one too long is not scanned at all.
    mTemp.Write("X.OCC", "");
    // X.OCC lies in the root, where the closing ".." would lead if resolved as text, so finding no
    // X shows that no search took place.
    cTestFactory tooLong(&mHost, Root() + "\\" + std::string(300, '.') + "\\..");
    EXPECT_STREQ(tooLong.GetDir(), "");
    EXPECT_FALSE(tooLong.HasOccupantType("X"));

    cOccupantFactory unscanned;
    count = 5;
    EXPECT_EQ(unscanned.GetOccupantDataList(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(unscanned.GetOccupantDataList(), nullptr);
    EXPECT_FALSE(unscanned.HasOccupantType("P51"));
}

TEST_F(OccupantFactoryTest, InputStateFilesFillNamedSlotsFromTheFactoryFolder) {
    cInputStatesWriter inputs;
    inputs.State(7, "TRIGGER")
        .State(128, "TOO_HIGH")
        .State(-1, "NEGATIVE")
        .State(3, std::string(70, 'N'));
    inputs.Line("12");                                // no word
    inputs.Line("X 9");                               // no number
    inputs.Line("0\tfirst");                          // any blank separates; names keep their case
    std::string text = inputs.Contents() + "5 LAST";  // no line break at the end
    mTemp.Write("KEYS.TXT", text);
    // A decoy beside PLANE.OCC: slot 1 stays empty because the name is looked up in the factory's
    // folder, not in the type's.
    mTemp.Write("sub/KEYS.TXT", "1 WRONG_FOLDER\n");
    mTemp.Write("sub/PLANE.OCC", "INPUT: KEYS.TXT\n");

    cTestFactory factory(&mHost, Root());
    EXPECT_FALSE(factory.IsType("PLANE", "NONE"));  // reads the file
    cOccupantData* plane = factory.GetOccupantData("PLANE");
    ASSERT_NE(plane, nullptr);
    EXPECT_STREQ(plane->mInputNames[7], "TRIGGER");
    EXPECT_STREQ(plane->mInputNames[3], std::string(63, 'N').c_str());
    EXPECT_STREQ(plane->mInputNames[0], "first");
    EXPECT_STREQ(plane->mInputNames[5], "LAST");
    EXPECT_STREQ(plane->mInputNames[1], "");
    EXPECT_STREQ(plane->mInputNames[12], "");
    EXPECT_STREQ(plane->mInputNames[127], "");

    int32_t count = -1, width = -1;
    char* names = nullptr;
    factory.GetInputStateDescriptionList("PLANE", &count, &width, &names);
    // The count is the highest filled slot plus one, with empty slots in between included. The
    // names form one flat block, so slot 7 starts at byte 7 * 64 = 448.
    EXPECT_EQ(count, 8);  // up to slot 7
    EXPECT_EQ(width, 64);
    EXPECT_STREQ(names + 7 * width, "TRIGGER");
    count = width = -1;
    factory.GetInputStateDescriptionList("NONE", &count, &width, &names);
    // An unknown type leaves the outputs untouched, so a caller has to set them beforehand.
    EXPECT_EQ(count, -1);
    EXPECT_EQ(width, -1);
}

TEST_F(OccupantFactoryTest, ShapeListComesInNameOrder) {
    cOccWriter occ;
    // Written in reverse of name order, so the order checked below cannot come from the file.
    occ.ViewShape(false, "HULL.FSD").ViewShape(true, "COCKPIT.FSD");
    occ.Save(mTemp.Path() / "BOAT.OCC");
    mTemp.Write("EMPTY.OCC", "");
    cTestFactory factory(&mHost, Root());
    cOccupantData* boat = factory.GetOccupantData("BOAT");
    // Fetching a building type does not read its file, so the shapes have to be loaded before they
    // are listed.
    boat->ReadResource();
    int32_t count = 0;
    void** shapes = factory.GetList(&count, boat);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(static_cast<cAnimShape*>(shapes[0])->mName, "COCKPIT");
    EXPECT_STREQ(static_cast<cAnimShape*>(shapes[1])->mName, "HULL");
    factory.ReleaseList(shapes);
    EXPECT_EQ(factory.GetList(&count, factory.GetOccupantData("EMPTY")), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(factory.GetList(&count, nullptr), nullptr);
}
