// The handheld's platform layer: the button word, the CPU clock and the
// vertical blank through the console's register window; on a desktop build
// a stand-in builds the same word from keyboard and pad. Also the few display
// and sound services whose behaviour differs between console and desktop.
#pragma once
#include <SDL.h>
#include <cstdint>

extern int gp2x_dev;
extern volatile uint32_t* gp2x_memregl;
extern volatile uint16_t* gp2x_memregs;
extern int MDIV, PDIV, SCALE;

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

// Button bits of the word.
enum : uint32_t {
    GP2X_UP = 1u << 0, GP2X_UPLEFT = 1u << 1, GP2X_LEFT = 1u << 2, GP2X_DOWNLEFT = 1u << 3,
    GP2X_DOWN = 1u << 4, GP2X_DOWNRIGHT = 1u << 5, GP2X_RIGHT = 1u << 6, GP2X_UPRIGHT = 1u << 7,
    GP2X_START = 1u << 8, GP2X_SELECT = 1u << 9, GP2X_L = 1u << 10, GP2X_R = 1u << 11,
    GP2X_A = 1u << 12, GP2X_B = 1u << 13, GP2X_X = 1u << 14, GP2X_Y = 1u << 15,
};

// Test seam: while set, gp2x_joystick_read returns what the hook returns.
extern uint32_t (*gp2x_button_hook)();

// Shows a finished frame. The console's flip waits for the display; on a
// desktop this paces presentation to at most 60 frames per second.
void gp2x_flip(SDL_Surface* surface);
// SDL_UpdateRects with the same pacing as gp2x_flip.
void gp2x_update_rects(SDL_Surface* surface, int n, SDL_Rect* rects);
// SDL_WarpMouse, which on a desktop happens only while the window has input
// and mouse focus so the player's mouse can always leave the window.
void gp2x_warp_mouse(Uint16 x, Uint16 y);
// Mix_OpenAudio; on a desktop without a sound device it says so in one line
// and opens SDL's dummy driver so the game runs silent. Result as Mix_OpenAudio.
int gp2x_open_audio(int freq, Uint16 format, int channels, int chunksize);
