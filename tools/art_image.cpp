/*
 * Holds a picture in memory as float colours and writes it out as a 24-bit BMP. Pixels lie row by
 * row in two parallel arrays, a colour and a covered flag, which drawing updates together and
 * saving reads to choose between colour and key. The pixel calls check bounds themselves, so
 * strokes may run off the edge. Noise and shape tests keep no state, while random draws advance a
 * state the caller holds, so their order changes the result.
 */
#include "art_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

Image image_make(int w, int h) {
    Image im;
    im.w = w;
    im.h = h;
    im.px.assign(static_cast<size_t>(w) * h, Rgb{0, 0, 0});
    im.set.assign(static_cast<size_t>(w) * h, 0);
    return im;
}

static bool inside(const Image& im, int x, int y) { return x >= 0 && y >= 0 && x < im.w && y < im.h; }

void image_put(Image& im, int x, int y, Rgb c) {
    if (!inside(im, x, y)) return;
    size_t i = static_cast<size_t>(y) * im.w + x;
    im.px[i] = c;
    im.set[i] = 1;
}

// The first paint on an unset pixel ignores a and stores c whole, since there is no picture
// beneath to mix with.
void image_blend(Image& im, int x, int y, Rgb c, float a) {
    if (!inside(im, x, y)) return;
    size_t i = static_cast<size_t>(y) * im.w + x;
    if (!im.set[i]) {
        im.px[i] = c;
    } else {
        im.px[i] = mix(im.px[i], c, a);
    }
    im.set[i] = 1;
}

bool image_is_set(const Image& im, int x, int y) {
    return inside(im, x, y) && im.set[static_cast<size_t>(y) * im.w + x];
}

// Black comes back for outside and untouched pixels alike; image_is_set tells them apart from
// painted black.
Rgb image_get(const Image& im, int x, int y) {
    if (!inside(im, x, y)) return Rgb{0, 0, 0};
    return im.px[static_cast<size_t>(y) * im.w + x];
}

void image_paste(Image& dst, const Image& src, int dx, int dy) {
    for (int y = 0; y < src.h; y++)
        for (int x = 0; x < src.w; x++)
            if (image_is_set(src, x, y)) image_put(dst, dx + x, dy + y, image_get(src, x, y));
}

static void put16(FILE* f, unsigned v) {
    fputc(v & 0xff, f);
    fputc((v >> 8) & 0xff, f);
}
static void put32(FILE* f, unsigned v) {
    put16(f, v & 0xffff);
    put16(f, v >> 16);
}

// The loader converts to RGB565, which keeps the top 5/6/5 bits. A sprite
// pixel whose channels all fall below 8/4/8 would read as the black key, so
// every set pixel keeps at least one channel above that floor.
static void channel_bytes(Rgb c, uint8_t out[3]) {
    int r = static_cast<int>(std::lround(std::clamp(c.r, 0.0f, 255.0f)));
    int g = static_cast<int>(std::lround(std::clamp(c.g, 0.0f, 255.0f)));
    int b = static_cast<int>(std::lround(std::clamp(c.b, 0.0f, 255.0f)));
    // The test runs on rounded values: red 7.6 has become 8 and passes, while 0, 0, 0 is lifted to
    // 16, 12, 8.
    if (r < 8 && g < 4 && b < 8) {
        r = 16;
        g = 12;
        b = 8;
    }
    out[0] = static_cast<uint8_t>(r);
    out[1] = static_cast<uint8_t>(g);
    out[2] = static_cast<uint8_t>(b);
}

bool image_save_bmp(const Image& im, const std::string& path, Rgb key) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        printf("mkart: cannot write %s\n", path.c_str());
        return false;
    }
    uint8_t kb[3] = {static_cast<uint8_t>(key.r), static_cast<uint8_t>(key.g), static_cast<uint8_t>(key.b)};
    // BMP rows are padded to a multiple of four bytes: width 13 needs 39 bytes and takes 40.
    int row = (im.w * 3 + 3) & ~3;
    unsigned data = static_cast<unsigned>(row) * im.h;
    fputc('B', f);
    fputc('M', f);
    // Pixel data starts at 54, after a 14-byte file header and a 40-byte info header.
    put32(f, 54 + data);
    put32(f, 0);
    put32(f, 54);
    put32(f, 40);
    put32(f, im.w);
    put32(f, im.h);
    put16(f, 1);
    put16(f, 24);
    put32(f, 0);
    put32(f, data);
    put32(f, 2835);
    put32(f, 2835);
    put32(f, 0);
    put32(f, 0);
    // One buffer serves each row; the pixel loop never touches the padding, so it stays zero.
    std::vector<uint8_t> line(row, 0);
    for (int y = im.h - 1; y >= 0; y--) {
        for (int x = 0; x < im.w; x++) {
            uint8_t c[3];
            if (image_is_set(im, x, y)) {
                channel_bytes(image_get(im, x, y), c);
                // A sprite pixel equal to the key would punch a hole.
                if (c[0] == kb[0] && c[1] == kb[1] && c[2] == kb[2]) c[1] = static_cast<uint8_t>(c[1] ^ 8);
            } else {
                c[0] = kb[0];
                c[1] = kb[1];
                c[2] = kb[2];
            }
            // BMP stores blue first, so the channels are swapped here.
            line[x * 3 + 0] = c[2];
            line[x * 3 + 1] = c[1];
            line[x * 3 + 2] = c[0];
        }
        fwrite(line.data(), 1, line.size(), f);
    }
    bool ok = !ferror(f);
    // Closing flushes buffered bytes, so a full disk may show up only now.
    if (fclose(f) != 0) ok = false;
    if (!ok) printf("mkart: write error on %s\n", path.c_str());
    return ok;
}

// The added constant gives seed 0 a non-zero state; xorshift would stay at zero forever.
Rng rng_make(uint64_t seed) { return Rng{seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull}; }

uint32_t rng_next(Rng& r) {
    r.s ^= r.s >> 12;
    r.s ^= r.s << 25;
    r.s ^= r.s >> 27;
    return static_cast<uint32_t>((r.s * 0x2545F4914F6CDD1Dull) >> 32);
}

// 24 bits fit a float exactly, so the largest result is 16777215/16777216, just under 1.
float rng_unit(Rng& r) { return static_cast<float>(rng_next(r) >> 8) / 16777216.0f; }
float rng_range(Rng& r, float lo, float hi) { return lo + (hi - lo) * rng_unit(r); }

// Hashes a grid corner to a fixed value in 0..1. Neighbouring cells get the same value for a
// shared corner, which keeps the noise continuous.
static float lattice(uint32_t seed, int x, int y) {
    uint32_t h = seed * 0x27d4eb2du ^ static_cast<uint32_t>(x) * 0x165667b1u ^ static_cast<uint32_t>(y) * 0x9e3779b1u;
    h ^= h >> 15;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffff) / 16777215.0f;
}

// Flat at both ends, so cell borders show no crease: 0.25 gives 0.15625.
static float smooth(float t) { return t * t * (3.0f - 2.0f * t); }

float value_noise(uint32_t seed, float x, float y, float cell, int octaves) {
    float sum = 0, norm = 0, amp = 1;
    for (int o = 0; o < octaves; o++) {
        float fx = x / cell, fy = y / cell;
        int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
        float tx = smooth(fx - ix), ty = smooth(fy - iy);
        // Each octave gets its own seed, so it does not repeat the corner values of the one
        // before.
        uint32_t s = seed + static_cast<uint32_t>(o) * 101u;
        float a = lattice(s, ix, iy), b = lattice(s, ix + 1, iy);
        float c = lattice(s, ix, iy + 1), d = lattice(s, ix + 1, iy + 1);
        float v = (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
        sum += v * amp;
        norm += amp;
        amp *= 0.5f;
        cell *= 0.5f;
    }
    return sum / norm;
}

bool in_ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

// The right and bottom edges are excluded, so rectangles that touch never both claim a point.
bool in_rect(float x, float y, float x0, float y0, float x1, float y1) {
    return x >= x0 && x < x1 && y >= y0 && y < y1;
}

// The direction is not normalised: with (0.5, 0) and hl 2 the box reaches 4 units along x.
bool in_obox(float x, float y, float cx, float cy, float ux, float uy, float hl, float hw) {
    float dx = x - cx, dy = y - cy;
    float along = dx * ux + dy * uy, across = -dx * uy + dy * ux;
    return std::fabs(along) <= hl && std::fabs(across) <= hw;
}

bool in_capsule(float x, float y, float ax, float ay, float bx, float by, float r) {
    float vx = bx - ax, vy = by - ay;
    float len2 = vx * vx + vy * vy;
    // A segment of zero length falls back to its start point, giving a disc.
    float t = len2 > 0 ? ((x - ax) * vx + (y - ay) * vy) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    float dx = x - (ax + t * vx), dy = y - (ay + t * vy);
    return dx * dx + dy * dy <= r * r;
}

// Even-odd test: each edge crossed to the right of the point flips the answer. Starting j at the
// last vertex closes the outline.
bool in_polygon(float x, float y, const float* xy, int n) {
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        // The first condition rules out horizontal edges, so yj - yi is not zero when divided by.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

Rgb rgb(float r, float g, float b) { return Rgb{r, g, b}; }
Rgb mix(Rgb a, Rgb b, float t) { return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
// Channels may pass 255 here; they are clamped only on saving.
Rgb scale(Rgb a, float k) { return Rgb{a.r * k, a.g * k, a.b * k}; }
