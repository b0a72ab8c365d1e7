// The desktop's input: the button word from keyboard and pad 0, a pointer
// that is left to the player, and the window's own keys in the event step.
// /dev/mem is never opened here: on a PC it is other devices' physical memory.
#include <cstdlib>

#include "gp2x_seams.h"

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
bool toggle_held = false;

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

void gp2x_joystick_init() {
    // Nothing to map; the exit handler is kept so both homes shut down alike.
    if (!atexit_registered) atexit(gp2x_joystick_deinit);
    atexit_registered = true;
    gp2x_start_events();
}

// The desktop's part of the event step, all of it: the window's own keys.

// An Alt+Return's key-down is the window's: the name entry and the result
// screen read key events, where it would sign the name or dismiss the result.
// (SDL sets the key state before any filter: the step below still sees the
// keys.)
int gp2x_home_filter(const SDL_Event* event) {
    return !(event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_RETURN &&
             (event->key.keysym.mod & KMOD_ALT));
}

// F11 and Alt+Return toggle fullscreen once per press, wherever the game
// takes events (the frame loop, the name entry, the result screen). An
// Alt+Return belongs to the window, so the game does not see its Return
// (START, the name entry's signing, or leaving the briefing): the key reads
// as up until it is pressed again.
void gp2x_home_events_pumped() {
    Uint8* keys = SDL_GetKeyState(nullptr);
    const bool alt = keys[SDLK_LALT] || keys[SDLK_RALT];
    const bool toggle = keys[SDLK_F11] || (alt && keys[SDLK_RETURN]);
    if (toggle && !toggle_held) gp2x_toggle_fullscreen();
    toggle_held = toggle;
    // After the mode change, which reads the keys still held anew from X.
    if (alt) keys[SDLK_RETURN] = 0;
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

void gp2x_warp_mouse(Uint16, Uint16) {
    // The mouse has no part in the game; pulling the player's pointer onto
    // the crosshair would only keep it from leaving the window.
}
