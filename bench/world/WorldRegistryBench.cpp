// The world registry's frame costs: the update pass while occupants are removed and created
// every frame (a sustained exchange of fire), with the graveyard's size as a counter; the
// sphere query around a point of a crowded world; a long segment search; and a collision pass
// with every occupant in one cell (each asks what touches it, and what its last 100 m of flight
// met), whose cost should grow with the occupants, not with their square; and removing every
// occupant of a world at once, whose cost per removal should not grow with the graveyard.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Clock.h"
#include "Plugins/WorldRegistry/World.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeServices.h"

namespace {

constexpr int32_t kM = 1024;

class cPoint : public cFakeOccupant {
  public:
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override {
        if (--mRefCount > 0) return mRefCount;
        delete this;
        return 0;
    }
    sVector* GetPosition() override { return &position; }
    void SetPosition(const sVector* p) override { position = *p; }
    sVector* GetLastSeenPosition() override { return &position; }
    float GetRadius() override { return 10.0f; }
    sVector position = {0, 0, 0};
};

class cPointFactory : public cFakeOccupantFactory {
  public:
    cPointFactory() { AnswerAs(IID_BuildingFactory, this); }
    bool Create(cIOccupant** out, const char*) override {
        *out = new cPoint;
        return true;
    }
};

class cOneFactoryLoader : public cFakePluginLoader {
  public:
    cIPlugin** GetList(int32_t* count) override {
        *count = 1;
        return new cIPlugin* [1] { &factory };
    }
    void FreeList(cIPlugin** list) override { delete[] list; }
    cPointFactory factory;
};

class cBenchHost : public cFakeHost {
  public:
    cIPluginLoader* GetPluginLoader() override { return &loader; }
    cOneFactoryLoader loader;
};

struct sWorld {
    cBenchHost host;
    cWorld* world = new cWorld(&host, 1048576, 128);
    uint32_t nextId = 1;
    ~sWorld() { world->Release(); }
    void Add(sVector at) {
        world->CreateOccupant(0, "POINT", &at, nullptr, nullptr, &IID_BuildingFactory, nullptr,
                              nextId++, 1);
    }
    // Occupants spread over the first cell, about 80 m apart at 10,000.
    void OneCell(int count) {
        for (int i = 0; i < count; ++i) {
            // Two prime periods: no two occupants share a place.
            const int32_t x = int32_t(int64_t(i) * 104729 % 7993) * kM + 96 * kM;
            const int32_t z = int32_t(int64_t(i) * 7919 % 7951) * kM + 96 * kM;
            Add({x, 100 * kM, z});
        }
    }
    // Occupants spread over a square of side cells, all near the ground.
    void Spread(int count, int side) {
        for (int i = 0; i < count; ++i) {
            const int32_t x = int32_t(int64_t(i) * 7919 % (side * 8192)) * kM;
            const int32_t z = int32_t(int64_t(i) * 104729 % (side * 8192)) * kM;
            Add({x, 100 * kM, z});
        }
    }
};

void UpdateUnderFire(benchmark::State& state) {
    clock_set_manual_ms(10000);
    sWorld w;
    w.Spread(int(state.range(0)), 16);
    const int perFrame = int(state.range(1));
    uint32_t oldest = 1;
    for (auto _ : state) {
        for (int i = 0; i < perFrame; ++i) {
            w.world->RemoveOccupant(oldest++);
            w.Add({50000 * kM, 100 * kM, 50000 * kM});
        }
        clock_advance_ms(16);
        w.world->UpdateAll();
    }
    state.counters["graveyard"] = double(w.world->GraveyardSize());
    clock_use_real();
}
BENCHMARK(UpdateUnderFire)->Args({500, 1})->Args({500, 10})->Args({5000, 10});

// Every occupant removed within one frame (a map's end, a mass destruction): each removal
// waits in the graveyard beside all the earlier ones.
void RemoveAll(benchmark::State& state) {
    const uint32_t count = uint32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<sWorld>();
        w->Spread(int(count), 16);
        state.ResumeTiming();
        for (uint32_t id = 1; id <= count; ++id) w->world->RemoveOccupant(id);
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(RemoveAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor under RemoveAll: the same occupants, each found and touched once as a removal
// touches it, and nothing else. What RemoveAll takes beyond this is the registry's own work;
// both grow alike once the occupants outgrow the processor's caches.
void TouchAll(benchmark::State& state) {
    const uint32_t count = uint32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<sWorld>();
        w->Spread(int(count), 16);
        state.ResumeTiming();
        for (uint32_t id = 1; id <= count; ++id) {
            cIOccupant* occupant = w->world->FindOccupant(id);
            occupant->RemoveElements();
            occupant->SetStates(occupant->GetStates() | 0x10008u);
        }
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(TouchAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void SphereQuery(benchmark::State& state) {
    sWorld w;
    w.Spread(int(state.range(0)), 8);
    const sVector centre = {4 * 8192 * kM, 100 * kM, 4 * 8192 * kM};
    uint32_t found = 0;
    for (auto _ : state) {
        uint32_t count = 0;
        uint32_t* list = w.world->FindInRadiusEx(&centre, float(state.range(1)), &count, 0, 100);
        found = count;
        w.world->FreeOccupantListEx(list);
    }
    state.counters["found"] = found;
}
BENCHMARK(SphereQuery)->Args({2000, 200})->Args({2000, 5000})->Args({20000, 5000});

void SegmentSearch(benchmark::State& state) {
    sWorld w;
    w.Spread(int(state.range(0)), 32);
    const sVector from = {100 * kM, 5000 * kM, 100 * kM};
    const sVector to = {32 * 8192 * kM - 100 * kM, 5000 * kM, 20 * 8192 * kM};  // misses all
    for (auto _ : state) benchmark::DoNotOptimize(w.world->FindOnSegment(&from, &to, 1.0f, 0));
}
BENCHMARK(SegmentSearch)->Arg(2000)->Arg(20000);

void TouchingPassOneCell(benchmark::State& state) {
    sWorld w;
    const uint32_t count = uint32_t(state.range(0));
    w.OneCell(int(count));
    uint64_t touching = 0;
    for (auto _ : state) {
        touching = 0;
        for (uint32_t id = 1; id <= count; ++id) {
            uint32_t found = 0;
            w.world->FreeOccupantListEx(w.world->FindTouching(id, &found, 100));
            touching += found;
        }
    }
    state.counters["touching"] = double(touching);
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(TouchingPassOneCell)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void SegmentPassOneCell(benchmark::State& state) {
    sWorld w;
    const uint32_t count = uint32_t(state.range(0));
    w.OneCell(int(count));
    for (auto _ : state) {
        for (uint32_t id = 1; id <= count; ++id) {
            const sVector to = *w.world->FindOccupant(id)->GetPosition();
            const sVector from = {to.x - 100 * kM, to.y, to.z - 10 * kM};
            benchmark::DoNotOptimize(w.world->FindOnSegment(&from, &to, 1.0f, id));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(SegmentPassOneCell)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
