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

TEST(KeptAllowancesTest, EmptyStartsAfterAPushOutEndAcrossTheClockWrap) {
    // One record is pushed out at t0 (full again 4000 ms later): until then a new address
    // starts empty, afterwards full, wherever t0 lies on the 32-bit clock and however long
    // after it the next player comes. Unmended, from 24.9 days on every newcomer started empty
    // for another 24.9 days.
    const sAllowanceRates rates{kRate, kRate, kRate, kRate, kRate};
    const uint32_t kStarts[] = {0, 0xFFFFF000, 0x7FFFF000};  // the first wraps far later
    const struct {
        uint64_t after;  // ms after the push-out
        int64_t left;    // what a newcomer's relay allowance holds
        bool idle;       // the server's idle loop tidied meanwhile, every 10 minutes
    } kLooks[] = {
        {3000, 0, false},
        {4000, 5000, false},
        {uint64_t(1) << 31, 5000, false},
        {(uint64_t(1) << 31) + 6000, 5000, false},
        {3000000000u, 5000, false},
        {4294000000u, 5000, false},
        // A whole turn of the clock and more: only a record let go of is safe from it.
        {(uint64_t(1) << 32) + 1000, 5000, true},
    };
    for (uint32_t t0 : kStarts)
        for (const auto& look : kLooks) {
            SCOPED_TRACE(testing::Message()
                         << "pushed out at " << t0 << ", looked " << look.after << " ms later");
            cKeptAllowances kept(1);
            sAllowances spent;
            spent.relay.Spend(t0 - 1000, 5000, kRate);
            kept.Keep("10.0.0.1", spent, t0 - 1000, rates);
            spent = sAllowances{};
            spent.relay.Spend(t0, 5000, kRate);
            kept.Keep("10.0.0.2", spent, t0, rates);  // pushes 10.0.0.1 out: full at t0 + 4000
            if (look.idle)
                for (uint64_t ms = 600000; ms < look.after; ms += 600000)
                    kept.Tidy(t0 + uint32_t(ms), rates);
            const uint32_t now = t0 + uint32_t(look.after);
            EXPECT_EQ(kept.Take("10.0.0.3", now, rates).relay.Left(now, kRate), look.left);
        }
}

}  // namespace
