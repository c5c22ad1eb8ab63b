#pragma once
// The front end's shared look for its generated pictures: one palette, one caption style
// (DejaVu Sans, bold for titles and buttons) and a canvas that paints pages, panels, buttons and
// captions into a 24-bit image, with a cover (alpha) for the TARGA sprites. Every front-end
// image set draws with it, so the screens match.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Tools/DataKit/FrontEndImages.h"

struct sRgb {
    uint8_t r, g, b;
};
struct sBox {
    int32_t x, y, w, h;
};

// The palette.
inline constexpr sRgb kFeSkyTop = {18, 28, 52};
inline constexpr sRgb kFeSkyBottom = {70, 92, 128};
inline constexpr sRgb kFeWhite = {236, 240, 250};
inline constexpr sRgb kFeGold = {236, 200, 110};
inline constexpr sRgb kFePaper = {226, 218, 190};
inline constexpr sRgb kFeWell = {8, 10, 16};
inline constexpr sRgb kFeBar = {14, 18, 30};
inline constexpr sRgb kFeEdgeLight = {150, 168, 200};
inline constexpr sRgb kFeAllied = {70, 110, 190};
inline constexpr sRgb kFeAxis = {150, 70, 60};
inline constexpr sRgb kFeWin = {90, 160, 90};
inline constexpr sRgb kFeLose = {150, 60, 50};
// Faces of buttons and panels, and of buttons that are pressed (lit) or disabled.
inline constexpr sRgb kFeFace = {70, 85, 106};
inline constexpr sRgb kFeSteel = {44, 54, 72};
inline constexpr sRgb kFeShade = {18, 22, 30};
inline constexpr sRgb kFeLit = {60, 140, 70};
inline constexpr sRgb kFeDisabled = {48, 52, 62};
// Text on paper and light faces, and text of what cannot be chosen.
inline constexpr sRgb kFeInk = {24, 26, 32};
inline constexpr sRgb kFeDimText = {124, 130, 146};

// Caption sizes in pixels.
inline constexpr int kFeTitleSize = 30;
inline constexpr int kFeHeadSize = 18;
inline constexpr int kFeButtonSize = 14;
inline constexpr int kFeBodySize = 13;

// Full pages are the desktop's size.
inline constexpr int32_t kFePageW = 640;
inline constexpr int32_t kFePageH = 480;

class cCanvas {
  public:
    // A black image of the size; `fontFolder` holds DejaVuSans.ttf and DejaVuSans-Bold.ttf.
    cCanvas(int32_t w, int32_t h, const std::string& fontFolder);

    // Makes the whole image clear: from now on it has a cover, which what is painted adds to.
    void ClearAll();
    // Blends the colour over the pixel by `a` (0 to 1); pixels outside are ignored.
    void Put(int32_t x, int32_t y, sRgb c, float a = 1.0f);
    void Fill(sBox b, sRgb c);
    // The whole image shaded from `top` to `bottom`.
    void Gradient(sRgb top, sRgb bottom);
    // A bevelled panel (the front end's look) copied in at the box; `raised` for buttons.
    void Panel(sBox b, bool raised);
    // A face of the colour with edges `edge` pixels wide, lit from the top left when raised.
    void Face(sBox b, sRgb face, bool raised, int32_t edge = 2);
    // A sunken well of the colour: the box itself, its edges outside it.
    void Well(sBox b, sRgb inside);
    // A disc centred at (cx, cy), its edge smoothed over one pixel.
    void Disc(float cx, float cy, float radius, sRgb c);
    // A one-pixel frame inside the box.
    void Frame(sBox b, sRgb c);
    // One line of text centred in the box (left-aligned at its left edge when `centred` is
    // false); false with a reason (Error) when the font fails.
    bool Text(const std::string& text, sBox b, int size, sRgb c, bool bold = true,
              bool centred = true);
    // A painted button: a raised panel with its caption.
    bool Button(sBox b, const std::string& caption);

    sPcxImage& Image() { return mImage; }
    // Each pixel's cover, 0 clear to 255; empty while the image was never cleared (opaque).
    std::vector<uint8_t>& Cover() { return mCover; }
    const std::string& Error() const { return mError; }

  private:
    std::string mFonts;
    sPcxImage mImage;
    std::vector<uint8_t> mCover;
    std::string mError;
};

// Draws a set of pictures, each on a fresh canvas, into a list of named images. A drawing that
// fails is left out and its reason kept (the first one), so a set reports every name it could
// draw and one reason.
class cPictureSet {
  public:
    cPictureSet(const std::string& fontFolder, std::vector<sNamedImage>* images, std::string* error)
        : mFonts(fontFolder), mImages(images), mError(error) {
        mImages->clear();
    }

    // `draw` (cCanvas*) -> bool paints the picture.
    template <class tDraw>
    void Add(const std::string& name, int32_t w, int32_t h, tDraw&& draw) {
        cCanvas canvas(w, h, mFonts);
        if (!draw(&canvas)) {
            if (mOk && mError) *mError = canvas.Error();
            mOk = false;
            return;
        }
        mImages->push_back({name, std::move(canvas.Image()), std::move(canvas.Cover())});
    }
    bool Ok() const { return mOk; }

  private:
    std::string mFonts;
    std::vector<sNamedImage>* mImages;
    std::string* mError;
    bool mOk = true;
};
