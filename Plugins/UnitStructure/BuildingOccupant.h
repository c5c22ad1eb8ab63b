#pragma once
// A building or fixed object: it never moves and takes no orders. Its type's words give it its
// ways: "EXPLODING" (an explosion object that shakes a near viewer), "BUOY" (announces itself
// when laid), "INTOWIND" (turns into the wind), "SIREN" (wails while enemies are near),
// "NOBROADCAST" (dies unannounced). Destroyed, it bursts once into its explosion.
#include <cstdint>

#include "Plugins/UnitCore/Occupant.h"

class cIEffectsService;
class cSound;

inline constexpr uint32_t kWindTurnEveryMs = 15000;
inline constexpr uint32_t kSirenCheckEveryMs = 30000;
inline constexpr float kSirenRangeM = 1500.0f;
inline constexpr int32_t kDestroyedText = 3265;

class cBuildingOccupant : public cOccupant {
  public:
    cBuildingOccupant(cISimHost* host, cOccupantData* data);
    // Settles a conditional objective: the side that lost it loses its points.
    ~cBuildingOccupant() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
    void Reset() override;
    void Update() override;
    void Hit(cIOccupant* attacker, int32_t sequence, uint32_t value, const char* damagePoint,
             uint32_t attackerUser) override;
    void UpdateAsPlayer() override {}
    void UpdateAsAI() override {}
    bool HandleKey(int32_t) override { return true; }
    void SetAIStack(const void*, uint32_t) override {}

    bool SirenOn() const { return mSirenOn; }
    bool Exploded() const { return mExploded; }
    bool TurnsIntoWind() const { return mIntoWind; }
    cSound* SirenSound() const { return mSiren; }

  private:
    void Init(cISimHost* host);
    void FirstUpdate();
    void ReportOverlaps();
    void AnnounceBuoy();
    void TurnIntoWind();
    void CheckSiren();
    void Explode();

    cIEffectsService* mEffectsService = nullptr;  // one reference
    bool mFirstUpdate = true;
    bool mIntoWind = false;
    bool mHasSiren = false;
    bool mSirenOn = false;
    bool mExploded = false;
    bool mAnnounced = false;
    uint32_t mLastWindTurn = 0;    // clock ms
    uint32_t mLastSirenCheck = 0;  // clock ms
    cSound* mSiren = nullptr;
};
