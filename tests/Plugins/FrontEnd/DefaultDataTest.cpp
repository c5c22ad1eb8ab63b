// The catalogues over the default data: the run tree's map and aircraft modules, loaded as the
// host loads them, hand the front end the maps and aircraft types the data kit made.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Include/cIMapFactory.h"
#include "Include/cIOccupantFactory.h"
#include "Plugins/FrontEnd/Model/OccupantCatalog.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "SimHost/PluginLoader.h"
#include "tests/Plugins/TheatreStock/RecordingMapHost.h"

namespace {

class cCatalogueHost : public cRecordingMapHost {
  public:
    cIMapFactory* maps = nullptr;
    sMapInfo** GetMapCatalogue(int32_t* count) override {
        *count = 0;
        return maps ? maps->GetMapList(count) : nullptr;
    }
    void FreeMapCatalogue(sMapInfo** array) override {
        if (maps) maps->FreeMapList(array);
    }
    cIOccupantFactory* aircraft = nullptr;
    cOccupantData** GetOccupantTypes(int32_t* count) override {
        *count = 0;
        return aircraft ? aircraft->GetOccupantDataList(count) : nullptr;
    }
    void FreeOccupantTypes(void* array) override {
        if (aircraft) aircraft->ReleaseList(static_cast<cOccupantData**>(array));
    }
};

TEST(DefaultDataTest, TheScenarioCatalogueListsTheDefaultMaps) {
    cCatalogueHost host;
    cPluginLoader loader(THEATRESTOCK_FOLDER, &host);
    cIPlugin* plugin = loader.FindByName("TheatreStock");
    ASSERT_NE(plugin, nullptr);
    void* answer = nullptr;
    ASSERT_EQ(plugin->QueryInterface(IID_MapFactory, &answer), 1);
    host.maps = static_cast<cIMapFactory*>(static_cast<cIPlugin*>(answer));
    SetHost(&host);
    ASSERT_TRUE(cScenarioCatalog::CreateInstance());
    cScenarioCatalog* catalog = cScenarioCatalog::Instance();
    ASSERT_EQ(catalog->GetCount(), 2);
    bool found = false, supports = false;
    int32_t index = -1;
    ASSERT_TRUE(catalog->FindByName("FF01", &found, &index));
    EXPECT_TRUE(catalog->SupportsGameType(index, 0, &supports));
    EXPECT_TRUE(supports);
    ASSERT_TRUE(catalog->FindByName("EN01", &found, &index));
    EXPECT_TRUE(catalog->SupportsGameType(index, 1, &supports));
    EXPECT_TRUE(supports);
    EXPECT_TRUE(catalog->SelectScenario(true, "FF01"));
    cScenarioCatalog::DestroyInstance();
    SetHost(nullptr);
}

TEST(DefaultDataTest, TheOccupantCatalogueListsTheDefaultAircraft) {
    cCatalogueHost host;
    cPluginLoader loader(UNITPLANE_FOLDER, &host);
    cIPlugin* plugin = loader.FindByName("UnitPlane");
    ASSERT_NE(plugin, nullptr);
    void* answer = nullptr;
    ASSERT_EQ(plugin->QueryInterface(IID_OccupantFactory, &answer), 1);
    host.aircraft = static_cast<cIOccupantFactory*>(static_cast<cIPlugin*>(answer));
    SetHost(&host);
    ASSERT_TRUE(cOccupantCatalog::CreateInstance());
    cOccupantCatalog* catalog = cOccupantCatalog::Instance();
    std::map<std::string, int32_t> sides;  // type name -> side
    for (int32_t i = 0; i < catalog->GetCount(); ++i) {
        std::string name;
        catalog->GetName(i, &name);
        bool allied = false, axis = false;
        EXPECT_TRUE(catalog->IsOnSide(i, 0, &allied));
        EXPECT_TRUE(catalog->IsOnSide(i, 1, &axis));
        sides[name] = allied ? 0 : axis ? 1 : -1;
    }
    EXPECT_EQ(sides, (std::map<std::string, int32_t>{{"P51D", 0}, {"VB7", 1}, {"ZELT", 1}}));
    EXPECT_EQ(catalog->DuplicateCount(), 0);
    cOccupantCatalog::DestroyInstance();
    SetHost(nullptr);
}

// Every entry of the solo main menu (either side, free flight or training) finds a scenario of
// its side and mode, and a player aircraft of its side, in the default data.
TEST(DefaultDataTest, EveryMainMenuEntryOffersAScenarioAndAPlayerAircraft) {
    cCatalogueHost host;
    cPluginLoader maps(THEATRESTOCK_FOLDER, &host);
    cPluginLoader planes(UNITPLANE_FOLDER, &host);
    void* answer = nullptr;
    ASSERT_NE(maps.FindByName("TheatreStock"), nullptr);
    ASSERT_EQ(maps.FindByName("TheatreStock")->QueryInterface(IID_MapFactory, &answer), 1);
    host.maps = static_cast<cIMapFactory*>(static_cast<cIPlugin*>(answer));
    ASSERT_NE(planes.FindByName("UnitPlane"), nullptr);
    ASSERT_EQ(planes.FindByName("UnitPlane")->QueryInterface(IID_OccupantFactory, &answer), 1);
    host.aircraft = static_cast<cIOccupantFactory*>(static_cast<cIPlugin*>(answer));
    SetHost(&host);
    ASSERT_TRUE(cScenarioCatalog::CreateInstance());
    ASSERT_TRUE(cOccupantCatalog::CreateInstance());
    cScenarioCatalog* scenarios = cScenarioCatalog::Instance();
    cOccupantCatalog* types = cOccupantCatalog::Instance();
    for (int32_t side : {0, 1}) {
        for (int32_t mode : {0, 1}) {
            SCOPED_TRACE("side " + std::to_string(side) + " mode " + std::to_string(mode));
            int32_t offered = 0;
            for (int32_t i = 0; i < scenarios->GetCount(); ++i) {
                bool bySide = false, byMode = false;
                scenarios->SupportsSide(i, side, &bySide);
                scenarios->SupportsMode(i, mode, &byMode);
                offered += bySide && byMode;
            }
            EXPECT_GT(offered, 0);
        }
        int32_t flyable = 0;
        for (int32_t i = 0; i < types->GetCount(); ++i) {
            bool read = false, onSide = false, player = false;
            types->IsResourceRead(i, &read);
            types->IsOnSide(i, side, &onSide);
            types->IsPlayerType(i, &player);
            flyable += read && onSide && player;
        }
        EXPECT_GT(flyable, 0) << "side " << side;
    }
    // The free flight over the default map is open to both sides.
    bool found = false, supports = false;
    int32_t index = -1;
    ASSERT_TRUE(scenarios->FindByName("FF01", &found, &index));
    EXPECT_TRUE(scenarios->SupportsMode(index, 0, &supports) && supports);
    cOccupantCatalog::DestroyInstance();
    cScenarioCatalog::DestroyInstance();
    SetHost(nullptr);
}

}  // namespace
