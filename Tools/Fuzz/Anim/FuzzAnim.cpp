// libFuzzer entry over the ".FKF" reader: the input is the file, read for a shape of one box
// (24 points, 6 polygons). What is read is evaluated at a few times, turned into parts and
// freed. A fatal error of the reader counts as handled.
#include <cstdint>
#include <cstring>

#include "Source/Base/block.h"
#include "Source/Base/engine_list.h"
#include "Source/Base/stop.h"
#include "Source/Graph/fixmath.h"
#include "Source/World/anim.h"
#include "Source/World/shape.h"

namespace {

struct sStopped {};

[[noreturn]] void ThrowOnStop(int, const char*) {
    throw sStopped{};
}

void QuietBox(const char*, const char*) {}

constexpr char kBox[] =
    "2 FSTShape 1 100 24\n"
    "0 0 0 100 0 0 100 100 0 0 100 0 0 0 100 100 0 100 100 100 100 0 100 100\n"
    "0 0 0 100 0 0 100 100 0 0 100 0 0 0 100 100 0 100 100 100 100 0 100 100\n"
    "0 0 0 100 0 0 100 100 0 0 100 0 0 0 100 100 0 100 100 100 100 0 100 100\n"
    "6 1 4 0 1 2 3 1 4 4 5 6 7 1 4 8 9 10 11 1 4 12 13 14 15 1 4 16 17 18 19 1 4 20 21 22 23\n";

struct sAnims {
    sShape_def* shape = nullptr;
    sAnims() {
        block_setup();
        trig_setup();
        stop_set_exit_hook(ThrowOnStop);
        stop_set_message_box_routine(QuietBox);
        shape =
            shape_read(reinterpret_cast<const uint8_t*>(kBox), std::strlen(kBox), "BOX.FSD", false);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static sAnims anims;
    try {
        sAnim_node* root = anim_read(anims.shape, data, size, "F.FKF");
        for (int32_t t : {0, 5, 17, -3, 123456789}) anim_evaluate(root, t);
        sList_node* parts = anim_make_parts(root, nullptr);
        while (void* p = list_pop(parts)) {
            shape_free_subset(static_cast<sAnim_part*>(p)->level);
            delete static_cast<sAnim_part*>(p);
        }
        list_destroy(parts);
        anim_free(root);
    } catch (const sStopped&) {
        stop_reset_for_tests();
    }
    matrix_stack_reset();
    return 0;
}
