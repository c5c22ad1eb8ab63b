// Which of the factory's types a player may be offered: only one whose flight model starts and
// whose outside shape draws. A type whose model no plug-in makes, or whose data folder is
// missing or cannot be read, would sit frozen where it was placed, and one whose shape does not
// load would fly unseen; it loses the word PLAYER, so the front end never lists it, and the
// reason is written out once. AI pilots fly without a model and keep the type.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Include/InterfaceIds.h"
#include "Include/cIFlightModel.h"
#include "Include/cIFlightModelFactory.h"
#include "Include/cIPluginLoader.h"
#include "Include/cISimHost.h"
#include "Include/DataFileLines.h"
#include "Platform/Paths.h"
#include "Plugins/UnitCore/AnimShape.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantShapes.h"
#include "Plugins/UnitCore/Table.h"
#include "Plugins/UnitPlane/AircraftFactory.h"

namespace {

constexpr float kProbeAltitudeFt = 10000.0f;  // clear of any ground: an air start

// The first flight-model factory that accepts the type; null when none does. Sets *any when
// at least one flight-model plug-in is loaded.
cIFlightModelFactory* ModelFactoryFor(cIPlugin** list, int32_t count, const std::string& type,
                                      bool* any) {
    for (int32_t i = 0; list && i < count; ++i) {
        void* answer = nullptr;
        if (!list[i] || !list[i]->QueryInterface(IID_FlightModelFactory, &answer) || !answer)
            continue;
        *any = true;
        auto* factory = static_cast<cIFlightModelFactory*>(static_cast<cIPlugin*>(answer));
        if (factory->IsType(type.c_str())) return factory;
    }
    return nullptr;
}

// Starts a model of the type from its folder and gives it back: true when it gave the three
// records and an airframe with an engine (an unreadable description hands out zeroed ones).
bool ModelStarts(cIFlightModelFactory* factory, const std::string& folder) {
    cIFlightModel* model = nullptr;
    if (!factory->Create(&model, folder.c_str()) || !model) return false;
    sFlightControls* controls = nullptr;
    sFlightState* state = nullptr;
    sAirframeData* airframe = nullptr;
    const bool started =
        model->Init(0.0f, 0.0f, kProbeAltitudeFt, 0.0f, &controls, &state, &airframe, 1) &&
        controls && state && airframe && airframe->engineCount >= 1;
    if (controls || state || airframe) model->Free(&controls, &state, &airframe);
    model->Release();
    return started;
}

// Why the type's outside shape cannot be drawn although its file stands there (its texture
// list spoiled or cut short: the loader has named the file at fault); "" when it draws, or when
// the type names none or its file is missing (said as missing where it is looked for).
std::string ShapeProblem(cISimHost* host, cOccupantData* data) {
    cTable* shapes = data->mAnimShapes;
    if (!shapes) return "";
    const cAnimShape* outside = nullptr;
    for (void* value = shapes->GotoStartT(); !shapes->AtEndT() && !outside;
         value = shapes->GotoNextT()) {
        const auto* shape = static_cast<const cAnimShape*>(value);
        if (shape && shape->mShowOutside && !shape->mShowFirstPerson && shape->mShapeFile[0])
            outside = shape;
    }
    if (!outside) return "";
    const std::string file = std::string(outside->mShapeFile) + ".FSD";
    if (LoadTypeShape(host, outside->mShapeFolder, file.c_str())) return "";
    FILE* probe = host->FileOpen(DataPath(outside->mShapeFolder, file.c_str()).c_str(), "r");
    if (!probe) return "";
    host->FileClose(probe);
    return "its shape " + file + " cannot be drawn, so it would fly unseen";
}

}  // namespace

cOccupantData** cAircraftFactory::GetOccupantDataList(int32_t* count) {
    if (!mOfferChecked) CheckOffers();
    return cOccupantFactory::GetOccupantDataList(count);
}

void cAircraftFactory::CheckOffers() {
    cIPluginLoader* loader = mHost ? mHost->GetPluginLoader() : nullptr;
    if (!loader) return;
    loader->AddRef();
    int32_t pluginCount = 0;
    cIPlugin** plugins = loader->GetList(&pluginCount);
    int32_t typeCount = 0;
    cOccupantData** types = cOccupantFactory::GetOccupantDataList(&typeCount);
    bool anyModel = false;
    std::vector<std::pair<cOccupantData*, std::string>> refused;
    for (int32_t i = 0; types && i < typeCount; ++i) {
        cOccupantData* data = types[i];
        if (!data || !data->IsType("PLAYER")) continue;
        const sAircraftTypeData* record = TypeRecord(data);
        cIFlightModelFactory* factory =
            ModelFactoryFor(plugins, pluginCount, record->flightModelType, &anyModel);
        if (factory && ModelStarts(factory, record->flightModelDir)) {
            if (std::string why = ShapeProblem(mHost, data); !why.empty())
                refused.emplace_back(data, std::move(why));
            continue;
        }
        // The flight model names the file that failed and what is wrong with it itself, on its
        // own notice: this one stays short, so the two stand over the page together.
        std::string why =
            factory
                ? "its flight data in " + paths_display(record->flightModelDir) + " did not load"
                : "no flight-model plug-in makes \"" + record->flightModelType + "\"";
        refused.emplace_back(data, why);
    }
    ReleaseList(types);
    loader->FreeList(plugins);
    loader->Release();
    // Before any flight-model plug-in is loaded nothing can be told: ask again later.
    if (!anyModel) return;
    mOfferChecked = true;
    for (const auto& [data, why] : refused) {
        // The menus show the same line where the type would have been.
        std::snprintf(data->mProblem, sizeof data->mProblem, "Aircraft type %s is not offered: %s",
                      data->mTypeName, why.c_str());
        data->mUnusable = 1;
        std::fprintf(stderr, "%s\n", data->mProblem);
        if (data->mTypeWords) data->mTypeWords->Erase("PLAYER");
    }
}
