/*
 * Checks that ids turn into text and back without loss and that their sixteen bytes lie in memory
 * as expected. The known plug-in id serves as the reference for both directions.
 */
#include "Include/Guid.h"
#include "Include/InterfaceIds.h"

#include <gtest/gtest.h>

TEST(Guid, FormatsTheBracedUpperCaseForm) {
    EXPECT_EQ(GuidToString(IID_Plugin), "{9A68FF41-8901-11D1-A77A-00A0C973F43A}");
    EXPECT_EQ(GuidToString(IID_GroundFactory), "{C6C10347-E1C5-11D1-9DF6-00A0C90D6A3C}");
    EXPECT_EQ(GuidToString(kNullGuid), "{00000000-0000-0000-0000-000000000000}");
}

// Braces may be left out but must come as a pair, and lower case is accepted. A wrong separator, a
// non-hex digit or an empty text yields no value.
TEST(Guid, ParsesWhatItFormatsAndRefusesTheRest) {
    const struct {
        const char* text;
        bool ok;
    } kCases[] = {
        {"{9A68FF41-8901-11D1-A77A-00A0C973F43A}", true},
        {"9a68ff41-8901-11d1-a77a-00a0c973f43a", true},
        {"{9A68FF41-8901-11D1-A77A-00A0C973F43A", false},
        {"{9A68FF41+8901-11D1-A77A-00A0C973F43A}", false},
        {"{9A68FF41-8901-11D1-A77A-00A0C973F43G}", false},
        {"", false},
        {"{}", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        auto id = GuidFromString(c.text);
        // ASSERT leaves the test on a mismatch, so the dereference below never meets an empty
        // optional.
        ASSERT_EQ(id.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*id, IID_Plugin);
        }
    }
}

TEST(Guid, TableIdsKeepTheirByteLayout) {
    // Ids travel byte for byte: Data1 is little-endian in memory, Data4 in text order.
    const uint8_t expected[16] = {0x45, 0xFF, 0x68, 0x9A, 0x01, 0x89, 0xD1, 0x11,
                                  0xA7, 0x7A, 0x00, 0xA0, 0xC9, 0x73, 0xF4, 0x3A};
    EXPECT_EQ(std::memcmp(&IID_SimHost, expected, 16), 0);
    EXPECT_NE(IID_WorldFactory, IID_WorldService);
    EXPECT_EQ(GuidToString(IID_EffectsService), "{28DA40A1-D078-11D1-BB8F-006097D8C3B9}");
}
