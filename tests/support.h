// Shared set-up for tests that need the display, the mixer and the game's
// resources: a headless 640x480x16 screen, the dummy audio driver, and the
// generated data directory as the working directory.
#pragma once
#include <SDL.h>
#include <SDL_mixer.h>
#include <unistd.h>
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

}  // namespace test_support
