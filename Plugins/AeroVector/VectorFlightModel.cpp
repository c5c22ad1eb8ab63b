/*
 * Connects the vector model to a simulator host through the plug-in interfaces. GetPlugin makes
 * the factory, the factory's Create makes models, and a model's Init seeds three records
 * (controls, state, airframe) that it lends to the caller. Step advances those same records
 * through VectorStep, and Free or FreeBuffers takes them back, so the caller must keep using the
 * instance that lent them. The host pointer and version pass from the factory to each model.
 */
#include "Plugins/AeroVector/VectorFlightModel.h"

#include <cstring>
#include <new>

#include "Include/PluginEntry.h"

VANTOREL_EXPORT cIPlugin* GetPlugin(cISimHost* host, const char* pluginFolder) {
    return PluginEntry<cVectorFlightModelFactory>(host, pluginFolder, IID_SimHost,
                                                  ePluginFolderCopy::kAfterCreate);
}

bool VectorIsType(const char* typeName) {
    // The null test comes first because strcmp may not be given a null pointer. The match is
    // case-sensitive: "vector" answers false.
    return typeName && std::strcmp(typeName, "VECTOR") == 0;
}

// The factory holds its host without a reference: the host outlives every plug-in object.
cVectorFlightModelFactory::cVectorFlightModelFactory(cISimHost* host) {
    mOwner = host;
    mGUID = CLSID_VectorFlightModelFactory;
    mVersion = host ? host->GetVersion() : 0.0f;
}

cVectorFlightModelFactory::~cVectorFlightModelFactory() {
    PluginEntryForget(this);
}

int32_t cVectorFlightModelFactory::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_FlightModelFactory, IID_VectorFlightModelFactory, IID_Plugin});
}

bool cVectorFlightModelFactory::IsType(const char* typeName) {
    return VectorIsType(typeName);
}

bool cVectorFlightModelFactory::Create(cIFlightModel** out, const char* dataPath) {
    (void)dataPath;  // the vector model reads no data
    if (!out) return false;
    *out = new (std::nothrow) cVectorFlightModel(mOwner, mVersion);
    // A failed nothrow allocation leaves null in *out and answers false instead of throwing.
    return *out != nullptr;
}

cVectorFlightModel::cVectorFlightModel(cISimHost* host, float version) {
    mOwner = host;
    mVersion = version;
    // Unlike the factory, a model takes a counted reference, so the host that Step passes on stays
    // valid for the model's life. The destructor gives back exactly this one.
    if (mOwner) mOwner->AddRef();
}

cVectorFlightModel::~cVectorFlightModel() {
    if (mOwner) mOwner->Release();
}

int32_t cVectorFlightModel::QueryInterface(const GUID& id, void** out) {
    return Answer(id, out, {IID_FlightModel, IID_VectorFlightModel, IID_Plugin});
}

bool cVectorFlightModel::Init(float xFt, float yFt, float zFt, float headingRad,
                              sFlightControls** controls, sFlightState** state,
                              sAirframeData** airframe, int32_t flag) {
    (void)flag;
    if (!mBuffers.Allocate()) {
        mBuffers.HandOut(controls, state, airframe);
        return false;
    }
    sFlightState& s = *mBuffers.State();
    s.pitchRad = 0.0f;
    s.rollRad = 0.0f;
    s.headingRad = headingRad;
    s.position[0] = xFt;
    s.position[1] = yFt;
    s.position[2] = zFt;
    s.totalFuel = 200.0f;
    s.gauge500[0] = 200.0f;
    // Holds only until the first accepted Step, where VectorStep sets ratedRpm to 100.
    mBuffers.Airframe()->ratedRpm = 130000.0f;
    mBuffers.Airframe()->engineCount = 1;
    mBuffers.HandOut(controls, state, airframe);
    return true;
}

int32_t cVectorFlightModel::Step(float frameS, sFlightControls* controls, sFlightState* state,
                                 sAirframeData* airframe) {
    // Tested before *controls is dereferenced. Refused records are left untouched, and the result
    // is 0 either way.
    if (!mBuffers.Owns(controls, state, airframe)) return 0;
    VectorStep(frameS, *controls, state, airframe, mOwner);
    return 0;
}

int32_t cVectorFlightModel::Free(sFlightControls** controls, sFlightState** state,
                                 sAirframeData** airframe) {
    mBuffers.FreeFor(controls, state, airframe);
    return 0;
}

void cVectorFlightModel::FreeBuffers(sFlightControls** controls, sFlightState** state,
                                     sAirframeData** airframe) {
    mBuffers.FreeFor(controls, state, airframe);
}

bool cVectorFlightModel::IsType(const char* typeName) {
    return VectorIsType(typeName);
}

void cVectorFlightModel::GetBuffers(sFlightControls** controls, sFlightState** state,
                                    sAirframeData** airframe) {
    mBuffers.HandOut(controls, state, airframe);
}
