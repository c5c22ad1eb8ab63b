#pragma once
// A ship: steered by the AI library's boat controller through its mission script, trailing
// wake while under way, burning down once on fire, deaf to its own side's aircraft, and - for a
// carrier - launching aircraft whenever enemy aircraft outnumber friendly ones, with the
// aircraft still aboard shown on its deck.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitShip/ShipFace.h"

class cAnimShape;
class cBoatController;
class cIEffectsService;
class cOccEffectData;

inline constexpr int32_t kShipDamage = 25000;
inline constexpr float kDefaultLaunchIntervalS = 15.0f;
inline constexpr uint32_t kBurnStepMs = 2000;
inline constexpr int32_t kBurnHitPoints = 5;
inline constexpr int kWakeEffects = 5;

class cShipOccupant : public cOccupant {
  public:
    // launchIntervalS: the type's; 0 or below reads as the default.
    cShipOccupant(cISimHost* host, cOccupantData* data, float launchIntervalS);
    ~cShipOccupant() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
    void Update() override;
    void UpdateAsPlayer() override {}  // a player cannot steer a ship
    void UpdateAsAI() override;
    bool HandleKey(int32_t) override { return true; }
    void Hit(cIOccupant* attacker, int32_t sequence, uint32_t value, const char* damagePoint,
             uint32_t attackerUser) override;
    void SelectLOD() override;
    void SetAIStack(const void*, uint32_t) override {}

    virtual cBoatController* GetAIController() { return mBoat; }

    float LaunchIntervalS() const { return mLaunchIntervalS; }
    size_t DeckShapes() const { return mDeck.size(); }
    const cAnimShape* DeckShape(const std::string& key) const;
    cOccEffectData* Wake(int i) const { return mWake[i]; }
    void CheckLaunch();
    void BuildDeckDisplay();

  private:
    void Init(cISimHost* host);
    void Burn();

    cShipFace mFace{this};
    cBoatController* mBoat = nullptr;
    cIEffectsService* mEffectsService = nullptr;  // one reference
    cOccEffectData* mWake[kWakeEffects] = {};
    bool mBurning = false;
    uint32_t mLastBurnMs = 0;
    uint32_t mLastLaunchMs = 0;
    float mLaunchIntervalS;
    std::map<std::string, std::unique_ptr<cAnimShape>> mDeck;
};
