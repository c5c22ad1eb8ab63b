// The occupant library's readers of data files, through the host's real coded text-file
// service: an ".OCC" type file (read at the scan and on first need), a ".LO" loadout, an
// input-state file named by a type, and the shared line reader with its word splitter and
// number readers. The first byte picks the reader; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "Include/DataFileLines.h"
#include "Include/InterfaceIds.h"
#include "Plugins/UnitCore/Loadout.h"
#include "Plugins/UnitCore/OccupantData.h"
#include "Plugins/UnitCore/OccupantFactory.h"
#include "SimHost/CodedTextFile.h"
#include "Tools/Fuzz/Replay/FuzzScratch.h"
#include "Tools/Fuzz/Replay/SayingHost.h"
#include "tests/support/FakeHost.h"

namespace {

class cFilesHost : public cFakeHost {
  public:
    cICodedTextFile* GetCodedFileService() override { return &mFiles; }
    float GetVersion() override { return 1.0f; }
    cCodedTextFile mFiles;
};

volatile int64_t gSink;

void ReadTypes(cFilesHost* host, const std::string& folder, const char* family) {
    cOccupantFactory factory(host, folder.c_str(), family, IID_BuildingFactory);
    factory.ReadResources(factory.mFolder);
    factory.IsType("FUZZ", "BULLET");  // reads the file when the scan did not
    int32_t count = 0, width = 0;
    char* names = nullptr;
    factory.GetInputStateDescriptionList("FUZZ", &count, &width, &names);
    fuzz::Require(count >= 0 && count <= kMaxInputStates);
    for (int32_t i = 0; i < count; ++i)
        fuzz::Require(std::memchr(names + i * width, 0, size_t(width)) != nullptr);
}

void ReadLines(cFilesHost* host, const std::string& path, int capacity) {
    cDataLineReader reader(&host->mFiles, path);
    std::string line(size_t(capacity), '\0');
    int64_t sum = 0;
    for (int n = 0; n < 100000 && reader.Next(line.data(), capacity); ++n) {
        fuzz::Require(std::memchr(line.data(), 0, size_t(capacity)) != nullptr);
        DataLineNormalise(line.data());
        cDataWords words(line.c_str());
        for (int w = 0; w < words.Count(); ++w) {
            fuzz::Require(std::strlen(words[w]) <= size_t(kDataWordChars));
            sum += DataWhole(words[w]) + int64_t(DataNumber(words[w]) != 0) + DataFlag(words[w]);
        }
        sum += DataLineHasKey(line.c_str(), "NAME:");
    }
    gSink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::cScratch scratch;
    static fuzz::cSayingHost<cFilesHost> host;
    if (size == 0) return 0;
    const std::filesystem::path types = scratch.Path() / "types";
    std::error_code ignored;
    std::filesystem::remove_all(types, ignored);
    std::filesystem::create_directory(types);
    const std::string root = types.string();
    switch (data[0] % 4) {
        case 0:
            scratch.Write("types/FUZZ.OCC", data + 1, size - 1);
            ReadTypes(&host, root, data[0] & 0x80 ? "PROJECTILE" : "BUILDING");
            break;
        case 1: {
            scratch.Write("types/FUZZ.LO", data + 1, size - 1);
            std::unique_ptr<cLoadout> loadout(ReadLoadoutFile(&host, (types / "FUZZ.LO").c_str()));
            break;
        }
        case 2: {
            static const char kType[] = "INPUT: KEYS.TXT\n";
            scratch.Write("types/FUZZ.OCC", reinterpret_cast<const uint8_t*>(kType),
                          sizeof kType - 1);
            scratch.Write("types/KEYS.TXT", data + 1, size - 1);
            ReadTypes(&host, root, "BUILDING");
            break;
        }
        default:
            scratch.Write("types/LINES.TXT", data + 1, size - 1);
            ReadLines(&host, (types / "LINES.TXT").string(), 2 + (data[0] >> 2));
            break;
    }
    return 0;
}
