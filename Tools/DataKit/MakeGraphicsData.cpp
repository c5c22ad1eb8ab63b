// Generates the graphics data of the run tree: the colour file "COLS.FCD" with its inverse
// table "COLS.FPI" (working folder), and the front end's fonts rasterised from the Debian
// DejaVu fonts ("san8", "8pt", "sys10", "14pt" in Plugins/FrontEnd) and the start-up splash
// "AppStartSplash.pcx" beside them.
//
// MakeGraphicsData <run tree folder> <folder of the DejaVu TrueType fonts>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Tools/DataKit/FontRaster.h"
#include "Tools/DataKit/PaletteWriter.h"
#include "Tools/DataKit/SplashImage.h"
#include "Tools/DataKit/UfnWriter.h"

namespace {

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) std::fprintf(stderr, "MakeGraphicsData: cannot write %s\n", path.c_str());
    return bool(out);
}

struct sFontChoice {
    const char* name;
    const char* file;
    int pixelSize;
};

// Em sizes in pixels chosen to read well on a 640 x 480 screen.
constexpr sFontChoice kFonts[] = {
    {"san8", "DejaVuSans.ttf", 9},
    {"8pt", "DejaVuSans.ttf", 10},
    {"sys10", "DejaVuSans-Bold.ttf", 12},
    {"14pt", "DejaVuSans.ttf", 16},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakeGraphicsData <run tree> <TrueType font folder>\n");
        return 2;
    }
    const std::filesystem::path tree = argv[1];
    const std::filesystem::path fonts = argv[2];

    std::vector<sFcdEntry> entries = CubePaletteEntries();
    std::array<sRgb, 256> palette{};
    std::array<bool, 256> candidates{};
    for (const sFcdEntry& e : entries) {
        palette[size_t(e.index)] = e.colour;
        candidates[size_t(e.index)] = true;
    }
    bool ok = WriteFile(tree / "COLS.FCD", FcdText(entries));
    ok = WriteFile(tree / "COLS.FPI", FpiBytes(palette, candidates)) && ok;

    for (const sFontChoice& choice : kFonts) {
        sFontRasterRequest request;
        request.fontFile = (fonts / choice.file).string();
        request.pixelSize = choice.pixelSize;
        request.codes = PrintableLatin1Codes();
        sUfnFont font;
        std::string error;
        if (!RasteriseUfn(request, &font, &error)) {
            std::fprintf(stderr, "MakeGraphicsData: %s: %s\n", choice.name, error.c_str());
            ok = false;
            continue;
        }
        ok = WriteFile(tree / "Plugins" / "FrontEnd" / (std::string(choice.name) + ".ufn"),
                       UfnBytes(font)) &&
             ok;
    }

    sPcxImage splash;
    std::string error;
    if (DrawSplashImage(fonts.string(), &splash, &error)) {
        ok =
            WriteFile(tree / "Plugins" / "FrontEnd" / "AppStartSplash.pcx", PcxBytes(splash)) && ok;
    } else {
        std::fprintf(stderr, "MakeGraphicsData: splash: %s\n", error.c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
