#pragma once
// The occupants of the ground plug-in: the plain ground unit (headquarters, field positions),
// anti-aircraft and flak guns built on it, and moving vehicles. A gun run by the computer is
// driven by a gun controller, a vehicle by a tank controller; a player can sit in a gun,
// traverse and elevate it within its type's limits, fire, and turn the view with the hat.
#include <cstdint>

#include "Include/cIVehicleOccupant.h"
#include "Plugins/UnitAI/GunController.h"
#include "Plugins/UnitAI/TankController.h"
#include "Plugins/UnitCore/Occupant.h"
#include "Plugins/UnitVehicle/TurretLimits.h"

class cAIController;
class cIEffectsService;

// Inputs of the front end's table the ground units read.
inline constexpr int kGroundInputStickX = 0;
inline constexpr int kGroundInputStickY = 1;
inline constexpr int kGroundInputHat = 6;
inline constexpr int kGroundInputTrigger = 7;
inline constexpr int32_t kGroundStickStepAu = 364;  // 2 degrees a frame
inline constexpr int32_t kGroundDamage = 25000;

class cGroundOccupant : public cOccupant {
  public:
    // limits: the type's, owned by the factory; null reads as the defaults.
    cGroundOccupant(cISimHost* host, cOccupantData* data, sTurretLimits* limits);
    ~cGroundOccupant() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
    void Update() override;
    bool HandleKey(int32_t key) override;
    void UpdateAsPlayer() override;
    void UpdateAsAI() override;
    void SetAIStack(const void*, uint32_t) override {}

    virtual void UpdateView();
    virtual cAIController* GetAIController() { return mGun; }

    cGunController* GunController() const { return mGun; }
    const char* EnemySide() const { return mEnemySide; }
    const sTurretLimits& Limits() const { return *mLimits; }
    bool ViewLatch() const { return mViewLatch; }

  protected:
    // The front end's input i; 0 when there is no such input.
    float Input(int i) const;
    void FetchInputs();
    // Places the occupant where its controller (feet, radians, the AI frame) has it, still.
    void TakePose(double xFt, double yFt, double zFt, double pitch, double roll, double heading);
    void TellPlayerDied();

    cIEffectsService* mEffectsService = nullptr;  // one reference
    char mEnemySide[8] = {};

  private:
    void Init(cISimHost* host);

    cGunController* mGun = nullptr;
    sTurretLimits mDefaultLimits;
    sTurretLimits* mLimits;
    bool mViewLatch = true;
    bool mDeathTold = false;
    float* mInputs = nullptr;
    int32_t mInputCount = 0;
};

class cGroundAA : public cGroundOccupant {
  public:
    using cGroundOccupant::cGroundOccupant;
    int32_t QueryInterface(const GUID& id, void** out) override;
};

class cGroundFlak : public cGroundOccupant {
  public:
    using cGroundOccupant::cGroundOccupant;
    int32_t QueryInterface(const GUID& id, void** out) override;
};

class cGroundVehicle : public cGroundOccupant, public cIVehicleOccupant {
  public:
    using cGroundOccupant::cGroundOccupant;
    ~cGroundVehicle() override;

    int32_t QueryInterface(const GUID& id, void** out) override;
    void UpdateAsPlayer() override;
    void UpdateAsAI() override;
    cTankController* GetAIController() override { return mTank; }

  private:
    cTankController* mTank = nullptr;
};

inline constexpr double kVehicleMaxSpeedFps = 100.0;
inline constexpr double kVehicleTurnRateDegPerS = 100.0;
inline constexpr double kVehicleAccelerationFps2 = 5.0;
