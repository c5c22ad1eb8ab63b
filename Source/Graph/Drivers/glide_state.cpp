/*
 * Keeps the board's render state in step with what the engine asks for, through a copy in
 * glide_state. Engine requests arrive as render values, state bits and filters; they are turned
 * into board settings, compared with the copy and mostly sent only when they differ. Which engine
 * bits are on is kept apart, in gfx_state.applied_bits. The copy is right only while the window
 * lives, so after a reopening glide_send_all sends it without comparing. glide_state_clear has to
 * run before the first use, since its -1 values make the first combine and blend settings go out.
 */
#include "Source/Graph/Drivers/glide_state.h"

#include "Platform/Glide.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/rdev.h"

sGlide_state glide_state;

namespace {

// The fields stand in the argument order of grColorCombine and grAlphaCombine.
struct sCombine {
    int32_t function, factor, local, other, invert;
};
constexpr sCombine kColourSets[3] = {{1, 8, 0, 2, 0}, {3, 8, 1, 1, 0}, {3, 1, 0, 1, 0}};
constexpr sCombine kAlphaSets[4] = {
    {0, 0, 1, 2, 0}, {2, 8, 0, 2, 0}, {3, 8, 1, 1, 0}, {3, 3, 0, 1, 0}};

constexpr uint32_t kBitDither = 0x8;
constexpr uint32_t kBitDepthTest = 0x100;
constexpr uint32_t kBitDepthAlways = 0x200;

// With blending on, the result is source times alpha plus destination times one minus alpha: at
// alpha 0.25, source 200 over 100 gives 125. With it off, the source replaces the destination.
void send_blend(int32_t blend) {
    if (blend)
        grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE,
                             GR_BLEND_ZERO);
    else
        grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
}

// The index is not checked here. glide_colour_set refuses sets outside 0..2, and glide_send_all
// replaces -1 first.
void send_colour_set(int32_t set) {
    const sCombine& c = kColourSets[set];
    grColorCombine(c.function, c.factor, c.local, c.other, c.invert);
}

void send_alpha_set(int32_t set) {
    const sCombine& c = kAlphaSets[set];
    grAlphaCombine(c.function, c.factor, c.local, c.other, c.invert);
}

int32_t board_filter(int32_t engine) {
    return engine == kFilterLinear ? 1 : 0;
}

}  // namespace

void glide_state_clear() {
    glide_state = sGlide_state{};
    glide_state.colour_set = -1;
    glide_state.alpha_set = -1;
    glide_state.blend = -1;
    glide_state.fog_colour = 0xFFFFFFFFu;
    glide_state.colour_mask = 1;
    glide_state.depth_function = GR_CMP_GEQUAL;
    glide_state.min_filter = glide_state.mag_filter = 1;
    // A valid volume to start from, so depths can be converted before the engine gives one. By the
    // header's end values, c is about 131068 and f about 65535: depth 1 gives 65533 and depth 2
    // gives -1.
    glide_state.depth = glide_depth_constants(1, 2);
}

void glide_colour_set(int32_t set) {
    if (set < 0 || set > 2 || glide_state.colour_set == set) return;
    glide_state.colour_set = set;
    send_colour_set(set);
}

void glide_alpha_set(int32_t set) {
    if (set < 0 || set > 3) return;
    glide_state.alpha_set = set;
    send_alpha_set(set);
    // Sets 1 to 3 share one blend, so going from 1 to 3 sends no blend while going from 0 to 1
    // does.
    int32_t blend = set ? 1 : 0;
    if (glide_state.blend != blend) {
        glide_state.blend = blend;
        send_blend(blend);
    }
}

void glide_fog_mode(int32_t mode) {
    if (glide_state.fog_mode == mode) return;
    glide_state.fog_mode = mode;
    grFogMode(mode);
}

void glide_depth_mask(int32_t on) {
    // Any nonzero value becomes 1, so the comparison with the copy is exact.
    on = on ? 1 : 0;
    if (glide_state.depth_mask == on) return;
    glide_state.depth_mask = on;
    grDepthMask(on);
}

void glide_colour_mask(int32_t on) {
    on = on ? 1 : 0;
    if (glide_state.colour_mask == on) return;
    glide_state.colour_mask = on;
    // The second argument keeps alpha writes off in both cases.
    grColorMask(on, 0);
}

void glide_send_all() {
    sGlide_state& s = glide_state;
    grColorMask(s.colour_mask, 0);
    grDepthBufferMode(s.depth_mode);
    if (s.depth_mode == GR_DEPTHBUFFER_ZBUFFER) {
        // Depth writes are turned on again here even if the copy had them off, and the copy
        // follows.
        s.depth_mask = 1;
        grDepthMask(1);
        grDepthBufferFunction(s.depth_function);
    }
    grTexCombine(0, 1, 0, 1, 0, 0, 0);
    // A -1 means nothing was chosen yet. It must be replaced before sending, as it would index in
    // front of the combine tables.
    if (s.colour_set < 0) s.colour_set = 0;
    if (s.alpha_set < 0) s.alpha_set = 0;
    if (s.blend < 0) s.blend = s.alpha_set ? 1 : 0;
    send_colour_set(s.colour_set);
    send_alpha_set(s.alpha_set);
    send_blend(s.blend);
    grFogMode(s.fog_mode);
    grFogColorValue(s.fog_colour);
    grTexFilterMode(0, s.min_filter, s.mag_filter);
}

int32_t glide_render_value(int32_t kind, int32_t value) {
    bool zbuffer = glide_state.depth_mode == GR_DEPTHBUFFER_ZBUFFER;
    switch (kind) {
        case kRenderValueMode:
            if (value == kRender2D) {
                glide_colour_set(0);
                glide_alpha_set(0);
                glide_fog_mode(0);
                // 2D drawing must leave the depth buffer as it is. Going back to 3D restores only
                // the depth writes; the combine sets stay as 2D left them.
                if (zbuffer) glide_depth_mask(0);
            } else if (value == kRender3D && zbuffer) {
                glide_depth_mask(1);
            }
            return 0;
        case kRenderValueFogColour: {
            uint32_t previous = glide_state.fog_colour;
            if (uint32_t(value) != previous) {
                glide_state.fog_colour = uint32_t(value);
                grFogColorValue(uint32_t(value));
            }
            return int32_t(previous);
        }
        default:
            // Kinds 4 to 8 are accepted without effect; other unknown kinds give -1.
            return kind >= 4 && kind <= 8 ? 0 : -1;
    }
}

// Takes a single bit and returns whether it was on before. Bits other than dither and the two
// depth bits are only noted in gfx_state.
int32_t glide_state_bit(uint32_t bit, int32_t on) {
    int32_t before = (gfx_state.applied_bits & bit) ? 1 : 0;
    if (before == (on ? 1 : 0)) return before;
    gfx_note_state_bit(bit, on);
    sGlide_state& s = glide_state;
    if (bit == kBitDither) {
        int32_t dither = on ? 1 : 0;
        if (s.dither != dither) {
            s.dither = dither;
            grDitherMode(dither);
        }
    } else if (bit == kBitDepthTest) {
        if (on) {
            s.depth_mode = GR_DEPTHBUFFER_ZBUFFER;
            grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
            s.depth_mask = 1;
            grDepthMask(1);
            // Nearer depths have larger one-over-depth values, so nearer or equal means greater or
            // equal.
            s.depth_function = GR_CMP_GEQUAL;
            grDepthBufferFunction(GR_CMP_GEQUAL);
        } else {
            s.depth_mode = GR_DEPTHBUFFER_DISABLE;
            grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
        }
    } else if (bit == kBitDepthAlways) {
        s.depth_function = on ? GR_CMP_ALWAYS : GR_CMP_GEQUAL;
        grDepthBufferFunction(s.depth_function);
    }
    return before;
}

uint32_t glide_state_bits(uint32_t mask) {
    uint32_t before = gfx_state.applied_bits;
    if (mask == before) return before;
    // Low bits go first, and the order matters: turning on 0x100 sets the compare to
    // greater-or-equal, then 0x200 sets it to always. In reverse order the second setting would be
    // lost.
    for (int32_t i = 0; i < 32; ++i) {
        uint32_t bit = 1u << i;
        if ((gfx_state.applied_bits & bit) != (mask & bit)) glide_state_bit(bit, (mask & bit) != 0);
    }
    return before;
}

// Returns how many of the two requests changed to nearest or linear, not whether the board was
// told. Right after a clear, linear for both returns 2 but sends nothing, as the board copy is
// already bilinear. Other filters leave the board's setting alone but are still remembered.
int32_t glide_filter(int32_t mag_filter, int32_t min_filter) {
    sGlide_state& s = glide_state;
    int32_t changes = 0;
    int32_t mag = s.mag_filter, min = s.min_filter;
    if (mag_filter != s.engine_mag_filter &&
        (mag_filter == kFilterNearest || mag_filter == kFilterLinear)) {
        mag = board_filter(mag_filter);
        ++changes;
    }
    if (min_filter != s.engine_min_filter &&
        (min_filter == kFilterNearest || min_filter == kFilterLinear)) {
        min = board_filter(min_filter);
        ++changes;
    }
    s.engine_mag_filter = mag_filter;
    s.engine_min_filter = min_filter;
    if (changes && (mag != s.mag_filter || min != s.min_filter)) {
        s.mag_filter = mag;
        s.min_filter = min;
        grTexFilterMode(0, min, mag);
    }
    return changes;
}

void glide_view_volume(int32_t near_depth, int32_t far_depth) {
    // Nothing is sent: the constants only affect depths converted from now on.
    glide_state.depth = glide_depth_constants(near_depth, far_depth);
}
