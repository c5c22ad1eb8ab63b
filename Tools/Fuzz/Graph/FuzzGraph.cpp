// The graphics core's file readers: PCX and TARGA images (as a surface's file and drawn into a
// surface at an offset), surface files, fonts (loaded, drawn partly off the screen and measured),
// and the colour and inverse-colour files. The first byte picks the reader; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Include/sColour.h"
#include "Source/Base/block.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/font.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/image.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/sur_file.h"
#include "Source/Graph/surface.h"
#include "Tools/Fuzz/Replay/FuzzScratch.h"
#include "tests/support/MemoryDevice.h"

namespace {

// Built once, on the first input, and shared by the later ones, so what a reader leaves in the
// graphics state carries over to the next input.
struct sGraphics {
    fuzz::cScratch scratch;
    cMemoryDevice device;
    sFolder* folder = nullptr;
    // The order matters: the folder is defined after fileio_setup, and font_setup comes last
    // because it takes that folder.
    sGraphics() {
        block_setup();
        gfx_reset_for_tests();
        pal_setup();
        surf_setup();
        fileio_setup();
        folder = fileio_define_dir(scratch.Path().string().c_str(), nullptr);
        fuzz::Require(folder != nullptr);
        device.Install();
        fuzz::Require(font_setup(folder) == 1);
    }
};

// Takes the same image file down two paths: as the file behind an 8 by 8 surface, then through the
// load callback into a plain 12 by 12 one. The negative offset puts the image's start outside the
// target, so the drawing has to clip.
void LoadImage(sFolder* folder, const char* name, uint16_t flags) {
    sSurface* s = surf_create_from_file(flags, 8, 8, flags & kSurfTexture ? 2 : 0, 0, 256, folder,
                                        name, 1, 1);
    surf_free_file(s);
    sSurface* target = surf_create(0, 12, 12, 0, 0, 256, nullptr, nullptr);
    sImage_descriptor d{};
    d.folder = folder;
    std::snprintf(d.name, sizeof d.name, "%s", name);
    load_surface_callback_at(target, &d, 5, -3);
    surf_free(target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sGraphics graphics;
    if (size == 0) return 0;
    // The first byte gives both the reader and, in its top bit, the flags. 0x84 is 132, and 132 %
    // 6 is 0: a PCX read as a texture with alpha. 0x00 reads a PCX as keyed.
    const uint8_t mode = data[0] % 6;
    const uint16_t flags =
        data[0] & 0x80 ? uint16_t(kSurfTexture | kSurfAlpha) : uint16_t(kSurfKeyed);
    // Indexed by mode, so the order must match the cases of the switch below.
    static const char* const kNames[] = {"F.PCX",    "F.TGA",    "F.SUR",
                                         "fuzz.ufn", "COLS.FCD", "COLS.FPI"};
    graphics.scratch.Write(kNames[mode], data + 1, size - 1);
    sFolder* folder = graphics.folder;
    switch (mode) {
        case 0:
        case 1:
            LoadImage(folder, kNames[mode], flags);
            break;
        case 2:
            sur_free(sur_load(folder, kNames[mode], data[0] & 0x80 ? kSurfTexture : 0));
            break;
        case 3: {
            const sColour ink{1, 2, 3, 255};
            sFont_entry* entry = font_load(folder, "fuzz");
            // A refused font leaves nothing to select, draw or free.
            if (!entry) break;
            font_select("fuzz");
            // The literal is split because a hex escape takes every hex digit after it: "\x0CA"
            // would be one escape, not a form feed and an A.
            font_draw_text(
                "AB\xC8\r\x0C"
                "A",
                630, 470, &ink);
            // Made between the two draws, so text is drawn both before and after this call.
            glyph_cache_create(entry->font, kSurfKeyed, 1, 2);
            font_draw_text("ABBA\xC8", 3, 3, &ink);
            int32_t w, h;
            font_text_size("AB\xC8", &w, &h);
            // Frees the font under its name, as the next font input loads "fuzz" again.
            font_free("fuzz");
            break;
        }
        case 4:
            pal_load(folder, kNames[mode], 0, 255);
            break;
        default:
            pal_load_lookup(folder, kNames[mode]);
            break;
    }
    return 0;
}
