// The authored aircraft flown by a simple autopilot, beside the published figures their data
// aims at. The tolerance is 10 percent on speeds and 20 percent on the climb rate, which
// depends most on the crude propeller and power curves; each figure also stays within a few
// percent of what the model flies today, so no change moves one unnoticed.
#include <cstdio>

#include <gtest/gtest.h>

#include "tests/Plugins/AeroTable/FlightHarness.h"

namespace {

constexpr float kFrameS = 0.02f;

// Full throttle, level at an altitude, until the speed settles.
float TopSpeedKnots(const sAircraftFigures& craft, float altitudeFt) {
    cTestFlight f(craft);
    EXPECT_TRUE(f.Start(altitudeFt));
    f.c->throttle[0] = 100.0f;
    float previous = 0.0f;
    for (int i = 0; i < int(400.0f / kFrameS); ++i) {
        f.Level(kFrameS);
        f.HoldAltitude(altitudeFt, kFrameS);
        f.Step(kFrameS);
        if (i % 500 == 0) {
            if (std::fabs(f.s->tasKnots - previous) < 0.2f) break;
            previous = f.s->tasKnots;
        }
    }
    return f.s->tasKnots;
}

// Full throttle at a steady climb speed from near sea level: feet per minute.
float ClimbFpm(const sAircraftFigures& craft, float climbKnots) {
    cTestFlight f(craft);
    EXPECT_TRUE(f.Start(1000.0f));
    f.c->throttle[0] = 100.0f;
    float startAltitude = 0.0f;
    for (int i = 0; i < int(60.0f / kFrameS); ++i) {
        f.Level(kFrameS);
        f.HoldSpeed(climbKnots, kFrameS);
        f.Step(kFrameS);
        if (i == int(40.0f / kFrameS)) startAltitude = f.s->position[2];
    }
    return (f.s->position[2] - startAltitude) / 20.0f * 60.0f;
}

// Power off, holding height while the speed bleeds away: the speed at the stall.
float StallKnots(const sAircraftFigures& craft) {
    cTestFlight f(craft);
    EXPECT_TRUE(f.Start(3000.0f));
    f.c->throttle[0] = 0.0f;
    for (int i = 0; i < int(300.0f / kFrameS); ++i) {
        f.Level(kFrameS);
        f.HoldAltitude(3000.0f, kFrameS);
        f.Step(kFrameS);
        if (f.s->stallState == 3) return f.s->easKnots;
    }
    return 0.0f;
}

// A change to the model or the data that moves a figure by more than this from what the
// aircraft flies today is one to look at, even while the figure stays near the published one.
constexpr float kGuard = 0.03f;

struct sFigure {
    const char* what;
    float published, tolerance;
    float (*fly)(const sAircraftFigures&);
    float flown;  // what the model flies with the data kit's numbers
};

void FlightTest(const sAircraftFigures& craft, const sFigure (&figures)[5]) {
    std::printf("%-5s %-28s %10s %10s %10s\n", craft.name.c_str(), "figure", "published", "flown",
                "model");
    for (const sFigure& figure : figures) {
        const float model = figure.fly(craft);
        std::printf("%-5s %-28s %10.0f %10.0f %10.1f\n", craft.name.c_str(), figure.what,
                    figure.published, figure.flown, model);
        EXPECT_NEAR(model, figure.published, figure.published * figure.tolerance) << figure.what;
        EXPECT_NEAR(model, figure.flown, figure.flown * kGuard) << figure.what;
    }
}

TEST(AeroTableFlightTest, P51FliesLikeItsFigures) {
    static const sFigure kFigures[] = {
        {"top speed, sea level (kt)", 313.0f, 0.1f,
         [](const sAircraftFigures& s) { return TopSpeedKnots(s, 500.0f); }, 304.0f},
        {"top speed, 25000 ft (kt)", 380.0f, 0.1f,
         [](const sAircraftFigures& s) { return TopSpeedKnots(s, 25000.0f); }, 383.2f},
        {"climb, sea level (ft/min)", 3200.0f, 0.2f,
         [](const sAircraftFigures& s) { return ClimbFpm(s, 170.0f); }, 3472.9f},
        {"stall, clean, idle (kt)", 87.0f, 0.1f, StallKnots, 90.4f},
        {"top speed, 15000 ft (kt)", 360.0f, 0.1f,
         [](const sAircraftFigures& s) { return TopSpeedKnots(s, 15000.0f); }, 366.0f},
    };
    FlightTest(AircraftP51(), kFigures);
}

TEST(AeroTableFlightTest, ZeltFliesLikeItsFigures) {
    static const sFigure kFigures[] = {
        {"top speed, sea level (kt)", 248.0f, 0.1f,
         [](const sAircraftFigures& s) { return TopSpeedKnots(s, 500.0f); }, 236.6f},
        {"top speed, 14930 ft (kt)", 288.0f, 0.1f,
         [](const sAircraftFigures& s) { return TopSpeedKnots(s, 14930.0f); }, 293.5f},
        {"climb, sea level (ft/min)", 3100.0f, 0.2f,
         [](const sAircraftFigures& s) { return ClimbFpm(s, 130.0f); }, 3468.3f},
        {"stall, clean, idle (kt)", 63.0f, 0.1f, StallKnots, 66.0f},
        {"top speed, 25000 ft (kt)", 280.0f, 0.1f,
         [](const sAircraftFigures& s) { return TopSpeedKnots(s, 25000.0f); }, 282.5f},
    };
    FlightTest(AircraftZelt(), kFigures);
}

}  // namespace
