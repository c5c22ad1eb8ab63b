// The player's aircraft: the start point of the player's side, the choice checked against the
// occupant catalogue, the occupant made parked and handed to the local user, replaced while
// flying, and removed; and the roster's view of occupants and their status.
#include <cstring>
#include <map>
#include <memory>

#include "Include/OccupantStates.h"
#include "Include/cIMap.h"
#include "Plugins/FrontEnd/Model/ModeFlags.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"
#include "Plugins/FrontEnd/Model/PlayerCraft.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "tests/Plugins/FrontEnd/RosterMachines.h"
#include "tests/support/FrontEndKit.h"

namespace {

// Tests how the front end makes, replaces and removes the player's aircraft, and how the roster
// sees occupants, against a small fake world. A spawn takes its id from the machine's networker
// and its position from the map's route for a side; the world then makes an occupant that records
// what is done to it. The host passes the managers' requests on to one machine of the relay, so
// both work on the same registry, user and world. It must be set before the managers are created
// and stay until they are destroyed.
constexpr GUID kPlaneFactoryId = {0xAB, 1, 2, {3}};

class cCraftType : public cOccupantData {
  public:
    cCraftType(const char* folder, const char* name, const char* side) {
        std::strcpy(mFolder, folder);
        std::strcpy(mTypeName, name);
        mResourceRead = 1;
        mSide = side;
    }
    // The side is the one word a type answers to, and the match is exact. The Spitfire says yes to
    // "ALLIED" alone; a type with another word, such as the balloon's "NA", belongs to neither
    // side.
    bool IsType(const char* word) override { return mSide == word; }
    std::string mSide;
};

// Occupant and world refer to each other, so the occupant's Replace is defined further down, where
// the world's members are known.
class cCraftWorld;

class cCraftOccupant : public cFakeOccupant {
  public:
    // Points back to the world that owns this occupant; Replace needs it to make the new one
    // there.
    cCraftWorld* world = nullptr;
    uint32_t id = 0;
    uint32_t states = 0;
    bool shape = false, fpp = false;
    std::string typeName;
    cOccupantData* data = nullptr;
    cIOccupantFactory* factory = nullptr;
    int32_t updates = 0, creations = 0, removals = 0;

    uint32_t GetNetID() override { return id; }
    void SetFPP(bool on) override { fpp = on; }
    bool GetFPP() override { return fpp; }
    cIOccupantFactory* GetFactory() override { return factory; }
    void SetShapeDisplay(bool on) override { shape = on; }
    bool GetShapeDisplay() override { return shape; }
    // Switching off clears just the given bits and leaves the others: states 7 with bits 2 off
    // gives 5.
    void SetState(uint32_t bits, bool on) override { states = on ? states | bits : states & ~bits; }
    // True when at least one of the bits is set. Tests that need all of them compare the masked
    // states with the full mask instead.
    bool GetState(uint32_t bits) override { return (states & bits) != 0; }
    uint32_t GetStates() override { return states; }
    cOccupantData* GetOccupantData() override { return data; }
    void NotifyNetworkOfUpdate() override { ++updates; }
    void NotifyNetworkOfCreation() override { ++creations; }
    void NotifyNetworkOfRemove() override { ++removals; }
    cIOccupant* Replace(uint32_t netId, const char* factoryName, const char* type) override;
};

class cCraftWorld : public cFakeWorld {
  public:
    // Owns the occupants by net id. Erasing or overwriting an entry destroys its occupant, and raw
    // pointers to it are then no longer valid.
    std::map<uint32_t, std::unique_ptr<cCraftOccupant>> occupants;
    // Filled by CreateOccupant alone. A replacement goes straight to Make and adds no position.
    std::vector<sVector> createdAt;
    // Given to each new occupant whatever its type name, so a test that wants another side must
    // set the occupant's data itself.
    cOccupantData* typeData = nullptr;
    cIOccupantFactory* factory = nullptr;

    cCraftOccupant* Make(uint32_t id, const std::string& type) {
        auto made = std::make_unique<cCraftOccupant>();
        made->world = this;
        made->id = id;
        made->typeName = type;
        made->data = typeData;
        made->factory = factory;
        // Taken before the move, which leaves the unique pointer empty.
        cCraftOccupant* raw = made.get();
        occupants[id] = std::move(made);
        return raw;
    }
    cIOccupant* CreateOccupant(uint32_t, const char* type, const sVector* position, const sAspect*,
                               const sVector*, const GUID* first, const GUID*, uint32_t netId,
                               uint32_t) override {
        // Creation fails unless the caller passes the factory's own id, so a successful spawn also
        // shows that the right factory was found.
        if (!first || std::memcmp(first, &kPlaneFactoryId, sizeof(GUID)) != 0) return nullptr;
        createdAt.push_back(*position);
        return Make(netId, type);
    }
    cIOccupant* FindOccupant(uint32_t netId) override {
        auto found = occupants.find(netId);
        return found == occupants.end() ? nullptr : found->second.get();
    }
    bool RemoveOccupant(uint32_t netId) override { return occupants.erase(netId) != 0; }
};

// The new occupant gets its own entry under the given id. If that differs from the old id, the old
// occupant stays in the world until it is removed.
cIOccupant* cCraftOccupant::Replace(uint32_t netId, const char*, const char* type) {
    return world->Make(netId, type);
}

class cCraftWorldService : public cFakeWorldService {
  public:
    cIWorld* world = nullptr;
    cIWorld* GetWorld() override { return world; }
};

class cCraftMap : public cFakeMap {
  public:
    std::map<std::string, std::vector<sRoutePoint>> routes;
    // Looking up an unknown name adds an empty route, so its length is 0 and each of its points is
    // null.
    int32_t GetRouteLength(const char* name) override { return int32_t(routes[name].size()); }
    sRoutePoint* GetRoutePoint(const char* name, int32_t index) override {
        auto& route = routes[name];
        return index >= 0 && index < int32_t(route.size()) ? &route[size_t(index)] : nullptr;
    }
};

class cCraftFactory : public cFakeOccupantFactory {
  public:
    std::vector<cOccupantData*> types;
    GUID GetIIDGUID() override { return kPlaneFactoryId; }
    const char* GetName() override { return "AIRCRAFT"; }
    // Lends the factory's own array, which the caller must not free. The host's list of types is
    // different: it is allocated for each call.
    cOccupantData** GetOccupantDataList(int32_t* count) override {
        *count = int32_t(types.size());
        return types.data();
    }
};

// One machine whose host is also the module's host, so the front end's managers reach it.
class cCraftHost : public cFrontEndHost {
  public:
    // Must be set before the managers use this host, as the getters below follow it without a
    // check.
    cMachineHost* machine = nullptr;
    std::vector<cOccupantData*> types;
    cINetPlayerRegistry* GetNetPlayerRegistry() override { return machine->registry; }
    cINetworker* GetNetworker() override { return machine->networker; }
    cILocalUser* GetLocalUser() override { return machine->user; }
    int32_t GetLocalUserId() override { return machine->GetLocalUserId(); }
    cIWorldService* GetWorldService() override { return machine->worldService; }
    cIMap* GetMap() override { return machine->map; }
    cIOccupant* GetPlayerOccupant() override { return machine->GetPlayerOccupant(); }
    cIOccupantFactory** GetFlyableFactories(int32_t* count) override {
        return machine->GetFlyableFactories(count);
    }
    cOccupantData** GetOccupantTypes(int32_t* count) override {
        *count = int32_t(types.size());
        // One entry more than there are types, all starting as null, so the list also ends in a
        // null: two types give three entries. The caller hands the array back through
        // FreeOccupantTypes.
        auto** array = new cOccupantData* [types.size() + 1] {};
        std::copy(types.begin(), types.end(), array);
        return array;
    }
    // The cast restores the type the array was allocated with, which delete[] needs. The types
    // themselves are not owned and stay.
    void FreeOccupantTypes(void* array) override { delete[] static_cast<cOccupantData**>(array); }
};

class PlayerCraftTest : public ::testing::Test {
  protected:
    PlayerCraftTest() {
        // Stops the clock at a fixed time, so results do not depend on how fast the test runs.
        clock_set_manual_ms(1000);
        mRelay.Join(1, "ALICE");
        sMachine& me = mRelay.At(1);
        mWorld.typeData = &mSpitfire;
        mWorld.factory = &mFactory;
        mService.world = &mWorld;
        me.host.worldService = &mService;
        me.host.map = &mMap;
        mFactory.types = {&mSpitfire, &mZero};
        me.host.flyable = {&mFactory};
        mHost.machine = &me.host;
        mHost.types = {&mSpitfire, &mZero};
        // The x values tell the points apart: positive for the Allied list, negative for the Axis
        // one, so the sign alone shows which list was used.
        mMap.routes["ALLIED"] = {{{1, 0, 0}, {}}, {{2, 0, 0}, {}}, {{3, 0, 0}, {}}};
        mMap.routes["AXIS"] = {{{-1, 0, 0}, {}}};
        SetHost(&mHost);
        cOccupantCatalog::CreateInstance();
        cPlayerCraft::CreateInstance();
        cRoster::CreateInstance();
        cModeFlags::CreateInstance();
        mCraft = cPlayerCraft::Instance();
        mRoster = cRoster::Instance();
    }
    // Takes the managers down in reverse order while the host and world are still alive, since
    // members are destroyed only after this body. The real clock is restored for the tests that
    // follow.
    ~PlayerCraftTest() override {
        cModeFlags::DestroyInstance();
        cRoster::DestroyInstance();
        cPlayerCraft::DestroyInstance();
        cOccupantCatalog::DestroyInstance();
        SetHost(nullptr);
        clock_use_real();
    }
    sMachine& Me() { return mRelay.At(1); }

    cRelay mRelay;
    // The types are declared before the world and so outlive it; its occupants point to them.
    cCraftType mSpitfire{"Planes\\Spit", "SPITFIRE", "ALLIED"};
    cCraftType mZero{"Planes\\Zero", "ZERO", "AXIS"};
    cCraftWorld mWorld;
    cCraftWorldService mService;
    cCraftMap mMap;
    cCraftFactory mFactory;
    cCraftHost mHost;
    cPlayerCraft* mCraft = nullptr;
    cRoster* mRoster = nullptr;
};

TEST_F(PlayerCraftTest, TheStartPointFollowsTheNewId) {
    // The rows fit the id divided by 10000, modulo the three points. 20000 and 29999 give 2, the
    // third point; 30000 gives 0, the first; 40000 gives 4 modulo 3, the second.
    const struct {
        uint32_t id;
        int32_t x;
    } kCases[] = {{20000, 3}, {29999, 3}, {30000, 1}, {40000, 2}};
    for (const auto& c : kCases) {
        Me().networker.nextObjectId = c.id;
        int32_t made = 0;
        ASSERT_TRUE(mRoster->SpawnPlayerOccupant(0, "Planes\\Spit", "SPITFIRE", &made));
        EXPECT_EQ(made, int32_t(c.id));
        EXPECT_EQ(mWorld.createdAt.back().x, c.x);
    }
    // No side: the type's own side names the list.
    ASSERT_TRUE(mRoster->SpawnPlayerOccupant(-1, "Planes\\Spit", "SPITFIRE", nullptr));
    // The id is not set for this spawn, so just the sign is checked. The Axis list below has a
    // single point, which makes its x exact.
    EXPECT_GT(mWorld.createdAt.back().x, 0);
    ASSERT_TRUE(mRoster->SpawnPlayerOccupant(-1, "Planes\\Zero", "ZERO", nullptr));
    EXPECT_EQ(mWorld.createdAt.back().x, -1);
    EXPECT_FALSE(mRoster->SpawnPlayerOccupant(-1, "Planes\\Nope", "NOPE", nullptr));
}

// A refused choice leaves the earlier one in place, still confirmed. An unchecked one is accepted
// but replaces it unconfirmed, even though the Zero is in the catalogue.
TEST_F(PlayerCraftTest, ACheckedChoiceMustBeInTheCatalogue) {
    ASSERT_TRUE(mCraft->Choose(true, "Planes\\Spit", "SPITFIRE"));
    EXPECT_FALSE(mCraft->Choose(true, "Planes\\Spit", "HURRICANE"));
    EXPECT_TRUE(mCraft->IsChosen());
    EXPECT_EQ(mCraft->TypeName(), "SPITFIRE");
    EXPECT_TRUE(mCraft->Choose(false, "Planes\\Zero", "ZERO"));  // unchecked: not confirmed
    EXPECT_FALSE(mCraft->IsChosen());
}

TEST_F(PlayerCraftTest, TheOccupantIsMadeParkedAndHandedToTheUser) {
    ASSERT_TRUE(mCraft->Choose(true, "Planes\\Spit", "SPITFIRE"));
    Me().networker.nextObjectId = 20000;
    EXPECT_TRUE(mCraft->ApplyChoice());
    ASSERT_TRUE(mCraft->HasOccupant());
    cCraftOccupant* craft = mWorld.occupants.at(20000).get();
    // Compares with the full mask, because a plain non-zero test would pass with only some of the
    // parked bits set.
    EXPECT_EQ(craft->states & kParkedStates, kParkedStates);
    EXPECT_EQ(Me().user.occupant, craft);
    EXPECT_EQ(Me().user.chosenType, "SPITFIRE");
    EXPECT_FALSE(craft->fpp);
    EXPECT_TRUE(craft->shape);
    EXPECT_EQ(craft->creations, 1);
    // The local player's record names the occupant: the roster sees it parked.
    Me().registry.GetPlayer(1)->occupantNetId = 20000;
    bool parked = false;
    EXPECT_TRUE(mRoster->IsLocalOccupantParked(&parked));
    EXPECT_TRUE(parked);
    uint32_t status = 0;
    EXPECT_TRUE(mRoster->GetPlayerStatus(1, &status));
    // All bits of 0x7000 must be set; the others are left open.
    EXPECT_EQ(status & 0x7000u, 0x7000u);
    // The flight screen lets it go; a new choice while flying stays active.
    mCraft->ClearOccupantState();
    EXPECT_EQ(craft->states & kParkedStates, 0u);
    EXPECT_TRUE(craft->shape);
    cFakeGame game;  // a choice is made into an occupant only while a game runs
    mHost.game = &game;
    ASSERT_TRUE(mCraft->Choose(true, "Planes\\Zero", "ZERO"));
    // The game is a local object needed just for the choice, so the host lets go of it at once.
    mHost.game = nullptr;
    EXPECT_TRUE(mCraft->HasOccupant());
    EXPECT_NE(mCraft->OccupantId(), 20000);
    // The replacement has a new id and must be looked up again; the earlier pointer refers to the
    // aircraft it replaced.
    cCraftOccupant* replaced = mWorld.occupants.at(uint32_t(mCraft->OccupantId())).get();
    EXPECT_EQ(replaced->typeName, "ZERO");
    // The old aircraft was no longer parked when it was replaced, and the new one must not be
    // parked either.
    EXPECT_EQ(replaced->states & kParkedStates, 0u);
    EXPECT_FALSE(replaced->fpp) << "the view of the aircraft it replaced";
}

TEST_F(PlayerCraftTest, RemovingTakesTheOccupantOutOrOnlyForgetsIt) {
    ASSERT_TRUE(mCraft->Choose(true, "Planes\\Spit", "SPITFIRE"));
    mCraft->ApplyChoice();
    ASSERT_TRUE(mCraft->HasOccupant());
    // Kept before the removal, because the craft forgets its occupant there and the id is still
    // needed to search the world.
    const uint32_t id = uint32_t(mCraft->OccupantId());
    EXPECT_TRUE(mCraft->RemoveCraftOccupant());
    EXPECT_EQ(mWorld.occupants.count(id), 0u);
    EXPECT_EQ(Me().user.occupant, nullptr);
    EXPECT_FALSE(mCraft->HasOccupant());
    // Gone from the world before it was removed: only the stored occupant is forgotten.
    mCraft->ApplyChoice();
    ASSERT_TRUE(mCraft->HasOccupant());
    // Empties the world without telling the craft, which still believes it has an occupant.
    mWorld.occupants.clear();
    EXPECT_TRUE(mCraft->RemoveCraftOccupant());
    EXPECT_FALSE(mCraft->HasOccupant());
    // A non-null marker that is never followed. Finding null afterwards proves that the call wrote
    // the result, and it returns true even without an occupant.
    cIOccupant* occupant = reinterpret_cast<cIOccupant*>(1);
    EXPECT_TRUE(mCraft->GetOccupant(&occupant));
    EXPECT_EQ(occupant, nullptr);
}

TEST_F(PlayerCraftTest, OccupantsBelongToTheirOwnersSide) {
    bool done = false;
    mRoster->JoinSide(0, &done);
    mWorld.Make(500, "SPITFIRE");
    cCraftOccupant* enemy = mWorld.Make(600, "ZERO");
    // Make gave it the Spitfire's data like the others, so without this line it would count as
    // Allied despite its name.
    enemy->data = &mZero;
    cCraftOccupant* neutral = mWorld.Make(700, "BALLOON");
    cCraftType balloon("B", "BALLOON", "NA");
    neutral->data = &balloon;
    Me().registry.GetPlayer(1)->occupantNetId = 500;
    const struct {
        int32_t id, side;
        bool onLocalSide;
    } kCases[] = {{500, 0, true}, {600, 1, false}, {700, -1, false}};
    for (const auto& c : kCases) {
        // Starts with a value no case expects, and the flag below with the opposite of the
        // expected one, so a call that writes nothing fails the check.
        int32_t side = 9;
        bool on = !c.onLocalSide;
        EXPECT_TRUE(mRoster->GetOccupantSide(c.id, &side));
        EXPECT_EQ(side, c.side);
        EXPECT_TRUE(mRoster->IsOnLocalSide(c.id, &on));
        EXPECT_EQ(on, c.onLocalSide);
    }
    bool found = false;
    int32_t owner = 0;
    EXPECT_TRUE(mRoster->FindPlayerByOccupant(500, &found, &owner));
    EXPECT_EQ(owner, 1);
    // No occupant in the world counts as dead.
    Me().registry.GetPlayer(1)->occupantNetId = 999;
    uint32_t status = 0;
    EXPECT_TRUE(mRoster->GetPlayerStatus(1, &status));
    // The whole status is compared here, not a mask, so no other bit may be set along with 0x80.
    EXPECT_EQ(status, 0x80u);
}

}  // namespace
