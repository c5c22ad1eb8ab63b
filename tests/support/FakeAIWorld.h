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
class cFakeOccupantOf : public cFake<tInterface> {
  public:
    sVector position = {0, 0, 0};
    uint32_t netId = 0;
    cOccupantData* data = nullptr;
    cISimHost* host = nullptr;
    bool fireResult = false;

    void Reset() override {}
    void Update() override {}
    void SelectLOD() override {}
    void PostDraw3D() override {}
    void Hit(cIOccupant* attacker, int32_t sequence, uint32_t value, const char* damagePoint,
             uint32_t attackerUser) override {}
    cISimHost* GetApp() override { return host; }
    sVector* GetPosition() override { return &position; }
    void SetPosition(const sVector* position) override {}
    sAspect* GetRotation() override { return {}; }
    void SetRotation(const sAspect* rotation) override {}
    sVector* GetVelocity() override { return {}; }
    void SetVelocity(const sVector* velocity) override {}
    float GetRadius() override { return {}; }
    void SetRadius(float radiusM) override {}
    sVector* GetAcceleration() override { return {}; }
    void SetAcceleration(const sVector* acceleration) override {}
    sAspect* GetLastSeenRotation() override { return {}; }
    void SetLastSeenRotation(const sAspect* rotation) override {}
    sVector* GetLastSeenPosition() override { return {}; }
    void SetLastSeenPosition(const sVector* position) override {}
    sAspect* GetAngOffset() override { return {}; }
    void SetAngOffset(const sAspect* offset) override {}
    sVector* GetPosOffset() override { return {}; }
    void SetPosOffset(const sVector* offset) override {}
    sMatrix* GetTransform() override { return {}; }
    void SetTransform(const sMatrix* transform) override {}
    bool HandleKey(int32_t key) override { return {}; }
    uint32_t GetNetID() override { return netId; }
    void SetNetID(uint32_t netId) override {}
    void SetFPP(bool on) override {}
    bool GetFPP() override { return {}; }
    uint32_t GetUserID() override { return {}; }
    void SetUserID(uint32_t userId) override {}
    void PointTo(sVector* target) override {}
    sShape_def* GetShape() override { return {}; }
    void SetShape(const char* name) override {}
    void SetParentID(uint32_t netId) override {}
    uint32_t GetParentID() override { return {}; }
    void UpdateAsPlayer() override {}
    void UpdateAsChild() override {}
    void UpdateAsAI() override {}
    void UpdateAsNetworkPlayer() override {}
    void UpdateGraphics(sVector* position) override {}
    void SetFactory(cIOccupantFactory* factory) override {}
    cIOccupantFactory* GetFactory() override { return {}; }
    int32_t GetDamage() override { return {}; }
    void RemoveElements() override {}
    uint32_t GetExpiration() override { return {}; }
    void SetExpiration(uint32_t serverTime) override {}
    void SetShapeDisplay(bool on) override {}
    bool GetShapeDisplay() override { return {}; }
    bool CheckCollision(float intervalS, bool testGround, bool testZones,
                        int32_t crashSpeed) override {
        return {};
    }
    void NotifyNetworkOfCollision() override {}
    void NotifyNetworkOfRemove() override {}
    void NotifyNetworkOfUpdate() override {}
    void NotifyNetworkOfCreation() override {}
    void CheckDamage() override {}
    char* GetMissionFile() override { return {}; }
    void SetMissionFile(const char* path) override {}
    cIOccupant* SpawnOccupant() override { return {}; }
    cLoadout* ReadLoadout(const char* path) override { return {}; }
    bool FireWeapon(int32_t group, int32_t point) override {
        this->Note("FireWeapon " + std::to_string(group) + " " + std::to_string(point));
        return fireResult;
    }
    void SetState(uint32_t bits, bool on) override {}
    void SetStates(uint32_t states) override {}
    bool GetState(uint32_t bits) override { return {}; }
    uint32_t GetStates() override { return {}; }
    void LoadChildren() override {}
    void UnloadChildren() override {}
    void DetachOccupants() override {}
    cOccupantData* GetOccupantData() override { return data; }
    void GetScreenCoordinates(int32_t* x, int32_t* y, bool* offScreen) override {}
    bool Rejuvinate() override { return {}; }
    bool RejuvinateRepair() override { return {}; }
    bool RejuvinateAmmo() override { return {}; }
    bool RejuvinateFuel() override { return {}; }
    float GetHeight(const sVector* point) override { return {}; }
    void Tally(uint32_t player, int32_t column, int32_t delta) override {}
    void SetDamagePoint(const char* name, bool hit, bool destroy) override {}
    cDamagePoint* GetDamagePoint(const char* name) override { return {}; }
    cDamagePoint* GetDamagePoint(cIOccupant* target, const sVector* from, const sVector* to,
                                 float radiusM) override {
        return {};
    }
    void CheckDamagePoint(cDamagePoint* point) override {}
    void Replace(cIOccupant* successor) override {}
    cIOccupant* Replace(uint32_t netId, const char* factoryName, const char* typeName) override {
        return {};
    }
    void SetAIStack(const void* image, uint32_t length) override {}
    void RemoveMarkerList() override {}
    void UpdateAsHardCrash() override {}
    void TransferTallies() override {}
    void CheckNoseOver() override {}
    char* GetCommand() override { return {}; }
    void PushCommand(const char* command) override {}
    char* PopCommand() override { return {}; }
    void ReceivePlayerChat(const char* text) override {}
    void HandleNetData(const void* message, uint32_t length) override {}
    void SendSound(const char* name) override {}
    bool CheckBB(const sVector* corner1, const sVector* corner2, const sVector* from,
                 const sVector* to, const sVector* origin, sVector* hit,
                 const sMatrix* matrix) override {
        return {};
    }
    void RestartAboutOtherPlayer() override {}
    char* GetCallsign() override { return {}; }
    void SetCallsign(const char* callsign) override {}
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
