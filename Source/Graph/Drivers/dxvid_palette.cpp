// The Direct3D driver's DirectDraw palettes: the display palette of a palettised mode, the one
// texture palette that indexed surfaces share on a palettised device, the palettes of their own
// that they take elsewhere, and the hand-back of the system's colours while the program is
// inactive.
#include <cstring>

#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/Drivers/dxvid.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/rdev.h"
#include "Source/Base/engine_list.h"

sDx_palettes ddpal;

namespace {

constexpr uint32_t kCreateFlags = DDPCAPS_8BIT | DDPCAPS_INITIALIZE | DDPCAPS_ALLOW256;

bool in_range(int32_t first, int32_t count) {
    return first >= 0 && count > 0 && first <= kPalEntries && count <= kPalEntries - first;
}

IDirectDrawPalette* display() {
    return static_cast<IDirectDrawPalette*>(pal_default()->driver_palette);
}

PALETTEENTRY entry(const sColour& colour, uint8_t flags) {
    return PALETTEENTRY{colour.red, colour.green, colour.blue, flags};
}

// Textures index the default palette; the entries the rasteriser may not use stay reserved.
void texture_entries(int32_t first, int32_t count, PALETTEENTRY* out) {
    const sColour* colours = pal_default()->entries;
    for (int32_t n = 0; n < count; ++n) {
        const sColour& c = colours[first + n];
        out[n] = entry(c, (c.alpha & kPalUsable) ? 0 : kDdpalReserved);
    }
}

// A surface palette's own colours; the key colour is reserved so it is never drawn.
void own_entries(const sPalette* palette, int32_t first, int32_t count, PALETTEENTRY* out) {
    for (int32_t n = 0; n < count; ++n) {
        const int32_t i = first + n;
        if (!palette->entries || i >= palette->count) {
            out[n] = PALETTEENTRY{0, 0, 0, 0};
            continue;
        }
        const sColour& c = palette->entries[i];
        const bool key = c.red == kKeyRed && c.green == kKeyGreen && c.blue == kKeyBlue;
        out[n] = entry(c, key ? kDdpalReserved : 0);
    }
}

int32_t new_palette(sPalette*) {
    return 1;
}

void free_palette(sPalette*) {}

}  // namespace

bool ddpal_palettised_device() {
    return (gfx_state.device_caps & kDevCapRamp) && !(gfx_state.device_caps & kDevCapNotPalettised);
}

void ddpal_display_entries(int32_t first, int32_t count, PALETTEENTRY* out) {
    if (!in_range(first, count)) return;
    const bool full = (gfx_state.flags & kModeFullScreen) != 0;
    // A window shares the hardware palette with the system's 20 static colours.
    const int32_t low = full ? 1 : 10;
    const int32_t high = full ? 254 : 245;
    const sColour* colours = pal_default()->entries;
    for (int32_t n = 0; n < count; ++n) {
        const int32_t i = first + n;
        if (i < low || i > high) {
            out[n] = dxdisp.system_palette[i];
            out[n].peFlags = kDdpalSystemEntry;
        } else {
            out[n] = entry(colours[i], kDdpalOwnEntry);
        }
    }
}

int32_t ddpal_create_display() {
    ddpal_release_display();
    if (!(gfx_state.flags & kModePalettised)) return 1;
    ddpal_display_entries(0, kPalEntries, ddpal.shown);
    IDirectDrawPalette* palette = nullptr;
    if (!dxvid_ok(dxvid.ddraw->CreatePalette(kCreateFlags, ddpal.shown, &palette, nullptr)))
        return 0;
    pal_default()->driver_palette = palette;
    return 1;
}

void ddpal_release_display() {
    IDirectDrawPalette* palette = display();
    if (!palette) return;
    dxvid_ok(palette->SetEntries(0, 0, kPalEntries, dxdisp.system_palette));
    palette->Release();
    pal_default()->driver_palette = nullptr;
}

int32_t ddpal_entries_setup() {
    rdev.new_palette_prim = new_palette;
    rdev.free_palette_prim = free_palette;
    rdev.palette_changed_prim = ddpal_changed;
    ddpal_texture_free();
    if (!ddpal_palettised_device()) return 1;
    PALETTEENTRY entries[kPalEntries];
    texture_entries(0, kPalEntries, entries);
    if (!dxvid_ok(dxvid.ddraw->CreatePalette(kCreateFlags, entries, &ddpal.texture, nullptr))) {
        ddpal.texture = nullptr;
        return 0;
    }
    return 1;
}

void ddpal_texture_free() {
    if (!ddpal.texture) return;
    // Sharers hold the pointer without a reference of their own: they must not outlive it.
    // The rebuild of the render-state level gives them the next texture palette.
    if (sList_node* list = surf_list()) {
        for (sList_node* node = list->next; node != list; node = node->next) {
            auto* surface = static_cast<sSurface*>(node->data);
            if (!surface->palette || surface->palette->driver_palette != ddpal.texture) continue;
            if (surface->driver_data) dxsurf_set_palette(surface, nullptr);
            surface->palette->driver_palette = nullptr;
        }
    }
    ddpal.texture->Release();
    ddpal.texture = nullptr;
}

void ddpal_texture_entries(int32_t first, int32_t count) {
    if (!ddpal.texture || !in_range(first, count)) return;
    PALETTEENTRY entries[kPalEntries];
    texture_entries(first, count, entries);
    dxvid_ok(ddpal.texture->SetEntries(0, uint32_t(first), uint32_t(count), entries));
}

int32_t ddpal_new(sPalette* palette) {
    if (!palette || palette == pal_default()) return 0;
    ddpal_free(palette);
    if (ddpal_palettised_device()) {
        palette->driver_palette = ddpal.texture;
        return ddpal.texture != nullptr;
    }
    PALETTEENTRY entries[kPalEntries];
    own_entries(palette, 0, kPalEntries, entries);
    IDirectDrawPalette* object = nullptr;
    if (!dxvid_ok(dxvid.ddraw->CreatePalette(kCreateFlags, entries, &object, nullptr))) return 0;
    palette->driver_palette = object;
    return 1;
}

void ddpal_free(sPalette* palette) {
    // The display palette belongs to the display-mode level, never to a surface.
    if (!palette || palette == pal_default()) return;
    auto* object = static_cast<IDirectDrawPalette*>(palette->driver_palette);
    palette->driver_palette = nullptr;
    if (object && object != ddpal.texture) object->Release();
}

void ddpal_changed(sPalette* palette, int32_t first, int32_t count) {
    if (!palette || !in_range(first, count)) return;
    if (palette == pal_default()) {
        if (!(gfx_state.device_caps & kDevCapRamp)) return;
        // With -FP textures keep palettes of their own; only the display follows.
        const bool shared = !(gfx_state.device_caps & kDevCapNotPalettised);
        if (IDirectDrawPalette* shown = display()) {
            ddpal_display_entries(first, count, ddpal.shown + first);
            dxvid_ok(shown->SetEntries(0, uint32_t(first), uint32_t(count), ddpal.shown + first));
            if (shared) ddpal_texture_entries(first, count);
            // The device built its colour ramps from the old colours.
            dxvid_palette_rebuild();
        } else if (shared) {
            ddpal_texture_entries(first, count);
            dxsurf_texture_tidyup();
            dxsurf_texture_setup();
        }
        return;
    }
    if (ddpal_palettised_device()) return;
    auto* own = static_cast<IDirectDrawPalette*>(palette->driver_palette);
    if (!own || own == ddpal.texture) return;
    PALETTEENTRY entries[kPalEntries];
    own_entries(palette, first, count, entries);
    dxvid_ok(own->SetEntries(0, uint32_t(first), uint32_t(count), entries));
}

void ddpal_deactivate() {
    IDirectDrawPalette* shown = display();
    if (!shown || !ddpal.texture) return;
    PALETTEENTRY read[kPalEntries];
    if (dxvid_ok(shown->GetEntries(0, 0, kPalEntries, read)))
        std::memcpy(ddpal.shown, read, sizeof ddpal.shown);
    // Other programs draw with the system's static colours; ours stay in between.
    PALETTEENTRY handed[kPalEntries];
    std::memcpy(handed, dxdisp.system_palette, sizeof handed);
    std::memcpy(handed + 10, ddpal.shown + 10, sizeof(PALETTEENTRY) * 236);
    dxvid_ok(shown->SetEntries(0, 0, kPalEntries, handed));
}

void ddpal_activate() {
    IDirectDrawPalette* shown = display();
    if (!shown || !ddpal.texture) return;
    dxvid_ok(shown->SetEntries(0, 0, kPalEntries, ddpal.shown));
}
