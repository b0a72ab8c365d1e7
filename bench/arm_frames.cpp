// Guest instructions per frame on the console's CPU: runs the loads of the
// benchmarks between marker system calls that tools/qemu-plugin/insn_count.c
// answers with the thread's instruction count so far.
//   kestrin_arm_frames [FRAMES]   (under qemu-arm with the plugin; see make bench-arm)
// Load r brackets each of its frames with marks 2r-1 and 2r (their names are
// in scripts/arm-bench.sh); the top-up that holds the saturated load between
// frames is not counted. The typical battle runs its whole 60 s (twice: whole
// frames, then update and drawing apart), the other loads FRAMES frames.
#include <unistd.h>
#include <sys/syscall.h>

#include <cstdio>
#include <cstdlib>

#include "battlefield/bfield.h"
#include "battlefield/particles.h"
#include "battlefield/shots.h"
#include "battlefield/units.h"
#include "loads.h"
#include "support.h"

namespace {

// The plugin's marker; no Linux system call has this number.
constexpr long INSN_COUNT_MARK_SYSCALL = 0x4b53;

void mark(long tag) {
    syscall(INSN_COUNT_MARK_SYSCALL, tag);
}

void nothing() {}

template <typename Prepare, typename Measured>
void run_load(int load, long frames, Prepare prepare, Measured measured) {
    for (long i = 0; i < frames; i++) {
        prepare();
        mark(2 * load - 1);
        measured();
        mark(2 * load);
    }
    printf("arm_frames: load %d frames %ld\n", load, frames);
}


}  // namespace

int main(int argc, char** argv) {
    long frames = argc > 1 ? strtol(argv[1], nullptr, 10) : 300;
    if (frames <= 0 || frames > 100000) frames = 300;
    loads_open();

    loads_typical_start();
    run_load(1, frames, nothing, loads_floor);

    loads_typical_start();
    run_load(2, LOADS_TYPICAL_MS / LOADS_FRAME_MS, nothing, [] { loads_frame(LOADS_FRAME_MS); });

    // The same battle again, its update and its drawing counted apart.
    loads_typical_start();
    for (long i = 0; i < LOADS_TYPICAL_MS / LOADS_FRAME_MS; i++) {
        mark(15);
        bfield_update(LOADS_FRAME_MS);
        mark(16);
        mark(17);
        bfield_draw(screen, 0, 0);
        mark(18);
    }
    printf("arm_frames: load 8 frames %ld\n", static_cast<long>(LOADS_TYPICAL_MS / LOADS_FRAME_MS));
    printf("arm_frames: load 9 frames %ld\n", static_cast<long>(LOADS_TYPICAL_MS / LOADS_FRAME_MS));

    loads_saturated_start();
    run_load(3, frames, loads_saturate, [] { loads_frame(LOADS_FRAME_MS); });

    loads_saturated_start();
    run_load(4, frames, loads_saturate, [] { particles_update(LOADS_FRAME_MS); });

    loads_saturated_start();
    run_load(
        5, frames,
        [] {
            loads_saturate();
            particles_update(LOADS_FRAME_MS);
            // The screen as the frame leaves it for the particles (and in
            // the caches as the field's own drawing leaves it).
            bfield_draw(screen, 0, 0);
        },
        [] { particles_draw(screen, 0, 0); });

    loads_saturated_start();
    run_load(6, frames, loads_saturate, [] {
        units_update(LOADS_FRAME_MS);
        units_draw(screen, 0, 0);
    });

    loads_saturated_start();
    run_load(7, frames, loads_saturate, [] {
        shots_update(LOADS_FRAME_MS);
        shots_draw(screen, 0, 0);
    });
    return 0;
}
