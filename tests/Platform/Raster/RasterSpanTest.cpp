// The spans built for single state patterns, portable and wide, against the generic span: the
// same triangles over the same background must give the same colour and depth, pixel for pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Platform/Raster/Pipeline.h"
#include "tests/Platform/Raster/Canvas.h"

namespace {

using raster_detail::span_choice_set;

// A linear congruential generator modulo 2^32 with a fixed seed. Each new sRng replays the same
// sequence, which is what lets separate calls of Triangles and Draw produce identical triangles
// and backgrounds to compare.
struct sRng {
    uint32_t s = 12345;
    uint32_t Next() {
        // The low bits of such a generator repeat after very short periods, so the lowest eight
        // are dropped. The result therefore has 24 bits, and callers that need a full 32-bit
        // colour must fill the top byte themselves.
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    // Uses 16 bits of one Next, so the result runs from 0 to 1 with both ends possible, in steps
    // of 1/65535.
    float Unit() { return float(Next() & 0xFFFF) / 65535.0f; }
};

// Random texels shared by all the texture formats: 16-bit ones in wide, 8-bit indices in bytes
// with their palette. The descriptors made by Texture point into these members and own nothing, so
// the sTextures object must outlive every texture taken from it and must not be moved or changed
// meanwhile.
struct sTextures {
    std::vector<uint16_t> wide = std::vector<uint16_t>(8 * 8);
    std::vector<uint8_t> bytes = std::vector<uint8_t>(8 * 8);
    uint32_t palette[256];
    sTextures() {
        sRng rng;
        for (auto& t : wide) t = uint16_t(rng.Next());
        for (auto& t : bytes) t = uint8_t(rng.Next());
        // Next leaves the top byte zero, so a second draw shifted up by 24 supplies the alpha.
        // Without it every palette entry would have alpha 0 and the alpha operations would have
        // little to tell apart.
        for (auto& p : palette) p = rng.Next() | uint32_t(rng.Next() << 24);
        // With rows of eight texels, index 9 is texel (1, 1) and index 20 is texel (4, 2). Both
        // lie inside the smallest sizes used below, 6 x 5 and 8 x 4, so each texture has keyed
        // texels to discard.
        wide[9] = wide[20] = 0x1234;  // the key
        bytes[9] = bytes[20] = 0x34;
    }
    // Describes the upper left w x h texels of the 8 x 8 store, so w and h must not exceed 8.
    sRaster_texture Texture(eRaster_texel format, int32_t w, int32_t h) const {
        sRaster_texture t{};
        bool indexed = format == RASTER_TEXEL_INDEXED8;
        t.texels = indexed ? static_cast<const void*>(bytes.data()) : wide.data();
        t.width = w;
        t.height = h;
        // The pitch is that of the full eight-texel row, whatever w is: 8 bytes for indices, 16
        // for 16-bit texels. A texture 6 wide thus skips two texels at the end of each row, which
        // shows up a span that steps rows by width instead of pitch.
        t.pitchBytes = indexed ? 8 : 16;
        t.format = format;
        t.palette = indexed ? palette : nullptr;
        // Each texture carries a key, but it only takes effect in the cases that also set
        // colourKey in the state. The key is a raw texel value: for the indexed format it is the
        // index 0x34, not a palette colour.
        t.keyed = true;
        t.key = indexed ? 0x34 : 0x1234;
        return t;
    }
};

// Triangles of every size from a pixel to most of the target, some reaching past its edges;
// every other one has one alpha at all its corners, which spans work out once per triangle.
std::vector<sRaster_vertex> Triangles() {
    // A fresh generator makes each call return the same 200 triangles, 600 vertices in groups of
    // three with no sharing between groups.
    sRng rng;
    std::vector<sRaster_vertex> v;
    for (int i = 0; i < 200; ++i) {
        // The product of two random numbers favours small triangles: sizes run from 2 to 52 but
        // average about 14.5. Small triangles give the short spans where group edges matter.
        float size = 2.0f + 50.0f * rng.Unit() * rng.Unit();
        // Centres lie between -8 and 48 in both directions, and corners up to half the size
        // further out, so coordinates can range from -34 to 74 on a 48 x 40 target. This makes the
        // clipping work on all four sides.
        float cx = -8.0f + 56.0f * rng.Unit(), cy = -8.0f + 56.0f * rng.Unit();
        for (int k = 0; k < 3; ++k) {
            sRaster_vertex p{};
            p.x = cx + size * (rng.Unit() - 0.5f);
            p.y = cy + size * (rng.Unit() - 0.5f);
            p.z = rng.Unit();
            // Kept between 0.25 and 1.25, never zero, so that the perspective division is well
            // defined for these triangles. The hostile values test puts in the bad ones.
            p.rhw = 0.25f + rng.Unit();
            // From -1 to 2, so that coordinates leave the texture on both sides and wrapping and
            // clamping have something to do.
            p.u = 3.0f * rng.Unit() - 1.0f;
            p.v = 3.0f * rng.Unit() - 1.0f;
            p.colour = rng.Next() | uint32_t(rng.Next() << 24);
            p.specular = rng.Next();
            // From -0.1 to 1.1: a little beyond the valid range at both ends, so that holding the
            // fog to 0..1 is compared too.
            p.fog = 1.2f * rng.Unit() - 0.1f;
            // The last vertex pushed is the previous corner of the same triangle, so corner 1
            // copies the alpha of corner 0 and corner 2 copies it on from corner 1. The shifts
            // keep only the top byte of that colour. The k > 0 condition stops a triangle from
            // taking the alpha of the one before it.
            if (i % 2 == 1 && k > 0)
                p.colour = (p.colour & 0xFFFFFF) | (v.back().colour >> 24 << 24);
            v.push_back(p);
        }
    }
    return v;
}

// A copy of the whole target, row by row, so pixel (x, y) is at index y * 48 + x in both lists. It
// includes the pixels outside the clip.
struct sPicture {
    std::vector<uint16_t> colour;
    std::vector<float> depth;
};

// A clip narrower than a group takes the short-group path that copies instead of widening:
// narrower than four pixels for every span, than eight for the 256-bit ones and than sixteen
// for the 512-bit ones.
constexpr sRaster_rect kWholeClip = {0, 0, 48, 40}, kTinyClip = {21, 0, 24, 40},
                       kNarrowClip = {20, 0, 26, 40}, kMiddleClip = {17, 0, 29, 40};

// Fills a canvas with a repeatable random background, draws the triangles with the chosen spans
// and returns the result. With triangles false it returns the background alone, and the state and
// choice then have no effect on the picture. Two pictures are comparable only if they differ in
// nothing but the choice.
sPicture Draw(const sRaster_state& s, raster_detail::eSpan_choice choice, bool triangles = true,
              sRaster_rect clip = kWholeClip, const std::vector<sRaster_vertex>& v = Triangles()) {
    // The choice is global to the rasterizer, not part of the state or target, so it has to be set
    // before the triangles are drawn and put back below. Otherwise it would carry over into later
    // tests.
    span_choice_set(choice);
    cCanvas canvas(48, 40);
    sRng rng;
    for (int32_t y = 0; y < canvas.Height(); ++y) {
        for (int32_t x = 0; x < canvas.Width(); ++x) {
            sRaster_target t = canvas.Target();
            // Pitches are in bytes, hence the division by 2 for 16-bit colour and by 4 for float
            // depth. Colour and depth take turns drawing from one generator, so this order is part
            // of what makes each background the same.
            t.colour[y * t.pitchBytes / 2 + x] = uint16_t(rng.Next());
            t.depth[y * t.depthPitchBytes / 4 + x] = rng.Unit();
        }
    }
    sRaster_target t = canvas.Target();
    // The clip is narrowed only after the whole background is filled. Pixels outside it must come
    // back unchanged, so a span that writes past the clip shows up as a difference from the
    // generic picture.
    t.clip = clip;
    // Writing the bound as i + 2 < size leaves out an incomplete last triangle and copes with an
    // empty list, where size - 2 would wrap round.
    for (size_t i = 0; triangles && i + 2 < v.size(); i += 3)
        raster_triangle(&t, &s, &v[i], &v[i + 1], &v[i + 2]);
    span_choice_set(raster_detail::SPAN_CHOICE_BEST);
    EXPECT_TRUE(canvas.GuardIntact());
    sPicture p;
    for (int32_t y = 0; y < canvas.Height(); ++y) {
        for (int32_t x = 0; x < canvas.Width(); ++x) {
            p.colour.push_back(canvas.At(x, y));
            p.depth.push_back(canvas.DepthAt(x, y));
        }
    }
    return p;
}

// The pattern the first triangle's state takes.
int PatternOf(const sRaster_state& s) {
    // Only the context is set up here and nothing is drawn. A refused setup gives -2, so callers
    // need only test the sign: a result of 0 or more means that a pattern span takes the state.
    cCanvas canvas(4, 4);
    sRaster_target t = canvas.Target();
    raster_detail::sContext c;
    if (!raster_detail::context_setup(&c, &t, &s)) return -2;
    return raster_detail::span_pattern_of(c);
}

// For each state and clip the generic span draws the reference picture, then every span choice
// this machine can run draws the same triangles and must match it exactly. A new pattern is
// covered by adding a row to the table.
TEST(RasterSpans, PatternSpansDrawWhatTheGenericSpanDraws) {
    sTextures textures;
    const sRaster_texture tex565 = textures.Texture(RASTER_TEXEL_565, 8, 8);
    const sRaster_texture tex4444 = textures.Texture(RASTER_TEXEL_4444, 6, 5);  // clamped
    const sRaster_texture tex1555 = textures.Texture(RASTER_TEXEL_1555, 8, 4);
    const sRaster_texture indexed = textures.Texture(RASTER_TEXEL_INDEXED8, 8, 8);

    // The setter is a plain function pointer, so its lambda cannot capture anything. It is applied
    // on top of the default state after the texture is assigned, and what it leaves alone stays at
    // the default.
    struct sCase {
        const char* why;
        void (*set)(sRaster_state*);
        const sRaster_texture* texture;
        bool patterned;  // a pattern span takes it (else the generic span does)
    };
    const sCase kCases[] = {
        {"flat fill", [](sRaster_state* s) { s->gouraud = false; }, nullptr, true},
        {"gouraud fill", [](sRaster_state*) {}, nullptr, true},
        {"flat with specular", [](sRaster_state* s) { s->gouraud = false, s->specular = true; },
         nullptr, true},
        {"untextured depth, fog and additive blend",
         [](sRaster_state* s) {
             s->depthTest = s->depthWrite = true;
             s->fog = RASTER_FOG_VERTEX;
             s->fogColour = 0x336699;
             s->blend = true;
             s->srcFactor = s->dstFactor = RASTER_ONE;
         },
         nullptr, true},
        {"copied texture, depth less",
         [](sRaster_state* s) {
             s->depthTest = s->depthWrite = true;
             s->depthCompare = RASTER_LESS;
             s->colourOp = RASTER_COLOUR_TEXTURE;
         },
         &tex565, true},
        {"copied texture, depth less or equal",
         [](sRaster_state* s) {
             s->depthTest = s->depthWrite = true;
             s->colourOp = RASTER_COLOUR_TEXTURE;
         },
         &tex565, true},
        {"copied texture under fog and alpha blend",
         [](sRaster_state* s) {
             s->depthTest = s->depthWrite = true;
             s->depthCompare = RASTER_LESS;
             s->colourOp = RASTER_COLOUR_TEXTURE;
             s->fog = RASTER_FOG_VERTEX;
             s->fogColour = 0x808C99;
             s->blend = true;
             s->srcFactor = RASTER_SRC_ALPHA;
             s->dstFactor = RASTER_INV_SRC_ALPHA;
         },
         &tex565, true},
        {"copied texture under depth fog, unblended",
         [](sRaster_state* s) {
             s->depthTest = s->depthWrite = true;
             s->colourOp = RASTER_COLOUR_TEXTURE;
             s->fog = RASTER_FOG_DEPTH;
             // Triangle depths run from 0 to 1, so this range gives pixels without fog, fully
             // fogged ones and a slope between: depth 0.5 is halfway from 0.2 to 0.8 and gets half
             // fog.
             s->fogStart = 0.2f;
             s->fogEnd = 0.8f;
             s->fogColour = 0xFF10E0;
         },
         &tex565, true},
        {"copied texture, flat, alpha blended without fog",
         [](sRaster_state* s) {
             s->gouraud = false;
             s->colourOp = RASTER_COLOUR_TEXTURE;
             s->blend = true;
             s->srcFactor = RASTER_SRC_ALPHA;
             s->dstFactor = RASTER_INV_SRC_ALPHA;
         },
         &tex565, true},
        {"modulated, keyed, depth fog and specular",
         [](sRaster_state* s) {
             s->depthTest = s->depthWrite = true;
             s->colourKey = true;
             s->fog = RASTER_FOG_DEPTH;
             s->fogStart = 0.2f;
             s->fogEnd = 0.8f;
             s->specular = true;
         },
         &tex565, true},
        {"4444 decal, clamped, affine",
         [](sRaster_state* s) {
             s->depthTest = true;
             s->colourOp = RASTER_COLOUR_DECAL_ALPHA;
             s->alphaOp = RASTER_ALPHA_TEXTURE;
             s->addressU = s->addressV = RASTER_ADDRESS_CLAMP;
             s->perspective = false;
             s->blend = true;
             s->srcFactor = RASTER_SRC_ALPHA;
             s->dstFactor = RASTER_INV_SRC_ALPHA;
         },
         &tex4444, true},
        {"indexed, depth greater, add, modulated alpha onto the target colour",
         [](sRaster_state* s) {
             s->depthTest = s->depthWrite = true;
             s->depthCompare = RASTER_GREATER;
             s->colourOp = RASTER_COLOUR_ADD;
             s->alphaOp = RASTER_ALPHA_MODULATE;
             s->colourKey = true;
             s->blend = true;
             s->srcFactor = RASTER_DST_COLOUR;
             s->dstFactor = RASTER_INV_SRC_COLOUR;
         },
         &indexed, true},
        {"1555 keyed, flat, depth written only",
         [](sRaster_state* s) {
             s->gouraud = false;
             // Depth is written here without being tested, which the rasterizer allows. Keyed
             // texels must still leave the old depth in place.
             s->depthWrite = true;
             s->colourKey = true;
             s->specular = true;
             s->alphaOp = RASTER_ALPHA_TEXTURE;
         },
         &tex1555, true},
        {"depth only, no colour",
         [](sRaster_state* s) {
             s->depthTest = s->depthWrite = true;
             s->depthCompare = RASTER_NOT_EQUAL;
             // Only depth can change in this case, which is why the count of drawn pixels below
             // looks at depth as well as colour.
             s->colourWrite = false;
         },
         &tex565, true},
        {"bilinear filter",
         [](sRaster_state* s) {
             s->depthTest = s->depthWrite = true;
             // Both filters are set because the rasterizer picks one by whether a triangle
             // enlarges or shrinks the texture, and these random triangles may do either.
             s->magFilter = s->minFilter = RASTER_FILTER_BILINEAR;
         },
         &tex565, true},
        {"bilinear, lit, clamped, depth always, as the ground is drawn",
         [](sRaster_state* s) {
             s->depthTest = s->depthWrite = true;
             s->depthCompare = RASTER_ALWAYS;
             s->magFilter = s->minFilter = RASTER_FILTER_BILINEAR;
             s->addressU = s->addressV = RASTER_ADDRESS_CLAMP;
         },
         &tex565, true},
        {"bilinear, keyed, fogged and copied, clamped one way and wrapped the other",
         [](sRaster_state* s) {
             s->depthTest = s->depthWrite = true;
             s->colourKey = true;
             s->colourOp = RASTER_COLOUR_TEXTURE;
             s->fog = RASTER_FOG_VERTEX;
             s->fogColour = 0x40A0E0;
             s->magFilter = s->minFilter = RASTER_FILTER_BILINEAR;
             s->addressV = RASTER_ADDRESS_CLAMP;
         },
         &tex565, true},
        {"bilinear 4444 decal, odd sizes clamped, blended",
         [](sRaster_state* s) {
             s->colourOp = RASTER_COLOUR_DECAL_ALPHA;
             s->alphaOp = RASTER_ALPHA_TEXTURE;
             s->magFilter = s->minFilter = RASTER_FILTER_BILINEAR;
             s->addressU = s->addressV = RASTER_ADDRESS_CLAMP;
             s->blend = true;
             s->srcFactor = RASTER_SRC_ALPHA;
             s->dstFactor = RASTER_INV_SRC_ALPHA;
         },
         &tex4444, true},
        {"bilinear indexed, keyed, flat with specular, depth greater",
         [](sRaster_state* s) {
             s->gouraud = false;
             s->specular = true;
             s->colourKey = true;
             s->depthTest = s->depthWrite = true;
             s->depthCompare = RASTER_GREATER;
             s->alphaOp = RASTER_ALPHA_MODULATE;
             s->magFilter = s->minFilter = RASTER_FILTER_BILINEAR;
         },
         &indexed, true},
        {"bilinear 1555 under depth fog",
         [](sRaster_state* s) {
             s->depthTest = s->depthWrite = true;
             s->fog = RASTER_FOG_DEPTH;
             s->fogStart = 0.1f;
             s->fogEnd = 0.9f;
             s->magFilter = s->minFilter = RASTER_FILTER_BILINEAR;
         },
         &tex1555, true},
        {"mirrored", [](sRaster_state* s) { s->addressU = RASTER_ADDRESS_MIRROR; }, &tex565, false},
    };
    // What the target holds before any triangle, used to count how many pixels a case really
    // changes.
    const sPicture background =
        Draw(raster_default_state(), raster_detail::SPAN_CHOICE_BEST, false);
    for (const sCase& c : kCases) {
        SCOPED_TRACE(c.why);
        sRaster_state s = raster_default_state();
        s.texture = c.texture;
        c.set(&s);
        // Checked in both directions: a patterned state that fell back would compare the generic
        // span with itself and pass without testing anything, and the mirrored case must be
        // refused.
        EXPECT_EQ(PatternOf(s) >= 0, c.patterned) << PatternOf(s);
        // The clips are 48, 3, 6 and 12 pixels wide: 3 is below a group of four, 6 lies between
        // four and eight, and 12 between eight and sixteen.
        for (const sRaster_rect& clip : {kWholeClip, kTinyClip, kNarrowClip, kMiddleClip}) {
            SCOPED_TRACE(::testing::Message() << "clip " << clip.x1 - clip.x0 << " wide");
            const sPicture generic = Draw(s, raster_detail::SPAN_CHOICE_GENERIC, true, clip);
            int drawn = 0;  // so that the comparison below means something
            for (size_t i = 0; i < generic.colour.size(); ++i)
                drawn += generic.colour[i] != background.colour[i] ||
                         generic.depth[i] != background.depth[i];
            // All clips are 40 rows high, so this asks for more than a tenth of the clip to
            // change: over 192 of 1920 pixels for the whole target, over 12 of 120 for the
            // narrowest clip.
            EXPECT_GT(drawn, 4 * (clip.x1 - clip.x0));
            const struct {
                raster_detail::eSpan_choice choice;
                const char* name;
            } kOthers[] = {{raster_detail::SPAN_CHOICE_PORTABLE, "portable"},
                           {raster_detail::SPAN_CHOICE_AVX2, "256-bit"},
                           {raster_detail::SPAN_CHOICE_AVX512, "512-bit"},
                           {raster_detail::SPAN_CHOICE_BEST, "best"}};
            for (const auto& other : kOthers) {
                // Skips the wide spans on a machine that cannot run them, so such a machine passes
                // with fewer comparisons.
                if (!raster_detail::span_choice_available(other.choice)) continue;
                const raster_detail::eSpan_choice choice = other.choice;
                SCOPED_TRACE(other.name);
                const sPicture p = Draw(s, choice, true, clip);
                int colourOff = 0, depthOff = 0;
                for (size_t i = 0; i < p.colour.size(); ++i) {
                    colourOff += p.colour[i] != generic.colour[i];
                    // Compares the bits, which is stricter than comparing the floats: 0.0 and -0.0
                    // would count as different.
                    depthOff += std::memcmp(&p.depth[i], &generic.depth[i], 4) != 0;
                }
                EXPECT_EQ(colourOff, 0);
                EXPECT_EQ(depthOff, 0);
            }
        }
    }
}

// Values no display layer should send but a caller can: the spans must still agree with the
// generic one (and stay inside the target) when texture coordinates, fog, colours and depth run
// far out or are not numbers at all.
TEST(RasterSpans, PatternSpansAgreeOnHostileVertexValues) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Besides the values that are not finite, 3e9 does not fit a 32-bit signed integer, -2e7 is
    // beyond 2^24, where a float has no fraction left, and 1e-30 or 0 as rhw makes the perspective
    // division blow up. The ordinary 0.5 mixes wild and tame corners in one triangle.
    const float kWild[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 3e9f, -2e7f, 1e-30f, 0.0f, 0.5f};
    std::vector<sRaster_vertex> v = Triangles();
    sRng rng;
    for (sRaster_vertex& p : v) {
        auto wild = [&] { return kWild[rng.Next() % (sizeof kWild / sizeof kWild[0])]; };
        // About half of the u, v and fog values and a quarter of the z and rhw values are
        // replaced. Positions stay as they were, so the triangles still cover the target and
        // enough pixels get drawn.
        if (rng.Next() % 2) p.u = wild();
        if (rng.Next() % 2) p.v = wild();
        if (rng.Next() % 2) p.fog = wild();
        if (rng.Next() % 4 == 0) p.z = wild();
        if (rng.Next() % 4 == 0) p.rhw = wild();
    }
    sTextures textures;
    const sRaster_texture tex565 = textures.Texture(RASTER_TEXEL_565, 8, 8);
    const sRaster_texture tex4444 = textures.Texture(RASTER_TEXEL_4444, 6, 5);
    struct sCase {
        const char* why;
        void (*set)(sRaster_state*);
        const sRaster_texture* texture;
    };
    const sCase kCases[] = {
        {"copied texture under fog and alpha blend",
         [](sRaster_state* s) {
             s->depthTest = s->depthWrite = true;
             s->depthCompare = RASTER_LESS;
             s->colourOp = RASTER_COLOUR_TEXTURE;
             s->fog = RASTER_FOG_VERTEX;
             s->blend = true;
             s->srcFactor = RASTER_SRC_ALPHA;
             s->dstFactor = RASTER_INV_SRC_ALPHA;
         },
         &tex565},
        {"modulated, clamped, depth fog, depth written only",
         [](sRaster_state* s) {
             s->depthWrite = true;
             s->addressU = s->addressV = RASTER_ADDRESS_CLAMP;
             s->fog = RASTER_FOG_DEPTH;
             s->fogStart = 0.2f;
             s->fogEnd = 0.8f;
             s->specular = true;
         },
         &tex4444},
        {"gouraud fill under fog, depth always",
         [](sRaster_state* s) {
             s->depthTest = s->depthWrite = true;
             // A compare that passes everything lets far-out and NaN depths through to the depth
             // buffer, which the depth comparison below has to cope with.
             s->depthCompare = RASTER_ALWAYS;
             s->fog = RASTER_FOG_VERTEX;
         },
         nullptr},
        {"bilinear, lit, clamped, depth always",
         [](sRaster_state* s) {
             s->depthTest = s->depthWrite = true;
             s->depthCompare = RASTER_ALWAYS;
             s->magFilter = s->minFilter = RASTER_FILTER_BILINEAR;
             s->addressU = s->addressV = RASTER_ADDRESS_CLAMP;
         },
         &tex565},
        {"bilinear, keyed, wrapped, vertex fog",
         [](sRaster_state* s) {
             s->colourKey = true;
             s->fog = RASTER_FOG_VERTEX;
             s->magFilter = s->minFilter = RASTER_FILTER_BILINEAR;
         },
         &tex565},
    };
    const sPicture background =
        Draw(raster_default_state(), raster_detail::SPAN_CHOICE_BEST, false);
    for (const sCase& c : kCases) {
        SCOPED_TRACE(c.why);
        sRaster_state s = raster_default_state();
        s.texture = c.texture;
        c.set(&s);
        // Stops the test at once, since without a pattern span the comparisons below would prove
        // nothing. Draw has already put the span choice back by then, so leaving early changes
        // nothing for other tests.
        ASSERT_GE(PatternOf(s), 0);
        const sPicture generic = Draw(s, raster_detail::SPAN_CHOICE_GENERIC, true, kWholeClip, v);
        int drawn = 0;
        for (size_t i = 0; i < generic.colour.size(); ++i)
            drawn += generic.colour[i] != background.colour[i];
        // Counts colour changes only, so every case in this table has to write colour.
        EXPECT_GT(drawn, 200);
        for (raster_detail::eSpan_choice choice :
             {raster_detail::SPAN_CHOICE_PORTABLE, raster_detail::SPAN_CHOICE_AVX2,
              raster_detail::SPAN_CHOICE_AVX512, raster_detail::SPAN_CHOICE_BEST}) {
            if (!raster_detail::span_choice_available(choice)) continue;
            SCOPED_TRACE(int(choice));
            const sPicture p = Draw(s, choice, true, kWholeClip, v);
            int colourOff = 0, depthOff = 0;
            // A NaN is unequal even to itself, so a plain comparison would report matching NaNs as
            // errors, while comparing bits would demand the same NaN pattern from different
            // instructions. Ordinary depths must still be equal.
            for (size_t i = 0; i < p.colour.size(); ++i) {
                colourOff += p.colour[i] != generic.colour[i];
                // Depth written from a value that is not a number must be one there too.
                depthOff += std::isnan(p.depth[i]) ? !std::isnan(generic.depth[i])
                                                   : p.depth[i] != generic.depth[i];
            }
            EXPECT_EQ(colourOff, 0);
            EXPECT_EQ(depthOff, 0);
        }
    }
}

// One colour blended by its alpha, as the effects' sprites and tint are drawn: triangles whose
// corners all carry the same values (one colour for the whole triangle) and triangles whose
// values vary, without depth, tested and written, under vertex and depth fog, every clip.
TEST(RasterSpans, OneColourBlendDrawsWhatTheGenericSpanDraws) {
    const std::vector<sRaster_vertex> varying = Triangles();
    std::vector<sRaster_vertex> alike = varying;
    // Corners 1 and 2 take depth, colour, specular and fog from corner 0, so everything that goes
    // into the colour is constant over the triangle. Depth has to be included because depth fog is
    // worked out from it. Positions stay different, so the shapes match those of the varying set.
    for (size_t i = 0; i + 2 < alike.size(); i += 3) {
        for (size_t k = 1; k < 3; ++k) {
            alike[i + k].z = alike[i].z;
            alike[i + k].colour = alike[i].colour;
            alike[i + k].specular = alike[i].specular;
            alike[i + k].fog = alike[i].fog;
        }
    }
    const struct {
        const char* why;
        bool depth, gouraud;
        eRaster_fog fog;
    } kCases[] = {{"no depth", false, true, RASTER_FOG_NONE},
                  {"depth tested and written", true, true, RASTER_FOG_NONE},
                  {"flat, vertex fog", true, false, RASTER_FOG_VERTEX},
                  {"depth fog, no depth buffer use", false, true, RASTER_FOG_DEPTH}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.why);
        sRaster_state s = raster_default_state();
        s.depthTest = s.depthWrite = c.depth;
        s.gouraud = c.gouraud;
        s.fog = c.fog;
        // The fog settings are filled in for every case, but matter only where c.fog turns fog on.
        s.fogColour = 0x3060A0;
        s.fogStart = 0.2f;
        s.fogEnd = 0.7f;
        s.blend = true;
        s.srcFactor = RASTER_SRC_ALPHA;
        s.dstFactor = RASTER_INV_SRC_ALPHA;
        ASSERT_GE(PatternOf(s), 0);
        const struct {
            const char* name;
            // A reference, so the lists are not copied; both vectors live until the end of the
            // test.
            const std::vector<sRaster_vertex>& triangles;
        } kSets[] = {{"alike", alike}, {"varying", varying}};
        for (const auto& set : kSets) {
            const std::vector<sRaster_vertex>& triangles = set.triangles;
            SCOPED_TRACE(set.name);
            for (const sRaster_rect& clip : {kWholeClip, kTinyClip, kNarrowClip, kMiddleClip}) {
                SCOPED_TRACE(::testing::Message() << "clip " << clip.x1 - clip.x0 << " wide");
                const sPicture generic =
                    Draw(s, raster_detail::SPAN_CHOICE_GENERIC, true, clip, triangles);
                for (raster_detail::eSpan_choice choice :
                     {raster_detail::SPAN_CHOICE_PORTABLE, raster_detail::SPAN_CHOICE_AVX2,
                      raster_detail::SPAN_CHOICE_AVX512, raster_detail::SPAN_CHOICE_BEST}) {
                    if (!raster_detail::span_choice_available(choice)) continue;
                    SCOPED_TRACE(int(choice));
                    const sPicture p = Draw(s, choice, true, clip, triangles);
                    int colourOff = 0, depthOff = 0;
                    for (size_t i = 0; i < p.colour.size(); ++i) {
                        colourOff += p.colour[i] != generic.colour[i];
                        depthOff += std::memcmp(&p.depth[i], &generic.depth[i], 4) != 0;
                    }
                    EXPECT_EQ(colourOff, 0);
                    EXPECT_EQ(depthOff, 0);
                }
            }
        }
    }
}

// Calls under one state reuse what was worked out for it; whatever changes in between, in
// place or not, must show in the next call.
TEST(RasterSpans, ChangesBetweenCallsTakeEffect) {
    // Each step changes one thing and draws the same square again, so a result remembered from an
    // earlier call shows up as the old colour or the old area. The order matters, because each
    // step builds on the state the previous one left.
    const std::vector<uint16_t> red(4, 0xF800), green(4, 0x07E0);
    sRaster_texture tex{};
    tex.texels = red.data();
    tex.width = tex.height = 2;
    tex.pitchBytes = 4;
    tex.format = RASTER_TEXEL_565;
    cCanvas canvas(8, 8);
    sRaster_target t = canvas.Target();
    sRaster_state s = raster_default_state();
    s.texture = &tex;
    s.colourOp = RASTER_COLOUR_TEXTURE;
    const sRaster_vertex v[4] = {Vtx(0, 0), Vtx(8, 0, 0xFFFFFFFF, 0.5f, 1, 0),
                                 Vtx(8, 8, 0xFFFFFFFF, 0.5f, 1, 1),
                                 Vtx(0, 8, 0xFFFFFFFF, 0.5f, 0, 1)};
    raster_fan(&t, &s, v, 4);
    EXPECT_EQ(canvas.At(3, 3), 0xF800);
    // Neither the address of the texture nor the state pointing to it changes here, so comparing
    // those pointers alone would miss the change and draw red again.
    tex.texels = green.data();  // the texture changed in place
    raster_fan(&t, &s, v, 4);
    EXPECT_EQ(canvas.At(3, 3), 0x07E0);
    s.colourOp = RASTER_COLOUR_VERTEX;  // the state changed in place
    raster_fan(&t, &s, v, 4);
    EXPECT_EQ(canvas.At(3, 3), 0xFFFF);
    t.clip = {0, 0, 2, 2};  // the target's clip changed
    // Cleared so that only the next draw is counted: a 2 x 2 clip gives 4 white pixels, while a
    // leftover full clip would give 64.
    canvas.Clear(0, 1.0f);
    raster_fan(&t, &s, v, 4);
    EXPECT_EQ(canvas.Count(0xFFFF), 4);
    {
        // An equal state in another place, while the first one changes.
        sRaster_state copy = s;
        // The copy was taken while colour writing was still on. Drawing through it must give the 4
        // white pixels again; if the change to the first state affected it, the count would be 0.
        s.colourWrite = false;
        canvas.Clear(0, 1.0f);
        raster_fan(&t, &copy, v, 4);
        EXPECT_EQ(canvas.Count(0xFFFF), 4);
    }
    EXPECT_TRUE(canvas.GuardIntact());
}

}  // namespace
