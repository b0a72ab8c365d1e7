// The desktop's input: the button word from keyboard, mouse buttons and pad
// 0, the mouse's place on the picture, the player's own pointer never moved,
// and the window's own keys in the event step.
// /dev/mem is never opened here: on a PC it is other devices' physical memory.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "gp2x_seams.h"

namespace {

bool atexit_registered = false;
bool toggle_held = false;

// What the events since the last read said, for what the key array alone
// would lose: a key pressed and let go between two frames, a window key's
// press, and the buttons held while the window lost the keyboard.
struct Latch {
    Uint8 keys[SDLK_LAST] = {};  // pressed since the last read
    uint32_t pad = 0;            // pad 0's buttons pressed since the last read
    uint32_t pad_ignored = 0;    // held at a focus loss: up until let go
    bool toggle = false;         // F11 or Alt+Return pressed since the last step
    bool choose = false;         // Return or keypad Enter pressed since the last read
    GP2XMouseLatch mouse;        // the mouse since the last read (its move: the last ask)
};
Latch latch;
bool choose_read = false;  // the last read took a fresh Return or Enter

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
    for (int i = 0; i < n && i < GP2X_PAD_BUTTONS; ++i)
        if (SDL_JoystickGetButton(pad, i)) buttons |= 1u << i;
    SDL_JoystickClose(pad);
    return gp2x_pad_word(hat, ax, ay, buttons);
}

// Pad 0 as the game sees it: what it holds, less what it held when the
// window lost the keyboard, and what it pressed since the last read.
uint32_t pad_0_seen() {
    const uint32_t now = pad_0_word();
    latch.pad_ignored &= now;
    return (now & ~latch.pad_ignored) | latch.pad;
}

// Another window has the keyboard: X sends this window no more releases,
// so what is held now would stay held. Everything reads as up until it is
// pressed again.
void let_go_of_everything() {
    int n = 0;
    Uint8* keys = SDL_GetKeyState(&n);
    for (int i = 0; i < n; i++) keys[i] = 0;
    SDL_SetModState(KMOD_NONE);
    latch = Latch();
    latch.pad_ignored = pad_0_word();
    choose_read = false;
    toggle_held = false;
}

void latch_event(const SDL_Event* event) {
    gp2x_mouse_latch_event(&latch.mouse, event);
    switch (event->type) {
    case SDL_ACTIVEEVENT:
        if ((event->active.state & SDL_APPINPUTFOCUS) && !event->active.gain) let_go_of_everything();
        break;
    case SDL_KEYDOWN: {
        const SDLKey k = event->key.keysym.sym;
        const bool alt = (event->key.keysym.mod & KMOD_ALT) != 0;
        if (k == SDLK_F11 || (alt && k == SDLK_RETURN)) latch.toggle = true;
        if ((k == SDLK_RETURN && !alt) || k == SDLK_KP_ENTER) latch.choose = true;
        // An Alt+Return is the window's alone.
        if (k > 0 && k < SDLK_LAST && !(alt && k == SDLK_RETURN)) latch.keys[k] = 1;
        break;
    }
    case SDL_JOYBUTTONDOWN:
        if (event->jbutton.which == 0 && event->jbutton.button < GP2X_PAD_BUTTONS)
            latch.pad |= gp2x_pad_word(SDL_HAT_CENTERED, 0, 0, 1u << event->jbutton.button);
        break;
    default:
        break;
    }
}

}  // namespace

void gp2x_joystick_init() {
    // Nothing to map; the exit handler is kept so both homes shut down alike.
    if (!atexit_registered) atexit(gp2x_joystick_deinit);
    atexit_registered = true;
    gp2x_start_events();
}

// The desktop's part of the event step: the latch, and the window's own keys.

// An Alt+Return's key-down is the window's: the name entry and the result
// screen read key events, where it would sign the name or dismiss the result.
// (SDL sets the key state before any filter: the step below still sees the
// keys.)
int gp2x_home_filter(const SDL_Event* event) {
    latch_event(event);
    return !(event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_RETURN &&
             (event->key.keysym.mod & KMOD_ALT));
}

// F11 and Alt+Return toggle fullscreen once per press, wherever the game
// takes events (the frame loop, the name entry, the result screen): on the
// key-down, so a tap quicker than a frame counts too, or on a key held that
// was not before. An
// Alt+Return belongs to the window, so the game does not see its Return
// (START, the name entry's signing, or leaving the briefing): the key reads
// as up until it is pressed again.
void gp2x_home_events_pumped() {
    Uint8* keys = SDL_GetKeyState(nullptr);
    const bool alt = keys[SDLK_LALT] || keys[SDLK_RALT];
    const bool toggle = keys[SDLK_F11] || (alt && keys[SDLK_RETURN]);
    const bool pressed = latch.toggle || (toggle && !toggle_held);
    // Taken before the mode changes: a press the change pumps in is the next one.
    latch.toggle = false;
    if (pressed) gp2x_toggle_fullscreen();
    toggle_held = toggle;
    // After the mode change, which reads the keys still held anew from X.
    if (alt) keys[SDLK_RETURN] = 0;
}

// Each read takes what was pressed since the last one, so a tap counts for
// one frame, as the console's buttons, held for whole frames, always do.
uint32_t gp2x_joystick_read() {
    // The frame loop has pumped the events; the key array is current.
    uint32_t word = gp2x_keys_word(SDL_GetKeyState(nullptr)) | gp2x_keys_word(latch.keys) | pad_0_seen() |
                    gp2x_mouse_bits(SDL_GetMouseState(nullptr, nullptr)) | latch.mouse.buttons;
    std::fill(std::begin(latch.keys), std::end(latch.keys), Uint8(0));
    latch.pad = 0;
    latch.mouse.buttons = 0;
    // Taken with the frame's word: a Return that opened the pause was that
    // frame's, not a choice in the menu after the rest.
    choose_read = latch.choose;
    latch.choose = false;
    return gp2x_button_hook ? gp2x_button_hook() : word;
}

bool gp2x_pointer_moved(int w, int h, int* x, int* y) {
    return gp2x_mouse_pointer_moved(&latch.mouse, w, h, x, y);
}

bool gp2x_event_is_press(const SDL_Event* event) {
    return gp2x_keyboard_event_is_press(event);
}

bool gp2x_menu_choose_pressed() {
    return choose_read;
}

// The editor reads the key events themselves; what it saw pressed is not the
// frame loop's to act on afterwards.
uint32_t gp2x_editor_buttons() {
    std::fill(std::begin(latch.keys), std::end(latch.keys), Uint8(0));
    const uint32_t pad = pad_0_seen();
    latch.pad = 0;
    latch.mouse.buttons = 0;
    latch.choose = false;
    if (gp2x_button_hook) return gp2x_button_hook();
    return gp2x_editor_keys_word(SDL_GetKeyState(nullptr)) | pad;
}

void gp2x_warp_mouse(Uint16, Uint16) {
    // The mouse moves the crosshair, never the other way round: pulling the
    // player's pointer onto it would only keep it from leaving the window.
}
