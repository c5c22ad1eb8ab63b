// Palettes and clippers.
#include "Platform/Direct3D/Internal.h"

namespace d3d_detail {

// The argb table starts as opaque black, so a texture lookup made before the first Fill still
// reads defined colours.
cPalette::cPalette(tShared s, uint32_t n) : shared(std::move(s)), size(n) {
    for (uint32_t& c : argb) c = 0xFF000000u;
}

HRESULT cPalette::QueryInterface(const GUID&, void** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}

uint32_t cPalette::AddRef() {
    return ++refs;
}

uint32_t cPalette::Release() {
    uint32_t left = --refs;
    // The count is copied to a local because the member is gone once the object has deleted
    // itself.
    if (left == 0) delete this;
    return left;
}

HRESULT cPalette::GetEntries(uint32_t, uint32_t first, uint32_t count, PALETTEENTRY* out) {
    D3D_ENTER("IDirectDrawPalette::GetEntries");
    // Testing first against size before subtracting keeps size - first from wrapping. With size
    // 256 and first 250, a count of 6 passes and 10 is refused.
    if (!out || first > size || count > size - first) return DDERR_INVALIDPARAMS;
    for (uint32_t i = 0; i < count; ++i) out[i] = entries[first + i];
    return DD_OK;
}

HRESULT cPalette::SetEntries(uint32_t, uint32_t first, uint32_t count, const PALETTEENTRY* in) {
    D3D_ENTER("IDirectDrawPalette::SetEntries");
    if (!shared->alive) return DDERR_INVALIDOBJECT;
    if (!in || first > size || count > size - first) return DDERR_INVALIDPARAMS;
    Fill(first, count, in);
    return DD_OK;
}

// Writes both tables together so that entries and argb never disagree. It checks no range itself,
// so the caller must have done so, as SetEntries does.
void cPalette::Fill(uint32_t first, uint32_t count, const PALETTEENTRY* in) {
    for (uint32_t i = 0; i < count; ++i) {
        const PALETTEENTRY& e = in[i];
        entries[first + i] = e;
        // Red 0x12, green 0x34 and blue 0x56 give 0xFF123456. The flags byte survives only in
        // entries.
        argb[first + i] =
            0xFF000000u | uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue;
    }
}

HRESULT cClipper::QueryInterface(const GUID&, void** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}

uint32_t cClipper::AddRef() {
    return ++refs;
}

uint32_t cClipper::Release() {
    uint32_t left = --refs;
    if (left == 0) delete this;
    return left;
}

HRESULT cClipper::GetHWnd(sWin_window** out) {
    D3D_ENTER("IDirectDrawClipper::GetHWnd");
    if (!out) return DDERR_INVALIDPARAMS;
    *out = window;
    return DD_OK;
}

HRESULT cClipper::SetHWnd(uint32_t, sWin_window* w) {
    D3D_ENTER("IDirectDrawClipper::SetHWnd");
    if (!shared->alive) return DDERR_INVALIDOBJECT;
    // A null window is accepted and clears the association.
    if (w && !win_is_window(w)) return DDERR_INVALIDPARAMS;
    window = w;
    return DD_OK;
}

}  // namespace d3d_detail
