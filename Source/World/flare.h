#pragma once
// The lens flare: when the sun is on screen, a chain of six sprites along the line from the
// sun through the screen centre, and a white glare whose strength grows as the sun nears the
// centre. Drawn after the 3D view as its post-render routine. Main thread only.
#include <array>
#include <cstdint>

#include "Include/sColour.h"
#include "Include/Geometry.h"

struct sSurface;

inline constexpr int32_t kFlareSprites = 6;
inline constexpr int32_t kFlareMaxCount = 30;

struct sFlare_sprite {
    int32_t x0, y0, x1, y1;  // corner offsets from the sprite's centre, pixels
    int32_t texture;         // 0..5
    int16_t row_adjust;
};

struct sFlare_state {
    int16_t kind = 1;    // 1 textured, 2 glare only
    uint16_t count = 0;  // 0: nothing is drawn
    std::array<sSurface*, kFlareSprites> textures{};
    int32_t loaded = 0;   // 0 or 6
    sVector viewpoint{};  // the game's viewpoint, as last handed to the terrain update
};

extern const sFlare_state& flare_state;
extern const sFlare_sprite kFlareSpriteTable[kFlareSprites];

void flare_setup(int32_t kind, int32_t count);
void flare_set_kind(int32_t kind);
void flare_load_textures();  // once per run
void flare_set_viewpoint(const sVector* position);
void flare_draw();  // the post-render routine
// Pixels, or (-1, -1) when the point is not on screen.
void flare_project_sun(const sVector* point, int32_t* sx, int32_t* sy);
void flare_draw_quad(int32_t x, int32_t y, int32_t width, int32_t height, sSurface* texture);
int32_t flare_tex_coord(int32_t a, int32_t b, int32_t c);
void flare_draw_glare(int32_t x0, int32_t y0, int32_t x1, int32_t y1, sColour colour);
// The glare's alpha for the sun this many pixels from the centre.
int32_t flare_glare_alpha(double distance);

void flare_reset_for_tests();  // frees the textures and starts over
