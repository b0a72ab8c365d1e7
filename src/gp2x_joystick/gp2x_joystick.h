// The handheld's platform layer: the button word, the CPU clock and the
// vertical blank through the console's register window; on a desktop build
// a stand-in builds the same word from keyboard and pad. Also the few display
// and sound services whose behaviour differs between console and desktop.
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

// Shows a finished frame. The console's flip waits for the display (on the
// scaler's pages the surface then holds the frame before); on a desktop this
// paces presentation to at most 60 frames per second.
void gp2x_flip(SDL_Surface* surface);
// SDL_UpdateRects with the same pacing as gp2x_flip; on the scaler's pages
// the rectangles are copied onto the page on show.
void gp2x_update_rects(SDL_Surface* surface, int n, SDL_Rect* rects);
// SDL_WarpMouse on the console, where SDL's pointer follows the crosshair. A
// desktop's pointer is the player's: it is never moved there.
void gp2x_warp_mouse(Uint16 x, Uint16 y);
// Mix_OpenAudio; on a desktop without a sound device it says so in one line
// and opens SDL's dummy driver so the game runs silent. Result as Mix_OpenAudio.
int gp2x_open_audio(int freq, Uint16 format, int channels, int chunksize);

// Quitting from outside the game: the window's close button, SIGINT,
// SIGTERM and SIGHUP all reach SDL as SDL_QUIT. gp2x_joystick_init installs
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

// A desktop under X, once the display is open: when the X server goes away
// or the window is destroyed from outside, `keep` runs (what must not be
// lost), one line says "lost the display: " and why, and the program ends
// with status 1 at once, without the exit handlers, which would only talk
// to the dead display. Nothing on the console, which has no X.
void gp2x_on_display_loss(void (*keep)());

// The data directory the resources are read from (gfx/ and sounds/). The
// console uses the program's own folder ("." where the system cannot say
// which that is); a desktop uses the working directory where it holds every
// file of the game's (the build tree, a copy), otherwise the installed data
// directory beside the program (gp2x_data_dir_between). Nothing changes the
// working directory, so screenshots land there.
std::string gp2x_data_dir();

// SDL_Init. On a desktop the sound library's own error lines (ALSA prints
// them on stderr where there is no sound device) are silenced first: the
// game says what it cannot do itself, on stdout. There the game also starts
// without an audio driver on every SDL 1.2 (the layer over SDL 2 refuses
// SDL_Init then, classic SDL does not); gp2x_open_audio then plays silent.
// A failure is a subsystem other than audio, with SDL's error.
int gp2x_sdl_init(Uint32 flags);
// Before SDL_Init: why no display can be had, or null. On a desktop with
// classic SDL, where no SDL_VIDEODRIVER names a driver, neither an X display
// (DISPLAY) nor a framebuffer ($SDL_FBDEV or /dev/fb0) opens: SDL would fall
// back to drawing in the terminal, writing its codes there or, with no
// terminal, ending the program without a word. Always null on the console.
const char* gp2x_no_display();
// After SDL_Init: the name of the video driver without a window that SDL
// fell back to without SDL_VIDEODRIVER asking for it (no X display: the
// text-mode "aalib" or "caca", SDL 2's "offscreen" under the layer over
// it), or null where there is a real display. Always null on the console.
const char* gp2x_text_mode_driver();
// Opens the display and returns the w x h surface everything draws on, or
// null (SDL's error says why). On the console's frame buffer, which takes
// only the LCD's mode, it is the surface on the scaler's pages (a line says
// why where they cannot be had); elsewhere there the display surface itself.
// A desktop draws on a surface of its own, which gp2x_flip and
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

// The desktop stand-in's pure parts (desktop build only).
// Word from a keyboard array indexed by SDL key code (SDL_GetKeyState).
uint32_t gp2x_keys_word(const Uint8* keys);
// Word from pad 0: hat 0, axes 0/1 and a bit per button (bit i = button i).
uint32_t gp2x_pad_word(Uint8 hat, Sint16 axis_x, Sint16 axis_y, uint32_t buttons);
constexpr int GP2X_PAD_DEAD_ZONE = 8000;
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
// The desktop's choice between the working directory and the installed data
// directory `installed`: "." when it holds every data file
// (data_dir_holds_all); else `installed` where that directory exists; else,
// with no installed game, "." when it has a gfx/ or sounds/ directory, so
// the loader names the file it lacks there; else `installed`.
std::string gp2x_data_dir_between(const std::string& installed);

// ---- The console's picture, volume buttons and folders. The register code
// and the choices are built for both homes, so the desktop's tests run them
// against a window and pages of their own; only the console's home calls
// them for real.

// The LCD, 320 x 240. The game's frames are bigger: the display controller's
// scaler shows them on it, scanned from two pages of the console's frame
// buffer memory, and a flip is one write of the frame address.
constexpr int GP2X_LCD_W = 320, GP2X_LCD_H = 240;
// The console's primary frame buffer region (physical, in the upper 32 MB
// that Linux leaves to the display and the second core), and where our pages
// start in it: past the 320x240 screen that SDL keeps at its start.
constexpr uint32_t GP2X_FB_BASE = 0x03101000u, GP2X_FB_SIZE = 0x280000u, GP2X_PAGES_OFFSET = 0x50000u;

// The RGB layer's scaler for a w x h frame of 16-bit pixels on the LCD: the
// horizontal factor (1024 is 1:1), the bytes the scan moves on per LCD line
// (32 bits, in two registers), and the bytes of one frame line.
struct GP2XScale {
    uint16_t horizontal;
    uint32_t vertical;
    uint16_t line;
};
GP2XScale gp2x_scale_for(int w, int h);
// Keeps the console's own scale, line width and frame address (the first
// time only), then sets the scale for w x h and shows the frame at the
// physical address `frame`.
void gp2x_scaler_start(int w, int h, uint32_t frame);
// Shows the frame at the physical address `frame`, in both fields' registers.
void gp2x_scaler_show(uint32_t frame);
// Puts back what gp2x_scaler_start kept, so the menu's picture is right
// again; gp2x_joystick_deinit calls it. Nothing without a start or a window.
void gp2x_scaler_restore();

// The two pages the display controller scans: where the program and where
// the controller see them, the one on show, and the surface the game draws
// on, which always holds the other.
struct GP2XPages {
    uint16_t* pixels[2];
    uint32_t frame[2];
    int shown;
    SDL_Surface* surface;
};
extern GP2XPages gp2x_pages;
// Lays two w x h pages of `format`'s 16-bit pixels into `memory` (the
// physical address `frame`), clears them, shows the first through the scaler
// and returns the surface on the second; null (SDL's error) without one.
SDL_Surface* gp2x_pages_start(void* memory, uint32_t frame, int w, int h, const SDL_PixelFormat* format);
// At the vertical blank, shows the page just drawn; the surface gets the
// other, which holds the frame before it.
void gp2x_pages_flip();
// Copies the rectangles (clipped to the page) from the page drawn on to the
// page on show: the picture there plus what changed.
void gp2x_pages_update(int n, const SDL_Rect* rects);

// The volume buttons: port D's pins 6 and 7 in the button word. The console
// leaves the sound volume to the program running.
constexpr uint32_t GP2X_VOL_DOWN = 1u << 22, GP2X_VOL_UP = 1u << 23;
constexpr int GP2X_VOLUME_STEP = 10;  // of the mixer's 0..100
// The OSS mixer (/dev/mixer), opened at the first press; -1 while closed.
extern int gp2x_mixer;
// The volume as last read or set, 0..100; -1 before the first press.
extern int gp2x_volume;
// The mixer's ioctl; tests put a stand-in here.
extern int (*gp2x_mixer_ioctl)(int fd, unsigned long request, int* value);
// The console's step with each button word: a new press of VOL+ or VOL-
// moves the PCM volume one step (from the mixer's own value the first time),
// both together or a held button change nothing. Without a mixer one line
// says so, once.
void gp2x_volume_buttons(uint32_t word);

// The folder of the running program, by its own path (/proc/self/exe), so
// wherever it was started from; "" when the system cannot say.
std::string gp2x_program_folder();
// The console's folder for the chart: $HOME (null when unset) where a login
// gave one; beside the program, on the card, where the start gave none or
// only the root "/" that Linux hands to the boot scripts the console's menu
// runs from. "" when neither is known.
std::string gp2x_console_chart_folder(const char* home, const std::string& program_folder);
// Where the chart file is kept: $HOME on a desktop, the console's choice
// above on the console. False without a folder: nothing can be saved then.
bool gp2x_chart_folder(std::string* folder);
