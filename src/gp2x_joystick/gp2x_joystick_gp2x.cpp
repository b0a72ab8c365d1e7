// The console's home: the register window mapped from /dev/mem; the game's
// frames shown through the display controller's scaler from pages of the
// console's frame buffer memory; SDL's own warp and audio, which on the
// console behave as the game wants; the data beside the program.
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

// Maps the register window (again, where it was: the first mapping is given
// back, not leaked); false with why it could not.
bool map_window(std::string* why) {
    if (gp2x_dev == 0) {
        int fd = open("/dev/mem", O_RDWR);
        if (fd < 0) {
            *why = std::string("cannot open /dev/mem (") + strerror(errno) + ")";
            return false;
        }
        gp2x_dev = fd;
    }
    void* window = mmap(nullptr, GP2X_WINDOW_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, gp2x_dev, WINDOW_BASE);
    if (window == MAP_FAILED) {
        *why = std::string("cannot map the register window (") + strerror(errno) + ")";
        return false;
    }
    if (gp2x_mapped_window) munmap(gp2x_mapped_window, GP2X_WINDOW_SIZE);
    gp2x_mapped_window = window;
    gp2x_memregl = static_cast<volatile uint32_t*>(window);
    gp2x_memregs = static_cast<volatile uint16_t*>(window);
    return true;
}

// The console's frame buffer takes only the LCD's own mode: SDL is opened at
// it, and a bigger w x h frame is drawn on pages of our own there, which the
// display controller scales onto the LCD. Null where that is not for this
// display (SDL's dummy driver, another size) or cannot be had (said why).
SDL_Surface* open_scaled(int w, int h, int bpp) {
    char driver[16] = "";
    if (!SDL_VideoDriverName(driver, sizeof driver) || strcmp(driver, "fbcon") != 0) return nullptr;
    if (bpp != 16 || (w == GP2X_LCD_W && h == GP2X_LCD_H)) return nullptr;
    const size_t bytes = 2 * size_t(w) * size_t(h) * 2;
    if (bytes > GP2X_FB_SIZE - GP2X_PAGES_OFFSET) return nullptr;
    std::string why;
    if (!gp2x_mapped_window && !map_window(&why)) {
        printf("gp2x: %s: no picture through the scaler\n", why.c_str());
        return nullptr;
    }
    if (!SDL_SetVideoMode(GP2X_LCD_W, GP2X_LCD_H, 16, SDL_SWSURFACE)) return nullptr;
    const uint32_t frame = GP2X_FB_BASE + GP2X_PAGES_OFFSET;
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, gp2x_dev, off_t(frame));
    if (pages == MAP_FAILED) {
        printf("gp2x: cannot map the frame buffer pages (%s): no picture through the scaler\n", strerror(errno));
        return nullptr;
    }
    SDL_Surface* surface = gp2x_pages_start(pages, frame, w, h, SDL_GetVideoSurface()->format);
    if (!surface) munmap(pages, bytes);
    return surface;
}
}  // namespace

void gp2x_joystick_init() {
    atexit(gp2x_joystick_deinit);
    // Setting a filter empties the queue: a quit already there (Ctrl-C
    // during start-up) is recorded first.
    gp2x_quit_requested();
    SDL_SetEventFilter(gp2x_quit_filter);
    std::string why;
    if (!map_window(&why)) printf("gp2x: %s: buttons and stick read as released\n", why.c_str());
}

uint32_t gp2x_joystick_read() {
    if (gp2x_button_hook) return gp2x_button_hook();
    const uint32_t word = gp2x_read_registers();
    gp2x_volume_buttons(word);
    return word;
}

// No keyboard here: every button edits.
uint32_t gp2x_editor_buttons() {
    return gp2x_joystick_read();
}

void gp2x_flip(SDL_Surface* surface) {
    if (gp2x_pages.surface && surface == gp2x_pages.surface) return gp2x_pages_flip();
    SDL_Flip(surface);
}

void gp2x_update_rects(SDL_Surface* surface, int n, SDL_Rect* rects) {
    if (gp2x_pages.surface && surface == gp2x_pages.surface) return gp2x_pages_update(n, rects);
    SDL_UpdateRects(surface, n, rects);
}

void gp2x_warp_mouse(Uint16 x, Uint16 y) {
    SDL_WarpMouse(x, y);
}

int gp2x_open_audio(int freq, Uint16 format, int channels, int chunksize) {
    return Mix_OpenAudio(freq, format, channels, chunksize);
}

std::string gp2x_data_dir() {
    // The card's folder holds the program with its data beside it, whatever
    // folder the program was started in.
    const std::string folder = gp2x_program_folder();
    return folder.empty() ? "." : folder;
}

bool gp2x_chart_folder(std::string* folder) {
    *folder = gp2x_console_chart_folder(getenv("HOME"), gp2x_program_folder());
    return !folder->empty();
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
    if (SDL_Surface* scaled = open_scaled(w, h, bpp)) return scaled;
    // Elsewhere the game draws on SDL's display surface itself.
    if (!SDL_SetVideoMode(w, h, bpp, flags)) return nullptr;
    return SDL_GetVideoSurface();
}

void gp2x_toggle_fullscreen() {}

GP2XPresentation gp2x_presentation() {
    return {1, 0, 0};
}

void gp2x_on_display_loss(void (*)()) {}
