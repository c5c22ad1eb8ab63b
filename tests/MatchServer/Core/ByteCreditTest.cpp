// A player's byte credit: full at the first look, earned back at its rate up to its cap, and
// what was sent past it owed; across the wrap of the server's clock too.
#include <gtest/gtest.h>

#include "MatchServer/Core/ByteCredit.h"
#include "MatchServer/Core/KeptAllowances.h"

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

TEST(KeptAllowancesTest, WhatALeavingPlayerSpentWaitsForItsAddressUntilEarnedBack) {
    const sAllowanceRates rates{kRate, kRate, kRate, kRate, kRate};
    cKeptAllowances kept(2);
    sAllowances spent;
    spent.relay.Spend(0, 5000, kRate);  // all of it
    spent.dump.Spend(0, 1000, kRate);
    kept.Keep("10.0.0.1", spent, 0, rates);
    kept.Keep("10.0.0.9", sAllowances{}, 0, rates);  // nothing spent: nothing to keep
    kept.Keep("", spent, 0, rates);                  // no address: nothing to keep
    EXPECT_EQ(kept.Count(), 1u);

    // Another address starts full; the same one where it stopped, however soon it is back.
    EXPECT_EQ(kept.Take("10.0.0.2", 1000, rates).relay.Left(1000, kRate), 5000);
    sAllowances back = kept.Take("10.0.0.1", 1000, rates);
    EXPECT_EQ(back.relay.Left(1000, kRate), 1000);
    EXPECT_EQ(back.dump.Left(1000, kRate), 5000);
    EXPECT_EQ(kept.Count(), 0u);

    // Refilled records make room first; past them the record kept longest is pushed out, and
    // until it would have refilled an address without a record starts empty, not full.
    auto spentAt = [](uint32_t ms) {
        sAllowances a;
        a.relay.Spend(ms, 5000, kRate);
        return a;
    };
    kept.Keep("10.0.0.1", spentAt(2000), 2000, rates);  // full again at 7000
    kept.Keep("10.0.0.2", spentAt(8000), 8000, rates);
    kept.Keep("10.0.0.3", spentAt(8500), 8500, rates);
    EXPECT_EQ(kept.Count(), 2u);
    kept.Keep("10.0.0.4", spentAt(9000), 9000, rates);  // 10.0.0.2 is pushed out
    EXPECT_EQ(kept.Count(), 2u);
    EXPECT_EQ(kept.Take("10.0.0.2", 9000, rates).relay.Left(9000, kRate), 0);
    EXPECT_EQ(kept.Take("10.0.0.5", 13000, rates).relay.Left(13000, kRate), 5000);
    EXPECT_EQ(kept.Take("10.0.0.3", 13000, rates).relay.Left(13000, kRate), 4500);
}

}  // namespace
