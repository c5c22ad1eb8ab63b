// The lens flare.
#include "Source/World/flare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Include/sView_point.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/fixmath.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/project.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/sur_file.h"
#include "Source/Graph/surface.h"
#include "Source/Graph/view.h"
#include "Source/World/light.h"

namespace {
// Written here only; everyone else reads it through flare_state.
sFlare_state flare_record;
}  // namespace

const sFlare_state& flare_state = flare_record;

// In each row y0 is greater than y1, so flare_draw passes a negative height on to flare_draw_quad:
// -24 for the first sprite.
const sFlare_sprite kFlareSpriteTable[kFlareSprites] = {
    {-12, 12, 12, -12, 0, -10}, {-16, 16, 16, -16, 1, 0},   {-32, 32, 32, -32, 2, -9},
    {-14, 14, 14, -14, 3, -5},  {-36, 36, 36, -36, 4, -12}, {-16, 16, 16, -16, 5, -7},
};

namespace {

constexpr const char* kFlareFolder = "Plugins\\SpecialFX";
constexpr uint32_t kFlareStates = kStateTransparency | kStateAlphaTextures;
constexpr int32_t kFlareDepth = 0xA000;
constexpr int32_t kFlareFlags = 0x18;
constexpr int32_t kFlareTranslucent = 0x19;
constexpr int32_t kSunReach = 1250;
constexpr int32_t kSunLowest = 655;  // direction y (4096 = 1) below which the sun is held up

sProjected_vertex vertex(int32_t x, int32_t y, int32_t u, int32_t v, sColour colour,
                         int32_t flags) {
    sProjected_vertex out{};
    // Quarter pixels: coordinates past any screen are held where the product still fits.
    constexpr int32_t kReach = INT32_MAX / 4;
    out.x = std::clamp(x, -kReach, kReach) * 4;
    out.y = std::clamp(y, -kReach, kReach) * 4;
    out.z = kFlareDepth;
    out.u = u;
    out.v = v;
    out.colour = colour;
    out.specular = sColour{255, 255, 255, 255};
    out.flags = flags;
    return out;
}

}  // namespace

// A count above 30 is held at 30, and 0 turns the flare off. A kind other than 1 or 2 leaves the
// current kind in place, but the count is still taken.
void flare_setup(int32_t kind, int32_t count) {
    flare_set_kind(kind);
    flare_record.count = std::min<uint16_t>(uint16_t(count), kFlareMaxCount);
    if (kind == 1) flare_load_textures();
}

void flare_set_kind(int32_t kind) {
    if (kind != 1 && kind != 2) return;
    flare_record.kind = int16_t(kind);
    if (kind == 1) flare_load_textures();
}

void flare_load_textures() {
    sFlare_state& f = flare_record;
    // `loaded` is set after the first attempt even when files were missing, so they are not looked
    // for again until flare_reset_for_tests. File names count from 1 and the array from 0: lf1.sur
    // goes into textures[0].
    if (f.loaded) return;
    sFolder* folder = fileio_define_dir(kFlareFolder, fileio_current_path());
    for (int32_t i = 1; i <= kFlareSprites; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "lf%d.sur", int(i));
        // A sprite whose file is missing is drawn untextured.
        f.textures[size_t(i - 1)] = folder ? sur_load(folder, name, kSurfTexture) : nullptr;
    }
    f.loaded = kFlareSprites;
    fileio_free_dir(folder);
}

void flare_set_viewpoint(const sVector* position) {
    if (position) flare_record.viewpoint = *position;
}

void flare_project_sun(const sVector* point, int32_t* sx, int32_t* sy) {
    *sx = -1;
    *sy = -1;
    sView_point p{};
    // The point and the viewer are both shifted right by 4, so their difference is in one unit.
    // The smaller scale does not move the point on screen, because perspective depends only on the
    // direction.
    p.local = {point->x >> 4, point->y >> 4, point->z >> 4};
    {
        // The clip planes are those of a point of shift 0, whatever element the view drew last.
        const cElementClipScope shiftZero(0);
        matrix_push(nullptr);
        matrix_transpose(&view_state.viewer_matrix, matrix_top());
        const sVector& v = view_state.viewer;
        matrix_set_offset(-(v.x >> 4), -(v.y >> 4), -(v.z >> 4));
        gfx_project_point(&p);
        matrix_pop();
    }
    // Any clip flag leaves the -1 pair in place, which flare_draw takes as no sun on screen.
    if (p.clip_flags) return;
    *sx = p.screen_x >> 2;
    *sy = p.screen_y >> 2;
}

// The strength falls with the square root of the distance: 255 up to 1 pixel, 102 at 100 pixels
// ((16 - 10) * 17) and 0 from 256 pixels on.
int32_t flare_glare_alpha(double distance) {
    const double g = (16.0 - std::sqrt(std::max(0.0, distance))) * 17.0;
    if (g <= 0.0) return 0;
    if (g >= 255.0) return 255;
    return int32_t(g);
}

void flare_draw() {
    const sFlare_state& f = flare_record;
    sDisplay_mode mode{};
    gfx_get_mode(&mode);
    // Both state bits must be on in the display mode and also be within the device's abilities, or
    // neither the sprites nor the glare is drawn.
    if ((uint32_t(mode.state_mask) & kFlareStates) != kFlareStates ||
        (gfx_state.capability_mask & kFlareStates) != kFlareStates || f.count == 0)
        return;
    const sVector& d = light_state.sun;
    const sVector& at = f.viewpoint;
    // A sun at or below the horizon is still placed 1250 * 655 = 818750 units above the viewpoint.
    const int32_t h = d.y > kSunLowest ? kSunReach * d.y : kSunReach * kSunLowest;
    const sVector sun{at.x + kSunReach * d.x, at.y + h, at.z + kSunReach * d.z};
    int32_t sx, sy;
    flare_project_sun(&sun, &sx, &sy);
    if (sx <= 0 || sx > gfx_state.width || sy <= 0 || sy > gfx_state.height) return;
    const int32_t cx = proj_state.centre_x, cy = proj_state.centre_y;
    // Count + 2 equal steps would run from the sun through the centre to its mirror point. With a
    // count of 10, the centre at 320 and the sun at 80, dx is 480 / 12 = 40; the sprites then
    // stand at x = 160, 200 and so on to 360.
    const int32_t n = f.count + 2;
    const int32_t dx = (2 * (cx - sx)) / n;
    const int32_t dy = (2 * (cy - sy)) / n;
    if (f.kind == 1) rdev.use_texture_prim(nullptr, 0);
    int32_t x = sx + dx;
    int32_t y = sy + dy - 10;
    for (const sFlare_sprite& s : kFlareSpriteTable) {
        x += dx;
        y += dy + s.row_adjust;
        if (f.kind == 1 && f.loaded) {
            flare_draw_quad(x + s.x0, y + s.y0, s.x1 - s.x0, s.y1 - s.y0,
                            f.textures[size_t(s.texture)]);
        }
        // Taking the adjustment back keeps it to this one sprite; otherwise it would add up along
        // the chain.
        y -= s.row_adjust;
    }
    // Signed differences, as the glare has always been placed.
    if (cx - sx < gfx_state.width / 2 && cy - sy < gfx_state.height / 2) {
        const double dist = std::hypot(double(cx - sx), double(cy - sy));
        const int32_t alpha = flare_glare_alpha(dist);
        if (alpha > 0) {
            // Whatever texture the driver holds must not tint the glare.
            rdev.use_texture_prim(nullptr, 0);
            flare_draw_glare(0, 0, gfx_state.width, gfx_state.height,
                             sColour{255, 255, 255, uint8_t(alpha)});
        }
    }
}

void flare_draw_quad(int32_t x, int32_t y, int32_t w, int32_t h, sSurface* texture) {
    const sClip_rect& clip = gfx_state.clip;
    auto narrow = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    // The span ends on its last pixel, hence the - 1. The sum is made in 64 bits and then held to
    // the int32_t range.
    const int32_t x1 = narrow(int64_t(x) + w - 1), y1 = narrow(int64_t(y) + h - 1);
    if (x > clip.x1 || y > clip.y1 || x1 < clip.x0 || y1 < clip.y0) return;
    const int32_t X0 = std::max(x, clip.x0), Y0 = std::max(y, clip.y0);
    const int32_t X1 = std::min(x1, clip.x1), Y1 = std::min(y1, clip.y1);
    const sColour white{255, 255, 255, 255};
    const int32_t corners[4][2] = {{X0, Y0}, {X1, Y0}, {X1, Y1}, {X0, Y1}};
    sProjected_vertex v[4];
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t cx = corners[i][0], cy = corners[i][1];
        // Texture coordinates are measured on the unclipped span, so clipping cuts the picture
        // instead of squeezing it. A span from -16 to 15 cut at 0 starts at 16 * 65536 / 31 =
        // 33825.
        v[i] = vertex(cx, cy, flare_tex_coord(x, x1, cx), flare_tex_coord(y, y1, cy), white,
                      kFlareFlags);
    }
    rdev.use_texture_prim(texture, 0);
    rdev.poly3d_prim(4, v);
    rdev.use_texture_prim(nullptr, 0);
}

int32_t flare_tex_coord(int32_t a, int32_t b, int32_t c) {
    if (a == b) return 0;  // a one-pixel span has no run to divide
    const int64_t t = ((int64_t(c) - a) * 65536) / (int64_t(b) - a);
    // The far end would be 0x10000, one more than 16 bits hold, so it is pulled back to 0xFFFF.
    return t == 0x10000 ? 0xFFFF : int32_t(t);
}

// The corners may come in either order; they are sorted so that the quad keeps one winding.
void flare_draw_glare(int32_t x0, int32_t y0, int32_t x1, int32_t y1, sColour colour) {
    const int32_t lx = std::min(x0, x1), hx = std::max(x0, x1);
    const int32_t ly = std::min(y0, y1), hy = std::max(y0, y1);
    const int32_t flags = colour.alpha != 255 ? kFlareTranslucent : kFlareFlags;
    sProjected_vertex v[4] = {
        vertex(lx, ly, 0, 0, colour, flags), vertex(hx, ly, 0, 0, colour, flags),
        vertex(hx, hy, 0, 0, colour, flags), vertex(lx, hy, 0, 0, colour, flags)};
    rdev.poly3d_prim(4, v);
}

void flare_reset_for_tests() {
    for (sSurface*& t : flare_record.textures) {
        if (t) sur_free(t);
        t = nullptr;
    }
    // This also puts `loaded` back to 0, so the next set-up with kind 1 reads the files again.
    flare_record = sFlare_state{};
}
