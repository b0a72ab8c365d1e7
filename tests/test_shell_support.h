// Shared set-up of the shell's tests: the real resources and menus, a fresh
// home for the chart, a scripted button word and a scripted clock for the
// frame loop, and a check that a text was drawn where the shell draws it.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "chart/chart.h"
#include "data/data.h"
#include "files.h"
#include "gp2x_joystick/gp2x_seams.h"
#include "main/kestrin.h"
#include "support.h"
#include "text/bfont.h"

namespace shell_test {

inline uint32_t buttons = 0;
inline Uint32 now = 1000;
inline uint32_t read_buttons() { return buttons; }
inline Uint32 read_ticks() { return now; }

// The scripted clock that also runs on with the real one from the moment
// it is installed, so that what blocks inside a frame (the fades, the
// result's wait) shows in the loop's time as it would in the game.
inline Uint32 real_start = 0;
inline Uint32 read_ticks_running() { return now + (SDL_GetTicks() - real_start); }
inline void use_running_clock() {
    real_start = SDL_GetTicks();
    loop_ticks_hook = read_ticks_running;
}
// The scripted clock again, from where the running one stands.
inline void stop_running_clock() {
    now = read_ticks_running();
    loop_ticks_hook = read_ticks;
}

// A directory of the test's own, removed when the test program ends.
inline std::string make_temp_dir() { return files::temp_dir("shell"); }

inline bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

inline Uint8* keys() { return SDL_GetKeyState(nullptr); }

inline void release_all() {
    buttons = 0;
    Uint8* k = keys();
    k[SDLK_ESCAPE] = k[SDLK_SPACE] = k[SDLK_RETURN] = 0;
}

// A shell waiting for input that never comes would hang the test: each test
// that starts with set_up ends within a minute or the program ends with a
// message. (SDL takes SIGALRM for its own timer, so alarm() cannot serve.)
inline std::atomic<long> watchdog_deadline{0};  // long: lock-free on the 32-bit console too

inline long seconds_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline void arm_watchdog() {
    static bool started = false;
    watchdog_deadline = seconds_now() + 60;
    if (started) return;
    started = true;
    std::thread([] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (seconds_now() > watchdog_deadline) {
                printf("test still waiting after 60 s: the shell waits for input that never comes\n");
                fflush(stdout);
                _exit(3);
            }
        }
    }).detach();
}

// A fresh home without a chart file (so the default chart), the resources,
// the menus, and a working directory of its own for screenshots. Returns the
// home directory.
inline std::string set_up() {
    arm_watchdog();
    static bool loaded = false;
    if (!loaded) {
        test_support::load_resources();
        build_menus();
        loaded = true;
    }
    std::string home = make_temp_dir();
    setenv("HOME", home.c_str(), 1);
    if (chdir(home.c_str()) != 0) abort();
    chart_load();
    gp2x_frame_rate_cap = 0;
    gp2x_forget_quit();  // a quit an earlier test sent would end every wait
    gp2x_button_hook = read_buttons;
    loop_ticks_hook = read_ticks;
    release_all();
    audio_on = 1;
    return home;
}

inline int frame(LoopState* loop, int ms) {
    now += ms;
    return main_loop_frame(loop);
}

struct Point {
    int x, y;
};

// The middle of a menu entry's hit box.
inline Point entry_point(const Menu& menu, int i) {
    const MenuEntry& e = menu.entries[i];
    return {e.x + e.w / 2, menu.y + i * menu.spacing + e.h / 2};
}

inline SDL_Surface* make_like_screen() {
    SDL_PixelFormat* f = screen->format;
    return SDL_CreateRGBSurface(0, screen->w, screen->h, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
}

inline Uint16 pixel(SDL_Surface* s, int x, int y) {
    return static_cast<Uint16*>(s->pixels)[y * (s->pitch / 2) + x];
}

constexpr Uint16 MAGIC = 0x1234;

// Whether every glyph pixel of the text, drawn with its left edge at x, is
// on the screen as it would be drawn. At least one pixel must differ from
// MAGIC in the reference, so an empty text never counts as drawn.
inline bool text_on_screen(BitmapFont* font, int x, int y, const char* text) {
    SDL_Surface* ref = make_like_screen();
    SDL_FillRect(ref, nullptr, MAGIC);
    PutString2(ref, font, x, y, text);
    int glyph_pixels = 0;
    bool all = true;
    for (int yy = 0; yy < ref->h; yy++)
        for (int xx = 0; xx < ref->w; xx++) {
            Uint16 p = pixel(ref, xx, yy);
            if (p == MAGIC) continue;
            glyph_pixels++;
            if (pixel(screen, xx, yy) != p) all = false;
        }
    SDL_FreeSurface(ref);
    return glyph_pixels > 0 && all;
}

// The result screen centres on x 320.
inline bool centred_on_screen(BitmapFont* font, int y, const char* text) {
    return text_on_screen(font, 320 - (TextWidth2(font, text) >> 1), y, text);
}

inline bool surfaces_equal(SDL_Surface* a, SDL_Surface* b) {
    for (int y = 0; y < a->h; y++)
        for (int x = 0; x < a->w; x++)
            if (pixel(a, x, y) != pixel(b, x, y)) return false;
    return true;
}

inline SDL_Event key_event(Uint8 type, SDLKey sym, Uint16 unicode) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.unicode = unicode;
    return e;
}

// Presses and releases a key every 100 ms from another thread while it
// lives, so that a result screen waiting for the player moves on.
struct KeyPresser {
    std::atomic<bool> running{true};
    std::thread thread;
    KeyPresser()
        : thread([this] {
              while (running) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                  SDL_Event down = key_event(SDL_KEYDOWN, SDLK_z, 0);
                  SDL_Event up = key_event(SDL_KEYUP, SDLK_z, 0);
                  SDL_PushEvent(&down);
                  SDL_PushEvent(&up);
              }
          }) {}
    ~KeyPresser() {
        running = false;
        thread.join();
    }
};

}  // namespace shell_test
