// The dispatch fuzz harness's seeds, each also cut at every length, through the same entry the
// fuzzer drives: nothing may crash or read out of bounds.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/Fuzz/NetDispatch/NetDispatchFuzzInput.h"

TEST(NetDispatchFuzzReplay, SeedsWholeAndCut) {
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(NET_DISPATCH_CORPUS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        SCOPED_TRACE(entry.path().filename().string());
        for (size_t cut = 0; cut <= bytes.size(); ++cut) NetDispatchFuzzOne(bytes.data(), cut);
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}
