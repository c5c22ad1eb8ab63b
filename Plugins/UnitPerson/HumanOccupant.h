#pragma once
// A person in the world: falls under gravity with air drag, opens a parachute one second after
// the ripcord is pulled (unless it fails, about one time in ten), shows the shape of its state,
// and ends when it touches down. The player's own person can be tilted with the stick and fire.
//
// The chute lives in the top two bits of the occupant's state word: bit 30 alone, no chute;
// bit 31 alone, the chute is open.
#include <cstdint>

#include "Plugins/UnitCore/Occupant.h"

class cAnimShape;
class cSound;

enum eHumanState : int32_t {
    kHumanFalling = 0,
    kHumanChute = 1,
    kHumanLawnDart = 2,
    kHumanLanded = 3,
    kHumanWaterSplat = 4,
    kHumanWaterFloat = 5,
    kHumanStates = 6,
    kHumanNoState = -1,
};

inline constexpr uint32_t kChuteNone = 0x40000000;
inline constexpr uint32_t kChuteOpen = 0x80000000;
inline constexpr int32_t kHumanNearGroundWu = 2048;
inline constexpr uint32_t kChuteDelayMs = 1000;
inline constexpr int32_t kBailedOutText = 3270;
inline constexpr int32_t kKeyRipcord = 67;  // C
inline constexpr int32_t kKeyEnd = 82;      // R

class cHumanOccupant : public cOccupant {
  public:
    cHumanOccupant(cISimHost* host, cOccupantData* data);
    ~cHumanOccupant() override;  // stops the wind sound

    int32_t QueryInterface(const GUID& id, void** out) override;
    void Update() override;
    void UpdateAsPlayer() override;
    void UpdateAsAI() override;  // the fall step
    bool HandleKey(int32_t key) override;
    void PostDraw3D() override;
    void Hit(cIOccupant* attacker, int32_t sequence, uint32_t value, const char* damagePoint,
             uint32_t attackerUser) override;
    void SetAIStack(const void*, uint32_t) override {}
    bool WinProc(uint32_t, uint32_t, void*) override { return false; }

    bool ChuteOpen() const { return (mStates & kChuteOpen) != 0; }
    void SetChute(bool open);
    bool ChuteFailed() const { return mChuteFailed; }
    bool Down() const { return mDown; }
    int32_t PullTime() const { return mPullTime; }
    int32_t State() const { return mState; }
    cAnimShape* Shape(int32_t state) const { return mShapes[state]; }
    cSound* WindSound() const { return mWindSound; }

  private:
    void Init(cISimHost* host);
    int32_t HideShapes();
    void Enter(int32_t state);
    void DropWindSound();
    void TryOpenChute();
    void AnnounceBailOut();
    float Input(int i) const;

    cAnimShape* mShapes[kHumanStates] = {};
    int32_t mPullTime = 0;  // clock ms; 0: not pulled
    cSound* mWindSound = nullptr;
    bool mChuteFailed = false;
    bool mImpactStarted = false;
    bool mDown = false;
    // The state of the last update: the shapes say it too, but a type may have none.
    int32_t mState = kHumanNoState;
    float* mInputs = nullptr;
    int32_t mInputCount = 0;
};
