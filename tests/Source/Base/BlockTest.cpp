/*
 * Exercises an allocator that cuts blocks of up to 2048 bytes from a pool, keeps freed ones in
 * lists by size class and sends larger requests to the C heap. A class is the size rounded up to a
 * multiple of 4, divided by 4, so a block may be freed with another size of its class. When list
 * and pool cannot serve a request, a gate function decides whether a new pool may be had; tests
 * that refuse it push the allocator into splitting or merging free blocks. Pointer equality and
 * per-class counts show which path was taken.
 */
#include <cstdint>
#include <cstring>
#include <latch>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Base/block.h"

namespace {

// The allocator's state is shared by the whole process, so it is reset on both sides of each test:
// counts and pool sizes are checked as exact numbers, and a refusing gate must not outlast its
// test.
class BlockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        block_setup();
        block_reset_for_tests();
    }
    void TearDown() override { block_reset_for_tests(); }
};

unsigned char* bytes(void* p) {
    return static_cast<unsigned char*>(p);
}

bool refuse_all(uint32_t) {
    return false;
}

// Empties the current pool so the next request cannot be carved from it.
void use_up_pool() {
    // Requests are capped at 2048 because a larger one goes to the C heap and leaves the pool as
    // it is, so the loop would not end.
    while (uint32_t left = block_pool_left()) {
        ASSERT_NE(block_alloc(left > 2048 ? 2048 : left), nullptr);
    }
}

TEST_F(BlockTest, SizesShareTheirClassAndLargeOnesGoToTheHeap) {
    const struct {
        size_t size;
        int size_class;
    } kCases[] = {{1, 1}, {3, 1}, {4, 1}, {5, 2}, {1021, 256}, {2045, 512}, {2048, 512}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.size);
        void* p = block_alloc(c.size);
        ASSERT_NE(p, nullptr);
        block_free(p, c.size);
        EXPECT_EQ(block_free_count(c.size_class), 1);
        // Any size of the class takes the freed block back.
        EXPECT_EQ(block_alloc(size_t(c.size_class) * 4), p);
    }

    uint32_t pool_before = block_pool_left();
    void* large = block_alloc(2049);
    ASSERT_NE(large, nullptr);
    std::memset(large, 0x5A, 2049);
    EXPECT_EQ(block_pool_left(), pool_before);
    block_free(large, 2049);
    EXPECT_EQ(block_free_count(512), 0);
}

TEST_F(BlockTest, SizeZeroGivesAndFreesNothing) {
    EXPECT_EQ(block_alloc(0), nullptr);
    EXPECT_EQ(block_calloc(0), nullptr);
    EXPECT_EQ(block_alloc_sized(0), nullptr);
    void* p = block_alloc(8);
    // Size 0 names no class, so this free is ignored and p stays in use; the next request for 8
    // bytes must get another address.
    block_free(p, 0);
    EXPECT_EQ(block_free_count(2), 0);
    EXPECT_NE(block_alloc(8), p);
}

TEST_F(BlockTest, LastFreedIsFirstReused) {
    void* a = block_alloc(24);
    void* b = block_alloc(24);
    block_free(a, 24);
    block_free(b, 21);  // any size that rounds to the same class
    EXPECT_EQ(block_alloc(24), b);
    EXPECT_EQ(block_alloc(22), a);
}

// 2048 + 1948 = 3996 bytes of the 4096-byte pool are taken, which leaves 100. The 200-byte request
// does not fit there, so the tail is filed under class 25 and later handed out at offset 3996.
TEST_F(BlockTest, PoolTailGoesToItsClassAndANewPoolServesTheRequest) {
    unsigned char* first = bytes(block_alloc(2048));
    ASSERT_NE(block_alloc(1948), nullptr);
    ASSERT_EQ(block_pool_left(), 100u);

    void* served = block_alloc(200);
    ASSERT_NE(served, nullptr);
    EXPECT_EQ(block_free_count(25), 1);
    EXPECT_EQ(block_pool_left(), 4096u - 200u);
    EXPECT_EQ(block_alloc(100), first + 3996);
}

// The pool is used up exactly, 2048 + 2008 + 40 = 4096, so with the heap refusing only the two
// freed blocks can serve 4 bytes. The 2048-byte one is cut at its front and its other 2044 bytes
// go to class 511, while the 40-byte block, a closer fit, stays in class 10.
TEST_F(BlockTest, SplitTakesTheLargestFreeBlockNotTheClosestFit) {
    unsigned char* big = bytes(block_alloc(2048));
    ASSERT_NE(block_alloc(2008), nullptr);
    void* small = block_alloc(40);
    ASSERT_EQ(block_pool_left(), 0u);
    block_free(big, 2048);
    block_free(small, 40);
    block_set_heap_gate_for_tests(refuse_all);

    EXPECT_EQ(block_alloc(4), big);
    EXPECT_EQ(block_free_count(512), 0);
    EXPECT_EQ(block_free_count(511), 1);
    EXPECT_EQ(block_free_count(10), 1);
    EXPECT_EQ(block_alloc(2044), big + 4);
}

TEST_F(BlockTest, MergeJoinsNeighboursBelowTheLargestClass) {
    // Two adjacent 1020-byte blocks become one of 2040 bytes.
    unsigned char* a = bytes(block_alloc(1020));
    unsigned char* b = bytes(block_alloc(1020));
    ASSERT_EQ(b, a + 1020);
    // The 2056 bytes left in the pool would otherwise serve the 2040-byte request without a merge.
    use_up_pool();
    block_free(a, 1020);
    block_free(b, 1020);
    block_set_heap_gate_for_tests(refuse_all);
    EXPECT_EQ(block_alloc(2040), a);
    EXPECT_EQ(block_free_count(255), 0);
}

// Joining these two would give 2048 bytes, a full block of class 512, which a merge does not
// produce. The request therefore fails and both blocks stay in class 256.
TEST_F(BlockTest, MergeNeverMakesAWholeLargestBlock) {
    unsigned char* a = bytes(block_alloc(1024));
    unsigned char* b = bytes(block_alloc(1024));
    ASSERT_EQ(b, a + 1024);
    use_up_pool();
    block_free(a, 1024);
    block_free(b, 1024);
    block_set_heap_gate_for_tests(refuse_all);
    EXPECT_EQ(block_alloc(2048), nullptr);
    EXPECT_EQ(block_free_count(256), 2);
}

TEST_F(BlockTest, MergeCascadesWithinOnePass) {
    unsigned char* a = bytes(block_alloc(8));
    unsigned char* b = bytes(block_alloc(8));
    unsigned char* c = bytes(block_alloc(16));
    ASSERT_EQ(b, a + 8);
    ASSERT_EQ(c, a + 16);
    use_up_pool();
    block_free(a, 8);
    block_free(b, 8);
    block_free(c, 16);
    block_set_heap_gate_for_tests(refuse_all);
    // 8 + 8 makes 16, which then meets the other 16.
    EXPECT_EQ(block_alloc(32), a);
}

std::vector<uint32_t> asked;
bool grant_up_to_1000(uint32_t size) {
    asked.push_back(size);
    return size <= 1000;
}

TEST_F(BlockTest, RefusingHeapIsSearchedByBisection) {
    asked.clear();
    block_set_heap_gate_for_tests(grant_up_to_1000);
    ASSERT_NE(block_alloc(4), nullptr);
    // Worked by hand: refusals halve the step while it is above 8, grants are given back and
    // raise the size, a grant with a step of 4 ends the search.
    const std::vector<uint32_t> expected = {4096, 2048, 1024, 512,  768,  896,
                                            960,  992,  1008, 1000, 1004, 1000};
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(block_pool_left(), 996u);

    // A block too small for the request stays the pool; the request fails.
    EXPECT_EQ(block_alloc(2000), nullptr);
    EXPECT_EQ(block_pool_left(), 1000u);
    // The 996 bytes left of the first pool became a free block of class 249 (996 / 4) when the new
    // 1000-byte block took its place.
    EXPECT_EQ(block_free_count(249), 1);
}

TEST_F(BlockTest, ExhaustionGivesNull) {
    block_set_heap_gate_for_tests(refuse_all);
    EXPECT_EQ(block_alloc(4), nullptr);
    EXPECT_EQ(block_alloc(2048), nullptr);
    EXPECT_EQ(block_alloc_sized(16), nullptr);
    void* large = block_alloc(4096);  // the C heap is not the pool's source
    EXPECT_NE(large, nullptr);
    block_free(large, 4096);
}

TEST_F(BlockTest, CallocClearsTheRequestedBytes) {
    void* p = block_alloc(64);
    // 61 bytes fall in the same class as 64, so block_calloc gets this used block back and has to
    // clear it itself.
    std::memset(p, 0xAB, 64);
    block_free(p, 64);
    unsigned char* q = bytes(block_calloc(61));
    ASSERT_EQ(q, p);
    for (int i = 0; i < 61; ++i) EXPECT_EQ(q[i], 0) << i;
}

TEST_F(BlockTest, SizedBlocksComeBackWhole) {
    for (size_t size :
         {size_t(1), size_t(12), size_t(24), size_t(2040), size_t(2044), size_t(5000)}) {
        SCOPED_TRACE(size);
        unsigned char* p = bytes(block_alloc_sized(size));
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x77, size);
        if (size % 8 == 0) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
        }
        // No size is passed here, unlike block_free, so the allocator has to find the block's
        // extent from the pointer alone.
        block_free_sized(p);
        if (size <= 2044) {
            EXPECT_EQ(block_alloc_sized(size), p);
        }
    }
    block_free_sized(nullptr);
}

// Random allocations and frees in a fixed amount of memory, so that pool, split and merge all
// run. Live blocks must never overlap or be written by the allocator, and blocks of a
// multiple of 8 bytes must be 8-byte aligned. The larger run spreads over more than one of
// the allocator's chunks of memory.
void random_use(int first_blocks, int steps) {
    std::mt19937 random(1234);
    std::map<uintptr_t, size_t> live;
    auto rounded = [](size_t size) { return (size + 3) / 4 * 4; };
    auto take = [&](size_t size) {
        unsigned char* p = bytes(block_alloc(size));
        if (!p) return;
        auto address = reinterpret_cast<uintptr_t>(p);
        if (rounded(size) % 8 == 0) {
            ASSERT_EQ(address % 8, 0u) << size;
        }
        // The live blocks are sorted by address and already disjoint, so comparing with the next
        // one and the one before rules out every overlap. Rounded sizes count: a 5-byte block owns
        // 8 bytes.
        auto after = live.lower_bound(address);
        if (after != live.end()) {
            ASSERT_LE(address + rounded(size), after->first);
        }
        if (after != live.begin()) {
            auto before = std::prev(after);
            ASSERT_LE(before->first + rounded(before->second), address);
        }
        // The fill is the low byte of the address, so blocks starting less than 256 bytes apart
        // carry different patterns; give_back checks it before the free.
        std::memset(p, int(address & 0xFF), size);
        live[address] = size;
    };
    auto give_back = [&](std::map<uintptr_t, size_t>::iterator it) {
        auto* p = reinterpret_cast<unsigned char*>(it->first);
        for (size_t i = 0; i < it->second; ++i) ASSERT_EQ(p[i], it->first & 0xFF);
        block_free(p, it->second);
        live.erase(it);
    };
    auto random_size = [&] { return random() % 4 == 0 ? 1 + random() % 2048 : 1 + random() % 64; };

    for (int i = 0; i < first_blocks; ++i) take(random_size());
    // From here on the memory is fixed, so a null result in take is normal and only skips that
    // step.
    block_set_heap_gate_for_tests(refuse_all);
    // An ASSERT returns only from the lambda it stands in, so the loop itself has to look for a
    // failure.
    for (int step = 0; step < steps && !::testing::Test::HasFatalFailure(); ++step) {
        if (!live.empty() && random() % 2 == 0) {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            give_back(it);
        } else {
            take(random_size());
        }
    }
    while (!live.empty() && !::testing::Test::HasFatalFailure()) give_back(live.begin());
}

TEST_F(BlockTest, RandomUseKeepsBlocksIntactAndAligned) {
    {
        SCOPED_TRACE("small");
        random_use(60, 20000);
    }
    block_reset_for_tests();
    {
        SCOPED_TRACE("over several chunks");
        random_use(5000, 20000);
    }
}

// The load thread and the main thread allocate at the same time.
TEST_F(BlockTest, ThreadsShareTheAllocator) {
    // Each thread fills its blocks with its own number, 1 to 4, so a foreign byte means that two
    // threads hold the same memory. The latch lets them start together, so that their calls
    // overlap.
    const int kThreads = 4;
    std::latch start(kThreads);
    auto work = [&start](int seed) {
        std::mt19937 random(seed);
        start.arrive_and_wait();
        std::vector<std::pair<unsigned char*, size_t>> mine;
        for (int i = 0; i < 50000; ++i) {
            if (!mine.empty() && random() % 2 == 0) {
                auto [p, size] = mine.back();
                mine.pop_back();
                for (size_t j = 0; j < size; ++j) {
                    if (p[j] != uint8_t(seed)) std::abort();
                }
                block_free(p, size);
            } else {
                size_t size = 1 + random() % 256;
                auto* p = bytes(block_alloc(size));
                if (!p) std::abort();
                std::memset(p, uint8_t(seed), size);
                mine.emplace_back(p, size);
            }
        }
        for (auto [p, size] : mine) block_free(p, size);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t <= kThreads; ++t) threads.emplace_back(work, t);
    for (auto& thread : threads) thread.join();
}

}  // namespace
