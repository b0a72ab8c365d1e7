// Shared set-up for tests that need the display, the mixer and the game's
// resources: a headless 640x480x16 screen, the dummy audio driver, and the
// generated data directory as the working directory. Also the reasons a
// test cannot hold in some run, each asked for beside the test it stops.
#pragma once
#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "data/data.h"
#include "main/kestrin.h"

namespace test_support {

// The process that opened the audio device, and its exit handler: the SDL
// 1.2 layer over SDL 2 goes on mixing in its audio thread while the exiting
// process unloads the libraries, and crashes there. A forked child has no
// audio thread of its own to stop.
inline pid_t& audio_owner() {
    static pid_t pid = 0;
    return pid;
}

inline void close_audio() {
    if (getpid() == audio_owner() && SDL_WasInit(SDL_INIT_AUDIO)) Mix_CloseAudio();
}

// Opens SDL video (and audio when asked) once per process and sets `screen`.
inline SDL_Surface* open_display(bool with_audio = true) {
    if (screen) return screen;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | (with_audio ? SDL_INIT_AUDIO : 0)) < 0) {
        fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        abort();
    }
    SDL_SetVideoMode(640, 480, 16, SDL_HWSURFACE | SDL_DOUBLEBUF);
    screen = SDL_GetVideoSurface();
    if (with_audio && Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 1024) == 0) {
        Mix_AllocateChannels(16);
        if (!audio_owner()) {
            audio_owner() = getpid();
            atexit(close_audio);
        }
    }
    return screen;
}

// Everything data_load provides, loaded from the generated data directory.
inline void load_resources() {
    static bool loaded = false;
    if (loaded) return;
    open_display();
    if (chdir(KESTRIN_DATA_DIR) != 0) {
        perror(KESTRIN_DATA_DIR);
        abort();
    }
    data_load();
    loaded = true;
}

// What the tests comparing our direct drawing with SDL's pin of classic SDL:
// the pixels of its per-surface-alpha blits. The battle's state holds on
// either SDL; its pictures only on the one they were pinned on.
constexpr char ALPHA_BLITS[] =
    "the pixels of per-surface-alpha blits (classic SDL blends RGB565 with 5-bit alpha, SDL 2 with 8-bit)";

// Classic SDL 1.2 (1.2.15); the layer over SDL 2 reports 1.2.50 and later.
inline bool classic_sdl() {
    return SDL_Linked_Version()->patch < 50;
}

// Whether this process can start a program built as it was: the game
// binary, or itself again for a death test in the threadsafe style. Under
// qemu's user mode without binfmt_misc it cannot, as the host kernel is
// handed an ARM program. Found out once, by starting this test program
// again to list no tests.
inline bool can_start_own_kind() {
    static const bool can = [] {
        char self[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) return false;
        self[n] = 0;
        fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(self, self, "--gtest_list_tests", "--gtest_filter=-*", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }();
    return can;
}

// A cross build takes the data its host build made and has no data tools
// (mkart, mksound, mkicon) of its own.
inline bool data_tools_built() {
#ifdef KESTRIN_CROSS_BUILD
    return false;
#else
    return true;
#endif
}

}  // namespace test_support

// Each skips the test it stands in, saying why, in a run where it cannot
// hold; everywhere else the test runs.
// `pinned` names what of classic SDL the test pins, which the layer over
// SDL 2 does otherwise.
#define SKIP_UNLESS_CLASSIC_SDL(pinned)                                            \
    if (!test_support::classic_sdl())                                              \
    GTEST_SKIP() << "pins classic SDL 1.2, and this is the layer over SDL 2 (1.2." \
                 << int(SDL_Linked_Version()->patch) << "): " << pinned
#define SKIP_UNLESS_IT_CAN_START(what)                                \
    if (!test_support::can_start_own_kind())                          \
    GTEST_SKIP() << "starts " << what                                 \
                 << ", and no program built as this one starts here " \
                    "(user-mode emulation without binfmt_misc)"
#define SKIP_UNLESS_DATA_TOOLS()           \
    if (!test_support::data_tools_built()) \
    GTEST_SKIP() << "a cross build has no data tools of its own: the host build runs and checks them"
