// Guest instructions per frame on the console's CPU: runs the loads of the
// benchmarks between marker system calls that tools/qemu-plugin/insn_count.c
// answers with the thread's instruction count so far.
//   kestrin_arm_frames [FRAMES]   (under qemu-arm with the plugin; see make bench-arm)
// Load r brackets what it counts with marks 2r-1 and 2r (the names are in
// scripts/arm-bench.sh) and prints how many frames that was. The top-up that
// holds the saturated load between frames is not counted; the pieces of a
// frame are counted inside the real frame, through the field's stage hook.
// The typical battle runs its whole 60 s, hard play its 180 s, the others
// FRAMES frames.
#include <unistd.h>
#include <sys/syscall.h>

#include <cstdio>
#include <cstdlib>

#include "battlefield/bfield.h"
#include "battlefield/particles.h"
#include "loads.h"
#include "support.h"

namespace {

// The plugin's marker; no Linux system call has this number.
constexpr long INSN_COUNT_MARK_SYSCALL = 0x4b53;

enum {
    LOAD_SDL_BLIT = 1,
    LOAD_TYPICAL = 2,
    LOAD_SATURATED = 3,
    LOAD_SATURATED_PIECES = 4,  // 4..7, one per LOADS_SATURATED_PIECES row
    LOAD_TYPICAL_PIECES = 8,    // 8..9, one per LOADS_TYPICAL_PIECES row
    LOAD_ROW_COPY = 10,
    LOAD_HARD = 11,
};

void mark(long tag) {
    syscall(INSN_COUNT_MARK_SYSCALL, tag);
}

void done(int load, long frames) {
    printf("arm_frames: load %d frames %ld\n", load, frames);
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
    done(load, frames);
}

// The load each stage's time goes to (0: none), and the one counting now.
int stage_load[BFIELD_STAGES];
int open_load = 0;

void stage_hook(int stage) {
    if (open_load) mark(2 * open_load);
    open_load = stage_load[stage];
    if (open_load) mark(2 * open_load - 1);
}

template <size_t N, typename Prepare>
void run_pieces(const LoadsPiece (&pieces)[N], int first_load, long frames, Prepare prepare) {
    for (int s = 0; s < BFIELD_STAGES; s++) {
        stage_load[s] = 0;
        for (size_t i = 0; i < N; i++)
            if (pieces[i].stages & loads_stage(s)) stage_load[s] = first_load + static_cast<int>(i);
    }
    bfield_stage_hook = stage_hook;
    for (long i = 0; i < frames; i++) {
        prepare();
        loads_frame(LOADS_FRAME_MS);
    }
    bfield_stage_hook = nullptr;
    for (size_t i = 0; i < N; i++) done(first_load + static_cast<int>(i), frames);
}

}  // namespace

int main(int argc, char** argv) {
    long frames = argc > 1 ? strtol(argv[1], nullptr, 10) : 300;
    if (frames <= 0 || frames > 100000) frames = 300;
    const long typical_frames = LOADS_TYPICAL_MS / LOADS_FRAME_MS;
    loads_open();

    loads_typical_start();
    run_load(LOAD_ROW_COPY, frames, nothing, loads_row_copy);
    run_load(LOAD_SDL_BLIT, frames, nothing, loads_floor);

    loads_typical_start();
    run_load(LOAD_TYPICAL, typical_frames, nothing, [] { loads_frame(LOADS_FRAME_MS); });
    loads_typical_start();
    run_pieces(LOADS_TYPICAL_PIECES, LOAD_TYPICAL_PIECES, typical_frames, nothing);

    loads_saturated_start();
    run_load(LOAD_SATURATED, frames, loads_saturate, [] { loads_frame(LOADS_FRAME_MS); });
    loads_saturated_start();
    run_pieces(LOADS_SATURATED_PIECES, LOAD_SATURATED_PIECES, frames, loads_saturate);

    loads_hard_start();
    long particles = 0;
    const long hard_frames = LOADS_HARD_MS / LOADS_FRAME_MS;
    for (long i = 0; i < hard_frames; i++) {
        mark(2 * LOAD_HARD - 1);
        loads_hard_frame(LOADS_FRAME_MS);
        mark(2 * LOAD_HARD);
        particles += particle_count;
    }
    done(LOAD_HARD, hard_frames);
    printf("arm_frames: hard play particles %.0f\n", static_cast<double>(particles) / static_cast<double>(hard_frames));
    return 0;
}
