// The mission map's pages with test looks: who may give orders, the switches and their half
// second, incoming and outgoing orders between machines, and a re-created container.
#include "Include/sPilotRecord.h"
#include "Plugins/FrontEnd/Model/Roster.h"
#include "tests/Plugins/FrontEnd/MapFixture.h"

namespace {

// Each row gives the local player's slot and the slots it may order, in probe order because
// EXPECT_EQ compares the vectors element by element. Slot 0 reaches 0 to 4, itself included, while
// slots 1 and 3 reach just the next one: local 1 yields {2}, not {1, 2}.
TEST(MayOrderSlotTest, LeadersOrderTheirOwnFlight) {
    const struct {
        int32_t local;
        std::vector<int32_t> may;
    } kCases[] = {{0, {0, 1, 2, 3, 4}}, {1, {2}}, {3, {4}}, {2, {}}, {4, {}}, {255, {}}};
    for (const auto& c : kCases) {
        std::vector<int32_t> may;
        for (int32_t slot : {0, 1, 2, 3, 4, 5, 9, 255})
            if (MayOrderSlot(c.local, slot)) may.push_back(slot);
        EXPECT_EQ(may, c.may) << c.local;
    }
}

class MissionMapTest : public MapPanelTest {
  protected:
    // Player 1 flies unit 100, the fighter, and the raider is unit 200, placed 1000 m from it so
    // that the map can show it. Occupants 101 and 102 are numbers without a spawned unit.
    MissionMapTest() {
        Join(2, "BOB");
        Join(3, "CARL");
        // Each with an occupant of its own: two without one would hold the map's icons.
        SetPlayer(1, 0, 0, 100);
        SetPlayer(2, 0, 1, 101);
        SetPlayer(3, 0, 2, 102);
        Spawn(100, TypeNamed("FIGHTER"), 5000, 5000, 0, {IID_AircraftOccupant});
        mRaider = Spawn(200, TypeNamed("RAIDER"), 6000, 5000, 0, {IID_AircraftOccupant});
    }
    // The root would otherwise keep a pointer to a panel that dies with mMap, since this class's
    // members go before the base's mRoot. A test that did not call Open has nothing to remove.
    ~MissionMapTest() override {
        if (mMap) mRoot.RemoveSubPanel(mMap.get());
    }
    cTestMissionMap* Open() {
        mMap = std::make_unique<cTestMissionMap>();
        mMap->SetSide(0);
        Show(mMap.get(), 0, 0, 640, 480);
        Frame();
        return mMap.get();
    }
    // In these tests 1 is a button that can be pressed and 2 a greyed one.
    int32_t LeftState(cMapSwitch* page) { return page->LeftButton()->State(); }
    int32_t RightState(cMapSwitch* page) { return page->RightButton()->State(); }
    // Clicks a switch button and waits out the half second.
    void Switch(bool left) {
        ClickRect(left ? kSwitchLeft : kSwitchRight);
        Frames(1, cMissionMapPanel::kSwitchWaitMs);
    }
    // The raider's icon on the screen (map view picture at 240, 48; 100 m a pixel).
    void ClickRaider() { Click(240 + 60 + 2, 48 + 334); }
    // Each machine keeps its own registry, so Record(2, 1) is what machine 2 knows of player 1,
    // and reading it there proves that a change crossed the relay.
    sPilotRecord* Record(uint32_t machine, uint32_t player) {
        return mRelay.At(machine).registry.GetPlayer(player);
    }

    cUnit* mRaider = nullptr;
    std::unique_ptr<cTestMissionMap> mMap;
};

TEST_F(MissionMapTest, TheViewPageShowsItsSwitchAndWhoMayBeOrdered) {
    cTestMissionMap* map = Open();
    EXPECT_EQ(map->Page(), 0);
    cMapSwitch* view = map->ViewSwitch();
    EXPECT_TRUE(view->GetDefaultShown());
    EXPECT_FALSE(map->OutgoingSwitch()->GetDefaultShown());
    EXPECT_EQ(view->Title()->Text().Text(), u"222");
    EXPECT_EQ(view->LeftButton()->StateLabel(1)->Text().Text(), u"220");
    EXPECT_EQ(view->RightButton()->StateLabel(1)->Text().Text(), u"221");
    EXPECT_EQ(LeftState(view), 2) << "no new orders";
    EXPECT_EQ(RightState(view), 2) << "nobody selected";
    ClickRect(RowRect(0));  // the leader may order itself
    EXPECT_EQ(RightState(view), 1);
    ClickRect(RowRect(2));
    EXPECT_EQ(RightState(view), 1);
    // The local player drops from slot 0 to 2, and by MayOrderSlot a pilot in slot 2 orders
    // nobody: the player in row 1 can still be selected, but outgoing stays grey.
    SetPlayer(1, 0, 2, 100);  // now a pilot in slot 2
    Frame();
    ClickRect(RowRect(1));
    EXPECT_EQ(map->RosterPanel()->SelectedPlayer(), 2);
    EXPECT_EQ(RightState(view), 2);
    SetPlayer(1, 0, 255, 100);
    Frame();
    EXPECT_EQ(RightState(view), 2) << "without a slot nobody may be ordered";
}

TEST_F(MissionMapTest, IncomingGreysOutgoingAtOnceAndSwitchesHalfASecondLater) {
    ASSERT_TRUE(mRelay.At(2).roster->GiveOrders(1, 3, {200}));  // to the leader: pending
    mRelay.Deliver();
    cTestMissionMap* map = Open();
    cMapSwitch* view = map->ViewSwitch();
    ClickRect(RowRect(0));
    ASSERT_EQ(LeftState(view), 1);
    ASSERT_EQ(RightState(view), 1);
    ClickRect(kSwitchLeft);
    EXPECT_EQ(RightState(view), 2);
    EXPECT_EQ(view->PictureImage(), "SwitchFirst.tga");
    EXPECT_EQ(map->Page(), 0);
    // 499 ms and then 1 ms pin the edge: the page turns when the full 500 ms have run, not a frame
    // earlier.
    Frames(1, 499);
    EXPECT_EQ(map->Page(), 0);
    EXPECT_EQ(RightState(view), 2) << "still grey while the wait runs";
    Frames(1, 1);
    ASSERT_EQ(map->Page(), 1);
    Frame();
    // The pending order is shown: the local row, the order and its first target.
    EXPECT_EQ(map->RosterPanel()->SelectedPlayer(), 1);
    EXPECT_EQ(map->RosterPanel()->ChosenOrder(), 3);
    EXPECT_EQ(map->MapView()->SelectedId(), 200);
    EXPECT_EQ(map->RosterPanel()->Row(2)->State(), 2);
    Switch(true);  // accept
    EXPECT_EQ(map->Page(), 0);
    EXPECT_EQ(uint32_t(Record(1, 1)->orderState), uint32_t(kOrdersNone));
    EXPECT_EQ(int32_t(Record(2, 1)->acceptedOrders[0]), 3) << "the issuer's machine knows";
}

TEST_F(MissionMapTest, TheIncomingPageLeavesWhenTheOrdersAreGone) {
    mRelay.At(2).roster->GiveOrders(1, 3, {200});
    mRelay.Deliver();
    cTestMissionMap* map = Open();
    Switch(true);
    ASSERT_EQ(map->Page(), 1);
    // Declining through the roster, without a press on the page, shows that the page itself
    // notices in its next frame that the orders are gone and goes back to page 0.
    cRoster::Instance()->DeclineOrders();
    Frame();
    EXPECT_EQ(map->Page(), 0);
}

TEST_F(MissionMapTest, TransmitWaitsForAnOrderAndATargetThatStillExists) {
    cTestMissionMap* map = Open();
    ClickRect(RowRect(2));
    Switch(false);  // outgoing
    ASSERT_EQ(map->Page(), 2);
    Frame();
    cMapSwitch* out = map->OutgoingSwitch();
    EXPECT_TRUE(out->GetDefaultShown());
    EXPECT_EQ(LeftState(out), 2);
    ClickRect(OrderRect(1));
    EXPECT_EQ(map->RosterPanel()->ChosenOrder(), 1);
    EXPECT_EQ(LeftState(out), 2) << "no target yet";
    Frames(1, 2000);  // a tick: the raider within the fighter's range gets its icon
    ClickRaider();
    ASSERT_EQ(map->MapView()->SelectedId(), 200);
    EXPECT_EQ(LeftState(out), 1);
    // The target leaves the world during the wait: the page starts over, nothing is sent.
    ClickRect(kSwitchLeft);
    // Just the world's entry goes; mRaider still points at the unit, so the same raider can be put
    // back below.
    mWorld.occupants.erase(200);
    Frames(1, cMissionMapPanel::kSwitchWaitMs);
    EXPECT_EQ(map->Page(), 2);
    EXPECT_EQ(uint32_t(Record(3, 3)->orderState), uint32_t(kOrdersNone));
    mWorld.occupants[200] = mRaider;
    Frame();
    // Neither order nor target is clicked again: order 1 and target 200 outlive the failed
    // attempt, so one press sends them. Machine 3's copy then holds the order in pendingOrders[0]
    // and the target's id in pendingOrders[2].
    Switch(true);
    EXPECT_EQ(map->Page(), 0);
    EXPECT_EQ(uint32_t(Record(3, 3)->orderState), uint32_t(kOrdersPending));
    EXPECT_EQ(int32_t(Record(3, 3)->pendingOrders[0]), 1);
    EXPECT_EQ(int32_t(Record(3, 3)->pendingOrders[2]), 200);
}

TEST_F(MissionMapTest, MapClicksAndRowsShowEachOther) {
    // GiveOrders goes straight to the roster and succeeds for slot 5, which MayOrderSlot refuses
    // to a leader in slot 0, so the row has an accepted order to show.
    SetPlayer(2, 0, 5, 101);
    ASSERT_TRUE(cRoster::Instance()->GiveOrders(2, 4, {200}));  // a wingman takes it at once
    mRelay.Deliver();
    cTestMissionMap* map = Open();
    Frames(1, 2000);
    ClickRect(RowRect(5));
    EXPECT_TRUE(map->RosterPanel()->OrderChosen());
    EXPECT_EQ(map->RosterPanel()->ChosenOrder(), 4);
    EXPECT_EQ(map->MapView()->SelectedId(), 200);
    ClickRaider();
    EXPECT_FALSE(map->RosterPanel()->PlayerSelected());
    EXPECT_EQ(map->RosterPanel()->ChosenOrder(), -1);
    EXPECT_FALSE(map->MapView()->SelectedByClick()) << "the container takes the click";
}

TEST_F(MissionMapTest, ARecreatedContainerShowsItsPageAgain) {
    cTestMissionMap* map = Open();
    ClickRect(RowRect(2));
    Switch(false);
    ASSERT_EQ(map->Page(), 2);
    cMapView* view = map->MapView();
    map->SetShowRequest(false);
    // The hidden state has to last a frame; with both requests set before one frame the container
    // would not be taken down and the test would show nothing.
    Frame();
    map->SetShowRequest(true);
    Frame();
    EXPECT_EQ(map->Page(), 2);
    EXPECT_EQ(map->MapView(), view) << "the map view lives as long as the container";
    cMapSwitch* out = map->OutgoingSwitch();
    EXPECT_TRUE(out->GetDefaultShown());
    EXPECT_FALSE(map->ViewSwitch()->GetDefaultShown());
    EXPECT_EQ(out->Title()->Text().Text(), u"217");
    EXPECT_EQ(out->RightButton()->StateLabel(1)->Text().Text(), u"216");
}

}  // namespace
