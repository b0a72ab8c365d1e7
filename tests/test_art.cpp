// The generated images: the sheet geometry the game's code relies on, seen
// through the same conversion to the 16-bit display format the loader does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "battlefield/bfield.h"
#include "support.h"

namespace {

enum Key { KEY_NONE, KEY_BLACK, KEY_TOP_LEFT };

struct Sheet {
    SDL_Surface* raw = nullptr;  // as read from the file
    SDL_Surface* shown = nullptr;  // converted to the display format
    Uint16 key = 0;
    Key mode = KEY_NONE;
};

Sheet load(const char* name, Key mode) {
    test_support::open_display(false);
    Sheet s;
    std::string path = std::string(KESTRIN_DATA_DIR) + "/gfx/" + name;
    s.raw = SDL_LoadBMP(path.c_str());
    if (!s.raw) return s;
    s.shown = SDL_DisplayFormat(s.raw);
    s.mode = mode;
    if (s.shown && mode == KEY_TOP_LEFT) s.key = static_cast<Uint16*>(s.shown->pixels)[0];
    return s;
}

void release(Sheet& s) {
    SDL_FreeSurface(s.raw);
    SDL_FreeSurface(s.shown);
    s = Sheet{};
}

Uint16 pixel(const Sheet& s, int x, int y) {
    const Uint8* row = static_cast<const Uint8*>(s.shown->pixels) + y * s.shown->pitch;
    return reinterpret_cast<const Uint16*>(row)[x];
}

bool opaque(const Sheet& s, int x, int y) {
    if (x < 0 || y < 0 || x >= s.shown->w || y >= s.shown->h) return false;
    return s.mode == KEY_NONE || pixel(s, x, y) != s.key;
}

int opaque_count(const Sheet& s, int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++) n += opaque(s, x, y);
    return n;
}

void rgb_at(const Sheet& s, int x, int y, int& r, int& g, int& b) {
    Uint8 cr, cg, cb;
    SDL_GetRGB(pixel(s, x, y), s.shown->format, &cr, &cg, &cb);
    r = cr;
    g = cg;
    b = cb;
}

struct Named {
    const char* file;
    Key key;
    int x, y, w, h;
    const char* what;
};

// Every rectangle the game's code cuts out of a sheet.
std::vector<Named> named_rectangles() {
    std::vector<Named> v = {
        {"particles.bmp", KEY_BLACK, 0, 0, 4, 4, "large fragment"},
        {"particles.bmp", KEY_BLACK, 4, 0, 2, 2, "small fragment"},
        {"particles.bmp", KEY_BLACK, 1, 4, 2, 2, "blood drop"},
        {"particles.bmp", KEY_BLACK, 1, 4, 1, 1, "blood spray"},
        {"units.bmp", KEY_BLACK, 0, 128, 13, 22, "tank"},
        {"units.bmp", KEY_BLACK, 13, 128, 12, 18, "jeep"},
        {"trees.bmp", KEY_BLACK, 0, 0, 38, 23, "living tree"},
        {"trees.bmp", KEY_BLACK, 0, 23, 38, 23, "burnt tree"},
        {"shots.bmp", KEY_BLACK, 0, 0, 4, 4, "small grenade"},
        {"shots.bmp", KEY_BLACK, 0, 4, 4, 4, "small grenade's shadow"},
        {"shots.bmp", KEY_BLACK, 4, 0, 6, 6, "large grenade"},
        {"shots.bmp", KEY_BLACK, 4, 6, 6, 6, "large grenade's shadow"},
    };
    for (int k = 0; k < 10; k++) v.push_back({"particles.bmp", KEY_BLACK, 2 * k, 6, 2, 2, "flame frame"});
    for (int k = 0; k < 8; k++) v.push_back({"particles.bmp", KEY_BLACK, 4 * k, 14, 4, 4, "small cloud frame"});
    for (int row = 0; row < 3; row++)
        for (int k = 0; k < 8; k++) v.push_back({"particles.bmp", KEY_BLACK, 6 * k, 18 + 6 * row, 6, 6, "large cloud frame"});
    for (int row = 0; row < 8; row++)
        for (int k = 0; k < 5; k++) v.push_back({"units.bmp", KEY_BLACK, 12 * k, 12 * row, 12, 12, "soldier frame"});
    return v;
}

}  // namespace

TEST(Art, SheetSizes) {
    struct Case {
        const char* file;
        int min_w, min_h;  // the sheet must hold its rectangles
        int exact_w, exact_h;  // 0: any
    };
    const Case cases[] = {
        {"ground.bmp", 640, 480, 640, 480},  {"icons.bmp", 90, 30, 90, 30},   {"particles.bmp", 48, 36, 0, 0},
        {"units.bmp", 60, 150, 0, 0},        {"trees.bmp", 38, 46, 0, 0},     {"shots.bmp", 10, 12, 0, 0},
        {"crater.bmp", 8, 8, 0, 0},          {"small_crater.bmp", 4, 4, 0, 0}, {"ammo.bmp", 6, 6, 0, 0},
        {"logo.bmp", 100, 30, 0, 0},         {"cursors.bmp", 32, 8, 0, 0},    {"gun.bmp", 9, 1, 0, 0},
    };
    for (const Case& c : cases) {
        Sheet s = load(c.file, KEY_NONE);
        ASSERT_NE(s.shown, nullptr) << c.file << ": " << SDL_GetError();
        EXPECT_EQ(s.shown->format->BitsPerPixel, 16) << c.file;
        EXPECT_GE(s.shown->w, c.min_w) << c.file;
        EXPECT_GE(s.shown->h, c.min_h) << c.file;
        if (c.exact_w) {
            EXPECT_EQ(s.shown->w, c.exact_w) << c.file;
        }
        if (c.exact_h) {
            EXPECT_EQ(s.shown->h, c.exact_h) << c.file;
        }
        release(s);
    }
}

TEST(Art, EveryNamedRectangleHasOpaquePixels) {
    for (const Named& n : named_rectangles()) {
        Sheet s = load(n.file, n.key);
        ASSERT_NE(s.shown, nullptr) << n.file;
        EXPECT_GT(opaque_count(s, n.x, n.y, n.w, n.h), 0) << n.file << " " << n.what << " at " << n.x << "," << n.y;
        release(s);
    }
}

// A sprite pixel that is not the key in the file must not become the key in
// the display format, or the loader would punch holes into the sprite.
TEST(Art, NoSpritePixelTurnsIntoTheKey) {
    const struct {
        const char* file;
        Key key;
    } cases[] = {{"particles.bmp", KEY_BLACK}, {"crater.bmp", KEY_BLACK}, {"small_crater.bmp", KEY_BLACK},
                 {"units.bmp", KEY_BLACK},     {"trees.bmp", KEY_BLACK},  {"shots.bmp", KEY_BLACK},
                 {"ammo.bmp", KEY_BLACK},      {"cursors.bmp", KEY_BLACK}, {"logo.bmp", KEY_TOP_LEFT},
                 {"gun.bmp", KEY_TOP_LEFT}};
    for (const auto& c : cases) {
        Sheet s = load(c.file, c.key);
        ASSERT_NE(s.shown, nullptr) << c.file;
        SDL_Surface* raw = s.raw;
        auto raw_rgb = [&](int x, int y) {
            const Uint8* p = static_cast<const Uint8*>(raw->pixels) + y * raw->pitch + x * raw->format->BytesPerPixel;
            Uint32 v = 0;
            for (int i = 0; i < raw->format->BytesPerPixel; i++) v |= static_cast<Uint32>(p[i]) << (8 * i);
            Uint8 r, g, b;
            SDL_GetRGB(v, raw->format, &r, &g, &b);
            return (r << 16) | (g << 8) | b;
        };
        int key_rgb = c.key == KEY_TOP_LEFT ? raw_rgb(0, 0) : 0;
        int holes = 0;
        for (int y = 0; y < raw->h; y++)
            for (int x = 0; x < raw->w; x++)
                if (raw_rgb(x, y) != key_rgb && !opaque(s, x, y)) holes++;
        EXPECT_EQ(holes, 0) << c.file << ": sprite pixels that the 16-bit key would hide";
        release(s);
    }
}

TEST(Art, DerivedFrameSizesComeOutWhole) {
    Sheet ammo = load("ammo.bmp", KEY_BLACK), cursors = load("cursors.bmp", KEY_BLACK), gun = load("gun.bmp", KEY_TOP_LEFT);
    ASSERT_TRUE(ammo.shown && cursors.shown && gun.shown);
    EXPECT_EQ(ammo.shown->h % 6, 0) << "ammo_h = height / 6 would drop rows";
    EXPECT_EQ(cursors.shown->w % 4, 0) << "cursor_w = width / 4 would drop columns";
    EXPECT_EQ(gun.shown->w % 9, 0) << "gun_w = width / 9 would drop columns";
    const int ammo_h = ammo.shown->h / 6;
    // Six clips stack up from y 470 and must stay clear of the score line.
    EXPECT_LE(6 * ammo_h, 120);
    EXPECT_GE(ammo_h, 5);
    // The gun is drawn at (11, 220): its frame must reach the muzzle points
    // and stay clear of the trees above and below the gun's band (181..279).
    const int gun_w = gun.shown->w / 9, gun_h = gun.shown->h;
    EXPECT_GE(gun_w, 22);
    EXPECT_LE(gun_h, 50);
    // The frame sizes as the sheets are painted; gun_w also enters the
    // battlefield's state (gun_frame_x), so the replays pin it.
    EXPECT_EQ(ammo_h, 11);
    EXPECT_EQ(cursors.shown->w / 4, 25);
    EXPECT_EQ(gun_w, 24);
    EXPECT_EQ(gun_h, 30);
    // Crosshair frames are drawn centred: odd sizes have a centre pixel.
    EXPECT_EQ(cursors.shown->w / 4 % 2, 1);
    EXPECT_EQ(cursors.shown->h % 2, 1);
    release(ammo);
    release(cursors);
    release(gun);
}

TEST(Art, AmmoFrameShowsFewerRoundsFurtherDown) {
    Sheet s = load("ammo.bmp", KEY_BLACK);
    ASSERT_NE(s.shown, nullptr);
    const int w = s.shown->w, h = s.shown->h / 6;
    // Count the rounds of a frame as the runs of brass across its middle row.
    auto rounds = [&](int frame) {
        int n = 0;
        bool in = false;
        int y = frame * h + h / 2;
        for (int x = 0; x < w; x++) {
            int r, g, b;
            rgb_at(s, x, y, r, g, b);
            bool brass = opaque(s, x, y) && r > 120 && g > 80 && b < r - 40;
            if (brass && !in) n++;
            in = brass;
        }
        return n;
    };
    for (int i = 0; i < 6; i++) EXPECT_EQ(rounds(i), 6 - i) << "frame " << i;
    release(s);
}

TEST(Art, HitCentresLieOnTheBodies) {
    Sheet s = load("units.bmp", KEY_BLACK);
    ASSERT_NE(s.shown, nullptr);
    for (int row = 0; row < 8; row++)
        for (int k = 0; k < 5; k++) EXPECT_TRUE(opaque(s, 12 * k + 5, 12 * row + 9)) << "soldier row " << row << " frame " << k;
    EXPECT_TRUE(opaque(s, 0 + 5, 128 + 13)) << "tank";
    EXPECT_TRUE(opaque(s, 13 + 5, 128 + 10)) << "jeep";
    release(s);
    Sheet t = load("trees.bmp", KEY_BLACK);
    ASSERT_NE(t.shown, nullptr);
    EXPECT_TRUE(opaque(t, 17, 8)) << "living tree's centre";
    EXPECT_TRUE(opaque(t, 17, 23 + 8)) << "burnt tree's centre";
    release(t);
}

// Tanks and jeeps must be told apart at a glance: compare their mean colours.
TEST(Art, TankAndJeepLookDifferent) {
    Sheet s = load("units.bmp", KEY_BLACK);
    ASSERT_NE(s.shown, nullptr);
    auto mean = [&](int x0, int y0, int w, int h, double out[3]) {
        long sum[3] = {0, 0, 0};
        int n = 0;
        for (int y = y0; y < y0 + h; y++)
            for (int x = x0; x < x0 + w; x++)
                if (opaque(s, x, y)) {
                    int r, g, b;
                    rgb_at(s, x, y, r, g, b);
                    sum[0] += r, sum[1] += g, sum[2] += b, n++;
                }
        for (int i = 0; i < 3; i++) out[i] = n ? static_cast<double>(sum[i]) / n : 0;
    };
    double tank[3], jeep[3];
    mean(0, 128, 13, 22, tank);
    mean(13, 128, 12, 18, jeep);
    double d = std::sqrt((tank[0] - jeep[0]) * (tank[0] - jeep[0]) + (tank[1] - jeep[1]) * (tank[1] - jeep[1]) +
                         (tank[2] - jeep[2]) * (tank[2] - jeep[2]));
    EXPECT_GT(d, 25.0);
    release(s);
}

// The tank must read against the grass at a glance: a dark rim all round
// its outline, edges lit well above the ground's brightness, and a barrel
// running out narrow in front of the hull.
TEST(Art, TankStandsOffTheGround) {
    Sheet ground = load("ground.bmp", KEY_NONE), s = load("units.bmp", KEY_BLACK);
    ASSERT_TRUE(ground.shown && s.shown);
    auto luma = [](const Sheet& sh, int x, int y) {
        int r, g, b;
        rgb_at(sh, x, y, r, g, b);
        return 0.3 * r + 0.59 * g + 0.11 * b;
    };
    double sum = 0;
    int n = 0;
    for (int y = 0; y < 480; y += 4)
        for (int x = 0; x < 640; x += 4) sum += luma(ground, x, y), n++;
    const double grass = sum / n;
    const int x0 = 0, y0 = 128, w = 13, h = 22;
    auto in_tank = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && opaque(s, x0 + x, y0 + y); };
    int rim = 0, light_rim = 0, lit = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            if (!in_tank(x, y)) continue;
            double l = luma(s, x0 + x, y0 + y);
            if (!in_tank(x - 1, y) || !in_tank(x + 1, y) || !in_tank(x, y - 1) || !in_tank(x, y + 1)) {
                rim++;
                if (l > grass / 2) light_rim++;
            }
            if (l > grass + 70) lit++;
        }
    EXPECT_GT(rim, 0);
    EXPECT_EQ(light_rim, 0) << "outline pixels not dark against ground of brightness " << grass;
    EXPECT_GE(lit, 12) << "too few lit pixels against ground of brightness " << grass;
    // The barrel: the first rows hold a narrow run of pixels at the middle.
    for (int y = 0; y < 3; y++) {
        int count = 0;
        for (int x = 0; x < w; x++) {
            if (!in_tank(x, y)) continue;
            count++;
            EXPECT_NEAR(x, w / 2, 1) << "row " << y;
        }
        EXPECT_GE(count, 1) << "row " << y;
    }
    release(ground);
    release(s);
}

TEST(Art, GunFramesStandOnTheBaseAndEndAtTheMuzzle) {
    Sheet s = load("gun.bmp", KEY_TOP_LEFT);
    ASSERT_NE(s.shown, nullptr);
    const int gun_w = s.shown->w / 9;
    const int ox = static_cast<int>(gun_base.x + gun_img_offset.x), oy = static_cast<int>(gun_base.y + gun_img_offset.y);
    ASSERT_EQ(ox, 11);
    ASSERT_EQ(oy, 220);
    for (int k = 0; k < GUN_FRAMES; k++) {
        // The base point of the gun lies on the gun.
        EXPECT_TRUE(opaque(s, k * gun_w + static_cast<int>(gun_base.x) - ox, static_cast<int>(gun_base.y) - oy)) << "frame " << k;
        // Where a grenade starts on screen, relative to the frame's corner.
        const Vector& m = gun_muzzle[k];
        int mx = static_cast<int>(gun_base.x + m.x) - ox;
        int my = static_cast<int>(gun_base.y + m.y) - (static_cast<int>(gun_base.z + m.z) >> 1) - oy;
        ASSERT_GE(mx, 0);
        ASSERT_LT(mx, gun_w);
        ASSERT_GE(my, 0);
        ASSERT_LT(my, s.shown->h);
        bool near = false;
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if (mx + dx >= 0 && mx + dx < gun_w && opaque(s, k * gun_w + mx + dx, my + dy)) near = true;
        EXPECT_TRUE(near) << "frame " << k << ": muzzle at " << mx << "," << my << " is off the barrel";
        // The barrel ends there: nothing of the gun lies beyond the muzzle,
        // in the direction from the base through it.
        double bx = gun_base.x - ox, by = gun_base.y - oy - 6.0;
        double ux = mx - bx, uy = my - by, len = std::sqrt(ux * ux + uy * uy);
        int px = static_cast<int>(std::lround(mx + 3 * ux / len)), py = static_cast<int>(std::lround(my + 3 * uy / len));
        if (px >= 0 && px < gun_w) {
            EXPECT_FALSE(opaque(s, k * gun_w + px, py)) << "frame " << k << ": barrel runs past the muzzle";
        }
    }
    release(s);
}

TEST(Art, CursorFramesAreCentredAndToldApart) {
    Sheet s = load("cursors.bmp", KEY_BLACK);
    ASSERT_NE(s.shown, nullptr);
    const int w = s.shown->w / 4, h = s.shown->h, cx = w >> 1, cy = h >> 1;
    // The menu pointer's tip is at the point the frame is centred on, and the
    // arrow lies below and right of it.
    EXPECT_TRUE(opaque(s, cx, cy));
    EXPECT_EQ(opaque_count(s, 0, 0, w, cy - 1), 0);
    EXPECT_EQ(opaque_count(s, 0, 0, cx - 1, h), 0);
    // Crosshairs are centred on the aim point and differ in colour.
    double hue[4][3] = {};
    for (int f = 1; f < 4; f++) {
        double sx = 0, sy = 0, sum[3] = {0, 0, 0};
        int n = 0, bright = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                if (!opaque(s, f * w + x, y)) continue;
                sx += x, sy += y, n++;
                int r, g, b;
                rgb_at(s, f * w + x, y, r, g, b);
                if (r + g + b > 200) sum[0] += r, sum[1] += g, sum[2] += b, bright++;
            }
        ASSERT_GT(n, 0);
        ASSERT_GT(bright, 0);
        EXPECT_NEAR(sx / n, cx, 1.0) << "frame " << f;
        EXPECT_NEAR(sy / n, cy, 1.0) << "frame " << f;
        for (int i = 0; i < 3; i++) hue[f][i] = sum[i] / bright;
    }
    EXPECT_GT(hue[1][1], hue[1][0]) << "ready: green";
    EXPECT_GT(hue[2][0], hue[2][2] + 80) << "not ready: amber";
    EXPECT_GT(hue[2][1], hue[2][2] + 60) << "not ready: amber";
    EXPECT_GT(hue[3][0], hue[3][1] * 2) << "empty: red";
    // The empty gun's frame carries more than a recoloured ring: its shape differs.
    int differ = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) differ += opaque(s, w + x, y) != opaque(s, 3 * w + x, y);
    EXPECT_GT(differ, 10);
    release(s);
}

TEST(Art, CratersAreCentredWithATransparentBorder) {
    Sheet large = load("crater.bmp", KEY_BLACK), small = load("small_crater.bmp", KEY_BLACK);
    ASSERT_TRUE(large.shown && small.shown);
    for (Sheet* s : {&large, &small}) {
        const int w = s->shown->w, h = s->shown->h;
        int edge = 0;
        for (int x = 0; x < w; x++) edge += opaque(*s, x, 0) + opaque(*s, x, h - 1);
        for (int y = 0; y < h; y++) edge += opaque(*s, 0, y) + opaque(*s, w - 1, y);
        EXPECT_LE(edge, (w + h) / 4) << "the border should be mostly transparent";
        EXPECT_TRUE(opaque(*s, w / 2, h / 2));
        EXPECT_GT(opaque_count(*s, 0, 0, w, h), w * h / 2);
    }
    EXPECT_GE(large.shown->w, small.shown->w + 4);
    EXPECT_GE(large.shown->h, small.shown->h + 4);
    release(large);
    release(small);
}

// The ground is textured but calm enough that small soldiers stay readable.
TEST(Art, GroundIsTexturedButCalm) {
    Sheet s = load("ground.bmp", KEY_NONE);
    ASSERT_NE(s.shown, nullptr);
    double sum = 0, sq = 0, local = 0;
    int n = 0;
    for (int y = 0; y < 480; y += 2)
        for (int x = 0; x < 640; x += 2) {
            int r, g, b, r2, g2, b2;
            rgb_at(s, x, y, r, g, b);
            rgb_at(s, x + 1, y, r2, g2, b2);
            double l = 0.3 * r + 0.59 * g + 0.11 * b, l2 = 0.3 * r2 + 0.59 * g2 + 0.11 * b2;
            sum += l, sq += l * l, local += std::fabs(l - l2), n++;
        }
    double mean = sum / n, sd = std::sqrt(sq / n - mean * mean);
    EXPECT_GT(sd, 2.0) << "flat";
    EXPECT_LT(sd, 20.0) << "too busy";
    EXPECT_LT(local / n, 10.0) << "pixel noise too strong";
    EXPECT_GT(mean, 50.0);
    EXPECT_LT(mean, 160.0);
    release(s);
}

// The same source must paint the same pictures.
TEST(Art, GeneratorIsDeterministic) {
    SKIP_UNLESS_DATA_TOOLS();
    char dir[] = "/tmp/kestrin_art_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string cmd = std::string(KESTRIN_BINARY_DIR) + "/mkart " + dir + " > /dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0);
    const char* files[] = {"ground.bmp", "particles.bmp", "crater.bmp", "small_crater.bmp", "units.bmp", "trees.bmp",
                           "shots.bmp",  "ammo.bmp",      "logo.bmp",   "icons.bmp",        "cursors.bmp", "gun.bmp"};
    for (const char* f : files) {
        std::string a = std::string(KESTRIN_DATA_DIR) + "/gfx/" + f, b = std::string(dir) + "/gfx/" + f;
        std::string cmp = "cmp -s " + a + " " + b;
        EXPECT_EQ(system(cmp.c_str()), 0) << f;
        remove(b.c_str());
    }
    rmdir((std::string(dir) + "/gfx").c_str());
    rmdir(dir);
}

// The title is drawn centred at y 70, above the first menu row at 230.
TEST(Art, LogoFitsAboveTheMenu) {
    Sheet s = load("logo.bmp", KEY_TOP_LEFT);
    ASSERT_NE(s.shown, nullptr);
    const int w = s.shown->w, h = s.shown->h;
    EXPECT_LE(w, 640);
    EXPECT_LE(70 + h, 230 - 10);
    EXPECT_FALSE(opaque(s, 0, 0));
    EXPECT_GT(opaque_count(s, 0, 0, w, h), w * h / 6) << "the letters fill too little of the picture";
    // Every corner is background, so the letters are not cut at the edges.
    EXPECT_FALSE(opaque(s, w - 1, 0));
    EXPECT_FALSE(opaque(s, 0, h - 1));
    EXPECT_FALSE(opaque(s, w - 1, h - 1));
    int edge = 0;
    for (int y = 0; y < h; y++) edge += opaque(s, 0, y) + opaque(s, w - 1, y);
    for (int x = 0; x < w; x++) edge += opaque(s, x, 0) + opaque(s, x, h - 1);
    EXPECT_EQ(edge, 0);
    release(s);
}
