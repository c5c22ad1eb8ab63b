#pragma once
// The front end's own images for its core screens, drawn from our own numbers at the sizes the
// screens load them: the query dialog's panel, title strip and button, the start-up message
// panel and the version box (with its caption). And the front end's texture fonts: square
// glyph cells, white glyphs on transparent black, so labels tint them with their colour.
#include <string>
#include <vector>

#include "Tools/DataKit/ImageWriters.h"
#include "Tools/DataKit/PaneFontWriter.h"

// A generated picture and the file name it is written under: 24-bit PCX, or 32-bit TARGA when
// the name ends in ".tga" (the cover gives each pixel's alpha; none is opaque).
struct sNamedImage {
    std::string name;
    sPcxImage image;
    std::vector<uint8_t> cover;
};
// The file's bytes in the format its name asks for.
std::string NamedImageFile(const sNamedImage& image);

struct sFrontEndImage {
    const char* name;
    int32_t width;
    int32_t height;
};

inline constexpr sFrontEndImage kQueryDialogPanel = {"QueryDialogPanel.pcx", 374, 251};
inline constexpr sFrontEndImage kQueryDialogTitle = {"QueryDialogTitle.pcx", 308, 45};
inline constexpr sFrontEndImage kQueryDialogButton = {"QueryDialogButton.pcx", 102, 45};
inline constexpr sFrontEndImage kStartupMessagePanel = {"StartupMessagePanel.pcx", 374, 156};
inline constexpr sFrontEndImage kVersionBox = {"verbox.pcx", 256, 128};
// Ten player colours, one band of 20 rows each; the roster reads column 0 of rows 0, 20, ...
inline constexpr sFrontEndImage kPlayerColourKey = {"NetPlayerColorKey.pcx", 20, 200};

// A bevelled panel of the image's size, 24-bit; `raised` lights the top-left edge (buttons).
sPcxImage FramedPanel(int32_t width, int32_t height, bool raised);
// The player colour key: ten clearly different colours, top to bottom.
sPcxImage PlayerColourKey();
// The panel with a caption centred near its top; false with a reason when the font fails.
bool CaptionedPanel(int32_t width, int32_t height, const std::string& fontFile, int pixelSize,
                    const std::string& caption, sPcxImage* image, std::string* error);
// The version box: the captioned panel with a light field where the front end writes the
// version in black, at (88, 76) and 80 x 20 pixels inside the box.
bool VersionBoxPanel(const std::string& fontFile, sPcxImage* image, std::string* error);
// Re-lays a bitmap font out in square cells with transparent key colour, as a texture font.
bool TextureFontFromUfn(const sUfnFont& ufn, int32_t countX, sPaneFont* out);
