#pragma once
// A graphics core on the in-memory device with a temporary data folder, for the image, surface
// file and font tests: files written by the data kit are read back through the engine's
// readers and compared pixel for pixel.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/sColour.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/image.h"
#include "Source/Graph/palette.h"
#include "Source/Graph/surface.h"
#include "Source/FileIO/fileio.h"
#include "Source/Base/stop.h"
#include "tests/Source/Graph/SurfaceStart.h"
#include "tests/support/MemoryDevice.h"
#include "tests/support/TempDir.h"

// The surface kinds the memory device stores differently: RGB 565, keyed RGB 565, ARGB 4444
// with alpha, keyed ARGB 1555 (keyed textures), and 8-bit palette indices.
struct sPixelFormatCase {
    const char* name;
    uint16_t flags;
    bool indexed;
};
inline void PrintTo(const sPixelFormatCase& c, std::ostream* os) {
    *os << c.name;
}
inline const sPixelFormatCase kPixelFormatCases[] = {
    {"Rgb565", kSurfOpaque, false},  {"KeyedRgb565", kSurfKeyed, false},
    {"Argb4444", kSurfAlpha, false}, {"KeyedArgb1555", kSurfKeyed | kSurfTexture, false},
    {"Indexed8", kSurfOpaque, true},
};

class ImageFixture : public TempDirTest {
  protected:
    void SetUp() override {
        StartSurfaces();
        fileio_setup();
        mFolder = fileio_define_dir(mTemp.Path().string().c_str(), nullptr);
        ASSERT_NE(mFolder, nullptr);
        debug_log_clear();
    }
    void TearDown() override {
        surf_free_all();
        fileio_tidyup();
        pal_tidyup();
        gfx_reset_for_tests();
    }

    void Install(bool indexed = false) {
        mDevice.indexedSurfaces = indexed;
        mDevice.Install();
    }

    void Write(const std::string& name, const std::string& bytes) { mTemp.Write(name, bytes); }

    // What a colour becomes when stored in the surface and read back.
    static sColour Through(const sSurface* s, sColour c) {
        sColour out;
        s->pixel_to_colour(s, s->colour_to_pixel(s, &c), &out);
        return out;
    }

    bool Logged(const std::string& text) const {
        for (const sDebug_log_line& line : debug_log_recent()) {
            if (line.text.find(text) != std::string::npos) return true;
        }
        return false;
    }

    sFolder* mFolder = nullptr;
    cMemoryDevice mDevice;
};

inline uint32_t Argb(const sColour& c) {
    return ColourToArgb(c);
}
