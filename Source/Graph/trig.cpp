// Trigonometry tables and their look-ups.
#include <cmath>
#include <cstdint>
#include <limits>

#include "Source/Graph/fixmath.h"

int32_t trig_sin_table[kTrigSinEntries];
int32_t trig_tan_table[kTrigTanEntries];
int32_t trig_acos_table[kTrigAcosEntries];
int32_t trig_atan_table[kTrigAtanEntries];

namespace {

// One table step in radians, as the tables have always been built (a hair above 2 pi / 16384).
constexpr double kRadiansPerStep = 0.0003834952392578125;
constexpr double kAngleUnitsPerRadian = 10430.377200356636;
constexpr double kRadiansPerAngleUnit = 0.00009587380981445312;

}  // namespace

void trig_setup() {
    for (int i = 0; i < kTrigSinEntries; ++i) {
        double v = std::sin(i * kRadiansPerStep) * 4096.0;
        // Moved 0.9 away from zero, then truncated: fractions of 0.1 and more round outward.
        trig_sin_table[i] = int32_t(v >= 0 ? v + 0.9 : v - 0.9);
    }
    for (int j = 0; j < kTrigAcosEntries - 1; ++j) {
        trig_acos_table[j] = int32_t(std::acos(j / 4096.0) * kAngleUnitsPerRadian + 0.5);
    }
    trig_acos_table[kTrigAcosEntries - 1] = 0;
    for (int k = 0; k < kTrigTanEntries; ++k) {
        trig_tan_table[k] = int32_t(std::tan(k * kRadiansPerStep) * 4096.0 + 0.5);
    }
    for (int y = 0; y < kTrigAtanEntries; ++y) {
        trig_atan_table[y] = int32_t(std::atan2(double(y), 256.0) * kAngleUnitsPerRadian + 0.5);
    }
}

namespace {

// a < b, both positive.
int32_t atan_lookup(int64_t a, int64_t b) {
    int64_t index = b > 0xFFFF ? a / (b >> 8) : a * 0x8000 / (b * 128);
    // b >> 8 rounds down, so a just below b can reach 256 there: keep to the table.
    if (index > kTrigAtanEntries - 1) index = kTrigAtanEntries - 1;
    return trig_atan_table[index];
}

int32_t atan_ratio(int64_t a, int64_t b) {
    if (a == 0) return 0;
    if (b == 0) return 0x4000;
    if (a == b) return 0x2000;
    if (a < b) return atan_lookup(a, b);
    return 0x4000 - atan_lookup(b, a);
}

}  // namespace

int32_t trig_atan_ratio(int32_t a, int32_t b) {
    return atan_ratio(a, b);
}

int32_t trig_atan2(int32_t a, int32_t b) {
    int64_t a64 = a;
    int64_t b64 = b;
    if (b64 >= 0) return a64 >= 0 ? atan_ratio(a64, b64) : -atan_ratio(-a64, b64);
    return a64 >= 0 ? 0x8000 - atan_ratio(a64, -b64) : atan_ratio(-a64, -b64) - 0x8000;
}

int32_t trig_tan(int32_t angle) {
    if (angle < 0) {
        if (angle == std::numeric_limits<int32_t>::min()) angle += 0x10000;  // same direction
        return -trig_tan(-angle);
    }
    if (angle <= 9100) return trig_tan_table[angle >> 2];
    if (angle <= 16016) {
        int32_t k = angle >> 2;
        int32_t f = angle & 3;
        if (f == 0) return trig_tan_table[k];
        return trig_tan_table[k] + ((trig_tan_table[k + 1] - trig_tan_table[k]) * f) / 4;
    }
    double v = std::tan(angle * kRadiansPerAngleUnit) * 4096.0;
    if (!(v < 2147483647.0)) return std::numeric_limits<int32_t>::max();
    if (!(v > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}
