// Projectiles in flight: 1,000 of them stepped once per frame, timed per projectile step.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/Plugins/Weapons/WeaponsFixture.h"

namespace {

// gtest leaves TestBody pure virtual, so the empty override is what lets a benchmark create the
// fixture as a plain object.
class cBenchWorld : public WeaponsTest {
  public:
    void TestBody() override {}
    void Fill(int count) {
        Projectiles({{"BULLET", "TYPE: BULLET\nVELOCITY: 0 0 850\nGRAVITY: 1\n"}});
        // A floor this far below the starting height of 1,024,000 keeps the falling projectiles
        // clear of the ground.
        host.terrain = [](int32_t, int32_t) { return -100000000; };
        const GUID id = IID_ProjectileFactory;
        for (int i = 0; i < count; ++i) {
            sVector at{i * 1024, 1000 * 1024, 0};
            sAspect aim{0, int32_t(i * 7 % 65536), 0};
            sVector still{0, 0, 0};
            auto* p = dynamic_cast<cProjectileOccupant*>(world.CreateOccupant(
                0, "BULLET", &at, &aim, &still, &id, &id, uint32_t(1000 + i), 1));
            // The cast gives null for a failed creation or another occupant type. Such entries
            // stay out of the list, and the item count below uses the list's size, so the rate
            // covers only projectiles really stepped.
            if (p) flying.push_back(p);
        }
    }
    std::vector<cProjectileOccupant*> flying;
};

void BM_ProjectileFrame(benchmark::State& state) {
    cBenchWorld bench;
    bench.Fill(int(state.range(0)));
    for (auto _ : state) {
        for (cProjectileOccupant* p : bench.flying) {
            p->mFrameSeconds = 0.02f;
            p->UpdateAsAI();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bench.flying.size()));
}
BENCHMARK(BM_ProjectileFrame)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
