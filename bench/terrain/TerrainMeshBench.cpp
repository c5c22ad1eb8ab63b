// The terrain mesh on the generated world at the preset ring sizes: a full rebuild of every
// level, and the per-frame update of a viewer flying at 200 m/s at 30 frames a second (most
// frames rebuild nothing; one in about fifteen crosses a tile). Prints the time per rebuild and
// per frame, and the triangles and rebuilds behind them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "Source/Base/block.h"
#include "Source/Base/engine_list.h"
#include "Source/FileIO/fileio.h"
#include "Source/Graph/view.h"
#include "Source/World/terrain.h"
#include "Tools/DataKit/TerrainWriter.h"

namespace {

constexpr int32_t kTile = 102400;
constexpr int32_t kSpeedWuPerS = 200 * 1024;
constexpr int32_t kField = kTerrainKitFieldM * 1024;  // the world is written round the field
constexpr int32_t kFramesPerS = 30;

// The generated world in a folder of its own, loaded once for all the cases.
struct sWorld {
    std::filesystem::path folder;
    sWorld() {
        folder = std::filesystem::temp_directory_path() /
                 ("vantorel-terrain-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "Terrain");
        WriteTerrainWorld(sTerrainKitWorld{}, (folder / "Terrain").string(), 2);
        block_setup();
        fileio_setup();
        view_setup();
        sBase_path* base = fileio_define_path(folder.string().c_str());
        terrain_set_dir(fileio_define_dir("Terrain", base));
        terrain_setup();
    }
    ~sWorld() {
        terrain_tidyup();
        fileio_tidyup();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

sWorld& World() {
    static sWorld world;
    return world;
}

size_t MeshTriangles() {
    const sTerrain_mesh_info info = terrain_mesh_info();
    if (!info.element) return 0;
    size_t n = 0;
    sList_node* children = view_shape_of(info.element)->children;
    for (sList_node* node = children->next; node != children; node = node->next) ++n;
    return n;
}

void BM_MeshRebuild(benchmark::State& state) {
    World();
    sVector viewer{kField + kTile / 2, 300 * 1024, kField + kTile / 2};
    for (auto _ : state) {
        terrain_reset_detail_for_tests();  // every level again, swapped at once
        benchmark::DoNotOptimize(terrain_update(&viewer));
    }
    state.counters["triangles"] = double(MeshTriangles());
}
BENCHMARK(BM_MeshRebuild)->Unit(benchmark::kMicrosecond);

// A full rebuild with rings of 12, 16, 20 and 24 cells, then each of them twice and four times
// as wide: the time per triangle stays the same when the cost is linear in the triangles.
void BM_MeshRebuildBySize(benchmark::State& state) {
    World();
    const int32_t scale = int32_t(state.range(0));
    sVector viewer{kField + kTile / 2, 300 * 1024, kField + kTile / 2};
    terrain_set_detail(12 * scale, 16 * scale, 20 * scale, 24 * scale, true);
    for (auto _ : state) {
        terrain_set_detail(12 * scale, 16 * scale, 20 * scale, 24 * scale, true);
        benchmark::DoNotOptimize(terrain_update(&viewer));
    }
    const double triangles = double(MeshTriangles());
    state.counters["triangles"] = triangles;
    state.counters["ns_per_triangle"] =
        benchmark::Counter(triangles * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
    terrain_reset_detail_for_tests();
}
BENCHMARK(BM_MeshRebuildBySize)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_FlightFrame(benchmark::State& state) {
    World();
    sVector viewer{kField - 40 * kTile, 300 * 1024, kField - 30 * kTile};
    terrain_reset_detail_for_tests();
    terrain_update(&viewer);
    const uint32_t builds = terrain_mesh_info().builds;
    int64_t frames = 0;
    for (auto _ : state) {
        viewer.x += kSpeedWuPerS / kFramesPerS;
        viewer.z += kSpeedWuPerS / kFramesPerS / 2;
        // Turn back before the edge of the written blocks.
        if (viewer.x > 40 * kTile) viewer.x = -40 * kTile;
        if (viewer.z > 40 * kTile) viewer.z = -40 * kTile;
        benchmark::DoNotOptimize(terrain_update(&viewer));
        ++frames;
    }
    state.counters["rebuilds_per_frame"] =
        frames ? double(terrain_mesh_info().builds - builds) / double(frames) : 0.0;
}
BENCHMARK(BM_FlightFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
