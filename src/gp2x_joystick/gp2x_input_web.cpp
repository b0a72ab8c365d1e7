// The web home's input: the button word from the page's keys (through SDL's
// key array, as on a desktop) and from the first pad of the browser's
// Gamepad API; the canvas's mouse as a desktop's (its pointer left to the
// player); an event step that keeps every event for the game; and the screenshot R takes, offered as one download
// per press (the game still writes a file every frame R is held, into the
// page's memory).
#include <SDL.h>
#include <dirent.h>
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gp2x_seams.h"

namespace {

// Standard-layout buttons as the usual Linux pad's, bit for bit: A B X Y,
// the shoulders, select and start.
struct PadButton {
    int standard, linux_order;
};
constexpr PadButton PAD_BUTTONS[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {8, 6}, {9, 7}};
constexpr int PAD_UP = 12, PAD_DOWN = 13, PAD_LEFT = 14, PAD_RIGHT = 15;
constexpr uint32_t PAD_PRESENT = 1u << 30;

// The first connected pad: its pressed buttons (bit i = button i) with
// PAD_PRESENT, its left stick in axes[0..1]; 0 without a pad.
EM_JS(uint32_t, web_pad_state, (Sint16* axes), {
    var pads = typeof navigator !== "undefined" && navigator.getGamepads ? navigator.getGamepads() : [];
    for (var i = 0; i < pads.length; i++) {
        var pad = pads[i];
        if (!pad || !pad.connected) continue;
        var bits = 0;
        for (var b = 0; b < pad.buttons.length && b < 16; b++)
            if (pad.buttons[b].pressed) bits |= 1 << b;
        for (var a = 0; a < 2; a++) {
            var v = pad.axes.length > a ? pad.axes[a] : 0;
            HEAP16[(axes >> 1) + a] = Math.round(Math.max(-1, Math.min(1, v)) * 32767);
        }
        return (bits | (1 << 30)) >>> 0;
    }
    return 0;
});

// Hands a screenshot to the player: to Module.onScreenshot, where the page
// has one, and as a download.
EM_JS(void, web_offer_file, (const char* path), {
    var name = UTF8ToString(path);
    var data = FS.readFile(name);
    var base = name.split("/").pop();
    if (Module["onScreenshot"]) Module["onScreenshot"](base, data);
    if (typeof document === "undefined") return;
    var url = URL.createObjectURL(new Blob([data], { type: "image/bmp" }));
    var link = document.createElement("a");
    link.href = url;
    link.download = base;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(url); }, 10000);
});

uint32_t pad_word() {
    Sint16 axes[2] = {0, 0};
    const uint32_t state = web_pad_state(axes);
    if (!(state & PAD_PRESENT)) return 0;
    return gp2x_web_pad_word(state & ~PAD_PRESENT, axes[0], axes[1]);
}

// The newest screenshot in the working directory, by its number (the game
// numbers them from 0 in every run); -1 for none.
int newest_screenshot() {
    DIR* dir = opendir(".");
    if (!dir) return -1;
    int newest = -1;
    while (const dirent* e = readdir(dir)) {
        const int n = gp2x_web_screenshot_number(e->d_name);
        if (n > newest) newest = n;
    }
    closedir(dir);
    return newest;
}

// A press of R asks for one download: of the first screenshot written after
// the press began, found at a later read (the game writes it after reading
// the buttons), even when R was let go by then.
struct ScreenshotOffer {
    bool held = false, wanted = false;
    int before = -1;
};
ScreenshotOffer offer;

void offer_screenshot(bool held) {
    if (held && !offer.held) {
        offer.wanted = true;
        offer.before = newest_screenshot();
    } else if (offer.wanted) {
        const int n = newest_screenshot();
        if (n > offer.before) {
            const std::string name = "screenshot" + std::to_string(n) + ".bmp";
            web_offer_file(name.c_str());
            offer.wanted = false;
        }
    }
    if (!held) offer.wanted = false;
    offer.held = held;
}

bool atexit_registered = false;
GP2XMouseLatch mouse;  // the canvas's mouse since the last read (its move: the last ask)
bool choose = false;       // Return or keypad Enter pressed since the last read
bool choose_read = false;  // the last read took a fresh one

}  // namespace

uint32_t gp2x_web_pad_word(uint32_t buttons, Sint16 axis_x, Sint16 axis_y) {
    uint32_t linux_buttons = 0;
    for (const PadButton& b : PAD_BUTTONS)
        if (buttons & (1u << b.standard)) linux_buttons |= 1u << b.linux_order;
    Uint8 hat = SDL_HAT_CENTERED;
    if (buttons & (1u << PAD_UP)) hat |= SDL_HAT_UP;
    if (buttons & (1u << PAD_DOWN)) hat |= SDL_HAT_DOWN;
    if (buttons & (1u << PAD_LEFT)) hat |= SDL_HAT_LEFT;
    if (buttons & (1u << PAD_RIGHT)) hat |= SDL_HAT_RIGHT;
    return gp2x_pad_word(hat, axis_x, axis_y, linux_buttons);
}

int gp2x_web_screenshot_number(const char* name) {
    int n = -1, end = 0;
    if (sscanf(name, "screenshot%d.bmp%n", &n, &end) != 1 || end == 0 || name[end] != '\0' || n < 0) return -1;
    // The name the game would write for that number, not a look-alike.
    return ("screenshot" + std::to_string(n) + ".bmp") == name ? n : -1;
}

void gp2x_joystick_init() {
    // Nothing to map; the exit handler is kept so every home shuts down alike.
    if (!atexit_registered) atexit(gp2x_joystick_deinit);
    atexit_registered = true;
    gp2x_start_events();
}

// The page keeps no keys to itself (its fullscreen is the browser's F11):
// the game sees every event.
int gp2x_home_filter(const SDL_Event* event) {
    gp2x_mouse_latch_event(&mouse, event);
    if (event->type == SDL_KEYDOWN &&
        (event->key.keysym.sym == SDLK_RETURN || event->key.keysym.sym == SDLK_KP_ENTER))
        choose = true;
    return 1;
}

void gp2x_home_events_pumped() {}

uint32_t gp2x_joystick_read() {
    const uint32_t word = gp2x_button_hook ? gp2x_button_hook()
                                           : gp2x_keys_word(SDL_GetKeyState(nullptr)) | pad_word() |
                                                 gp2x_mouse_bits(SDL_GetMouseState(nullptr, nullptr)) | mouse.buttons;
    mouse.buttons = 0;
    choose_read = choose;
    choose = false;
    offer_screenshot(word & GP2X_R);
    return word;
}

bool gp2x_pointer_moved(int w, int h, int* x, int* y) {
    return gp2x_mouse_pointer_moved(&mouse, w, h, x, y);
}

bool gp2x_event_is_press(const SDL_Event* event) {
    return gp2x_keyboard_event_is_press(event);
}

bool gp2x_menu_choose_pressed() {
    return choose_read;
}

uint32_t gp2x_editor_buttons() {
    mouse.buttons = 0;
    choose = false;
    if (gp2x_button_hook) return gp2x_button_hook();
    return gp2x_editor_keys_word(SDL_GetKeyState(nullptr)) | pad_word();
}

void gp2x_warp_mouse(Uint16, Uint16) {
    // The page's pointer is the player's, as a desktop's.
}
