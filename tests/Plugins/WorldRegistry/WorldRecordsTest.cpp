// Occupants made and moved by network records, and two registries kept in step over the
// single-player networker.
#include <cstring>
#include <memory>

#include "Plugins/Network/LinkLocal/SoloNetworker.h"
#include "Plugins/Network/NetCommon/NetObject.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "tests/Plugins/WorldRegistry/WorldFixture.h"

namespace {

constexpr uint32_t kLocalUser = 1;
constexpr uint32_t kOtherUser = 2;

// An occupant of the library's own class, set up as a plug-in's constructor would.
class cRecordOccupant : public cOccupant {
  public:
    // Fills the members that the library class works with. The mission file is set for every
    // occupant, so a test can tell whether the registry cleared it afterwards.
    cRecordOccupant(cISimHost* host, cOccupantData* data, cIOccupantFactory* factory,
                    cIWorld* world) {
        mHost = host;
        mData = data;
        mFactory = factory;
        mWorld = world;
        mNetworker = host->GetNetworker();
        mLocalUserID = uint32_t(host->GetLocalUserId());
        std::strcpy(mMissionFile, "PATROL.MIS");
    }
};

class cRecordFactory : public cFakeOccupantFactory {
  public:
    // Answers both to the building id, by which the records ask for it, and to the general
    // occupant factory id. The type name is the one that Create and GetOccupantData accept.
    cRecordFactory(cISimHost* host) : mHost(host) {
        AnswerAs(IID_BuildingFactory, this);
        AnswerAs(IID_OccupantFactory, this);
        data.mResourceRead = 1;
        std::strcpy(data.mTypeName, "NETHUT");
    }
    bool Create(cIOccupant** out, const char* typeName) override {
        // An unknown type is refused without touching the output pointer, which gives the registry
        // a factory that answers the id but cannot make the occupant.
        if (std::strcmp(typeName, "NETHUT") != 0) return false;
        *out = new cRecordOccupant(mHost, &data, this, world);
        return true;
    }
    GUID GetIIDGUID() override { return IID_BuildingFactory; }
    cOccupantData* GetOccupantData(const char* typeName) override {
        return std::strcmp(typeName, "NETHUT") == 0 ? &data : nullptr;
    }

    // Shared by every occupant this factory makes, since they receive its address and not a copy;
    // the factory must therefore outlive them.
    cOccupantData data;
    // Copied into each new occupant, so it must be set before the first creation. It cannot be a
    // constructor argument because the world is built later.
    cIWorld* world = nullptr;

  private:
    cISimHost* mHost;
};

class WorldRecordsTest : public WorldFixture {
  protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The fixture's building factory answers the same id, so this one goes to the front of the
        // list to be asked first.
        host.loader.plugins.insert(host.loader.plugins.begin(), &factory);
        factory.world = world.get();
    }
    // A record as a sender fills it: id, owner, both factory ids, position and rotation.
    cNetObject Record(uint32_t netId, uint32_t owner) {
        // Velocity, states and parent are left unset. The registry tells an unset field from one
        // set to zero, so a test adds just the fields it is about.
        cNetObject record;
        record.Header().netId = netId;
        record.Header().ownerId = owner;
        record.Header().factoryFirst = IID_BuildingFactory;
        record.Header().factorySecond = IID_BuildingFactory;
        record.SetTypeName("NETHUT");
        record.SetPosition(1000, 2000, 3000);
        record.SetRotation(10, 20, 30);
        return record;
    }
    cOccupant* Make(cNetObject& record) {
        // The cast yields null for a refused record as well as for an occupant of another class,
        // so callers can check for either with one comparison.
        return dynamic_cast<cOccupant*>(world->CreateFromRecord("NETHUT", 0, &record));
    }

    cRecordFactory factory{&host};
};

}  // namespace

TEST_F(WorldRecordsTest, CreationTakesTheRecordsFieldsButNotItsVelocity) {
    cNetObject record = Record(500, kOtherUser);
    record.SetVelocity(7, 8, 9);
    record.SetParentID(77);  // without state flags it is no child
    cOccupant* made = Make(record);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mNetID, 500u);
    EXPECT_EQ(made->mUserID, kOtherUser);
    EXPECT_EQ(made->mPosition, (sVector{1000, 2000, 3000}));
    EXPECT_EQ(made->mRotation, (sAspect{10, 20, 30}));
    EXPECT_EQ(made->mVelocity, (sVector{0, 0, 0}));
    EXPECT_EQ(made->mStates, 0u);
    // The parent id is stored even though the occupant is not attached to anyone.
    EXPECT_EQ(made->mParentID, 77u);
    EXPECT_STREQ(made->mMissionFile, "");  // owned elsewhere: runs no mission here
    EXPECT_EQ(world->FindOccupant(500), made);

    cNetObject own = Record(501, kLocalUser);
    cOccupant* mine = Make(own);
    ASSERT_NE(mine, nullptr);
    EXPECT_STREQ(mine->mMissionFile, "PATROL.MIS");
}

TEST_F(WorldRecordsTest, RefusedRecordsCreateNothing) {
    // Each case changes a fresh record that would be accepted as it stands, so a refusal can only
    // come from the change.
    const struct {
        const char* why;
        void (*spoil)(cNetObject*);
    } kCases[] = {
        {"second factory id all zero", [](cNetObject* r) { r->Header().factorySecond = {}; }},
        {"no factory answers",
         [](cNetObject* r) {
             r->Header().factoryFirst = IID_ShipFactory;
             r->Header().factorySecond = IID_ShipFactory;
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cNetObject record = Record(600, kOtherUser);
        c.spoil(&record);
        EXPECT_EQ(Make(record), nullptr);
        EXPECT_FALSE(world->Contains(600));
    }
    EXPECT_EQ(world->CreateFromRecord("NETHUT", 0, nullptr), nullptr);
    cNetObject unknownType = Record(601, kOtherUser);
    EXPECT_EQ(world->CreateFromRecord("NOSUCH", 0, &unknownType), nullptr);
}

TEST_F(WorldRecordsTest, ANewOccupantsFirstCollisionSweepStartsWhereItIsPlaced) {
    // For each way of making an occupant, another one half-way between where a fresh
    // occupant's sweep start lies and where the registry places it: a sweep from the old
    // start would strike it on the way in.
    const sVector made = {20001, 20001, 20001}, between = {5001, 5001, 5001};
    // Half-way means a fresh sweep start at -9999 on each axis: (-9999 + 20001) / 2 = 5001 and
    // (-9999 + 80001) / 2 = 35001. The two placements differ in z, so each way of creating has its
    // own obstacle.
    const sVector recorded = {20001, 20001, 80001}, betweenRecorded = {5001, 5001, 35001};
    // The obstacles must be registered before the sweeps are tried, or there would be nothing to
    // strike and the test would pass without proving anything.
    for (const auto& [id, at] : {std::pair{900u, between}, std::pair{901u, betweenRecorded}}) {
        ASSERT_NE(world->CreateOccupant(0, "NETHUT", &at, nullptr, nullptr, &IID_BuildingFactory,
                                        nullptr, id, kLocalUser),
                  nullptr);
    }
    cNetObject record = Record(903, kOtherUser);
    record.SetPosition(recorded.x, recorded.y, recorded.z);
    const struct {
        const char* how;
        cOccupant* occupant;
        sVector placed;
    } kCases[] = {
        {"made here",
         dynamic_cast<cOccupant*>(world->CreateOccupant(
             0, "NETHUT", &made, nullptr, nullptr, &IID_BuildingFactory, nullptr, 902, kLocalUser)),
         made},
        {"made from a record", Make(record), recorded},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.how);
        ASSERT_NE(c.occupant, nullptr);
        EXPECT_EQ(c.occupant->mPreviousPosition, c.placed);
        // With the start at the placement the segment shrinks to a point. The occupant itself
        // stands on that point, so its own id is passed to keep it out of the result.
        EXPECT_EQ(world->FindOnSegment(&c.occupant->mPreviousPosition,
                                       &c.occupant->mLastSeenPosition, 1.0f, c.occupant->mNetID),
                  nullptr);
    }
}

TEST_F(WorldRecordsTest, ChildrenAttachToTheirParentUpToTen) {
    cNetObject parentRecord = Record(700, kOtherUser);
    cOccupant* parent = Make(parentRecord);
    ASSERT_NE(parent, nullptr);
    // Eleven children for ten places: n from 0 to 9 fills the array in order of creation, and n =
    // 10 finds it full.
    for (uint32_t n = 0; n < 11; ++n) {
        cNetObject child = Record(710 + n, kOtherUser);
        // The state flag is what makes the record a child; a parent id alone is stored but
        // attaches nothing.
        child.SetStates(kOccChild);
        child.SetParentID(700);
        cOccupant* made = Make(child);
        // Creation returns the pointer even for the child that finds no place, so a non-null
        // result does not prove that the occupant is still registered.
        ASSERT_NE(made, nullptr);
        if (n < 10) {
            EXPECT_EQ(parent->mChildren[n], made);
            // For an attached child the position and rotation in the record are taken as offsets
            // from the parent.
            EXPECT_EQ(made->mPosOffset, (sVector{1000, 2000, 3000}));
            EXPECT_EQ(made->mAngOffset, (sAspect{10, 20, 30}));
        } else {
            EXPECT_FALSE(world->Contains(710 + n));  // the eleventh goes at once
        }
    }
    EXPECT_EQ(parent->mChildCount, 10);
    // A child of an unknown parent is made but left alone.
    cNetObject orphan = Record(799, kOtherUser);
    orphan.SetStates(kOccChild);
    orphan.SetParentID(12345);
    EXPECT_NE(Make(orphan), nullptr);
}

TEST_F(WorldRecordsTest, UpdatesFollowTheirFlagsAndOnlyTheOwnerMayUpdate) {
    cNetObject create = Record(800, kOtherUser);
    cOccupant* occupant = Make(create);
    ASSERT_NE(occupant, nullptr);
    // The starting point for the two updates below: at 6000 the difference is 1000 ms and the
    // stored time stays, at 6001 it is 1001 ms and the time is replaced.
    occupant->mLastUpdateSent = 5000;

    cNetObject update = Record(800, kOtherUser);
    update.SetVelocity(0, 0, 100);
    update.SetAngularVelocity(1, 2, 3);
    update.SetStates(kOccHidden);
    ASSERT_TRUE(world->UpdateFromRecord(6000, &update));  // exactly 1000 ms: kept
    EXPECT_EQ(occupant->mLastUpdateSent, 5000u);
    EXPECT_EQ(occupant->mVelocity, (sVector{0, 0, 100}));
    EXPECT_EQ(occupant->mAngularVelocity[2], 3);
    EXPECT_FALSE(occupant->mShapeDisplay);

    cNetObject shown = Record(800, kOtherUser);
    // Setting the states to zero is not the same as leaving them out: it clears the hidden flag,
    // and the shape is displayed again.
    shown.SetStates(0);
    shown.SetPosition(1, 2, 3);
    ASSERT_TRUE(world->UpdateFromRecord(6001, &shown));
    EXPECT_EQ(occupant->mLastUpdateSent, 6001u);
    EXPECT_TRUE(occupant->mShapeDisplay);
    EXPECT_EQ(occupant->mPosition, (sVector{1, 2, 3}));

    // Without state flags the flags already held decide; a child's update moves its offsets.
    occupant->mStates = kOccChild | kOccHidden;
    cNetObject childMove = Record(800, kOtherUser);
    childMove.SetPosition(4, 5, 6);
    ASSERT_TRUE(world->UpdateFromRecord(0, &childMove));
    // The record carries no states, so the child flag already held sends the position to the
    // offset and leaves mPosition as the previous update set it. The held hidden flag also
    // switches the display off again.
    EXPECT_EQ(occupant->mPosOffset, (sVector{4, 5, 6}));
    EXPECT_EQ(occupant->mPosition, (sVector{1, 2, 3}));
    EXPECT_FALSE(occupant->mShapeDisplay);

    // A record that claims another owner, or names nobody, changes nothing.
    cNetObject forged = Record(800, 3);
    forged.SetPosition(9, 9, 9);
    forged.SetStates(0);
    EXPECT_FALSE(world->UpdateFromRecord(0, &forged));
    EXPECT_FALSE(world->ApplyRecordStates(0, &forged));
    EXPECT_EQ(occupant->mPosOffset, (sVector{4, 5, 6}));
    EXPECT_EQ(occupant->mStates, kOccChild | kOccHidden);
    cNetObject nobody = Record(801, kOtherUser);
    EXPECT_FALSE(world->UpdateFromRecord(0, &nobody));
    EXPECT_FALSE(world->UpdateFromRecord(0, nullptr));

    cNetObject statesOnly = Record(800, kOtherUser);
    statesOnly.SetStates(kOccOnFire);
    EXPECT_TRUE(world->ApplyRecordStates(0, &statesOnly));
    // The new states replace the old ones instead of being merged with them: the child and hidden
    // flags are gone.
    EXPECT_EQ(occupant->mStates, kOccOnFire);
}

namespace {

// The single-player networker wired to a second machine's registry: what one machine's
// occupants send, the other's registry receives as the host's sink hands it on.
class cLoopNetworker : public cSoloNetworker {
  public:
    int32_t Create(uint32_t time, cNetObject* object) override {
        // The base networker does its own work first, then the record reaches the peer within the
        // same call, so a test can look at the other registry as soon as the send returns.
        cSoloNetworker::Create(time, object);
        Deliver(time, object);
        return 0;
    }
    int32_t Update(uint32_t time, cNetObject* object, bool guaranteed) override {
        cSoloNetworker::Update(time, object, guaranteed);
        Deliver(time, object);
        return 0;
    }
    cIWorld* peer = nullptr;

  private:
    void Deliver(uint32_t time, cNetObject* object) {
        // As the wire carries it: the block, rebuilt on the other side.
        std::unique_ptr<cNetObject> copy = cNetObject::FromBlock(object->Block());
        // A failed assertion returns from this function alone, which is why it returns void; the
        // send itself goes on.
        ASSERT_NE(copy, nullptr);
        const uint32_t id = copy->Header().netId;
        // The receiving side decides by id whether to create or update, whichever call the record
        // came from. An update for an unknown id therefore creates the occupant.
        if (peer->Contains(id)) {
            peer->UpdateFromRecord(time, copy.get());
        } else {
            // The rebuilt record is destroyed when this function ends, so the receiving registry
            // must take what it needs during the call.
            peer->CreateFromRecord(std::string(copy->TypeName()).c_str(), time, copy.get());
        }
    }
};

class cRemovalSink : public cFakeNetEventSink {
  public:
    // Creations and updates go straight to the peer through Deliver; removals come this way,
    // through the networker's event sink.
    void OnObjectRemoved(uint32_t netId) override { peer->RemoveOccupant(netId); }
    cIWorld* peer = nullptr;
};

class cLoopHost : public cWorldHost {
  public:
    // Occupants take their networker from the host when they are constructed, so this override
    // routes their traffic through the loop.
    cINetworker* GetNetworker() override { return &link; }
    cLoopNetworker link;
};

}  // namespace

TEST(WorldLoopBackTest, TwoRegistriesAgreeOnCreationUpdatesAndRemoval) {
    // A manual clock makes the elapsed times in this test exact.
    clock_set_manual_ms(10000);
    std::vector<std::string> log;
    cLoopHost hostA, hostB;
    // Makes user 1, who owns the occupant, a remote user on the second machine.
    hostB.localUserId = 2;
    // One factory for each machine, because a factory passes a single world pointer to its
    // occupants.
    cRecordFactory factoryA(&hostA), factoryB(&hostB);
    hostA.loader.plugins.push_back(&factoryA);
    hostB.loader.plugins.push_back(&factoryB);
    // Worlds are given up through Release instead of delete. They are declared after the hosts and
    // factories, so they go first, while the factories and the data their occupants point to still
    // exist.
    auto release = [](cWorld* w) { w->Release(); };
    std::unique_ptr<cWorld, decltype(release)> worldA(new cWorld(&hostA, 1048576, 128), release);
    std::unique_ptr<cWorld, decltype(release)> worldB(new cWorld(&hostB, 1048576, 128), release);
    factoryA.world = worldA.get();
    factoryB.world = worldB.get();
    cRemovalSink sink;
    sink.peer = worldB.get();
    ASSERT_EQ(hostA.link.Init(&sink, 0, nullptr), 0);
    // Traffic runs one way, from A to B. The second link has no peer, so nothing may be sent
    // through it: Deliver would call through a null pointer.
    hostA.link.peer = worldB.get();

    const sVector at = {5 << 23, 1000, 6 << 23};
    const sAspect turn = {0, 4000, 0};
    cIOccupant* original = worldA->CreateOccupant(0, "NETHUT", &at, &turn, nullptr,
                                                  &IID_BuildingFactory, nullptr, 4321, 1);
    ASSERT_NE(original, nullptr);
    // The announcement passes through the first link, whose Deliver creates the copy in the second
    // registry before this call returns.
    original->NotifyNetworkOfCreation();
    auto* copy = dynamic_cast<cOccupant*>(worldB->FindOccupant(4321));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mUserID, 1u);
    EXPECT_EQ(copy->mPosition, at);
    EXPECT_EQ(copy->mRotation, turn);
    uint32_t count = 0;
    uint32_t* near = worldB->FindInRadius(&count, &at, 0.0f);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(near[0], 4321u);
    // The list belongs to the registry that handed it out and must go back to it.
    worldB->FreeOccupantList(near);

    auto* base = static_cast<cOccupant*>(original);
    // Written straight into the original, so the copy can learn of the change only through the
    // update sent below.
    base->mPosition = {at.x + 5000, at.y, at.z};
    base->mVelocity = {0, 0, 2048};
    clock_advance_ms(1500);
    original->NotifyNetworkOfUpdate();
    EXPECT_EQ(copy->mPosition, base->mPosition);
    EXPECT_EQ(copy->mVelocity, base->mVelocity);

    original->NotifyNetworkOfRemove();
    // The sink points at the second registry alone, so the original's disappearance here is not
    // the sink's doing.
    EXPECT_FALSE(worldA->Contains(4321));
    EXPECT_FALSE(worldB->Contains(4321));
    // The link was given the addresses of the sink and of the second world, so it is shut down
    // while both still exist.
    hostA.link.Shutdown();
    // The manual clock would otherwise stay in force for tests that run later in the same process.
    clock_use_real();
}
