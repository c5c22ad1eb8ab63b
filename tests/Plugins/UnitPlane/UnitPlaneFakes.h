/*
 * Lets the aircraft occupant run without a real flight model, pilot, world or input device.
 * AircraftTest plugs the fakes into a host, and MakeAircraft builds an aircraft on a record that
 * names FAKE, the type the scripted factory answers to. The aircraft's calls then land in fakes
 * that return what the test set and note what they were asked. One model, one record and one slot
 * for the latest pilot serve every aircraft a test makes, so two aircraft in one test see each
 * other's changes there.
 */
#pragma once
// A flight model whose step a test scripts, its factory, a pilot that records its steps, and
// the aircraft test fixture: an occupant host with an aircraft type written by the data kit.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Include/FlightModelBuffers.h"
#include "Include/cIFlightModel.h"
#include "Include/cIFlightModelFactory.h"
#include "Plugins/UnitPlane/AircraftOccupant.h"
#include "Plugins/UnitPlane/AircraftPilot.h"
#include "Plugins/UnitPlane/AircraftShared.h"
#include "Include/Units.h"
#include "tests/Plugins/UnitCore/OccupantHost.h"

// The test reads the life cycle off the counters and steers it through the plain fields. Fields
// that Init reads, such as fuel, engines and retractable, must be set before the aircraft starts
// its model.
class cScriptedModel : public cIFlightModel {
  public:
    bool Init(float xFt, float yFt, float zFt, float headingRad, sFlightControls** controls,
              sFlightState** state, sAirframeData** airframe, int32_t) override {
        // Counted before the refusal check, so a refused start still shows up in inits.
        ++inits;
        if (refuseInit) {
            // A refusal skips Allocate and the starting state but still passes the caller's
            // pointers through HandOut.
            mBuffers.HandOut(controls, state, airframe);
            return false;
        }
        mBuffers.Allocate();
        mBuffers.State()->position[0] = xFt;
        mBuffers.State()->position[1] = yFt;
        mBuffers.State()->position[2] = zFt;
        mBuffers.State()->headingRad = headingRad;
        mBuffers.State()->totalFuel = fuel;
        // The total is split evenly: the default 100 gives each tank 100 / kFuelTanks.
        for (float& tank : mBuffers.State()->tankFuel) tank = fuel / kFuelTanks;
        mBuffers.Airframe()->gearTransitS[0] = retractable ? 2.0f : 0.0f;
        mBuffers.Airframe()->emptyWeightLb = 7000.0f;
        mBuffers.Airframe()->engineCount = engines;
        mBuffers.HandOut(controls, state, airframe);
        // Has to follow HandOut, so that the caller is left with a null state although Init
        // reports success.
        if (partial && state) *state = nullptr;
        return true;
    }
    // With no script set, a step is counted and the state stays as it was.
    int32_t Step(float frameS, sFlightControls* c, sFlightState* s, sAirframeData* a) override {
        ++steps;
        if (step) step(frameS, c, s, a);
        return 0;
    }
    int32_t Free(sFlightControls** c, sFlightState** s, sAirframeData** a) override {
        ++frees;
        mBuffers.FreeFor(c, s, a);
        return 0;
    }
    // Releases through the same FreeFor as Free but leaves frees alone, so that counter tells the
    // two calls apart.
    void FreeBuffers(sFlightControls** c, sFlightState** s, sAirframeData** a) override {
        mBuffers.FreeFor(c, s, a);
    }
    // The null check comes first because comparing a std::string with a null pointer is undefined.
    bool IsType(const char* name) override { return name && type == name; }
    void GetBuffers(sFlightControls** c, sFlightState** s, sAirframeData** a) override {
        mBuffers.HandOut(c, s, a);
    }
    uint32_t AddRef() override { return ++refs; }
    // Stops at zero instead of wrapping the unsigned count, and deletes nothing, since the model
    // is a plain member of its factory.
    uint32_t Release() override { return refs > 0 ? --refs : 0; }

    std::string type = "FAKE";
    std::function<void(float, sFlightControls*, sFlightState*, sAirframeData*)> step;
    float fuel = 100.0f;
    bool retractable = true;
    bool partial = false;
    bool refuseInit = false;  // as a model whose data folder is missing
    int32_t engines = 1;
    int inits = 0, steps = 0, frees = 0;
    uint32_t refs = 0;
    cFlightModelBuffers mBuffers;
};

// Hands out its one model (or none) for the types it knows.
class cScriptedModelFactory : public cIFlightModelFactory {
  public:
    int32_t QueryInterface(const GUID& id, void** out) override {
        return Answer(id, out, {IID_FlightModelFactory, IID_Plugin});
    }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override { return mRefCount > 0 ? --mRefCount : 0; }
    bool IsType(const char* name) override { return name && model.type == name; }
    // Every call gives out the same model with one more reference, so counters and buffers carry
    // over from one aircraft to the next.
    bool Create(cIFlightModel** out, const char* dataPath) override {
        // The path is stored before the comparison below, which reads it back; a null path is kept
        // as an empty string.
        paths.push_back(dataPath ? dataPath : "");
        // Set afresh on each call, so a refuseInit that a test set by hand lasts only until the
        // next Create. To make a start fail, set missingFolder to the path the aircraft will pass.
        model.refuseInit = paths.back() == missingFolder;
        model.AddRef();
        *out = &model;
        return true;
    }
    cScriptedModel model;
    std::vector<std::string> paths;
    std::string missingFolder = "\x01";  // a model made from this folder does not start
};

// Records the steps it is asked for and flies the pose a test sets.
class cRecordingPilot : public cAircraftPilot {
  public:
    // The newest pilot becomes Last, which is how a test reaches a pilot that the aircraft code
    // made for itself.
    explicit cRecordingPilot(const sAircraftPilotStart& start)
        : cAircraftPilot(start.links), start(start) {
        Last() = this;
    }
    ~cRecordingPilot() override {
        // Clears the slot only if it still points here: when a newer pilot has been made before
        // this one dies, the newer one stays reachable.
        if (Last() == this) Last() = nullptr;
    }
    // Keeps the mode alone, one entry a step; the pose does not move unless the test moves it.
    void Step(double frameS, int32_t mode, uint8_t*) override {
        modes.push_back(mode), (void)frameS;
    }
    void GetPose(double positionFt[3], double attitudeRad[3]) const override {
        for (int i = 0; i < 3; ++i) {
            positionFt[i] = poseFt[i];
            attitudeRad[i] = poseRad[i];
        }
    }
    // Has the signature SetAircraftPilotMaker takes, and returns a new object that this class does
    // not keep ownership of.
    static cAircraftPilot* Make(const sAircraftPilotStart& start) {
        return new cRecordingPilot(start);
    }
    // A static inside the function gives a single slot however many sources include this header;
    // the reference lets the constructor and destructor assign to it.
    static cRecordingPilot*& Last() {
        static cRecordingPilot* last = nullptr;
        return last;
    }
    sAircraftPilotStart start;
    std::vector<int32_t> modes;
    double poseFt[3] = {};
    double poseRad[3] = {};
};

class cPlaneFrontEnd : public cTestFrontEnd {
  public:
    cPlaneFrontEnd() {
        inputs.assign(128, 0.0f);
        // The other 127 inputs rest at zero.
        inputs[6] = -1.0f;
    }
    // Points straight into the vector, so a test that resizes inputs leaves earlier pointers
    // dangling.
    void GetInputValues(int32_t* count, float** values) override {
        *count = int32_t(inputs.size());
        *values = inputs.data();
    }
    cIInputDevice* GetInputDevice() override { return device; }
    std::vector<float> inputs;
    cIInputDevice* device = nullptr;
};

// A world whose radius query answers the occupants a test lists, and that makes the occupants
// a test hands it.
class cPlaneWorld : public cTestWorld {
  public:
    // Position and radius do not filter anything: the answer is the whole near list, and the
    // radius is only remembered. Each non-empty answer is a new array that the caller must give
    // back through FreeOccupantList, so listsOut ends at zero when none is kept. With nothing
    // near, the answer is null and nothing is counted.
    uint32_t* FindInRadius(uint32_t* count, const sVector*, float radiusM) override {
        lastRadiusM = radiusM;
        *count = uint32_t(near.size());
        if (near.empty()) return nullptr;
        ++listsOut;
        uint32_t* list = new uint32_t[near.size()];
        std::copy(near.begin(), near.end(), list);
        return list;
    }
    bool FreeOccupantList(uint32_t* list) override {
        // An empty query gave out null without counting it, so null must not lower the count here.
        if (!list) return false;
        --listsOut;
        delete[] list;
        return true;
    }
    // Notes the request and returns toCreate, the same pointer on each call until the test changes
    // it and null by default. The position is dereferenced and must not be null.
    cIOccupant* CreateOccupant(uint32_t, const char* typeName, const sVector* position,
                               const sAspect*, const sVector*, const GUID*, const GUID*,
                               uint32_t netId, uint32_t userId) override {
        created.push_back({typeName ? typeName : "", *position, netId, userId});
        return toCreate;
    }
    struct sCreated {
        std::string type;
        sVector position;
        uint32_t netId, userId;
    };
    std::vector<sCreated> created;
    cIOccupant* toCreate = nullptr;
    float lastRadiusM = 0.0f;
};

class cPlaneWorldService : public cFakeWorldService {
  public:
    cIWorld* GetWorld() override { return &world; }
    cPlaneWorld world;
};

class cPlaneHost : public cOccupantHost {
  public:
    cIWorldService* GetWorldService() override { return &planeWorlds; }
    cILocalUser* GetLocalUser() override { return localUser; }
    cIOccupantFactory** GetOccupantTypeFactories(int32_t* count) override {
        return GetOccupantFactories(count);
    }
    cPlaneWorldService planeWorlds;
    // A shorthand for tests. It must stay declared after planeWorlds, because members are
    // initialised in order and this one binds into it.
    cPlaneWorld& world = planeWorlds.world;
    cILocalUser* localUser = nullptr;
    // Flat ground everywhere: the answer is 0 at any point, with a normal straight up the y axis.
    int32_t GetTerrainInfo(int32_t, int32_t, int32_t, sVector* normal) override {
        if (normal) *normal = {0, 4096, 0};
        return 0;
    }
    void UpdateTerrain(const sVector*) override { ++terrainUpdates; }
    void MoveViewer(const sMatrix*, const sVector* position) override { viewer = *position; }
    bool GetCheatMode() override { return cheat; }
    float GetFrameSeconds() override { return frameS; }
    void SetSoundFrequency(tSoundInstance, int32_t hz) override { frequencies.push_back(hz); }
    std::vector<int32_t> frequencies;
    int32_t GetTime() override { return timeHundredths; }
    int terrainUpdates = 0;
    sVector viewer = {};
    bool cheat = false;
    // Frame length and clock are independent: running frames does not advance timeHundredths, so a
    // test that needs time to pass changes it itself.
    float frameS = 1.0f / 60.0f;
    int32_t timeHundredths = 500;
};

class AircraftTest : public OccupantTest {
  protected:
    AircraftTest() {
        host.map = &map;
        host.frontEnd = &planeFrontEnd;
        host.sentences = &sentences;
        host.game = &game;
        host.effects = &effects;
        host.mLoader.mPlugins.push_back(&models);
        AircraftSharedReset();  // no case sees another's overlay flag or marked aircraft
        SetAircraftPilotMaker(cRecordingPilot::Make);
        // Must equal cScriptedModel::type, or the factory's IsType turns the record down.
        record.flightModelType = "FAKE";
    }
    ~AircraftTest() override { AircraftSharedReset(); }

    cOccWriter TypeLines() {
        cOccWriter lines;
        lines.Type("AIRCRAFT")
            .Type("ALLIED")
            .Whole("HIT POINTS TO FAILURE: ", 100)
            .Whole("POINT VALUE: ", 40);
        return lines;
    }
    // Deleting an aircraft also takes it off the host, so a later destructor never meets it.
    using tAircraft = std::unique_ptr<cAircraftOccupant, std::function<void(cAircraftOccupant*)>>;
    // The local player's aircraft at the position (world units), owned here.
    tAircraft MakeAircraft(sVector at, bool player = true, const cOccWriter* lines = nullptr) {
        // The running number gives each aircraft a type name of its own: P51D0, P51D1 and so on.
        cOccupantData* type =
            MakeType("P51D" + std::to_string(made++), lines ? *lines : TypeLines(), "AIRCRAFT");
        // The deleter captures the fixture, so the aircraft must be destroyed before the fixture
        // is, as a local in the test body is.
        tAircraft aircraft(new cAircraftOccupant(&host, type, &record),
                           [this](cAircraftOccupant* a) {
                               if (host.player == a) host.player = nullptr;
                               delete a;
                           });
        // Every aircraft gets net id 7 and the local user's id, even with player false; a test
        // with two aircraft that must differ has to change these afterwards.
        aircraft->mNetID = 7;
        aircraft->mUserID = host.localUserId;
        aircraft->mLocalUserID = host.localUserId;
        aircraft->mCreated = true;
        // Both positions start equal, so the aircraft does not seem to have moved before its first
        // frame.
        aircraft->mPosition = aircraft->mLastSeenPosition = at;
        if (player) host.player = aircraft.get();
        return aircraft;
    }

    cPlaneHost host;
    cPlaneFrontEnd planeFrontEnd;
    cScriptedModelFactory models;
    // Passed by address to each aircraft, so a test sets its figures before calling MakeAircraft.
    sAircraftTypeData record;
    int made = 0;
};
