// The table model's atmosphere, table lookups and small vector helpers. Every index a lookup
// makes is held inside its table, whatever value the flight hands it.
#include <algorithm>
#include <cmath>

#include "Plugins/AeroTable/TableModel.h"

namespace {

constexpr float kTropopauseFt = 36089.0f;
constexpr float kRankineOffset = 459.7f;

// Degrees Rankine of the sea-level temperature; a file's nonsense cannot reach zero.
float SeaLevelRankine(const sTableWork& work) {
    const float r = work.seaLevelTempF + kRankineOffset;
    // A sum that is not a number fails this test too and takes 518.7, which is 59 °F.
    return r > 1.0f ? r : 518.7f;
}

}  // namespace

void Atmosphere(const sTableWork& work, sFlightState* s) {
    const float altitude = s->position[2];
    const float t0 = SeaLevelRankine(work);
    float theta, temperature, density, pressure, sound;
    if (altitude <= kTropopauseFt) {
        // The floor keeps the base of both powers positive, since a fractional power of a negative
        // number is not a number. With the default figures, 10000 ft gives 1 - 35.6 / 518.7 =
        // 0.931.
        theta = std::max(1.0f + altitude * work.lapseRate / t0, 0.05f);
        temperature = theta * t0;
        density = std::pow(theta, 4.25602188f) * work.seaLevelDensity;
        pressure = std::pow(theta, 5.25602188f) * work.seaLevelPressure;
        sound = std::sqrt(temperature * 2405.0f);
    } else {
        temperature = 390.0f;
        theta = 390.0f / t0;
        const float e = std::exp(-0.00004807993f * (altitude - kTropopauseFt));
        density = 0.0007061f * e;
        pressure = 6.683f * e;
        sound = 968.5f;
    }
    s->airTemperatureR = temperature;
    s->density = density;
    s->pressureInHg = pressure;
    s->temperatureRatio = theta;
    // Both ratios are taken to 0.002377 and 29.92, the working area's defaults, even when the file
    // sets other sea-level values.
    s->densityRatio = density * 420.6983592763988f;
    s->pressureRatio = pressure * 0.03342245989304812f;
    s->speedOfSoundFps = sound;
}

float AngleTable(const float* table, float degrees) {
    const float at = degrees + 180.0f;
    if (!(at >= 1.0f)) return table[0];  // below, or not a number
    if (at >= 360.0f) return table[kAngleTablePoints - 1];
    // One entry per degree from -180: 2.5 degrees gives 182.5, halfway between entries 182 and
    // 183.
    const int32_t i = int32_t(at);
    return table[i] + (table[i + 1] - table[i]) * (at - float(i));
}

float FlapTable(const sAirframeData& af, size_t offset, float degrees) {
    float points[kFlapTablePoints];
    AirframeFlapPoints(af, offset, points);
    // The differential flap value can make the argument negative: it stays at the first point.
    if (!(degrees > 0.0f)) return points[0];
    const float at = degrees / 10.0f;
    if (at >= 6.0f) return points[6];
    const int32_t i = int32_t(at);
    return points[i] + (points[i + 1] - points[i]) * (at - float(i));
}

float InverseLift(const sAirframeData& af, float x, int32_t a0, int32_t limit) {
    const float* table = af.liftInner;
    // Starting no lower than -179 keeps the entry below the found angle, a + 179, inside the
    // table.
    a0 = std::clamp(a0, -179, 180);
    limit = std::clamp(limit, a0, 180);
    int32_t a = a0;
    while (table[a + 180] < x && a < limit) ++a;
    const float step = table[a + 180] - table[a + 179];
    // A flat stretch of the table has no slope to interpolate along.
    if (step == 0.0f || !std::isfinite(step)) return float(a);
    // Steps back from the first whole degree that reaches x: with 0.4 at 4 degrees, 0.5 at 5 and x
    // = 0.46, the result is 5 - 0.04 / 0.1 = 4.6.
    return float(a) - (table[a + 180] - x) / step;
}

float MachTable(const sAirframeData& af, float mach) {
    const float at = 100.0f * mach;
    if (!(at >= 0.0f)) return af.machDrag[0];
    // One entry per 0.01 Mach, read without interpolation: Mach 0.857 takes entry 85.
    return af.machDrag[at >= 159.0f ? 159 : int32_t(at)];
}

// The angle runs from 0 to 2 pi: y = -1, x = 1 gives -0.785 + 6.283 = 5.498.
float TwoArgAngle(float y, float x) {
    if (x == 0.0f) return y > 0.0f ? 1.5707963f : 4.712389f;
    float angle = std::atan(y / x);
    if (x < 0.0f)
        angle += 3.1415926f;
    else if (y < 0.0f)
        angle += 6.2831852f;
    return angle;
}

void IntegrateRate(float* triple, float derivative, float h) {
    // The triple holds the last derivative, the rate and its integral. The rate extrapolates from
    // two derivatives: 2 then 4 over 0.1 s adds (12 - 2) * 0.1 / 2 = 0.5. The integral averages
    // the old and new rates, so triple[1] is overwritten last.
    const float rate = triple[1] + (3.0f * derivative - triple[0]) * h / 2.0f;
    triple[2] += (triple[1] + rate) * h / 2.0f;
    triple[0] = derivative;
    triple[1] = rate;
}

void RotationMatrix(float heading, float pitch, float roll, float* m) {
    const float sh = std::sin(heading), ch = std::cos(heading);
    const float st = std::sin(pitch), ct = std::cos(pitch);
    const float sr = std::sin(roll), cr = std::cos(roll);
    // The matrix takes body axes to model axes. IntegrateAttitude reads the angles back from
    // entries 0, 3, 6, 7 and 8, so their signs must change together with it.
    m[0] = ch * ct;
    m[1] = sh * cr + ch * st * sr;
    m[2] = sh * sr - ch * st * cr;
    m[3] = -sh * ct;
    m[4] = ch * cr - sh * st * sr;
    m[5] = ch * sr + sh * st * cr;
    m[6] = st;
    m[7] = -ct * sr;
    m[8] = ct * cr;
}

void MatVec(const float* m, const float* v, float* out) {
    // Copying v first lets out be the same array.
    const float x = v[0], y = v[1], z = v[2];
    for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * x + m[3 * r + 1] * y + m[3 * r + 2] * z;
}

void MatTVec(const float* m, const float* v, float* out) {
    const float x = v[0], y = v[1], z = v[2];
    for (int c = 0; c < 3; ++c) out[c] = m[c] * x + m[3 + c] * y + m[6 + c] * z;
}
