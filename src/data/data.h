// Resources: every image, font and sound, loaded once from the data
// directory (gp2x_data_dir: the working directory, or an installed game's
// own) into these globals and released at exit.
#pragma once
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstddef>
#include <string>

#include "../text/bfont.h"

extern SDL_Surface *img_ground, *img_particles, *img_crater, *img_small_crater, *img_units, *img_trees,
    *img_shots, *img_ammo, *img_logo, *img_icons, *img_black, *background, *img_cursors, *img_gun;

extern int ammo_w, ammo_h;  // one clip frame of img_ammo
extern int cursor_w;        // one frame of img_cursors
extern int gun_w, gun_h;    // one frame of img_gun
extern int cursor_x_offset; // source x of the crosshair frame; written by the shell and the gun

extern BitmapFont *ft_main, *ft_chart, *ft_chart_highlight, *ft_help, *ft_copyright;
extern BitmapFont *ft_menu, *ft_menu_highlight;  // borrowed aliases of ft_chart, ft_chart_highlight

extern Mix_Chunk *wav_expl1, *wav_expl2, *wav_expl3, *wav_autocannon, *wav_gunfire, *wav_scream1,
    *wav_scream2, *wav_click, *wav_highlight;

extern SDL_Cursor* cr_empty;

void data_load();
void data_delete();

// Whether dir holds every file data_load reads, under gfx/ and sounds/,
// whatever each of them turns out to be: a folder that also has a gfx/ or
// sounds/ of its own is not the game's data, one with all of its names is,
// and the loader then says what is wrong with any of them.
bool data_dir_holds_all(const std::string& dir);

// A cursor picture is 16 rows of 16 characters: 'b' black (data and mask
// bit), 'w' white (mask bit only), anything else transparent. Eight
// characters make one byte, the first in the most significant bit.
constexpr int DATA_CURSOR_PICTURE_SIZE = 256;
constexpr int DATA_CURSOR_BYTES = 32;
void data_cursor_bits(const char* picture, Uint8 data[DATA_CURSOR_BYTES], Uint8 mask[DATA_CURSOR_BYTES]);

// Plays a sample once on the first free channel, only while audio_on is set.
void data_play(Mix_Chunk* chunk);
// Test seam: when set, called with every sample data_play would hand the mixer.
extern void (*data_play_hook)(Mix_Chunk* chunk);

// Header checks, pure functions of a file's first bytes, made before SDL's
// loaders see the file: SDL 1.2 takes picture sizes the game cannot use and
// crashes on some sample formats. Each gives "" when the file may go on to
// SDL, otherwise the reason, printed after the file's "loading" text.

// The smallest picture each file may hold: the frames and sheet rectangles
// the game cuts from it. A file not listed needs 1x1.
struct DataImageNeed {
    const char* file;
    int min_w, min_h;
};
constexpr int DATA_IMAGE_FILES = 16;
extern const DataImageNeed* const data_image_needs;  // DATA_IMAGE_FILES rows, in load order
const DataImageNeed& data_image_need(const char* file);
// No side beyond this: rows and frames must fit SDL 1.2's 16-bit pitch and rectangles.
constexpr int DATA_IMAGE_MAX_SIDE = 8192;

// The width and height a BMP header states, signed as the file has them;
// false when the bytes are not a BMP or too short to hold them.
bool data_bmp_size(const Uint8* bytes, size_t size, int* w, int* h);
// The most of a BMP's first bytes data_bmp_fault reads: the file header,
// the 40-byte info header and the three colour masks of BI_BITFIELDS.
constexpr size_t DATA_BMP_HEAD_BYTES = 14 + 40 + 12;
std::string data_image_size_fault(int w, int h, const DataImageNeed& need);
std::string data_bmp_fault(const Uint8* bytes, size_t size, const DataImageNeed& need);

// A RIFF WAVE whose format chunk the mixer can take: PCM, 1 or 2 channels,
// 8 or 16 bits, and a rate it can convert to its own. SDL 1.2 converts by
// halving or doubling in a fixed list of ten steps; for rates far from the
// mixer's 22050 Hz (below about 180 Hz, above about 2.8 MHz) it writes past
// that list.
constexpr Uint32 DATA_WAV_RATE_MIN = 1000;
constexpr Uint32 DATA_WAV_RATE_MAX = 384000;
std::string data_wav_fault(const Uint8* bytes, size_t size);
