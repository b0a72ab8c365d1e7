// mkart <outdir>: paints every image of the game into <outdir>/gfx as BMP.
// All pictures come from shape tests and seeded noise in this tool; the
// run is deterministic, so the same source gives the same files.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <array>
#include <functional>
#include <string>

#include "art_image.h"

namespace {

constexpr Rgb KEY_BLACK = {0, 0, 0};
constexpr Rgb KEY_MAGENTA = {255, 0, 255};
constexpr float PI = 3.14159265f;

// A painter answers, for one point of a sprite, whether the sprite covers it
// and with which colour.
using Painter = std::function<bool(float x, float y, Rgb& c)>;

// Takes n x n samples of pixel (x, y) of a box, each mapped into the
// painter's space by the scale k and the origin (sx0, sy0); returns how many
// the painter covers, with the mean of their colours in *mean.
int supersample(const Painter& p, int x, int y, int n, float k, float sx0, float sy0, Rgb* mean) {
    Rgb sum = {0, 0, 0};
    int hits = 0;
    for (int sy = 0; sy < n; sy++)
        for (int sx = 0; sx < n; sx++) {
            Rgb c;
            float px = (x + (sx + 0.5f) / n) / k + sx0, py = (y + (sy + 0.5f) / n) / k + sy0;
            if (p(px, py, c)) {
                sum.r += c.r;
                sum.g += c.g;
                sum.b += c.b;
                hits++;
            }
        }
    if (hits) *mean = scale(sum, 1.0f / hits);
    return hits;
}

// Renders a painter into the w x h box at (ox, oy) of a keyed sheet. A
// pixel is covered when at least half of its samples hit, and takes their
// mean colour, so edges stay hard against the key while the inside is
// smoothly shaded.
void render_keyed(Image& im, int ox, int oy, int w, int h, const Painter& p, int n = 4) {
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            Rgb mean;
            if (supersample(p, x, y, n, 1.0f, 0.0f, 0.0f, &mean) * 2 >= n * n) image_put(im, ox + x, oy + y, mean);
        }
}

// Renders a painter scaled by k over an opaque picture, antialiased.
void render_over(Image& im, int ox, int oy, int w, int h, float k, float sx0, float sy0, const Painter& p) {
    const int n = 4;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            Rgb mean;
            int hits = supersample(p, x, y, n, k, sx0, sy0, &mean);
            if (hits) image_blend(im, ox + x, oy + y, mean, static_cast<float>(hits) / (n * n));
        }
}

// Dark rim around the covered pixels of a box, so small sprites read on any
// ground. Only uncovered pixels next to covered ones (4-neighbours) change.
void outline(Image& im, int ox, int oy, int w, int h, Rgb c) {
    Image copy = im;
    for (int y = oy; y < oy + h; y++)
        for (int x = ox; x < ox + w; x++) {
            if (image_is_set(copy, x, y)) continue;
            bool near = false;
            const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (auto& e : d) {
                int nx = x + e[0], ny = y + e[1];
                if (nx >= ox && ny >= oy && nx < ox + w && ny < oy + h && image_is_set(copy, nx, ny)) near = true;
            }
            if (near) image_put(im, x, y, c);
        }
}

Rgb noisy(Rgb c, uint32_t seed, float x, float y, float cell, float amount) {
    float n = value_noise(seed, x, y, cell, 2) - 0.5f;
    return scale(c, 1.0f + n * amount);
}

// ---------------------------------------------------------------- soldiers

constexpr Rgb JACKET = {150, 140, 96};
constexpr Rgb TROUSERS = {100, 94, 64};
constexpr Rgb HELMET = {66, 80, 46};
constexpr Rgb SKIN = {224, 178, 138};
constexpr Rgb BOOT = {52, 44, 34};
constexpr Rgb RIFLE = {98, 66, 40};
constexpr Rgb RIM = {26, 28, 18};

// Soldiers are drawn pixel by pixel: at 12 px a painted figure blurs, a
// hand-placed one reads. Seen from above at a slant, helmet on top.
// Palette: o rim, H/h helmet, s skin, J/j/k jacket, b belt, t trousers,
// B boots, r rifle, m rifle metal, p pack.
Rgb soldier_colour(char ch) {
    switch (ch) {
        case 'o': return RIM;
        case 'H': return rgb(100, 118, 66);
        case 'h': return HELMET;
        case 's': return SKIN;
        case 'J': return scale(JACKET, 1.12f);
        case 'j': return JACKET;
        case 'k': return scale(JACKET, 0.78f);
        case 'b': return rgb(84, 66, 42);
        case 't': return TROUSERS;
        case 'B': return BOOT;
        case 'r': return RIFLE;
        case 'm': return rgb(78, 80, 78);
        case 'p': return rgb(96, 100, 62);
        default: return rgb(255, 0, 255);
    }
}

using Figure = std::array<std::string, 12>;

// Upper bodies: looking down the screen (face), up (back and pack), right.
const char* const BODY_DOWN[9] = {"....oooo....", "...oHhhho...", "..oHhhhhho..", "..ohssssho..", "..okssssko..",
                                  ".okJjjjjrko.", ".okJjjjrjko.", ".osjjjrjjso.", "..obbrbbbo.."};
const char* const BODY_UP[9] = {"....oooo....", "...oHhhho...", "..oHhhhhho..", "..ohhhhhho..", "..okkkkkko..",
                                ".okJpppprko.", ".okJppprpko.", ".osjprppjso.", "..obbbbbbo.."};
const char* const BODY_RIGHT[9] = {"....oooo....", "...oHHhho...", "..oHhhhhhoo.", "..ohhhsso...", "...okkso....",
                                   "..okJjjko...", "..okJjssrrrm", "..okjjrroo..", "...obbbo...."};
// Legs, rows 9 to 11, for the stand and the four steps of a walk.
const char* const LEGS_FRONT[5][3] = {{"..otttttto..", "..ottootto..", "..oBBooBBo.."},
                                      {"..otttttto..", "..oBBootto..", "...oo.oBBo.."},
                                      {"..otttttto..", "..ottootto..", "..oBBooBBo.."},
                                      {"..otttttto..", "..ottooBBo..", "..oBBo.oo..."},
                                      {"..otttttto..", "..ottootto..", "..oBBooBBo.."}};
const char* const LEGS_SIDE[5][3] = {{"...otttto...", "...ottto....", "...oBBBo...."},
                                     {"...otttto...", "..oto.oto...", ".oBBo.oBBo.."},
                                     {"...otttto...", "...ottto....", "...oBBBo...."},
                                     {"...otttto...", "..otooto....", ".oBBooBBo..."},
                                     {"...otttto...", "...ottto....", "...oBBBo...."}};

Figure soldier_figure(int row, int frame) {
    const bool side = row != 0 && row != 4;
    const char* const* body = row == 0 ? BODY_UP : row == 4 ? BODY_DOWN : BODY_RIGHT;
    Figure f;
    for (int y = 0; y < 9; y++) f[y] = body[y];
    for (int y = 0; y < 3; y++) f[9 + y] = side ? LEGS_SIDE[frame][y] : LEGS_FRONT[frame][y];
    // Walking away at a slant shows the back of the helmet, not the face.
    if (row == 1 || row == 7)
        for (int y = 0; y < 4; y++)
            for (char& ch : f[y])
                if (ch == 's') ch = 'h';
    if (row >= 5)
        for (auto& line : f) line = std::string(line.rbegin(), line.rend());
    return f;
}

void paint_soldier(Image& im, int ox, int oy, int row, int frame) {
    Figure f = soldier_figure(row, frame);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 12; x++) {
            char ch = f[y].at(x);
            if (ch != '.') image_put(im, ox + x, oy + y, soldier_colour(ch));
        }
}

// The same figure for the 30 x 30 briefing icon, scaled up smoothly.
Painter soldier_painter() {
    Figure f = soldier_figure(4, 0);
    return [f](float x, float y, Rgb& c) {
        int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
        if (ix < 0 || iy < 0 || ix >= 12 || iy >= 12 || f[iy][ix] == '.') return false;
        c = soldier_colour(f[iy][ix]);
        return true;
    };
}

// ------------------------------------------------------------------- tank

// The tank is placed by hand too, driving up the screen: a grey steel hull
// light enough to stand off the grass, a dark rim all round, the edges that
// face the light (top and left) picked out, the turret ringed in black and
// the barrel running out over the front. Palette: o rim, L/T/t track links
// (lit, light, dark), H/h/d hull (lit, plain, shade), R/r/q turret, k hatch,
// e engine grille, b barrel, M muzzle.
constexpr int TANK_W = 13, TANK_H = 22;
constexpr const char* TANK[TANK_H] = {
    ".....ooo.....", ".....oMo.....", ".....obo.....", "ooooooboooooo", "oLLLHdbdHLLLo", "ottthdbdhttto",
    "oTTThdbdhTTTo", "ottthdbdhttto", "oTTToobooTTTo", "ottoRRRRRotto", "oToRrrrrrqoTo", "otoRrrrrrqoto",
    "oToRrrrkkqoTo", "otoRrrrkkqoto", "oToRrrrrrqoTo", "ottoqqqqqotto", "oTTToooooTTTo", "ottthhhhhttto",
    "oTTTededeTTTo", "otttededettto", "oTTTdddddTTTo", "ooooooooooooo"};

constexpr bool rows_are(const char* const* rows, int n, int w) {
    for (int y = 0; y < n; y++) {
        int len = 0;
        while (rows[y][len]) len++;
        if (len != w) return false;
    }
    return true;
}
static_assert(rows_are(TANK, TANK_H, TANK_W), "every row of the tank is one frame wide");

Rgb tank_colour(char ch) {
    switch (ch) {
        case 'o': return rgb(16, 18, 14);
        case 'L': return rgb(150, 150, 136);
        case 'T': return rgb(96, 96, 88);
        case 't': return rgb(52, 52, 48);
        case 'H': return rgb(214, 218, 200);
        case 'h': return rgb(150, 156, 140);
        case 'd': return rgb(98, 102, 90);
        case 'R': return rgb(228, 230, 212);
        case 'r': return rgb(170, 174, 158);
        case 'q': return rgb(108, 112, 98);
        case 'k': return rgb(62, 66, 58);
        case 'e': return rgb(78, 80, 72);
        case 'b': return rgb(204, 206, 194);
        case 'M': return rgb(128, 130, 120);
        default: return rgb(255, 0, 255);
    }
}

void paint_tank(Image& im, int ox, int oy) {
    for (int y = 0; y < TANK_H; y++)
        for (int x = 0; x < TANK_W; x++) {
            char ch = TANK[y][x];
            if (ch != '.') image_put(im, ox + x, oy + y, tank_colour(ch));
        }
}

// The same tank for the briefing icon, scaled up.
Painter tank_painter() {
    return [](float x, float y, Rgb& c) {
        int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
        if (ix < 0 || iy < 0 || ix >= TANK_W || iy >= TANK_H || TANK[iy][ix] == '.') return false;
        c = tank_colour(TANK[iy][ix]);
        return true;
    };
}

// ------------------------------------------------------------------- jeep

Painter jeep_painter() {
    return [](float x, float y, Rgb& c) {
        const Rgb body = {170, 152, 96}, tyre = {54, 52, 48};
        // Wheels stick out on both sides; front axle at the bottom.
        bool wheel = in_rect(x, y, 0.2f, 2.8f, 2.0f, 6.0f) || in_rect(x, y, 10.0f, 2.8f, 11.8f, 6.0f) ||
                     in_rect(x, y, 0.2f, 11.8f, 2.0f, 15.0f) || in_rect(x, y, 10.0f, 11.8f, 11.8f, 15.0f);
        if (wheel) {
            c = tyre;
            return true;
        }
        // Spare wheel at the back (top).
        if (in_ellipse(x, y, 6.0f, 1.3f, 2.0f, 1.2f)) {
            c = tyre;
            return true;
        }
        if (in_rect(x, y, 1.4f, 1.8f, 10.6f, 17.4f)) {
            // Open cab with two seats and a rear bench, windscreen, bonnet.
            if (in_rect(x, y, 2.6f, 2.8f, 9.4f, 9.6f)) {
                c = rgb(82, 70, 48);
                if (in_rect(x, y, 3.0f, 6.6f, 5.6f, 9.2f) || in_rect(x, y, 6.4f, 6.6f, 9.0f, 9.2f)) c = rgb(120, 96, 62);
                if (in_rect(x, y, 3.0f, 3.2f, 9.0f, 5.2f)) c = rgb(110, 90, 60);
                return true;
            }
            if (in_rect(x, y, 1.8f, 9.6f, 10.2f, 11.0f)) {
                c = rgb(120, 150, 160);  // windscreen glass
                return true;
            }
            c = x < 6.0f ? scale(body, 1.08f) : body;
            if (y > 16.2f) c = rgb(120, 108, 70);  // grille and bumper
            if (in_rect(x, y, 5.6f, 12.0f, 6.4f, 16.0f)) c = scale(body, 0.85f);
            return true;
        }
        return false;
    };
}

// -------------------------------------------------------------- the sheets

Image make_units() {
    Image im = image_make(60, 150);
    for (int row = 0; row < 8; row++)
        for (int frame = 0; frame < 5; frame++) paint_soldier(im, frame * 12, row * 12, row, frame);
    paint_tank(im, 0, 128);
    render_keyed(im, 13, 128, 12, 18, jeep_painter());
    return im;
}

Image make_icons() {
    Image im = image_make(90, 30);
    for (int i = 0; i < 3; i++)
        for (int y = 0; y < 30; y++)
            for (int x = 0; x < 30; x++) {
                bool border = x == 0 || y == 0 || x == 29 || y == 29;
                Rgb c = mix(rgb(54, 62, 40), rgb(30, 36, 22), y / 29.0f);
                if (border) c = rgb(118, 126, 84);
                image_put(im, i * 30 + x, y, c);
            }
    render_over(im, 2, 2, 26, 26, 26.0f / 12.0f, 0.0f, 0.0f, soldier_painter());
    render_over(im, 30 + 6, 2, 18, 26, 26.0f / 18.0f, 0.0f, 0.0f, jeep_painter());
    render_over(im, 60 + 7, 1, 16, 28, 16.0f / TANK_W, 0.0f, 0.0f, tank_painter());
    return im;
}

Image make_ground() {
    Image im = image_make(640, 480);
    Rng r = rng_make(17);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            float fx = x + 0.5f, fy = y + 0.5f;
            float patch = value_noise(101, fx, fy, 100.0f, 4);
            float tone = value_noise(202, fx, fy, 40.0f, 3);
            float fine = value_noise(303, fx, fy, 3.0f, 1);
            // Earth shows where the patch noise is low, grass elsewhere.
            float earth = std::fmin(1.0f, std::fmax(0.0f, (0.42f - patch) * 5.0f));
            Rgb grass = mix(rgb(70, 96, 42), rgb(98, 118, 52), tone);
            Rgb soil = mix(rgb(106, 88, 60), rgb(128, 108, 74), tone);
            Rgb c = mix(grass, soil, earth);
            c = scale(c, 0.93f + fine * 0.12f + (rng_unit(r) - 0.5f) * 0.05f);
            image_put(im, x, y, c);
        }
    // Blades of grass and grit of the earth: crisp, low-contrast strokes
    // that give the field a surface without competing with the units.
    for (int i = 0; i < 36000; i++) {
        int x = static_cast<int>(rng_range(r, 0, 640)), y = static_cast<int>(rng_range(r, 0, 480));
        float patch = value_noise(101, x + 0.5f, y + 0.5f, 100.0f, 4);
        float k = rng_unit(r) < 0.5f ? 0.9f : 1.09f;
        if (patch > 0.44f) {
            int len = 2 + static_cast<int>(rng_unit(r) * 2);
            int lean = rng_unit(r) < 0.3f ? 1 : 0;
            for (int j = 0; j < len; j++) {
                int px = x + (j == len - 1 ? lean : 0), py = y - j;
                if (image_is_set(im, px, py)) image_put(im, px, py, scale(image_get(im, px, py), k));
            }
        } else if (i % 3 == 0) {
            image_put(im, x, y, scale(image_get(im, x, y), k > 1 ? 1.12f : 0.88f));
        }
    }
    // Grass tufts and pebbles, sparse enough to keep the field calm.
    for (int i = 0; i < 900; i++) {
        int x = static_cast<int>(rng_range(r, 0, 640)), y = static_cast<int>(rng_range(r, 0, 480));
        float patch = value_noise(101, x + 0.5f, y + 0.5f, 100.0f, 4);
        if (patch > 0.5f) {
            Rgb c = rng_unit(r) < 0.5f ? rgb(58, 80, 34) : rgb(112, 130, 60);
            image_put(im, x, y, c);
            image_put(im, x + 1, y - 1, c);
        } else {
            if (rng_unit(r) < 0.6f) continue;
            Rgb c = rgb(122, 112, 94);
            image_put(im, x, y, c);
            image_put(im, x + 1, y, scale(c, 0.75f));
        }
    }
    return im;
}

// Scorched ground: a dark burnt core, a raised rim of thrown-up earth and a
// ragged edge; outside the rim stays black, which the loader keys away.
Image make_crater(int size, uint32_t seed) {
    Image im = image_make(size, size);
    float c0 = size / 2.0f, R = size / 2.0f - 0.5f;
    Rng r = rng_make(seed);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float dx = x + 0.5f - c0, dy = y + 0.5f - c0;
            float ang = std::atan2(dy, dx);
            float edge = R * (0.86f + 0.14f * value_noise(seed, std::cos(ang) * 8 + 8, std::sin(ang) * 8 + 8, 3.0f, 2));
            float d = std::sqrt(dx * dx + dy * dy) / edge;
            if (d > 1.0f) continue;
            Rgb c;
            if (d < 0.55f)
                c = mix(rgb(34, 28, 22), rgb(56, 44, 32), d / 0.55f);
            else if (d < 0.8f)
                c = mix(rgb(56, 44, 32), rgb(96, 76, 52), (d - 0.55f) / 0.25f);
            else
                c = mix(rgb(128, 106, 74), rgb(98, 80, 56), (d - 0.8f) / 0.2f);
            c = noisy(c, seed + 5, x, y, 2.0f, 0.35f);
            image_put(im, x, y, c);
        }
    // Clods thrown beyond the rim.
    for (int i = 0; i < size; i++) {
        float ang = rng_range(r, 0, 2 * PI), dist = rng_range(r, 0.9f, 1.0f) * R;
        int x = static_cast<int>(c0 + std::cos(ang) * dist), y = static_cast<int>(c0 + std::sin(ang) * dist);
        if (x >= 0 && y >= 0 && x < size && y < size) image_put(im, x, y, rgb(70, 56, 40));
    }
    return im;
}

Image make_trees() {
    Image im = image_make(38, 46);
    // The living tree: a cluster of leafy crowns lit from the top left, with
    // its shadow falling to the lower right.
    struct Blob {
        float x, y, r;
    };
    const Blob crowns[] = {{17, 9, 7.0f},  {11, 7, 5.0f},  {23, 7, 5.5f}, {14, 13, 5.0f},
                           {21, 13, 5.0f}, {17, 4, 4.5f},  {8, 11, 3.6f}, {26, 11, 3.6f}};
    auto in_crown = [&](float x, float y, float ox, float oy) {
        for (const Blob& b : crowns)
            if (in_ellipse(x, y, b.x + ox, b.y + oy, b.r, b.r * 0.92f)) return true;
        return false;
    };
    render_keyed(im, 0, 0, 38, 23, [&](float x, float y, Rgb& c) {
        for (int i = static_cast<int>(sizeof crowns / sizeof crowns[0]) - 1; i >= 0; i--) {
            const Blob& b = crowns[i];
            if (!in_ellipse(x, y, b.x, b.y, b.r, b.r * 0.92f)) continue;
            // Light from the upper left within each crown; leaf texture.
            float lx = (x - b.x) / b.r, ly = (y - b.y) / b.r;
            float light = 0.72f - 0.32f * (lx + ly) * 0.7f;
            float leaf = value_noise(77, x, y, 1.6f, 2);
            light *= 0.78f + 0.42f * leaf;
            c = mix(rgb(28, 58, 22), rgb(118, 162, 60), std::fmin(1.0f, std::fmax(0.0f, light)));
            return true;
        }
        if (in_crown(x, y, 6.0f, 5.0f) && y < 23.0f) {
            c = rgb(40, 54, 26);
            return true;
        }
        return false;
    });
    // The burnt tree: a charred stump with bare, crooked branches over a
    // ragged patch of ash and scorched earth.
    struct Branch {
        float x0, y0, x1, y1, r;
    };
    std::vector<Branch> branches;
    Rng r = rng_make(23);
    for (int i = 0; i < 7; i++) {
        float ang = i * 2 * PI / 7 + rng_range(r, -0.3f, 0.3f);
        float len = rng_range(r, 6.0f, 11.0f);
        float bx = 17.0f + std::cos(ang) * len * 0.55f, by = 9.0f + std::sin(ang) * len * 0.4f;
        float bend = ang + rng_range(r, -0.6f, 0.6f);
        float ex = bx + std::cos(bend) * len * 0.5f, ey = by + std::sin(bend) * len * 0.36f;
        branches.push_back({17.0f, 9.0f, bx, by, 0.8f});
        branches.push_back({bx, by, ex, ey, 0.5f});
        float twig = bend + (i % 2 ? 0.9f : -0.9f);
        branches.push_back({bx, by, bx + std::cos(twig) * 3.0f, by + std::sin(twig) * 2.2f, 0.4f});
    }
    render_keyed(im, 0, 23, 38, 23, [&](float x, float y, Rgb& c) {
        if (in_ellipse(x, y, 17.0f, 9.0f, 2.6f, 2.3f)) {
            c = (x + y < 25.5f) ? rgb(104, 88, 70) : rgb(46, 36, 30);
            if (in_ellipse(x, y, 17.0f, 9.0f, 1.2f, 1.0f)) c = rgb(70, 54, 40);  // split core
            return true;
        }
        for (const Branch& b : branches)
            if (in_capsule(x, y, b.x0, b.y0, b.x1, b.y1, b.r + 0.15f)) {
                // Charcoal, lit along the side that faces the upper left.
                bool lit = !in_capsule(x - 0.6f, y - 0.6f, b.x0, b.y0, b.x1, b.y1, b.r + 0.15f);
                c = lit ? rgb(92, 80, 66) : rgb(34, 28, 24);
                return true;
            }
        float n = value_noise(91, x, y, 4.0f, 2);
        float dx = (x - 17.5f) / (11.0f + 5.0f * n), dy = (y - 10.0f) / (7.0f + 3.5f * n);
        float d = std::sqrt(dx * dx + dy * dy);
        if (d > 1.0f) return false;
        bool shade = false;
        for (const Branch& b : branches)
            if (in_capsule(x, y, b.x0 + 3, b.y0 + 2, b.x1 + 3, b.y1 + 2, b.r * 0.8f)) shade = true;
        float grey = value_noise(92, x, y, 1.5f, 2);
        // Pale ash where the crown fell, scorched earth towards the edge.
        Rgb ash = mix(rgb(104, 100, 92), rgb(146, 142, 134), grey);
        Rgb scorch = mix(rgb(58, 50, 40), rgb(76, 66, 52), grey);
        c = mix(ash, scorch, std::fmin(1.0f, std::fmax(0.0f, (d - 0.45f) / 0.45f)));
        if (shade) c = scale(c, 0.62f);
        return true;
    });
    return im;
}

Image make_particles() {
    Image im = image_make(48, 36);
    // Clods of earth and splinters.
    const char* clod = ".##.########.##.";
    for (int i = 0; i < 16; i++)
        if (clod[i] == '#') image_put(im, i % 4, i / 4, (i % 4 + i / 4) < 3 ? rgb(150, 128, 92) : rgb(104, 86, 60));
    image_put(im, 4, 0, rgb(168, 150, 116));
    image_put(im, 5, 0, rgb(120, 104, 80));
    image_put(im, 4, 1, rgb(120, 104, 80));
    image_put(im, 5, 1, rgb(96, 82, 62));
    // Blood; (1, 4) alone serves as the one-pixel spray.
    image_put(im, 1, 4, rgb(168, 20, 16));
    image_put(im, 2, 4, rgb(132, 14, 12));
    image_put(im, 1, 5, rgb(132, 14, 12));
    image_put(im, 2, 5, rgb(100, 10, 10));
    // Flame: white-hot to dark red over ten frames.
    const Rgb flame[] = {{255, 252, 200}, {255, 240, 140}, {255, 220, 80}, {255, 190, 50}, {250, 150, 36},
                         {236, 112, 28},  {210, 78, 24},   {176, 52, 20},  {136, 36, 18},  {100, 26, 16}};
    for (int k = 0; k < 10; k++)
        for (int i = 0; i < 4; i++) image_put(im, k * 2 + i % 2, 6 + i / 2, scale(flame[k], i == 0 ? 1.0f : 0.88f));
    // Small cloud: a flash that turns into a pale puff of smoke.
    for (int k = 0; k < 8; k++) {
        float t = k / 7.0f;
        Rgb core = k == 0 ? rgb(255, 240, 170) : k == 1 ? rgb(240, 170, 80) : mix(rgb(140, 130, 120), rgb(200, 198, 192), t);
        render_keyed(im, k * 4, 14, 4, 4, [&](float x, float y, Rgb& c) {
            float rr = k == 0 ? 1.5f : 2.05f;
            if (!in_ellipse(x, y, 2.0f, 2.0f, rr, rr)) return false;
            float lit = (x + y < 3.6f) ? 1.1f : 0.9f;
            c = scale(core, lit);
            return true;
        });
    }
    // Large clouds: fire, fire into smoke, smoke.
    for (int row = 0; row < 3; row++)
        for (int k = 0; k < 8; k++) {
            float t = k / 7.0f;
            Rgb hot, cold;
            if (row == 0) {
                hot = rgb(255, 236, 150);
                cold = rgb(180, 64, 24);
            } else if (row == 1) {
                hot = rgb(250, 160, 60);
                cold = rgb(92, 84, 78);
            } else {
                hot = rgb(120, 112, 104);
                cold = rgb(168, 166, 160);
            }
            Rgb base = mix(hot, cold, t);
            uint32_t seed = 500 + row * 10 + k;
            render_keyed(im, k * 6, 18 + row * 6, 6, 6, [&](float x, float y, Rgb& c) {
                float n = value_noise(seed, x, y, 2.0f, 2);
                float rr = 2.3f + 0.7f * t + 0.5f * (n - 0.5f);
                if (!in_ellipse(x, y, 3.0f, 3.0f, rr, rr)) return false;
                float lit = 1.12f - 0.08f * (x + y - 6.0f) * 0.5f;
                c = scale(base, lit * (0.85f + 0.3f * n));
                return true;
            });
        }
    return im;
}

Image make_shots() {
    Image im = image_make(10, 12);
    auto grenade = [](float cx, float cy, float r) {
        return [=](float x, float y, Rgb& c) {
            if (!in_ellipse(x, y, cx, cy, r, r)) return false;
            float d = (x - cx + r * 0.4f) * (x - cx + r * 0.4f) + (y - cy + r * 0.4f) * (y - cy + r * 0.4f);
            c = d < r * r * 0.25f ? rgb(178, 184, 150) : rgb(70, 78, 52);
            return true;
        };
    };
    auto shadow = [](float cx, float cy, float r) {
        return [=](float x, float y, Rgb& c) {
            if (!in_ellipse(x, y, cx, cy, r, r * 0.8f)) return false;
            c = rgb(40, 40, 36);
            return true;
        };
    };
    render_keyed(im, 0, 0, 4, 4, grenade(2.0f, 2.0f, 1.9f));
    render_keyed(im, 0, 4, 4, 4, shadow(2.0f, 2.0f, 1.9f));
    render_keyed(im, 4, 0, 6, 6, grenade(3.0f, 3.0f, 2.9f));
    render_keyed(im, 4, 6, 6, 6, shadow(3.0f, 3.0f, 2.9f));
    return im;
}

// Six clip frames stacked; frame i holds 6 - i rounds.
constexpr int AMMO_W = 30, AMMO_H = 11;

Image make_ammo() {
    Image im = image_make(AMMO_W, AMMO_H * 6);
    for (int i = 0; i < 6; i++) {
        int rounds = 6 - i, oy = i * AMMO_H;
        render_keyed(im, 0, oy, AMMO_W, AMMO_H, [&](float x, float y, Rgb& c) {
            // The clip's steel spine along the bottom.
            if (in_rect(x, y, 0.5f, 8.2f, 29.5f, 10.8f)) {
                c = y < 9.2f ? rgb(150, 156, 160) : rgb(84, 88, 92);
                return true;
            }
            int slot = static_cast<int>(std::floor((x - 0.5f) / 4.8f));
            if (slot < 0 || slot >= rounds) return false;
            float sx = 0.5f + slot * 4.8f + 2.4f;
            if (in_rect(x, y, sx - 1.6f, 3.2f, sx + 1.6f, 8.4f)) {
                c = x < sx - 0.3f ? rgb(238, 200, 96) : rgb(184, 140, 56);  // brass case
                return true;
            }
            if (in_ellipse(x, y, sx, 3.4f, 1.5f, 2.6f) && y < 3.4f) {
                c = x < sx ? rgb(212, 132, 82) : rgb(160, 92, 56);  // copper nose
                return true;
            }
            return false;
        });
        outline(im, 0, oy, AMMO_W, AMMO_H, RIM);
    }
    return im;
}

// Four frames: the menu pointer, then the crosshair of a gun that is ready,
// not ready, and empty.
constexpr int CURSOR_W = 25;

Image make_cursors() {
    Image im = image_make(CURSOR_W * 4, CURSOR_W);
    const float c = 12.5f;
    // The pointer's tip sits on the centre pixel, as it is drawn centred.
    const float arrow[] = {c - 0.5f, c - 0.5f, c + 11.5f, c + 7.5f, c + 6.0f, c + 7.0f, c + 9.0f, c + 11.5f,
                           c + 6.5f, c + 12.5f, c + 3.6f, c + 8.6f, c - 0.5f, c + 12.0f};
    render_keyed(im, 0, 0, CURSOR_W, CURSOR_W, [&](float x, float y, Rgb& col) {
        if (!in_polygon(x, y, arrow, 7)) return false;
        col = (x - y > 1.0f) ? rgb(255, 248, 220) : rgb(226, 214, 170);
        return true;
    });
    outline(im, 0, 0, CURSOR_W, CURSOR_W, RIM);
    const Rgb colours[3] = {{96, 250, 96}, {255, 184, 40}, {255, 60, 48}};
    for (int f = 1; f <= 3; f++) {
        Rgb col = colours[f - 1];
        render_keyed(im, f * CURSOR_W, 0, CURSOR_W, CURSOR_W, [&](float x, float y, Rgb& out) {
            float dx = x - c, dy = y - c, d = std::sqrt(dx * dx + dy * dy);
            bool ring = d > 6.6f && d < 8.1f;
            if (f == 2) {
                // Not ready: the ring is broken into quarters.
                float ang = std::atan2(dy, dx) * 180.0f / PI + 360.0f;
                int deg = static_cast<int>(ang) % 90;
                if (deg < 18 || deg > 72) ring = false;
            }
            bool ticks = (std::fabs(dx) < 0.7f && std::fabs(dy) > 3.2f && std::fabs(dy) < 11.2f) ||
                         (std::fabs(dy) < 0.7f && std::fabs(dx) > 3.2f && std::fabs(dx) < 11.2f);
            bool dot = d < 0.9f;
            bool cross = f == 3 && (std::fabs(dx - dy) < 1.3f || std::fabs(dx + dy) < 1.3f) && d < 6.0f;
            if (f == 3 && d < 6.2f && !cross) return false;
            if (f == 3) dot = false;
            if (!(ring || ticks || dot || cross)) return false;
            out = col;
            return true;
        });
        outline(im, f * CURSOR_W, 0, CURSOR_W, CURSOR_W, RIM);
    }
    return im;
}

// Nine gun frames; frame k points 20 * (k - 4) degrees off the x axis. The
// barrel ends are the muzzle points where grenades start, seen on screen:
// gun (20, 240) + muzzle (x, y) - z / 2, less the image corner (11, 220).
constexpr int GUN_W = 24, GUN_H = 30;
constexpr int GUN_MUZZLE_PX[9][2] = {{11, 0}, {14, 0}, {16, 2}, {19, 0}, {20, 2},
                                     {19, 4}, {17, 4}, {16, 6}, {12, 7}};

Image make_gun() {
    Image im = image_make(GUN_W * 9, GUN_H);
    for (int k = 0; k < 9; k++) {
        float mx = GUN_MUZZLE_PX[k][0] + 0.5f, my = GUN_MUZZLE_PX[k][1] + 0.5f;
        const float tx = 9.5f, ty = 13.5f;  // trunnion, above the base at (9, 20)
        float vx = mx - tx, vy = my - ty, len = std::sqrt(vx * vx + vy * vy);
        float ux = vx / len, uy = vy / len;
        float ang = (k - 4) * 20.0f * PI / 180.0f;
        float gx = std::cos(ang), gy = std::sin(ang);  // heading on the ground
        render_keyed(im, k * GUN_W, 0, GUN_W, GUN_H, [&](float x, float y, Rgb& c) {
            const float ex = 9.5f, ey = 21.0f, erx = 9.2f, ery = 6.2f;
            float ex2 = (x - ex) / erx, ey2 = (y - ey) / ery;
            float er = std::sqrt(ex2 * ex2 + ey2 * ey2);
            bool bags = er > 0.64f && er <= 1.0f;
            auto sandbag = [&]() {
                float a = std::atan2(y - ey, x - ex);
                int seg = static_cast<int>(std::floor((a + PI) / (2 * PI) * 14.0f));
                float local = (a + PI) / (2 * PI) * 14.0f - seg;
                Rgb base = (seg % 2) ? rgb(176, 158, 110) : rgb(160, 142, 98);
                if (local < 0.12f) base = rgb(112, 98, 68);
                return scale(base, 1.12f - (er - 0.64f) * 0.6f - (y > ey ? 0.14f : 0.0f));
            };
            // Sandbags in front of the gun cover its foot.
            if (bags && y > ey + 1.5f) {
                c = sandbag();
                return true;
            }
            // Barrel with a muzzle brake, lit along its upper side.
            if (in_capsule(x, y, mx, my, mx - ux * 1.6f, my - uy * 1.6f, 1.7f)) {
                c = rgb(62, 66, 56);
                return true;
            }
            if (in_capsule(x, y, tx - ux * 2.5f, ty - uy * 2.5f, mx, my, 1.55f)) {
                float across = -(x - tx) * uy + (y - ty) * ux;
                c = across < -0.3f ? rgb(172, 178, 156) : rgb(88, 96, 80);
                return true;
            }
            // Recoil cradle and shield around the trunnion.
            if (in_obox(x, y, tx - gx * 0.5f, ty + 1.5f, gx, gy * 0.5f, 3.6f, 3.0f)) {
                c = y < ty + 0.5f ? rgb(132, 140, 112) : rgb(92, 100, 78);
                return true;
            }
            // Turntable.
            if (in_ellipse(x, y, 9.5f, 19.5f, 5.0f, 3.2f)) {
                c = y < 19.0f ? rgb(104, 108, 84) : rgb(78, 82, 62);
                return true;
            }
            if (bags) {
                c = sandbag();
                return true;
            }
            if (er <= 0.64f) {
                c = noisy(rgb(74, 62, 46), 40, x, y, 2.0f, 0.3f);  // trodden floor of the pit
                return true;
            }
            return false;
        });
        // A dark rim keeps the thin barrel visible over grass and earth.
        outline(im, k * GUN_W, 0, GUN_W, GUN_H, RIM);
    }
    return im;
}

// ------------------------------------------------------------------- logo

// Letters on a 10-unit-high grid, as polygons; sheared into italics later.
struct Glyph {
    float width;
    int parts;
    int n[4];
    float pts[4][40];
};

const Glyph GLYPHS[] = {
    // K
    {8.2f, 3, {4, 4, 4, 0},
     {{0, 0, 2.7f, 0, 2.7f, 10, 0, 10},
      {2.2f, 4.2f, 5.4f, 0, 8.2f, 0, 3.6f, 6.4f},
      {3.4f, 4.2f, 8.2f, 10, 5.3f, 10, 2.4f, 6.4f}}},
    // E
    {7.0f, 1, {12, 0, 0, 0},
     {{0, 0, 7, 0, 7, 2.5f, 2.7f, 2.5f, 2.7f, 3.8f, 6.2f, 3.8f, 6.2f, 6.2f, 2.7f, 6.2f, 2.7f, 7.5f, 7, 7.5f, 7, 10, 0, 10}}},
    // S
    {7.6f, 1, {16, 0, 0, 0},
     {{1.3f, 0, 7.6f, 0, 7.6f, 2.5f, 2.7f, 2.5f, 2.7f, 3.7f, 6.3f, 3.7f, 7.6f, 5.0f, 7.6f, 8.7f, 6.3f, 10, 0, 10, 0, 7.5f,
       4.9f, 7.5f, 4.9f, 6.3f, 1.3f, 6.3f, 0, 5.0f, 0, 1.3f}}},
    // T
    {8.0f, 1, {8, 0, 0, 0}, {{0, 0, 8, 0, 8, 2.6f, 5.35f, 2.6f, 5.35f, 10, 2.65f, 10, 2.65f, 2.6f, 0, 2.6f}}},
    // R
    {7.8f, 2, {8, 4, 0, 0},
     {{0, 0, 6.5f, 0, 7.8f, 1.3f, 7.8f, 4.8f, 6.5f, 6.1f, 2.7f, 6.1f, 2.7f, 10, 0, 10},
      {3.3f, 5.2f, 6.0f, 5.2f, 7.9f, 10, 5.2f, 10}}},
    // I
    {2.7f, 1, {4, 0, 0, 0}, {{0, 0, 2.7f, 0, 2.7f, 10, 0, 10}}},
    // N
    {8.2f, 3, {4, 4, 4, 0},
     {{0, 0, 2.6f, 0, 2.6f, 10, 0, 10}, {5.6f, 0, 8.2f, 0, 8.2f, 10, 5.6f, 10}, {0, 0, 2.7f, 0, 8.2f, 10, 5.5f, 10}}},
};

bool in_glyph(const Glyph& g, float x, float y) {
    if (x < 0 || y < 0 || x > g.width || y > 10) return false;
    bool in = false;
    for (int p = 0; p < g.parts; p++)
        if (in_polygon(x, y, g.pts[p], g.n[p])) in = true;
    // The R's counter: the bowl is hollow.
    if (&g == &GLYPHS[4] && in_rect(x, y, 2.7f, 2.3f, 5.3f, 3.9f)) in = false;
    return in;
}

Image make_logo() {
    const int W = 448, H = 100;
    const float unit = 7.0f, shear = 0.2f, gap = 1.3f;
    float total = 0;
    for (const Glyph& g : GLYPHS) total += g.width + gap;
    total -= gap;
    float left = (W - 6 - (total + 10 * shear) * unit) / 2.0f, top = 10.0f;
    auto letters = [&](float px, float py) {
        float v = (py - top) / unit;
        float u = (px - left) / unit - (10.0f - v) * shear;
        float x0 = 0;
        for (const Glyph& g : GLYPHS) {
            if (u >= x0 && u <= x0 + g.width) return in_glyph(g, u - x0, v);
            x0 += g.width + gap;
        }
        return false;
    };
    Image im = image_make(W, H);
    // Coverage on a 4 x 4 grid per pixel.
    std::vector<float> cover(static_cast<size_t>(W) * H, 0.0f);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            int hits = 0;
            for (int s = 0; s < 16; s++)
                if (letters(x + (s % 4 + 0.5f) / 4.0f, y + (s / 4 + 0.5f) / 4.0f)) hits++;
            cover[static_cast<size_t>(y) * W + x] = hits / 16.0f;
        }
    auto cov = [&](int x, int y) { return (x < 0 || y < 0 || x >= W || y >= H) ? 0.0f : cover[static_cast<size_t>(y) * W + x]; };
    // Drop shadow, then a dark rim, then the face of the letters.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            float rim = 0, shadow = 0;
            for (int dy = -3; dy <= 3; dy++)
                for (int dx = -3; dx <= 3; dx++) {
                    if (dx * dx + dy * dy > 10) continue;
                    rim = std::fmax(rim, cov(x + dx, y + dy));
                    shadow = std::fmax(shadow, cov(x + dx - 6, y + dy - 6));
                }
            if (shadow > 0.3f) image_put(im, x, y, rgb(36, 34, 24));
            if (rim > 0.3f) image_put(im, x, y, rgb(22, 24, 14));
            float a = cov(x, y);
            if (a <= 0) continue;
            float v = (y - top) / (10.0f * unit);
            Rgb face = mix(rgb(236, 222, 156), rgb(128, 120, 64), std::fmin(1.0f, std::fmax(0.0f, v)));
            if (v > 0.47f && v < 0.53f) face = scale(face, 0.9f);
            // Bevel: lit where the shape ends to the upper left, dark to the lower right.
            if (cov(x - 2, y - 2) < 0.5f) face = mix(face, rgb(255, 250, 214), 0.6f);
            else if (cov(x + 2, y + 2) < 0.5f) face = scale(face, 0.62f);
            face = scale(face, 0.9f + 0.2f * value_noise(61, x, y, 3.0f, 3));
            image_blend(im, x, y, face, a);
        }
    // The top-left pixel is the key colour; the loader reads the key there.
    im.set[0] = 0;
    return im;
}

bool save(const Image& im, const std::string& dir, const char* name, Rgb key) {
    return image_save_bmp(im, dir + "/" + name, key);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        printf("usage: mkart <outdir>\n");
        return 2;
    }
    std::string dir = std::string(argv[1]) + "/gfx";
    mkdir(argv[1], 0755);
    mkdir(dir.c_str(), 0755);
    bool ok = true;
    ok &= save(make_ground(), dir, "ground.bmp", KEY_BLACK);
    ok &= save(make_particles(), dir, "particles.bmp", KEY_BLACK);
    ok &= save(make_crater(28, 7), dir, "crater.bmp", KEY_BLACK);
    ok &= save(make_crater(18, 8), dir, "small_crater.bmp", KEY_BLACK);
    ok &= save(make_units(), dir, "units.bmp", KEY_BLACK);
    ok &= save(make_trees(), dir, "trees.bmp", KEY_BLACK);
    ok &= save(make_shots(), dir, "shots.bmp", KEY_BLACK);
    ok &= save(make_ammo(), dir, "ammo.bmp", KEY_BLACK);
    ok &= save(make_logo(), dir, "logo.bmp", KEY_MAGENTA);
    ok &= save(make_icons(), dir, "icons.bmp", KEY_BLACK);
    ok &= save(make_cursors(), dir, "cursors.bmp", KEY_BLACK);
    ok &= save(make_gun(), dir, "gun.bmp", KEY_MAGENTA);
    return ok ? 0 : 1;
}
