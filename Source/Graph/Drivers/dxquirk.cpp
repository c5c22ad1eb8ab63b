// Card workarounds chosen with -FD: corrections to what some display cards report about
// themselves, applied before the capability analysis and the texture-format choice see it.
#include <cstddef>

#include "Source/Graph/Drivers/dxvid.h"
#include "Source/Graph/gfx.h"
#include "Platform/NoCase.h"

namespace {

bool hardware(const sDxvid_state* s) {
    return s->hw_desc.dwFlags != 0;
}

void quirk_3dfx(uint32_t, sDxvid_state* s) {
    if (s->has_driver_guid && hardware(s))
        s->hw_desc.dpcTriCaps.dwSrcBlendCaps &= ~D3DPBLENDCAPS_BOTHSRCALPHA;
}

void quirk_ati(uint32_t, sDxvid_state* s) {
    if (s->has_driver_guid || !hardware(s)) return;
    s->hw_desc.dpcTriCaps.dwTextureFilterCaps &=
        ~(D3DPTFILTERCAPS_MIPNEAREST | D3DPTFILTERCAPS_LINEARMIPNEAREST |
          D3DPTFILTERCAPS_LINEARMIPLINEAR);
    s->hw_desc.dpcTriCaps.dwTextureBlendCaps &= ~D3DPTBLENDCAPS_DECAL;
}

int32_t ati_texture_format(DDSURFACEDESC* format) {
    // These cards offer alpha formats without saying they have alpha.
    if (format->ddpfPixelFormat.dwRGBAlphaBitMask != 0)
        format->ddpfPixelFormat.dwFlags |= DDPF_ALPHAPIXELS;
    return 1;
}

void quirk_matrox(uint32_t, sDxvid_state*) {
    gfx_set_minimum_texture_size(8);
}

void quirk_rendition(uint32_t, sDxvid_state* s) {
    if (!s->has_driver_guid && hardware(s))
        s->hw_desc.dpcTriCaps.dwTextureBlendCaps &= ~D3DPTBLENDCAPS_DECAL;
}

void quirk_s3riva128(uint32_t, sDxvid_state* s) {
    if (s->has_driver_guid || !hardware(s)) return;
    s->hw_desc.dpcTriCaps.dwSrcBlendCaps = D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA;
    s->hw_desc.dpcTriCaps.dwDestBlendCaps = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_INVSRCALPHA;
}

struct sCard {
    const char* name;
    tDxvid_caps_hook hook;  // null: the card needs nothing
};
// Tried in this order; the first name the text starts with decides.
constexpr sCard kCards[] = {
    {"3DFX", quirk_3dfx},           {"3DLABS", nullptr}, {"ATI", quirk_ati},
    {"MATROX", quirk_matrox},       {"PVR", nullptr},    {"RENDITION", quirk_rendition},
    {"S3RIVA128", quirk_s3riva128},
};

// The length of name when text starts with it (any case), else 0.
size_t starts_with(const char* text, const char* name) {
    const std::string_view wanted = name;
    return nocase_starts(text, wanted) ? wanted.size() : 0;
}

}  // namespace

int32_t dxvid_card_quirk(const char* text) {
    if (!text) return 0;
    for (const sCard& card : kCards) {
        size_t length = starts_with(text, card.name);
        if (length == 0) continue;
        // Whatever follows the name (a board number) changes nothing.
        if (!card.hook) return 0;
        dxvid.caps_hook = card.hook;
        if (card.hook == quirk_ati) dxvid.texture_format_hook = ati_texture_format;
        return 1;
    }
    return 0;
}
