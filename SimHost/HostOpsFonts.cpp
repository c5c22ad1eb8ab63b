// Host operations: fonts and text drawing.
#include "SimHost/SimHost.h"

// ---- Pending: fonts, text drawing and the glyph cache ---------------------------------------
// Their engine routines are not written yet: nothing is drawn, sizes and widths are 0, no font
// is loaded.

void SimHost::DrawText(const char*, int32_t, int32_t, sColour) {}

void SimHost::GetTextSize(const char*, int32_t* width, int32_t* height) {
    if (width) *width = 0;
    if (height) *height = 0;
}

void SimHost::SelectFont(const char*) {}
sFont* SimHost::GetCurrentFont() {
    return nullptr;
}

void SimHost::GetTextExtent(const char* text, int32_t* width, int32_t* height) {
    GetTextSize(text, width, height);
}

int32_t SimHost::DrawBitmapText(int32_t x, int32_t, const char*, sColour) {
    return x;
}
int32_t SimHost::GetCharWidth(int32_t) {
    return 0;
}
void SimHost::FreeFont(const char*) {}
void SimHost::SetupFonts(sFolder*) {}
sFont* SimHost::LoadFont(sFolder*, const char*) {
    return nullptr;
}
int32_t SimHost::CreateGlyphCache(sFont*, uint32_t, int32_t, int32_t) {
    return -1;
}
