// The aircraft's flight model: found among the loaded plug-ins by type name, started at the
// aircraft's position, and released exactly once.
#include <cmath>
#include <string>

#include "Include/InterfaceIds.h"
#include "Include/cIFlightModel.h"
#include "Include/cIFlightModelFactory.h"
#include "Include/cIMap.h"
#include "Include/cIPluginLoader.h"
#include "Include/cISimHost.h"
#include "Plugins/UnitPlane/AircraftOccupant.h"
#include "Include/Units.h"

namespace {

// Height above the ground, not above sea level, that a placement must exceed to count as an air
// start; exactly 3072 is still a ground start.
constexpr int32_t kAirStartWu = 3072;
constexpr int32_t kIgnitionRunning = 4;
constexpr float kAirStartThrottle = 80.0f;  // percent: every table aircraft climbs on it

// Both limits count as loaded. PrepareBuffers takes a height outside them as no usable answer and
// asks again after a terrain update.
bool GroundLoaded(int32_t heightWu) {
    return heightWu >= kLowestGroundWu && heightWu <= kHighestGroundWu;
}

}  // namespace

// Returns a new model whose reference the caller must release, or null when there is no loader, no
// name, no matching factory or the creation fails.
cIFlightModel* cAircraftOccupant::FindFlightModel(const char* typeName) {
    cIPluginLoader* loader = mHost ? mHost->GetPluginLoader() : nullptr;
    if (!loader || !typeName) return nullptr;
    loader->AddRef();
    int32_t count = 0;
    cIPlugin** list = loader->GetList(&count);
    cIFlightModel* model = nullptr;
    for (int32_t i = 0; list && i < count && !model; ++i) {
        void* answer = nullptr;
        if (!list[i] || !list[i]->QueryInterface(IID_FlightModelFactory, &answer) || !answer)
            continue;
        auto* factory = static_cast<cIFlightModelFactory*>(static_cast<cIPlugin*>(answer));
        if (!factory->IsType(typeName)) continue;
        // Folder and file are joined as the type file gives them; the model resolves the path.
        std::string path = mType->flightModelDir;
        // Arcade wins when both flags are set; with neither, the path is the directory entry
        // alone.
        if (mArcade) {
            path += mType->easyFlightModelFile;
        } else if (mRelaxed) {
            path += mType->relaxedFlightModelFile;
        }
        if (!factory->Create(&model, path.c_str())) model = nullptr;
        // The first factory that knows the type ends the search, even if its Create failed.
        break;
    }
    loader->FreeList(list);
    loader->Release();
    return model;
}

// The new model is referenced before the old one is released, so passing the model already held
// cannot destroy it in between. The old buffers go back through the model they came from, which
// therefore has to happen before its Release. Null just drops the model. The aircraft stays not
// ready until PrepareBuffers has run.
void cAircraftOccupant::SetFlightModel(cIFlightModel* model) {
    mModelReady = false;
    DropTrimSearch();  // its trims were for the model going
    if (model) model->AddRef();
    if (mFlightModel) {
        // A model whose Init filled only some buffers still gets them freed.
        if (mControls || mState || mAirframe) mFlightModel->Free(&mControls, &mState, &mAirframe);
        mFlightModel->Release();
    }
    mControls = nullptr;
    mState = nullptr;
    mAirframe = nullptr;
    mFlightModel = model;
    if (mFlightModel) mFlightModel->GetBuffers(&mControls, &mState, &mAirframe);
    mSelectedEngine = 0;
}

// Kept within 1 and kMaxEngines so that loops over the engine arrays stay inside them: a model
// reporting 0 engines counts as 1.
int32_t cAircraftOccupant::EngineCount() const {
    if (!mFlightModel || !mAirframe) return 1;
    int32_t count = mAirframe->engineCount;
    return count < 1 ? 1 : count > kMaxEngines ? kMaxEngines : count;
}

void cAircraftOccupant::ChangeFlightModel(const char* typeName) {
    std::string name = typeName ? typeName : mType->flightModelType;
    if (mFlightModel) SetFlightModel(nullptr);
    cIFlightModel* model = FindFlightModel(name.c_str());
    SetFlightModel(model);
    if (model) model->Release();  // SetFlightModel holds the aircraft's one reference
    if (!mFlightModel) return;
    // Cleared so that the test after Init sees only what Init itself handed over.
    mControls = nullptr;
    mState = nullptr;
    mAirframe = nullptr;
    // World z, minus x and y become the model's three position axes, and the heading changes sign.
    // ReadBack applies the reverse, so both must change together.
    mFlightModel->Init(float(mPosition.z * kFeetPerWu), float(-mPosition.x * kFeetPerWu),
                       float(mPosition.y * kFeetPerWu), float(-mRotation.heading * kRadPerRu),
                       &mControls, &mState, &mAirframe, 1);
    if (!mControls || !mState || !mAirframe) return;
    PrepareBuffers();
}

// Describes level ground at one height, its normal pointing straight up, until FlightModelStep
// writes the terrain's real normals.
void cAircraftOccupant::WriteGroundRecords(int32_t groundWu) {
    for (sGroundRecord& ground : mControls->ground) {
        ground.elevationFt = float(groundWu * kFeetPerWu);
        ground.normal[0] = 0.0f;
        ground.normal[1] = 0.0f;
        ground.normal[2] = 1.0f;
    }
}

void cAircraftOccupant::PrepareBuffers() {
    if (mAirframe->gearTransitS[0] == 0.0f) {
        for (float& gear : mState->gearExtension) gear = 1.0f;
    }
    mBaseWeight = mAirframe->emptyWeightLb;
    mControls->gearLever[0] = 1;
    mStates |= kOccGearDown;

    int32_t ground = mHost->GetTerrainHeight(mPosition.x, mPosition.z, mNetID);
    // If the second reading is no better, the aircraft's own height stands in for the ground. The
    // height above it is then 0, which makes this a ground start.
    if (!GroundLoaded(ground)) {
        mHost->UpdateTerrain(&mPosition);
        ground = mHost->GetTerrainHeight(mPosition.x, mPosition.z, mNetID);
        if (!GroundLoaded(ground)) ground = mPosition.y;
    }
    const int32_t engines = EngineCount();
    // The subtraction is done in 64 bits so that extreme heights cannot overflow. At height 10000
    // over ground at 6000 the difference is 4000, an air start; at 9000 it is 3000, a ground
    // start.
    if (int64_t(mPosition.y) - ground > kAirStartWu) {
        for (int leg = 0; leg < kGearLegs; ++leg) {
            mControls->gearLever[leg] = 0;
            mState->gearExtension[leg] = 0.0f;
        }
        for (int e = 0; e < kMaxEngines; ++e) {
            // Running already: no start-up, whose seconds at idle would leave it untrimmed.
            if (mHealth[kHealthEngine1 + e] > 0.0f) {
                mControls->engineSwitch[e] = kIgnitionRunning;
                mEngineSoundState[e] = kEngineRunning;
            }
            // Scaled by engine health: at health 0.5 the lever stands at 40. PlaceLever divides by
            // the first engine's health to get the 80 back.
            mControls->throttle[e] = kAirStartThrottle * mHealth[kHealthEngine1 + e];
        }
        mEngineStarting = false;
        // Zero or more means the power is held, and FlightModelStep keeps it until the throttle
        // axis moves; the ground branch stores -1 for no hold.
        mHeldThrottle = kAirStartThrottle;
        mHeldLeverRead = false;
        mSelectedEngine = engines - 1;
    } else {
        mHeldThrottle = -1.0f;
        for (int leg = 0; leg < kGearLegs; ++leg) {
            mControls->gearLever[leg] = 1;
            mState->gearExtension[leg] = 1.0f;
        }
        WriteGroundRecords(ground);
        for (int i = 0; i < 3; ++i) {
            mState->bodyVelocity[i] = 0.0f;
            mState->bodyAirVelocity[i] = 0.0f;
            mState->velocity[i] = 0.0f;
        }
        for (int32_t& ignition : mControls->engineSwitch) ignition = 0;
        mSelectedEngine = 0;
    }
    // A type without a capacity of its own takes the fuel in the model at this point as a full
    // load.
    mFuelCapacity = mType->fuelCapacity > 0.0f ? mType->fuelCapacity : mState->totalFuel;

    cIMap* map = mHost->GetMap();
    if (map) {
        sWindZone* zone = map->FindWindZone(&mPosition);
        const sVector* wind = zone ? map->GetWindVector(zone) : nullptr;
        if (wind) {
            // Uses the same axis change as the position. Without a map, zone or vector the model's
            // own wind stays.
            mState->wind[0] = float(wind->z * kFeetPerWu);
            mState->wind[1] = float(-wind->x * kFeetPerWu);
            mState->wind[2] = float(wind->y * kFeetPerWu);
        }
    }
    WriteGroundRecords(mHost->GetTerrainHeight(mLastSeenPosition.x, mLastSeenPosition.z, mNetID));
    mControls->leftBrake = 0.0f;
    mControls->rightBrake = 0.0f;
    // Only the air branch leaves a held throttle, so ground starts skip the search. It copies the
    // controls and wind, so both must be set by now.
    if (mHeldThrottle >= 0.0f) TrimForAirStart();
    mPlaceLever = true;
    mModelReady = true;
    mHost->UpdateTerrain(&mLastSeenPosition);
    mHost->MoveViewer(&mTransform, &mLastSeenPosition);
}
