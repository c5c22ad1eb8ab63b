// The default palette, surface palettes with copy-on-write entries and nearest-colour search.
#include "Source/Graph/palette.h"

#include <cstring>

#include "Source/Graph/gfx.h"
#include "Source/Graph/rdev.h"
#include "Source/Graph/surface.h"
#include "Source/Base/block.h"
#include "Source/Core/engine_lock.h"
#include "Source/Base/stop.h"

namespace {

// Holds the default palette, gives each surface a palette that borrows its entries, and finds the
// entry closest to a colour. The default entries are built by pal_setup and changed in place, so
// palettes still sharing them see the change, while pal_set_entries gives a surface palette its
// own array on its first write. Changes are reported to the driver through pal_changed. The search
// uses the inverse table of the default palette when one is loaded.
constexpr int kFirstGrey = 10;
constexpr int kCubeColours = 236;  // entries 10..245: the rest are the display's own colours

sColour default_entries[kPalEntries];
sPalette default_palette = {kPalEntries, default_entries, nullptr, nullptr, nullptr};

// Step k of n evenly from 0 to 255; a single step is 0.
uint8_t ramp(int32_t k, int32_t n) {
    // Six steps give 0, 51, 102, 153, 204 and 255.
    return uint8_t(n > 1 ? k * 255 / (n - 1) : 0);
}

bool is_key(const sColour& c) {
    return c.red == kKeyRed && c.green == kKeyGreen && c.blue == kKeyBlue;
}

int32_t distance(const sColour& a, const sColour& b) {
    int32_t r = int32_t(a.red) - b.red, g = int32_t(a.green) - b.green,
            bl = int32_t(a.blue) - b.blue;
    // The squared distance orders colours just as the true one would, so no root is needed.
    return r * r + g * g + bl * bl;
}

// The first entry of first..last with the smallest distance; 0 when none qualifies.
uint8_t search(const sColour* entries, int first, int last, uint8_t need_flags,
               const sColour& colour) {
    int32_t best = 195076;  // above any real distance (3 x 255 x 255)
    uint8_t index = 0;
    for (int i = first; i <= last; ++i) {
        const sColour& e = entries[i];
        // One matching flag bit is enough, and need_flags of 0 admits entries whatever their alpha
        // byte.
        if (need_flags && (e.alpha & need_flags) == 0) continue;
        if (is_key(e)) continue;
        int32_t d = distance(e, colour);
        // The strict comparison keeps the lowest index among equally close entries.
        if (d < best) {
            best = d;
            index = uint8_t(i);
            if (d == 0) break;
        }
    }
    return index;
}

}  // namespace

sPalette* pal_default() {
    return &default_palette;
}

void pal_build_cube(sPalette* palette, int32_t red_steps, int32_t green_steps, int32_t blue_steps,
                    int32_t greys) {
    // Negative counts make nothing, so they cannot hide a cube that runs off the palette.
    if (red_steps < 0) red_steps = 0;
    if (green_steps < 0) green_steps = 0;
    if (blue_steps < 0) blue_steps = 0;
    if (greys < 0) greys = 0;
    int64_t cube = int64_t(red_steps) * green_steps * blue_steps;
    // The default of 20 greys and 6 x 6 x 6 = 216 cube colours fills the 236 places exactly.
    if (greys + cube > kCubeColours) stop("Palette intialised with too many colours");
    sColour* e = palette->entries;
    for (int32_t i = 0; i < greys; ++i) {
        uint8_t v = ramp(i, greys);
        // An alpha of 255 sets every flag bit, so built entries are open to matching in
        // palette_nearest.
        e[kFirstGrey + i] = sColour{v, v, v, 255};
    }
    int index = kFirstGrey + greys;
    for (int32_t r = 0; r < red_steps; ++r) {
        for (int32_t g = 0; g < green_steps; ++g) {
            for (int32_t b = 0; b < blue_steps; ++b) {
                // In the default cube the index is 30 + 36 r + 6 g + b, so pure red (5, 0, 0)
                // lands at 210.
                e[index++] =
                    sColour{ramp(b, blue_steps), ramp(g, green_steps), ramp(r, red_steps), 255};
            }
        }
    }
}

void pal_setup() {
    ENGINE_LOCKED();
    default_palette.count = kPalEntries;
    // Entries outside the ramp and cube keep flags of 0, which excludes them from flagged
    // searches.
    std::memset(default_entries, 0, sizeof default_entries);
    pal_build_cube(&default_palette, 6, 6, 6, 20);
}

void pal_tidyup() {
    ENGINE_LOCKED();
    if (default_palette.inverse) block_free(default_palette.inverse, kPalInverseBytes);
    default_palette.inverse = nullptr;
}

// The block starts zeroed, so inverse and driver_palette are null when the driver is called.
sPalette* pal_new(sSurface* owner) {
    auto* palette = static_cast<sPalette*>(block_calloc(sizeof(sPalette)));
    if (!palette) return nullptr;
    palette->count = kPalEntries;
    palette->entries = default_palette.entries;
    palette->owner = owner;
    rdev.new_palette_prim(palette);
    return palette;
}

void pal_free(sPalette* palette) {
    if (!palette || palette == &default_palette) return;
    rdev.free_palette_prim(palette);
    // Borrowed entries belong to the default palette and must not be freed here.
    if (palette->entries && palette->entries != default_palette.entries) {
        block_free(palette->entries, sizeof(sColour) * palette->count);
    }
    block_free(palette, sizeof(sPalette));
}

void pal_changed(sPalette* palette, int32_t first, int32_t count) {
    if (rdev.palette_changed_prim) rdev.palette_changed_prim(palette, first, count);
    // Textures need a second call for the surface itself.
    if (palette->owner && (palette->owner->flags & kSurfTexture)) {
        rdev.surface_palette_prim(palette->owner, first, count);
    }
}

void pal_set_entries(sSurface* surface, int32_t first, int32_t count, const sColour* colours) {
    ENGINE_LOCKED();
    if (!surface) return;
    sPalette* palette = surface->palette;
    // The sum is taken in 64 bits so that a large count cannot wrap past the check. A first equal
    // to the palette's count is fatal even when count is 0.
    if (first < 0 || count < 0 || first >= palette->count ||
        int64_t(first) + count > palette->count) {
        stop("Attempt to set out of range palette entries");
    }
    // The first write to a surface palette copies the whole array, so entries outside the range
    // keep their colours and the default palette is unaffected.
    if (palette != &default_palette &&
        (!palette->entries || palette->entries == default_palette.entries)) {
        auto* own = static_cast<sColour*>(block_alloc(sizeof(sColour) * palette->count));
        if (!own) stop("Unable to create palette");
        if (palette->entries)
            std::memcpy(own, palette->entries, sizeof(sColour) * palette->count);
        else
            std::memset(own, 0, sizeof(sColour) * palette->count);
        palette->entries = own;
    }
    std::memcpy(palette->entries + first, colours, sizeof(sColour) * count);
    pal_changed(palette, first, count);
}

uint8_t palette_nearest(const sPalette* palette, const sColour* colour) {
    if (palette == &default_palette) {
        if (palette->inverse) {
            // Five bits a channel make the index: (255, 128, 0) reads 31 x 1024 + 16 x 32 + 0 =
            // 32256.
            return palette->inverse[(colour->red >> 3) * 1024 + (colour->green >> 3) * 32 +
                                    (colour->blue >> 3)];
        }
        // Full screen owns the whole hardware palette but its first and last entry.
        bool full = (gfx_state.flags & kModeFullScreen) != 0;
        return search(palette->entries, full ? 1 : 10, full ? 254 : 245, kPalMatch, *colour);
    }
    // A palettised display shows one hardware palette: match against it.
    if ((gfx_state.device_caps & kDevCapRamp) && !(gfx_state.device_caps & kDevCapNotPalettised)) {
        // The index returned refers to the default palette here, not to the one passed in.
        return search(default_palette.entries, 0, kPalEntries - 1, kPalUsable, *colour);
    }
    int last = (palette->count < kPalEntries ? palette->count : kPalEntries) - 1;
    if (!palette->entries || last < 0) return 0;
    // A surface's own entries are searched without regard to flags; the limit of 256 above keeps
    // the index within a byte.
    return search(palette->entries, 0, last, 0, *colour);
}
