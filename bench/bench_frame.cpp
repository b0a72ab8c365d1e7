// Frame cost at typical and peak load, as time per frame and as a multiple
// of the floor (one full-screen background blit), all in one run so that the
// ratios compare figures from the same machine at the same moment.
//   make bench   (or build-bench/kestrin_bench [Google Benchmark flags])
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "battlefield/bfield.h"
#include "battlefield/particles.h"
#include "battlefield/shots.h"
#include "battlefield/units.h"
#include "loads.h"
#include "support.h"

namespace {

using Clock = std::chrono::steady_clock;

double floor_seconds = 0.0;
double row_copy_seconds = 0.0;

struct Row {
    std::string load;
    double seconds;
};
std::vector<Row> table;

constexpr const char* FLOOR = "floor: full-screen background blit";
constexpr const char* ROW_COPY = "floor copied row by row (memcpy)";

double quickest(const std::string& load) {
    for (const Row& r : table)
        if (r.load == load) return r.seconds;
    return 0.0;
}

// Times only the work inside `measured`; whatever the caller does between
// frames to hold the load stays outside the figure.
template <typename Prepare, typename Measured>
void run_frames(benchmark::State& state, const char* load, Prepare prepare, Measured measured) {
    double total = 0.0;
    for (auto _ : state) {
        prepare();
        const auto t0 = Clock::now();
        measured();
        const auto t1 = Clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        total += s;
    }
    const double per_frame = total / static_cast<double>(state.iterations());
    state.counters["frame_us"] = per_frame * 1e6;
    if (floor_seconds > 0.0) state.counters["x_floor"] = per_frame / floor_seconds;
    if (row_copy_seconds > 0.0) state.counters["x_row_copy"] = per_frame / row_copy_seconds;
    // Interruptions only ever add time: of the repetitions, the quickest.
    bool seen = false;
    for (Row& r : table)
        if (r.load == load) {
            seen = true;
            if (per_frame < r.seconds) r.seconds = per_frame;
        }
    if (!seen) table.push_back({load, per_frame});
    state.counters["particles"] = particle_count;
    state.counters["sources"] = source_count;
}

int count_units() {
    int n = 0;
    for (Unit* u = units_head.next; u; u = u->next) n++;
    return n;
}

int count_shots() {
    int n = 0;
    for (Shot* s = shots_head.next; s; s = s->next) n++;
    return n;
}

void nothing() {}

// Every other figure is a multiple of the floor.
void measure_floor() {
    loads_open();
    loads_typical_start();
    for (int i = 0; i < 200; i++) loads_floor();
    const int n = 5000;
    const auto t0 = Clock::now();
    for (int i = 0; i < n; i++) loads_floor();
    floor_seconds = std::chrono::duration<double>(Clock::now() - t0).count() / n;
}

// Registered first, so the ratios below use this measurement; the one
// made before the run stands in when a filter leaves the floor out.
void BM_Floor(benchmark::State& state) {
    loads_typical_start();
    run_frames(state, FLOOR, nothing, loads_floor);
    floor_seconds = quickest(FLOOR);
    state.counters["x_floor"] = 1.0;
}

// What the floor costs when the copy stays in the caches, as the field's
// own background copy does; a frame can come out below the SDL floor.
void BM_FloorRowCopy(benchmark::State& state) {
    loads_typical_start();
    run_frames(state, ROW_COPY, nothing, loads_row_copy);
    row_copy_seconds = quickest(ROW_COPY);
    state.counters["x_row_copy"] = 1.0;
}

void BM_TypicalBattle(benchmark::State& state) {
    loads_typical_start();
    run_frames(state, "typical self-running battle", nothing, [] { loads_frame(LOADS_FRAME_MS); });
    state.counters["units"] = count_units();
}


void BM_SaturatedField(benchmark::State& state) {
    loads_saturated_start();
    run_frames(state, "saturated field", loads_saturate, [] { loads_frame(LOADS_FRAME_MS); });
    state.counters["units"] = count_units();
    state.counters["shots"] = count_shots();
}

void BM_ParticlesUpdate(benchmark::State& state) {
    loads_saturated_start();
    run_frames(state, "saturated: particles_update", loads_saturate, [] { particles_update(LOADS_FRAME_MS); });
}

void BM_ParticlesDraw(benchmark::State& state) {
    loads_saturated_start();
    run_frames(
        state, "saturated: particles_draw",
        [] {
            loads_saturate();
            particles_update(LOADS_FRAME_MS);
            // The screen as the frame leaves it for the particles (and in
            // the caches as the field's own drawing leaves it).
            bfield_draw(screen, 0, 0);
        },
        [] { particles_draw(screen, 0, 0); });
}

void BM_Units(benchmark::State& state) {
    loads_saturated_start();
    run_frames(state, "saturated: units_update + units_draw", loads_saturate, [] {
        units_update(LOADS_FRAME_MS);
        units_draw(screen, 0, 0);
    });
    state.counters["units"] = count_units();
}

void BM_Shots(benchmark::State& state) {
    loads_saturated_start();
    run_frames(state, "saturated: shots_update + shots_draw", loads_saturate, [] {
        shots_update(LOADS_FRAME_MS);
        shots_draw(screen, 0, 0);
    });
    state.counters["shots"] = count_shots();
}

constexpr int TYPICAL_FRAMES = LOADS_TYPICAL_MS / LOADS_FRAME_MS;
constexpr int SATURATED_FRAMES = 1000;
constexpr int REPETITIONS = 3;

// Fixed frame counts: each repetition plays the same stretch of battle.
void frames(benchmark::internal::Benchmark* b, int n) {
    b->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(n)->Repetitions(REPETITIONS);
    b->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(BM_Floor)->Apply([](benchmark::internal::Benchmark* b) { frames(b, 5000); });
BENCHMARK(BM_FloorRowCopy)->Apply([](benchmark::internal::Benchmark* b) { frames(b, 5000); });
BENCHMARK(BM_TypicalBattle)->Apply([](benchmark::internal::Benchmark* b) { frames(b, TYPICAL_FRAMES); });
BENCHMARK(BM_SaturatedField)->Apply([](benchmark::internal::Benchmark* b) { frames(b, SATURATED_FRAMES); });
BENCHMARK(BM_ParticlesUpdate)->Apply([](benchmark::internal::Benchmark* b) { frames(b, SATURATED_FRAMES); });
BENCHMARK(BM_ParticlesDraw)->Apply([](benchmark::internal::Benchmark* b) { frames(b, SATURATED_FRAMES); });
BENCHMARK(BM_Units)->Apply([](benchmark::internal::Benchmark* b) { frames(b, SATURATED_FRAMES); });
BENCHMARK(BM_Shots)->Apply([](benchmark::internal::Benchmark* b) { frames(b, SATURATED_FRAMES); });

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    measure_floor();
    printf("floor: one full-screen background blit = %.1f us\n", floor_seconds * 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The same figures as a table for the README, each the quickest of its
    // repetitions.
    printf("\n| Load | Time per frame | x floor | x row copy |\n|---|---:|---:|---:|\n");
    for (const Row& r : table) {
        printf("| %s | %.1f us | %.2f |", r.load.c_str(), r.seconds * 1e6, r.seconds / floor_seconds);
        if (row_copy_seconds > 0.0)
            printf(" %.2f |\n", r.seconds / row_copy_seconds);
        else
            printf(" |\n");
    }
    bfield_finalize();
    return 0;
}
