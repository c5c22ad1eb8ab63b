// The scenario catalogue over the default maps: the run tree's map module, loaded as the host
// loads it, hands the front end the maps the data kit made.
#include <string>

#include <gtest/gtest.h>

#include "Include/cIMapFactory.h"
#include "Plugins/FrontEnd/Model/ScenarioCatalog.h"
#include "Plugins/PaneKit/ModuleValues.h"
#include "SimHost/PluginLoader.h"
#include "tests/Plugins/TheatreStock/RecordingMapHost.h"

namespace {

// Loads the map module from its folder, asks it for the map factory and lets the scenario
// catalogue read the maps through this host. The host passes each request on to the factory and
// answers null with a count of 0 while none is set.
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
};

TEST(DefaultMapsTest, TheScenarioCatalogueListsTheDefaultMaps) {
    cCatalogueHost host;
    cPluginLoader loader(THEATRESTOCK_FOLDER, &host);
    cIPlugin* plugin = loader.FindByName("TheatreStock");
    ASSERT_NE(plugin, nullptr);
    void* answer = nullptr;
    ASSERT_EQ(plugin->QueryInterface(IID_MapFactory, &answer), 1);
    // The untyped answer is read as a cIPlugin first and then cast down, so the compiler can
    // adjust the address if the base does not sit at the start.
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
    // Destroyed before the host is unset and the loader goes, since the maps belong to the module.
    cScenarioCatalog::DestroyInstance();
    SetHost(nullptr);
}

}  // namespace
