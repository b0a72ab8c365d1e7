// The platform layer's insides: the seams its tests reach, and the few calls
// its own files make of each other. The game includes gp2x_joystick.h alone.
#pragma once
#include "gp2x_joystick.h"

// ---- every home

// What gp2x_joystick_init mapped, the only memory deinit unmaps: a window
// that a test points gp2x_memregs at is never unmapped. Null on a desktop.
extern void* gp2x_mapped_window;
constexpr unsigned GP2X_WINDOW_SIZE = 0x10000;
// The word built from the register window (ports C, D and M); 0 without a
// window. The console's gp2x_joystick_read is this; tests call it anywhere.
uint32_t gp2x_read_registers();

// While set, gp2x_joystick_read and gp2x_editor_buttons return what the hook
// returns. (Headless tests may also write SDL_GetKeyState(NULL) directly:
// the dummy video driver keeps those values across SDL_PumpEvents.)
extern uint32_t (*gp2x_button_hook)();
// Presentation cap of gp2x_flip and gp2x_update_rects on a desktop, in frames
// per second; 0 turns the pacing off (tests that run many frames).
extern int gp2x_frame_rate_cap;

// Records the quit an event carries, as SDL's filter does for a quit that a
// full queue then drops.
void gp2x_note_quit(const SDL_Event* event);
// Forgets a recorded quit and the quit events in the queue.
void gp2x_forget_quit();

// How the picture is shown now: the factor and the top-left corner on the
// display; 1, 0, 0 where the game draws on the display itself.
struct GP2XPresentation {
    int scale, x, y;
};
GP2XPresentation gp2x_presentation();

// ---- between the layer's files

// Each home's init: SDL's event filter becomes the layer's, which records a
// quit, asks gp2x_home_filter, then the shell's filter.
void gp2x_start_events();
// The home's say on each event SDL queues, after the quit record: 0 keeps it
// from the game.
int gp2x_home_filter(const SDL_Event* event);
// The home's step after each pump of events (gp2x_pump_events, _poll_event,
// _wait_event), with the key array current.
void gp2x_home_events_pumped();

// The C library's parts that the battle's numbers depend on, as glibc gives
// them on the desktop and the console: its rand() generator (the additive
// feedback one) and correctly rounded tan, cos and atan (tan and cos below
// 2^52, NaN beyond). Built everywhere (gp2x_libc.cpp); the web build's C
// library differs in these, and there they stand in for rand, srand, tan,
// cos and atan (gp2x_libc_web.cpp).
void gp2x_srand(unsigned seed);
int gp2x_rand();
double gp2x_tan(double x);
double gp2x_cos(double x);
double gp2x_atan(double x);

// ---- the homes with a keyboard and pads: the desktop's and the browser's

// Word from a keyboard array indexed by SDL key code (SDL_GetKeyState).
uint32_t gp2x_keys_word(const Uint8* keys);
// The same for a text editor: the letter keys left out, they type there.
uint32_t gp2x_editor_keys_word(const Uint8* keys);
// Word from a pad: hat, axes 0/1 and a bit per button (bit i = button i, in
// the order of the usual Linux pads).
uint32_t gp2x_pad_word(Uint8 hat, Sint16 axis_x, Sint16 axis_y, uint32_t buttons);
constexpr int GP2X_PAD_DEAD_ZONE = 8000;
constexpr int GP2X_PAD_BUTTONS = 8;  // the buttons that count: A B X Y L R SELECT START
// Mix_OpenAudio; without a sound device one line says so and SDL's dummy
// driver is opened, so the game runs silent. Result as Mix_OpenAudio.
int gp2x_open_audio_or_silent(int freq, Uint16 format, int channels, int chunksize);

// ---- the desktop's home only

// The point of the w x h picture shown as p under the window's point (wx,
// wy): through p's factor and corner, clamped to the picture.
void gp2x_window_to_picture(GP2XPresentation p, int w, int h, int wx, int wy, int* x, int* y);

// Between the window and the whole screen at its own resolution, the picture
// there at the largest whole factor that fits, centred on black. The event
// step calls it on F11 and on Alt+Return.
void gp2x_toggle_fullscreen();
// The window leaves this much of the screen free each way.
constexpr int GP2X_WINDOW_MARGIN = 64;
// The largest whole factor at which w x h fits into the screen with margin
// pixels left free in each direction; at least 1.
int gp2x_fit_scale(int screen_w, int screen_h, int w, int h, int margin);
// Copies rect of src (16-bit) onto dst (16-bit) scaled by scale, nearest
// neighbour, with src's (0, 0) at (x, y) of dst. rect must lie inside src
// and its scaled copy inside dst.
void gp2x_scale_rect(const SDL_Surface* src, SDL_Surface* dst, int scale, int x, int y, const SDL_Rect& rect);
// When the next frame may be shown, in nanoseconds of a steady clock: one
// period after the previous present, but never earlier than now, so a stall
// is not made up afterwards by a burst of frames.
int64_t gp2x_pace_due(int64_t now_ns, int64_t last_ns, int64_t period_ns);

// The installed data directory of a program at the absolute path `program`:
// its directory with the relative path `relative` applied, ".." taken off
// by name so the line the loader prints is plain.
std::string gp2x_data_beside(const std::string& program, const std::string& relative);
// The choice between the working directory and the installed data directory
// `installed`: "." when it holds every data file (data_dir_holds_all); else
// `installed` where that directory exists; else, with no installed game, "."
// when it has a gfx/ or sounds/ directory, so the loader names the file it
// lacks there; else `installed`.
std::string gp2x_data_dir_between(const std::string& installed);

// ---- the web home only

// Word from a pad in the browser's standard layout: bit i of `buttons` is
// its button i (0 to 3 A, B, X, Y; 4 and 5 the shoulders; 8 select, 9 start;
// 12 to 15 the pad's up, down, left and right), the axes the left stick's.
uint32_t gp2x_web_pad_word(uint32_t buttons, Sint16 axis_x, Sint16 axis_y);
// Whether an animation frame since_ms after the one last shown shows the
// next picture at a cap of `cap` frames per second: from three quarters of a
// period on, so a 60 Hz display's jitter skips none of its frames and a
// faster display is held near the cap.
bool gp2x_web_frame_due(double since_ms, int cap);
// The number of a screenshot's file name ("screenshot12.bmp": 12), -1 for
// any other name.
int gp2x_web_screenshot_number(const char* name);
