// What showing a frame costs on a desktop: the game's 640x480 picture scaled
// by 2 and by 3 into the window's surface (nearest neighbour), per frame and
// as a multiple of one row-by-row copy of the picture measured in the same
// run. SDL's own update of the window is not part of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "gp2x_joystick/gp2x_seams.h"
#include "loads.h"
#include "main/kestrin.h"

namespace {

using Clock = std::chrono::steady_clock;

// The quickest of several runs of many copies: interruptions only add time.
double row_copy_seconds() {
    constexpr int COPIES = 200;
    double best = 1e9;
    for (int run = 0; run < 5; run++) {
        const auto t0 = Clock::now();
        for (int i = 0; i < COPIES; i++) {
            loads_row_copy();
            benchmark::ClobberMemory();
        }
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count() / COPIES);
    }
    return best;
}

void BM_PresentScaled(benchmark::State& state) {
    const int scale = int(state.range(0));
    loads_open();
    loads_typical_start();
    loads_floor();  // a real picture on the screen
    const SDL_PixelFormat* f = screen->format;
    SDL_Surface* window = SDL_CreateRGBSurface(SDL_SWSURFACE, screen->w * scale, screen->h * scale, 16, f->Rmask,
                                               f->Gmask, f->Bmask, f->Amask);
    if (!window) {
        state.SkipWithError("no window surface");
        return;
    }
    const double row_copy = row_copy_seconds();
    const SDL_Rect whole = {0, 0, Uint16(screen->w), Uint16(screen->h)};
    double total = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        gp2x_scale_rect(screen, window, scale, 0, 0, whole);
        benchmark::ClobberMemory();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        total += s;
    }
    const double per_frame = total / double(state.iterations());
    state.counters["frame_us"] = per_frame * 1e6;
    state.counters["row_copy_us"] = row_copy * 1e6;
    state.counters["x_row_copy"] = per_frame / row_copy;
    SDL_FreeSurface(window);
}

}  // namespace

BENCHMARK(BM_PresentScaled)->Arg(2)->Arg(3)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
