// The console's system services: SDL and the mixer as they are, always a
// display, no X to lose, and the data (and, without a login's home, the
// chart) beside the program in the card's folder.
#include <SDL_mixer.h>

#include <cstdlib>

#include "gp2x_seams.h"

const char* gp2x_no_display() {
    return nullptr;
}

int gp2x_sdl_init(Uint32 flags) {
    return SDL_Init(flags);
}

const char* gp2x_text_mode_driver() {
    return nullptr;
}

void gp2x_on_display_loss(void (*)()) {}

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
