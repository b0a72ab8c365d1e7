// Small fixtures for the resource, menu and chart tests: a glyph strip whose
// every glyph width is known in advance, and a complete data directory of
// tiny pictures and samples whose geometry the loader must derive.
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

// A 22050 Hz 16-bit mono square wave of n samples, as a RIFF file.
inline std::string wav(int n) {
    auto le = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string s = "RIFF";
    le(s, 36 + 2 * n, 4);
    s += "WAVEfmt ";
    le(s, 16, 4);
    le(s, 1, 2);          // PCM
    le(s, 1, 2);          // mono
    le(s, 22050, 4);
    le(s, 22050 * 2, 4);  // bytes per second
    le(s, 2, 2);          // block align
    le(s, 16, 2);
    s += "data";
    le(s, 2 * n, 4);
    for (int i = 0; i < n; i++) le(s, (i / 20) % 2 ? 0x2000 : 0xE000, 2);
    return s;
}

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
    for (const char* name : {"ground.bmp", "particles.bmp", "crater.bmp", "small_crater.bmp", "units.bmp",
                             "trees.bmp", "shots.bmp", "icons.bmp"})
        save_picture(gfx + name, 8, 8);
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
