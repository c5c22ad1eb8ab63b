#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Paths.h"
#include "Tools/Fuzz/UnitAI/UnitAIFuzzBody.h"
#include "tests/support/TempDir.h"

// Every seed of the fuzz harness, run as the harness runs it (a failed check traps).
TEST(UnitAIFuzzCorpus, EverySeedRuns) {
    cTempDir root;  // mission files named by a seed are looked for in an empty folder
    paths_set_root(root.Path());
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(UNITAI_CORPUS_DIR)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        unitai_fuzz::RunInput(bytes.data(), bytes.size());
        ++seeds;
    }
    paths_set_root({});
    EXPECT_GT(seeds, 0);
}
