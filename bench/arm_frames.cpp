// Guest instructions and the console's cycles per frame: runs the loads of
// the benchmarks between marker system calls that our qemu plugins
// (tools/qemu-plugin/) answer with the thread's counts so far.
//   kestrin_arm_frames [FRAMES [FRAME_TIMES]]   (under qemu-arm with a plugin; see make bench-arm)
// FRAME_TIMES is the milliseconds each frame steps the battle by, in turn:
// "16" (the default) or the console's 60 Hz, "17,17,16".
// Load r brackets what it counts with marks 2r-1 and 2r (the names are in
// scripts/arm-bench.sh) and prints how many frames that was. The top-up that
// holds the saturated load between frames is not counted; the pieces of a
// frame are counted inside the real frame, through the field's stage hook.
// The typical battle runs its whole 60 s, hard play its 180 s, the others
// FRAMES frames. Then what the console does besides: the present, a copy of
// the picture into its uncached framebuffer, and the mixing of 8 channels.
#include <dlfcn.h>
#include <unistd.h>
#include <sys/syscall.h>

#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "battlefield/bfield.h"
#include "battlefield/particles.h"
#include "data/data.h"
#include "loads.h"
#include "support.h"

// The mixer's callback, caught on its way into SDL, so that the mixing can
// be run and counted in this thread. This definition stands in front of
// SDL's for libSDL_mixer's call; that needs SDL linked dynamically (a static
// link would take -Wl,--wrap=SDL_OpenAudio instead).
namespace {
SDL_AudioSpec mixer_spec;
}

extern "C" int SDL_OpenAudio(SDL_AudioSpec* desired, SDL_AudioSpec* obtained) {
    using Open = int (*)(SDL_AudioSpec*, SDL_AudioSpec*);
    static const Open sdl_open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "SDL_OpenAudio"));
    if (!sdl_open) return -1;
    const int result = sdl_open(desired, obtained);
    mixer_spec = obtained ? *obtained : *desired;
    mixer_spec.callback = desired->callback;
    mixer_spec.userdata = desired->userdata;
    return result;
}

namespace {

// The plugins' marker, and the cycle model's call that makes a range
// uncached (buffered writes, like the console's framebuffer); no Linux
// system call has these numbers.
constexpr long INSN_COUNT_MARK_SYSCALL = 0x4b53;
constexpr long CYCLE_MODEL_UNCACHED_SYSCALL = 0x4b54;

enum {
    LOAD_SDL_BLIT = 1,
    LOAD_TYPICAL = 2,
    LOAD_SATURATED = 3,
    LOAD_SATURATED_PIECES = 4,  // 4..7, one per LOADS_SATURATED_PIECES row
    LOAD_TYPICAL_PIECES = 8,    // 8..9, one per LOADS_TYPICAL_PIECES row
    LOAD_ROW_COPY = 10,
    LOAD_HARD = 11,
    LOAD_PRESENT = 12,
    LOAD_MIX = 13,
};

// The console's audio thread mixes in buffers of the size the game opens the
// mixer with; the buffers before the counted ones warm the caches.
constexpr int MIXED_CHANNELS = 8;
constexpr long MIX_WARMUP = 8;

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

LoadsFrameTimes times = LOADS_FIXED_TIMES;

// Frames of the battle; each frame's time is looked up before its mark.
template <typename Prepare>
void run_frames(int load, long frames, Prepare prepare) {
    for (long i = 0; i < frames; i++) {
        prepare();
        const int ms = loads_frame_ms(times, i);
        mark(2 * load - 1);
        loads_frame(ms);
        mark(2 * load);
    }
    done(load, frames);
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
        loads_frame(loads_frame_ms(times, i));
    }
    bfield_stage_hook = nullptr;
    for (size_t i = 0; i < N; i++) done(first_load + static_cast<int>(i), frames);
}

// The picture as the console shows it: copied row by row, as SDL updates a
// screen, into a framebuffer the cycle model takes for uncached memory.
void run_present(long frames) {
    const size_t row = static_cast<size_t>(screen->w) * screen->format->BytesPerPixel;
    const size_t size = row * static_cast<size_t>(screen->h);
    void* fb = nullptr;
    if (posix_memalign(&fb, 4096, size) != 0) abort();
    syscall(CYCLE_MODEL_UNCACHED_SYSCALL, fb, size);
    run_load(LOAD_PRESENT, frames, nothing, [&] {
        const Uint8* from = static_cast<const Uint8*>(screen->pixels);
        Uint8* to = static_cast<Uint8*>(fb);
        for (int y = 0; y < screen->h; y++, from += screen->pitch, to += row) memcpy(to, from, row);
    });
    syscall(CYCLE_MODEL_UNCACHED_SYSCALL, 0, 0);
    free(fb);
    printf("arm_frames: present bytes %zu\n", size);
}

// Eight of the game's sounds, looped, mixed by SDL_mixer's own callback the
// way SDL's audio thread calls it: the buffer cleared to silence, then mixed,
// under the audio lock. The audio thread is paused meanwhile.
void run_mixing(long buffers) {
    if (!mixer_spec.callback || mixer_spec.size == 0) {
        printf("arm_frames: mixing not measured: the mixer's callback was not caught\n");
        return;
    }
    Mix_Chunk* const sounds[MIXED_CHANNELS] = {wav_expl1,    wav_expl2,   wav_expl3,   wav_autocannon,
                                             wav_gunfire,  wav_scream1, wav_scream2, wav_click};
    SDL_PauseAudio(1);
    for (int c = 0; c < MIXED_CHANNELS; c++) Mix_PlayChannel(c, sounds[c], -1);
    std::vector<Uint8> stream(mixer_spec.size);
    for (long i = -MIX_WARMUP; i < buffers; i++) {
        if (i >= 0) mark(2 * LOAD_MIX - 1);
        SDL_LockAudio();
        memset(stream.data(), mixer_spec.silence, stream.size());
        mixer_spec.callback(mixer_spec.userdata, stream.data(), static_cast<int>(stream.size()));
        SDL_UnlockAudio();
        if (i >= 0) mark(2 * LOAD_MIX);
    }
    Mix_HaltChannel(-1);
    done(LOAD_MIX, buffers);
    printf("arm_frames: mix channels %d buffer samples %u rate %d\n", MIXED_CHANNELS, mixer_spec.samples,
           mixer_spec.freq);
}

// "16" or "17,17,16": at most a few whole milliseconds, each at least 1.
bool parse_times(const char* text, std::vector<int>* out) {
    out->clear();
    for (const char* p = text; *p;) {
        char* end;
        const long ms = strtol(p, &end, 10);
        if (end == p || ms < 1 || ms > 1000 || out->size() == 16) return false;
        out->push_back(static_cast<int>(ms));
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',') return false;
    }
    return !out->empty();
}

}  // namespace

int main(int argc, char** argv) {
    long frames = argc > 1 ? strtol(argv[1], nullptr, 10) : 300;
    if (frames <= 0 || frames > 100000) frames = 300;
    std::vector<int> pattern = {LOADS_FRAME_MS};
    if (argc > 2 && !parse_times(argv[2], &pattern)) {
        printf("arm_frames: frame times are milliseconds, as 16 or 17,17,16: %s\n", argv[2]);
        return 2;
    }
    times = {pattern.data(), static_cast<int>(pattern.size())};
    printf("arm_frames: frame times");
    for (int ms : pattern) printf(" %d", ms);
    printf("\n");
    const long typical_frames = loads_frames_in(times, LOADS_TYPICAL_MS);
    loads_open();

    loads_typical_start(times);
    run_load(LOAD_ROW_COPY, frames, nothing, loads_row_copy);
    run_load(LOAD_SDL_BLIT, frames, nothing, loads_floor);

    loads_typical_start(times);
    run_frames(LOAD_TYPICAL, typical_frames, nothing);
    loads_typical_start(times);
    run_pieces(LOADS_TYPICAL_PIECES, LOAD_TYPICAL_PIECES, typical_frames, nothing);
    run_present(frames);

    loads_saturated_start(times);
    run_frames(LOAD_SATURATED, frames, loads_saturate);
    loads_saturated_start(times);
    run_pieces(LOADS_SATURATED_PIECES, LOAD_SATURATED_PIECES, frames, loads_saturate);

    loads_hard_start();
    long particles = 0;
    const long hard_frames = loads_frames_in(times, LOADS_HARD_MS);
    for (long i = 0; i < hard_frames; i++) {
        const int ms = loads_frame_ms(times, i);
        mark(2 * LOAD_HARD - 1);
        loads_hard_frame(ms);
        mark(2 * LOAD_HARD);
        particles += particle_count;
    }
    done(LOAD_HARD, hard_frames);
    printf("arm_frames: hard play particles %.0f\n", static_cast<double>(particles) / static_cast<double>(hard_frames));

    run_mixing(frames);
    return 0;
}
