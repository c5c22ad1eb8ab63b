// The roster rows, order buttons and roster panel with a test look: rows by flight slot, status
// colours and letters, the refill on registry changes only, row and order selection and locks.
#include "Include/OccupantStates.h"
#include "Include/sPilotRecord.h"
#include "tests/Plugins/FrontEnd/MapFixture.h"

namespace {

// Puts three players into the registry and opens the panel for side 0, so rows 0 and 2 are taken
// and row 1 stays empty. The tests change a player through SetPlayer, or the fighter through its
// states, and run Frame so that the panel takes the change in before they read rows, order buttons
// or image pixels.
class RosterPanelTest : public MapPanelTest {
  protected:
    RosterPanelTest() {
        Join(2, "BOB");
        Join(3, "CARL");
        SetPlayer(1, 0, 0, 100);
        // The last argument is the occupant's net id: 0 leaves Bob without one, while player 1
        // gets 100, the id under which the fighter is spawned below.
        SetPlayer(2, 0, 2, 0);
        SetPlayer(3, 1, 1, 0);  // the other side's slot 1
        mFighter = Spawn(100, TypeNamed("FIGHTER"), 5000, 5000, 0, {IID_AircraftOccupant});
    }
    ~RosterPanelTest() override {
        // The root outlives mPanel, which is freed as soon as this body ends, so the panel has to
        // be taken out of it first. A test that never called Open has nothing to remove.
        if (mPanel) mRoot.RemoveSubPanel(mPanel.get());
    }
    cTestRosterPanel* Open(int32_t orders = 8) {
        mPanel = std::make_unique<cTestRosterPanel>();
        // The count must be set before Show, because the buttons are made when the panel is
        // created: with 9 that creation fails.
        mPanel->orders = orders;
        mPanel->SetSide(0);
        Show(mPanel.get(), 0, 40, 230, 390);
        return mPanel.get();
    }
    std::u16string LabelText(int32_t row, cRosterList::eLabel which) {
        return mPanel->Row(row)->Label(which)->Text().Text();
    }

    cUnit* mFighter = nullptr;
    std::unique_ptr<cTestRosterPanel> mPanel;
};

// Calls the two status functions directly, without a panel. Where several bits are set the graver
// one decides the colour: 0x20 alone is yellow, 0x60 is red and 0xC0 is black.
TEST(RosterStatusTest, StatusColoursAndLetters) {
    const struct {
        uint32_t mask;
        // In the order alpha, red, green, blue, so {255, 255, 0, 0} is opaque red.
        sColor colour;
        // The four low bits of the mask fill one entry apiece, and a clear bit leaves 0: 0x9 is
        // 0x8 + 0x1, which fills the first and the last with 110 and 113.
        int32_t letters[4];
    } kCases[] = {
        {0x0, {255, 0, 255, 0}, {0, 0, 0, 0}},
        {0x20, {255, 255, 255, 0}, {0, 0, 0, 0}},
        {0x60, {255, 255, 0, 0}, {0, 0, 0, 0}},
        {0xC0, {255, 0, 0, 0}, {0, 0, 0, 0}},  // dead wins over hit
        {0x9, {255, 0, 255, 0}, {110, 0, 0, 113}},
        {0xF, {255, 0, 255, 0}, {110, 111, 112, 113}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(RosterStatusColour(c.mask), c.colour) << c.mask;
        int32_t letters[4];
        RosterStatusLetters(c.mask, letters);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(letters[i], c.letters[i]) << c.mask;
    }
}

TEST_F(RosterPanelTest, RowsShowTheSidesSlotsAndEmptySlotsShowNothing) {
    cTestRosterPanel* panel = Open();
    // One row for each flight slot from 0 to 9. An assert, because the lines below reach into the
    // rows.
    ASSERT_EQ(panel->RowCount(), 10);
    EXPECT_TRUE(panel->Row(0)->IsActive());
    EXPECT_EQ(panel->Row(0)->PlayerId(), 1);
    EXPECT_EQ(LabelText(0, cRosterList::kName), u"P1");
    EXPECT_EQ(LabelText(0, cRosterList::kType), u"occ100");
    EXPECT_FALSE(panel->Row(1)->IsActive()) << "slot 1 is the other side's";
    EXPECT_EQ(LabelText(1, cRosterList::kName), u"");
    EXPECT_TRUE(panel->Row(2)->IsActive());
    EXPECT_EQ(LabelText(2, cRosterList::kType), u"") << "no occupant yet";
    // A player without an occupant counts as dead: the status box is black.
    EXPECT_EQ(panel->Row(2)->Status(), 0x80u);

    // The row images carry the boxes, filled off the screen into the row image.
    const sMemImage& normal = mHost.Mem(panel->Row(0)->Button()->StateImage(1)->Handle());
    // State image 1 is the normal look and image 0 the pressed one. The x coordinate picks the
    // part of the row: 5 is in the status box, 20 in the colour box, 50 on the background.
    EXPECT_EQ(normal.At(5, 5), 0xFF00FF00u) << "status box: healthy";
    sColor slot0;
    cRoster::Instance()->GetPlayerColor(0, &slot0);
    EXPECT_EQ(normal.At(20, 5), slot0.Value()) << "colour box: the slot's colour";
    EXPECT_EQ(normal.At(50, 5), 0xFF000040u) << "the normal state's background";
    const sMemImage& pressed = mHost.Mem(panel->Row(0)->Button()->StateImage(0)->Handle());
    EXPECT_EQ(pressed.At(50, 5), 0xFF000080u);
    const sMemImage& empty = mHost.Mem(panel->Row(1)->Button()->StateImage(1)->Handle());
    EXPECT_EQ(empty.At(20, 5), 0xFF000000u);
    EXPECT_EQ(empty.At(50, 5), 0xFF000000u) << "an empty slot shows only the row image";
}

TEST_F(RosterPanelTest, StatusIsPolledEveryUpdateButRowsRefillOnlyOnRegistryChanges) {
    cTestRosterPanel* panel = Open();
    // Gives 0x49: 0x40 for the hit, plus 0x8 and 0x1 for two weapon groups, so two of the three
    // weapon letters show and the bombs stay blank.
    mFighter->SetStates(kOccWeaponGroup0 | (kOccWeaponGroup0 << 3) | kOccHealthLow);
    Frame();
    EXPECT_EQ(panel->Row(0)->Status(), 0x49u);
    EXPECT_EQ(LabelText(0, cRosterList::kGuns), u"G");
    EXPECT_EQ(LabelText(0, cRosterList::kBombs), u"");
    EXPECT_EQ(LabelText(0, cRosterList::kRockets), u"R");
    // Looks the image up again at each call, so it reads the box as the latest Frame left it.
    auto statusBox = [&] {
        return mHost.Mem(panel->Row(0)->Button()->StateImage(1)->Handle()).At(5, 5);
    };
    EXPECT_EQ(statusBox(), 0xFFFF0000u) << "hit";
    mFighter->SetStates(kOccHealthLow | kOccDead);
    Frame();
    EXPECT_EQ(statusBox(), 0xFF000000u) << "dead wins over hit";

    // A record changed without a registry change: the rows stay as they are.
    mHost.machine->registry.GetPlayer(3)->sideCode = 17;
    // Side code 17 means side 0, and Carl already has slot 1, so a refill in this frame would have
    // turned row 1 active.
    Frame();
    EXPECT_FALSE(panel->Row(1)->IsActive());
    // The same side and slot, this time set through the registry, which counts as a change and
    // brings on the refill.
    SetPlayer(3, 0, 1, 0);
    Frame();
    EXPECT_TRUE(panel->Row(1)->IsActive());
    EXPECT_EQ(panel->Row(1)->PlayerId(), 3);
}

TEST_F(RosterPanelTest, RowSelectionFollowsClicksAndLocks) {
    cTestRosterPanel* panel = Open();
    ClickRect(RowRect(0));
    EXPECT_TRUE(panel->PlayerSelected());
    EXPECT_EQ(panel->SelectedPlayer(), 1);
    // State 0 is pressed, 1 normal and 2 disabled; the selected row is the one that stays pressed.
    EXPECT_EQ(panel->Row(0)->State(), 0);
    ClickRect(RowRect(2));
    EXPECT_EQ(panel->SelectedPlayer(), 2);
    EXPECT_EQ(panel->Row(0)->State(), 1);
    panel->LockRows(true);
    EXPECT_EQ(panel->Row(0)->State(), 2);
    ClickRect(RowRect(0));
    EXPECT_EQ(panel->SelectedPlayer(), 2) << "a disabled row counts no click";
    panel->LockRows(false);
    // Unlocking is followed by an explicit state for the rows. It reaches row 0 but passes over
    // row 2, whose player is still selected.
    panel->SetRowStates(1);
    EXPECT_EQ(panel->Row(0)->State(), 1);
    EXPECT_EQ(panel->Row(2)->State(), 0) << "the selected row keeps its state";
    ClickRect(RowRect(1));  // an empty slot: player 0, nobody's row
    EXPECT_FALSE(panel->PlayerSelected());
    EXPECT_EQ(panel->Row(2)->State(), 1);
    // A selected player keeps the selection in another slot and loses it off the side.
    ClickRect(RowRect(2));
    // Bob moves from slot 2 to slot 5. The selection goes by player and not by row, so row 5 is
    // now the pressed one.
    SetPlayer(2, 0, 5, 0);
    Frame();
    EXPECT_EQ(panel->SelectedPlayer(), 2);
    EXPECT_EQ(panel->Row(5)->State(), 0);
    // Only the side changes here, the slot stays 5: leaving the panel's side is enough to end the
    // selection.
    SetPlayer(2, 1, 5, 0);
    Frame();
    EXPECT_FALSE(panel->PlayerSelected());
}

TEST_F(RosterPanelTest, OrdersChooseOnlyWhileUnlocked) {
    cTestRosterPanel* panel = Open();
    ASSERT_EQ(panel->OrderButtonCount(), 8);
    EXPECT_EQ(panel->OrderButton(7)->OrderKind(), 7);
    // Locking disables the buttons, so the click below finds button 3 in state 2 and chooses
    // nothing.
    panel->LockOrders(true);
    EXPECT_EQ(panel->OrderButton(3)->State(), 2);
    ClickRect(OrderRect(3));
    EXPECT_FALSE(panel->OrderChosen());
    panel->LockOrders(false);
    panel->SetOrderStates(1);
    ClickRect(OrderRect(3));
    EXPECT_TRUE(panel->OrderChosen());
    EXPECT_EQ(panel->ChosenOrder(), 3);
    for (int32_t kind : {0, 5, 7}) EXPECT_EQ(panel->OrderButton(kind)->State(), 1) << kind;
    // The first argument says whether the order counts as chosen. With false, button 5 is pressed
    // and button 3 released, yet OrderChosen goes back to false.
    panel->SelectOrder(false, 5);  // shown, not chosen
    EXPECT_FALSE(panel->OrderChosen());
    EXPECT_EQ(panel->ChosenOrder(), 5);
    EXPECT_EQ(panel->OrderButton(5)->State(), 0);
    EXPECT_EQ(panel->OrderButton(3)->State(), 1);
    // An order of -1 stands for none: the button pressed last is released and no other takes its
    // place.
    panel->SelectOrder(false, -1);
    EXPECT_EQ(panel->ChosenOrder(), -1);
    EXPECT_EQ(panel->OrderButton(5)->State(), 1);
}

TEST_F(RosterPanelTest, ANinthOrderButtonFailsTheCreation) {
    // Eight order buttons are the limit. One more makes the whole creation fail instead of leaving
    // a panel with the first eight.
    EXPECT_FALSE(Open(9)->IsCreated());
}

TEST_F(RosterPanelTest, ARecreatedPanelRefillsItsRows) {
    cTestRosterPanel* panel = Open();
    // Hiding the panel destroys its rows, and the registry doesn't change before it is shown
    // again. The refill must therefore come from the creation itself, or the new rows would stay
    // empty.
    panel->SetShowRequest(false);
    Frame();
    EXPECT_EQ(panel->RowCount(), 0);
    panel->SetShowRequest(true);
    Frame();
    ASSERT_EQ(panel->RowCount(), 10);
    EXPECT_TRUE(panel->Row(0)->IsActive());
}

}  // namespace
