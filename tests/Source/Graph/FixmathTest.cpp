// Fixed-point trigonometry, matrices and vectors against double precision.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Graph/fixmath.h"
#include "Source/Base/block.h"
#include "tests/support/FatalCapture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Angles are 65536 to the full turn, so 0x4000 is a quarter turn and gives pi / 2. Negative angles
// convert with their sign kept.
double Radians(int32_t angle) {
    return angle * 2 * kPi / 65536.0;
}

using Mat3 = std::vector<std::vector<double>>;

// The three reference matrices act on column vectors: a positive quarter turn takes y to z here, z
// to x in Ry and x to y in Rz. The signs must stay as they are, since the expected results below
// depend on these directions.
Mat3 Rx(double a) {
    return {{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}};
}
Mat3 Ry(double a) {
    return {{std::cos(a), 0, std::sin(a)}, {0, 1, 0}, {-std::sin(a), 0, std::cos(a)}};
}
Mat3 Rz(double a) {
    return {{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}};
}

// Applied to a column vector, the product a * b turns by b first and by a second.
Mat3 Mul(const Mat3& a, const Mat3& b) {
    Mat3 out(3, std::vector<double>(3, 0.0));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) out[i][j] += a[i][k] * b[k][j];
    return out;
}

// Every rotation element within `tolerance` 4096ths of the double matrix.
void ExpectNear(const sMatrix& m, const Mat3& expected, double tolerance) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m.r[i * 3 + j], expected[i][j] * 4096, tolerance)
                << "element " << i * 3 + j;
}

// Compares each row with each row, itself included. The elements are 4096ths, so a dot product is
// scaled by 4096 twice; dividing once leaves 4096 for a unit row against itself and 0 for
// perpendicular rows, with the tolerance in the same 4096ths.
void ExpectOrthonormal(const sMatrix& m, double tolerance) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double dot = 0;
            for (int k = 0; k < 3; ++k) dot += double(m.r[i * 3 + k]) * m.r[j * 3 + k];
            EXPECT_NEAR(dot / 4096, i == j ? 4096 : 0, tolerance) << i << "," << j;
        }
    }
}

sMatrix Identity() {
    sMatrix m;
    matrix_identity(&m);
    return m;
}

// Setup runs once for the suite, not before each test, so the trigonometry tables, the matrix
// stack and the matrix pool carry over from one test to the next. A test that changes them has to
// bring them to a known state itself.
class FixmathTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        block_setup();
        trig_setup();
    }
};

TEST_F(FixmathTest, TablesFollowDoublePrecision) {
    for (int i = 0; i < kTrigSinEntries; i += 37) {
        // The factor is very nearly 2 * pi / 16384, so neighbouring entries lie four angle units
        // apart. The table holds 4096ths and may be off by one of them.
        EXPECT_NEAR(trig_sin_table[i], std::sin(i * 0.0003834952392578125) * 4096, 1.0) << i;
    }
    EXPECT_EQ(trig_sin(0), 0);
    EXPECT_EQ(trig_cos(0), 4096);
    EXPECT_EQ(trig_sin(0x4000), 4096);
    EXPECT_EQ(trig_cos(0x8000), -4096);
    EXPECT_EQ(trig_sin(0x10000 + 0x4000), trig_sin(0x4000));  // the low 16 bits only
    // The arccosine table is indexed by the cosine in 4096ths: cosine 0 is a quarter turn, cosine
    // 1 is angle 0. The arctangent table is indexed by a ratio in 256ths, so entry 255 is about
    // 8172, just short of the eighth turn 0x2000.
    EXPECT_EQ(trig_acos_table[0], 0x4000);
    EXPECT_EQ(trig_acos_table[4096], 0);
    EXPECT_EQ(trig_atan_table[0], 0);
    EXPECT_NEAR(trig_atan_table[255], std::atan2(255.0, 256.0) * 65536 / (2 * kPi), 1.0);
}

TEST_F(FixmathTest, Atan2) {
    // Arguments come in the order of std::atan2, the sine side first. Two zeros give 0, and the
    // negative b axis gives +0x8000, while directions with a negative a give negative angles.
    const struct {
        int32_t a, b, expected;
    } kCases[] = {{0, 0, 0},         {1, 0, 0x4000}, {0, -5, 0x8000},
                  {-1, -1, -0x6000}, {5, 5, 0x2000}, {-7, 0, -0x4000}};
    for (const auto& c : kCases) EXPECT_EQ(trig_atan2(c.a, c.b), c.expected) << c.a << "," << c.b;

    // Neither step lands on zero (a passes through 6, b through -7), so the grid avoids the exact
    // half turn, where the sign would jump. The tolerance of 48 units is about a quarter of a
    // degree.
    for (int32_t a = -90000; a <= 90000; a += 15001) {
        for (int32_t b = -70000; b <= 70000; b += 9999) {
            double expected = std::atan2(double(a), double(b)) * 65536 / (2 * kPi);
            EXPECT_NEAR(trig_atan2(a, b), expected, 48) << a << "," << b;
        }
    }
}

TEST_F(FixmathTest, AtanRatioStaysInItsTableForLargeDivisors) {
    // b >> 8 rounds down, which put the look-up one past the table's end.
    int32_t r = trig_atan_ratio(65790, 65791);
    // 65791 >> 8 is 256, and 65790 / 256 is 256 again, although the last index is 255. The next
    // pair reaches 256 as well, at the top of the 32-bit range. The answer must still be close to
    // an eighth turn.
    EXPECT_NEAR(r, 0x2000, 40);
    EXPECT_NEAR(trig_atan_ratio(0x7FFFFF00, 0x7FFFFFFF), 0x2000, 40);
    // A zero divisor gives the quarter turn instead of a division.
    EXPECT_EQ(trig_atan_ratio(0x7FFFFFFF, 0), 0x4000);
}

TEST_F(FixmathTest, Tangent) {
    // Table entries are four units apart. 8190 / 4 is 2047.5 and takes entry 2047 as it stands,
    // while 9101 / 4 is 2275.25 and adds a quarter of the way to the next entry. At 20000, past
    // the quarter turn, the result equals the library tangent cut to an integer.
    EXPECT_EQ(trig_tan(8190), trig_tan_table[2047]);
    EXPECT_EQ(trig_tan(9101),
              trig_tan_table[2275] + (trig_tan_table[2276] - trig_tan_table[2275]) / 4);
    EXPECT_EQ(trig_tan(20000), int32_t(std::tan(20000 * 0.00009587380981445312) * 4096));
    EXPECT_EQ(trig_tan(-8190), -trig_tan(8190));
    for (int32_t a = 0; a <= 14000; a += 700) {
        // The allowance grows with the tangent, because an equal error in the angle costs more
        // where the curve is steep: 3 at angle 0, about 37 at 14000.
        EXPECT_NEAR(trig_tan(a), std::tan(Radians(a)) * 4096, 3 + std::tan(Radians(a)) * 8) << a;
    }
}

TEST_F(FixmathTest, MatrixFromAnglesIsRollPitchHeading) {
    const sAspect kAngles[] = {{0, 0, 0},
                               {0x1000, 0, 0},
                               {0, 0x2345, 0},
                               {0, 0, 0x3000},
                               {0x1234, 0x5678, 0x9ABC},
                               {-0x2000, 0x7000, -0x0100},
                               {0x3F00, -0x4000, 0x8000}};
    for (const sAspect& a : kAngles) {
        SCOPED_TRACE(std::to_string(a.pitch) + "," + std::to_string(a.heading) + "," +
                     std::to_string(a.roll));
        // The translation is given non-zero values first, so that a routine clearing or
        // overwriting it would show.
        sMatrix m = Identity();
        m.t[0] = 11;
        m.t[2] = -7;
        ASSERT_EQ(matrix_from_angles(&m, &a), &m);
        // In this product the heading is applied first, then the pitch, then the roll. Changing
        // the order gives a different rotation for the rows with several angles.
        ExpectNear(m, Mul(Rz(Radians(a.roll)), Mul(Rx(Radians(a.pitch)), Ry(Radians(a.heading)))),
                   4);
        EXPECT_EQ(m.t[0], 11);  // the translation is left alone
        EXPECT_EQ(m.t[2], -7);

        // Turning the identity step by step gives the same rotation.
        sMatrix stepped = Identity();
        matrix_from_angles_yxz(&stepped, &a);
        ExpectNear(stepped,
                   Mul(Rz(Radians(a.roll)), Mul(Rx(Radians(a.pitch)), Ry(Radians(a.heading)))), 6);
    }
    // Zero angles must give exactly 4096 on the diagonal; the table above would let an error of 4
    // pass.
    sMatrix zero = Identity();
    const sAspect none{0, 0, 0};
    matrix_from_angles(&zero, &none);
    EXPECT_EQ(zero.r[0], 4096);
    EXPECT_EQ(zero.r[4], 4096);
    EXPECT_EQ(zero.r[8], 4096);
    EXPECT_EQ(matrix_from_angles(nullptr, &none), nullptr);
}

TEST_F(FixmathTest, AxisRotationsTurnFromTheLeft) {
    sMatrix m;
    const sAspect start{0x0800, 0x1800, 0x0400};
    matrix_from_angles(&m, &start);
    Mat3 base = Mul(Rz(Radians(0x0400)), Mul(Rx(Radians(0x0800)), Ry(Radians(0x1800))));
    const struct {
        sMatrix* (*rotate)(sMatrix*, int32_t);
        Mat3 (*reference)(double);
    } kAxes[] = {{matrix_rotate_x, Rx}, {matrix_rotate_y, Ry}, {matrix_rotate_z, Rz}};
    for (const auto& axis : kAxes) {
        sMatrix turned = m;
        axis.rotate(&turned, 0x2222);
        // The new turn stands to the left of the old matrix, so it acts after the rotation already
        // there. The opposite order would turn about the matrix's own axes.
        ExpectNear(turned, Mul(axis.reference(Radians(0x2222)), base), 6);
        sMatrix same = m;
        axis.rotate(&same, 0);
        EXPECT_EQ(0, std::memcmp(&same, &m, sizeof m));
    }
}

TEST_F(FixmathTest, ProductsAndTransposes) {
    sMatrix a, b, out = Identity();
    const sAspect angles_a{0x1111, 0x2222, 0x3333}, angles_b{-0x0700, 0x4100, 0x0010};
    matrix_from_angles(&a, &angles_a);
    matrix_from_angles(&b, &angles_b);
    matrix_multiply(&a, &b, &out);
    Mat3 ma(3, std::vector<double>(3)), mb = ma;
    for (int i = 0; i < 9; ++i) {
        // The reference product starts from the already rounded elements, not from the angles, so
        // the tolerance of 2 covers only the rounding of the multiplication.
        ma[i / 3][i % 3] = a.r[i] / 4096.0;
        mb[i / 3][i % 3] = b.r[i] / 4096.0;
    }
    ExpectNear(out, Mul(ma, mb), 2);

    // An output that is also an input is refused.
    sMatrix before = a;
    matrix_multiply(&a, &b, &a);
    EXPECT_EQ(0, std::memcmp(&before, &a, sizeof a));

    sMatrix t = Identity();
    matrix_transpose(&a, &t);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(t.r[i * 3 + j], a.r[j * 3 + i]);
    // The transpose of a rotation is its inverse, so the product has to come back to the identity.
    sMatrix product = Identity();
    matrix_multiply(&a, &t, &product);
    ExpectNear(product, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 6);
}

TEST_F(FixmathTest, NormaliseAndOrthonormaliseRepairDrift) {
    sMatrix m;
    const sAspect angles{0x0900, 0x3100, -0x1500};
    matrix_from_angles(&m, &angles);
    sMatrix drifted = m;
    // Every element grows by five percent, then 0, 40, 80 or 120 is added by position. The first
    // part spoils the row lengths, the second also the right angles between rows.
    for (int i = 0; i < 9; ++i) drifted.r[i] = drifted.r[i] * 105 / 100 + (i % 4) * 40;

    sMatrix normalised = drifted;
    matrix_normalise(&normalised);
    for (int row = 0; row < 3; ++row) {
        double length =
            std::hypot(normalised.r[row * 3], normalised.r[row * 3 + 1], normalised.r[row * 3 + 2]);
        EXPECT_NEAR(length, 4096, 80) << row;
    }

    sMatrix repaired = drifted;
    // Normalising comes first and mends the lengths; orthonormalising then has to restore the
    // right angles.
    matrix_normalise(&repaired);
    matrix_orthonormalise(&repaired);
    ExpectOrthonormal(repaired, 12);
    // Staying near the starting matrix matters too, since a wholly different rotation would also
    // be orthonormal.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(repaired.r[i], m.r[i], 120) << i;

    matrix_normalise(nullptr);
    matrix_orthonormalise(nullptr);
}

TEST_F(FixmathTest, AnglesRoundTripThroughMatrices) {
    const sAspect kAngles[] = {{0x0800, 0x1000, 0x0200},
                               {-0x1800, 0x9000, 0x4000},
                               {0x3000, -0x2000, -0x6000},
                               {0x0000, 0x7FFC, 0x0000},
                               {-0x0400, 0x0100, 0xC000}};
    for (const sAspect& a : kAngles) {
        SCOPED_TRACE(std::to_string(a.pitch) + "," + std::to_string(a.heading) + "," +
                     std::to_string(a.roll));
        sMatrix m;
        matrix_from_angles(&m, &a);
        sAspect back{};
        ASSERT_EQ(matrix_to_angles(&m, &back), 1);
        sMatrix again;
        matrix_from_angles(&again, &back);
        // The matrices are compared, not the angles, because different angles can name one
        // rotation: heading 0x9000 equals -0x7000.
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(again.r[i], m.r[i], 48) << i;
    }

    // Straight up: the heading and roll cannot be told apart.
    sMatrix up = Identity();
    // r[7] holds the sine of the pitch, so 4096 means a quarter turn. The pitch is still written,
    // but the result is 0.
    up.r[7] = 4096;
    sAspect out{1, 2, 3};
    EXPECT_EQ(matrix_to_angles(&up, &out), 0);
    EXPECT_EQ(out.pitch, 0x4000);
    EXPECT_EQ(matrix_to_angles(nullptr, &out), 0);
}

TEST_F(FixmathTest, MatrixStack) {
    while (matrix_stack_depth() > 0) matrix_pop();
    matrix_stack_reset();
    sMatrix* entry0 = matrix_top();
    EXPECT_EQ(entry0->r[0], 4096);

    matrix_set_offset(1, 2, 3);
    sVector p{1, 1, 1}, out{};
    // Points are whole units and results 4096ths: z is 1 * 4096 plus the offset 3 * 4096. The call
    // also returns that z.
    EXPECT_EQ(matrix_top_transform_point(&p, &out), 4096 + 12288);
    EXPECT_EQ(out, (sVector{4096 + 4096, 4096 + 8192, 4096 + 12288}));

    sMatrix turned = Identity();
    const sAspect heading{0, 0x4000, 0};
    matrix_from_angles(&turned, &heading);
    EXPECT_EQ(matrix_push(&turned), 1);
    sVector x{4096, 0, 0}, v{};
    matrix_top_mul_vector(&x, &v);
    // A quarter turn of heading takes +x to -z; the transposed product turns the other way and
    // gives +z.
    EXPECT_EQ(v, (sVector{0, 0, -4096}));
    matrix_top_tmul_vector(&x, &v);
    EXPECT_EQ(v, (sVector{0, 0, 4096}));
    EXPECT_EQ(matrix_push(nullptr), 2);  // a copy of the top
    EXPECT_EQ(matrix_top()->r[2], turned.r[2]);

    // Pushes past the tenth level are only counted.
    for (int i = 3; i <= 9; ++i) matrix_push(nullptr);
    sMatrix* entry9 = matrix_top();
    matrix_push(nullptr);
    matrix_push(nullptr);
    EXPECT_EQ(matrix_stack_depth(), 11);
    EXPECT_EQ(matrix_pop(), 10);
    EXPECT_EQ(matrix_top(), entry9);
    while (matrix_stack_depth() > 0) matrix_pop();
    EXPECT_EQ(matrix_top(), entry0);
    EXPECT_EQ(matrix_pop(), 0);
}

TEST_F(FixmathTest, PoolGrowsAndFailsFatally) {
    sMatrix* m = matrix_new();
    EXPECT_EQ(m->r[4], 4096);
    EXPECT_EQ(m->t[1], 0);
    // Every matrix taken is remembered so it can be returned. Emptying the pool forces the next
    // request to grow it, which is where the allocation failure is met.
    std::vector<sMatrix*> taken{m};
    while (matrix_pool_free_count() > 0) taken.push_back(matrix_alloc());
    block_fail_after_for_tests(0);
    auto message = StopMessageOf([] { matrix_alloc(); });
    // The forced failure is switched off before anything else asks for memory.
    block_fail_after_for_tests(-1);
    EXPECT_EQ(message, "No memory for new matrices");
    for (sMatrix* t : taken) matrix_free(t);
    matrix_free(nullptr);
    EXPECT_GE(matrix_pool_free_count(), int32_t(taken.size()));
}

TEST_F(FixmathTest, FastLengthsAndNormalisation) {
    // The expected lengths fit the largest component plus a quarter of the others: 4000 + 3000 / 4
    // is 4750, where the true length is 5000. Sums too large for 32 bits stop at INT32_MAX.
    const struct {
        sVector v;
        int32_t length;
    } kLengths[] = {{{3000, -4000, 0}, 4750},
                    {{0, 0, 0}, 0},
                    {{-5, 5, 5}, 7},
                    {{1, 2, -9}, 9},
                    {{INT32_MIN, INT32_MIN, INT32_MIN}, INT32_MAX},
                    {{INT32_MAX, 0, INT32_MAX / 2}, INT32_MAX}};
    for (const auto& c : kLengths) EXPECT_EQ(vector_length_fast(&c.v), c.length);

    sVector a{10, 20, 30}, b{13, 16, 30}, d{};
    EXPECT_EQ(vector_diff_length(&a, &b, &d), 4 + 0);
    EXPECT_EQ(d, (sVector{3, -4, 0}));

    // The fast version may miss unit length slightly, as 4098 shows, and a zero vector stays zero.
    const struct {
        sVector in, out;
    } kFast[] = {
        {{5000, 0, 0}, {4096, 0, 0}}, {{0, -1000000, 0}, {0, -4098, 0}}, {{0, 0, 0}, {0, 0, 0}}};
    for (const auto& c : kFast) {
        sVector v = c.in;
        vector_normalise_fast(&v);
        EXPECT_EQ(v, c.out);
    }
    sVector exact{3, 4, 0};
    vector_normalise(&exact);
    // 3/5 and 4/5 of 4096 are 2457.6 and 3276.8; the fractions are dropped.
    EXPECT_EQ(exact, (sVector{2457, 3276, 0}));
}

TEST_F(FixmathTest, NormalsAndPlaneCrossings) {
    sVector p0{0, 0, 0}, p1{1000, 0, 0}, p2{0, 1000, 0}, n{};
    vector_normal_of_points(&p0, &p1, &p2, &n);
    // The normal points opposite to the cross product (p1 - p0) x (p2 - p0), so swapping two
    // points flips it.
    EXPECT_EQ(n, (sVector{0, 0, -4096}));
    // With edges this long, one product is 80000 * 80000, more than 32 bits can hold.
    sVector q0{0, 0, 0}, q1{80000, 0, 0}, q2{0, 0, 80000};
    vector_normal_of_view_points(&q0, &q1, &q2, &n);
    EXPECT_EQ(n, (sVector{0, 4096, 0}));

    const sVector plane{4096, 0, 0};  // x = 0, inside toward +x
    sVector out{};
    sVector from{-100, 5, 0}, across{200, 0, 0};
    // The third argument is a direction, not an end point. From x = -100 a step of 200 meets the
    // plane halfway, hence 2048 of 4096.
    int32_t t = vector_clip_segment_plane(&plane, &from, &across, &out);
    EXPECT_NEAR(t, 2048, 8);
    EXPECT_NEAR(out.x / 4096.0, 0.0, 0.5);
    EXPECT_EQ(out.y, 5 * 4096);
    // A segment parallel to the plane or leading away from it returns 0, and the output is the
    // start point in 4096ths.
    const struct { sVector d; } kNoCrossing[] = {{{0, 100, 0}}, {{-200, 0, 0}}};
    for (const auto& c : kNoCrossing) {
        EXPECT_EQ(vector_clip_segment_plane(&plane, &from, &c.d, &out), 0);
        EXPECT_EQ(out, (sVector{-100 * 4096, 5 * 4096, 0}));
    }

    // Here the start is on the +x side, so only a direction toward -x meets the plane.
    sVector outside{100, 0, 0}, toward{-200, 0, 0};
    EXPECT_NEAR(vector_intersect_plane(&plane, &outside, &toward, &out), 2048, 8);
    EXPECT_NEAR(out.x / 4096.0, 0.0, 0.5);
    EXPECT_EQ(vector_intersect_plane(&plane, &outside, &across, &out), 0);
}

TEST_F(FixmathTest, RotationsAndDirections) {
    int32_t in[2] = {4096, 0}, out[2];
    EXPECT_NEAR(vector_rotate_2d(in, out, 0x4000), 4096, 1);
    EXPECT_NEAR(out[0], 0, 1);

    // The angles are those that turn the vector onto +z: +x needs a heading of -0x4000. In the
    // last case half a turn brings z to +1000 with y still -1000, and a pitch of -0x2000 does the
    // rest.
    const struct {
        sVector v;
        int32_t pitch, heading;
    } kCases[] = {{{0, 0, 1000}, 0, 0},
                  {{1000, 0, 0}, 0, -0x4000},
                  {{0, 1000, 1000}, 0x2000, 0},
                  {{0, -1000, -1000}, 0x6000 - 0x8000, 0x8000}};
    for (const auto& c : kCases) {
        sAspect a{};
        EXPECT_EQ(vector_to_angles(&c.v, &a), c.pitch);
        EXPECT_EQ(a.pitch, c.pitch);
        EXPECT_EQ(a.roll, 0);
        EXPECT_NEAR(a.heading, c.heading, 1);
    }

    // The power rounds up and the logarithm down: 100 gives 128 but 6, for 64. The limit is not a
    // strict ceiling, as 1000 with limit 256 gives 512. Zero gives 1 and 0.
    const struct {
        int32_t a, limit, pow2, log2;
    } kPowers[] = {{100, 256, 128, 6}, {1000, 256, 512, 9}, {1, 64, 1, 0},
                   {64, 64, 64, 6},    {2, 8, 2, 1},        {0, 8, 1, 0}};
    for (const auto& c : kPowers) {
        EXPECT_EQ(pow2_at_least(c.a, c.limit), c.pow2) << c.a;
        EXPECT_EQ(log2_floor(c.a), c.log2) << c.a;
    }
}

}  // namespace
