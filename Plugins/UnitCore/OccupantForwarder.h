/*
 * Lets a small object stand in for an occupant under a second interface by passing each operation
 * to the occupant that Owner() returns. The class holds no state of its own, so the occupant and
 * its face cannot drift apart: a value set through one is read through the other. Arguments and
 * results go through unchanged, with no checks, locks or copies of what pointers refer to. AddRef
 * and Release are not handled here and are left to Interface or the derived class. An operation
 * added to cIOccupant needs a matching line here before a face will pass it on.
 */
#pragma once
// The occupant operations of an interface that an occupant serves through a small object it owns
// (its face, for a second interface id): every one handed on to the occupant itself.
#include "Include/cIOccupant.h"

// Interface must declare all the operations below as virtual functions with the same signatures.
// Since the base is a template parameter, the compiler can check the override marks only when the
// template is instantiated, so a mismatch shows up at the class that uses it.
template <class Interface>
class cOccupantForwarder : public Interface {
  public:
    void Reset() override { Owner()->Reset(); }
    void Update() override { Owner()->Update(); }
    void SelectLOD() override { Owner()->SelectLOD(); }
    void PostDraw3D() override { Owner()->PostDraw3D(); }
    // The attacker is handed on as it came. If it is itself a face, the occupant receives the
    // face's address and not that of the occupant behind it.
    void Hit(cIOccupant* attacker, int32_t sequence, uint32_t value, const char* damagePoint,
             uint32_t attackerUser) override {
        Owner()->Hit(attacker, sequence, value, damagePoint, attackerUser);
    }
    cISimHost* GetApp() override { return Owner()->GetApp(); }
    // The pointer is the one the occupant returns, so writing through it acts on whatever the
    // occupant exposes, just as if it had been asked directly. The same holds for the other
    // getters here that return pointers.
    sVector* GetPosition() override { return Owner()->GetPosition(); }
    void SetPosition(const sVector* position) override { Owner()->SetPosition(position); }
    sAspect* GetRotation() override { return Owner()->GetRotation(); }
    void SetRotation(const sAspect* rotation) override { Owner()->SetRotation(rotation); }
    sVector* GetVelocity() override { return Owner()->GetVelocity(); }
    void SetVelocity(const sVector* velocity) override { Owner()->SetVelocity(velocity); }
    float GetRadius() override { return Owner()->GetRadius(); }
    void SetRadius(float radiusM) override { Owner()->SetRadius(radiusM); }
    sVector* GetAcceleration() override { return Owner()->GetAcceleration(); }
    void SetAcceleration(const sVector* acceleration) override {
        Owner()->SetAcceleration(acceleration);
    }
    sAspect* GetLastSeenRotation() override { return Owner()->GetLastSeenRotation(); }
    void SetLastSeenRotation(const sAspect* rotation) override {
        Owner()->SetLastSeenRotation(rotation);
    }
    sVector* GetLastSeenPosition() override { return Owner()->GetLastSeenPosition(); }
    void SetLastSeenPosition(const sVector* position) override {
        Owner()->SetLastSeenPosition(position);
    }
    sAspect* GetAngOffset() override { return Owner()->GetAngOffset(); }
    void SetAngOffset(const sAspect* offset) override { Owner()->SetAngOffset(offset); }
    sVector* GetPosOffset() override { return Owner()->GetPosOffset(); }
    void SetPosOffset(const sVector* offset) override { Owner()->SetPosOffset(offset); }
    sMatrix* GetTransform() override { return Owner()->GetTransform(); }
    void SetTransform(const sMatrix* transform) override { Owner()->SetTransform(transform); }
    bool HandleKey(int32_t key) override { return Owner()->HandleKey(key); }
    uint32_t GetNetID() override { return Owner()->GetNetID(); }
    void SetNetID(uint32_t netId) override { Owner()->SetNetID(netId); }
    void SetFPP(bool on) override { Owner()->SetFPP(on); }
    bool GetFPP() override { return Owner()->GetFPP(); }
    uint32_t GetUserID() override { return Owner()->GetUserID(); }
    void SetUserID(uint32_t userId) override { Owner()->SetUserID(userId); }
    void PointTo(sVector* target) override { Owner()->PointTo(target); }
    sShape_def* GetShape() override { return Owner()->GetShape(); }
    void SetShape(const char* name) override { Owner()->SetShape(name); }
    // Parents are named by net id and not by pointer, so it makes no difference whether the caller
    // holds the face or the occupant.
    void SetParentID(uint32_t netId) override { Owner()->SetParentID(netId); }
    uint32_t GetParentID() override { return Owner()->GetParentID(); }
    void UpdateAsPlayer() override { Owner()->UpdateAsPlayer(); }
    // The update runs on the occupant, so its own parent, offsets and transform are used. A caller
    // should update through the face or through the occupant, not both, or the step is done twice.
    void UpdateAsChild() override { Owner()->UpdateAsChild(); }
    void UpdateAsAI() override { Owner()->UpdateAsAI(); }
    void UpdateAsNetworkPlayer() override { Owner()->UpdateAsNetworkPlayer(); }
    void UpdateGraphics(sVector* position) override { Owner()->UpdateGraphics(position); }
    void SetFactory(cIOccupantFactory* factory) override { Owner()->SetFactory(factory); }
    cIOccupantFactory* GetFactory() override { return Owner()->GetFactory(); }
    int32_t GetDamage() override { return Owner()->GetDamage(); }
    void RemoveElements() override { Owner()->RemoveElements(); }
    uint32_t GetExpiration() override { return Owner()->GetExpiration(); }
    void SetExpiration(uint32_t serverTime) override { Owner()->SetExpiration(serverTime); }
    void SetShapeDisplay(bool on) override { Owner()->SetShapeDisplay(on); }
    bool GetShapeDisplay() override { return Owner()->GetShapeDisplay(); }
    bool CheckCollision(float intervalS, bool testGround, bool testZones,
                        int32_t crashSpeed) override {
        return Owner()->CheckCollision(intervalS, testGround, testZones, crashSpeed);
    }
    void NotifyNetworkOfCollision() override { Owner()->NotifyNetworkOfCollision(); }
    // Repeated calls by way of the face and the occupant are harmless for a cOccupant, because its
    // mRemoved flag lives in the occupant and lets only the first one through.
    void NotifyNetworkOfRemove() override { Owner()->NotifyNetworkOfRemove(); }
    void NotifyNetworkOfUpdate() override { Owner()->NotifyNetworkOfUpdate(); }
    void NotifyNetworkOfCreation() override { Owner()->NotifyNetworkOfCreation(); }
    void CheckDamage() override { Owner()->CheckDamage(); }
    char* GetMissionFile() override { return Owner()->GetMissionFile(); }
    void SetMissionFile(const char* path) override { Owner()->SetMissionFile(path); }
    cIOccupant* SpawnOccupant() override { return Owner()->SpawnOccupant(); }
    cLoadout* ReadLoadout(const char* path) override { return Owner()->ReadLoadout(path); }
    bool FireWeapon(int32_t group, int32_t point) override {
        return Owner()->FireWeapon(group, point);
    }
    // SetState switches the given bits on or off, while SetStates takes a whole word. Mixing them
    // up would lose the other bits.
    void SetState(uint32_t bits, bool on) override { Owner()->SetState(bits, on); }
    void SetStates(uint32_t states) override { Owner()->SetStates(states); }
    bool GetState(uint32_t bits) override { return Owner()->GetState(bits); }
    uint32_t GetStates() override { return Owner()->GetStates(); }
    void LoadChildren() override { Owner()->LoadChildren(); }
    // Code that compares addresses, as UnloadChildren does with the player and Replace with the
    // parent's slots, does not see a face and its occupant as equal. Slots should therefore hold
    // the occupant itself.
    void UnloadChildren() override { Owner()->UnloadChildren(); }
    void DetachOccupants() override { Owner()->DetachOccupants(); }
    cOccupantData* GetOccupantData() override { return Owner()->GetOccupantData(); }
    // The three results are written by the occupant straight into the caller's variables.
    void GetScreenCoordinates(int32_t* x, int32_t* y, bool* offScreen) override {
        Owner()->GetScreenCoordinates(x, y, offScreen);
    }
    bool Rejuvinate() override { return Owner()->Rejuvinate(); }
    bool RejuvinateRepair() override { return Owner()->RejuvinateRepair(); }
    bool RejuvinateAmmo() override { return Owner()->RejuvinateAmmo(); }
    bool RejuvinateFuel() override { return Owner()->RejuvinateFuel(); }
    float GetHeight(const sVector* point) override { return Owner()->GetHeight(point); }
    void Tally(uint32_t player, int32_t column, int32_t delta) override {
        Owner()->Tally(player, column, delta);
    }
    void SetDamagePoint(const char* name, bool hit, bool destroy) override {
        Owner()->SetDamagePoint(name, hit, destroy);
    }
    // Two overloads share this name: this one looks a point up by name, the next one takes a
    // target and a line with a radius. Both must stay here, since overriding only one would hide
    // the other from calls made on this class.
    cDamagePoint* GetDamagePoint(const char* name) override {
        return Owner()->GetDamagePoint(name);
    }
    cDamagePoint* GetDamagePoint(cIOccupant* target, const sVector* from, const sVector* to,
                                 float radiusM) override {
        return Owner()->GetDamagePoint(target, from, to, radiusM);
    }
    void CheckDamagePoint(cDamagePoint* point) override { Owner()->CheckDamagePoint(point); }
    void Replace(cIOccupant* successor) override { Owner()->Replace(successor); }
    // The result is the occupant's own answer and is not wrapped in a new face. It can be null,
    // and the face goes on pointing to whatever Owner() returns, not to the successor.
    cIOccupant* Replace(uint32_t netId, const char* factoryName, const char* typeName) override {
        return Owner()->Replace(netId, factoryName, typeName);
    }
    void SetAIStack(const void* image, uint32_t length) override {
        Owner()->SetAIStack(image, length);
    }
    void RemoveMarkerList() override { Owner()->RemoveMarkerList(); }
    void UpdateAsHardCrash() override { Owner()->UpdateAsHardCrash(); }
    void TransferTallies() override { Owner()->TransferTallies(); }
    void CheckNoseOver() override { Owner()->CheckNoseOver(); }
    char* GetCommand() override { return Owner()->GetCommand(); }
    void PushCommand(const char* command) override { Owner()->PushCommand(command); }
    char* PopCommand() override { return Owner()->PopCommand(); }
    void ReceivePlayerChat(const char* text) override { Owner()->ReceivePlayerChat(text); }
    // The bytes are passed on unread. The length must be the true size of the buffer, because
    // cOccupant bases its checks on it.
    void HandleNetData(const void* message, uint32_t length) override {
        Owner()->HandleNetData(message, length);
    }
    void SendSound(const char* name) override { Owner()->SendSound(name); }
    bool CheckBB(const sVector* corner1, const sVector* corner2, const sVector* from,
                 const sVector* to, const sVector* origin, sVector* hit,
                 const sMatrix* matrix) override {
        return Owner()->CheckBB(corner1, corner2, from, to, origin, hit, matrix);
    }
    void RestartAboutOtherPlayer() override { Owner()->RestartAboutOtherPlayer(); }
    char* GetCallsign() override { return Owner()->GetCallsign(); }
    void SetCallsign(const char* callsign) override { Owner()->SetCallsign(callsign); }

  protected:
    // Called anew for each operation and used without a null test, so it must return a live
    // occupant for as long as the face can be reached. It must not return the face itself, or
    // every operation would call itself without end.
    virtual cIOccupant* Owner() = 0;  // the occupant the operations go to
};
