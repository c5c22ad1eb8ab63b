// Generates the front end's images and texture fonts for its core screens into its folder
// (Plugins/FrontEnd): the font list with one description per font id the screens use, two
// glyph sheets rasterised from DejaVu fonts, the query dialog's images, the start-up message
// panel, the version box, the solo pages' images, the in-flight screens' images, the online
// screens' images and the awards' pictures, the map view's rotating unit icons, and the default
// images "black.pcx", "transparent.tga" and the cursor "TrgtCursor.tga", the briefing's still
// picture and the nations' seals and signatures; the two loading screens into the working
// folder's "Loading Screens"; and the kneeboard's status card of each flyable type into that
// type's folder beside the front end's (Plugins/UnitPlane/<type>).
//
// MakeFrontEndData <output folder> <folder of the DejaVu TrueType fonts> <loading screens folder>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Tools/DataKit/AircraftChoiceImages.h"
#include "Tools/DataKit/AircraftTypes.h"
#include "Tools/DataKit/FlightImages.h"
#include "Tools/DataKit/FontRaster.h"
#include "Tools/DataKit/FrontEndImages.h"
#include "Tools/DataKit/MapImages.h"
#include "Tools/DataKit/OnlineImages.h"
#include "Tools/DataKit/PaneImages.h"
#include "Tools/DataKit/SharedFrontEndImages.h"
#include "Tools/DataKit/SoloImages.h"

namespace {

struct sSheet {
    const char* stem;
    const char* ttf;
    int pixelSize;
};

// A line is drawn only when the font's whole height fits its box, so each sheet is sized for the
// smallest boxes of the fonts that draw with it: 10 pixel lines, 13 pixel lines, and captions.
constexpr sSheet kTiny = {"FeSansTiny", "DejaVuSans.ttf", 8};
constexpr sSheet kSmall = {"FeSans", "DejaVuSans.ttf", 10};
constexpr sSheet kLarge = {"FeSansBold", "DejaVuSans-Bold.ttf", 14};
// Bold captions of small buttons: "EXIT" must fit the exit button's 32 pixels between margins.
constexpr sSheet kButton = {"FeSansBoldSmall", "DejaVuSans-Bold.ttf", 11};
constexpr const sSheet* kSheets[] = {&kTiny, &kSmall, &kLarge, &kButton};
constexpr int32_t kCellsPerRow = 16;

// The font ids the front end's screens name, and the sheet each one draws with: 1110, 2008 and
// 3010 label 10 pixel boxes (order and switch captions, aircraft rows, roster names); 1112 and
// 6008 boxes of 13 to 15 pixels; 3012 the online rows, whose 40 pixel rank column must hold
// "Trainee"; 8108 the two lines of "Take off in" in a 22 pixel box; 1116 button captions.
// The sheets' advances already hold the glyphs' side bearings; a font may add no pixel of its
// own between characters: 1110's 44 pixel order captions must hold "Kamikazi" whole.
struct sFontId {
    int32_t id;
    const sSheet* sheet;
    int32_t interCharW = 1;
};
constexpr sFontId kFontIds[] = {
    {2, &kSmall},    {1110, &kTiny, 0}, {1112, &kSmall}, {1116, &kButton},
    {2008, &kTiny},  {2010, &kSmall},   {2012, &kLarge}, {3010, &kTiny},
    {3012, &kTiny},  {3524, &kLarge},   {4114, &kLarge}, {5014, &kLarge},
    {6008, &kSmall}, {7005, &kSmall},   {8108, &kTiny},  {9022, &kLarge},
};

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) std::fprintf(stderr, "MakeFrontEndData: cannot write %s\n", path.c_str());
    return bool(out);
}

bool MakeSheet(const std::filesystem::path& out, const std::filesystem::path& fonts,
               const sSheet& sheet, sPaneFont* font) {
    sFontRasterRequest request;
    request.fontFile = (fonts / sheet.ttf).string();
    request.pixelSize = sheet.pixelSize;
    request.codes = PrintableLatin1Codes();
    sUfnFont ufn;
    std::string error;
    if (!RasteriseUfn(request, &ufn, &error) || !TextureFontFromUfn(ufn, kCellsPerRow, font)) {
        std::fprintf(stderr, "MakeFrontEndData: %s\n", error.empty() ? "no glyphs" : error.c_str());
        return false;
    }
    font->sourceFile = std::string(sheet.stem) + ".tga";
    font->mapFile = std::string(sheet.stem) + ".map";
    return WriteFile(out / font->sourceFile,
                     TgaBytes(font->sheetWidth, font->sheetHeight, font->bgra)) &&
           WriteFile(out / font->mapFile, PaneCharMapText(font->codes));
}

// The picture sets drawn in the shared look, each written into the front end's folder under its
// images' names.
using tPictureSet = bool (*)(const std::string& fontFolder, std::vector<sNamedImage>* images,
                             std::string* error);
constexpr tPictureSet kPictureSets[] = {
    AircraftChoiceImages, DrawSoloImages,   DrawSharedFrontEndImages,
    DrawFlightImages,     DrawOnlineImages,
};

bool WriteImages(const std::filesystem::path& out, const std::string& fonts, tPictureSet draw) {
    std::vector<sNamedImage> images;
    std::string error;
    const bool drawn = draw(fonts, &images, &error);
    if (!drawn) std::fprintf(stderr, "MakeFrontEndData: %s\n", error.c_str());
    bool ok = drawn;
    for (const sNamedImage& image : images)
        ok = WriteFile(out / image.name, NamedImageFile(image)) && ok;
    return ok;
}

bool WritePanel(const std::filesystem::path& out, const sFrontEndImage& image, bool raised) {
    return WriteFile(out / image.name, PcxBytes(FramedPanel(image.width, image.height, raised)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: MakeFrontEndData <output folder> <TrueType font folder> <loading "
                     "screens folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::filesystem::path fonts = argv[2];

    sPaneFont sheets[std::size(kSheets)];
    bool ok = true;
    for (size_t i = 0; i < std::size(kSheets); ++i)
        ok = MakeSheet(out, fonts, *kSheets[i], &sheets[i]) && ok;
    std::vector<std::string> descriptions;
    for (const sFontId& entry : kFontIds) {
        const size_t sheet = size_t(std::find(std::begin(kSheets), std::end(kSheets), entry.sheet) -
                                    std::begin(kSheets));
        sPaneFont font = sheets[sheet];
        font.id = entry.id;
        font.interCharW = entry.interCharW;
        const std::string name = "Font" + std::to_string(entry.id) + ".fds";
        descriptions.push_back(name);
        ok = WriteFile(out / name, PaneFontDescriptionText(font)) && ok;
    }
    ok = WriteFile(out / "FontDescriptionList.fdl", PaneFontListText(descriptions)) && ok;

    ok = WritePanel(out, kQueryDialogPanel, false) && ok;
    ok = WritePanel(out, kQueryDialogTitle, false) && ok;
    ok = WritePanel(out, kQueryDialogButton, true) && ok;
    ok = WritePanel(out, kStartupMessagePanel, false) && ok;
    sPcxImage version;
    std::string error;
    if (VersionBoxPanel((fonts / kLarge.ttf).string(), &version, &error)) {
        ok = WriteFile(out / kVersionBox.name, PcxBytes(version)) && ok;
    } else {
        std::fprintf(stderr, "MakeFrontEndData: %s\n", error.c_str());
        ok = false;
    }
    ok = WriteFile(out / kPlayerColourKey.name, PcxBytes(PlayerColourKey())) && ok;
    ok = WriteFile(out / "black.pcx", BlackPcxBytes()) && ok;
    ok = WriteFile(out / "transparent.tga", TransparentTgaBytes()) && ok;
    ok = WriteFile(out / "TrgtCursor.tga", TargetCursorTgaBytes()) && ok;
    for (tPictureSet draw : kPictureSets) ok = WriteImages(out, fonts.string(), draw) && ok;
    ok = WriteImages(argv[3], fonts.string(), DrawLoadingScreens) && ok;
    // The kneeboard shows a status card from each flyable type's own folder.
    for (const sAircraftTypeFiles& type : DefaultAircraftTypes()) {
        sPcxImage card;
        const std::filesystem::path folder = out.parent_path() / "UnitPlane" / type.typeName;
        std::error_code made;
        std::filesystem::create_directories(folder, made);
        if (DrawStatusCard(fonts.string(), type.typeName, &card, &error)) {
            ok = WriteFile(folder / kStatusCardFile, PcxBytes(card)) && ok;
        } else {
            std::fprintf(stderr, "MakeFrontEndData: %s\n", error.c_str());
            ok = false;
        }
    }
    for (const sMapIconStrip& strip : kMapIconStrips)
        ok = WriteFile(out / strip.fileName, MapIconStripTga(strip.shape, strip.cell)) && ok;
    return ok ? 0 : 1;
}
