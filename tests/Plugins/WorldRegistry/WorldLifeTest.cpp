// Creation through the factories, deferred removal, the passes and clearing the world.
#include <algorithm>

#include "Plugins/WorldRegistry/WorldService.h"
#include "tests/Plugins/WorldRegistry/WorldFixture.h"

using WorldLifeTest = WorldFixture;

namespace {

// Matches whole entries, so "1.Release" does not also count "11.Release". It lets a test check how
// often something happened without fixing the order of the rest of the log.
size_t CountOf(const std::vector<std::string>& log, const std::string& entry) {
    return size_t(std::count(log.begin(), log.end(), entry));
}

}  // namespace

TEST_F(WorldLifeTest, CreationPicksTheFactoryFillsTheFieldsAndFilesTheOccupant) {
    cGridFactory vehicles{IID_GroundFactory, "VEHICLE", &log};
    // Placed ahead of the fixture's building factory, so a search that took the first plug-in in
    // the list instead of matching ids would show up in vehicles.made.
    host.loader.plugins.insert(host.loader.plugins.begin(), &vehicles);
    host.networker.serverMs = 777;
    const sVector at = Cell(3, 3);
    const sAspect turn = {1, 2, 3};
    // The first id answers nobody: the second decides.
    cIOccupant* made = world->CreateOccupant(0, "HUT", &at, &turn, nullptr, &IID_FlyableFactory,
                                             &IID_BuildingFactory, 0, 4);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(buildings.made, std::vector<std::string>{"HUT"});
    EXPECT_TRUE(vehicles.made.empty());
    auto* occupant = static_cast<cGridOccupant*>(made);
    EXPECT_EQ(occupant->netId, 1u);  // the first local id
    EXPECT_EQ(occupant->userId, 4u);
    EXPECT_EQ(occupant->parentId, 1u);  // its own id: no parent
    EXPECT_EQ(occupant->lastSeen, at);
    EXPECT_EQ(occupant->rotation, turn);
    // A radius of zero still finds an occupant standing exactly at the centre, which proves that
    // it was filed under its position as well as under its id.
    EXPECT_EQ(InRadius(at, 0.0f), std::vector<uint32_t>{1});
    EXPECT_EQ(host.loader.listsOut, 0);

    // Neither id answers: nothing is made, the local id is used up anyway.
    EXPECT_EQ(world->CreateOccupant(0, "HUT", &at, nullptr, nullptr, &IID_FlyableFactory,
                                    &IID_ShipFactory, 0, 4),
              nullptr);
    cIOccupant* next =
        world->CreateOccupant(0, "HUT", &at, nullptr, nullptr, &IID_GroundFactory, nullptr, 0, 4);
    ASSERT_NE(next, nullptr);
    // The first creation took local id 1 and the refused one used up 2, so this one gets 3.
    EXPECT_EQ(next->GetNetID(), 3u);
    EXPECT_EQ(host.loader.listsOut, 0);
}

TEST_F(WorldLifeTest, AnIdAlreadyInUseGivesBackTheNewcomer) {
    cGridOccupant* first = Add(50, Cell(1, 1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Add(50, Cell(2, 2)), nullptr);
    EXPECT_EQ(CountOf(log, "50.Release"), 1u);  // the newcomer, deleted
    EXPECT_EQ(world->FindOccupant(50), first);
    // The refused newcomer must not stay behind in the position index, or a radius search would
    // report an id whose occupant stands elsewhere.
    EXPECT_EQ(InRadius(Cell(2, 2), 0.0f), std::vector<uint32_t>{});
    // Once the first is removed its id is free again, even before a pass erases the entry.
    world->RemoveOccupant(50);
    cGridOccupant* again = Add(50, Cell(2, 2));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(world->FindOccupant(50), again);
}

TEST_F(WorldLifeTest, RemovalHidesAtOnceAndReleasesEveryRestedOccupantInRemovalOrder) {
    // Ids are added out of order and later removed as 30, then 10, so a release order that
    // followed ids instead of removal times would be noticed.
    for (uint32_t id : {30u, 10u, 20u}) Add(id, Cell(1, 1));
    world->RemoveOccupant(30);
    // The gap gives the two removals different times: 30 starts resting 10 ms before 10 does.
    clock_advance_ms(10);
    world->RemoveOccupant(10);
    EXPECT_EQ(world->FindOccupant(30), nullptr);
    EXPECT_FALSE(world->Contains(10));
    EXPECT_EQ(InRadius(Cell(1, 1), 0.0f), std::vector<uint32_t>{20});
    // The full id list still holds removed entries until the next pass, in ascending order,
    // although lookups by id and by radius no longer see them.
    EXPECT_EQ(AllIds(), (std::vector<uint32_t>{10, 20, 30}));
    EXPECT_EQ(CountOf(log, "30.RemoveElements"), 1u);

    // Every removed entry leaves with the first pass, nobody is released before resting.
    log.clear();
    world->UpdateAll();
    EXPECT_EQ(log, std::vector<std::string>{"20.Update"});
    EXPECT_EQ(AllIds(), std::vector<uint32_t>{20});
    clock_advance_ms(1000);  // 30 has rested 1010 ms, 10 exactly 1000 ms
    log.clear();
    world->UpdateAll();
    // Resting must last longer than 1000 ms. At 1010 ms occupant 30 goes, while 10, at exactly
    // 1000 ms, stays for a later pass.
    EXPECT_EQ(log, (std::vector<std::string>{"20.Update", "30.Detach", "30.Release"}));
    clock_advance_ms(1);
    log.clear();
    // Removed 1001 ms after 10 was. When the next pass runs, 10 has rested 6001 ms and 20 has
    // rested 5000 ms. The log was cleared before this call, so it also shows 20.RemoveElements,
    // but no update of 20.
    world->RemoveOccupant(20);
    clock_advance_ms(5000);
    world->UpdateAll();
    // Both wait long enough now: released together, the earlier removal first.
    EXPECT_EQ(log, (std::vector<std::string>{"20.RemoveElements", "10.Detach", "10.Release",
                                             "20.Detach", "20.Release"}));
    EXPECT_EQ(world->GraveyardSize(), 0u);
}

TEST_F(WorldLifeTest, RemovalIsIdempotentAndIgnoresRemovalsStartedInside) {
    cGridOccupant* outer = Add(1, Cell(1, 1));
    Add(2, Cell(1, 1));
    // Runs while occupant 1 is being removed. The nested request for 2 is dropped, not queued, so
    // 2 is still registered afterwards.
    outer->onRemove = [this] { world->RemoveOccupant(2); };
    world->RemoveOccupant(1);
    world->RemoveOccupant(1);
    EXPECT_TRUE(world->Contains(2));
    EXPECT_EQ(CountOf(log, "1.RemoveElements"), 1u);
    EXPECT_EQ(world->GraveyardSize(), 1u);
    // Removing an id that nobody holds counts as success.
    EXPECT_TRUE(world->RemoveOccupant(12345));
    // The object can still be read because it rests in the graveyard and no pass has run since.
    // The check holds if either bit of the mask is set.
    EXPECT_NE(outer->states & 0x10008u, 0u);
}

TEST_F(WorldLifeTest, AnOccupantReleasedFromTheGraveyardCanRestThereAgain) {
    // One object the test keeps alive (its first reference), registered, removed and released
    // twice over.
    auto* kept = new cGridOccupant(&log);
    buildings.make = [kept] {
        // Supplies the reference that the registry gives up when the rest ends. Without it the
        // first round would destroy the object that the second round registers again.
        kept->AddRef();
        return kept;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        log.clear();
        Add(7, Cell(1, 1));
        world->RemoveOccupant(7);
        EXPECT_EQ(world->GraveyardSize(), 1u);
        // One millisecond past the limit, since a rest of exactly 1000 ms is not yet enough.
        clock_advance_ms(1001);
        world->UpdateAll();
        EXPECT_EQ(CountOf(log, "7.Release"), 1u);
        EXPECT_EQ(world->GraveyardSize(), 0u);
    }
    // The lambda captures a raw pointer, so it is dropped before the test gives up its own
    // reference.
    buildings.make = nullptr;
    kept->Release();
}

namespace {

// An occupant whose update does what a test asks: create and remove others mid-walk.
class cActiveOccupant : public cGridOccupant {
  public:
    using cGridOccupant::cGridOccupant;
    void Update() override {
        // The base class logs the update first, so "4.Update" stands in the log ahead of whatever
        // the callback causes.
        cGridOccupant::Update();
        if (onUpdate) onUpdate();
    }
    std::function<void()> onUpdate;
};

}  // namespace

TEST_F(WorldLifeTest, PassesSurviveOccupantsThatCreateAndRemoveDuringTheWalk) {
    for (uint32_t id : {1u, 2u, 3u}) Add(id, Cell(1, 1));
    auto* active = new cActiveOccupant(&log);
    buildings.make = [active] { return active; };
    Add(4, Cell(1, 1));
    // Reset before the pass, so that the occupant added during the walk is a new object and not
    // the active one a second time.
    buildings.make = nullptr;
    int updates = 0;
    active->onUpdate = [&] {
        // The callback acts on its first call alone; the counter is 0 then and higher afterwards.
        if (updates++ > 0) return;
        world->RemoveOccupant(2);
        world->RemoveOccupant(4);
        Add(9, Cell(1, 1));
    };
    log.clear();
    world->UpdateAll();
    // The walk goes by ascending id. Occupant 2 was updated before 4 removed it, 4 removes itself
    // from within its own update, and 9, created during the walk with a higher id, is still
    // reached in the same pass.
    EXPECT_EQ(log, (std::vector<std::string>{"1.Update", "2.Update", "3.Update", "4.Update",
                                             "2.RemoveElements", "4.RemoveElements", "9.Update"}));
    log.clear();
    world->SelectLODAll();
    // The next walk skips the two removed occupants and includes the one added during the update.
    EXPECT_EQ(log, (std::vector<std::string>{"1.SelectLOD", "3.SelectLOD", "9.SelectLOD"}));
}

TEST_F(WorldLifeTest, UpdateInRadiusMeasuresInWorldUnits) {
    Add(1, Cell(1, 1, 0));
    // Differs from occupant 1 by 5000 in the last coordinate alone. That is beyond the radius of
    // 4000, so being in the same cell is not enough to be updated.
    Add(2, Cell(1, 1, 5000));
    const sVector centre = Cell(1, 1, 0);
    log.clear();
    world->UpdateInRadius(&centre, 4000.0f, nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"1.Update"});
}

TEST_F(WorldLifeTest, ClearWorldReleasesEverythingAndLeavesNothingToFind) {
    Add(1, Cell(1, 1));
    Add(2, Cell(2, 2));
    // Leaves one occupant registered and one resting, so clearing has to release both kinds, the
    // second without waiting for its rest to end.
    world->RemoveOccupant(2);
    world->TakeBusyToken();
    world->ClearWorld();
    EXPECT_EQ(CountOf(log, "1.Release"), 1u);
    EXPECT_EQ(CountOf(log, "2.Release"), 1u);
    // Starts at a value other than zero, so the check below proves that the call writes the count
    // even when it returns no list.
    uint32_t count = 9;
    EXPECT_EQ(world->GetAllOccupants(&count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(InRadius({kCellWu * 64, 0, kCellWu * 64}, 600000.0f).empty());
    EXPECT_EQ(world->GraveyardSize(), 0u);
    EXPECT_NE(world->GetBusyToken(), 0);  // kept across the clearing
    // Local ids go on where they were.
    const sVector at = Cell(1, 1);
    cIOccupant* next =
        world->CreateOccupant(0, "HUT", &at, nullptr, nullptr, &IID_BuildingFactory, nullptr, 0, 1);
    ASSERT_NE(next, nullptr);
    // Both earlier occupants were added under ids chosen by the test, so no local id has been
    // drawn yet and the first one is still 1.
    EXPECT_EQ(next->GetNetID(), 1u);
}

TEST_F(WorldLifeTest, ServiceFindsFactoriesByExactNameAndAnswersItsIds) {
    cWorldService service(&host);
    EXPECT_EQ(service.FindOccupantFactory(0, "BUILDING"), &buildings);
    // The comparison is case-sensitive, and a null name finds nothing.
    EXPECT_EQ(service.FindOccupantFactory(0, "building"), nullptr);
    EXPECT_EQ(service.FindOccupantFactory(0, nullptr), nullptr);
    EXPECT_EQ(host.loader.listsOut, 0);
    void* out = nullptr;
    EXPECT_EQ(service.QueryInterface(IID_WorldService, &out), 1);
    // The world itself also answers to the occupant interface.
    EXPECT_EQ(service.GetWorld()->QueryInterface(IID_Occupant, &out), 1);
    EXPECT_EQ(service.QueryInterface(IID_FrontEnd, &out), 0);
    EXPECT_EQ(service.GetWorld()->GetWorldSize(), 1048576u);

    cWorldFactory factory(&host);
    EXPECT_EQ(factory.GetGUID(), CLSID_WorldFactory);
    cIWorldService* made = nullptr;
    ASSERT_TRUE(factory.Create(&made));
    // Create hands the service to the caller, who has to release it.
    made->Release();
}
