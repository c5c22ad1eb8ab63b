/*
 * Declares a weapon that reads its type from a definition it shares and keeps its own rounds, shot
 * time and sounds. Fire moves that state forward, SetRounds resets the round count, and SetEnabled
 * makes Fire refuse or accept. The counters at the end are shared, so weapons limit one another's
 * sounds.
 */
#pragma once
// One weapon of an occupant's weapon point: its rate of fire and rounds, and one projectile
// occupant made through the world registry for every round it fires.
#include <array>
#include <cstdint>

#include "Include/cIWeapon.h"
#include "Plugins/Weapons/WeaponDefinition.h"

class cI3DSound;
class cIEffectsService;
class cINetworker;
class cIOccupant;
class cISimHost;
class cIWorld;

inline constexpr int kWeaponSoundRing = 1024;
inline constexpr int32_t kWeaponProjectileCap = 100;
inline constexpr double kRemoteShotRangeM = 2000.0;
inline constexpr uint32_t kShotSoundGapMs = 50;

class cWeapon : public cIWeapon {
  public:
    cWeapon(cISimHost* host, sWeaponDefinition* definition);
    ~cWeapon() override;  // gives back every sound it still holds
    // A copy would hold the same sound pointers, and both destructors would give them back.
    cWeapon(const cWeapon&) = delete;
    cWeapon& operator=(const cWeapon&) = delete;

    int32_t QueryInterface(const GUID& id, void** out) override;
    bool Fire(const sVector* position, const sAspect* rotation, const sVector* velocity,
              uint32_t firerId, bool withSound, cWeaponPoint* point) override;
    int32_t GetRounds() override { return mRounds - mRoundsFired; }
    // Zeroing the count also restarts the cycle through the projectile types at its first
    // position.
    void SetRounds(int32_t rounds) override {
        mRounds = rounds;
        mRoundsFired = 0;
    }
    const char* GetProjectileType(int32_t index) override;
    const char* GetProjectileAltType(int32_t index) override;
    void SetEnabled(bool on) override { mEnabled = on; }
    const char* GetForceFeedbackEffect() override {
        return mDefinition->forceFeedbackEffect.c_str();
    }

    int32_t StartIndex() const { return mStartIndex; }
    int32_t SoundSlot() const { return mSoundIndex; }
    // The slot is not checked: it must be from 0 to kWeaponSoundRing - 1. Null means that the slot
    // holds no sound.
    cI3DSound* SoundInSlot(int32_t slot) const { return mSounds[size_t(slot)]; }

  private:
    void ResolveProjectileFactories();
    void PlayShotSound(cIOccupant* projectile);
    bool ViewerDistanceBelow(const sVector* position, double metres);

    cISimHost* mHost = nullptr;
    // Not deleted here, and read on each shot, so it must outlive the weapon.
    sWeaponDefinition* mDefinition = nullptr;
    int32_t mRounds = 0;
    int32_t mRoundsFired = 0;
    int32_t mProjectileCount = 0;
    int32_t mStartIndex = 0;
    uint32_t mLastShotMs = 0;
    // Until it is set, mLastShotMs means nothing and the rate of fire is not checked.
    bool mHasShot = false;
    cIWorld* mWorld = nullptr;
    cINetworker* mNetworker = nullptr;
    cIEffectsService* mEffects = nullptr;
    bool mEffectsLooked = false;
    std::array<cI3DSound*, kWeaponSoundRing> mSounds = {};
    int32_t mSoundIndex = 0;
    bool mEnabled = true;
};

// The counters shared by every weapon of the process.
struct sWeaponsModule {
    uint32_t shots = 0;
    uint32_t lastSoundMs = 0;
    bool soundPlayed = false;
};
sWeaponsModule& WeaponsModule();
