#include "Plugins/UnitPlane/AircraftPilot.h"

#include <new>

namespace {

// Holds the pose it was given: an AI aircraft without a pilot implementation stays where it is
// rather than falling out of the sky.
class cHoldingPilot : public cAircraftPilot {
  public:
    explicit cHoldingPilot(const sAircraftPilotStart& start) : cAircraftPilot(start.links) {
        for (int i = 0; i < 3; ++i) {
            mPositionFt[i] = start.positionFt[i];
            mAttitudeRad[i] = start.attitudeRad[i];
        }
    }
    void Step(double frameS, int32_t, uint8_t*) override { AdvanceClock(frameS); }
    void GetPose(double positionFt[3], double attitudeRad[3]) const override {
        for (int i = 0; i < 3; ++i) {
            positionFt[i] = mPositionFt[i];
            attitudeRad[i] = mAttitudeRad[i];
        }
    }

  private:
    double mPositionFt[3];
    double mAttitudeRad[3];
};

cAircraftPilot* MakeHoldingPilot(const sAircraftPilotStart& start) {
    return new (std::nothrow) cHoldingPilot(start);
}

tAircraftPilotMaker gMaker = MakeHoldingPilot;

}  // namespace

tAircraftPilotMaker SetAircraftPilotMaker(tAircraftPilotMaker maker) {
    tAircraftPilotMaker old = gMaker;
    gMaker = maker ? maker : MakeHoldingPilot;
    return old;
}

cAircraftPilot* MakeAircraftPilot(const sAircraftPilotStart& start) {
    return gMaker(start);
}
