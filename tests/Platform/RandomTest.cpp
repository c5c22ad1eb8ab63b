/*
 * Checks the generator's exact values, its range and its use from several threads. All tests draw
 * from one shared state, so each one but the first seeds it before drawing.
 */
#include "Platform/Random.h"

#include <algorithm>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The portable rand of the C standard's example, from seed 1 and seed 12345 (hand-computed).
const int kSeed1[] = {16838, 5758, 10113, 17515, 31051};
// The first value: 12345 * 1103515245 + 12345, kept to 32 bits, is 3554416254; divided by 65536
// that is 54236, and modulo 32768 it is 21468.
const int kSeed12345[] = {21468, 9988, 22117, 3498, 16927};

// First in the file: gtest runs a file's tests in order, so nothing has seeded yet.
TEST(Random, UnseededGeneratorStartsAsSeedOne) {
    for (int expected : kSeed1) EXPECT_EQ(random_rand(), expected);
}

TEST(Random, SeedGivesAReproducibleSequence) {
    random_srand(12345);
    for (int expected : kSeed12345) EXPECT_EQ(random_rand(), expected);
    random_srand(1);
    for (int expected : kSeed1) EXPECT_EQ(random_rand(), expected);
}

TEST(Random, ValuesCoverZeroTo32767) {
    random_srand(7);
    int low = kRandomMax, high = 0;
    // 1048576 draws give each of the 32768 values 32 chances on average, and the fixed seed makes
    // every run alike.
    for (int i = 0; i < (1 << 20); ++i) {
        int v = random_rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kRandomMax);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, kRandomMax);
}

TEST(Random, ThreadsShareOneSequenceWithoutLosingDraws) {
    constexpr int kThreads = 4, kEach = 20000;
    random_srand(99);
    std::vector<int> expected;
    for (int i = 0; i < kThreads * kEach; ++i) expected.push_back(random_rand());

    random_srand(99);
    std::vector<std::vector<int>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread appends only to its own vector, so the test needs no lock.
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kEach; ++i) drawn[t].push_back(random_rand());
        });
    }
    for (auto& t : threads) t.join();
    std::vector<int> all;
    for (auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
    // Which thread gets which value varies, so both sides are sorted.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected) << "every state drawn once: no value lost or repeated";
}

}  // namespace
