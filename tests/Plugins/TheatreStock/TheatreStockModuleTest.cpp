// The map plug-in module of the run tree, loaded by the host's plug-in loader, lists the default
// maps the data kit made, and sets up the engagement map's world.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Include/cIMap.h"
#include "Include/cIMapFactory.h"
#include "Include/sMapInfo.h"
#include "SimHost/PluginLoader.h"
#include "Tools/DataKit/TerrainWriter.h"
#include "tests/Plugins/TheatreStock/MapFakes.h"
#include "tests/Plugins/TheatreStock/RecordingMapHost.h"

namespace {

constexpr GUID kIid = {0xB1, 0, 0, {}};

class TheatreStockModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mLoader = std::make_unique<cPluginLoader>(THEATRESTOCK_FOLDER, &mHost);
        cIPlugin* plugin = mLoader->FindByName("TheatreStock");
        ASSERT_NE(plugin, nullptr);
        void* answer = nullptr;
        ASSERT_EQ(plugin->QueryInterface(IID_MapFactory, &answer), 1);
        mCatalogue = static_cast<cIMapFactory*>(static_cast<cIPlugin*>(answer));
    }
    cRecordingMapHost mHost;
    std::unique_ptr<cPluginLoader> mLoader;
    cIMapFactory* mCatalogue = nullptr;
};

}  // namespace

TEST_F(TheatreStockModuleTest, ListsTheDefaultMaps) {
    int32_t count = 0;
    sMapInfo** maps = mCatalogue->GetMapList(&count);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(maps[0]->mapName, "EN01");
    EXPECT_STREQ(maps[1]->mapName, "FF01");
    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(maps[i]->mapName);
        EXPECT_GT(maps[i]->farClipWu, 1024 * 1000);  // set: the default of 1 m shows nothing
        EXPECT_GT(maps[i]->occupantSelectCount, 0);
        EXPECT_NE(maps[i]->name[0], '\0');
    }
    mCatalogue->FreeMapList(maps);
    EXPECT_TRUE(mCatalogue->IsMapType("FF01", "FREEFORALL"));
    EXPECT_TRUE(mCatalogue->IsMapType("EN01", "ENGAGEMENT"));
    EXPECT_STREQ(mCatalogue->GetMapDescription("NOSUCH"), mCatalogue->GetMapDescription("FF01"));
}

// On the session host the engagement map puts its occupants into the world and gives each side
// its start points on the default world's airfield and hills.
TEST_F(TheatreStockModuleTest, EngagementMapSetsUpItsWorld) {
    cMapTestWorld world;
    cMapTestWorldService service(&world);
    cMapTestLoader loader;
    cMapTestNetworker networker;
    cMapTestFactory aircraft("AIRCRAFT", kIid), building("BUILDING", kIid), ground("GROUND", kIid);
    loader.plugins = {&aircraft, &building, &ground};
    mHost.worldService = &service;
    mHost.loader = &loader;
    mHost.networker = &networker;
    mHost.height = [](int32_t, int32_t) { return 40 * 1024; };

    cIMap* map = nullptr;
    ASSERT_TRUE(mCatalogue->Create(&map, "EN01"));
    ASSERT_TRUE(map->SetUpWorld());
    std::multiset<std::string> made;
    for (const sCreation& c : world.created) made.insert(c.typeName);
    EXPECT_EQ(made,
              (std::multiset<std::string>{"ZELT", "ZELT", "P51D", "HANGAR", "TOWER", "FLAK", "FLAK",
                                          "AAGUN", "ALLIEDHQ", "TANK", "TRUCK", "BUNKER", "BUOY"}));
    EXPECT_EQ(map->GetRouteLength("ALLIED"), 2);
    EXPECT_EQ(map->GetRouteLength("AXIS"), 2);
    // The defenders start on the airfield at its 40 m.
    EXPECT_EQ(
        map->GetRoutePoint("ALLIED", 0)->position,
        (sVector{(kTerrainKitFieldM - 800) * 1024, 40 * 1024, (kTerrainKitFieldM - 150) * 1024}));
    EXPECT_NE(map->FindWindZone(&map->GetRoutePoint("AXIS", 0)->position), nullptr);
    EXPECT_EQ(map->GetTimeLimit(), 480);  // the trainings end after 8 minutes
    map->Release();
}
