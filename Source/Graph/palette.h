#pragma once
// Palettes: the engine's default palette (a grey ramp and a colour cube, the key colour never
// matched), one palette per surface sharing the default entries until its first change, the
// colour file that overwrites the default palette, its inverse colour table and the
// nearest-colour search.
#include <cstdint>

#include "Include/sColour.h"

struct sSurface;
struct sFolder;

// Entries use the sColour layout with a flag byte in place of alpha.
inline constexpr uint8_t kPalUsable = 0x1;  // usable on a palettised display
inline constexpr uint8_t kPalMatch = 0x2;   // takes part in matching of the default palette
inline constexpr int kPalEntries = 256;
inline constexpr int kPalInverseBytes = 32768;  // 5 bits a channel: red, green, blue

// The transparent entry: never chosen as a nearest colour.
inline constexpr uint8_t kKeyRed = 253;
inline constexpr uint8_t kKeyGreen = 7;
inline constexpr uint8_t kKeyBlue = 249;

struct sPalette {
    uint16_t count;
    sColour* entries;  // shared with the default palette until the first change
    uint8_t* inverse;  // default palette only; byte at (r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3)
    sSurface* owner;   // null for the default palette
    void* driver_palette;  // the driver's palette object, or null
};

sPalette* pal_default();

void pal_setup();   // the default palette: greys 10..29, 6 x 6 x 6 cube 30..245
void pal_tidyup();  // frees the inverse table
// Fatal "Palette intialised with too many colours" beyond 236 colours; greys from entry 10,
// the cube right behind them, red changing slowest.
void pal_build_cube(sPalette* palette, int32_t red_steps, int32_t green_steps, int32_t blue_steps,
                    int32_t greys);

sPalette* pal_new(sSurface* owner);  // shares the default entries; null when out of memory
void pal_free(sPalette* palette);    // null and the default palette: nothing
void pal_changed(sPalette* palette, int32_t first, int32_t count);
// Fatal "Attempt to set out of range palette entries" when the range leaves the palette.
void pal_set_entries(sSurface* surface, int32_t first, int32_t count, const sColour* colours);

// The colour file into default entries first..last: 1, or 0 when it cannot be opened (or the
// range is not within the palette). Loads the ".FPI" inverse table of the same base name.
int32_t pal_load(sFolder* folder, const char* name, int32_t first, int32_t last);
void pal_load_lookup(sFolder* folder, const char* name);

uint8_t palette_nearest(const sPalette* palette, const sColour* colour);
