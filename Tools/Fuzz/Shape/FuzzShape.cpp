// libFuzzer entry over the shape readers: the first byte picks the reader (0 text shape, 1
// binary shape, 2 texture list), the rest is the file. A texture list is read for a small
// textured shape that uses its ids 1 and 2. A fatal error of a reader counts as handled.
#include <cstdint>
#include <cstring>

#include "Source/Base/block.h"
#include "Source/Base/stop.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/palette.h"
#include "Source/World/shape.h"
#include "Source/World/shape_texture.h"
#include "Tools/Fuzz/Replay/FuzzScratch.h"

namespace {

struct sStopped {};

[[noreturn]] void ThrowOnStop(int, const char*) {
    throw sStopped{};
}

void QuietBox(const char*, const char*) {}

// Polygons with texture ids 1 and 2.
constexpr char kTextured[] =
    "2 FSTShape 1 10 4 0 0 0 2000 0 0 0 0 2000 0 2000 0 2 105 3 0 1 2 205 4 0 1 2 3\n";

struct sShapes {
    fuzz::cScratch scratch;
    sShapes() {
        block_setup();
        pal_setup();
        fileio_setup();
        stop_set_exit_hook(ThrowOnStop);
        stop_set_message_box_routine(QuietBox);
        scratch.Write("F.FSD", reinterpret_cast<const uint8_t*>(kTextured), std::strlen(kTextured));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sShapes shapes;
    if (size < 1) return 0;
    try {
        setup_shape(shapes.scratch.Path().string().c_str());
        switch (data[0] % 3) {
            case 0:
                shape_free(shape_read(data + 1, size - 1, "F.FSD", false));
                break;
            case 1:
                shape_free(shape_read(data + 1, size - 1, "F.FSB", true));
                break;
            default:
                shapes.scratch.Write("F.FTI", data + 1, size - 1);
                shape_free(shape_get("F.FSD"));
                break;
        }
    } catch (const sStopped&) {
        stop_reset_for_tests();
    }
    shape_tidyup();
    return 0;
}
