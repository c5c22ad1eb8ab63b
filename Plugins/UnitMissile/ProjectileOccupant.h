#pragma once
// Everything a weapon shoots: a bullet, shell, bomb, rocket or torpedo that starts with its
// firer's velocity plus its own muzzle velocity, falls when its type says so, and leaves every
// impact to the occupant base's collision step.
#include "Plugins/UnitCore/Occupant.h"

inline constexpr int32_t kProjectileGravityWu = 10000;   // world units a second squared
inline constexpr int32_t kProjectileFirstDropWu = 5120;  // first step: 5 m/s downward
inline constexpr int32_t kProjectileGroundClearWu = 28;  // "NOGROUNDHIT" slides this high
inline constexpr float kProjectileCollisionIntervalS = 0.33f;
// The host's longest frame: a longer step time is taken as this.
inline constexpr float kProjectileLongestFrameS = 1.0f;
// Nothing lies farther from the origin than the world registry's grid reaches, one world size
// (1048576 m) each way: a round that passes this on any axis has left the world and ends, as an
// expired one does. Without it a round with no time to live and no gravity flies on for ever.
inline constexpr int64_t kProjectileWorldEdgeWu = int64_t(1048576) * 1024;

class cProjectileOccupant : public cOccupant {
  public:
    // muzzle may be null: the type starts with its firer's velocity only.
    cProjectileOccupant(cISimHost* host, cOccupantData* data, const sVector* muzzle);
    ~cProjectileOccupant() override;  // the registry's live count drops by one

    int32_t QueryInterface(const GUID& id, void** out) override;
    void Update() override;
    void UpdateAsAI() override;
    void UpdateAsPlayer() override { UpdateAsAI(); }
    void SetVelocity(const sVector* velocity) override;
    void SelectLOD() override;
    bool HandleKey(int32_t) override { return true; }
    void SetAIStack(const void*, uint32_t) override {}

    bool Started() const { return mStarted; }

  private:
    void DefaultEffects();
    void OwnVelocityFromWorld();

    const sVector* mMuzzle = nullptr;
    bool mAddMuzzle = true;
    bool mStarted = false;
    bool mCounted = false;  // raised the registry's live count at creation
};

// The step time smoothed over every projectile's steps (seconds).
float& ProjectileSmoothedStep();
