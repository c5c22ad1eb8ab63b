// The driver tells the board of a state only when it changes: each case runs an action after a
// starting state and compares the exact calls the board received.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Glide.h"
#include "Source/Graph/Drivers/glide_state.h"
#include "Source/Graph/gfx.h"
#include "Source/Graph/rdev.h"

namespace {

// The state code needs neither window nor surfaces, so these tests use the board layer alone and
// skip the larger fixture.
class GlideState : public ::testing::Test {
  protected:
    // The order counts. The driver's copies and the applied bits are cleared first, then
    // everything is sent so that board and copies agree, and last the log is emptied. Without the
    // sending, a first request could count as a change merely because nothing had been sent yet.
    void SetUp() override {
        glide_layer_reset({});
        glide_state_clear();
        gfx_note_state_bits(0);
        glide_send_all();
        glide_clear_calls();
    }
    void TearDown() override {
        // The applied bits are shared with the rest of the program, so they are put back for the
        // tests that follow.
        gfx_note_state_bits(0);
        glide_layer_reset({});
    }
};

// The calls made by before are thrown away; the result and the calls of action are compared in
// full and in order. An empty list therefore demands that nothing was sent.
struct sCase {
    const char* name;
    std::function<void()> before;
    std::function<int64_t()> action;
    int64_t result;
    std::vector<std::string> calls;
};

// A setter returns the value it replaced. For the fog colour change, -1 is the starting white,
// 0xFFFFFFFF, whereas for an unknown kind -1 is the refusal. A state bit returns its old 0 or 1.
// The filter call returns 2 when it accepts a pair, sent or not, and 0 when it refuses.
TEST_F(GlideState, SendsStateOnlyOnChange) {
    const sCase cases[] = {
        {"unknown render value", [] {}, [] { return glide_render_value(2, 7); }, -1, {}},
        {"fog start is not the board's", [] {}, [] { return glide_render_value(5, 7); }, 0, {}},
        {"render value above the known kinds",
         [] {},
         [] { return glide_render_value(9, 0); },
         -1,
         {}},
        {"fog colour sent once",
         [] { glide_render_value(kRenderValueFogColour, 0x123456); },
         [] { return glide_render_value(kRenderValueFogColour, 0x123456); },
         0x123456,
         {}},
        {"fog colour change",
         [] {},
         [] { return glide_render_value(kRenderValueFogColour, 0x00FF00); },
         -1,
         {"grFogColorValue(0x0000FF00)"}},
        {"depth test already applied",
         [] { glide_state_bit(0x100, 1); },
         [] { return glide_state_bit(0x100, 1); },
         1,
         {}},
        {"depth test on resets the function even with always-pass applied",
         [] { glide_state_bit(0x200, 1); },
         [] { return glide_state_bit(0x100, 1); },
         0,
         {"grDepthBufferMode(1)", "grDepthMask(1)", "grDepthBufferFunction(6)"}},
        {"depth test off",
         [] { glide_state_bit(0x100, 1); },
         [] { return glide_state_bit(0x100, 0); },
         1,
         {"grDepthBufferMode(0)"}},
        {"always-pass",
         [] {},
         [] { return glide_state_bit(0x200, 1); },
         0,
         {"grDepthBufferFunction(7)"}},
        {"dither", [] {}, [] { return glide_state_bit(0x8, 1); }, 0, {"grDitherMode(1)"}},
        {"a bit the board has no counterpart of",
         [] {},
         [] { return glide_state_bit(0x2000, 1); },
         0,
         {}},
        {"state bits equal to the applied ones",
         [] { glide_state_bit(0x8, 1); },
         [] { return int64_t(glide_state_bits(0x8)); },
         0x8,
         {}},
        {"state bits lowest first",
         [] {},
         [] { return int64_t(glide_state_bits(0x208)); },
         0,
         {"grDitherMode(1)", "grDepthBufferFunction(7)"}},
        {"filters: bilinear magnification, point minification",
         [] {},
         [] { return glide_filter(kFilterLinear, kFilterNearest); },
         2,
         {"grTexFilterMode(0, 0, 1)"}},
        {"filters the board lacks change nothing", [] {}, [] { return glide_filter(3, 3); }, 0, {}},
        {"filters that map to the current pair are not sent",
         [] {},
         [] { return glide_filter(kFilterLinear, kFilterLinear); },
         2,
         {}},
        {"2D mode: colour set current, alpha set always sent, no fog, depth writes off",
         [] { glide_state_bit(0x100, 1); },
         [] { return glide_render_value(kRenderValueMode, kRender2D); },
         0,
         {"grAlphaCombine(0, 0, 1, 2, 0)", "grDepthMask(0)"}},
        {"3D mode turns depth writes back on",
         [] {
             // Depth testing has to be on for this case: 2D mode then turns depth writes off, and
             // going back to 3D has a mask to restore. The next case leaves it off and expects no
             // call.
             glide_state_bit(0x100, 1);
             glide_render_value(kRenderValueMode, kRender2D);
         },
         [] { return glide_render_value(kRenderValueMode, kRender3D); },
         0,
         {"grDepthMask(1)"}},
        {"3D mode without a depth buffer",
         [] {},
         [] { return glide_render_value(kRenderValueMode, kRender3D); },
         0,
         {}},
        {"a translucent alpha set brings its blend once",
         [] {},
         [] {
             // Both sets use the same blend. Set 1 sends its combine and the blend, while set 3
             // sends a combine alone, because the blend is already current.
             glide_alpha_set(1);
             glide_alpha_set(3);
             return 0;
         },
         0,
         {"grAlphaCombine(2, 8, 0, 2, 0)", "grAlphaBlendFunction(1, 5, 4, 0)",
          "grAlphaCombine(3, 3, 0, 1, 0)"}},
    };
    // The loop runs SetUp and TearDown for each row on top of the framework's own calls, so both
    // must stand being repeated. Without this, a state one case left on would hide calls in the
    // next.
    for (const sCase& c : cases) {
        SetUp();
        c.before();
        glide_clear_calls();
        // The action has to run in its own statement before the log is read, as it is what fills
        // the log.
        EXPECT_EQ(c.action(), c.result) << c.name;
        EXPECT_EQ(glide_calls(), c.calls) << c.name;
        TearDown();
    }
}

// The states are changed from their defaults first, so that the full send can be seen to use the
// driver's copies: depth test on, alpha set 2 with its blend, and the fog colour.
TEST_F(GlideState, SendingEverythingRestoresTheCopiesAfterTheBoardLostThem) {
    glide_state_bit(0x100, 1);
    glide_alpha_set(2);
    glide_render_value(kRenderValueFogColour, 0x0A0B0C);
    glide_clear_calls();
    // Nothing has changed since the last request, yet each state goes out, because here the copies
    // are not compared with the new values.
    glide_send_all();
    std::vector<std::string> expected = {
        "grColorMask(1, 0)",
        "grDepthBufferMode(1)",
        "grDepthMask(1)",
        "grDepthBufferFunction(6)",
        "grTexCombine(0, 1, 0, 1, 0, 0, 0)",
        "grColorCombine(1, 8, 0, 2, 0)",
        "grAlphaCombine(3, 8, 1, 1, 0)",
        "grAlphaBlendFunction(1, 5, 4, 0)",
        "grFogMode(0)",
        "grFogColorValue(0x000A0B0C)",
        "grTexFilterMode(0, 1, 1)",
    };
    EXPECT_EQ(glide_calls(), expected);
}

}  // namespace
