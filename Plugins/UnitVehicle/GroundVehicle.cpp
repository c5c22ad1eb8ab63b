/*
 * Runs a ground vehicle by computer: the tank controller is made on the first AI update, then each
 * update advances it and copies its pose into the occupant. The destructor deletes the controller.
 */
#include "Include/InterfaceIds.h"
#include "Include/cISimHost.h"
#include "Plugins/UnitAI/AIFrame.h"
#include "Plugins/UnitVehicle/GroundOccupant.h"

cGroundVehicle::~cGroundVehicle() {
    delete mTank;
    mTank = nullptr;
}

int32_t cGroundVehicle::QueryInterface(const GUID& id, void** out) {
    if (id == IID_VehicleOccupant) {
        // With two base classes the cast may shift the address, so a caller must get the
        // cIVehicleOccupant part.
        if (out) *out = static_cast<cIVehicleOccupant*>(this);
        return 1;
    }
    return cGroundOccupant::QueryInterface(id, out);
}

// A player cannot drive a vehicle.
void cGroundVehicle::UpdateAsPlayer() {
    mLastSeenPosition = mPosition;
    mLastSeenRotation = mRotation;
}

void cGroundVehicle::UpdateAsAI() {
    if (!mTank) {
        const sDVector3 feet = WorldToFeet(mPosition);
        // The start position is converted to feet, and the mission is loaded only here, once.
        mTank = new cTankController(feet.x, feet.y, feet.z, 0, 0, 0, this, kVehicleMaxSpeedFps,
                                    kVehicleTurnRateDegPerS, kVehicleAccelerationFps2, &mRemoved);
        const char* mission = GetMissionFile();
        if (mission && mission[0]) mTank->LoadMissionFile(mission);
    }
    mTank->Update(mFrameSeconds);
    TakePose(mTank->GetX(), mTank->GetY(), mTank->GetZ(), mTank->GetPitch(), mTank->GetRoll(),
             mTank->GetHeading());
    mLastSeenPosition = mPosition;
    mLastSeenRotation = mRotation;
}
