/*
 * Checks the arithmetic beneath the AI: unit and axis conversions, vector and matrix products,
 * Euler angles and quaternions, and the rigid body step built on them. Expected values are worked
 * by hand, or one route is compared with another, such as a matrix made from angles directly and
 * through a quaternion. The two ExpectNear overloads carry most comparisons, each with its own
 * default tolerance.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Plugins/UnitAI/AIFrame.h"
#include "Plugins/UnitAI/AIRotations.h"
#include "Plugins/UnitAI/AIVectors.h"
#include "Plugins/UnitAI/RigidBody.h"

namespace {

void ExpectNear(sDVector3 got, sDVector3 want, double tolerance = 1e-9) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

void ExpectNear(const sDMatrix3& got, const sDMatrix3& want, double tolerance = 1e-12) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(got.m[i][j], want.m[i][j], tolerance) << i << j;
}

// The rows of a rotation are unit vectors at right angles, so the matrix times its transpose must
// give the identity.
void ExpectOrthonormal(const sDMatrix3& m) {
    ExpectNear(Multiply(m, Transpose(m)), {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1e-12);
}

}  // namespace

TEST(AIFrame, ConversionsFollowTheAxes) {
    const struct {
        const char* why;
        // The conversion has already run when the table is built; the loop only compares.
        sDVector3 feet;
        sDVector3 want;
    } kCases[] = {
        {"one metre along world x is AI y", WorldToFeet(1024, 0, 0), {0, 3.2808398544653277, 0}},
        {"up is minus z", WorldToFeet(0, 2048, 0), {0, 0, -6.561679708930655}},
        {"world z is AI x", WorldToFeet(sVector{0, 0, 312}), {312 * kFeetPerWu, 0, 0}},
        {"metres take the same axes",
         MetresToFeet(1, 2, 3),
         {3 * kFeetPerMetre, kFeetPerMetre, -2 * kFeetPerMetre}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        ExpectNear(c.feet, c.want, 1e-12);
    }
    // The two written factors are inverse to about 1.2e-8, so round trips hold to that.
    ExpectNear(FeetToWorld(WorldToFeet(1024, 0, 0)), {1024, 0, 0}, 1024 * 2e-8);
    // The tolerance grows with the largest coordinate, because the error of the two factors is
    // relative.
    ExpectNear(FeetToWorld(WorldToFeet(-5000, 7000, 123456)), {-5000, 7000, 123456}, 123456 * 2e-8);
    ExpectNear(FeetToMetres(MetresToFeet(2000, -30, 8000)), {2000, -30, 8000}, 8000 * 2e-8);
}

// The range is (-pi, pi]: -pi itself becomes pi, and pi + 0.5 loses a full turn to become 0.5 -
// pi. Angles many turns out come back too, and NaN stays NaN.
TEST(AIFrame, WrapAngleKeepsTheHalfOpenRange) {
    const struct {
        double in, want;
    } kCases[] = {{0, 0},
                  {kAIPi, kAIPi},
                  {-kAIPi, kAIPi},
                  {kAIPi + 0.5, 0.5 - kAIPi},
                  {-kAIPi - 0.5, kAIPi - 0.5},
                  {7 * kAITwoPi + 1, 1},
                  {-40 * kAITwoPi - 1, -1}};
    for (const auto& c : kCases) EXPECT_NEAR(WrapAngle(c.in), c.want, 1e-9) << c.in;
    EXPECT_TRUE(std::isnan(WrapAngle(NAN)));
}

TEST(AIVectors, ClampLetsTheLowBoundWin) {
    EXPECT_EQ(ClampSymmetric(150, 100), 100);
    EXPECT_EQ(ClampSymmetric(-150, 100), -100);
    EXPECT_EQ(ClampSymmetric(20, 100), 20);
    // The bounds are crossed here, low 10 above high 0, and the low one is returned.
    EXPECT_EQ(Clamp(5, 10, 0), 10);
    EXPECT_EQ(Clamp(5, 0, 10), 5);
}

TEST(AIVectors, ProductsByHand) {
    EXPECT_EQ(Cross(sDVector2{1, 2}, sDVector2{3, 4}), -2);
    ExpectNear(Cross(sDVector3{1, 0, 0}, sDVector3{0, 1, 0}), {0, 0, 1});
    ExpectNear(Cross(sDVector3{1, 2, 3}, sDVector3{4, 5, 6}), {-3, 6, -3});
    ExpectNear(MultiplyComponents({1, 2, 3}, {4, 5, 6}), {4, 10, 18});
    EXPECT_EQ(Length(sDVector3{2, 3, 6}), 7);
    EXPECT_EQ(Length(sDVector4{1, 1, 1, 1}), 2);
    EXPECT_EQ(Length(sDVector2{3, 4}), 5);

    const sDMatrix3 a = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}};
    const sDMatrix3 b = {{{0, 1, 0}, {1, 0, 0}, {0, 0, 2}}};
    ExpectNear(Multiply(a, b), {{{2, 1, 6}, {5, 4, 12}, {8, 7, 20}}});
    ExpectNear(Multiply(a, sDVector3{1, 0, -1}), {-2, -2, -3});
    // Gives the transposed product in one call; it must match transposing first.
    ExpectNear(TransposeMultiply(a, sDVector3{1, 0, -1}),
               Multiply(Transpose(a), sDVector3{1, 0, -1}));
    ExpectNear(Subtract(Add(a, b), b), a);
    ExpectNear(Divide(Scale(a, 4), 4), a);

    const sDMatrix2 m2 = {{{1, 2}, {3, 4}}};
    const sDVector2 v2 = Multiply(m2, sDVector2{1, 1});
    EXPECT_EQ(v2.x, 3);
    EXPECT_EQ(v2.y, 7);
    // First row times second row: 1*3 + 2*4 = 11.
    EXPECT_EQ(Multiply(m2, Transpose(m2)).m[0][1], 11);

    const sDMatrix4 w = OmegaMatrix({1, 2, 3});
    const sDMatrix4 wt = Transpose(w);
    const sDMatrix4 sum = Add(w, wt);  // skew-symmetric
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(sum.m[i][j], 0);
    // The quaternion's scalar part is set first, so this reads the first column, the rates
    // negated. The factor -0.5 in the attitude rate turns the sign back.
    const sDVector4 q = Multiply(w, sDVector4{1, 0, 0, 0});
    EXPECT_EQ(q.x, -1);
    EXPECT_EQ(q.y, -2);
    EXPECT_EQ(q.z, -3);
}

// Pitch stays within a quarter turn and roll and heading within a half turn. Outside those ranges
// other angles describe the same attitude, and the way back through DMatrixToEuler would not
// return the ones put in.
TEST(AIRotations, EulerMatrixAndQuaternionAgree) {
    for (double pitch : {-1.2, -0.3, 0.0, 0.1, 0.9})
        for (double roll : {-2.5, -0.4, 0.0, 0.2, 1.7})
            for (double heading : {-3.0, -1.0, 0.0, 0.3, 2.8}) {
                SCOPED_TRACE(testing::Message() << pitch << " " << roll << " " << heading);
                const sDMatrix3 m = EulerToDMatrix(pitch, roll, heading);
                ExpectOrthonormal(m);
                ExpectNear(QuatToDMatrix(EulerToQuat(pitch, roll, heading)), m, 1e-12);
                ExpectNear(DMatrixToEuler(m), {pitch, roll, heading}, 1e-12);
            }
}

TEST(AIRotations, DegenerateMatrixGivesZeroRollAndHeading) {
    // Nose straight up, built with exact zeros where the cosines vanish.
    const sDMatrix3 up = {{{0, 0, -1}, {0.6, 0.8, 0}, {0.8, -0.6, 0}}};
    const sDVector3 angles = DMatrixToEuler(up);
    EXPECT_NEAR(angles.x, std::asin(1.0), 1e-15);
    EXPECT_EQ(angles.y, 0);
    EXPECT_EQ(angles.z, 0);
    // A value just past 1 from rounding is limited, not NaN.
    const sDMatrix3 over = {{{0, 0, 1.0000000001}, {0, 1, 0}, {1, 0, 0}}};
    EXPECT_FALSE(std::isnan(DMatrixToEuler(over).x));
}

TEST(AIRotations, RateMatricesByHand) {
    ExpectNear(Multiply(SkewMatrix({1, 2, 3}), sDVector3{4, 5, 6}), Cross({1, 2, 3}, {4, 5, 6}));
    // Equals the cross product of (2, 0, 0) and (0, 1, 0).
    ExpectNear(Multiply(SkewX(2), sDVector3{0, 1, 0}), {0, 0, 2});
    // At zero pitch and roll the body rates are the Euler rates.
    ExpectNear(EulerRates(0, 0, {0.1, 0.2, 0.3}), {0.1, 0.2, 0.3});
    // Rolled 90 degrees, a pitch rate in the body turns the heading.
    ExpectNear(EulerRates(0, std::asin(1.0), {0, 0.2, 0}), {0, 0, 0.2}, 1e-12);
    ExpectNear(PitchRollMatrix(0, 0), {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    ExpectOrthonormal(PitchRollMatrix(0.4, -1.1));
}

TEST(AIRotations, FlowAnglesNeedForwardMotion) {
    EXPECT_NEAR(AngleOfAttack({100, 0, 10}, {}, {}), std::atan2(10, 100), 1e-15);
    EXPECT_NEAR(Sideslip({100, -5, 0}, {}, {}), std::atan2(-5, 100), 1e-15);
    // The yaw rate at a wing tip slows the flow there: ω × r = (-10, 0, 0).
    EXPECT_NEAR(AngleOfAttack({100, 0, 9}, {0, 0, 1}, {0, 10, 0}), std::atan2(9, 90), 1e-15);
    // Without forward motion the angle is defined as zero. A bare atan2(10, -50) would give about
    // 2.94 radians, and a forward speed of 0 would give a right angle.
    EXPECT_EQ(AngleOfAttack({-50, 0, 10}, {}, {}), 0);
    EXPECT_EQ(Sideslip({-50, 3, 0}, {}, {}), 0);
    EXPECT_EQ(AngleOfAttack({0, 0, 10}, {}, {}), 0);
}

// The position advances with the velocity from before the step, so a body at rest gains 32.2 *
// 0.05 = 1.61 downward and has not moved yet.
TEST(RigidBody, StepFromRestFallsWithoutMoving) {
    sRigidBodyState s{{10, 20, -30}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0, 0}};
    sRigidBodyRates r;
    RigidBodyStep(&s, {0, 0, 0}, 100, 0.05, &r);
    ExpectNear(s.velocity, {0, 0, 1.61}, 1e-12);
    ExpectNear(s.position, {10, 20, -30}, 0);
    ExpectNear(r.velocity, {0, 0, 32.2}, 1e-12);
    ExpectNear(r.matrix, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
}

TEST(RigidBody, RatesTurnTheVelocityAndTheAttitude) {
    sRigidBodyState s{{0, 0, 0}, {100, 0, 0}, {0, 0, 0.1}, {1, 0, 0, 0}};
    sRigidBodyRates r;
    RigidBodyStep(&s, {50, 0, 0}, 10, 0.05, &r);
    // 50 / 10 gives 5 forward. The turning body axes add minus rates cross velocity, -(0.1 * 100)
    // = -10 sideways, and gravity adds 32.2.
    ExpectNear(r.velocity, {5, -10, 32.2}, 1e-12);
    ExpectNear(r.position, {100, 0, 0}, 1e-12);
    ExpectNear(s.position, {5, 0, 0}, 1e-12);
    ExpectNear(r.rates, {0, 0, 0}, 0);
    EXPECT_NEAR(r.attitude.z, 0.05, 1e-15);  // -0.5 W q with q = (1, 0, 0, 0)

    s.rates = {0.3, -0.2, 0.5};
    // After 200 steps the quaternion must still have length 1, or the matrix made from it would
    // stop being a rotation. The step takes no moment, so the rates stay as set.
    for (int i = 0; i < 200; ++i) RigidBodyStep(&s, {0, 0, 0}, 10, 0.05, &r);
    EXPECT_NEAR(Length(s.attitude), 1, 1e-12);
    ExpectOrthonormal(r.matrix);
    ExpectNear(s.rates, {0.3, -0.2, 0.5}, 0);
}

// A mass that is not positive cannot divide the force, and a zero quaternion cannot be scaled to
// length 1. The step must still give finite numbers.
TEST(RigidBody, DegenerateInputsKeepTheStateFinite) {
    const struct {
        const char* why;
        double mass;
        sDVector4 attitude;
    } kCases[] = {{"zero mass", 0, {1, 0, 0, 0}},
                  {"negative mass", -3, {1, 0, 0, 0}},
                  {"mass not a number", NAN, {1, 0, 0, 0}},
                  {"zero quaternion", 10, {0, 0, 0, 0}}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        sRigidBodyState s{{0, 0, 0}, {10, 0, 0}, {0, 0, 0}, c.attitude};
        sRigidBodyRates r;
        RigidBodyStep(&s, {1000, 0, 0}, c.mass, 0.05, &r);
        for (double v : {s.position.x, s.velocity.x, s.velocity.z, s.attitude.w, r.matrix.m[0][0]})
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(RigidBody, InertiaHelpersByHand) {
    const sDMatrix3 inertia = {{{4, 0, 1}, {0, 5, 0}, {1, 0, 3}}};
    ExpectNear(Multiply(InverseInertia(inertia), inertia), {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    // Spinning about a principal axis needs no moment.
    const sDMatrix3 principal = {{{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}};
    // Angular momentum (0, 0, 4) lies along the rates, so their cross product is zero.
    ExpectNear(AngularAcceleration(principal, {0, 0, 0}, SkewMatrix({0, 0, 1}), {0, 0, 1}),
               {0, 0, 0});
    ExpectNear(AngularAcceleration(principal, {2, 3, 4}, SkewMatrix({0, 0, 0}), {0, 0, 0}),
               {1, 1, 1});
    const sDMatrix3 unit = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // The 5 reaches y only through the transposed matrix: 2 + 1*5 = 7. Untransposed, the product
    // with (5, 0, 0) would be zero.
    ExpectNear(PositionRate(unit, {1, 2, 3}, {{{0, 1, 0}, {0, 0, 0}, {0, 0, 0}}}, {5, 0, 0}),
               {1, 7, 3});
    // The force over the mass, (1, 2, 3), plus gravity of 32.2 on z.
    ExpectNear(VelocityRate(unit, Gravity(), {}, {}, {1, 1, 1}, {2, 4, 6}, {}, 2), {1, 2, 35.2});
    // (1, 2, 3) from force over mass, plus (1, 0, 0), minus (0, 1, 0).
    ExpectNear(AccelerationSum({2, 4, 6}, 2, unit, {1, 0, 0}, unit, {0, 1, 0}), {2, 1, 3});
    EXPECT_EQ(EulerStep(1.0, 2.0, 0.5), 2.0);
}
