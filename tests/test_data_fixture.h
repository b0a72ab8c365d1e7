// Small fixtures for the resource, menu and chart tests: a glyph strip whose
// every glyph width is known in advance, and a complete data directory of
// tiny pictures and samples whose geometry the loader must derive, and the
// crafted pictures and samples that the loader must refuse.
#pragma once
#include <SDL.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files.h"
#include "text/bfont.h"

namespace fixture {

constexpr int FONT_HEIGHT = 12;  // marker row, 10 glyph rows, one transparent row
constexpr int RUN = 2;           // every marker run is two pixels wide
constexpr int GLYPHS = 94;       // '!' to '~'

// Body width of each printable character; a space is as wide as '!'.
inline int glyph_width(unsigned char c) { return c == ' ' ? 4 : 4 + (c - 33) % 3; }

inline int text_width(const std::string& s) {
    int w = 0;
    for (unsigned char c : s) w += glyph_width(c);
    return w;
}

inline Uint16 rgb565(Uint8 r, Uint8 g, Uint8 b) {
    return static_cast<Uint16>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

inline SDL_Surface* surface565(int w, int h) {
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
}

inline void put565(SDL_Surface* s, int x, int y, Uint16 v) {
    static_cast<Uint16*>(s->pixels)[y * (s->pitch / 2) + x] = v;
}

inline Uint16 get565(SDL_Surface* s, int x, int y) {
    return static_cast<const Uint16*>(s->pixels)[y * (s->pitch / 2) + x];
}

// A glyph strip in the font format: marker runs in magenta on row 0, glyph
// bodies filled with one colour on rows 1..height-2, black (the transparent
// colour, read from the bottom-left pixel) everywhere else.
inline SDL_Surface* font_surface(Uint8 r, Uint8 g, Uint8 b, int height = FONT_HEIGHT) {
    int w = RUN;
    for (int k = 0; k < GLYPHS; k++) w += glyph_width(static_cast<unsigned char>(33 + k)) + RUN;
    SDL_Surface* s = surface565(w, height);
    SDL_FillRect(s, nullptr, 0);
    const Uint16 marker = rgb565(255, 0, 255), ink = rgb565(r, g, b);
    int x = 0;
    for (int k = 0; k <= GLYPHS; k++) {
        for (int i = 0; i < RUN; i++) put565(s, x++, 0, marker);
        if (k == GLYPHS) break;
        const int gw = glyph_width(static_cast<unsigned char>(33 + k));
        for (int i = 0; i < gw; i++, x++)
            for (int y = 1; y < height - 1; y++) put565(s, x, y, ink);
    }
    return s;
}

// A prepared font record; free with free_font.
inline BitmapFont* font(Uint8 r, Uint8 g, Uint8 b) {
    BitmapFont* f = static_cast<BitmapFont*>(calloc(1, sizeof(BitmapFont)));
    f->surface = font_surface(r, g, b);
    PrepareFont2(f);
    return f;
}

inline void free_font(BitmapFont* f) {
    SDL_FreeSurface(f->surface);
    free(f);
}

inline void put_le(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// One RIFF chunk: id, stated length, body, and the pad byte of an odd body.
inline std::string chunk(const char* id, const std::string& body, bool pad = true) {
    std::string s = id;
    put_le(s, static_cast<uint32_t>(body.size()), 4);
    s += body;
    if (pad && body.size() % 2) s += '\0';
    return s;
}

// A format chunk's body: tag, channels, rate, bytes per second, block
// alignment, bits per sample.
inline std::string wav_format(int tag, int channels, uint32_t rate, int bits) {
    std::string s;
    const int align = channels * bits / 8;
    put_le(s, tag, 2);
    put_le(s, channels, 2);
    put_le(s, rate, 4);
    put_le(s, rate * align, 4);
    put_le(s, align, 2);
    put_le(s, bits, 2);
    return s;
}

inline std::string riff_wave(const std::string& chunks) {
    std::string s = "RIFF";
    put_le(s, static_cast<uint32_t>(4 + chunks.size()), 4);
    return s + "WAVE" + chunks;
}

// n samples of a square wave in the given format, as a RIFF file.
inline std::string wav(int n, int channels = 1, uint32_t rate = 22050, int bits = 16) {
    std::string samples;
    for (int i = 0; i < n * channels; i++) {
        const bool high = (i / channels / 20) % 2;
        if (bits == 8)
            samples += static_cast<char>(high ? 0xA0 : 0x60);
        else
            put_le(samples, high ? 0x2000 : 0xE000, 2);
    }
    return riff_wave(chunk("fmt ", wav_format(1, channels, rate, bits)) + chunk("data", samples));
}

// A 24-bit BMP of w x h as its header states them. `rows` rows of pixels
// follow (-1: as many as the header promises, none when that is absurd).
// A core header is the 12-byte OS/2 one with 16-bit sizes.
inline std::string bmp(int w, int h, int rows = -1, bool core = false) {
    const int64_t aw = w < 0 ? -static_cast<int64_t>(w) : w, ah = h < 0 ? -static_cast<int64_t>(h) : h;
    const int64_t row_bytes = (aw * 3 + 3) / 4 * 4;
    if (rows < 0) rows = row_bytes * ah <= (1 << 24) ? static_cast<int>(ah) : 0;
    const uint32_t header = core ? 12 : 40, offset = 14 + header;
    std::string pixels;
    for (int y = 0; y < rows; y++)
        for (int64_t x = 0; x < row_bytes; x++) pixels += static_cast<char>((x * 7 + y * 3) & 0xFF);
    std::string s = "BM";
    put_le(s, static_cast<uint32_t>(offset + pixels.size()), 4);
    put_le(s, 0, 4);
    put_le(s, offset, 4);
    put_le(s, header, 4);
    if (core) {
        put_le(s, static_cast<uint32_t>(w), 2);
        put_le(s, static_cast<uint32_t>(h), 2);
        put_le(s, 1, 2);
        put_le(s, 24, 2);
    } else {
        put_le(s, static_cast<uint32_t>(w), 4);
        put_le(s, static_cast<uint32_t>(h), 4);
        put_le(s, 1, 2);
        put_le(s, 24, 2);
        for (int i = 0; i < 6; i++) put_le(s, i == 1 ? static_cast<uint32_t>(pixels.size()) : 0, 4);
    }
    return s + pixels;
}

// A 32-bit BMP of w x h with its colour masks after the info header
// (BI_BITFIELDS), as image editors save pictures with an alpha channel.
inline std::string bmp_bitfields(int w, int h) {
    const uint32_t offset = 14 + 40 + 12;
    std::string pixels;
    for (int i = 0; i < w * h; i++) put_le(pixels, 0xFF000000u | static_cast<uint32_t>(i * 0x010305), 4);
    std::string s = "BM";
    put_le(s, static_cast<uint32_t>(offset + pixels.size()), 4);
    put_le(s, 0, 4);
    put_le(s, offset, 4);
    put_le(s, 40, 4);
    put_le(s, static_cast<uint32_t>(w), 4);
    put_le(s, static_cast<uint32_t>(h), 4);
    put_le(s, 1, 2);
    put_le(s, 32, 2);
    put_le(s, 3, 4);  // BI_BITFIELDS
    put_le(s, static_cast<uint32_t>(pixels.size()), 4);
    for (int i = 0; i < 4; i++) put_le(s, 0, 4);
    for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu}) put_le(s, mask, 4);
    return s + pixels;
}

// The smallest sheet each picture file may hold, from the rectangles the
// game cuts from it: the large cloud's 8 frames of 6 at y 30; the soldier
// block 60x96 with the tank (0, 128, 13x22) and the jeep (13, 128, 12x18)
// below; green and burnt trees of 38x23; the large grenade 6x6 at (4, 0)
// over its shadow; three 30x30 icons; a font's 95 marker runs with a glyph
// column between each two, over one glyph row.
struct Sheet {
    const char* file;
    int w, h;
};
constexpr Sheet SMALLEST_SHEETS[] = {
    {"ground.bmp", 1, 1},   {"particles.bmp", 48, 36}, {"crater.bmp", 1, 1},     {"small_crater.bmp", 1, 1},
    {"units.bmp", 60, 150}, {"trees.bmp", 38, 46},     {"shots.bmp", 10, 12},    {"ammo.bmp", 1, 6},
    {"logo.bmp", 1, 1},     {"icons.bmp", 90, 30},     {"cursors.bmp", 4, 1},    {"gun.bmp", 9, 1},
    {"ft_red.bmp", 189, 2}, {"ft_yellow.bmp", 189, 2}, {"ft_red14.bmp", 189, 2}, {"ft_neon.bmp", 189, 2},
};

// Sizes and keys the loader has to find in the fixture data directory.
constexpr int AMMO_W = 7, AMMO_H = 32;      // six frames of 5 rows, two rows left over
constexpr int CURSORS_W = 42, CURSORS_H = 10;  // four frames of 10, two columns left over
constexpr int GUN_W = 103, GUN_H = 20;      // nine frames of 11, four columns left over
constexpr Uint8 LOGO_KEY[3] = {0, 128, 255};
constexpr Uint8 GUN_KEY[3] = {16, 200, 40};

inline void save_picture(const std::string& path, int w, int h, const Uint8* top_left = nullptr) {
    SDL_Surface* s = surface565(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            put565(s, x, y, rgb565(static_cast<Uint8>(x * 16), static_cast<Uint8>(y * 16), 100));
    if (top_left) put565(s, 0, 0, rgb565(top_left[0], top_left[1], top_left[2]));
    if (SDL_SaveBMP(s, path.c_str()) != 0) abort();
    SDL_FreeSurface(s);
}

inline void save_font(const std::string& path, Uint8 r, Uint8 g, Uint8 b, int height) {
    SDL_Surface* s = font_surface(r, g, b, height);
    if (SDL_SaveBMP(s, path.c_str()) != 0) abort();
    SDL_FreeSurface(s);
}

// Writes a complete data directory (gfx/ and sounds/) under root.
inline void write_data_dir(const std::string& root) {
    const std::string gfx = root + "/gfx/", sounds = root + "/sounds/";
    mkdir(root.c_str(), 0755);
    mkdir(gfx.c_str(), 0755);
    mkdir(sounds.c_str(), 0755);
    // The sheets without derived sizes are as small as the game allows.
    for (const char* name : {"ground.bmp", "particles.bmp", "crater.bmp", "small_crater.bmp", "units.bmp",
                             "trees.bmp", "shots.bmp", "icons.bmp"})
        for (const Sheet& sheet : SMALLEST_SHEETS)
            if (std::string(sheet.file) == name) save_picture(gfx + name, sheet.w, sheet.h);
    save_picture(gfx + "ammo.bmp", AMMO_W, AMMO_H);
    save_picture(gfx + "logo.bmp", 20, 10, LOGO_KEY);
    save_picture(gfx + "cursors.bmp", CURSORS_W, CURSORS_H);
    save_picture(gfx + "gun.bmp", GUN_W, GUN_H, GUN_KEY);
    save_font(gfx + "ft_red.bmp", 255, 0, 0, FONT_HEIGHT);
    save_font(gfx + "ft_yellow.bmp", 255, 255, 0, FONT_HEIGHT);
    save_font(gfx + "ft_red14.bmp", 255, 0, 0, 14);
    save_font(gfx + "ft_neon.bmp", 0, 255, 255, FONT_HEIGHT);
    for (const char* name : {"expl1.wav", "expl2.wav", "expl3.wav", "autocannon.wav", "gunfire.wav",
                             "scream1.wav", "scream2.wav", "click.wav", "highlight.wav"})
        files::write(sounds + name, wav(441));
}

inline void remove_tree(const std::string& root) {
    nftw(root.c_str(),
         [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
         FTW_DEPTH | FTW_PHYS);
}

}  // namespace fixture
