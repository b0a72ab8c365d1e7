// Frame cost of the fixed loads as time per frame and as a multiple of the
// row copy (the background copied row by row: the copy every frame starts
// with), all in one run so that the ratios compare figures from the same
// machine at the same moment. Repetitions of all loads are interleaved and
// each row gives the median of its repetitions; the pieces of a frame are
// timed inside the real frame, where they run.
//   make bench   (or build-bench/kestrin_bench [Google Benchmark flags])
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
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

constexpr const char* ROW_COPY = "row copy of the background (the unit)";
constexpr const char* SDL_BLIT = "SDL's full-screen background blit";
constexpr const char* HARD_MEAN = "hard play: mean frame";
constexpr const char* HARD_WORST = "hard play: worst frame";

// Seconds per frame of every repetition, by row.
std::map<std::string, std::vector<double>> figures;
std::vector<double> hard_particles;

void record(const std::string& row, double seconds) {
    figures[row].push_back(seconds);
}

// The table's rows in a fixed order, whatever order the repetitions ran in.
std::vector<std::string> table_rows() {
    std::vector<std::string> rows = {ROW_COPY, SDL_BLIT, "typical self-running battle"};
    for (const LoadsPiece& p : LOADS_TYPICAL_PIECES) rows.push_back(p.name);
    rows.push_back("saturated field");
    for (const LoadsPiece& p : LOADS_SATURATED_PIECES) rows.push_back(p.name);
    rows.push_back(HARD_MEAN);
    rows.push_back(HARD_WORST);
    return rows;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Times only `measured`; what holds the load between frames stays outside.
template <typename Prepare, typename Measured>
void run_frames(benchmark::State& state, const char* row, Prepare prepare, Measured measured) {
    double total = 0.0;
    for (auto _ : state) {
        prepare();
        const auto t0 = Clock::now();
        measured();
        const double s = seconds_since(t0);
        state.SetIterationTime(s);
        total += s;
    }
    const double per_frame = total / static_cast<double>(state.iterations());
    state.counters["frame_us"] = per_frame * 1e6;
    state.counters["particles"] = particle_count;
    record(row, per_frame);
}

// The pieces of a real frame: the stage hook notes the time as each stage
// begins, and the time up to the next stage goes to the piece that owns it.
struct PieceClock {
    const LoadsPiece* pieces = nullptr;
    int count = 0;
    int open = -1;
    Clock::time_point since;
    std::vector<double> totals;
};
PieceClock piece_clock;

void piece_hook(int stage) {
    const auto now = Clock::now();
    PieceClock& c = piece_clock;
    if (c.open >= 0) c.totals[static_cast<size_t>(c.open)] += std::chrono::duration<double>(now - c.since).count();
    c.open = -1;
    for (int i = 0; i < c.count; i++)
        if (c.pieces[i].stages & loads_stage(stage)) c.open = i;
    c.since = now;
}

template <size_t N, typename Prepare>
void run_pieces(benchmark::State& state, const LoadsPiece (&pieces)[N], Prepare prepare) {
    piece_clock = PieceClock{pieces, static_cast<int>(N), -1, Clock::now(), std::vector<double>(N, 0.0)};
    bfield_stage_hook = piece_hook;
    for (auto _ : state) {
        prepare();
        const auto t0 = Clock::now();
        loads_frame(LOADS_FRAME_MS);
        state.SetIterationTime(seconds_since(t0));
    }
    bfield_stage_hook = nullptr;
    for (size_t i = 0; i < N; i++)
        record(pieces[i].name, piece_clock.totals[i] / static_cast<double>(state.iterations()));
}

void nothing() {}

void BM_RowCopy(benchmark::State& state) {
    loads_typical_start();
    run_frames(state, ROW_COPY, nothing, loads_row_copy);
}

// SDL copies whole surfaces with non-temporal stores on x86: the figure
// swings with what else the machine does, which is why it is not the unit.
void BM_SdlBlit(benchmark::State& state) {
    loads_typical_start();
    run_frames(state, SDL_BLIT, nothing, loads_floor);
}

void BM_TypicalBattle(benchmark::State& state) {
    loads_typical_start();
    run_frames(state, "typical self-running battle", nothing, [] { loads_frame(LOADS_FRAME_MS); });
}

void BM_TypicalPieces(benchmark::State& state) {
    loads_typical_start();
    run_pieces(state, LOADS_TYPICAL_PIECES, nothing);
}

void BM_SaturatedField(benchmark::State& state) {
    loads_saturated_start();
    run_frames(state, "saturated field", loads_saturate, [] { loads_frame(LOADS_FRAME_MS); });
}

void BM_SaturatedPieces(benchmark::State& state) {
    loads_saturated_start();
    run_pieces(state, LOADS_SATURATED_PIECES, loads_saturate);
}

void BM_HardPlay(benchmark::State& state) {
    loads_hard_start();
    double total = 0.0, worst = 0.0, particles = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        loads_hard_frame(LOADS_FRAME_MS);
        const double s = seconds_since(t0);
        state.SetIterationTime(s);
        total += s;
        worst = std::max(worst, s);
        particles += particle_count;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_us"] = total / n * 1e6;
    state.counters["worst_us"] = worst * 1e6;
    state.counters["particles"] = particles / n;
    record(HARD_MEAN, total / n);
    record(HARD_WORST, worst);
    hard_particles.push_back(particles / n);
}

constexpr int COPY_FRAMES = 5000;
constexpr int TYPICAL_FRAMES = LOADS_TYPICAL_MS / LOADS_FRAME_MS;
constexpr int SATURATED_FRAMES = 1000;
constexpr int HARD_FRAMES = LOADS_HARD_MS / LOADS_FRAME_MS;
constexpr int REPETITIONS = 5;

// Fixed frame counts: each repetition plays the same stretch of battle.
void frames(benchmark::internal::Benchmark* b, int n) {
    b->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(n)->Repetitions(REPETITIONS);
    b->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(BM_RowCopy)->Apply([](benchmark::internal::Benchmark* b) { frames(b, COPY_FRAMES); });
BENCHMARK(BM_SdlBlit)->Apply([](benchmark::internal::Benchmark* b) { frames(b, COPY_FRAMES); });
BENCHMARK(BM_TypicalBattle)->Apply([](benchmark::internal::Benchmark* b) { frames(b, TYPICAL_FRAMES); });
BENCHMARK(BM_TypicalPieces)->Apply([](benchmark::internal::Benchmark* b) { frames(b, TYPICAL_FRAMES); });
BENCHMARK(BM_SaturatedField)->Apply([](benchmark::internal::Benchmark* b) { frames(b, SATURATED_FRAMES); });
BENCHMARK(BM_SaturatedPieces)->Apply([](benchmark::internal::Benchmark* b) { frames(b, SATURATED_FRAMES); });
BENCHMARK(BM_HardPlay)->Apply([](benchmark::internal::Benchmark* b) { frames(b, HARD_FRAMES); });

int main(int argc, char** argv) {
    // Interleaved repetitions unless the caller says otherwise: a slow
    // moment of the machine then spreads over all loads instead of one.
    std::vector<char*> args(argv, argv + argc);
    bool interleaving_given = false;
    for (int i = 1; i < argc; i++)
        interleaving_given |= strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!interleaving_given) args.push_back(interleave);
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    loads_open();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double unit = median(figures[ROW_COPY]);
    printf("\nMedians of %d interleaved repetitions:\n\n| Load | Time per frame | x row copy |\n|---|---:|---:|\n",
           REPETITIONS);
    for (const std::string& row : table_rows()) {
        if (!figures.count(row)) continue;
        const double m = median(figures[row]);
        printf("| %s | %.1f us |", row.c_str(), m * 1e6);
        if (unit > 0.0)
            printf(" %.2f |\n", m / unit);
        else
            printf(" |\n");
    }
    if (!hard_particles.empty()) printf("\nhard play: %.0f particles on average\n", median(hard_particles));
    bfield_finalize();
    return 0;
}
