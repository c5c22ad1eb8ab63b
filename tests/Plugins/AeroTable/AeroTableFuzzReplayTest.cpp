// The fuzz harness's seed corpus, and every authored file cut short at many lengths, go
// through the same entry the fuzzer drives: nothing may crash or read out of bounds.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tools/DataKit/AeroTableWriter.h"
#include "Tools/Fuzz/AeroTable/AeroTableFuzzInput.h"

namespace {

TEST(AeroTableFuzzReplay, SeedCorpus) {
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(AEROTABLE_CORPUS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        SCOPED_TRACE(entry.path().filename().string());
        AeroTableFuzzOne(bytes.data(), bytes.size());
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

TEST(AeroTableFuzzReplay, EveryFileCutShort) {
    const char* names[] = {"FM.dat",      "FM.icd",     "ENGINE.DAT", "PROFILE.TBL",
                           "PROP.DAT",    "PROPCT.TBL", "WING.DAT",   "GEAR.DAT",
                           "CONTACT.DAT", "LIFTIN.TBL", "MACH.TBL",   "ICE.TBL"};
    const auto files = AeroTableFiles(AircraftP51());
    for (uint8_t pick = 0; pick < std::size(names); ++pick) {
        const std::string& text = files.at(names[pick]);
        SCOPED_TRACE(names[pick]);
        for (size_t cut = 0; cut <= text.size(); cut += std::max<size_t>(1, text.size() / 40)) {
            std::vector<uint8_t> input{pick};
            input.insert(input.end(), text.begin(), text.begin() + std::ptrdiff_t(cut));
            AeroTableFuzzOne(input.data(), input.size());
        }
    }
}

}  // namespace
