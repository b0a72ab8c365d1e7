// Guest instructions per frame on the console's CPU: runs the floor, the
// typical battle and the saturated field between marker system calls that
// tools/qemu-plugin/insn_count.c answers with the thread's instruction count.
//   kestrin_arm_frames [FRAMES]   (under qemu-arm with the plugin; see make bench-arm)
// Marks: 1/2 around FRAMES floor blits, 3/4 around the typical battle's 60 s,
// and 5/6 around each of FRAMES saturated frames (the top-up between frames
// is not counted).
#include <unistd.h>
#include <sys/syscall.h>

#include <cstdio>
#include <cstdlib>

#include "loads.h"

namespace {

// The plugin's marker; no Linux system call has this number.
constexpr long INSN_COUNT_MARK_SYSCALL = 0x4b53;

void mark(long tag) {
    syscall(INSN_COUNT_MARK_SYSCALL, tag);
}

}  // namespace

int main(int argc, char** argv) {
    long frames = argc > 1 ? strtol(argv[1], nullptr, 10) : 300;
    if (frames <= 0 || frames > 100000) frames = 300;
    loads_open();

    loads_typical_start();
    mark(1);
    for (long i = 0; i < frames; i++) loads_floor();
    mark(2);

    constexpr long typical_frames = LOADS_TYPICAL_MS / LOADS_FRAME_MS;
    loads_typical_start();
    mark(3);
    for (long i = 0; i < typical_frames; i++) loads_frame(LOADS_FRAME_MS);
    mark(4);

    loads_typical_start();
    for (long i = 0; i < frames; i++) {
        loads_saturate();
        mark(5);
        loads_frame(LOADS_FRAME_MS);
        mark(6);
    }
    printf("arm_frames: floor %ld typical %ld saturated %ld\n", frames, typical_frames, frames);
    return 0;
}
