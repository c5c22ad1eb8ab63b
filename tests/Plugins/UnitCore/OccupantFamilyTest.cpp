// Children carried by a parent, an occupant replaced by another, what a dying occupant leaves
// behind, and the restart beside another player.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Plugins/UnitCore/OccupantHost.h"

namespace {

// Keeps the pointers in call order and takes no reference, so they serve for comparing and do not
// keep an occupant alive.
class cRecordingLocalUser : public cFakeLocalUser {
  public:
    void SetPlayerOccupant(cIOccupant* occupant) override { given.push_back(occupant); }
    void HandOverOccupant(cIOccupant* occupant) override { handedBack.push_back(occupant); }
    std::vector<cIOccupant*> given, handedBack;
};

class OccupantFamilyTest : public OccupantTest {
  protected:
    // Set before a test body runs, so what Create makes is also logged in host.world.created. That
    // is why the counts below include the parent.
    OccupantFamilyTest() { CreateThroughWorld(); }

    // A type of its own folder, known to the world by its name and made by a factory that
    // the host (and the map) find under factoryName.
    cOccupantData* WorldType(const std::string& name, cOccWriter lines,
                             const char* factoryName = "PARTS", const char* family = "BUILDING") {
        lines.Whole("HIT POINTS TO FAILURE: ", 40);
        // MakeType has to come first: it leaves the new type's factory at the back of factories,
        // where the next lines pick it up. A second type under the same factoryName replaces the
        // earlier entry, while the world still finds both types by name through worldTypes.
        cOccupantData* type = MakeType(name, lines, family);
        worldTypes[name] = type;
        host.namedFactories[factoryName] = factories.back().get();
        map.factories[factoryName] = factories.back().get();
        return type;
    }
    // Offsets are in metres and become 1024 world units each: yM = 2 turns into 2048 and zM = 10
    // into 10240.
    static sOccChild ChildLine(const char* factory, double zM) {
        sOccChild child;
        child.factory = factory;
        child.type = "TURRET";
        child.yM = 2;
        child.zM = zM;
        return child;
    }
};

}  // namespace

TEST_F(OccupantFamilyTest, ChildrenAreMadeFollowTheirParentAndLeaveWithIt) {
    WorldType("TURRET", cOccWriter().Type("GROUND"));
    cOccWriter carrier;
    // The line without a factory stands between two good ones, to show that a failure neither
    // stops the later lines nor shifts their slots.
    carrier.Type("NAVAL").Child(ChildLine("PARTS", 10)).Child(ChildLine("NOSUCH", 0));
    carrier.Child(ChildLine("PARTS", -10));
    WorldType("CARRIER", carrier);
    cOccupant* parent = Create("CARRIER", 100, {50000, 0, 80000});
    ASSERT_NE(parent, nullptr);

    parent->Update();  // loads the children, then announces
    ASSERT_EQ(host.world.created.size(), 3u) << "the line without a factory makes nothing";
    EXPECT_NE(parent->mChildren[0], nullptr);
    EXPECT_EQ(parent->mChildren[1], nullptr);
    ASSERT_NE(parent->mChildren[2], nullptr);
    // The count includes the empty slot 1, so a slot's index still matches its line in the type.
    // Code that walks the children has to expect null entries.
    EXPECT_EQ(parent->mChildCount, 3);
    // Entry 0 is the carrier, so entry 1 is the first turret, with the first id the networker
    // gives out, 5000. Its z is 80000 + 10 * 1024 = 90240.
    const auto& made = host.world.created[1];
    EXPECT_EQ(made.type, "TURRET");
    EXPECT_EQ(made.netId, 5000u);
    EXPECT_EQ(made.position.z, 80000 + 10240);
    auto* child = dynamic_cast<cOccupant*>(parent->mChildren[0]);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->mStates & kOccChild);
    EXPECT_EQ(child->mParentID, 100u);
    EXPECT_TRUE(child->mAttached);
    EXPECT_EQ(child->mPosOffset.z, 10240);

    // It rides on the parent's drawn copy: moved with it, turned with it.
    parent->mLastSeenPosition = {60000, 1000, 90000};
    child->UpdateAsChild();
    EXPECT_EQ(child->mLastSeenPosition.x, 60000);
    // The engine's fixed-point turn rounds by a unit or so.
    EXPECT_NEAR(child->mLastSeenPosition.y, 1000 + 2048, 2);
    EXPECT_NEAR(child->mLastSeenPosition.z, 90000 + 10240, 2);
    // The child's own position is set along with the drawn one, so the two do not drift apart
    // while it is carried.
    EXPECT_EQ(child->mPosition.z, child->mLastSeenPosition.z);
    parent->mLastSeenRotation = {0, 32760, 0};  // half a turn
    // A full turn is 65520 units. The matrix is rebuilt by hand here so that it agrees with the
    // new angles before the child uses them.
    host.MatrixFromAngles(&parent->mTransform, &parent->mLastSeenRotation);
    child->UpdateAsChild();
    EXPECT_NEAR(child->mLastSeenPosition.z, 90000 - 10240, 8);
    // Headings wrap, so the error is taken the short way round: a heading of -32750 differs by
    // 65510, which is really 10 units.
    int32_t turned = std::abs(child->mLastSeenRotation.heading - 32760) % 65520;
    EXPECT_LE(std::min(turned, 65520 - turned), 16);

    // A child whose parent is not in the world stays where it is.
    cTestOccupant orphan(&host, worldTypes["TURRET"], 300, 1);
    orphan.mParentID = 999;
    orphan.mLastSeenPosition = {7, 8, 9};
    orphan.UpdateAsChild();
    EXPECT_EQ(orphan.mLastSeenPosition.x, 7);
    EXPECT_EQ(orphan.mParent, nullptr);

    // The parent dies: its children die with it and everything is let go exactly once.
    parent->mStates |= kOccDead;
    parent->Update();
    EXPECT_TRUE(child->mStates & kOccDead);
    host.world.ReleaseRemoved();  // the parent lets its children go; they leave the world
    // A second pass is needed because the children leave as a result of the parent going in the
    // first.
    host.world.ReleaseRemoved();
    // Counts how often each occupant ended: a 2 would mean a reference released twice, a missing
    // id one that was never given back.
    EXPECT_EQ(ended, (std::map<uint32_t, int>{{100, 1}, {5000, 1}, {5001, 1}}));
    EXPECT_EQ(host.world.removals, (std::vector<uint32_t>{100, 5000, 5001}));
}

TEST_F(OccupantFamilyTest, AChildTheWorldWillNotMakeIsNotAskedForEveryFrame) {
    cOccWriter carrier;
    // Here the factory exists and the type does not, so the request gets as far as the world and
    // is logged there although it makes nothing. A retry on each of the five frames would log more
    // requests and use up more ids.
    sOccChild unknown = ChildLine("PARTS", 0);
    unknown.type = "NOSUCHTYPE";
    carrier.Type("NAVAL").Child(unknown);
    WorldType("CARRIER", carrier);
    cOccupant* parent = Create("CARRIER", 100);
    for (int frame = 0; frame < 5; ++frame) parent->Update();
    EXPECT_EQ(host.world.created.size(), 2u) << "the carrier, and one request for its child";
    EXPECT_EQ(host.networker.nextId, 5001u) << "one object id taken";
}

TEST_F(OccupantFamilyTest, DetachingGivesBackTheParentButRemembersItsId) {
    cOccupantData* turret = WorldType("TURRET", cOccWriter().Type("GROUND"));
    cOccupant* parent = Create("TURRET", 10);
    cTestOccupant child(&host, turret, 11, 1);
    child.mStates |= kOccChild;
    // The parent is looked up by id at once, which is why occupant 10 has to exist before this
    // call.
    child.SetParentID(10);
    ASSERT_EQ(child.mParent, parent);
    child.DetachOccupants();
    EXPECT_EQ(child.mParent, nullptr);
    EXPECT_EQ(child.mParentID, 10u);
    EXPECT_FALSE(child.mStates & kOccChild);
}

TEST_F(OccupantFamilyTest, ReplaceHandsThePlaceToASuccessor) {
    WorldType("BOAT", cOccWriter().Type("NAVAL"));
    // The factory is named by its family, as the front end names it; its plug-in's file name
    // is another name.
    WorldType("PILOT", cOccWriter().Type("HUMAN"), "HUMANS", "HUMANS");
    std::strcpy(factories.back()->mName, "UnitPerson");
    cOtherPlugin unrelated;
    std::strcpy(unrelated.mName, "WRONG");
    // The unrelated plug-in comes first, so the search has to pass over one that is not an
    // occupant factory before it reaches the right one.
    host.mLoader.mPlugins = {&unrelated, factories.back().get()};
    cRecordingLocalUser user;
    host.localUser = &user;

    cOccupant* boat = Create("BOAT", 200, {1000, 2000, 3000});
    cOccupant* carrier = Create("BOAT", 201);
    boat->SetParentID(201);
    carrier->mChildren[0] = boat;
    // A child slot holds a reference. This one was filled by hand, so the reference has to be
    // added by hand too, or the count would be one short when the slot is let go.
    boat->AddRef();
    // Values unlike the defaults, so that finding them in the successor shows they were carried
    // over.
    boat->mSentStates = 1234;
    boat->mLastReceiveTime = 77;
    boat->mPosOffset = {1, 2, 3};
    boat->mFPP = true;
    boat->mEverSeen = true;
    boat->mMapPosition = {5, 6, 7};
    // Making the boat the player's own occupant is what leads Replace to pass the successor to the
    // local user.
    host.player = boat;

    // Refusals first: nothing is made and the occupant stays in play.
    EXPECT_EQ(boat->Replace(0, "NOSUCH", "PILOT"), nullptr);
    EXPECT_EQ(boat->Replace(0, "WRONG", "PILOT"), nullptr) << "not an occupant factory";
    EXPECT_EQ(boat->Replace(0, "UnitPerson", "PILOT"), nullptr) << "a file name, not a family";
    EXPECT_EQ(boat->Replace(0, "HUMANS", "UNKNOWN"), nullptr) << "the world makes nothing";
    cTestOccupant remote(&host, worldTypes["BOAT"], 202, 2);
    EXPECT_EQ(remote.Replace(0, "HUMANS", "PILOT"), nullptr) << "another machine's";
    EXPECT_FALSE(boat->mStates & kOccOutOfPlay);
    // The refusals return early, and the plug-in lists borrowed from the loader have to be given
    // back on those paths as well.
    EXPECT_EQ(host.mLoader.mListsOut, 0);

    // The family was registered as "HUMANS": the comparison ignores case.
    auto* next = dynamic_cast<cOccupant*>(boat->Replace(0, "humans", "PILOT"));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(host.world.created.back().type, "PILOT");
    EXPECT_EQ(host.world.created.back().position.z, 3000);
    EXPECT_EQ(next->mSentStates, 1234u);
    EXPECT_EQ(next->mLastReceiveTime, 77u);
    EXPECT_EQ(next->mPosOffset.z, 3);
    EXPECT_EQ(next->mParent, carrier);
    // The successor takes over the same slot in the carrier, so the carrier is not left pointing
    // at an occupant that is going away.
    EXPECT_EQ(carrier->mChildren[0], next);
    EXPECT_EQ(user.given, std::vector<cIOccupant*>{next});
    EXPECT_TRUE(next->mFPP);
    EXPECT_TRUE(next->mEverSeen) << "the map keeps showing a replaced unit";
    EXPECT_EQ(next->mMapPosition, (sVector{5, 6, 7}));
    // Compared with both flags together, since a plain truth test of the mask would pass with one
    // of them set.
    EXPECT_EQ(boat->mStates & (kOccOutOfPlay | kOccUndamageable), kOccOutOfPlay | kOccUndamageable);
    EXPECT_EQ(host.world.removals, std::vector<uint32_t>{200});
    EXPECT_EQ(host.networker.removes, std::vector<uint32_t>{200});
    host.player = nullptr;
    // Read now, because next may no longer exist after ReleaseAll.
    uint32_t nextId = next->mNetID;
    host.world.ReleaseAll();
    EXPECT_EQ(ended, (std::map<uint32_t, int>{{200, 1}, {201, 1}, {nextId, 1}}));
}

TEST_F(OccupantFamilyTest, TheFirstMatchingSpawnEntryIsMadeOnce) {
    for (const char* name : {"FALLING", "CHUTE", "SLICK", "WRECK"}) {
        WorldType(name, cOccWriter().Type("GROUND"), "REMAINS");
    }
    cOccWriter plane;
    plane.Type("AIRCRAFT");
    plane.Spawn(
        {"A_FALL", "REMAINS", "FALLING", false, false, false, "CRASH", "ABOVETERRAIN", "*"});
    plane.Spawn(
        {"B_CHUTE", "REMAINS", "CHUTE", false, false, false, "HEALTHY", "ABOVETERRAIN", "*"});
    plane.Spawn({"C_SINK", "REMAINS", "SLICK", false, false, false, "*", "*", "ONWATER"});
    // Asterisks match anything, so this entry catches whatever the earlier ones turn down. Placed
    // first, it would win in all five cases.
    plane.Spawn({"D_WRECK", "REMAINS", "WRECK", false, false, false, "*", "*", "*"});
    cOccupantData* type = WorldType("PLANE", plane);
    const struct {
        const char* why;
        int32_t heightWu;
        uint32_t states;
        int32_t tile;
        const char* made;
    } kCases[] = {
        {"burning 6 m up", 6144, kOccOnFire, 0, "FALLING"},
        {"crashing 6 m up", 6144, kOccHardCrash, 0, "FALLING"},
        {"healthy 6 m up", 6144, 0, 0, "CHUTE"},
        {"burning on the water", 1024, kOccOnFire, 2, "SLICK"},
        {"healthy on the ground", 1024, 0, 0, "WRECK"},
    };
    uint32_t id = 600;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        map.tileKind = c.tile;
        // A new occupant for each case, because one that has already spawned refuses to do so
        // again.
        cTestOccupant o(&host, type, id++, 1);
        // The drawn position is the one set here, so the height the entries are judged by comes
        // from it and not from mPosition.
        o.mLastSeenPosition = {0, c.heightWu, 0};
        o.mStates |= c.states;
        ASSERT_NE(o.SpawnOccupant(), nullptr);
        EXPECT_EQ(host.world.created.back().type, c.made);
        EXPECT_EQ(o.SpawnOccupant(), nullptr) << "once per occupant";
    }
}

TEST_F(OccupantFamilyTest, SpawnPlacementRules) {
    WorldType("WRECK", cOccWriter().Type("GROUND"), "REMAINS");
    // The ground steps up beyond x = 100000, so scattered remains can land at another level. A
    // balloon starting 20000 - 3000 = 17000 above ground has to come out at 26000 there, not at
    // 20000.
    host.terrain = [](int32_t x, int32_t) { return x > 100000 ? 9000 : 3000; };
    const struct {
        const char* why;
        sOccSpawn entry;
        const char* extraWord;
    } kCases[] = {
        {"on the ground, level, still", {"A", "REMAINS", "WRECK", true, false, false}, nullptr},
        {"keeps its velocity", {"A", "REMAINS", "WRECK", false, true, false}, nullptr},
        {"scattered and still", {"A", "REMAINS", "WRECK", false, true, true}, nullptr},
        {"a balloon keeps its height above ground",
         {"A", "REMAINS", "WRECK", false, false, true},
         "BALLOON"},
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        cOccWriter w;
        w.Type("AIRCRAFT").Spawn(c.entry);
        if (c.extraWord) w.Type(c.extraWord);
        // Each case needs its own type name and id, as the spawn entry belongs to the type and the
        // world finds occupants by id.
        cTestOccupant o(&host, WorldType("MAKER" + std::to_string(n), w), 700 + n, 1);
        ++n;
        host.world.occupants[o.mNetID] = &o;  // findable as the parent while it dies
        o.mPosition = o.mLastSeenPosition = {50000, 20000, 50000};
        o.mRotation = {500, 600, 700};
        o.mWorldVelocity = {10, 20, 30};
        o.mStates |= kOccDead;
        cIOccupant* made = o.SpawnOccupant();
        ASSERT_NE(made, nullptr);
        const auto& at = host.world.created.back();
        if (c.entry.onGround) {
            // The maker's x of 50000 lies on the low side of the step. Its height of 20000 and its
            // pitch and roll are dropped, and the heading of 600 is kept.
            EXPECT_EQ(at.position.y, 3000);
            EXPECT_EQ(at.rotation.pitch, 0);
            EXPECT_EQ(at.rotation.roll, 0);
            EXPECT_EQ(at.rotation.heading, 600);
        }
        // Scatter overrides keepVelocity: the third case sets both and still has to come out at
        // rest.
        bool moving = c.entry.keepVelocity && !c.entry.scatter;
        EXPECT_EQ(at.velocity.z, moving ? 30 : 0);
        if (c.entry.scatter) {
            // 2560000 units are 2500 m, the furthest the remains may be thrown along either axis.
            EXPECT_LE(std::abs(at.position.x - 50000), 2560000);
            EXPECT_LE(std::abs(at.position.z - 50000), 2560000);
        }
        if (c.extraWord) {
            int32_t ground = host.GetTerrainHeight(at.position.x, at.position.z, 0);
            EXPECT_EQ(at.position.y - ground, 20000 - 3000);
        }
        // A dead maker is not kept alive by what it left: the remains are their own parent.
        EXPECT_EQ(made->GetParentID(), at.netId);
        EXPECT_EQ(dynamic_cast<cOccupant*>(made)->mParent, nullptr);
        // The maker is a local that was registered by hand, so it has to be taken out before it
        // goes out of scope, or the world would keep a dangling pointer.
        host.world.occupants.erase(o.mNetID);
    }
    // Without the factory nothing is made.
    cOccWriter w;
    w.Type("AIRCRAFT").Spawn({"A", "REMAINS", "WRECK"});
    cTestOccupant o(&host, WorldType("LAST", w), 799, 1);
    // The host still lists REMAINS in namedFactories, so the null result shows that spawning looks
    // the factory up through the map.
    map.factories.erase("REMAINS");
    EXPECT_EQ(o.SpawnOccupant(), nullptr);
}

TEST_F(OccupantFamilyTest, RestartBesideAnotherPlayerOnlyInFreeForAll) {
    cOccupantData* type = WorldType("PLANE", cOccWriter().Type("AIRCRAFT"));
    cOccupant* other = Create("PLANE", 31, {100000, 50000, 100000}, 2);
    cTestOccupant me(&host, type, 30, 1);
    me.mPosition = {1, 2, 3};
    host.player = &me;
    // Ties each player number to an occupant's net id, which is how the other player's aircraft is
    // found.
    frontEnd.AddPlayer(1, "ME", 30);
    frontEnd.AddPlayer(2, "YOU", 31);

    // The qualified name calls the base class version directly, whatever cTestOccupant may
    // override.
    me.cOccupant::RestartAboutOtherPlayer();
    EXPECT_EQ(me.mPosition.x, 1) << "not a free-for-all map";
    map.AddType("FREEFORALL");
    host.world.crowdedFor = 3;  // two places taken, the third clear
    host.world.near = {99};
    me.cOccupant::RestartAboutOtherPlayer();
    // The third place tried is three steps from the other player: x = 100000 + 3 * 102400 = 407200
    // and y = 50000 + 3 * 204800 = 664400.
    EXPECT_EQ(me.mPosition.x, other->mPosition.x + 3 * 102400);
    EXPECT_EQ(me.mPosition.y, other->mPosition.y + 3 * 204800);
    // The drawn position has to move together with the real one, or the occupant would still be
    // shown at its old place.
    EXPECT_EQ(me.mLastSeenPosition.z, me.mPosition.z);
    EXPECT_EQ(host.world.listsOut, 0);

    // Somewhere always crowded still ends; alone in the game nothing moves.
    host.world.crowdedFor = -1;
    me.cOccupant::RestartAboutOtherPlayer();
    EXPECT_EQ(host.world.listsOut, 0);
    frontEnd.players.erase(2);
    me.mPosition = {1, 2, 3};
    me.cOccupant::RestartAboutOtherPlayer();
    EXPECT_EQ(me.mPosition.x, 1);
    // The player points at a local of this test while the host lives on in the fixture, so it is
    // cleared before that local is destroyed.
    host.player = nullptr;
}

TEST_F(OccupantFamilyTest, UnloadingPassesTheParentsFateOnAndHandsThePlayerBack) {
    WorldType("TURRET", cOccWriter().Type("GROUND"));
    cRecordingLocalUser user;
    host.localUser = &user;
    cOccupant* parent = Create("TURRET", 20);
    cOccupant* gunner = Create("TURRET", 21);
    cOccupant* crew = Create("TURRET", 22);
    for (int i : {0, 1}) {
        cOccupant* child = i == 0 ? gunner : crew;
        child->mStates |= kOccChild;
        // The reference that the parent's slot owns; UnloadChildren gives it back when it empties
        // the slot.
        child->AddRef();
        parent->mChildren[i] = child;
    }
    parent->mChildCount = 2;
    // One of the two children is the player, so exactly one hand-over is expected, and the crew
    // must not appear in handedBack.
    host.player = gunner;
    parent->mStates |= kOccDead | kOccCollisionPending;
    parent->mHitPoints = -3;
    // Called directly, without an Update of the parent first, so the flags and hit points found in
    // the children below were passed on by this call.
    parent->UnloadChildren();
    EXPECT_EQ(user.handedBack, std::vector<cIOccupant*>{gunner});
    for (cOccupant* child : {gunner, crew}) {
        EXPECT_TRUE(child->mStates & kOccDead);
        EXPECT_TRUE(child->mStates & kOccCollisionPending);
        EXPECT_FALSE(child->mStates & kOccChild);
        EXPECT_EQ(child->mHitPoints, -3);
    }
    EXPECT_EQ(parent->mChildren[0], nullptr);
    // The slots are now null while the count stays at 2, so the count cannot be used to tell
    // whether children are still aboard.
    EXPECT_EQ(parent->mChildCount, 2) << "the count is the type's";
    EXPECT_EQ(host.world.removals, (std::vector<uint32_t>{21, 22}));
    host.player = nullptr;
}
