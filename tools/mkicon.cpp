// mkicon <outdir>: paints the game's icon, the gun in its sandbag pit on the
// grass with a grenade's arc to a crosshair, and writes it as
//   <outdir>/kestrin-32.png, -64, -128, -256   RGBA PNG, for the desktop's
//                                              icon theme and the console's zip
//   <outdir>/kestrin_icon32.h, 64, 128         each picture as constexpr
//                                              arrays, for the window icon
// The headers let the game set its window icon without opening a file (so
// no "loading" line, and nothing to find in an installed data directory):
//   iconN_argb[N * N]     0xAARRGGBB, straight alpha, rows top to bottom
//   icon32_mask[32 * 4]   1 bit a pixel, most significant bit leftmost,
//                         set where the pixel is at least half opaque
// (what SDL_WM_SetIcon takes as its mask, with the 32 px picture; the
// larger ones go to the window manager beside it, for docks and switchers). Every size is drawn from the same
// shapes, not scaled from another size. The PNGs use stored deflate blocks
// with our own CRC-32 and Adler-32, so the tool needs no library. The run
// is deterministic: the same source gives the same files.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "art_image.h"

namespace {

constexpr int ICON_SIZES[] = {32, 64, 128, 256};
// The drawing's own coordinates: a 64 x 64 square, scaled to each size.
constexpr float UNIT = 64.0f;

// The game's colours: grass of the field, the dark rim of its sprites, the
// ready crosshair, sandbags and the gun's steel.
constexpr Rgb GRASS_DARK = {70, 96, 42};
constexpr Rgb GRASS_LIGHT = {98, 118, 52};
constexpr Rgb RIM = {26, 28, 18};
constexpr Rgb READY = {96, 250, 96};
constexpr Rgb TRAIL = {255, 248, 220};
constexpr Rgb BAG_A = {176, 158, 110};
constexpr Rgb BAG_B = {160, 142, 98};
constexpr Rgb BAG_SEAM = {112, 98, 68};
constexpr Rgb PIT = {74, 62, 46};
constexpr Rgb STEEL_LIT = {172, 178, 156};
constexpr Rgb STEEL = {88, 96, 80};
constexpr Rgb BRAKE = {62, 66, 56};
constexpr Rgb CRADLE = {92, 100, 78};
constexpr Rgb SHELL = {70, 78, 52};
constexpr Rgb SHELL_LIT = {178, 184, 150};
constexpr float PI = 3.14159265f;

// The scene's landmarks.
constexpr float PIT_X = 18.0f, PIT_Y = 46.0f, PIT_RX = 14.0f, PIT_RY = 9.5f;
constexpr float TRUNNION_X = 18.0f, TRUNNION_Y = 41.0f;
constexpr float MUZZLE_X = 28.0f, MUZZLE_Y = 29.0f;
constexpr float TARGET_X = 46.0f, TARGET_Y = 42.0f;
constexpr float ARC_RISE = 17.0f;  // how far the arc's middle lies above the chord
constexpr float TILE_RADIUS = 11.0f;

// Point on the grenade's flight at t in [0, 1], muzzle to target.
void arc_point(float t, float& x, float& y) {
    x = MUZZLE_X + (TARGET_X - MUZZLE_X) * t;
    y = MUZZLE_Y + (TARGET_Y - MUZZLE_Y) * t - 4.0f * ARC_RISE * t * (1.0f - t);
}

// Rounded square covering the whole picture, inset by `inset`.
bool in_tile(float x, float y, float inset) {
    float lo = inset, hi = UNIT - inset, r = TILE_RADIUS - inset;
    if (x < lo || y < lo || x > hi || y > hi) return false;
    float cx = std::fmin(std::fmax(x, lo + r), hi - r), cy = std::fmin(std::fmax(y, lo + r), hi - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The scene at one point of the 64 x 64 square: false outside the tile.
bool paint(float x, float y, Rgb& c) {
    if (!in_tile(x, y, 0.0f)) return false;
    if (!in_tile(x, y, 1.6f)) {
        c = RIM;
        return true;
    }

    // Crosshair where the grenade comes down, with the sprites' dark rim.
    float dx = x - TARGET_X, dy = y - TARGET_Y, d = std::sqrt(dx * dx + dy * dy);
    float ax = std::fabs(dx), ay = std::fabs(dy);
    bool ring = d > 8.0f && d < 10.4f;
    bool ticks = (ax < 1.2f && ay > 4.6f && ay < 14.0f) || (ay < 1.2f && ax > 4.6f && ax < 14.0f);
    if (ring || ticks || d < 1.5f) {
        c = READY;
        return true;
    }
    bool ring_rim = d > 6.8f && d < 11.6f;
    bool ticks_rim = (ax < 2.4f && ay > 3.4f && ay < 15.2f) || (ay < 2.4f && ax > 3.4f && ax < 15.2f);
    if (ring_rim || ticks_rim || d < 2.7f) {
        c = RIM;
        return true;
    }

    // The grenade in flight, past the top of its arc, and the dotted trail
    // behind it back to the muzzle.
    float gx, gy;
    arc_point(0.7f, gx, gy);
    if (in_ellipse(x, y, gx, gy, 3.4f, 3.4f)) {
        float hx = x - gx + 1.3f, hy = y - gy + 1.3f;
        c = hx * hx + hy * hy < 2.4f ? SHELL_LIT : SHELL;
        return true;
    }
    if (in_ellipse(x, y, gx, gy, 4.6f, 4.6f)) {
        c = RIM;
        return true;
    }
    for (float t : {0.2f, 0.45f}) {
        float px, py;
        arc_point(t, px, py);
        if (in_ellipse(x, y, px, py, 2.2f, 2.2f)) {
            c = TRAIL;
            return true;
        }
        if (in_ellipse(x, y, px, py, 3.4f, 3.4f)) {
            c = RIM;
            return true;
        }
    }

    // The gun: barrel with its muzzle brake, lit along its upper side, over
    // the cradle, the turntable and the ring of sandbags.
    float vx = MUZZLE_X - TRUNNION_X, vy = MUZZLE_Y - TRUNNION_Y, len = std::sqrt(vx * vx + vy * vy);
    float ux = vx / len, uy = vy / len;
    float bx = TRUNNION_X - ux * 4.0f, by = TRUNNION_Y - uy * 4.0f;
    float ex = (x - PIT_X) / PIT_RX, ey = (y - PIT_Y) / PIT_RY, er = std::sqrt(ex * ex + ey * ey);
    bool bags = er > 0.62f && er <= 1.0f;
    auto sandbag = [&]() {
        float a = std::atan2(y - PIT_Y, x - PIT_X);
        float pos = (a + PI) / (2 * PI) * 12.0f;
        int seg = static_cast<int>(std::floor(pos));
        Rgb base = (seg % 2) ? BAG_A : BAG_B;
        if (pos - seg < 0.1f) base = BAG_SEAM;
        return scale(base, 1.12f - (er - 0.62f) * 0.7f - (y > PIT_Y ? 0.14f : 0.0f));
    };
    if (bags && y > PIT_Y + 2.5f) {
        c = sandbag();
        return true;
    }
    if (in_capsule(x, y, MUZZLE_X, MUZZLE_Y, MUZZLE_X - ux * 3.0f, MUZZLE_Y - uy * 3.0f, 3.2f)) {
        c = BRAKE;
        return true;
    }
    if (in_capsule(x, y, bx, by, MUZZLE_X, MUZZLE_Y, 2.6f)) {
        float across = -(x - TRUNNION_X) * uy + (y - TRUNNION_Y) * ux;
        c = across < -0.5f ? STEEL_LIT : STEEL;
        return true;
    }
    if (in_capsule(x, y, MUZZLE_X, MUZZLE_Y, bx, by, 4.0f) ||
        in_capsule(x, y, MUZZLE_X, MUZZLE_Y, MUZZLE_X - ux * 3.0f, MUZZLE_Y - uy * 3.0f, 4.4f)) {
        c = RIM;
        return true;
    }
    if (in_obox(x, y, TRUNNION_X - 0.5f, TRUNNION_Y + 2.5f, 1.0f, 0.0f, 6.0f, 4.2f)) {
        c = y < TRUNNION_Y + 1.0f ? scale(CRADLE, 1.35f) : CRADLE;
        return true;
    }
    if (in_ellipse(x, y, PIT_X, PIT_Y + 2.0f, 8.5f, 5.0f)) {
        c = y < PIT_Y + 1.5f ? rgb(104, 108, 84) : rgb(78, 82, 62);
        return true;
    }
    if (bags) {
        c = sandbag();
        return true;
    }
    if (er <= 0.62f) {
        c = scale(PIT, 0.85f + 0.3f * value_noise(40, x, y, 3.0f, 2));
        return true;
    }
    if (er <= 1.12f) {
        c = RIM;
        return true;
    }

    // Grass, in the field's tones, lighter towards the top left.
    float tone = value_noise(202, x, y, 14.0f, 3);
    c = mix(GRASS_DARK, GRASS_LIGHT, tone);
    c = scale(c, 1.08f - 0.16f * (x + y) / (2.0f * UNIT) + 0.08f * (value_noise(303, x, y, 2.5f, 1) - 0.5f));
    return true;
}

struct Rgba {
    uint8_t r, g, b, a;
};

uint8_t channel(float v) { return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 255.0f))); }

// The scene at size x size pixels: n x n samples a pixel, the mean colour of
// the covered ones, alpha the share covered.
std::vector<Rgba> render(int size) {
    const int n = size <= 64 ? 8 : 4;
    const float k = UNIT / size;
    std::vector<Rgba> out(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            Rgb sum = {0, 0, 0};
            int hits = 0;
            for (int sy = 0; sy < n; sy++)
                for (int sx = 0; sx < n; sx++) {
                    Rgb c;
                    if (paint((x + (sx + 0.5f) / n) * k, (y + (sy + 0.5f) / n) * k, c)) {
                        sum.r += c.r;
                        sum.g += c.g;
                        sum.b += c.b;
                        hits++;
                    }
                }
            Rgba& p = out[static_cast<size_t>(y) * size + x];
            if (!hits) {
                p = Rgba{0, 0, 0, 0};
                continue;
            }
            Rgb mean = scale(sum, 1.0f / hits);
            p = Rgba{channel(mean.r), channel(mean.g), channel(mean.b), channel(255.0f * hits / (n * n))};
        }
    return out;
}

// ------------------------------------------------------------------- PNG

constexpr std::array<uint32_t, 256> crc_table() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int b = 0; b < 8; b++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<uint32_t, 256> CRC_TABLE = crc_table();
static_assert(CRC_TABLE[1] == 0x77073096u, "CRC-32 table of the reflected polynomial");

uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; i++) crc = CRC_TABLE[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

uint32_t adler32(const std::vector<uint8_t>& d) {
    uint32_t a = 1, b = 0;
    for (uint8_t v : d) {
        a = (a + v) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put_be32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, crc32(out.data() + start, out.size() - start));
}

// A zlib stream of stored deflate blocks (at most 65535 bytes each).
std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        size_t len = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + len == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(len));
        z.push_back(static_cast<uint8_t>(len >> 8));
        z.push_back(static_cast<uint8_t>(~len));
        z.push_back(static_cast<uint8_t>(~len >> 8));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + len);
        pos += len;
    } while (pos < raw.size());
    put_be32(z, adler32(raw));
    return z;
}

std::vector<uint8_t> png_encode(const std::vector<Rgba>& px, int size) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    put_be32(ihdr, size);
    put_be32(ihdr, size);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits a channel, RGBA, no interlace
    put_chunk(out, "IHDR", ihdr);
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(size) * (size * 4 + 1));
    for (int y = 0; y < size; y++) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < size; x++) {
            const Rgba& p = px[static_cast<size_t>(y) * size + x];
            raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
        }
    }
    put_chunk(out, "IDAT", zlib_stored(raw));
    put_chunk(out, "IEND", {});
    return out;
}

bool write_file(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        printf("mkicon: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (fclose(f) != 0) ok = false;
    if (!ok) printf("mkicon: write error on %s\n", path.c_str());
    return ok;
}

std::string header_text(const std::vector<Rgba>& px, int size) {
    const std::string n = std::to_string(size), area = n + " * " + n;
    std::string s = "// Generated by tools/mkicon: the game's " + n + " x " + n + " icon (the same picture as\n" +
                    "// kestrin-" + n + ".png), for the window icon. Do not edit.\n" +
                    "#pragma once\n"
                    "#include <cstdint>\n\n"
                    "constexpr int ICON" + n + "_SIZE = " + n + ";\n" +
                    "// 0xAARRGGBB, straight alpha, rows top to bottom.\n"
                    "constexpr uint32_t icon" + n + "_argb[" + area + "] = {\n";
    char buf[16];
    for (size_t i = 0; i < px.size(); i++) {
        const Rgba& p = px[i];
        uint32_t v = static_cast<uint32_t>(p.a) << 24 | static_cast<uint32_t>(p.r) << 16 | static_cast<uint32_t>(p.g) << 8 | p.b;
        snprintf(buf, sizeof buf, "0x%08x,", static_cast<unsigned>(v));
        s += (i % 8 == 0) ? "    " : " ";
        s += buf;
        if (i % 8 == 7) s += "\n";
    }
    s += "};\n";
    if (size != 32) return s;
    s += "// One bit a pixel, most significant bit leftmost, 4 bytes a row: set\n"
         "// where the pixel is at least half opaque.\n"
         "constexpr uint8_t icon32_mask[32 * 4] = {\n";
    for (int y = 0; y < 32; y++) {
        s += "    ";
        for (int b = 0; b < 4; b++) {
            unsigned m = 0;
            for (int i = 0; i < 8; i++)
                if (px[static_cast<size_t>(y) * 32 + b * 8 + i].a >= 128) m |= 0x80u >> i;
            snprintf(buf, sizeof buf, "0x%02x,", m);
            s += buf;
            if (b < 3) s += " ";
        }
        s += "\n";
    }
    s += "};\n";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        printf("usage: mkicon <outdir>\n");
        return 2;
    }
    std::string dir = argv[1];
    mkdir(dir.c_str(), 0755);
    bool ok = true;
    for (int size : ICON_SIZES) {
        std::vector<Rgba> px = render(size);
        std::vector<uint8_t> png = png_encode(px, size);
        ok &= write_file(dir + "/kestrin-" + std::to_string(size) + ".png", std::string(png.begin(), png.end()));
        if (size <= 128) ok &= write_file(dir + "/kestrin_icon" + std::to_string(size) + ".h", header_text(px, size));
    }
    return ok ? 0 : 1;
}
