// The frame's cost in a browser: the loads of the benchmarks, each frame
// shown on the page's canvas through the web video driver and paced by the
// animation frames like the game's. What is timed is the program's own work
// per frame: the field's update and drawing and the flip, which widens the
// changed pixels to the canvas's RGBA and hands them over; the wait for the
// next animation frame is not.
//   make bench-web   (runs bench.html in headless Chromium, tests/web/bench.mjs)
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "gp2x_joystick/gp2x_seams.h"
#include "loads.h"
#include "support.h"

namespace {

constexpr int SATURATED_FRAMES = 1000;
constexpr int TYPICAL_FRAMES = 1000;

void nothing() {}

// `prepare` (the saturated load's top-up) runs untimed before each frame.
template <typename Prepare, typename Frame>
void measure(const char* name, int frames, Prepare prepare, Frame frame) {
    std::vector<double> ms;
    for (int i = 0; i < frames; i++) {
        prepare();
        const double t0 = emscripten_get_now();
        frame();
        SDL_Flip(screen);
        ms.push_back(emscripten_get_now() - t0);
        gp2x_update_rects(screen, 0, nullptr);  // the wait for the next animation frame only
    }
    double sum = 0;
    for (double m : ms) sum += m;
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    printf("web bench: %s: %d frames, mean %.3f ms, median %.3f ms, p99 %.3f ms, worst %.3f ms\n", name, frames,
           sum / frames, at(0.5), at(0.99), ms.back());
    fflush(stdout);
}

}  // namespace

int main() {
    loads_open();
    gp2x_frame_rate_cap = 60;
    loads_typical_start();
    measure("typical self-running battle", TYPICAL_FRAMES, nothing, [] { loads_frame(LOADS_FRAME_MS); });
    loads_saturated_start();
    measure("saturated field", SATURATED_FRAMES, loads_saturate, [] { loads_frame(LOADS_FRAME_MS); });
    loads_hard_start();
    measure("hard play (a whole game)", LOADS_HARD_MS / LOADS_FRAME_MS, nothing,
            [] { loads_hard_frame(LOADS_FRAME_MS); });
    printf("web bench: done\n");
    return 0;
}
