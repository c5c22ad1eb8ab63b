// Fill rate of the software rasterizer on the cases of the outside peer measuring tool, drawn
// the same way so the two can be set side by side: a 640 x 480 565 target cleared every frame,
// overdraw 2, jittered equilateral triangles of 10, 100, 1000 and 10000 pixels from the same
// random generator and seed, and the same four modes. Vertices are kept in clip space and
// divided through by w every frame, as a driver would before the rasterizer sees them.
//
// Prints one line per case: mode= size= tris= pixels= seconds= mpix_s= mtri_s= frames=
// tris_per_frame= cpu_s= (process time of the run: on a busy machine pixels / cpu_s is steadier)
// Options: -t SEC timed run per case (0.5), -u SEC warm-up (0.1), -p SEC priming (1.0),
//          -n N runs per case, median (1), -m LIST modes, -s LIST areas, -S SEED (12345),
//          -i SPANS the spans to draw with: best (default), portable, avx2, avx512 or generic
//          (portable: what a processor without the wider instructions runs).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Platform/Raster.h"
#include "Platform/Raster/Pipeline.h"

namespace {

// Measures whole frames of prepared triangles and prints the median run of each mode and size.
// main parses the options, sets the span choice, fills one sPool per size from the seeded
// generator, and only then builds the sScene and starts drawing. For each case SetMode must come
// before DrawFrame, which projects the pool's clip-space vertices with Screen and hands them to
// raster_triangle. The random state gRng is shared by the pools and the texture, each of which
// seeds it first, and drawing takes no random numbers.
constexpr int32_t kWidth = 640, kHeight = 480;
constexpr int32_t kPoolFrames = 4;  // distinct frames of triangles per size, used in turn
constexpr double kOverdraw = 2.0;
constexpr double kPi = 3.14159265358979323846;

// The order matters: kModeNames is indexed by these values, and the scene tests mode <= kGouraud
// and mode >= kTexDepth to tell untextured from textured modes.
enum eMode { kFlat, kGouraud, kTexDepth, kTexDepthFogBlend, kModeCount };
const char* const kModeNames[kModeCount] = {"flat", "gouraud", "tex_depth", "tex_depth_fog_blend"};

// Modes are flags, so they run in enum order whatever the order of -m, and a repeated name changes
// nothing. Sizes keep the order given, and a repeated size is run again.
struct sOptions {
    double seconds = 0.5, warmup = 0.1, prime = 1.0;
    int reps = 1;
    uint64_t seed = 12345;
    bool modes[kModeCount] = {true, true, true, true};
    std::vector<double> sizes = {10, 100, 1000, 10000};
    raster_detail::eSpan_choice spans = raster_detail::SPAN_CHOICE_BEST;
};

struct sSpanName {
    const char* name;
    raster_detail::eSpan_choice choice;
};
constexpr sSpanName kSpanNames[] = {{"best", raster_detail::SPAN_CHOICE_BEST},
                                    {"portable", raster_detail::SPAN_CHOICE_PORTABLE},
                                    {"avx2", raster_detail::SPAN_CHOICE_AVX2},
                                    {"avx512", raster_detail::SPAN_CHOICE_AVX512},
                                    {"generic", raster_detail::SPAN_CHOICE_GENERIC}};

// xorshift64*, the peer's generator, so both draw the same triangles.
uint64_t gRng;
// Shifts the state, then scales the top 53 bits of the product by 2^-53, giving a value from 0 up
// to but not including 1. The state must not be zero, since the shifts would keep it zero for
// good. The order of calls decides the triangles, so an added or moved call changes all that
// follow.
double frand() {
    gRng ^= gRng >> 12;
    gRng ^= gRng << 25;
    gRng ^= gRng >> 27;
    return double((gRng * 0x2545F4914F6CDD1DULL) >> 11) * (1.0 / 9007199254740992.0);
}

// The colour is packed once, as a vertex buffer of the display layer holds it.
struct sClipVertex {
    float x, y, z, w;
    uint32_t colour;
    float s, t;
};

// Clamps to 0..1 and rounds to the nearest of 0..255, halves upward: 0.5 gives 127.5 and so 128.
uint32_t byte_of(double f) {
    return uint32_t(std::lround(std::clamp(f, 0.0, 1.0) * 255.0));
}

// A jittered equilateral triangle of the given area, wholly inside the target.
bool make_triangle(double area, double p[3][2]) {
    const double margin = 1.0, W = kWidth, H = kHeight;
    // A shape that does not fit is thrown away and drawn again with fresh random numbers. After
    // 1000 failures the caller gets false.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        double base = frand() * 2.0 * kPi;
        for (int k = 0; k < 3; ++k) {
            // Corners sit 120 degrees apart, each turned by up to 0.4 radians either way and set
            // at a radius of 0.7 to 1.3.
            double ang = base + k * (2.0 * kPi / 3.0) + (frand() - 0.5) * 0.8;
            double rad = 0.7 + 0.6 * frand();
            p[k][0] = rad * std::cos(ang);
            p[k][1] = rad * std::sin(ang);
        }
        // Half the cross product of two edges; the absolute value makes the winding irrelevant.
        double a = 0.5 * std::fabs((p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) -
                                   (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]));
        if (a < 1e-6) continue;
        // Lengths scale by the square root of the area ratio: a shape of area 1.25 asked to cover
        // 125 is scaled by 10.
        double sc = std::sqrt(area / a);
        double minx = 1e30, maxx = -1e30, miny = 1e30, maxy = -1e30;
        for (int k = 0; k < 3; ++k) {
            p[k][0] *= sc;
            p[k][1] *= sc;
            minx = std::min(minx, p[k][0]);
            maxx = std::max(maxx, p[k][0]);
            miny = std::min(miny, p[k][1]);
            maxy = std::max(maxy, p[k][1]);
        }
        double bw = maxx - minx, bh = maxy - miny;
        if (bw > W - 2 * margin || bh > H - 2 * margin) continue;
        // Spreads the free room at random and cancels the shape's own offset. With minx -20, bw 38
        // and a draw of 0.5, ox is 1 + 300 + 20 = 321, so the left edge lands at 301.
        double ox = margin + frand() * (W - 2 * margin - bw) - minx;
        double oy = margin + frand() * (H - 2 * margin - bh) - miny;
        for (int k = 0; k < 3; ++k) {
            p[k][0] += ox;
            p[k][1] += oy;
        }
        return true;
    }
    return false;
}

// Clip-space positions that land on the pixel positions after the divide, w in [1, 4].
bool fill_triangles(std::vector<sClipVertex>* out, size_t count, double area) {
    // Three consecutive vertices make a triangle. On false the tail of the array is not filled in,
    // and main gives up.
    out->resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
        double p[3][2];
        if (!make_triangle(area, p)) return false;
        for (int k = 0; k < 3; ++k) {
            sClipVertex& o = (*out)[i * 3 + size_t(k)];
            double w = 1.0 + 3.0 * frand();
            double z = frand();
            // Multiplying by w here is undone by the divide in Screen. For x = 160 and w = 2 the
            // stored value is (0.5 - 1) * 2 = -1, and Screen returns (-0.5 + 1) * 320 = 160.
            o.x = float((p[k][0] * 2.0 / kWidth - 1.0) * w);
            o.y = float((p[k][1] * 2.0 / kHeight - 1.0) * w);
            o.z = float((z * 2.0 - 1.0) * w);
            o.w = float(w);
            // Separate statements fix the order of the three draws; inside one expression the
            // compiler could choose it. Channels run from 64 to 255.
            uint32_t r = byte_of(0.25 + 0.75 * frand());
            uint32_t g = byte_of(0.25 + 0.75 * frand());
            uint32_t b = byte_of(0.25 + 0.75 * frand());
            o.colour = 0xFF000000u | r << 16 | g << 8 | b;
            // One texture repeat covers 256 pixels, so a corner at x = 512 gets s = 2, which is
            // why SetMode asks for wrap addressing.
            o.s = float(p[k][0] / 256.0);
            o.t = float(p[k][1] / 256.0);
        }
    }
    return true;
}

// Vertices holds kPoolFrames * trisPerFrame * 3 entries, frame after frame; DrawFrame relies on
// that layout to find its start.
struct sPool {
    double area;
    size_t trisPerFrame;
    std::vector<sClipVertex> vertices;  // kPoolFrames frames
};

// The buffers, texture and state for all cases. Target and state hold pointers into this object,
// so it must not be copied or moved while in use.
struct sScene {
    std::vector<uint16_t> colour = std::vector<uint16_t>(size_t(kWidth) * kHeight);
    std::vector<float> depth = std::vector<float>(size_t(kWidth) * kHeight, 1.0f);
    std::vector<uint16_t> texels = std::vector<uint16_t>(256 * 256);
    sRaster_texture texture{};
    sRaster_target target{};
    sRaster_state state{};
    eMode mode = kFlat;

    explicit sScene(uint64_t seed) {
        // The peer's texture: a checker of two ramps with a little noise in green.
        gRng = seed ^ 0x9E3779B97F4A7C15ULL;
        for (uint32_t y = 0; y < 256; ++y) {
            for (uint32_t x = 0; x < 256; ++x) {
                // Tiles are 32 texels wide. At x = 40, y = 0 check is 1, so red is 24, blue is 0,
                // and green is 10 with its low three bits changed by the noise.
                uint32_t check = ((x >> 5) ^ (y >> 5)) & 1;
                uint32_t r = check ? 24 + (x & 7) : 6 + (y & 7);
                uint32_t g = (x / 4) ^ uint32_t(frand() * 8);
                uint32_t b = check ? (y / 8) : 31 - (y / 8);
                texels[y * 256 + x] = uint16_t(((r & 31) << 11) | ((g & 63) << 5) | (b & 31));
            }
        }
        texture = {texels.data(), 256, 256, 512, RASTER_TEXEL_565, nullptr, false, 0};
        target = raster_target(colour.data(), kWidth, kHeight, kWidth * 2);
        target.depth = depth.data();
        target.depthPitchBytes = kWidth * 4;
    }

    // Starts again from the default state, so nothing set for an earlier mode carries over into
    // the next one.
    void SetMode(eMode m) {
        mode = m;
        state = raster_default_state();
        state.gouraud = m != kFlat;
        state.colourOp = RASTER_COLOUR_VERTEX;
        if (m >= kTexDepth) {
            // Point sampling, repeat, replace; depth less with writes.
            state.texture = &texture;
            state.magFilter = state.minFilter = RASTER_FILTER_POINT;
            state.addressU = state.addressV = RASTER_ADDRESS_WRAP;
            state.colourOp = RASTER_COLOUR_TEXTURE;
            // Colour comes from the texture but alpha from the vertex, which lets Screen set the
            // blend strength through the vertex colour.
            state.alphaOp = RASTER_ALPHA_VERTEX;
            state.depthTest = true;
            state.depthCompare = RASTER_LESS;
            state.depthWrite = true;
        }
        if (m == kTexDepthFogBlend) {
            // Linear fog over eye distance 0..4, half-transparent by the constant alpha.
            state.fog = RASTER_FOG_VERTEX;
            // Works out to 0x808C99.
            state.fogColour = byte_of(0.5) << 16 | byte_of(0.55) << 8 | byte_of(0.6);
            state.blend = true;
            state.srcFactor = RASTER_SRC_ALPHA;
            state.dstFactor = RASTER_INV_SRC_ALPHA;
        }
    }

    // Reverses the mapping in fill_triangles: divide by w, then scale to pixels and to depth 0..1.
    // Y is not flipped, matching how it was stored.
    sRaster_vertex Screen(const sClipVertex& c) const {
        sRaster_vertex v{};
        float rhw = 1.0f / c.w;
        v.x = (c.x * rhw + 1.0f) * (0.5f * kWidth);
        v.y = (c.y * rhw + 1.0f) * (0.5f * kHeight);
        v.z = (c.z * rhw + 1.0f) * 0.5f;
        v.rhw = rhw;
        v.u = c.s;
        v.v = c.t;
        if (mode <= kGouraud) {
            v.colour = c.colour;
        } else {
            // Textured modes drop the stored colour for white, with alpha 0x80 when blending and
            // 0xFF otherwise.
            v.colour = mode == kTexDepthFogBlend ? 0x80FFFFFFu : 0xFFFFFFFFu;
            // The stored z is at most w in size, and w at most 4, so the quotient stays within
            // 0..1: z = 1 gives 0.25.
            v.fog = std::min(1.0f, std::fabs(c.z) / 4.0f);
        }
        return v;
    }

    // The clears and the vertex divide are part of the timed frame. Depth is cleared only for the
    // modes that test it.
    void DrawFrame(const sPool& pool, int64_t frame) {
        raster_clear_colour(&target, 0);
        if (mode >= kTexDepth) raster_clear_depth(&target, 1.0f);
        // Frame 5 with 100 triangles uses pool frame 1, which starts at vertex 300.
        const sClipVertex* in =
            pool.vertices.data() + size_t(frame % kPoolFrames) * pool.trisPerFrame * 3;
        for (size_t i = 0; i < pool.trisPerFrame; ++i, in += 3) {
            sRaster_vertex a = Screen(in[0]), b = Screen(in[1]), c = Screen(in[2]);
            raster_triangle(&target, &state, &a, &b, &c);
        }
    }
};

double cpu_s() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// A steady clock does not jump when the system time is set; only differences between two readings
// mean anything.
double now_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Draws at least one frame even for zero seconds, and advances the caller's frame number.
void run_for(sScene& scene, const sPool& pool, double seconds, int64_t* frame) {
    double t0 = now_s();
    do {
        scene.DrawFrame(pool, (*frame)++);
    } while (now_s() - t0 < seconds);
}

// The closing zero ends an item just as a comma does, so the last one is stored too. Empty items
// fail: "", "10," and "10,,100" all return false.
bool parse_list(const char* s, std::vector<std::string>* out) {
    out->clear();
    std::string item;
    for (const char* p = s;; ++p) {
        if (*p == ',' || *p == 0) {
            if (item.empty()) return false;
            out->push_back(item);
            item.clear();
            if (*p == 0) return true;
        } else {
            item += *p;
        }
    }
}

bool parse_options(int argc, char** argv, sOptions* o) {
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        // Every option takes a value, so a flag at the end of the line is an error.
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        std::vector<std::string> items;
        if (flag == "-t") {
            o->seconds = std::atof(value);
        } else if (flag == "-u") {
            o->warmup = std::atof(value);
        } else if (flag == "-p") {
            o->prime = std::atof(value);
        } else if (flag == "-n") {
            o->reps = std::atoi(value);
        } else if (flag == "-i") {
            auto at =
                std::find_if(std::begin(kSpanNames), std::end(kSpanNames),
                             [&](const sSpanName& n) { return std::strcmp(n.name, value) == 0; });
            // A known name is still refused when span_choice_available turns it down.
            if (at == std::end(kSpanNames) || !raster_detail::span_choice_available(at->choice))
                return false;
            o->spans = at->choice;
        } else if (flag == "-S") {
            // Base 0 also accepts hexadecimal with 0x and octal with a leading 0.
            o->seed = std::strtoull(value, nullptr, 0);
        } else if (flag == "-m" && parse_list(value, &items)) {
            // The defaults are cleared only once the list has parsed; a malformed list falls
            // through to the final else and fails.
            for (bool& m : o->modes) m = false;
            for (const std::string& name : items) {
                auto at = std::find_if(std::begin(kModeNames), std::end(kModeNames),
                                       [&](const char* n) { return name == n; });
                if (at == std::end(kModeNames)) return false;
                o->modes[at - std::begin(kModeNames)] = true;
            }
        } else if (flag == "-s" && parse_list(value, &items)) {
            o->sizes.clear();
            for (const std::string& s : items) {
                double v = std::atof(s.c_str());
                // The upper limit is half the target, 153600 pixels. Text that is not a number
                // reads as 0 and is refused here as well.
                if (v < 1 || v > 0.5 * kWidth * kHeight) return false;
                o->sizes.push_back(v);
            }
        } else {
            return false;
        }
    }
    // Warm-up and priming may be zero, but a timed run needs a positive length.
    return o->seconds > 0 && o->reps >= 1 && o->reps <= 99;
}

}  // namespace

int main(int argc, char** argv) {
    sOptions opt;
    if (!parse_options(argc, argv, &opt)) {
        std::fprintf(stderr,
                     "usage: %s [-t SEC] [-u SEC] [-p SEC] [-n N] [-m MODES] [-s AREAS] "
                     "[-S SEED] [-i best|portable|avx2|avx512|generic]\n",
                     argv[0]);
        return 2;
    }
    std::printf(
        "# renderer=own width=%d height=%d color=RGB565 depth=float32 texture=RGB565 "
        "seconds=%g reps=%d overdraw=%g seed=%llu spans=%s\n",
        kWidth, kHeight, opt.seconds, opt.reps, kOverdraw,
        static_cast<unsigned long long>(opt.seed),
        std::find_if(std::begin(kSpanNames), std::end(kSpanNames), [&](const sSpanName& n) {
            return n.choice == opt.spans;
        })->name);
    raster_detail::span_choice_set(opt.spans);

    std::vector<sPool> pools(opt.sizes.size());
    for (size_t i = 0; i < pools.size(); ++i) {
        sPool& p = pools[i];
        p.area = opt.sizes[i];
        // Seeding from the area gives a size the same triangles whichever other sizes are asked
        // for.
        gRng = (opt.seed + uint64_t(p.area * 1000.0)) * 0x9E3779B97F4A7C15ULL;
        if (!gRng) gRng = 1;
        // Rounds to the nearest count: area 10 gives 61440 triangles, and area 10000 gives 61.44,
        // so 61.
        p.trisPerFrame = std::max<size_t>(1, size_t(kOverdraw * kWidth * kHeight / p.area + 0.5));
        if (!fill_triangles(&p.vertices, p.trisPerFrame * kPoolFrames, p.area)) {
            std::fprintf(stderr, "cannot make triangles of area %g\n", p.area);
            return 1;
        }
    }

    sScene scene(opt.seed);
    int64_t frame = 0;
    // Runs once before any measured case, on the smallest triangles; -p 0 skips it.
    if (opt.prime > 0) {
        size_t smallest =
            size_t(std::min_element(opt.sizes.begin(), opt.sizes.end()) - opt.sizes.begin());
        scene.SetMode(kGouraud);
        run_for(scene, pools[smallest], opt.prime, &frame);
    }
    for (int m = 0; m < kModeCount; ++m) {
        if (!opt.modes[m]) continue;
        for (const sPool& pool : pools) {
            scene.SetMode(eMode(m));
            // Warm-up starts at pool frame 0 in every case, and the timed runs carry on from where
            // it stopped.
            frame = 0;
            run_for(scene, pool, opt.warmup, &frame);
            struct sRun {
                double seconds, rate, cpu;
                int64_t frames;
            };
            std::vector<sRun> runs;
            for (int r = 0; r < opt.reps; ++r) {
                double t0 = now_s(), c0 = cpu_s();
                int64_t n = 0;
                do {
                    scene.DrawFrame(pool, frame++);
                    ++n;
                } while (now_s() - t0 < opt.seconds);
                // The last frame runs past the limit, so the rate uses the time really taken
                // rather than opt.seconds.
                double s = now_s() - t0;
                runs.push_back({s, double(n) / s, cpu_s() - c0, n});
            }
            std::sort(runs.begin(), runs.end(),
                      [](const sRun& a, const sRun& b) { return a.rate < b.rate; });
            // With an even number of runs this is the faster of the middle two: of 4 runs, index
            // 2.
            const sRun& med = runs[runs.size() / 2];
            double tris = double(med.frames) * double(pool.trisPerFrame);
            // Nominal area, so pixels refused by the depth test count too. For area 10000, 100
            // frames of 61 triangles are 61 million pixels, or 122 mpix_s over 0.5 seconds.
            double pixels = tris * pool.area;
            std::printf(
                "mode=%s size=%g tris=%.0f pixels=%.0f seconds=%.4f mpix_s=%.2f "
                "mtri_s=%.4f frames=%lld tris_per_frame=%zu cpu_s=%.3f\n",
                kModeNames[m], pool.area, tris, pixels, med.seconds, pixels / med.seconds * 1e-6,
                tris / med.seconds * 1e-6, static_cast<long long>(med.frames), pool.trisPerFrame,
                med.cpu);
            // Shows each result as soon as it is ready, even when the output goes to a pipe or a
            // file.
            std::fflush(stdout);
        }
    }
    return 0;
}
