// The console's input: the register window mapped from /dev/mem, read as the
// button word, and SDL's own pointer, which follows the crosshair. The event
// step is SDL's as it is (the console has no window of its own to serve) and
// the volume buttons', which the console leaves to the program.
// A 64-bit off_t keeps the window's offset 0xC0000000 positive on 32-bit ARM.
#define _FILE_OFFSET_BITS 64
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gp2x_seams.h"

namespace {
constexpr off_t WINDOW_BASE = off_t(0xC0000000u);
}

bool gp2x_map_window(std::string* why) {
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

void gp2x_joystick_init() {
    atexit(gp2x_joystick_deinit);
    gp2x_start_events();
    std::string why;
    if (!gp2x_map_window(&why)) printf("gp2x: %s: buttons and stick read as released\n", why.c_str());
}

int gp2x_home_filter(const SDL_Event*) {
    return 1;
}

void gp2x_home_events_pumped() {
    gp2x_volume_buttons(gp2x_read_registers());
}

uint32_t gp2x_joystick_read() {
    if (gp2x_button_hook) return gp2x_button_hook();
    return gp2x_read_registers();
}

bool gp2x_event_is_press(const SDL_Event* event) {
    return event->type == SDL_KEYDOWN || event->type == SDL_JOYBUTTONDOWN;
}

bool gp2x_pointer_moved(int, int, int*, int*) {
    return false;
}

bool gp2x_menu_choose_pressed() {
    return false;
}

// No keyboard here: every button edits.
uint32_t gp2x_editor_buttons() {
    return gp2x_joystick_read();
}

void gp2x_warp_mouse(Uint16 x, Uint16 y) {
    SDL_WarpMouse(x, y);
}
