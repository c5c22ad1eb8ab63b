// Generates the window manager's folder: the font list "FontDescriptionList.fdl" with font 0,
// rasterised from a DejaVu font (its description, character map and glyph sheet), the window
// background "black.pcx", "transparent.tga" and the cursor "TrgtCursor.tga".
//
// MakePaneKitData <output folder> <folder of the DejaVu TrueType fonts>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Tools/DataKit/FontRaster.h"
#include "Tools/DataKit/ImageWriters.h"
#include "Tools/DataKit/PaneFontWriter.h"
#include "Tools/DataKit/PaneImages.h"

namespace {

// A size that reads well in the 20-pixel-high progress meter: lines of 14 pixels.
constexpr const char* kFontFile = "DejaVuSans.ttf";
constexpr int kFontPixels = 11;
constexpr int32_t kCellsPerRow = 16;

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) std::fprintf(stderr, "MakePaneKitData: cannot write %s\n", path.c_str());
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakePaneKitData <output folder> <TrueType font folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::filesystem::path fonts = argv[2];

    sFontRasterRequest request;
    request.fontFile = (fonts / kFontFile).string();
    request.pixelSize = kFontPixels;
    for (uint16_t code = 32; code < 127; ++code) request.codes.push_back(code);
    sUfnFont ufn;
    std::string error;
    sPaneFont font;
    if (!RasteriseUfn(request, &ufn, &error) || !PaneFontFromUfn(ufn, kCellsPerRow, &font)) {
        std::fprintf(stderr, "MakePaneKitData: %s\n", error.empty() ? "no glyphs" : error.c_str());
        return 1;
    }
    font.id = 0;
    font.sourceFile = "PaneSans.tga";
    font.mapFile = "PaneSans.map";

    bool ok = WriteFile(out / "FontDescriptionList.fdl", PaneFontListText({"PaneSans.fds"}));
    ok = WriteFile(out / "PaneSans.fds", PaneFontDescriptionText(font)) && ok;
    ok = WriteFile(out / font.mapFile, PaneCharMapText(font.codes)) && ok;
    ok = WriteFile(out / font.sourceFile, TgaBytes(font.sheetWidth, font.sheetHeight, font.bgra)) &&
         ok;
    ok = WriteFile(out / "black.pcx", BlackPcxBytes()) && ok;
    ok = WriteFile(out / "transparent.tga", TransparentTgaBytes()) && ok;
    ok = WriteFile(out / "TrgtCursor.tga", TargetCursorTgaBytes()) && ok;
    return ok ? 0 : 1;
}
