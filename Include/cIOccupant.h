#pragma once
// Every simulated object of the world: aircraft, vehicles and guns, ships, buildings, people
// and projectiles. The occupant library's base class implements it and the occupant plug-ins
// derive their classes from that. Positions are world units, angles 182 a degree (65520 a
// turn). The vector, rotation and matrix getters return pointers into the occupant; the
// setters copy.
#include <cstdint>

#include "Include/EngineHandles.h"
#include "Include/Geometry.h"
#include "Include/cIPlugin.h"

class cDamagePoint;
class cIOccupantFactory;
class cLoadout;
class cOccupantData;

class cIOccupant : public cIPlugin {
  public:
    virtual void Reset() = 0;
    virtual void Update() = 0;
    virtual void SelectLOD() = 0;
    virtual void PostDraw3D() = 0;
    // damagePoint: up to four bytes naming the struck damage point, or null.
    virtual void Hit(cIOccupant* attacker, int32_t sequence, uint32_t value,
                     const char* damagePoint, uint32_t attackerUser) = 0;
    virtual cISimHost* GetApp() = 0;
    virtual sVector* GetPosition() = 0;
    virtual void SetPosition(const sVector* position) = 0;
    virtual sAspect* GetRotation() = 0;
    virtual void SetRotation(const sAspect* rotation) = 0;
    virtual sVector* GetVelocity() = 0;
    virtual void SetVelocity(const sVector* velocity) = 0;  // null: standing still
    virtual float GetRadius() = 0;                          // metres
    virtual void SetRadius(float radiusM) = 0;
    virtual sVector* GetAcceleration() = 0;
    virtual void SetAcceleration(const sVector* acceleration) = 0;
    virtual sAspect* GetLastSeenRotation() = 0;
    virtual void SetLastSeenRotation(const sAspect* rotation) = 0;
    virtual sVector* GetLastSeenPosition() = 0;
    virtual void SetLastSeenPosition(const sVector* position) = 0;
    virtual sAspect* GetAngOffset() = 0;
    virtual void SetAngOffset(const sAspect* offset) = 0;
    virtual sVector* GetPosOffset() = 0;
    virtual void SetPosOffset(const sVector* offset) = 0;
    virtual sMatrix* GetTransform() = 0;
    virtual void SetTransform(const sMatrix* transform) = 0;
    virtual bool HandleKey(int32_t key) = 0;  // true: pass the key on
    virtual uint32_t GetNetID() = 0;
    virtual void SetNetID(uint32_t netId) = 0;
    virtual void SetFPP(bool on) = 0;
    virtual bool GetFPP() = 0;
    virtual uint32_t GetUserID() = 0;  // the owning player
    virtual void SetUserID(uint32_t userId) = 0;
    virtual void PointTo(sVector* target) = 0;
    virtual sShape_def* GetShape() = 0;
    virtual void SetShape(const char* name) = 0;
    virtual void SetParentID(uint32_t netId) = 0;
    virtual uint32_t GetParentID() = 0;
    virtual void UpdateAsPlayer() = 0;
    virtual void UpdateAsChild() = 0;
    virtual void UpdateAsAI() = 0;
    virtual void UpdateAsNetworkPlayer() = 0;
    virtual void UpdateGraphics(sVector* position) = 0;
    virtual void SetFactory(cIOccupantFactory* factory) = 0;
    virtual cIOccupantFactory* GetFactory() = 0;
    virtual int32_t GetDamage() = 0;
    virtual void RemoveElements() = 0;
    virtual uint32_t GetExpiration() = 0;
    virtual void SetExpiration(uint32_t serverTime) = 0;  // 0 changes nothing
    virtual void SetShapeDisplay(bool on) = 0;
    virtual bool GetShapeDisplay() = 0;
    virtual bool CheckCollision(float intervalS, bool testGround, bool testZones,
                                int32_t crashSpeed) = 0;  // true: collided
    virtual void NotifyNetworkOfCollision() = 0;
    virtual void NotifyNetworkOfRemove() = 0;
    virtual void NotifyNetworkOfUpdate() = 0;
    virtual void NotifyNetworkOfCreation() = 0;
    virtual void CheckDamage() = 0;
    virtual char* GetMissionFile() = 0;
    virtual void SetMissionFile(const char* path) = 0;
    virtual cIOccupant* SpawnOccupant() = 0;                    // null: nothing spawned
    virtual cLoadout* ReadLoadout(const char* path) = 0;        // null: not read
    virtual bool FireWeapon(int32_t group, int32_t point) = 0;  // true: a round left
    virtual void SetState(uint32_t bits, bool on) = 0;          // only while owned on this machine
    virtual void SetStates(uint32_t states) = 0;
    virtual bool GetState(uint32_t bits) = 0;  // any of the bits set
    virtual uint32_t GetStates() = 0;
    virtual void LoadChildren() = 0;
    virtual void UnloadChildren() = 0;
    virtual void DetachOccupants() = 0;
    virtual cOccupantData* GetOccupantData() = 0;
    // The coordinates count only when *offScreen is false.
    virtual void GetScreenCoordinates(int32_t* x, int32_t* y, bool* offScreen) = 0;
    virtual bool Rejuvinate() = 0;
    virtual bool RejuvinateRepair() = 0;
    virtual bool RejuvinateAmmo() = 0;
    virtual bool RejuvinateFuel() = 0;
    virtual float GetHeight(const sVector* point) = 0;  // metres above the point; 0: no deck
    virtual void Tally(uint32_t player, int32_t column, int32_t delta) = 0;
    virtual void SetDamagePoint(const char* name, bool hit, bool destroy) = 0;
    virtual cDamagePoint* GetDamagePoint(const char* name) = 0;
    // The first live damage point of target that the segment passes; null when none.
    virtual cDamagePoint* GetDamagePoint(cIOccupant* target, const sVector* from, const sVector* to,
                                         float radiusM) = 0;
    virtual void CheckDamagePoint(cDamagePoint* point) = 0;
    virtual void Replace(cIOccupant* successor) = 0;
    // The successor, or null when none was made.
    virtual cIOccupant* Replace(uint32_t netId, const char* factoryName, const char* typeName) = 0;
    virtual void SetAIStack(const void* image, uint32_t length) = 0;
    virtual void RemoveMarkerList() = 0;
    virtual void UpdateAsHardCrash() = 0;
    virtual void TransferTallies() = 0;
    virtual void CheckNoseOver() = 0;
    virtual char* GetCommand() = 0;
    virtual void PushCommand(const char* command) = 0;
    virtual char* PopCommand() = 0;
    virtual void ReceivePlayerChat(const char* text) = 0;
    virtual void HandleNetData(const void* message, uint32_t length) = 0;
    virtual void SendSound(const char* name) = 0;
    // Segment from..to against the box corner1..corner2 placed at origin turned by matrix.
    virtual bool CheckBB(const sVector* corner1, const sVector* corner2, const sVector* from,
                         const sVector* to, const sVector* origin, sVector* hit,
                         const sMatrix* matrix) = 0;
    virtual void RestartAboutOtherPlayer() = 0;
    virtual char* GetCallsign() = 0;
    virtual void SetCallsign(const char* callsign) = 0;
};
