// PaneKit's token files as the font manager reads them: a font list, a font description and a
// character map of the data kit's sizes (a few hundred bytes each). Prints the time per file
// and the bytes read; a file costs what it holds, not the reader's 1 MiB limit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Plugins/PaneKit/ModuleValues.h"
#include "Plugins/PaneKit/TokenFile.h"
#include "Tools/DataKit/PaneFontWriter.h"

namespace {

struct sFolder {
    std::filesystem::path path;
    sFolder() {
        path = std::filesystem::temp_directory_path() /
               ("vantorel-pane-token-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        sPaneFont font;
        font.id = 3;
        font.sourceFile = "F.tga";
        font.mapFile = "F.map";
        font.countX = 16;
        font.countY = 6;
        font.cellW = 8;
        font.cellH = 10;
        font.charH = 8;
        font.spaceChar = 32;
        for (int32_t code = 32; code < 128; ++code) font.codes.push_back(code);
        Write("FontDescriptionList.fdl", PaneFontListText({"F.fds"}));
        Write("F.fds", PaneFontDescriptionText(font));
        Write("F.map", PaneCharMapText(font.codes));
        SetPluginDir(path.c_str());
    }
    ~sFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    void Write(const char* name, const std::string& text) const {
        std::ofstream(path / name, std::ios::binary) << text;
    }
};

void BM_ReadTokenFile(benchmark::State& state, const char* name, size_t lineLimit) {
    static sFolder folder;
    std::vector<std::string> tokens;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadPluginTokenFile(name, lineLimit, &tokens));
    }
    state.counters["bytes"] = double(std::filesystem::file_size(folder.path / name));
    state.counters["tokens"] = double(tokens.size());
}
BENCHMARK_CAPTURE(BM_ReadTokenFile, FontList, "FontDescriptionList.fdl", kFontListLineLimit)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadTokenFile, Description, "F.fds", kFontFileLineLimit)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadTokenFile, CharacterMap, "F.map", kFontFileLineLimit)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
