// The web home's system services: SDL as it is, the sound through Web Audio
// or silent where the page has none, and the data where the page's package
// puts it: gfx/ and sounds/ at the root of the page's file system, the
// working directory the program starts in. The chart lives in the page's
// HOME, kept in the browser's IndexedDB (gp2x_system_web.js); its save's
// fsync waits until the browser has it.
#include <SDL.h>

#include <cstdlib>

#include "gp2x_seams.h"

const char* gp2x_no_display() {
    // The page's canvas is always there.
    return nullptr;
}

int gp2x_sdl_init(Uint32 flags) {
    return SDL_Init(flags) < 0 ? -1 : 0;
}

const char* gp2x_text_mode_driver() {
    return nullptr;
}

// A page has no display to lose: a closed tab ends the program with it.
void gp2x_on_display_loss(void (*)()) {}

int gp2x_open_audio(int freq, Uint16 format, int channels, int chunksize) {
    // A browser without Web Audio plays silent, as a desktop without a sound device.
    return gp2x_open_audio_or_silent(freq, format, channels, chunksize);
}

std::string gp2x_data_dir() {
    return ".";
}

// The page sets HOME to the folder its IndexedDB keeps across reloads.
bool gp2x_chart_folder(std::string* folder) {
    const char* home = getenv("HOME");
    if (!home || !*home) return false;
    *folder = home;
    return true;
}
