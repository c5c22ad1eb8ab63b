/*
 * Checks that GuidToHex32 and GuidFromHex32 undo each other for a known id, that parsing ignores
 * letter case, and that malformed text gives no value.
 */
#include <gtest/gtest.h>

#include "Include/InterfaceIds.h"
#include "Plugins/Network/NetCommon/GuidText.h"

namespace {

TEST(GuidText, ThirtyTwoLowerCaseDigitsFieldByField) {
    EXPECT_EQ(GuidToHex32(IID_NetworkerFactory), "8c1dde03925811d184a400a024e91a82");
    auto back = GuidFromHex32("8c1dde03925811d184a400a024e91a82");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, IID_NetworkerFactory);
    // The host upper-cases its command-line words.
    auto upper = GuidFromHex32("8C1DDE03925811D184A400A024E91A82");
    ASSERT_TRUE(upper);
    EXPECT_EQ(*upper, IID_NetworkerFactory);
}

TEST(GuidText, AnythingButThirtyTwoDigitsIsRefused) {
    // The entry ending in "g" and the one starting with "+" are 32 characters long, so a length
    // check alone would accept them.
    const char* kBad[] = {
        "",
        "8c1dde03925811d184a400a024e91a8",    // 31
        "8c1dde03925811d184a400a024e91a820",  // 33
        "8c1dde03925811d184a400a024e91a8g",
        "8c1dde03-9258-11d1-84a4-00a024e91a82",  // the braced form's digits
        "{8C1DDE03-9258-11D1-84A4-00A024E91A82}",
        "+c1dde03925811d184a400a024e91a82",
    };
    for (const char* text : kBad) EXPECT_FALSE(GuidFromHex32(text)) << text;
}

}  // namespace
