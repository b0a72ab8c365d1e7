// Drawing kit of the art generator: an RGB picture with a transparency
// mask, a seeded noise source, shape tests for supersampled painting, and
// the 24-bit BMP writer. Everything is deterministic: no clock, no rand().
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    float r, g, b;
};

// Picture under construction. Pixels with `set` false are written as the
// sheet's key colour when saved.
struct Image {
    int w = 0, h = 0;
    std::vector<Rgb> px;
    std::vector<uint8_t> set;
};

Image image_make(int w, int h);
void image_put(Image& im, int x, int y, Rgb c);
// Blends c over the pixel with opacity a (0..1); marks it set.
void image_blend(Image& im, int x, int y, Rgb c, float a);
bool image_is_set(const Image& im, int x, int y);
Rgb image_get(const Image& im, int x, int y);
// Copies src into dst at (dx, dy), set pixels only.
void image_paste(Image& dst, const Image& src, int dx, int dy);

// Writes a bottom-up 24-bit BMP; unset pixels become `key`. Every colour is
// clamped so a sprite pixel can never collapse into the key colour.
bool image_save_bmp(const Image& im, const std::string& path, Rgb key);

// Small deterministic generator (xorshift64*).
struct Rng {
    uint64_t s;
};
Rng rng_make(uint64_t seed);
uint32_t rng_next(Rng& r);
float rng_unit(Rng& r);                       // [0, 1)
float rng_range(Rng& r, float lo, float hi);  // [lo, hi)

// Smooth value noise in [0, 1] on a lattice of `cell` px; each further
// octave halves the cell and the amplitude.
float value_noise(uint32_t seed, float x, float y, float cell, int octaves);

// Shape tests in continuous coordinates.
bool in_ellipse(float x, float y, float cx, float cy, float rx, float ry);
bool in_rect(float x, float y, float x0, float y0, float x1, float y1);
// A box of half-length hl along the direction (ux, uy) and half-width hw
// across it, centred at (cx, cy).
bool in_obox(float x, float y, float cx, float cy, float ux, float uy, float hl, float hw);
// Segment from (ax, ay) to (bx, by) thickened to radius r.
bool in_capsule(float x, float y, float ax, float ay, float bx, float by, float r);
bool in_polygon(float x, float y, const float* xy, int n);

Rgb rgb(float r, float g, float b);
Rgb mix(Rgb a, Rgb b, float t);
Rgb scale(Rgb a, float k);
