#pragma once
// Occupants, world, networker, sound service and host for the AI library's tests. The occupants
// hold a position, a net id and a type record a test sets; the world finds the occupants it
// was given; the networker and the sound service record what they are asked to send or play.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Include/cIAircraftOccupant.h"
#include "Include/cIShipOccupant.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeServices.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

// Every occupant operation a harmless default but for the state a test sets below.
template <class tInterface>
class cFakeOccupantOf : public cFakeOccupantSlots<tInterface> {
  public:
    sVector position = {0, 0, 0};
    uint32_t netId = 0;
    cOccupantData* data = nullptr;
    cISimHost* host = nullptr;
    bool fireResult = false;

    cISimHost* GetApp() override { return host; }
    sVector* GetPosition() override { return &position; }
    uint32_t GetNetID() override { return netId; }
    bool FireWeapon(int32_t group, int32_t point) override {
        this->Note("FireWeapon " + std::to_string(group) + " " + std::to_string(point));
        return fireResult;
    }
    cOccupantData* GetOccupantData() override { return data; }
};

using cFakeAIOccupant = cFakeOccupantOf<cIOccupant>;

class cFakeAircraft : public cFakeOccupantOf<cIAircraftOccupant> {
  public:
    cFakeAircraft() { AnswerAs(IID_AircraftOccupant, static_cast<cIAircraftOccupant*>(this)); }
    cIFlightModel* GetFlightModel() override { return nullptr; }
    void SetFlightModel(cIFlightModel* model) override {}
    cAIController* GetAIController() override { return controller; }
    void Eject() override {}
    void ChangeFlightModel(const char* typeName) override {}

    cAIController* controller = nullptr;
};

class cFakeShip : public cFakeOccupantOf<cIShipOccupant> {
  public:
    cFakeShip() { AnswerAs(IID_ShipOccupant, static_cast<cIShipOccupant*>(this)); }
    cBoatController* GetAIController() override { return controller; }

    cBoatController* controller = nullptr;
};

// Records the three stack reports as the server would receive them.
class cStackNetworker : public cFakeNetworker {
  public:
    struct sReport {
        std::string kind;  // "push", "pop", "xfer"
        uint32_t netId;
        uint32_t size;
        std::vector<uint8_t> bytes;  // none for a pop
        bool operator==(const sReport&) const = default;
    };
    int32_t ObjectStackXFer(uint32_t netId, uint32_t length, const uint8_t* image) override {
        reports.push_back({"xfer", netId, length, std::vector<uint8_t>(image, image + length)});
        return 0;
    }
    int32_t ObjectStackPush(uint32_t netId, uint32_t length, const uint8_t* command) override {
        reports.push_back({"push", netId, length, std::vector<uint8_t>(command, command + length)});
        return 0;
    }
    int32_t ObjectStackPop(uint32_t netId, uint32_t bytes) override {
        reports.push_back({"pop", netId, bytes, {}});
        return 0;
    }
    std::vector<sReport> reports;
};

class cRecordingSoundService : public cFakeSoundService {
  public:
    void PlaySound(const char* name, int32_t value1, int32_t value2) override {
        played.push_back(name);
        values.push_back(value1);
        values.push_back(value2);
    }
    std::vector<std::string> played;
    std::vector<int32_t> values;
};

class cAIWorldService : public cFakeWorldService {
  public:
    cIWorld* GetWorld() override { return world; }
    cIWorld* world = nullptr;
};

// The host a controller asks for the networker, the world and the 3-D sound service.
class cAIHost : public cFakeHost {
  public:
    int32_t QueryInterface(const GUID& id, void** out) override {
        if (id == IID_SoundService) {
            if (out) *out = sounds;
            return 1;
        }
        return cFakeHost::QueryInterface(id, out);
    }
    cINetworker* GetNetworker() override { return networker; }
    cIWorldService* GetWorldService() override { return worldService; }

    cINetworker* networker = nullptr;
    cIWorldService* worldService = nullptr;
    cISoundService* sounds = nullptr;
};

// A world of the occupants a test adds. FindInRadius hands out every one of them (the caller
// does its own distance tests) and notes each centre and radius; lists given back are counted.
class cAIWorld : public cFakeWorld {
  public:
    void Add(cIOccupant* occupant) { occupants[occupant->GetNetID()] = occupant; }
    uint32_t* FindInRadius(uint32_t* count, const sVector* centre, float radiusM) override {
        radii.push_back(radiusM);
        if (centre) centres.push_back(*centre);
        auto* list = new uint32_t[occupants.size() + 1];
        uint32_t n = 0;
        for (const auto& [id, occupant] : occupants) list[n++] = id;
        *count = n;
        ++listsOut;
        return list;
    }
    bool FreeOccupantList(uint32_t* list) override {
        if (!list) return false;
        delete[] list;
        --listsOut;
        return true;
    }
    cIOccupant* FindOccupant(uint32_t netId) override {
        auto it = occupants.find(netId);
        return it == occupants.end() ? nullptr : it->second;
    }

    std::map<uint32_t, cIOccupant*> occupants;
    std::vector<float> radii;
    std::vector<sVector> centres;
    int32_t listsOut = 0;
};

#pragma GCC diagnostic pop
