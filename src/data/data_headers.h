// Header checks, pure functions of a file's first bytes, made before SDL's
// loaders see the file: SDL 1.2 takes picture sizes the game cannot use and
// crashes on some sample formats. Each gives "" when the file may go on to
// SDL, otherwise the reason, printed after the file's "loading" text. Used by
// data_load.
#pragma once
#include <SDL.h>

#include <cstddef>
#include <string>

// The smallest picture each file may hold: the frames and sheet rectangles
// the game cuts from it. data_load names its pictures by DataImage, so every
// picture it loads has its row; a file not listed needs 1x1.
struct DataImageNeed {
    const char* file;
    int min_w, min_h;
};
enum DataImage {
    DATA_IMG_GROUND,
    DATA_IMG_PARTICLES,
    DATA_IMG_CRATER,
    DATA_IMG_SMALL_CRATER,
    DATA_IMG_UNITS,
    DATA_IMG_TREES,
    DATA_IMG_SHOTS,
    DATA_IMG_AMMO,
    DATA_IMG_LOGO,
    DATA_IMG_ICONS,
    DATA_IMG_CURSORS,
    DATA_IMG_GUN,
    DATA_FT_RED,
    DATA_FT_YELLOW,
    DATA_FT_RED14,
    DATA_FT_NEON,
    DATA_IMAGE_FILES
};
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
