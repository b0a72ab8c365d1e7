// The platform layer's insides: the seams its tests reach, and the few calls
// its own files make of each other. The game includes gp2x_joystick.h alone.
#pragma once
#include "gp2x_joystick.h"

// ---- both homes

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

// ---- the desktop's home only

// Word from a keyboard array indexed by SDL key code (SDL_GetKeyState).
uint32_t gp2x_keys_word(const Uint8* keys);
// Word from pad 0: hat 0, axes 0/1 and a bit per button (bit i = button i).
uint32_t gp2x_pad_word(Uint8 hat, Sint16 axis_x, Sint16 axis_y, uint32_t buttons);
constexpr int GP2X_PAD_DEAD_ZONE = 8000;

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
