/*
 * Builds a small world in which gun and tank controllers can be run against fake occupants whose
 * state the test sets and whose aiming and firing it reads back. sGroundArena owns everything and
 * ties it together: Add makes an occupant with its type words and enters it in the world, and
 * AddAircraft and AddVehicle put a real controller on top. Getters hand out pointers to the fakes'
 * public fields, so a change made by a test is seen at the next call.
 */
#pragma once
// Occupants for the gun and tank controllers' tests: type records of chosen words, an occupant
// that records where it was pointed and what it fired, aircraft flown by real AI pilots, and
// vehicles driven by real tank controllers.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Include/OccupantStates.h"
#include "Include/cIVehicleOccupant.h"
#include "Plugins/UnitAI/AIFrame.h"
#include "Plugins/UnitAI/AircraftController.h"
#include "Plugins/UnitAI/TankController.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Include/sMapInfo.h"
#include "tests/Plugins/UnitAI/CommandBlocks.h"
#include "tests/support/FakeAIWorld.h"

class cWords : public cOccupantData {
  public:
    // The record is of every type listed, so one occupant can answer to several words; the match
    // is exact, including case.
    explicit cWords(std::vector<std::string> words) : mWords(std::move(words)) {}
    bool IsType(const char* word) override {
        for (const auto& w : mWords)
            if (w == word) return true;
        return false;
    }

  private:
    std::vector<std::string> mWords;
};

// A template over the base, so that ground occupants and aircraft share one set of recording
// overrides.
template <class tBase>
class cRecordingOf : public tBase {
  public:
    uint32_t states = kOccHealthHigh;
    sAspect rotation = {0, 0, 0};
    sVector velocity = {0, 0, 0};
    sVector lastSeen = {0, 0, 0};
    sAspect lastSeenRotation = {0, 0, 0};
    sVector* GetVelocity() override { return &velocity; }
    sVector* GetLastSeenPosition() override { return &lastSeen; }
    sAspect* GetLastSeenRotation() override { return &lastSeenRotation; }
    std::vector<sVector> pointed;
    int shots = 0;
    uint32_t GetStates() override { return states; }
    // True if any one of the bits is set, not only if all are.
    bool GetState(uint32_t bits) override { return (states & bits) != 0; }
    sAspect* GetRotation() override { return &rotation; }
    // Stores a copy, so the record keeps each aim point even if the caller reuses its vector.
    void PointTo(sVector* target) override { pointed.push_back(*target); }
    // Each call counts as a shot and reports success, whatever weapon is asked for.
    bool FireWeapon(int32_t, int32_t) override {
        ++shots;
        return true;
    }
};

using cRecordingOccupant = cRecordingOf<cFakeAIOccupant>;
using cRecordingAircraft = cRecordingOf<cFakeAircraft>;

class cFakeVehicle : public cRecordingOccupant, public cIVehicleOccupant {
  public:
    // With two bases, the vehicle interface sits at another address than the first base. The cast
    // picks that part, so that whoever asks for the interface gets the right pointer.
    cFakeVehicle() { AnswerAs(IID_VehicleOccupant, static_cast<cIVehicleOccupant*>(this)); }
    cTankController* GetAIController() override { return controller; }
    cTankController* controller = nullptr;
};

// A map whose game types say "FREEFORALL".
class cFfaMap : public cFakeMap {
  public:
    // Runs after info has been zeroed by its own initialiser, so the word stays and the other
    // entries are empty.
    cFfaMap() { std::strcpy(info.types[0], "FREEFORALL"); }
    sMapInfo* GetMapInfo() override { return &info; }
    sMapInfo info = {};
};

class cGroundAIHost : public cAIHost {
  public:
    cIMap* GetMap() override { return map; }
    int32_t GetTerrainHeight(int32_t x, int32_t z, uint32_t) override {
        // Flat ground at height 0 unless a test sets a function; calling an empty std::function
        // would throw.
        return terrain ? terrain(x, z) : 0;
    }
    cIMap* map = nullptr;
    std::function<int32_t(int32_t, int32_t)> terrain;
};

// A world of fake occupants, their types and the AI that flies or drives them.
struct sGroundArena {
    // The order of the members matters. They are destroyed from the last to the first, so drivers
    // and pilots go before the occupants they point to, and those before their types, the world
    // and the host.
    cGroundAIHost host;
    cAIWorldService service;
    cAIWorld world;
    std::vector<std::unique_ptr<cWords>> types;
    std::vector<std::unique_ptr<cIOccupant>> occupants;
    std::vector<std::unique_ptr<acAIRCRAFT>> pilots;
    std::vector<std::unique_ptr<cTankController>> drivers;

    sGroundArena() {
        // The members point to each other from here on, so an arena must stay where it was built.
        service.world = &world;
        host.worldService = &service;
    }
    template <class T>
    T* Add(uint32_t id, std::vector<std::string> words, sDVector3 atFt) {
        auto made = std::make_unique<T>();
        types.push_back(std::make_unique<cWords>(std::move(words)));
        made->data = types.back().get();
        made->netId = id;
        made->host = &host;
        const sDVector3 w = FeetToWorld(atFt);
        made->position = {int32_t(std::lround(w.x)), int32_t(std::lround(w.y)),
                          int32_t(std::lround(w.z))};
        // Taken before ownership moves into the vector. It stays valid as long as the arena, since
        // growth moves only the unique_ptrs.
        T* raw = made.get();
        world.Add(raw);
        occupants.push_back(std::move(made));
        return raw;
    }
    // An aircraft flown by an AI pilot at its position: heading in degrees, speed forward.
    cRecordingAircraft* AddAircraft(uint32_t id, std::vector<std::string> words, sDVector3 atFt,
                                    double headingDeg, double speedFps) {
        cRecordingAircraft* a = Add<cRecordingAircraft>(id, std::move(words), atFt);
        // The pilot starts from the exact feet, while the occupant has the same point rounded to
        // whole world units.
        sAircraftPilotStart start;
        start.links = {a, &host, &world, nullptr};
        start.positionFt[0] = atFt.x;
        start.positionFt[1] = atFt.y;
        start.positionFt[2] = atFt.z;
        start.attitudeRad[2] = headingDeg * kAIRadiansPerDegree;
        start.velocityFps[0] = speedFps;
        pilots.push_back(std::make_unique<acAIRCRAFT>(start));
        a->controller = pilots.back().get();
        // The first update only arms the pilot, so it must come before the mirrored step, which
        // would otherwise be spent on arming.
        pilots.back()->acUpdate(0, -1, nullptr);  // arms
        // One mirrored step gives the pilot the occupant's velocity without moving it.
        a->lastSeen = a->position;
        // Forward is z for the occupant but component 0 for the pilot, whatever the heading.
        a->velocity = {0, 0, int32_t(std::lround(speedFps * kWuPerFoot))};
        // A full turn is 65536 and the sign is opposite to the pilot's heading: 90 degrees gives
        // -16384.
        a->lastSeenRotation = {0, int32_t(std::lround(-headingDeg * 65536 / 360)), 0};
        pilots.back()->acUpdate(0.05, kPilotModeMirror, nullptr);
        return a;
    }
    cFakeVehicle* AddVehicle(uint32_t id, std::vector<std::string> words, sDVector3 atFt,
                             bool driven = true) {
        cFakeVehicle* v = Add<cFakeVehicle>(id, std::move(words), atFt);
        // An undriven vehicle keeps a null controller. A driven one is not updated here, unlike an
        // aircraft's pilot, so its first update is left to the test.
        if (driven) {
            drivers.push_back(
                std::make_unique<cTankController>(atFt.x, atFt.y, atFt.z, 0, 0, 0, v, 100, 100, 5));
            v->controller = drivers.back().get();
        }
        return v;
    }
};
