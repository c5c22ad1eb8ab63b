// The propeller: power and shaft speed into thrust through the thrust-coefficient table.
#include <algorithm>
#include <cmath>

#include "Plugins/AeroTable/TableModel.h"

namespace {

// A table coordinate held to [0, last], with its fraction toward the next entry.
void Cell(float value, float step, int32_t last, int32_t* index, float* fraction) {
    const float at = step > 0.0f ? value / step : 0.0f;
    if (!(at > 0.0f)) {
        *index = 0;
        *fraction = 0.0f;
    } else if (at >= float(last)) {
        *index = last;
        *fraction = 0.0f;
    } else {
        *index = int32_t(at);
        *fraction = at - float(*index);
    }
}

}  // namespace

void RunPropeller(int32_t engine, float power, const sFlightControls& controls, sFlightState& state,
                  const sAirframeData& af) {
    float* thrust = state.thrust[engine];
    const float n = state.engineRpm[engine] * af.propGearRatio / 60.0f;
    const float d = af.propDiameterFt;
    const float rho = state.density;
    const int32_t rows = std::min(af.propRows, kPropRows);
    const int32_t columns = std::min(af.propColumns, kPropColumns);
    // No shaft speed, no disc or no air: no thrust rather than a division by zero.
    if (!(n > 1.0f) || !(d > 0.0f) || !(rho > 0.0f) || rows < 1 || columns < 1) {
        thrust[0] = thrust[1] = thrust[2] = 0.0f;
        return;
    }
    const float d2 = d * d, d4 = d2 * d2;
    const float cp = std::min(power * 550.0f / (rho * n * n * n * d4 * d), af.cpMax);
    const float j = std::clamp(state.tasFps / (n * d), 0.0f, std::max(af.jMax, 0.0f));
    int32_t r, c;
    float fr, fc;
    Cell(j, af.jStep, rows - 1, &r, &fr);
    Cell(cp, af.cpStep, columns - 1, &c, &fc);
    const int32_t r2 = std::min(r + 1, rows - 1), c2 = std::min(c + 1, columns - 1);
    const float low = af.propTable[r][c] + (af.propTable[r][c2] - af.propTable[r][c]) * fc;
    const float high = af.propTable[r2][c] + (af.propTable[r2][c2] - af.propTable[r2][c]) * fc;
    const float ct = low + (high - low) * fr;

    float x = power * af.exhaustThrustPerHp + ct * rho * n * n * d4;
    if (controls.propLever != 0) x *= af.bladeAngle[std::clamp(controls.propLever, 0, 100)];
    thrust[0] = x;
    thrust[1] = -(state.beta * af.thrustAngle);
    thrust[2] = state.alpha * af.thrustAngle;
}
