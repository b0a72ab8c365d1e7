// The direct RGB565 particle drawing against SDL's own colour-keyed,
// per-surface-alpha blits: the same field drawn both ways, every pixel
// compared, for every alpha and with clipping at every edge.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "battlefield/particles.h"
#include "data/data.h"
#include "support.h"

namespace {

constexpr int W = 160, H = 120;
constexpr SDL_Rect INNER{7, 5, 140, 100};

struct Lcg {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int in(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
};

Uint16& pixel(SDL_Surface* s, int x, int y) { return static_cast<Uint16*>(s->pixels)[y * s->pitch / 2 + x]; }

SDL_Surface* make_565(int w, int h) {
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xf800, 0x07e0, 0x001f, 0);
}

// The sheet's areas as the emitters use them: (x, y, w, h, frames).
constexpr int AREAS[][5] = {
    {0, 0, 4, 4, 1}, {4, 0, 2, 2, 1}, {1, 4, 2, 2, 1}, {1, 4, 1, 1, 1}, {0, 6, 2, 2, 10},
    {0, 14, 4, 4, 8}, {0, 18, 6, 6, 8}, {0, 24, 6, 6, 8}, {0, 30, 6, 6, 8},
};

struct Particles565Test : testing::Test {
    SDL_Surface* sheet = nullptr;
    SDL_Surface* ground = nullptr;
    Lcg rng{12345};

    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    }
    void SetUp() override {
        particles_clear();
        // Random colours with the black key scattered through every area.
        sheet = make_565(48, 36);
        ground = make_565(W, H);
        ASSERT_TRUE(sheet && ground);
        for (int y = 0; y < 36; y++)
            for (int x = 0; x < 48; x++) pixel(sheet, x, y) = rng.next() % 6 == 0 ? 0 : static_cast<Uint16>(rng.next());
        pixel(sheet, 47, 35) = 0xffff;
        SDL_SetColorKey(sheet, SDL_SRCCOLORKEY, 0);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) pixel(ground, x, y) = static_cast<Uint16>(rng.next());
        img_particles = sheet;
    }
    void TearDown() override {
        particles_clear();
        img_particles = nullptr;
        SDL_FreeSurface(sheet);
        SDL_FreeSurface(ground);
    }

    void add(int area, int frame, double x, double y, double z, double alpha) {
        Particle p{};
        p.kind = PARTICLE_FREE;
        p.image = sheet;
        p.src_x = AREAS[area][0];
        p.src_y = AREAS[area][1];
        p.w = AREAS[area][2];
        p.h = AREAS[area][3];
        p.frame = frame;
        p.frame_count = AREAS[area][4];
        p.alpha = alpha;
        p.pos = {x, y, z};
        particles_add(&p);
    }

    // Every alpha 0..255 in each area and frame, scattered over the target
    // and across each of its edges, with fractions and values past 255 that
    // the 8-bit mask folds back; then a few beyond the sheet's own edges.
    void build_field() {
        int n = 0;
        for (int a = 0; a < 256; a++) {
            for (int area = 0; area < 9; area++) {
                const int frame = (a + area) % AREAS[area][4];
                const double alpha = a + (a % 3) * 0.4 + (a % 7 == 0 ? 256 : 0);
                // One anywhere, including partly off the target.
                add(area, frame, rng.in(-8, W + 2), rng.in(-8, H + 2), rng.in(-20, 20) + 0.5, alpha);
                // One across an edge by 0..6 px, cycling through the four
                // edges of the surface and of the inner clip rectangle.
                const int depth = rng.in(-6, 0);
                const SDL_Rect& r = n % 8 < 4 ? SDL_Rect{0, 0, W, H} : INNER;
                switch (n++ % 4) {
                    case 0: add(area, frame, r.x + depth, rng.in(0, H), 0, alpha); break;
                    case 1: add(area, frame, r.x + r.w + depth, rng.in(0, H), 0, alpha); break;
                    case 2: add(area, frame, rng.in(0, W), r.y + depth, 0, alpha); break;
                    case 3: add(area, frame, rng.in(0, W), r.y + r.h + depth, 0, alpha); break;
                }
            }
        }
        // Source rectangles that the sheet clips: frames past its right edge,
        // a negative frame, rows past its bottom.
        add(6, 7, 50, 50, 0, 100);   // x 42..47: still inside
        add(6, 8, 60, 50, 0, 100);   // x 48: nothing
        add(4, 23, 70, 50, 0, 100);  // x 46..47 of a 2-wide frame
        add(6, -1, 80, 50, 0, 150);  // x -6: nothing left
        add(2, -1, 90, 50, 0, 150);  // x -1..0: one column, shifted right
        add(5, -1, 95, 70, 0, 60);   // x -4..-1: nothing left
        add(8, 0, 100, 60, 0, 77);
        particles[particle_count - 1].src_y = 33;  // 3 of 6 rows left
        // Far away: drawn by neither.
        add(0, 0, 70000, 10, 0, 200);
        add(0, 0, 10, -70000, 0, 200);
    }

    // Draws the field both ways on copies of the ground; expects identity.
    void expect_identical(const SDL_Rect* clip, int least_changed = W * H / 2) {
        SDL_Surface* by_sdl = make_565(W, H);
        SDL_Surface* direct = make_565(W, H);
        SDL_BlitSurface(ground, nullptr, by_sdl, nullptr);
        SDL_BlitSurface(ground, nullptr, direct, nullptr);
        SDL_SetClipRect(by_sdl, clip);
        SDL_SetClipRect(direct, clip);
        particles_draw_sdl(by_sdl, 0, 0);
        particles_draw(direct, 0, 0);
        EXPECT_GT(particles_drawn_direct, particle_count / 2);
        int differing = 0, changed = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                if (pixel(by_sdl, x, y) != pixel(ground, x, y)) changed++;
                if (pixel(by_sdl, x, y) != pixel(direct, x, y)) {
                    if (differing++ < 5)
                        ADD_FAILURE() << "(" << x << ", " << y << "): SDL " << std::hex << pixel(by_sdl, x, y)
                                      << " direct " << pixel(direct, x, y) << " ground " << pixel(ground, x, y);
                }
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(changed, least_changed);  // the field really covers the target
        SDL_FreeSurface(by_sdl);
        SDL_FreeSurface(direct);
    }
};

TEST_F(Particles565Test, SameFieldSamePixels) {
    SKIP_UNLESS_CLASSIC_SDL(test_support::ALPHA_BLITS);
    build_field();
    ASSERT_GT(particle_count, 4600);
    expect_identical(nullptr);
    // Each edge also against a clip rectangle inside the surface.
    expect_identical(&INNER);
    // And once more: SDL has run-length encoded the sheet by now.
    expect_identical(nullptr);
}

// The direct path keeps the sheet's pixels prepared between frames: a sheet
// repainted, or given another key, must be drawn from what it holds now.
TEST_F(Particles565Test, RepaintedSheetIsDrawnAsItIsNow) {
    SKIP_UNLESS_CLASSIC_SDL(test_support::ALPHA_BLITS);
    build_field();
    expect_identical(nullptr);
    SDL_LockSurface(sheet);  // SDL may hold the sheet run-length encoded
    for (int y = 0; y < 36; y++)
        for (int x = 0; x < 48; x += 3) pixel(sheet, x, y) = rng.next() % 4 == 0 ? 0 : static_cast<Uint16>(rng.next());
    SDL_UnlockSurface(sheet);
    expect_identical(nullptr);
    // One pixel changed alone is seen too.
    SDL_LockSurface(sheet);
    pixel(sheet, 2, 16) = static_cast<Uint16>(pixel(sheet, 2, 16) ^ 0x0841);
    SDL_UnlockSurface(sheet);
    expect_identical(nullptr);
    SDL_LockSurface(sheet);
    const Uint16 new_key = pixel(sheet, 1, 15);
    SDL_UnlockSurface(sheet);
    SDL_SetColorKey(sheet, SDL_SRCCOLORKEY, new_key);
    expect_identical(nullptr);
}

// Frames of sizes the effects do not use, on a sheet tall enough for them:
// the unrolled blends are picked by width and height, and no other size may
// land in one of them (the code of 2 wide and 70 high once equalled that of
// 6 by 6, and the frame was blended 6 columns wide, past its own).
TEST_F(Particles565Test, OddSizedFramesAreDrawnAtTheirOwnSize) {
    SKIP_UNLESS_CLASSIC_SDL(test_support::ALPHA_BLITS);
    SDL_FreeSurface(sheet);
    sheet = make_565(48, 80);
    ASSERT_TRUE(sheet);
    for (int y = 0; y < 80; y++)
        for (int x = 0; x < 48; x++) pixel(sheet, x, y) = rng.next() % 6 == 0 ? 0 : static_cast<Uint16>(rng.next());
    SDL_SetColorKey(sheet, SDL_SRCCOLORKEY, 0);
    img_particles = sheet;
    const struct {
        int w, h;
        double x;
    } frames[] = {{1, 17, 3}, {2, 34, 10}, {4, 68, 20}, {2, 70, 30}, {4, 38, 40}, {2, 70, W - 2}, {4, 38, W - 4},
                  {1, 1, 50}, {6, 6, 60}};
    for (const auto& f : frames)
        for (double alpha : {100.0, 200.0, 255.0}) {
            Particle p{};
            p.kind = PARTICLE_FREE;
            p.image = sheet;
            p.w = f.w;
            p.h = f.h;
            p.frame_count = 1;
            p.alpha = alpha;
            p.pos = {f.x, 5 + alpha / 10, 0};
            particles_add(&p);
        }
    expect_identical(nullptr, 800);
}

TEST_F(Particles565Test, DirectDrawingLeavesTheSheetAsSdlDoes) {
    build_field();
    SDL_Surface* target = make_565(W, H);
    particles_draw(target, 0, 0);
    // The last particle's alpha stays set, with the key, as SDL's way leaves it.
    EXPECT_EQ(sheet->format->alpha, 200);
    EXPECT_TRUE(sheet->flags & SDL_SRCALPHA);
    EXPECT_TRUE(sheet->flags & SDL_SRCCOLORKEY);
    particles_draw_sdl(target, 0, 0);
    particles_draw(target, 0, 0);
    // The sheet's pixels survive SDL's encoding and the direct path's reads.
    ASSERT_EQ(SDL_LockSurface(sheet), 0);
    Lcg again{12345};
    for (int y = 0; y < 36; y++)
        for (int x = 0; x < 48; x++) {
            const Uint16 want = again.next() % 6 == 0 ? 0 : static_cast<Uint16>(again.next());
            if (x == 47 && y == 35) continue;
            ASSERT_EQ(pixel(sheet, x, y), want) << x << " " << y;
        }
    SDL_UnlockSurface(sheet);
    SDL_FreeSurface(target);
}

TEST_F(Particles565Test, OtherFormatsGoThroughSdl) {
    build_field();
    const struct {
        const char* what;
        int bpp;
        Uint32 r, g, b;
    } formats[] = {{"555", 16, 0x7c00, 0x03e0, 0x001f}, {"888", 32, 0xff0000, 0x00ff00, 0x0000ff}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.what);
        SDL_Surface* a = SDL_CreateRGBSurface(SDL_SWSURFACE, W, H, f.bpp, f.r, f.g, f.b, 0);
        SDL_Surface* b = SDL_CreateRGBSurface(SDL_SWSURFACE, W, H, f.bpp, f.r, f.g, f.b, 0);
        SDL_FillRect(a, nullptr, SDL_MapRGB(a->format, 40, 90, 140));
        SDL_FillRect(b, nullptr, SDL_MapRGB(b->format, 40, 90, 140));
        particles_draw_sdl(a, 0, 0);
        particles_draw(b, 0, 0);
        EXPECT_EQ(particles_drawn_direct, 0);
        EXPECT_EQ(memcmp(a->pixels, b->pixels, static_cast<size_t>(a->pitch) * H), 0);
        SDL_FreeSurface(a);
        SDL_FreeSurface(b);
    }
}

TEST_F(Particles565Test, OffsetsMoveBothAlike) {
    SKIP_UNLESS_CLASSIC_SDL(test_support::ALPHA_BLITS);
    build_field();
    SDL_Surface* by_sdl = make_565(W, H);
    SDL_Surface* direct = make_565(W, H);
    SDL_BlitSurface(ground, nullptr, by_sdl, nullptr);
    SDL_BlitSurface(ground, nullptr, direct, nullptr);
    particles_draw_sdl(by_sdl, -3, 5);
    particles_draw(direct, -3, 5);
    EXPECT_EQ(memcmp(by_sdl->pixels, direct->pixels, static_cast<size_t>(by_sdl->pitch) * H), 0);
    SDL_FreeSurface(by_sdl);
    SDL_FreeSurface(direct);
}

}  // namespace
