// The Direct3D driver's pixel formats: the draw buffer's, and the best of what the device offers
// for each kind of texture.
#include <cstring>
#include <iterator>

#include "Source/Graph/Drivers/dxdisplay.h"
#include "Source/Graph/Drivers/dxvid.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/pixfmt.h"

// Chooses the pixel formats for surfaces. dxsurf_choose_formats reads the draw buffer's format and
// has the device list its texture formats; each usable one is scored for twelve slots, three
// surface kinds by four palette classes, and the lowest score keeps the slot. The results stay in
// dxformats, where dxsurf_set_format finds them, so choosing must succeed before surfaces are
// given formats. The listing is not repeated until dxsurf_forget_formats clears the results.
sDx_formats dxformats;

namespace {

// (lowest set bit, length of the run of set bits from there)
void channel(uint32_t mask, uint8_t* shift, uint8_t* bits) {
    *shift = 0;
    *bits = 0;
    // An absent channel keeps shift 0 and length 0; without this exit the search for a set bit
    // would not end properly.
    if (!mask) return;
    // A green mask of 0x07E0 gives shift 5 and length 6. Bits above the first gap are not counted.
    uint8_t s = 0;
    while (!(mask & (1u << s))) ++s;
    uint8_t n = 0;
    while (s + n < 32 && (mask & (1u << (s + n)))) ++n;
    *shift = s;
    *bits = n;
}

int32_t bit_count(uint32_t value) {
    return __builtin_popcount(value);
}

// Alpha is left out on purpose of the comparison, so a format with alpha can still match the draw
// buffer in colour.
bool same_rgb(const sPixel_layout& a, const sPixel_layout& b) {
    return a.red_shift == b.red_shift && a.red_bits == b.red_bits &&
           a.green_shift == b.green_shift && a.green_bits == b.green_bits &&
           a.blue_shift == b.blue_shift && a.blue_bits == b.blue_bits;
}

// 16-bit RGB: the layout, not the code, tells 565 from 555.
constexpr uint32_t kRgb16 = kPixfmtRgb565;
constexpr uint32_t kRgb16Keyed = kRgb16 | kDxFormatKeyed;
constexpr uint32_t kIndexed8Keyed = kPixfmtIndexed8 | kDxFormatKeyed;
constexpr uint32_t kAnyAlpha = kPixfmtAlphaBit | kPixfmtAlphaBits;
constexpr uint32_t kNoFit = 0xFFFFFFFFu;  // a score no offered format reaches

// Texture slots run kind by kind, each with one slot per palette class.
constexpr int32_t kPaletteClasses = 4;
// A slot number is kind * 4 + palette class, so slot 6 is kind 1, class 2. The kind codes must
// therefore stay within 0 to 2.
static_assert(kDxTextureSlots == 3 * kPaletteClasses);

// Preference lists by pixel kind, best first.
const uint32_t kRgbOpaque[] = {kRgb16, kPixfmtArgb1555, kPixfmtArgb4444, kPixfmtIndexed8};
// Entries are compared with the whole code, so the keyed flag matters: the same pixel format ranks
// higher here when the device can key it.
const uint32_t kRgbKeyed[] = {kRgb16Keyed, kPixfmtArgb1555, kPixfmtArgb4444,
                              kRgb16,      kIndexed8Keyed,  kPixfmtIndexed8};
const uint32_t kRgbAlpha[] = {kPixfmtArgb4444, kRgb16Keyed,    kPixfmtArgb1555,
                              kRgb16,          kIndexed8Keyed, kPixfmtIndexed8};
static_assert(std::size(kRgbKeyed) == std::size(kRgbAlpha));  // one count serves both
const uint32_t kRampOpaque[] = {kPixfmtIndexed8};
const uint32_t kRampOther[] = {kIndexed8Keyed, kPixfmtIndexed8};

// Lower is better, and kNoFit means unusable. The code may gain the keyed flag on the way, so
// callers must keep the changed code along with the score.
uint32_t score(uint32_t* code, const sPixel_layout& layout, int32_t kind) {
    if ((kind == kSurfKeyed || kind == kSurfAlpha) && !(*code & kAnyAlpha) &&
        (dxvid.features & kDxFeatureTransparentTextures))
        *code |= kDxFormatKeyed;
    // In copy-blend mode a texture must match the draw buffer in both code and layout. Just the
    // keyed flag may differ.
    if (gfx_state.flags & kDxModeCopyBlend) {
        const bool same = layout == dxformats.draw.layout &&
                          (*code & ~kDxFormatKeyed) == (dxformats.draw.code & ~kDxFormatKeyed);
        return same ? 0 : kNoFit;
    }
    const uint32_t* list;
    int32_t count;
    if (gfx_state.flags & kDxModeRamp) {
        list = kind == kSurfOpaque ? kRampOpaque : kRampOther;
        count =
            kind == kSurfOpaque ? int32_t(std::size(kRampOpaque)) : int32_t(std::size(kRampOther));
    } else {
        list = kind == kSurfOpaque ? kRgbOpaque : kind == kSurfKeyed ? kRgbKeyed : kRgbAlpha;
        count =
            kind == kSurfOpaque ? int32_t(std::size(kRgbOpaque)) : int32_t(std::size(kRgbKeyed));
    }
    // List position counts double and a differing colour layout adds one, so a match breaks ties
    // but never outranks preference. For an opaque texture on a 555 draw buffer, 555 scores 0 and
    // 565 scores 1, while kPixfmtArgb1555 scores at least 2.
    for (int32_t p = 0; p < count; ++p)
        if (list[p] == *code)
            return uint32_t(2 * p) + (same_rgb(layout, dxformats.draw.layout) ? 0 : 1);
    return kNoFit;
}

uint32_t best[kDxTextureSlots];

// Called by Direct3D for each format offered. It returns D3DENUMRET_OK even for a rejected format,
// because another value would end the listing early.
HRESULT enumerate_format(DDSURFACEDESC* offered, void*) {
    if (dxvid.texture_format_hook && !dxvid.texture_format_hook(offered)) return D3DENUMRET_OK;
    sPixel_layout layout{};
    const uint32_t code = dxsurf_convert_format(offered->ddpfPixelFormat, &layout);
    if (!code) return D3DENUMRET_OK;
    if ((code & kAnyAlpha) && !(gfx_state.capability_mask & kStateAlphaTextures))
        return D3DENUMRET_OK;
    for (int32_t slot = 0; slot < kDxTextureSlots; ++slot) {
        // Takes a fresh copy for each slot, so a keyed flag added for one kind does not carry over
        // to the next.
        uint32_t scored = code;
        const uint32_t s = score(&scored, layout, slot / kPaletteClasses);
        // The strict comparison lets the format offered first win a tie.
        if (s < best[slot]) {
            best[slot] = s;
            dxformats.slots[slot] = {scored, layout, offered->ddpfPixelFormat};
        }
    }
    return D3DENUMRET_OK;
}

// 0: up to 2 colours, 1: up to 4, 2: up to 16, 3: more.
int32_t palette_class(const sSurface* surface) {
    // A surface without a palette counts as 256 colours and lands in class 3; a palette of 5
    // colours lands in class 2.
    const int32_t n = surface->palette ? surface->palette->count : 256;
    return n <= 2 ? 0 : n <= 4 ? 1 : n <= 16 ? 2 : 3;
}

}  // namespace

// Returns 0 for a format the driver does not use. Indexed formats keep an all-zero layout, since
// they have no colour channels to describe.
uint32_t dxsurf_convert_format(const DDPIXELFORMAT& format, sPixel_layout* layout) {
    *layout = sPixel_layout{};
    const uint32_t f = format.dwFlags;
    if (!(f & DDPF_RGB)) return 0;
    if (f & (DDPF_ALPHA | DDPF_FOURCC | DDPF_PALETTEINDEXEDTO8 | DDPF_YUV | DDPF_ZBUFFER)) return 0;
    if (f & (DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 |
             DDPF_PALETTEINDEXED8)) {
        const uint32_t bits = format.dwRGBBitCount;
        if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return 0;
        return bits | kPixfmtIndexed;
    }
    if (format.dwRGBBitCount != 16) return 0;
    uint32_t code = kRgb16;
    // One bit in the alpha mask, such as 0x8000, means on-or-off alpha; a wider one, such as
    // 0xF000, means graded alpha.
    if (f & DDPF_ALPHAPIXELS)
        code |= bit_count(format.dwRGBAlphaBitMask) == 1 ? kPixfmtAlphaBit : kPixfmtAlphaBits;
    channel(format.dwRGBAlphaBitMask, &layout->alpha_shift, &layout->alpha_bits);
    channel(format.dwRBitMask, &layout->red_shift, &layout->red_bits);
    channel(format.dwGBitMask, &layout->green_shift, &layout->green_bits);
    channel(format.dwBBitMask, &layout->blue_shift, &layout->blue_bits);
    return code;
}

// Returns 1 on success and 0 if the draw buffer's format cannot be used; other failures return
// what dxvid_report gives.
int32_t dxsurf_choose_formats() {
    DDPIXELFORMAT draw;
    std::memset(&draw, 0, sizeof draw);
    draw.dwSize = sizeof draw;
    if (!dxvid_ok(dxdisp.target->GetPixelFormat(&draw)))
        return dxvid_report(1, "Unable to get draw buffer pixel format");
    sPixel_layout layout{};
    const uint32_t code = dxsurf_convert_format(draw, &layout);
    if (!code) return 0;
    dxformats.draw = {code, layout, draw};
    dxformats.keyed_draw = dxformats.draw;
    if (dxvid.features & kDxFeatureEmulatedKeyBlits) dxformats.keyed_draw.code |= kDxFormatKeyed;

    // The mark is set only once all slots are filled, so a failed attempt starts over with fresh
    // scores next time.
    if (!dxformats.enumerated) {
        for (uint32_t& b : best) b = kNoFit;
        if (!dxvid_ok(dxdisp.device->EnumTextureFormats(enumerate_format, nullptr)))
            return dxvid_report(1, "Enumerate texture formats failed");
        for (int32_t slot = 0; slot < kDxTextureSlots; ++slot)
            if (best[slot] == kNoFit)
                return dxvid_report(0, "Unable to find texture format type: %d", int(slot));
        dxformats.enumerated = 1;
    }
    // Capabilities are adjusted to the formats actually found: an indexed slot adds indexed
    // textures, keying needs a keyed flag or one-bit alpha, and alpha textures need graded alpha.
    uint32_t caps = gfx_state.device_caps;
    for (const sDx_format& slot : dxformats.slots)
        if (slot.code & kPixfmtIndexed) caps |= kDevCapIndexedTextures;
    if (!(dxformats.slots[kSurfKeyed * kPaletteClasses].code & (kDxFormatKeyed | kPixfmtAlphaBit)))
        caps &= ~kDevCapKeyedTextures;
    if (!(dxformats.slots[kSurfAlpha * kPaletteClasses].code & kPixfmtAlphaBits))
        caps &= ~kDevCapAlphaTextures;
    gfx_set_device_caps(caps);
    return 1;
}

// Also clears the enumerated mark, so the next choice asks the device again instead of reusing
// formats from an earlier one.
void dxsurf_forget_formats() {
    dxformats = sDx_formats{};
}

int32_t dxsurf_set_format(sSurface* surface, sDx_surface* record) {
    const int32_t kind = surface->flags & kSurfKindMask;
    const sDx_format* chosen;
    // The screen is tested first, so it takes the draw buffer's format whatever its kind flags
    // say.
    if (surface == &dxdisp.screen)
        chosen = &dxformats.draw;
    else if (dxsurf_is_texture(surface))
        chosen = &dxformats.slots[(kind & 3) * kPaletteClasses + palette_class(surface)];
    else
        chosen = kind == kSurfOpaque  ? &dxformats.draw
                 : kind == kSurfKeyed ? &dxformats.keyed_draw
                                      : &dxformats.slots[0];
    // The code and layout go to the engine's surface, while the Direct3D description goes to the
    // driver record. Both come from the same entry and must stay in step.
    surface->format_code = chosen->code;
    surface->layout = chosen->layout;
    record->format = chosen->format;
    // A layout with no pixel handlers has no rows to lock through: the caller refuses it.
    return select_pixel_handlers(surface, &record->rows);
}
