// The map panels over the generated engagement map: its record as the run tree's map module
// reads it, its knee map as the data kit drew it, and a mission map of test looks whose icons
// follow the units as they move.
#include <cstring>
#include <filesystem>
#include <set>

#include "Include/cIMapFactory.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "SimHost/PluginLoader.h"
#include "tests/Plugins/FrontEnd/MapFixture.h"
#include "tests/Plugins/TheatreStock/RecordingMapHost.h"
#include "tests/support/PcxShot.h"

namespace {

// The record of one map as the map module reads it from the run tree; the call signs stay with
// the module.
std::unique_ptr<sMapInfo> ReadGeneratedMap(const char* name) {
    cRecordingMapHost host;
    cPluginLoader loader(THEATRESTOCK_FOLDER, &host);
    cIPlugin* plugin = loader.FindByName("TheatreStock");
    void* answer = nullptr;
    if (!plugin || plugin->QueryInterface(IID_MapFactory, &answer) != 1) return nullptr;
    auto* maps = static_cast<cIMapFactory*>(static_cast<cIPlugin*>(answer));
    int32_t count = 0;
    sMapInfo** list = maps->GetMapList(&count);
    std::unique_ptr<sMapInfo> found;
    for (int32_t i = 0; list && i < count; ++i) {
        if (std::strcmp(list[i]->mapName, name) != 0) continue;
        found = std::make_unique<sMapInfo>();
        std::memcpy(found.get(), list[i], sizeof(sMapInfo));
        found->callsignCount = 0;
        found->callsigns = nullptr;
        found->callsignCapacity = 0;
    }
    if (list) maps->FreeMapList(list);
    return found;
}

class MapDataTest : public MapPanelTest {
  protected:
    ~MapDataTest() override {
        if (mMap) mRoot.RemoveSubPanel(mMap.get());
    }
    std::unique_ptr<sMapInfo> mEngagement;
    std::unique_ptr<cTestMissionMap> mMap;
};

TEST_F(MapDataTest, ThePanelsOverTheGeneratedEngagementFollowItsUnits) {
    mEngagement = ReadGeneratedMap("EN01");
    ASSERT_NE(mEngagement, nullptr);
    const std::string kneeName = mEngagement->kneeMap;
    const sShotImage knee = ReadShotPcx(std::filesystem::path(THEATRESTOCK_FOLDER) / kneeName);
    ASSERT_EQ(knee.width, 384);
    ASSERT_EQ(knee.height, 384);
    sMemImage image;
    image.w = image.h = 384;
    std::set<uint32_t> colours;
    for (int32_t y = 0; y < 384; ++y) {
        for (int32_t x = 0; x < 384; ++x) {
            const uint8_t* p = knee.At(x, y);
            image.argb.push_back(0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            colours.insert(image.argb.back());
        }
    }
    EXPECT_GT(colours.size(), 50u) << "drawn from the terrain, not a flat colour";
    mHost.AddImage(kneeName, image);

    // The engagement is the scenario and the map in play.
    cScenarioCatalog::DestroyInstance();
    mHost.maps = {mEngagement.get()};
    mHost.map.info = mEngagement.get();
    ASSERT_TRUE(cScenarioCatalog::CreateInstance());

    Join(2, "BOB");
    SetPlayer(1, 0, 0, 100);
    SetPlayer(2, 0, 1, 0);
    cUnit* fighter = Spawn(100, TypeNamed("FIGHTER"), 1000, 1000, 1200, {IID_AircraftOccupant});
    cUnit* raider = Spawn(200, TypeNamed("RAIDER"), 8000, 8000, 1800, {IID_AircraftOccupant});
    mMap = std::make_unique<cTestMissionMap>();
    mMap->SetSide(0);
    Show(mMap.get(), 0, 0, 640, 480);
    Frame();

    cMapView* view = mMap->MapView();
    ASSERT_TRUE(view->IsCreated());
    ASSERT_TRUE(mMap->RosterPanel()->IsCreated());
    ASSERT_TRUE(mMap->ViewSwitch()->IsCreated());
    EXPECT_EQ(mHost.Mem(view->MapImage().Handle()).At(100, 200), image.At(100, 200));
    EXPECT_EQ(mMap->RosterPanel()->Row(0)->PlayerId(), 1);
    EXPECT_TRUE(mMap->RosterPanel()->Row(1)->IsActive());
    EXPECT_EQ(mMap->Page(), 0);
    ASSERT_TRUE(view->Icons().count(100));
    EXPECT_FALSE(view->Icons().count(200)) << "10 km off: not spotted";
    ASSERT_EQ(view->Circles().size(), 1u) << "the Allied extraction point";

    // The fighter flies toward the raiders: its icon follows, and it spots them.
    int32_t x0 = 0, y0 = 0;
    view->WorldToScreen(true, 1000, 1000, &x0, &y0);
    fighter->MoveTo({7000 * 1024, 1500 * 1024, 7000 * 1024}, 8192);
    Frames(1, 2000);
    const sMapIcon& own = view->Icons().at(100);
    EXPECT_FLOAT_EQ(own.mapX, 7000.0f);
    EXPECT_EQ(own.heading, -45);
    int32_t x1 = 0, y1 = 0;
    view->WorldToScreen(true, own.mapX, own.mapZ, &x1, &y1);
    EXPECT_GT(x1, x0);
    EXPECT_LT(y1, y0) << "north is up";
    ASSERT_TRUE(view->Icons().count(200));
    EXPECT_TRUE(view->Icons().at(200).seen);
    raider->MoveTo({9000 * 1024, 1800 * 1024, 8000 * 1024});
    Frames(1, 2000);
    EXPECT_FLOAT_EQ(view->Icons().at(200).mapX, 9000.0f);
    raider->MoveTo({30000 * 1024, 1800 * 1024, 30000 * 1024});
    Frames(1, 2000);
    EXPECT_FALSE(view->Icons().at(200).seen);
    EXPECT_FLOAT_EQ(view->Icons().at(200).mapX, 9000.0f) << "kept where last seen";
}

}  // namespace
