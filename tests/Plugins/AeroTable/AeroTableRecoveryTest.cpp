// Ordinary play that used to break the table model: taxiing with rudder held, an aircraft put
// below its ground, a tail slide, long frames on the runway, flight past 650 knots and a state
// that stopped being a number. Each row flies one aircraft with fixed inputs at one frame time;
// the model must stay finite with rates an aircraft can have, and afterwards roll or fly again.
#include <cmath>
#include <cstdio>
#include <limits>

#include <gtest/gtest.h>

#include "Include/Units.h"
#include "tests/Plugins/AeroTable/FlightHarness.h"

namespace {

constexpr float kMaxRateRadS = 15.0f;  // beyond any aircraft, even cartwheeling; a fault is 10^9
constexpr float kMaxKnots = 900.0f;
constexpr float kMaxLiftCoefficient = 3.0f;  // the data kit's tables, flaps and ground effect

// Finite, with rates an aircraft can have and a lift coefficient its tables can give.
bool Sane(const sFlightState& s) {
    return AllFinite(s) && std::fabs(s.liftCoefficient) < kMaxLiftCoefficient &&
           std::fabs(s.rollRate) < kMaxRateRadS && std::fabs(s.pitchRate) < kMaxRateRadS &&
           std::fabs(s.yawRate) < kMaxRateRadS && s.tasKnots < kMaxKnots;
}

// Upright on its wheels: the centre of gravity at wheel height, nothing but the wheels touching.
bool OnWheels(const sFlightState& s, const sFlightControls& c) {
    const float height = s.position[2] - c.ground[0].elevationFt;
    return height > 1.0f && height < 10.0f && s.contactMask == 0 &&
           std::fabs(cTestFlight::Signed(s.rollRad)) < 0.3f &&
           std::fabs(cTestFlight::Signed(s.pitchRad)) < 0.4f;
}

float Knots(const float* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) * float(kKnotsPerFps);
}

// The attitude and a speed along the nose, written the way the model keeps them.
void Pose(cTestFlight& f, float pitchRad, float knots) {
    sFlightState& s = *f.s;
    s.pitchRad = pitchRad;
    s.rollRad = 0.0f;
    RotationMatrix(s.headingRad, s.pitchRad, s.rollRad, s.rotation);
    const float body[3] = {knots * float(kFpsPerKnot), 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) s.bodyVelocity[i] = s.bodyAirVelocity[i] = body[i];
    MatVec(s.rotation, body, s.velocity);
    for (int i = 0; i < 3; ++i) s.airVelocity[i] = s.velocity[i];
    s.rollRate = s.pitchRate = s.yawRate = 0.0f;
    s.alpha = s.beta = s.alphaRate = s.betaRate = 0.0f;
    s.tasKnots = knots;
}

enum eAfter { kRolls, kFlies, kNoseFirst, kRests };

struct sCase {
    const char* what;
    const sAircraftFigures& (*craft)();
    float startFt;  // below 6 ft: on the runway
    // Inputs and disturbances at time t of the run.
    void (*fly)(cTestFlight& f, float t, float frameS);
    float frameS, seconds;
    eAfter after;
    bool (*holds)(const cTestFlight& f) = nullptr;  // checked after every frame
};

void TaxiRudder(cTestFlight& f, float throttle, float brake) {
    f.c->rudder = 100;
    f.c->throttle[0] = throttle;
    f.c->leftBrake = f.c->rightBrake = brake;
}

// Engine off, the nose pointed almost straight up at a low speed: the aircraft stops and slides
// back tail first.
void TailSlide(cTestFlight& f, float t, float frameS, float knots) {
    f.c->engineSwitch[0] = 0;
    f.c->throttle[0] = 0.0f;
    if (t < frameS / 2) Pose(f, 1.52f, knots);
}

const sCase kCases[] = {
    {"P51 taxi, full rudder, 40%", AircraftP51, 0.0f,
     [](cTestFlight& f, float, float) { TaxiRudder(f, 40.0f, 0.0f); }, 0.02f, 60.0f, kRolls},
    {"P51 taxi, full rudder, 60%, half brakes", AircraftP51, 0.0f,
     [](cTestFlight& f, float, float) { TaxiRudder(f, 60.0f, 50.0f); }, 0.02f, 60.0f, kRolls},
    {"P51 taxi, full rudder, full throttle", AircraftP51, 0.0f,
     [](cTestFlight& f, float, float) { TaxiRudder(f, 100.0f, 0.0f); }, 0.02f, 60.0f, kRolls},
    {"ZELT taxi, full rudder, 20%", AircraftZelt, 0.0f,
     [](cTestFlight& f, float, float) { TaxiRudder(f, 20.0f, 0.0f); }, 0.02f, 60.0f, kRolls},
    {"ZELT taxi, full rudder, 60%, brakes", AircraftZelt, 0.0f,
     [](cTestFlight& f, float, float) { TaxiRudder(f, 60.0f, 100.0f); }, 0.02f, 60.0f, kRolls},
    {"ZELT belly landing, rudder held", AircraftZelt, 40.0f,
     [](cTestFlight& f, float, float) {
         f.c->throttle[0] = 0.0f;
         f.c->rudder = 100;
         f.c->elevator = -20;
     },
     0.02f, 120.0f, kRests},
    {"P51 spawned 30 ft below the ground", AircraftP51, 0.0f,
     [](cTestFlight& f, float t, float frameS) {
         if (t < frameS / 2)
             for (sGroundRecord& g : f.c->ground) g.elevationFt += 30.0f;
     },
     0.02f, 3.0f, kRolls},
    {"ZELT pushed 20 ft under the runway", AircraftZelt, 0.0f,
     [](cTestFlight& f, float t, float frameS) {
         if (std::fabs(t - 2.0f) < frameS / 2) f.s->position[2] -= 20.0f;
     },
     0.033f, 5.0f, kRolls},
    {"ZELT tail slide, engine off", AircraftZelt, 10000.0f,
     [](cTestFlight& f, float t, float frameS) { TailSlide(f, t, frameS, 60.0f); }, 0.02f, 15.0f,
     kNoseFirst},
    {"P51 tail slide, engine off", AircraftP51, 10000.0f,
     [](cTestFlight& f, float t, float frameS) { TailSlide(f, t, frameS, 20.0f); }, 0.02f, 15.0f,
     kNoseFirst},
    {"P51 on the runway at 4 fps", AircraftP51, 0.0f, [](cTestFlight&, float, float) {}, 0.25f,
     30.0f, kRolls},
    {"P51 on the runway at 5 fps", AircraftP51, 0.0f, [](cTestFlight&, float, float) {}, 0.2f,
     30.0f, kRolls},
    {"P51 on the runway at 2 fps", AircraftP51, 0.0f, [](cTestFlight&, float, float) {}, 0.5f,
     30.0f, kRolls},
    {"ZELT on the runway at 4 fps", AircraftZelt, 0.0f, [](cTestFlight&, float, float) {}, 0.25f,
     30.0f, kRolls},
    {"ZELT on the runway at 7 fps", AircraftZelt, 0.0f, [](cTestFlight&, float, float) {}, 0.143f,
     30.0f, kRolls},
    {"P51 at 700 knots, full back stick", AircraftP51, 15000.0f,
     [](cTestFlight& f, float t, float frameS) {
         if (t < frameS / 2) Pose(f, -0.3f, 700.0f);
         f.c->elevator = 100;
         f.c->aileron = -100;
     },
     0.02f, 3.0f, kFlies,
     // Past 650 knots the stick has no authority; it never acts the wrong way round.
     [](const cTestFlight& f) { return f.c->elevator >= 0 && f.c->aileron <= 0; }},
    {"P51 NaN in the velocity", AircraftP51, 5000.0f,
     [](cTestFlight& f, float t, float frameS) {
         f.c->throttle[0] = 70.0f;
         if (std::fabs(t - 1.0f) < frameS / 2)
             f.s->velocity[1] = std::numeric_limits<float>::quiet_NaN();
     },
     0.02f, 3.0f, kFlies},
    {"ZELT NaN in the velocity on the runway", AircraftZelt, 0.0f,
     [](cTestFlight& f, float t, float frameS) {
         if (std::fabs(t - 1.0f) < frameS / 2)
             f.s->bodyVelocity[0] = std::numeric_limits<float>::infinity();
     },
     0.02f, 3.0f, kRolls},
};

// Brakes off, a little power, stick centred: the aircraft moves on its wheels, upright. (The
// model takes no yawing moment from its wheels, so a pivot may go on turning; it still rolls.)
void ExpectRollsAgain(cTestFlight& f, float frameS) {
    f.c->rudder = f.c->aileron = f.c->elevator = 0;
    f.c->leftBrake = f.c->rightBrake = 0.0f;
    f.c->engineSwitch[0] = 4;
    f.c->throttle[0] = 30.0f;
    for (float t = 0.0f; t < 10.0f; t += frameS) {
        f.Step(frameS);
        ASSERT_TRUE(Sane(*f.s)) << "rolling, t " << t;
    }
    EXPECT_TRUE(OnWheels(*f.s, *f.c));
    EXPECT_GT(Knots(f.s->velocity), 2.0f);
    EXPECT_LT(std::fabs(f.s->rollRate) + std::fabs(f.s->pitchRate) + std::fabs(f.s->yawRate), 3.0f);
}

// Power on, wings level, holding height: flying forward again at a flying speed.
void ExpectFliesAgain(cTestFlight& f, float frameS) {
    f.c->rudder = f.c->aileron = f.c->elevator = 0;
    f.c->engineSwitch[0] = 4;
    f.c->throttle[0] = 80.0f;
    const float altitude = f.s->position[2];
    for (float t = 0.0f; t < 40.0f; t += frameS) {
        f.Level(frameS);
        f.HoldAltitude(altitude, frameS);
        f.Step(frameS);
        ASSERT_TRUE(Sane(*f.s)) << "flying, t " << t;
    }
    EXPECT_GT(f.s->bodyAirVelocity[0], 0.0f);
    EXPECT_GT(f.s->tasKnots, 120.0f);
    EXPECT_LT(std::fabs(cTestFlight::Signed(f.s->rollRad)), 0.3f);
    EXPECT_LT(std::fabs(f.s->verticalSpeedFps), 20.0f);
}

// Hands off after a tail slide: the nose has fallen through and the aircraft flies forward with
// its flow attached, as a real one would.
void ExpectNoseFirst(const cTestFlight& f) {
    EXPECT_GT(f.s->bodyAirVelocity[0], 0.0f);
    EXPECT_LT(std::fabs(f.s->alpha), 0.35f);
    EXPECT_GT(f.s->tasKnots, 100.0f);
    EXPECT_LT(std::fabs(f.s->yawRate) + std::fabs(f.s->pitchRate) + std::fabs(f.s->rollRate), 1.0f);
}

void ExpectRests(cTestFlight& f) {
    EXPECT_LT(Knots(f.s->velocity), 5.0f);
    EXPECT_LT(std::fabs(f.s->yawRate) + std::fabs(f.s->pitchRate) + std::fabs(f.s->rollRate), 0.3f);
    EXPECT_NE(f.s->contactMask, 0);
}

TEST(AeroTableRecovery, OrdinaryPlayNeverBreaksTheModel) {
    for (const sCase& k : kCases) {
        SCOPED_TRACE(k.what);
        cTestFlight f(k.craft());
        ASSERT_TRUE(f.Start(k.startFt));
        const bool ground = k.startFt < 6.0f;
        if (ground) {
            // Settled on the wheels with the engine idling before the case starts.
            for (int i = 0; i < 150; ++i) f.Step(0.02f);
        }
        bool sane = true, held = true;
        float worst = 0.0f;
        for (float t = 0.0f; t < k.seconds && sane; t += k.frameS) {
            k.fly(f, t, k.frameS);
            f.Step(k.frameS);
            sane = Sane(*f.s);
            if (held && k.holds && !k.holds(f)) {
                held = false;
                ADD_FAILURE() << "t " << t << ": does not hold";
            }
            worst = std::max({worst, std::fabs(f.s->rollRate), std::fabs(f.s->pitchRate),
                              std::fabs(f.s->yawRate)});
            if (!sane)
                ADD_FAILURE() << "t " << t << ": rates " << f.s->rollRate << " " << f.s->pitchRate
                              << " " << f.s->yawRate << ", " << f.s->tasKnots
                              << " knots, lift coefficient " << f.s->liftCoefficient;
        }
        if (!sane) continue;
        std::printf("%-40s highest rate %.2f rad/s, %.0f knots, altitude %.0f ft\n", k.what, worst,
                    f.s->tasKnots, f.s->position[2]);
        switch (k.after) {
            case kRolls:
                ExpectRollsAgain(f, k.frameS);
                break;
            case kFlies:
                ExpectFliesAgain(f, k.frameS);
                break;
            case kNoseFirst:
                ExpectNoseFirst(f);
                break;
            case kRests:
                ExpectRests(f);
                break;
        }
    }
}

}  // namespace

namespace {

// The runway roll at a little power, from 90 frames a second down to 2: the same speed after
// the same model time, upright on the wheels.
TEST(AeroTableRecovery, RunwayRollDoesNotDependOnTheFrameRate) {
    for (const sAircraftFigures* craft : {&AircraftP51(), &AircraftZelt()}) {
        float reference = 0.0f;
        for (float frameS : {0.02f, 0.011f, 0.05f, 0.143f, 0.25f, 0.5f}) {
            SCOPED_TRACE(testing::Message() << craft->name << " at " << frameS << " s");
            cTestFlight f(*craft);
            ASSERT_TRUE(f.Start(0.0f));
            f.c->throttle[0] = 30.0f;
            while (f.s->modelTimeS < 12.0f) {
                f.Step(frameS);
                ASSERT_TRUE(Sane(*f.s));
            }
            const float knots = Knots(f.s->velocity);
            if (reference == 0.0f) reference = knots;
            EXPECT_TRUE(OnWheels(*f.s, *f.c));
            EXPECT_NEAR(knots, reference, reference * 0.1f);
        }
    }
}

}  // namespace
