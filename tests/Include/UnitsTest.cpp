/*
 * Checks unit conversions against worked values: 1024 units to a metre, 182 to a degree, and 4096
 * fixed-point steps to one.
 */
#include "Include/Geometry.h"
#include "Include/Units.h"

#include <gtest/gtest.h>

TEST(Units, ConversionsUseTheGameScales) {
    EXPECT_EQ(MetresToWu(1.5), 1536);
    EXPECT_EQ(DegreesToAu(360), 65520);
    EXPECT_EQ(DegreesToAu(90), 16380);
    EXPECT_EQ(RadiansToRu(1.0), 10430);
    EXPECT_NEAR(FeetToWu(1000.0), 312115.2, 1e-6);
    EXPECT_NEAR(WuToFeet(312115.2), 1000.0, 1e-9);
    EXPECT_EQ(FloatToFx(-0.5), -2048);
    EXPECT_DOUBLE_EQ(FxToFloat(6144), 1.5);
}
