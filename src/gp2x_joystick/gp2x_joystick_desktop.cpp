// The desktop's stand-in for the console: the button word from keyboard and
// pad 0, presentation paced like the console's display, a pointer that is left
// to the player, and a silent game where there is no sound device. /dev/mem is
// never opened here: on a PC it is other devices' physical memory.
#include <SDL_mixer.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "gp2x_joystick.h"

namespace {

struct KeyBit {
    SDLKey key;
    uint32_t bit;
};
constexpr KeyBit KEY_BITS[] = {
    {SDLK_UP, GP2X_UP},    {SDLK_LEFT, GP2X_LEFT}, {SDLK_DOWN, GP2X_DOWN}, {SDLK_RIGHT, GP2X_RIGHT},
    {SDLK_a, GP2X_A},      {SDLK_b, GP2X_B},       {SDLK_x, GP2X_X},       {SDLK_y, GP2X_Y},
    {SDLK_l, GP2X_L},      {SDLK_r, GP2X_R},       {SDLK_p, GP2X_START},   {SDLK_RETURN, GP2X_START},
    {SDLK_s, GP2X_SELECT},
};

// Buttons 0..7 in the order of the usual Xbox-style pads on Linux.
constexpr uint32_t PAD_BUTTON_BITS[] = {
    GP2X_A, GP2X_B, GP2X_X, GP2X_Y, GP2X_L, GP2X_R, GP2X_SELECT, GP2X_START,
};
constexpr int PAD_BUTTONS = int(sizeof PAD_BUTTON_BITS / sizeof PAD_BUTTON_BITS[0]);

bool atexit_registered = false;

uint32_t pad_0_word() {
    // SDL_JoystickOpened walks a list that exists only while the subsystem runs.
    if (!SDL_WasInit(SDL_INIT_JOYSTICK) || SDL_NumJoysticks() < 1 || !SDL_JoystickOpened(0)) return 0;
    // The shell opened pad 0 and did not keep the handle; opening an open pad
    // only counts a reference, and closing gives it back.
    SDL_Joystick* pad = SDL_JoystickOpen(0);
    if (!pad) return 0;
    Uint8 hat = SDL_JoystickNumHats(pad) > 0 ? SDL_JoystickGetHat(pad, 0) : SDL_HAT_CENTERED;
    int axes = SDL_JoystickNumAxes(pad);
    Sint16 ax = axes > 0 ? SDL_JoystickGetAxis(pad, 0) : 0;
    Sint16 ay = axes > 1 ? SDL_JoystickGetAxis(pad, 1) : 0;
    uint32_t buttons = 0;
    int n = SDL_JoystickNumButtons(pad);
    for (int i = 0; i < n && i < PAD_BUTTONS; ++i)
        if (SDL_JoystickGetButton(pad, i)) buttons |= 1u << i;
    SDL_JoystickClose(pad);
    return gp2x_pad_word(hat, ax, ay, buttons);
}

int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t last_present_ns = 0;

void pace() {
    if (gp2x_frame_rate_cap <= 0) return;
    int64_t due = gp2x_pace_due(steady_ns(), last_present_ns, 1000000000 / gp2x_frame_rate_cap);
    int64_t wait = due - steady_ns();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    // The cadence follows the schedule, not the moment the sleep happened to end.
    last_present_ns = due;
}

}  // namespace

uint32_t gp2x_keys_word(const Uint8* keys) {
    uint32_t word = 0;
    for (const KeyBit& k : KEY_BITS)
        if (keys[k.key]) word |= k.bit;
    return word;
}

uint32_t gp2x_pad_word(Uint8 hat, Sint16 axis_x, Sint16 axis_y, uint32_t buttons) {
    uint32_t word = 0;
    if ((hat & SDL_HAT_UP) || axis_y < -GP2X_PAD_DEAD_ZONE) word |= GP2X_UP;
    if ((hat & SDL_HAT_DOWN) || axis_y > GP2X_PAD_DEAD_ZONE) word |= GP2X_DOWN;
    if ((hat & SDL_HAT_LEFT) || axis_x < -GP2X_PAD_DEAD_ZONE) word |= GP2X_LEFT;
    if ((hat & SDL_HAT_RIGHT) || axis_x > GP2X_PAD_DEAD_ZONE) word |= GP2X_RIGHT;
    for (int i = 0; i < PAD_BUTTONS; ++i)
        if (buttons & (1u << i)) word |= PAD_BUTTON_BITS[i];
    return word;
}

int64_t gp2x_pace_due(int64_t now_ns, int64_t last_ns, int64_t period_ns) {
    int64_t due = last_ns + period_ns;
    return due > now_ns ? due : now_ns;
}

void gp2x_joystick_init() {
    // Nothing to map; the exit handler is kept so both homes shut down alike.
    if (!atexit_registered) atexit(gp2x_joystick_deinit);
    atexit_registered = true;
    SDL_SetEventFilter(gp2x_quit_filter);
}

uint32_t gp2x_joystick_read() {
    if (gp2x_button_hook) return gp2x_button_hook();
    // The frame loop has pumped the events; the key array is current.
    return gp2x_keys_word(SDL_GetKeyState(nullptr)) | pad_0_word();
}

uint32_t gp2x_editor_buttons() {
    if (gp2x_button_hook) return gp2x_button_hook();
    const Uint8* keys = SDL_GetKeyState(nullptr);
    uint32_t word = 0;
    for (const KeyBit& k : KEY_BITS)
        if (keys[k.key] && !(k.key >= SDLK_a && k.key <= SDLK_z)) word |= k.bit;
    return word | pad_0_word();
}

void gp2x_flip(SDL_Surface* surface) {
    SDL_Flip(surface);
    pace();
}

void gp2x_update_rects(SDL_Surface* surface, int n, SDL_Rect* rects) {
    SDL_UpdateRects(surface, n, rects);
    pace();
}

void gp2x_warp_mouse(Uint16, Uint16) {
    // The mouse has no part in the game; pulling the player's pointer onto
    // the crosshair would only keep it from leaving the window.
}

int gp2x_open_audio(int freq, Uint16 format, int channels, int chunksize) {
    // SDL 1.2 fails to open audio without a word when no driver was found at
    // SDL_Init; an older error (the missing pad, say) must not stand in for it.
    SDL_ClearError();
    if (Mix_OpenAudio(freq, format, channels, chunksize) == 0) return 0;
    const char* why = Mix_GetError();
    printf("no sound device (%s): playing silent\n", why && *why ? why : "no audio driver available");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return -1;
    return Mix_OpenAudio(freq, format, channels, chunksize);
}

// Where the install rules put the data, seen from the program's directory
// (set by the build, e.g. "../share/kestrin" or "../share/games/kestrin").
#ifndef KESTRIN_DATA_FROM_PROGRAM
#define KESTRIN_DATA_FROM_PROGRAM "../share/kestrin"
#endif

std::string gp2x_data_beside(const std::string& program, const std::string& relative) {
    std::string dir = program.substr(0, program.rfind('/'));
    size_t pos = 0;
    while (pos <= relative.size()) {
        size_t end = relative.find('/', pos);
        if (end == std::string::npos) end = relative.size();
        std::string part = relative.substr(pos, end - pos);
        if (part == "..") {
            size_t slash = dir.rfind('/');
            dir.erase(slash == std::string::npos ? 0 : slash);
        } else if (!part.empty() && part != ".") {
            dir += "/" + part;
        }
        pos = end + 1;
    }
    return dir.empty() ? "/" : dir;
}

std::string gp2x_data_dir() {
    struct stat st;
    for (const char* sub : {"gfx", "sounds"})
        if (stat(sub, &st) == 0 && S_ISDIR(st.st_mode)) return ".";
    // The installed program finds its data relative to itself, so a package
    // unpacked under any root (DESTDIR, dpkg-deb -x) runs as well.
    std::string program(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", &program[0], program.size());
    if (n <= 0 || static_cast<size_t>(n) >= program.size()) return ".";
    program.resize(static_cast<size_t>(n));
    return gp2x_data_beside(program, KESTRIN_DATA_FROM_PROGRAM);
}
