// The table flight model's frame cost: one Step per aircraft (two sub-steps) in microseconds,
// in the air and on the runway, and a world of 200 aircraft stepped at 100 Hz, reported as the
// share of one core it takes. On the ground long frames take more sub-steps: the runway at
// 4 frames a second shows what such a frame costs.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "Plugins/AeroTable/DescriptionSource.h"
#include "Plugins/AeroTable/TableFlightModel.h"
#include "Tools/DataKit/AeroTableWriter.h"
#include "tests/support/FakeHost.h"

namespace {

struct sAircraft {
    cMemorySource files;
    cTableFlightModel* model = nullptr;
    sFlightControls* c = nullptr;
    sFlightState* s = nullptr;
    sAirframeData* a = nullptr;

    sAircraft(cISimHost* host, const sAircraftFigures& craft, float altitude) {
        for (const auto& [name, text] : AeroTableFiles(craft)) files.Put(name, text);
        model = new cTableFlightModel(host, 1.0f, craft.name.c_str());
        model->UseFiles(&files);
        model->Init(0.0f, 0.0f, altitude, 0.0f, &c, &s, &a, 1);
        c->engineSwitch[0] = 4;
        c->throttle[0] = 80.0f;
    }
    ~sAircraft() {
        model->Free(&c, &s, &a);
        model->Release();
    }
};

void StepOne(benchmark::State& state, const sAircraftFigures& craft, float altitude = 5000.0f,
             float frameS = 0.01f) {
    cFakeHost host;
    sAircraft aircraft(&host, craft, altitude);
    if (altitude < 6.0f) aircraft.c->throttle[0] = 20.0f;  // a slow taxi
    for (auto _ : state) {
        aircraft.model->Step(frameS, aircraft.c, aircraft.s, aircraft.a);
        benchmark::DoNotOptimize(aircraft.s->position[0]);
    }
}

void BM_StepP51(benchmark::State& state) {
    StepOne(state, AircraftP51());
}
void BM_StepZelt(benchmark::State& state) {
    StepOne(state, AircraftZelt());
}
void BM_StepP51Runway(benchmark::State& state) {
    StepOne(state, AircraftP51(), 0.0f);
}
void BM_StepP51RunwayAt4Fps(benchmark::State& state) {
    StepOne(state, AircraftP51(), 0.0f, 0.25f);
}

// 200 aircraft, one 10 ms frame per iteration: the frame's time over 10 ms is the share of a
// core the flight models take.
void BM_TwoHundredAt100Hz(benchmark::State& state) {
    cFakeHost host;
    std::vector<std::unique_ptr<sAircraft>> world;
    for (int i = 0; i < 200; ++i) {
        world.push_back(std::make_unique<sAircraft>(&host, i % 2 ? AircraftZelt() : AircraftP51(),
                                                    2000.0f + 50.0f * float(i)));
    }
    for (auto _ : state) {
        for (auto& aircraft : world)
            aircraft->model->Step(0.01f, aircraft->c, aircraft->s, aircraft->a);
    }
    state.counters["core_share"] =
        benchmark::Counter(double(state.iterations()) * 0.01,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_StepP51)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepZelt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepP51Runway)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepP51RunwayAt4Fps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoHundredAt100Hz)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
