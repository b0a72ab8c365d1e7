// The handheld's platform layer: the button word, the CPU clock and the
// vertical blank through the console's register window; on a desktop build
// a stand-in builds the same word from keyboard and pad, in a browser from
// the page's keys and the Gamepad API. Also the few display, sound and C
// library services whose behaviour differs between console, desktop and
// browser.
#pragma once
#include <SDL.h>
#include <cstdint>
#include <string>

extern int gp2x_dev;
extern volatile uint32_t* gp2x_memregl;
extern volatile uint16_t* gp2x_memregs;
extern int MDIV, PDIV, SCALE;
extern int cpufreq;  // clock in MHz saved by the first gp2x_set_cpu_speed; 0 = none
// What gp2x_joystick_init mapped, the only memory deinit unmaps: a window
// that a test points gp2x_memregs at is never unmapped. Null on a desktop.
extern void* gp2x_mapped_window;
constexpr unsigned GP2X_WINDOW_SIZE = 0x10000;

void gp2x_joystick_init();
uint32_t gp2x_joystick_read();
void gp2x_joystick_deinit();
void gp2x_video_waitvsync();
void set_FCLK(unsigned mhz);
uint16_t get_FCLK();
unsigned get_freq_920_CLK();
unsigned get_920_Div();
void gp2x_set_cpu_speed(int mhz);
void gp2x_restore_cpu_speed();
// The word built from the register window (ports C, D and M); 0 without a
// window. The console's gp2x_joystick_read is this; tests call it anywhere.
uint32_t gp2x_read_registers();

// Button bits of the word.
enum : uint32_t {
    GP2X_UP = 1u << 0, GP2X_UPLEFT = 1u << 1, GP2X_LEFT = 1u << 2, GP2X_DOWNLEFT = 1u << 3,
    GP2X_DOWN = 1u << 4, GP2X_DOWNRIGHT = 1u << 5, GP2X_RIGHT = 1u << 6, GP2X_UPRIGHT = 1u << 7,
    GP2X_START = 1u << 8, GP2X_SELECT = 1u << 9, GP2X_L = 1u << 10, GP2X_R = 1u << 11,
    GP2X_A = 1u << 12, GP2X_B = 1u << 13, GP2X_X = 1u << 14, GP2X_Y = 1u << 15,
};

// The word for a text editor: on a desktop the letter keys that stand in for
// buttons type their letters there instead, so they are left out; arrows,
// Return and the pad still count. On the console, gp2x_joystick_read.
uint32_t gp2x_editor_buttons();

// Test seam: while set, gp2x_joystick_read returns what the hook returns.
// (Headless tests may also write SDL_GetKeyState(NULL) directly: the dummy
// video driver keeps those values across SDL_PumpEvents.)
extern uint32_t (*gp2x_button_hook)();

// Shows a finished frame. The console's flip waits for the display; on a
// desktop this paces presentation to at most 60 frames per second, in a
// browser by the page's animation frames, to as many.
void gp2x_flip(SDL_Surface* surface);
// SDL_UpdateRects with the same pacing as gp2x_flip.
void gp2x_update_rects(SDL_Surface* surface, int n, SDL_Rect* rects);
// SDL_WarpMouse on the console, where SDL's pointer follows the crosshair. A
// desktop's pointer is the player's: it is never moved there.
void gp2x_warp_mouse(Uint16 x, Uint16 y);
// Mix_OpenAudio; on a desktop without a sound device it says so in one line
// and opens SDL's dummy driver so the game runs silent. Result as Mix_OpenAudio.
int gp2x_open_audio(int freq, Uint16 format, int channels, int chunksize);
// That desktop's way, for every home that may lack a sound device (the
// browser's without Web Audio too).
int gp2x_open_audio_or_silent(int freq, Uint16 format, int channels, int chunksize);

// Quitting from outside the game: the window's close button, SIGINT and
// SIGTERM all reach SDL as SDL_QUIT. gp2x_joystick_init installs
// gp2x_quit_filter (on a desktop, within a filter that also keeps
// Alt+Return's key-down for the window), which records one and keeps every
// event; the record stays, so a quit that a full queue or a filter dropped
// is still seen.
int gp2x_quit_filter(const SDL_Event* event);
// Records the quit an event carries; for filters that drop what they see.
void gp2x_note_quit(const SDL_Event* event);
// True once a quit was recorded or an SDL_QUIT waits in the queue.
bool gp2x_quit_requested();
// Test seam: forgets a recorded quit and the quit events in the queue.
void gp2x_forget_quit();

// The data directory the resources are read from (gfx/ and sounds/). The
// console and a game started where its data lies (the build tree) use the
// working directory "."; on a desktop, when the working directory holds
// neither gfx/ nor sounds/, the installed data directory beside the program.
// Nothing changes the working directory, so screenshots land there. In a
// browser "." too: the page's package puts gfx/ and sounds/ where it starts.
std::string gp2x_data_dir();

// SDL_Init. On a desktop the sound library's own error lines (ALSA prints
// them on stderr where there is no sound device) are silenced first: the
// game says what it cannot do itself, on stdout. There the game also starts
// without an audio driver on every SDL 1.2 (the layer over SDL 2 refuses
// SDL_Init then, classic SDL does not); gp2x_open_audio then plays silent.
// A failure is a subsystem other than audio, with SDL's error.
int gp2x_sdl_init(Uint32 flags);
// After SDL_Init: the name of the video driver without a window that SDL
// fell back to without SDL_VIDEODRIVER asking for it (no X display: the
// text-mode "aalib" or "caca", SDL 2's "offscreen" under the layer over
// it), or null where there is a real display. Always null on the console.
const char* gp2x_text_mode_driver();
// Opens the display and returns the w x h surface everything draws on, or
// null (SDL's error says why). On the console that is the display surface
// itself. A desktop draws on a surface of its own, which gp2x_flip and
// gp2x_update_rects present in the window scaled by a whole factor: the
// largest that leaves GP2X_WINDOW_MARGIN of the screen free each way, at
// least 1. The window icon is set before the mode.
SDL_Surface* gp2x_open_display(int w, int h, int bpp, Uint32 flags);
constexpr int GP2X_WINDOW_MARGIN = 64;
// Desktop: between the window and the whole screen at its own resolution,
// the picture there at the largest whole factor that fits, centred on black.
// gp2x_joystick_read and gp2x_editor_buttons call it on F11 and on Alt+Return.
void gp2x_toggle_fullscreen();
// How the picture is shown now: the factor and the top-left corner on the
// display; 1, 0, 0 where the game draws on the display itself.
struct GP2XPresentation {
    int scale, x, y;
};
GP2XPresentation gp2x_presentation();

// Presentation cap of gp2x_flip and gp2x_update_rects on a desktop, in frames
// per second; 0 turns the pacing off (tests that run many frames).
extern int gp2x_frame_rate_cap;

// Words from keys and pads, for the homes with a keyboard (every build).
// Word from a keyboard array indexed by SDL key code (SDL_GetKeyState).
uint32_t gp2x_keys_word(const Uint8* keys);
// The same for a text editor: the letter keys left out, they type there.
uint32_t gp2x_editor_keys_word(const Uint8* keys);
// Word from a pad: hat, axes 0/1 and a bit per button (bit i = button i, in
// the order of the usual Linux pads).
uint32_t gp2x_pad_word(Uint8 hat, Sint16 axis_x, Sint16 axis_y, uint32_t buttons);
constexpr int GP2X_PAD_DEAD_ZONE = 8000;
constexpr int GP2X_PAD_BUTTONS = 8;  // the buttons that count: A B X Y L R SELECT START

// The desktop stand-in's pure parts (desktop build only).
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

// The C library's parts that the battle's numbers depend on, as glibc gives
// them on the desktop and the console: its rand() generator (the additive
// feedback one) and correctly rounded tan, cos and atan (tan and cos below
// 2^52, NaN beyond). Built everywhere; the web build's C library differs in
// these, and there they stand in for rand, srand, tan, cos and atan.
void gp2x_srand(unsigned seed);
int gp2x_rand();
double gp2x_tan(double x);
double gp2x_cos(double x);
double gp2x_atan(double x);

// The web home's pure parts (web build only).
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
