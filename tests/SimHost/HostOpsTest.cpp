// Host operations with behaviour of their own: the local user's id, the near depth, the shape
// scale shift, point and angle arithmetic, the occupant factory found by name, the catalogues
// joined from every factory, the terrain height under what stands there, the sun's names, the
// shape folders a name carries, the fatal end, clipped pixel access and the sound service.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Include/cISoundService.h"
#include "Include/sLock_record.h"
#include "Platform/Audio.h"
#include "Platform/Paths.h"
#include "SimHost/SimHost.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/surface.h"
#include "Source/Base/block.h"
#include "Source/Sstage/sstage.h"
#include "Source/FileIO/fileio.h"
#include "Source/Base/stop.h"
#include "Source/Base/symbol.h"
#include "Source/World/terrain.h"
#include "tests/Platform/Audio/WaveBytes.h"
#include "tests/support/FakeServices.h"
#include "tests/support/FatalCapture.h"
#include "tests/support/MemoryDevice.h"
#include "tests/support/TempDir.h"

namespace {

// Gives each test an empty-handed start: the path root is set to the test's temporary folder and
// the trigonometry is set up before the test builds a host. The root outlives a single test, so
// TearDown clears it. A derived fixture has to run this SetUp first and this TearDown last.
class HostOpsTest : public TempDirTest {
  protected:
    void SetUp() override {
        paths_set_root(mTemp.Path());
        trig_setup();
    }
    void TearDown() override { paths_set_root({}); }
};

TEST_F(HostOpsTest, TheLocalUsersIdIsMinusOneWithoutAUser) {
    SimHost host(mTemp.Path());
    // Cleared after the host is built, so the last line found below was logged by the call and not
    // during construction.
    debug_log_clear();
    EXPECT_EQ(host.GetLocalUserId(), -1);
    std::vector<sDebug_log_line> lines = debug_log_recent();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "Warning! Asked for user id when we didn't have one!");

    // The fake starts with a count of 1 of its own, so 2 means the host holds exactly one
    // reference and 1 means it holds none.
    struct cUser : cFakeLocalUser {
        uint32_t GetPlayerId() override { return 7; }
    } user, other;
    host.SetLocalUser(&user);
    EXPECT_EQ(host.GetLocalUserId(), 7);
    EXPECT_EQ(user.mRefCount, 2u);
    host.SetLocalUser(&user);  // the same user again stays held once
    EXPECT_EQ(user.mRefCount, 2u);
    // Replacing the user takes a reference on the new one and gives up the one on the old.
    host.SetLocalUser(&other);
    EXPECT_EQ(user.mRefCount, 1u);
    EXPECT_EQ(other.mRefCount, 2u);
    // Null is accepted as "no user": the held reference is dropped and none is taken.
    host.SetLocalUser(nullptr);
    EXPECT_EQ(other.mRefCount, 1u);
}

TEST_F(HostOpsTest, TheNearDepthIsHeldBetween33And200) {
    SimHost host(mTemp.Path());
    // One value below the range, one above, one inside, and both ends, which are allowed values
    // themselves.
    const struct {
        int32_t asked, set;
    } kCases[] = {{10, 33}, {500, 200}, {120, 120}, {33, 33}, {200, 200}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.asked);
        // Each case starts from reset graphics state, so a depth left by the case before can't
        // make this one pass.
        gfx_reset_for_tests();
        host.SetNearZ(c.asked);
        EXPECT_EQ(gfx_state.near_z, c.set);
        // The clip depth has to follow the held value, not the asked one: for 10 both fields
        // become 33.
        EXPECT_EQ(gfx_state.near_clip, c.set);
    }
    gfx_reset_for_tests();
}

TEST_F(HostOpsTest, TheScaleShiftCountsHalvingsAndEndsForANegativeLimit) {
    SimHost host(mTemp.Path());
    // The count is how many times the value must be halved before it is no longer above the limit.
    // 100 against 100 needs none, and -30 is already below -20. 0x7FFFFFFF is still 1 after 30
    // halvings and reaches 0 with the 31st. -5 only shrinks toward zero and so never gets down to
    // -20; the count ends at 31 there.
    const struct {
        int32_t value, limit, halvings;
    } kCases[] = {
        {1000, 100, 4},  // 500, 250, 125, 62
        {100, 100, 0},  {50, 100, 0},        {-30, -20, 0},
        {5, -2, 31},  // never at or below -2: it stops where the value cannot change
        {-5, -20, 31},  {0x7FFFFFFF, 0, 31},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.value) + " " + std::to_string(c.limit));
        EXPECT_EQ(host.ScaleShift(c.value, c.limit), c.halvings);
    }
}

TEST_F(HostOpsTest, RotatesAPointInFloatingPointAndRoundsUpwardByHalf) {
    SimHost host(mTemp.Path());
    // A full turn is 65520 units, so 16380 is a quarter. Half is added before the fraction is cut
    // off, which moves negative results up by one: at 180 degrees 2048 becomes -2048, then
    // -2047.5, then -2047.
    const struct {
        int32_t angle;
        int32_t in[2];
        int32_t out[2];
    } kCases[] = {
        {0, {100, 300}, {100, 300}},
        {0, {-100, 2048}, {-99, 2048}},         // -100 + 0.5 truncates toward zero
        {16380, {1024, 0}, {0, 1024}},          // 90 degrees
        {32760, {2048, 1024}, {-2047, -1023}},  // 180 degrees
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.angle);
        // The point is turned in place, so each case works on a copy of its table entry.
        int32_t point[2] = {c.in[0], c.in[1]};
        host.RotatePoint2D(c.angle, point);
        EXPECT_EQ(point[0], c.out[0]);
        EXPECT_EQ(point[1], c.out[1]);
    }
    // A point near the int limits turned by 45 degrees leaves the range: held at its edge.
    for (int32_t corner : {INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(corner);
        int32_t point[2] = {corner, corner};
        // With both coordinates equal, the first result is a difference of two products near 1.5
        // billion that cancel, hence the small tolerance around zero. The second is their sum,
        // about 1.41 times the limit, and must be held at INT32_MAX or INT32_MIN instead of
        // wrapping round.
        host.RotatePoint2D(8190, point);
        EXPECT_LT(std::abs(point[0]), 4096);
        EXPECT_EQ(point[1], corner);
    }
}

TEST_F(HostOpsTest, AnglesBetweenPointsFollowTheEnginesSense) {
    SimHost host(mTemp.Path());
    // Radians x 10427.832, truncated; heading from -x and z as the engine's vector angles.
    const struct {
        sVector d;  // from the second point to the first
        int32_t pitch, heading;
    } kCases[] = {
        {{0, 0, 1000}, 0, 0},        {{1000, 0, 1000}, 0, -8190}, {{-1000, 0, 1000}, 0, 8190},
        {{0, 1000, 1000}, 8190, 0},  {{0, -500, 1000}, -4834, 0}, {{300, 0, 2000}, 0, -1552},
        {{0, 2000, 1000}, 11545, 0},
    };
    // A start away from the origin shows that only the difference of the two points counts.
    const sVector from{5000, 7000, -3000};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.d.x) + " " + std::to_string(c.d.y) + " " +
                     std::to_string(c.d.z));
        // Subtracting the wanted difference from the first point makes first minus second equal to
        // d again.
        const sVector to{from.x - c.d.x, from.y - c.d.y, from.z - c.d.z};
        // The 77 is a mark: it would be lost if the call wrote the roll or cleared the whole
        // structure.
        sAspect angles{0, 0, 77};
        host.AnglesBetween(&from, &to, &angles);
        EXPECT_EQ(angles.pitch, c.pitch);
        EXPECT_EQ(angles.heading, c.heading);
        EXPECT_EQ(angles.roll, 77);  // left alone
    }
}

// ---- Plug-ins found by name, and the catalogues ----------------------------------------------

class cNamedFactory : public cFakeOccupantFactory {
  public:
    using cFakeOccupantFactory::GetName;
    using cFakeOccupantFactory::GetOccupantDataList;
    using cFakeOccupantFactory::ReleaseList;
    // The pointer is into the member string, so it holds only until the name is changed or the
    // factory goes.
    const char* GetName() override { return name.c_str(); }
    // Each call makes a new array which the caller owes back through ReleaseList. The types
    // themselves stay with the test and are never copied.
    cOccupantData** GetOccupantDataList(int32_t* count) override {
        *count = int32_t(types.size());
        // A factory without types answers null with a count of 0, so the joining code has to cope
        // with a null list.
        if (types.empty()) return nullptr;
        auto** list = new cOccupantData*[types.size()];
        for (size_t i = 0; i < types.size(); ++i) list[i] = types[i];
        return list;
    }
    // Takes the null of an empty factory too, since delete[] on null does nothing. The note goes
    // in the log under the factory's label, which lets a test check who got a list back and in
    // what order.
    void ReleaseList(cOccupantData** list) override {
        Note("ReleaseList");
        delete[] list;
    }
    std::string name;
    std::vector<cOccupantData*> types;
};

// A loader whose list is the test's own vector. It hands out plug-ins in vector order and
// remembers which list was given back.
class cListLoader : public cFakePluginLoader {
  public:
    cIPlugin** GetList(int32_t* count) override {
        *count = int32_t(plugins.size());
        // This is the vector's own storage and not a copy, so the vector must not grow while a
        // caller holds the list.
        return plugins.data();
    }
    // Nothing is deleted here, because the vector still owns the storage; the pointer is kept only
    // for comparison.
    void FreeList(cIPlugin** list) override { freed = list; }
    std::vector<cIPlugin*> plugins;
    cIPlugin** freed = nullptr;
};

TEST_F(HostOpsTest, FindsTheFirstLoadedOccupantFactoryOfAName) {
    SimHost host(mTemp.Path());
    EXPECT_EQ(host.FindOccupantFactory("PLANE"), nullptr);  // nothing loaded yet

    cNamedFactory ships, firstPlanes, laterPlanes;
    ships.name = "SHIP";
    firstPlanes.name = "PLANE";
    laterPlanes.name = "PLANE";
    cFakePlugin other, a, b, c;
    a.AnswerAs(IID_OccupantFactory, static_cast<cIOccupantFactory*>(&ships));
    b.AnswerAs(IID_OccupantFactory, static_cast<cIOccupantFactory*>(&firstPlanes));
    c.AnswerAs(IID_OccupantFactory, static_cast<cIOccupantFactory*>(&laterPlanes));
    cListLoader loader;
    // The first plug-in answers to no factory interface and must be passed over. Two of the others
    // share the name PLANE, so the order here decides which one is found.
    loader.plugins = {&other, &a, &b, &c};
    host.Services().pluginsLoader = &loader;

    EXPECT_EQ(host.FindOccupantFactory("PLANE"), &firstPlanes);
    EXPECT_EQ(loader.freed, loader.plugins.data());  // the list was given back
    // The name has to match in case as well.
    EXPECT_EQ(host.FindOccupantFactory("plane"), nullptr);
    EXPECT_EQ(host.FindOccupantFactory("SHIP"), &ships);
    // The loader is declared after the host and so is destroyed before it; the host must not be
    // left with its address.
    host.Services().pluginsLoader = nullptr;
}

TEST_F(HostOpsTest, JoinsTheTypesOfEveryFactoryInOrder) {
    SimHost host(mTemp.Path());
    std::vector<std::string> log;
    // Made-up addresses that are only compared. Nothing may read through them, which also shows
    // that joining handles the types as plain pointers.
    auto* t1 = reinterpret_cast<cOccupantData*>(0x1010);
    auto* t2 = reinterpret_cast<cOccupantData*>(0x2020);
    auto* t3 = reinterpret_cast<cOccupantData*>(0x3030);
    cNamedFactory planes, empty, ships;
    planes.types = {t1, t2};
    ships.types = {t3};
    const std::vector<std::pair<cNamedFactory*, const char*>> labels = {
        {&planes, "planes"}, {&empty, "empty"}, {&ships, "ships"}};
    for (auto [factory, label] : labels) {
        factory->log = &log;
        factory->label = label;
    }
    // The empty factory stands in the middle, so a join that stopped at the first null list would
    // lose the ships.
    host.Services().occupantFactories = {&planes, &empty, &ships};

    int32_t count = 0;
    // Two types, none and one make three, in the order of the factories and, within a factory, in
    // its own order.
    cOccupantData** types = host.GetOccupantTypes(&count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(types[0], t1);
    EXPECT_EQ(types[1], t2);
    EXPECT_EQ(types[2], t3);
    host.FreeOccupantTypes(types);

    // This array runs parallel to the joined types: entry i is the factory that offers type i. The
    // planes therefore appear twice and the empty factory not at all.
    cIOccupantFactory** factories = host.GetOccupantTypeFactories(&count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(factories[0], &planes);
    EXPECT_EQ(factories[1], &planes);
    EXPECT_EQ(factories[2], &ships);
    // The same call frees either array, the types or their factories.
    host.FreeOccupantTypes(factories);

    // Every factory's own list went back to it.
    EXPECT_EQ(log, (std::vector<std::string>{"planes.ReleaseList", "empty.ReleaseList",
                                             "ships.ReleaseList", "planes.ReleaseList",
                                             "empty.ReleaseList", "ships.ReleaseList"}));
    host.Services().occupantFactories.clear();
    // With no factories the answer is null and the old count of 3 is overwritten by 0. Freeing
    // that null is allowed, so callers need no test of their own.
    EXPECT_EQ(host.GetOccupantTypes(&count), nullptr);
    EXPECT_EQ(count, 0);
    host.FreeOccupantTypes(nullptr);
}

TEST_F(HostOpsTest, JoinsTheMapCataloguesOfEveryMapFactory) {
    SimHost host(mTemp.Path());
    struct cMaps : cFakeMapFactory {
        using cFakeMapFactory::GetMapList;
        sMapInfo** GetMapList(int32_t* count) override {
            *count = int32_t(maps.size());
            // Only the first entry is filled from the vector and the rest would be null, which is
            // enough for the single map each factory has here.
            return maps.empty() ? nullptr : new sMapInfo* [maps.size()] { maps.front() };
        }
        // The arrays come from new[] above, so each must come back to this call and not be freed
        // by the host itself.
        void FreeMapList(sMapInfo** list) override { delete[] list; }
        std::vector<sMapInfo*> maps;
    } first, second;
    first.maps = {reinterpret_cast<sMapInfo*>(0x100)};
    second.maps = {reinterpret_cast<sMapInfo*>(0x200)};
    host.Services().mapFactories = {&first, &second};
    int32_t count = 0;
    sMapInfo** catalogue = host.GetMapCatalogue(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(catalogue[0], first.maps[0]);
    EXPECT_EQ(catalogue[1], second.maps[0]);
    host.FreeMapCatalogue(catalogue);
    // Both factories are destroyed before the host, so their addresses are taken out of it first.
    host.Services().mapFactories.clear();
}

// ---- Terrain, sun and shapes -----------------------------------------------------------------

// The host with recorders in place of the engine's world routines: the ground is 500 high
// everywhere, and folders are names (a handle is the address of a kept name).
struct sWorldRig {
    // The routines below capture this rig's address, so a rig must stay where it was built: a
    // copied or moved one would still record into the first.
    explicit sWorldRig(const std::filesystem::path& folder) : host(folder) {
        sWorldRoutines& world = host.WorldRoutines();
        // A flat ground makes any other height in a result come from what stands on it.
        world.terrainHeightAt = [](int32_t, int32_t) { return 500; };
        world.createSun = [this](int32_t size, int32_t distance, const char* name) {
            calls.push_back("CreateSun " + std::to_string(size) + " " + std::to_string(distance) +
                            " " + name);
        };
        world.setSunUnlit = [this](bool unlit) {
            calls.push_back("Unlit " + std::to_string(unlit));
        };
        // The working folder is written into the record, which shows that the folder was opened
        // from there and not from the folder given to the load.
        world.openWorkingSubfolder = [this](const char* name) {
            calls.push_back(std::string("Open ") + name + " in <working>");
            return Folder(name);
        };
        // One call leaves two entries, one for shapes and one for textures, both naming the same
        // folder.
        world.useShapeFolder = [this](sFolder* folder) {
            calls.push_back("ShapeFolder " + NameOf(folder));
            calls.push_back("TextureFolder " + NameOf(folder));
        };
        world.reportMissingShape = [this](sFolder* folder, const char* name) {
            calls.push_back("Missing " + std::string(name) + " in " + NameOf(folder));
        };
        // A load succeeds only from the folder named in foundIn, so a test picks where the search
        // ends. The 0x5 just has to differ from null and is never read through.
        world.loadShapeFile = [this](sFolder* folder, const char* name, int32_t) {
            calls.push_back("Load " + std::string(name) + " from " + NameOf(folder));
            return NameOf(folder) == foundIn ? reinterpret_cast<sShape_def*>(0x5) : nullptr;
        };
    }

    // Asking twice for a name gives the same handle, so handles can be compared like real folders.
    sFolder* Folder(const std::string& name) {
        for (const std::string& kept : folders) {
            if (kept == name) return reinterpret_cast<sFolder*>(const_cast<std::string*>(&kept));
        }
        // A list keeps its elements in place as it grows. In a vector an earlier handle could be
        // left pointing at moved storage.
        folders.push_back(name);
        return reinterpret_cast<sFolder*>(&folders.back());
    }
    // Reads the handle back as a string, so it may be given only null or a handle made by Folder.
    static std::string NameOf(sFolder* folder) {
        return folder ? *reinterpret_cast<std::string*>(folder) : "null";
    }

    std::vector<std::string> calls;
    std::list<std::string> folders;
    std::string foundIn;
    // Declared last and so destroyed first, while the records its routines write to still exist.
    SimHost host;
};

TEST_F(HostOpsTest, TheTerrainHeightIsRaisedByTheFirstOtherOccupantStandingThere) {
    struct cStanding : cFakeOccupant {
        // Keeps the point it was asked about, so the test can check that the occupant is asked at
        // ground level.
        float GetHeight(const sVector* point) override {
            at = *point;
            return 1.5f;
        }
        sVector at{};
    } deck;
    struct cNearWorld : cFakeWorld {
        // Gives three ids whatever the place and radius, and keeps both for the checks. The host
        // owes the list back through FreeOccupantList.
        uint32_t* FindInRadius(uint32_t* count, const sVector* centre, float radiusM) override {
            asked = *centre;
            radius = radiusM;
            *count = 3;
            return ids;
        }
        bool FreeOccupantList(uint32_t* list) override {
            freed = list == ids;
            return true;
        }
        // Only 11 is found. The null for 9 must not end the search, or the deck behind it would
        // never be reached.
        cIOccupant* FindOccupant(uint32_t netId) override { return netId == 11 ? deck : nullptr; }
        uint32_t ids[3] = {5, 9, 11};  // 5 asks, 9 is gone
        cIOccupant* deck = nullptr;
        sVector asked{};
        float radius = 0;
        bool freed = false;
    } world;
    world.deck = &deck;
    struct cService : cFakeWorldService {
        cIWorld* GetWorld() override { return world; }
        cIWorld* world = nullptr;
    } service;
    service.world = &world;

    sWorldRig rig(mTemp.Path());
    SimHost& host = rig.host;
    // Without a world service the ground height is the answer, even for a key that would otherwise
    // start a search.
    EXPECT_EQ(host.GetTerrainHeight(100, 200, 5), 500);  // no world registry yet
    host.Services().worldService = &service;
    EXPECT_EQ(host.GetTerrainHeight(100, 200, 0), 500);  // key 0: the ground alone
    // No list was given back, which fits with none having been asked for under key 0.
    EXPECT_FALSE(world.freed);

    // Heights of occupants are in metres and the world has 1024 units to the metre: 1.5 x 1024 =
    // 1536 on top of the ground's 500.
    EXPECT_EQ(host.GetTerrainHeight(100, 200, 5), 500 + 1536);
    // The search is centred on the ground itself: the second argument is z, and y is the terrain
    // height just found.
    EXPECT_EQ(world.asked, (sVector{100, 500, 200}));
    EXPECT_FLOAT_EQ(world.radius, 2.0f);
    EXPECT_EQ(deck.at, (sVector{100, 500, 200}));
    EXPECT_TRUE(world.freed);

    // Beyond the loaded terrain window nothing can stand on the ground: callers test for the
    // "no height" answer, so nothing is added to it.
    host.WorldRoutines().terrainHeightAt = [](int32_t, int32_t) { return kTerrainNoHeight; };
    // Reset, so that the check below speaks for the next call alone.
    world.freed = false;
    EXPECT_EQ(host.GetTerrainHeight(100, 200, 5), kTerrainNoHeight);
    EXPECT_FALSE(world.freed);
    host.Services().worldService = nullptr;
}

TEST_F(HostOpsTest, TheSunsNamesLitAndNotLitOnlySetItsFlag) {
    sWorldRig rig(mTemp.Path());
    // For these two names the size and distance are ignored and no sun is created; a different
    // name passes both on.
    rig.host.SetupSun(10, 20, "LIT");
    rig.host.SetupSun(10, 20, "NOTLIT");
    rig.host.SetupSun(30, 4000, "SUN");
    EXPECT_EQ(rig.calls, (std::vector<std::string>{"Unlit 0", "Unlit 1", "CreateSun 30 4000 SUN"}));
}

TEST_F(HostOpsTest, AShapeNameCarriesItsFolderButNeverOutOfTheWorkingFolder) {
    // A name with a folder part has that part opened below the working folder and made current,
    // and then only the bare file name is loaded. A bare name is tried in the given folder, then
    // in SHAPES, and is reported against SHAPES if neither has it. A name that climbs out makes no
    // call at all: ".\Plugins\..\.." goes one down, one up, and one more up.
    const struct {
        const char* why;
        const char* name;
        const char* foundIn;
        bool loaded;
        std::vector<std::string> calls;
    } kCases[] = {
        {"own folder",
         ".\\Plugins\\Planes\\SPIT.FSD",
         ".\\Plugins\\Planes",
         true,
         {"Open .\\Plugins\\Planes in <working>", "ShapeFolder .\\Plugins\\Planes",
          "TextureFolder .\\Plugins\\Planes", "Load SPIT.FSD from .\\Plugins\\Planes"}},
        {"climbing out", "..\\..\\secret\\KEY.FSD", "", false, {}},
        {"climbing out later", ".\\Plugins\\..\\..\\KEY.FSD", "", false, {}},
        {"found in the folder", "TREE.FSD", "<given>", true, {"Load TREE.FSD from <given>"}},
        {"then in SHAPES",
         "TREE.FSD",
         "SHAPES",
         true,
         {"Load TREE.FSD from <given>", "Open SHAPES in <working>", "Load TREE.FSD from SHAPES"}},
        {"nowhere",
         "TREE.FSD",
         "",
         false,
         {"Load TREE.FSD from <given>", "Open SHAPES in <working>", "Load TREE.FSD from SHAPES",
          "Missing TREE.FSD in SHAPES"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        // A new rig for each case, because the calls and folders pile up in it.
        sWorldRig rig(mTemp.Path());
        rig.foundIn = c.foundIn;
        sShape_def* shape = rig.host.LoadShape(rig.Folder("<given>"), c.name, 0);
        EXPECT_EQ(shape != nullptr, c.loaded);
        // The whole list is compared, so an extra call or a changed order shows as well.
        EXPECT_EQ(rig.calls, c.calls);
    }
}

TEST_F(HostOpsTest, AFolderOpenedBelowAnAbsoluteOneStaysInsideIt) {
    // The blocks are set up before the file code, and the file code is tidied up only after the
    // host is gone.
    block_setup();
    fileio_setup();
    // This file lies beside Game and not in it, so a folder that reaches it has left the base.
    mTemp.Write("secret.txt", "x");
    mTemp.Write("Game/Real/inside.txt", "y");
    const std::filesystem::path game = mTemp.Path() / "Game";
    // "Up" is a link inside Game that leads to its parent. Its text holds no "..", so a check of
    // the name alone would let it through.
    std::filesystem::create_directory_symlink(mTemp.Path(), game / "Up");
    // A relative target counts from the link's own folder, so "Alias" leads to Game/Real and stays
    // inside.
    std::filesystem::create_directory_symlink("Real", game / "Alias");
    {
        SimHost host(mTemp.Path());
        // An absolute path needs no base folder, hence the null.
        sFolder* base = host.OpenFolder((game.string() + "/").c_str(), nullptr, 0);
        ASSERT_NE(base, nullptr);
        // "Real\..\.." goes down one and up two, ending above Game. "Alias\..\Up" comes back to
        // Game and then leaves it by the link.
        for (const char* name : {"Up", "..", "Real\\..\\..", "Alias\\..\\Up"})
            EXPECT_EQ(host.OpenFolder(name, base, 0), nullptr) << name;
        for (const char* name : {"Real", "Alias"}) {
            sFolder* folder = host.OpenFolder(name, base, 0);
            ASSERT_NE(folder, nullptr) << name;
            // Opening a file proves that the handle leads to the real folder, by its own name and
            // by the link alike.
            sFile* file = sfopen(folder, "inside.txt", "rb");
            EXPECT_NE(file, nullptr) << name;
            sfclose(file);
            // Folders are closed from the inside out: the file, the folder below, and the base
            // after the loop.
            host.CloseFolder(folder);
        }
        host.CloseFolder(base);
    }
    fileio_tidyup();
}

// ---- The fatal end ---------------------------------------------------------------------------

TEST_F(HostOpsTest, AFatalErrorIsLoggedAndEndsTheProcessAsAFailure) {
    block_setup();
    SimHost host(mTemp.Path());
    // The earlier line shows that the message is added at the end and the log not started afresh.
    mTemp.Write("log", "earlier\n");
    std::optional<int> code;
    {
        // While this lives, the end of the process arrives as an exception carrying the exit code,
        // so the test can go on after it.
        cFatalCapture capture;
        try {
            host.FatalError("Out of fuel");
        } catch (const sStopCalled& stopped) {
            // The code stays empty if the call simply returns, which the check below tells apart
            // from an exit with 0.
            code = stopped.exitCode;
        }
    }
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    EXPECT_EQ(mTemp.Read("log"), "earlier\nOut of fuel\n");

    // A second folder, since the first already has a log and could not show that none was made.
    cTempDir quiet;
    SimHost silent(quiet.Path());
    code.reset();
    {
        cFatalCapture capture;
        try {
            // A null message still ends the process as a failure, but writes nothing and creates
            // no log.
            silent.FatalError(nullptr);
        } catch (const sStopCalled& stopped) {
            code = stopped.exitCode;
        }
    }
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    EXPECT_FALSE(std::filesystem::exists(quiet.Path() / "log"));
}

// ---- Pixels ----------------------------------------------------------------------------------

class PixelOpsTest : public HostOpsTest {
  protected:
    // Builds on the base fixture and adds a surface 8 wide and 4 high on a device kept in memory.
    // The device is installed before the surface is created, so that the pixels live where the
    // tests can read them.
    void SetUp() override {
        HostOpsTest::SetUp();
        block_setup();
        gfx_reset_for_tests();
        pal_setup();
        surf_setup();
        mDevice.Install();
        mSurface = surf_create(0, 8, 4, 0, 0, 256, nullptr, nullptr);
        // A failed assertion here also keeps the test body from running with a null surface.
        ASSERT_NE(mSurface, nullptr);
        // All pixels start as 0xFFFF, so one turned black stands out and one left alone can be
        // recognised.
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 8; ++x) mDevice.SetPixel(mSurface, x, y, 0xFFFF);
        }
    }
    // The surfaces are freed here, while the device is still alive: as a member it goes only after
    // TearDown. The render target is let go before the surfaces it might name.
    void TearDown() override {
        surf_set_render_target(nullptr);
        surf_free_all();
        gfx_reset_for_tests();
        HostOpsTest::TearDown();
    }
    cMemoryDevice mDevice;
    sSurface* mSurface = nullptr;
};

TEST_F(PixelOpsTest, ClearingARectangleStaysInsideTheSurface) {
    SimHost host(mTemp.Path());
    // The right and bottom edges are not part of the rectangle. Cut to the surface, it covers
    // columns 0..7 of rows 1 and 2.
    host.ClearSurfaceRect(mSurface, -3, 1, 100, 3);  // columns -3..99, rows 1..2
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(mDevice.Pixel(mSurface, x, y), (y == 1 || y == 2) ? 0u : 0xFFFFu);
        }
    }
    // The edges are not swapped into order: a reversed rectangle clears nothing, not even its own
    // corner.
    host.ClearSurfaceRect(mSurface, 5, 3, 2, 9);  // empty: x1 before x0
    EXPECT_EQ(mDevice.Pixel(mSurface, 5, 3), 0xFFFFu);
}

TEST_F(PixelOpsTest, PixelSpansAreCutToTheLockedRegion) {
    SimHost host(mTemp.Path());
    sLock_record lock{};
    // The one lock serves both the writing and the reading below, so it asks for both.
    lock.flags = kLockRead | kLockWrite | kLockWholeLevel;
    ASSERT_NE(host.LockSurface(mSurface, &lock), 0);
    const sColour black{0, 0, 0, 255};
    const sColour colours[5] = {black, black, black, black, black};

    // The result tells whether anything was left after the cut. Five pixels from -2 cover -2..2;
    // the two left of the edge are dropped and three remain.
    EXPECT_NE(host.WritePixels(&lock, -2, 0, 5, colours), 0);  // x 0..2 written
    EXPECT_NE(host.WritePixels(&lock, 6, 1, 5, colours), 0);   // x 6..7 written
    // The rows are 0..3, so 4 is the first one outside. Nothing is left to write and the answer is
    // 0.
    EXPECT_EQ(host.WritePixels(&lock, 0, 4, 5, colours), 0);   // below the last row
    EXPECT_EQ(host.WritePixels(&lock, 0, -1, 5, colours), 0);
    EXPECT_EQ(host.WritePixels(&lock, 8, 2, 5, colours), 0);  // right of the last column

    // Zeroed, including alpha, so that an entry the read skips can be told from a black pixel.
    sColour read[4] = {};
    // The cut keeps each pixel at its place: read[i] belongs to x = -1 + i, so read[0] stays
    // untouched and x 0 lands in read[1].
    EXPECT_NE(host.ReadPixels(&lock, -1, 0, 4, read), 0);  // x 0..2 into read[1..3]
    EXPECT_EQ(read[0], (sColour{0, 0, 0, 0}));
    EXPECT_EQ(read[1].red, 0);
    EXPECT_EQ(host.ReadPixels(&lock, 0, 9, 4, read), 0);
    host.UnlockSurface(&lock);

    // Checks both sides of each cut: the pixels inside were written and their neighbours in the
    // row were not.
    for (int32_t x = 0; x < 8; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(mDevice.Pixel(mSurface, x, 0), x <= 2 ? 0u : 0xFFFFu);
        EXPECT_EQ(mDevice.Pixel(mSurface, x, 1), x >= 6 ? 0u : 0xFFFFu);
    }
}

// ---- Sound -----------------------------------------------------------------------------------

class cListener : public cISoundListener {
  public:
    // The numbers are written with six decimals, which is why the tests expect texts such as
    // 0.304800.
    void SetFactors(double distance, double doppler, double rolloff) override {
        calls.push_back("Factors " + std::to_string(distance) + " " + std::to_string(doppler) +
                        " " + std::to_string(rolloff));
    }
    void SetPosition(double x, double y, double z) override {
        calls.push_back("Position " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(z));
    }
    // Not recorded, so the counts of calls in the tests leave velocity out.
    void SetVelocity(double, double, double) override {}
    void SetOrientation(double, double, double) override { calls.push_back("Orientation"); }
    std::vector<std::string> calls;
};

class cSoundService : public cFakeSoundService {
  public:
    // The numbers are kept in the order of the arguments, with v8 directly after v7 although the
    // format stands between them. The first argument is not kept.
    bool Setup(void*, int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t v6,
               int32_t v7, const sWaveFormat* format, int32_t v8) override {
        values = {v1, v2, v3, v4, v5, v6, v7, v8};
        // A copy, because the format belongs to the caller and may be gone when the test looks.
        wave = *format;
        return true;
    }
    // The same listener is handed out each time, so a test has to go by the counts and not by the
    // address.
    cISoundListener* CreateListener() override {
        ++created;
        return &listener;
    }
    void ActivateListener(cISoundListener* active) override { activated = active; }
    void ReleaseListener(cISoundListener* given) override { released.push_back(given); }
    void Tick(uint32_t) override { ++ticks; }
    std::vector<int32_t> values;
    sWaveFormat wave{};
    cListener listener;
    cISoundListener* activated = nullptr;
    int created = 0;
    std::vector<cISoundListener*> released;
    int ticks = 0;
};

class SoundOpsTest : public HostOpsTest {
  protected:
    // The set-up runs from the blocks up to the file code, then picks the test backend. TearDown
    // goes the other way, resetting the sound stage while that backend is still chosen.
    void SetUp() override {
        HostOpsTest::SetUp();
        block_setup();
        symbol_setup();
        fileio_setup();
        qmix_use_backend(QMIX_BACKEND_TEST);
        sstage_reset_for_tests();
    }
    void TearDown() override {
        sstage_reset_for_tests();
        // The backend choice is shared by the whole process, so it goes back to automatic for
        // later tests.
        qmix_use_backend(QMIX_BACKEND_AUTO);
        fileio_tidyup();
        symbol_tidyup();
        HostOpsTest::TearDown();
    }
};

TEST_F(SoundOpsTest, StartingSoundSetsUpTheServiceAndItsListener) {
    SimHost host(mTemp.Path());
    cSoundService service;
    host.Services().soundService = &service;
    EXPECT_EQ(host.StartSound(), 1);
    // The last 0 is the argument that follows the wave format.
    EXPECT_EQ(service.values, (std::vector<int32_t>{0, 10, 10, 1, 1, 200, 100, 0}));
    EXPECT_EQ(service.wave.formatTag, 1);
    EXPECT_EQ(service.wave.channels, 2);
    EXPECT_EQ(service.wave.samplesPerSecond, 22050u);
    // The sizes depend on each other: two channels of 16 bits make blocks of 4 bytes, and 22050
    // blocks a second make 88200 bytes.
    EXPECT_EQ(service.wave.bytesPerSecond, 88200u);
    EXPECT_EQ(service.wave.blockAlign, 4);
    EXPECT_EQ(service.wave.bitsPerSample, 16);
    EXPECT_EQ(service.activated, &service.listener);
    // 0.3048 is the length of a foot in metres, which fits listener positions given in feet.
    EXPECT_EQ(service.listener.calls,
              (std::vector<std::string>{"Factors 0.304800 0.035000 0.300000"}));
    // The service is destroyed before the host, and the host hands its listener back when it shuts
    // down, so the link is cut first.
    host.Services().soundService = nullptr;
}

// Every listener the host asks for goes back to the service: the earlier one when sound is
// started again, the last one at shut-down.
TEST_F(SoundOpsTest, ListenersAreHandedBackToTheService) {
    // Declared outside the block so that it outlives the host and can still receive the last
    // listener.
    cSoundService service;
    {
        SimHost host(mTemp.Path());
        host.Services().soundService = &service;
        host.StartSound();
        EXPECT_TRUE(service.released.empty());
        host.StartSound();
        EXPECT_EQ(service.created, 2);
        // One release against two created: the second listener is still in use.
        EXPECT_EQ(service.released, std::vector<cISoundListener*>{&service.listener});
    }
    // The host's destruction at the end of the block gave back the second one.
    EXPECT_EQ(service.released.size(), 2u);
}

TEST_F(SoundOpsTest, AKeptLoopPlaysWhileSoundIsOnAndStopsWhenItGoesOff) {
    SimHost host(mTemp.Path());
    host.StartSound();
    mTemp.Write("wavs/engine.wav", ConstantWave(1000, 2000));
    sBase_path* base = fileio_define_path(mTemp.Path().string().c_str());
    ASSERT_NE(base, nullptr);
    host.SetSoundFolder(fileio_define_dir("wavs", base));
    const tSoundHandle sound = host.LoadSound("engine.wav");
    ASSERT_NE(sound, 0);

    const sVector at{0, 0, 1024}, still{0, 0, 0};
    // Zero means no loop yet. The call fills it in, and the caller passes the same variable each
    // time to keep that loop going.
    tSoundInstance loop = 0;
    host.KeepLoopSound(&loop, sound, &at, &still);
    ASSERT_NE(loop, 0);
    const tSoundInstance first = loop;
    host.KeepLoopSound(&loop, sound, &at, &still);
    EXPECT_EQ(loop, first);  // kept, not made again
    EXPECT_TRUE(host.IsSoundPlaying(first));

    // Forgetting the loop without stopping it would leave it playing for nobody.
    host.SetSoundEnabled(false);
    host.KeepLoopSound(&loop, sound, &at, &still);
    // The caller's variable is cleared too, so a later call with sound on would start a new loop
    // and not look for the stopped one.
    EXPECT_EQ(loop, 0);
    EXPECT_FALSE(host.IsSoundPlaying(first));
}

TEST_F(SoundOpsTest, TheListenerFollowsTheViewerOnlyWhenTheGameHasAHelper) {
    SimHost host(mTemp.Path());
    cSoundService service;
    host.Services().soundService = &service;
    host.StartSound();
    // Drops the factors recorded at the start, leaving only what the updates send.
    service.listener.calls.clear();

    struct cHelper : cFakeGameHelper {
        sVector* GetViewerPosition() override { return &at; }
        sAspect* GetCameraAngles() override { return &angles; }
        sVector at{};
        sAspect angles{};
    } helper;
    // 3121 units at 1024 to the metre are 3.048 metres, which is 10 feet.
    helper.at = sVector{0, -3121, 3121};  // y down 10 feet, z 10 feet
    struct cGame : cFakeGame {
        cIGameHelper* GetHelper() override { return helper; }
        cIGameHelper* helper = nullptr;
    } game;
    host.Flow().AdoptGame(&game);

    host.UpdateSound();  // a game without a helper (an outside plug-in): nothing to follow
    EXPECT_TRUE(service.listener.calls.empty());
    // The service is ticked even when there is no viewer to follow.
    EXPECT_EQ(service.ticks, 1);

    game.helper = &helper;
    host.UpdateSound();
    // The position and the orientation; the position comes first and is read from entry 0.
    ASSERT_EQ(service.listener.calls.size(), 2u);
    double x = 0, y = 0, z = 0;
    // Read back as numbers because 3121 units are not exactly 10 feet, so the text would not
    // match.
    ASSERT_EQ(std::sscanf(service.listener.calls[0].c_str(), "Position %lf %lf %lf", &x, &y, &z),
              3);
    EXPECT_NEAR(x, 10.0, 0.01);  // the listener's axes are the world's z, x and -y, in feet
    EXPECT_NEAR(y, 0.0, 0.01);
    EXPECT_NEAR(z, 10.0, 0.01);
    // The game and its helper are destroyed before the host, so the host lets go of them here.
    host.Flow().AdoptGame(nullptr);
    host.Services().soundService = nullptr;
}

}  // namespace
