#pragma once
// The aircraft's AI pilot as the aircraft drives it: a command stack (the controller base) plus
// one step and the pose it flies. Positions are feet in the AI frame (x = world z, y = world x,
// z = minus world y), angles radians.
#include <cstdint>

#include "Plugins/UnitAI/AIController.h"

inline constexpr int32_t kPilotModeMirror = -2;

class cAircraftPilot : public cAIController {
  public:
    explicit cAircraftPilot(const sAIControllerLinks& links)
        : cAIController(eAIFamily::kAircraft, links) {}
    // One update: mode is a command code (kPilotModeMirror follows the occupant's own flight),
    // args that command's block (may be null).
    virtual void Step(double frameS, int32_t mode, uint8_t* args) = 0;
    virtual void GetPose(double positionFt[3],
                         double attitudeRad[3]) const = 0;  // pitch, roll, heading
};

struct sAircraftPilotStart {
    sAIControllerLinks links;
    double positionFt[3] = {};
    double attitudeRad[3] = {};  // pitch, roll, heading
    double velocityFps[3] = {};
    const char* performanceFile = nullptr;  // null: the controller's defaults
};
