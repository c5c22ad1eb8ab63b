// A player's byte credit: full at the first look, earned back at its rate up to its cap, and
// what was sent past it owed; across the wrap of the server's clock too.
#include <gtest/gtest.h>

#include "MatchServer/Core/ByteCredit.h"

namespace {

constexpr sByteRate kRate{1000, 5000};  // 1000 bytes a second, 5000 saved at most

TEST(ByteCreditTest, TakesWhatItHasAndEarnsTheRestBack) {
    const uint32_t kStarts[] = {0, 12345, 0xFFFFFC18};  // the last wraps 1000 ms later
    for (uint32_t t0 : kStarts) {
        SCOPED_TRACE(t0);
        cByteCredit credit;
        EXPECT_TRUE(credit.Take(t0, 5000, kRate)) << "full at the first look";
        EXPECT_FALSE(credit.Take(t0, 1, kRate));
        EXPECT_FALSE(credit.Take(t0 + 999, 1000, kRate)) << "999 bytes earned, nothing taken";
        EXPECT_TRUE(credit.Take(t0 + 1000, 1000, kRate));
        // A long rest saves no more than the cap.
        EXPECT_EQ(credit.Left(t0 + 60000, kRate), 5000);
    }
}

TEST(ByteCreditTest, WhatWasSentPastItIsPaidBackFirst) {
    cByteCredit credit;
    credit.Spend(0, 8000, kRate);
    EXPECT_EQ(credit.Left(0, kRate), -3000);
    EXPECT_EQ(credit.Left(2000, kRate), -1000);
    EXPECT_FALSE(credit.Take(2000, 1, kRate));
    EXPECT_EQ(credit.Left(3500, kRate), 500);
    // Time that earned part of a byte is not lost between looks.
    cByteCredit slow;
    const sByteRate kSlow{10, 100};
    slow.Spend(0, 100, kSlow);
    for (uint32_t ms = 0; ms <= 1050; ms += 150) slow.Left(ms, kSlow);
    EXPECT_EQ(slow.Left(1050, kSlow), 10);
}

}  // namespace
