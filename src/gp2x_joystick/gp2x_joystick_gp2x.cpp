// The console's home: the register window mapped from /dev/mem, and SDL's own
// flip, update, warp and audio, which on the console behave as the game wants.
// A 64-bit off_t keeps the window's offset 0xC0000000 positive on 32-bit ARM.
#define _FILE_OFFSET_BITS 64
#include <SDL_mixer.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gp2x_joystick.h"

namespace {
constexpr off_t WINDOW_BASE = off_t(0xC0000000u);
}

void gp2x_joystick_init() {
    atexit(gp2x_joystick_deinit);
    // Setting a filter empties the queue: a quit already there (Ctrl-C
    // during start-up) is recorded first.
    gp2x_quit_requested();
    SDL_SetEventFilter(gp2x_quit_filter);
    if (gp2x_dev == 0) {
        int fd = open("/dev/mem", O_RDWR);
        if (fd < 0) {
            printf("gp2x: cannot open /dev/mem (%s): buttons and stick read as released\n", strerror(errno));
            return;
        }
        gp2x_dev = fd;
    }
    void* window = mmap(nullptr, GP2X_WINDOW_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, gp2x_dev, WINDOW_BASE);
    if (window == MAP_FAILED) {
        printf("gp2x: cannot map the register window (%s): buttons and stick read as released\n",
               strerror(errno));
        return;
    }
    // A second init maps again; the first mapping is given back, not leaked.
    if (gp2x_mapped_window) munmap(gp2x_mapped_window, GP2X_WINDOW_SIZE);
    gp2x_mapped_window = window;
    gp2x_memregl = static_cast<volatile uint32_t*>(window);
    gp2x_memregs = static_cast<volatile uint16_t*>(window);
}

uint32_t gp2x_joystick_read() {
    if (gp2x_button_hook) return gp2x_button_hook();
    return gp2x_read_registers();
}

// No keyboard here: every button edits.
uint32_t gp2x_editor_buttons() {
    return gp2x_joystick_read();
}

void gp2x_flip(SDL_Surface* surface) {
    SDL_Flip(surface);
}

void gp2x_update_rects(SDL_Surface* surface, int n, SDL_Rect* rects) {
    SDL_UpdateRects(surface, n, rects);
}

void gp2x_warp_mouse(Uint16 x, Uint16 y) {
    SDL_WarpMouse(x, y);
}

int gp2x_open_audio(int freq, Uint16 format, int channels, int chunksize) {
    return Mix_OpenAudio(freq, format, channels, chunksize);
}

std::string gp2x_data_dir() {
    // The card's folder holds the program with its data beside it.
    return ".";
}

int gp2x_sdl_init(Uint32 flags) {
    return SDL_Init(flags);
}

const char* gp2x_no_display() {
    return nullptr;
}

const char* gp2x_text_mode_driver() {
    return nullptr;
}

SDL_Surface* gp2x_open_display(int w, int h, int bpp, Uint32 flags) {
    // The game draws on the console's display surface itself.
    if (!SDL_SetVideoMode(w, h, bpp, flags)) return nullptr;
    return SDL_GetVideoSurface();
}

void gp2x_toggle_fullscreen() {}

GP2XPresentation gp2x_presentation() {
    return {1, 0, 0};
}

void gp2x_on_display_loss(void (*)()) {}
