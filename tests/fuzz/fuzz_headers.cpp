// Fuzzes the header checks the loader makes before SDL sees a data file.
// Input: the bytes of one file, tried as a picture for every sheet and as a
// sample. Whatever a check lets through goes on to SDL's own loader, as in
// the game: a picture must come back refused or at least as big as the
// sheet needs, a sample refused or loaded, never a crash inside SDL.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/data_headers.h"

namespace {

bool mixer_open = false;

void close_mixer() {
    Mix_CloseAudio();
    SDL_Quit();
}

// The mixer as the game opens it, on SDL's silent driver; once per process,
// so that any driver of this function may call it without a set-up of its own.
void open_mixer() {
    if (mixer_open) return;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_AUDIO) < 0 || Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 1024) < 0) abort();
    atexit(close_mixer);
    mixer_open = true;
}

Uint32 le32(const uint8_t* p) {
    return static_cast<Uint32>(p[0]) | static_cast<Uint32>(p[1]) << 8 | static_cast<Uint32>(p[2]) << 16 |
           static_cast<Uint32>(p[3]) << 24;
}

// SDL allocates what a header states before it finds the file too short:
// a fuzzer counts a big allocation as a finding, where the game gets SDL's
// "out of memory". Only files that hold what they state go on to SDL here.
bool bmp_fits(size_t size, int w, int h) {
    return static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4 <= 4 * size + 4096;
}

// SDL 1.2 reads chunk headers, stepping by their stated sizes, until the
// samples, without noticing where the file ends: past it a length is
// whatever was on SDL's stack, and SDL allocates that much before its read
// fails.
bool samples_reached(const uint8_t* data, size_t size) {
    for (uint64_t at = 12; at + 8 <= size;) {
        const uint64_t end = at + 8 + le32(data + at + 4);
        if (end > size) return false;
        if (memcmp(data + at, "data", 4) == 0) return true;
        at = end;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    open_mixer();

    bool any_sheet = false;
    bool sheet_ok[DATA_IMAGE_FILES];
    for (int i = 0; i < DATA_IMAGE_FILES; i++) {
        sheet_ok[i] = data_bmp_fault(data, size, data_image_needs[i]).empty();
        any_sheet = any_sheet || sheet_ok[i];
    }
    int w = 0, h = 0;
    const bool sized = data_bmp_size(data, size, &w, &h);
    if (any_sheet && (!sized || bmp_fits(size, w, h))) {
        SDL_Surface* s = SDL_LoadBMP_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), 1);
        if (s) {
            for (int i = 0; i < DATA_IMAGE_FILES; i++)
                if (sheet_ok[i] && !data_image_size_fault(s->w, s->h, data_image_needs[i]).empty())
                    __builtin_trap();
            SDL_FreeSurface(s);
        }
    }

    if (data_wav_fault(data, size).empty() && samples_reached(data, size)) {
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), 1);
        if (chunk) Mix_FreeChunk(chunk);
    }
    return 0;
}
