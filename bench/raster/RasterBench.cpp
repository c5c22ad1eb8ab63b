// Fill rate of the software rasterizer on a 640 x 480 target: triangles of about 10, 100 and
// 1000 pixels, flat, gouraud, textured with depth, and textured with depth, fog and blending.
// Prints triangles and pixels per second for each.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Platform/Raster.h"

namespace {

// Draws one triangle per benchmark iteration into buffers that are set up once and not cleared
// between iterations. BM_Triangles builds an sScene for its kind before the timed loop, then moves
// a right triangle over the target, so the time covers filling three vertices and the
// raster_triangle call. The order of eKind matters, because sScene switches features on by
// comparing kinds.
constexpr int32_t kWidth = 640, kHeight = 480;

enum eKind { kFlat, kGouraud, kTexturedDepth, kTexturedDepthFogBlend };

// Target and state point into this object's own vectors and texture, so a scene has to stay where
// it was built for as long as it is drawn with.
struct sScene {
    std::vector<uint16_t> colour = std::vector<uint16_t>(size_t(kWidth) * kHeight);
    std::vector<float> depth = std::vector<float>(size_t(kWidth) * kHeight, 1.0f);
    std::vector<uint16_t> texels = std::vector<uint16_t>(64 * 64);
    sRaster_texture texture{};
    sRaster_target target{};
    sRaster_state state{};

    explicit sScene(eKind kind) {
        // The product wraps at 32 bits and its upper half becomes the texel, so neighbouring
        // texels differ widely: texel 0 is 0 and texel 1 is 0x9E37.
        for (int i = 0; i < 64 * 64; ++i) texels[size_t(i)] = uint16_t(i * 2654435761u >> 16);
        texture = {texels.data(), 64, 64, 128, RASTER_TEXEL_565, nullptr, false, 0};
        target = raster_target(colour.data(), kWidth, kHeight, kWidth * 2);
        target.depth = depth.data();
        target.depthPitchBytes = kWidth * 4;
        state = raster_default_state();
        state.gouraud = kind != kFlat;
        if (kind >= kTexturedDepth) {
            state.texture = &texture;
            state.magFilter = state.minFilter = RASTER_FILTER_BILINEAR;
            state.depthTest = true;
            state.depthCompare = RASTER_ALWAYS;  // every pixel passes, so all are shaded
            state.depthWrite = true;
        }
        if (kind == kTexturedDepthFogBlend) {
            state.fog = RASTER_FOG_VERTEX;
            state.fogColour = 0x8090A0;
            state.blend = true;
            state.srcFactor = RASTER_SRC_ALPHA;
            state.dstFactor = RASTER_INV_SRC_ALPHA;
        }
    }
};

void BM_Triangles(benchmark::State& bench, eKind kind) {
    const double area = double(bench.range(0));
    sScene scene(kind);
    // Right triangles of the asked area, spread over the target on a fixed walk.
    const float leg = float(std::sqrt(2.0 * area));
    // The walk steps 37 pixels right, then 29 down. A corner that would pass the right or bottom
    // edge restarts near 0, so the triangle stays inside the target and no clipping is timed.
    float x = 0.0f, y = 0.0f;
    int64_t triangles = 0;
    for (auto _ : bench) {
        sRaster_vertex v[3] = {};
        v[0] = {x, y, 0.3f, 1.0f, 0.0f, 0.0f, 0xFFFF0000, 0, 0.1f};
        v[1] = {x + leg, y, 0.5f, 0.5f, 2.0f, 0.0f, 0x8000FF00, 0, 0.5f};
        v[2] = {x, y + leg, 0.7f, 0.8f, 0.0f, 2.0f, 0xC00000FF, 0, 0.9f};
        raster_triangle(&scene.target, &scene.state, &v[0], &v[1], &v[2]);
        ++triangles;
        x += 37.0f;
        if (x + leg > kWidth) {
            x = float(triangles % 13);
            y += 29.0f;
            if (y + leg > kHeight) y = float(triangles % 7);
        }
    }
    bench.counters["triangles/s"] =
        benchmark::Counter(double(triangles), benchmark::Counter::kIsRate);
    // Pixels are the asked area times the triangle count, not a count of pixels written.
    bench.counters["pixels/s"] =
        benchmark::Counter(double(triangles) * area, benchmark::Counter::kIsRate);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10)->Arg(100)->Arg(1000);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Triangles, flat, kFlat)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Triangles, gouraud, kGouraud)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Triangles, textured_depth, kTexturedDepth)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Triangles, textured_depth_fog_blend, kTexturedDepthFogBlend)->Apply(Sizes);

BENCHMARK_MAIN();
