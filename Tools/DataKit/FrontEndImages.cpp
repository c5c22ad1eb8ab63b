/*
 * Builds pictures as interleaved 24-bit RGB buffers, re-lays a bitmap font into square cells and
 * encodes a named picture as file bytes. The panels are made in layers: FramedPanel sizes the
 * buffer and paints face and bevel, CaptionedPanel blends text coverage over it, and
 * VersionBoxPanel paints a field on top, so a layer relies on the one beneath having run first. No
 * state is kept between calls; results leave through the return value or the caller's pointer.
 */
#include "Tools/DataKit/FrontEndImages.h"

#include <algorithm>
#include <iterator>

#include "Tools/DataKit/FontRaster.h"

namespace {

struct sRgb8 {
    uint8_t r, g, b;
};

// A slate blue face, lighter at the top; edges two pixels wide.
constexpr sRgb8 kFaceTop = {52, 66, 92};
constexpr sRgb8 kFaceBottom = {24, 30, 46};
constexpr sRgb8 kLight = {150, 168, 200};
constexpr sRgb8 kShade = {10, 12, 20};
constexpr sRgb8 kCaption = {230, 236, 250};
constexpr int32_t kEdge = 2;
// The field the version text is written on: the text is black.
constexpr sRgb8 kField = {226, 222, 204};
constexpr int32_t kVersionLabel[4] = {88, 76, 80, 20};  // x, y, width, height

// Clips to the image, so callers may run past its borders. The offset assumes three bytes per
// pixel in rows without padding: in a 20-wide image, (3, 2) starts at byte (2 * 20 + 3) * 3 = 129.
void Put(sPcxImage* image, int32_t x, int32_t y, sRgb8 c) {
    if (x < 0 || y < 0 || x >= image->width || y >= image->height) return;
    uint8_t* p = &image->pixels[(size_t(y) * size_t(image->width) + size_t(x)) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

// Expects `t` from 0 to 1, which keeps the result within a byte. Adding 0.5 makes the cast round
// instead of truncate: from 52 to 24 at 0.3 gives 43.6, stored as 44.
uint8_t Lerp(uint8_t a, uint8_t b, float t) {
    return uint8_t(float(a) + (float(b) - float(a)) * t + 0.5f);
}

}  // namespace

sPcxImage PlayerColourKey() {
    constexpr sRgb8 kColours[] = {{230, 40, 40},  {40, 90, 230},  {40, 200, 60},  {240, 220, 40},
                                  {40, 210, 220}, {220, 50, 210}, {250, 140, 20}, {245, 245, 245},
                                  {130, 60, 200}, {150, 110, 60}};
    // The height must stay a multiple of ten: 200 gives bands of 20, so row 199 picks colour 9,
    // while a remainder would index past the table. The assertion below checks only the number of
    // colours.
    constexpr int32_t kBand = kPlayerColourKey.height / 10;
    static_assert(std::size(kColours) == 10);
    sPcxImage image;
    image.width = kPlayerColourKey.width;
    image.height = kPlayerColourKey.height;
    image.planes = 3;
    image.pixels.assign(size_t(image.width) * size_t(image.height) * 3, 0);
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) Put(&image, x, y, kColours[y / kBand]);
    return image;
}

sPcxImage FramedPanel(int32_t width, int32_t height, bool raised) {
    sPcxImage image;
    image.width = width;
    image.height = height;
    image.planes = 3;
    image.pixels.assign(size_t(width) * size_t(height) * 3, 0);
    for (int32_t y = 0; y < height; ++y) {
        // Runs from 0 on the first row to 1 on the last; a one-row panel would otherwise divide by
        // zero.
        const float t = height > 1 ? float(y) / float(height - 1) : 0.0f;
        const sRgb8 face = {Lerp(kFaceTop.r, kFaceBottom.r, t), Lerp(kFaceTop.g, kFaceBottom.g, t),
                            Lerp(kFaceTop.b, kFaceBottom.b, t)};
        for (int32_t x = 0; x < width; ++x) {
            sRgb8 c = face;
            const bool topLeft = x < kEdge || y < kEdge;
            const bool bottomRight = x >= width - kEdge || y >= height - kEdge;
            if (topLeft && !bottomRight) c = raised ? kLight : kShade;
            // Tested last, so the bottom and right edges own the two corners they share with the
            // left and top edges.
            if (bottomRight) c = raised ? kShade : kLight;
            Put(&image, x, y, c);
        }
    }
    return image;
}

// The sunken panel is painted before the font is tried, so on failure `image` holds the panel
// without its caption.
bool CaptionedPanel(int32_t width, int32_t height, const std::string& fontFile, int pixelSize,
                    const std::string& caption, sPcxImage* image, std::string* error) {
    *image = FramedPanel(width, height, false);
    sTextCoverage coverage;
    if (!RasteriseTextCoverage(fontFile, pixelSize, caption, &coverage, error)) return false;
    // Negative when the caption is wider than the panel; the bounds check in the loop then cuts
    // off both ends.
    const int32_t left = (width - coverage.width) / 2;
    const int32_t top = kEdge + 8;
    for (int32_t y = 0; y < coverage.height; ++y) {
        for (int32_t x = 0; x < coverage.width; ++x) {
            const float a = coverage.alpha[size_t(y) * size_t(coverage.width) + size_t(x)] / 255.0f;
            if (a <= 0.0f) continue;
            const int32_t px = left + x, py = top + y;
            if (px < 0 || py < 0 || px >= width || py >= height) continue;
            uint8_t* p = &image->pixels[(size_t(py) * size_t(width) + size_t(px)) * 3];
            // Coverage acts as opacity over the gradient already there: 0 would keep the face, 255
            // gives the full caption colour, and values between smooth the glyph edges.
            p[0] = Lerp(p[0], kCaption.r, a);
            p[1] = Lerp(p[1], kCaption.g, a);
            p[2] = Lerp(p[2], kCaption.b, a);
        }
    }
    return true;
}

bool VersionBoxPanel(const std::string& fontFile, sPcxImage* image, std::string* error) {
    if (!CaptionedPanel(kVersionBox.width, kVersionBox.height, fontFile, 18, "Version", image,
                        error))
        return false;
    // Sunken by one pixel on each side of the label's place.
    const auto [lx, ly, lw, lh] = kVersionLabel;
    // The loops cover the label plus two pixels all round, x 86 to 169 and y 74 to 97. The
    // outermost ring is light, the next pixel in is dark on the left and top only, and the rest is
    // field.
    for (int32_t y = ly - 2; y < ly + lh + 2; ++y) {
        for (int32_t x = lx - 2; x < lx + lw + 2; ++x) {
            const bool edge = x < lx - 1 || y < ly - 1 || x >= lx + lw + 1 || y >= ly + lh + 1;
            const bool shadow = !edge && (x == lx - 1 || y == ly - 1);
            Put(image, x, y, edge ? kLight : shadow ? kShade : kField);
        }
    }
    return true;
}

// On failure `out` is left untouched, because the bitmap font is built in a local first.
bool TextureFontFromUfn(const sUfnFont& ufn, int32_t countX, sPaneFont* out) {
    sPaneFont bitmap;
    if (!PaneFontFromUfn(ufn, countX, &bitmap)) return false;
    // A texture font draws each glyph as a square of the cell width.
    const int32_t side = std::max(bitmap.cellW, bitmap.cellH);
    sPaneFont& font = *out;
    // Carries over the codes and the cell counts; the cell size, sheet size and pixels that depend
    // on the square side are then replaced.
    font = bitmap;
    font.texture = true;
    font.cellW = side;
    font.cellH = side;
    font.sheetWidth = font.countX * side;
    font.sheetHeight = font.countY * side;
    font.bgra.assign(size_t(font.sheetWidth) * size_t(font.sheetHeight) * 4, 0);
    for (size_t cell = 0; cell < bitmap.codes.size(); ++cell) {
        // Cells run row by row in both sheets, only the pitch differs. With 16 columns and 8 x 16
        // cells, cell 17 is read from (8, 16) and written to (16, 16), leaving the spare width on
        // the glyph's right.
        const int32_t fromLeft = int32_t(cell % size_t(countX)) * bitmap.cellW;
        const int32_t fromTop = int32_t(cell / size_t(countX)) * bitmap.cellH;
        const int32_t toLeft = int32_t(cell % size_t(countX)) * side;
        const int32_t toTop = int32_t(cell / size_t(countX)) * side;
        for (int32_t y = 0; y < bitmap.cellH; ++y) {
            for (int32_t x = 0; x < bitmap.cellW; ++x) {
                const uint8_t* from =
                    &bitmap.bgra[(size_t(fromTop + y) * size_t(bitmap.sheetWidth) +
                                  size_t(fromLeft + x)) *
                                 4];
                if (from[0] == 0) continue;  // the key colour stays transparent black
                uint8_t* to =
                    &font.bgra[(size_t(toTop + y) * size_t(font.sheetWidth) + size_t(toLeft + x)) *
                               4];
                to[0] = to[1] = to[2] = to[3] = 255;
            }
        }
    }
    return true;
}

std::string NamedImageFile(const sNamedImage& image) {
    const std::string& name = image.name;
    // Only all-lower or all-upper case endings count, and a bare ".tga" does not; such names get
    // PCX bytes, which leave the cover out.
    const bool targa = name.size() > 4 && (name.compare(name.size() - 4, 4, ".tga") == 0 ||
                                           name.compare(name.size() - 4, 4, ".TGA") == 0);
    if (!targa) return PcxBytes(image.image);
    const sPcxImage& rgb = image.image;
    const size_t pixels = size_t(rgb.width) * size_t(rgb.height);
    // A picture that is not 24-bit, or whose buffer does not match its size, yields an empty
    // string; the loop below would otherwise read out of bounds.
    if (rgb.planes != 3 || rgb.pixels.size() != pixels * 3) return {};
    std::vector<uint8_t> bgra(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        // Red and blue change places, as the pixels are stored RGB and the TARGA buffer is BGRA.
        bgra[i * 4 + 0] = rgb.pixels[i * 3 + 2];
        bgra[i * 4 + 1] = rgb.pixels[i * 3 + 1];
        bgra[i * 4 + 2] = rgb.pixels[i * 3 + 0];
        // A cover of the wrong length is treated like an empty one, making the whole picture
        // opaque.
        bgra[i * 4 + 3] = image.cover.size() == pixels ? image.cover[i] : uint8_t(255);
    }
    return TgaBytes(rgb.width, rgb.height, bgra);
}
