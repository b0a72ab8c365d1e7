// The battlefield's drawing takes shortcuts past SDL (its own background
// copy, direct particle pixels, a shadow view of the shot sheet); a frame
// must still come out exactly as SDL's own blits of every layer draw it.
// Real art and a real battle, compared pixel for pixel on several targets
// and clip rectangles.
#include <gtest/gtest.h>

#include <SDL.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "battlefield/bfield.h"
#include "battlefield/particles.h"
#include "battlefield/shots.h"
#include "battlefield/units.h"
#include "battlefield/fieldmath.h"
#include "battlefield/sprite.h"
#include "support.h"

namespace {

void blit(SDL_Surface* src, int sx, int sy, int w, int h, SDL_Surface* dst, int dx, int dy) {
    sprite_blit_sdl(src, sx, sy, w, h, dst, dx, dy);
}

// Every layer through SDL's clipping blits, in the battlefield's order.
void draw_by_sdl(SDL_Surface* s) {
    SDL_Rect origin = {0, 0, 0, 0};
    SDL_UpperBlit(background, nullptr, s, &origin);
    for (Unit* u = units_head.next; u; u = u->next) {
        const int frame = static_cast<int>(u->anim);
        blit(u->image, u->src_x + frame * u->w, u->src_y + u->row_offset, u->w, u->h, s, fieldmath_trunc(u->pos.x),
             fieldmath_trunc(u->pos.y));
    }
    blit(img_gun, bfield.gun_frame_x, 0, gun_w, gun_h, s, fieldmath_trunc(bfield.gun_pos.x + bfield.gun_offset.x),
         fieldmath_trunc(bfield.gun_pos.y + bfield.gun_offset.y));
    for (int i = 0; i < bfield.tree_count; i++) {
        const Tree& t = bfield.trees[i];
        blit(t.image, t.src_x, t.src_y, t.w, t.h, s, t.x, t.y);
    }
    particles_draw_sdl(s, 0, 0);
    shots_draw_sdl(s, 0, 0);
}

SDL_Surface* like_screen(int w, int h) {
    const SDL_PixelFormat* f = screen->format;
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
}

// Rows that differ between the two surfaces, and the first one.
int differing_rows(SDL_Surface* a, SDL_Surface* b, std::string* first) {
    int n = 0;
    for (int y = 0; y < a->h; y++) {
        const Uint8* ra = static_cast<Uint8*>(a->pixels) + y * a->pitch;
        const Uint8* rb = static_cast<Uint8*>(b->pixels) + y * b->pitch;
        if (memcmp(ra, rb, static_cast<size_t>(a->w) * a->format->BytesPerPixel) == 0) continue;
        if (n++ == 0) *first = "row " + std::to_string(y);
    }
    return n;
}

struct Target {
    const char* what;
    int w, h, bpp;  // bpp 0: the screen's own format
    SDL_Rect clip;  // w 0: the whole surface
};

constexpr Target TARGETS[] = {
    {"screen format, whole", 640, 480, 0, {0, 0, 0, 0}},
    {"screen format, inner clip", 640, 480, 0, {13, 7, 600, 451}},
    {"screen format, clip at the bottom right", 640, 480, 0, {400, 300, 400, 400}},
    {"screen format, one pixel", 640, 480, 0, {320, 240, 1, 1}},
    {"smaller than the field", 333, 201, 0, {0, 0, 0, 0}},
    {"larger than the field", 700, 530, 0, {0, 0, 0, 0}},
    {"32 bits", 640, 480, 32, {0, 0, 0, 0}},
};

// Draws the current field both ways on each target; the frame drawn for
// the player must equal SDL's.
void expect_frame_identical(const char* when) {
    SCOPED_TRACE(when);
    for (const Target& t : TARGETS) {
        SCOPED_TRACE(t.what);
        SDL_Surface* by_sdl;
        SDL_Surface* fast;
        if (t.bpp == 0) {
            by_sdl = like_screen(t.w, t.h);
            fast = like_screen(t.w, t.h);
        } else {
            by_sdl = SDL_CreateRGBSurface(SDL_SWSURFACE, t.w, t.h, 32, 0xff0000, 0xff00, 0xff, 0);
            fast = SDL_CreateRGBSurface(SDL_SWSURFACE, t.w, t.h, 32, 0xff0000, 0xff00, 0xff, 0);
        }
        ASSERT_TRUE(by_sdl && fast);
        // Whatever was there before shows where the clip keeps the frame out.
        for (SDL_Surface* s : {by_sdl, fast}) {
            SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 200, 30, 170));
            if (t.clip.w) {
                SDL_Rect c = t.clip;
                SDL_SetClipRect(s, &c);
            }
        }
        draw_by_sdl(by_sdl);
        bfield_draw(fast, 0, 0);
        std::string first;
        EXPECT_EQ(differing_rows(by_sdl, fast, &first), 0) << "first at " << first;
        SDL_FreeSurface(by_sdl);
        SDL_FreeSurface(fast);
    }
    // And the display itself, as the shell draws it.
    SDL_Surface* by_sdl = like_screen(screen->w, screen->h);
    ASSERT_NE(by_sdl, nullptr);
    SDL_BlitSurface(screen, nullptr, by_sdl, nullptr);  // what the last frame left
    draw_by_sdl(by_sdl);
    bfield_draw(screen, 0, 0);
    if (SDL_MUSTLOCK(screen)) {
        ASSERT_EQ(SDL_LockSurface(screen), 0);
    }
    std::string first;
    EXPECT_EQ(differing_rows(by_sdl, screen, &first), 0) << "screen, first at " << first;
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
    SDL_FreeSurface(by_sdl);
}

struct DrawIdentity : testing::Test {
    void SetUp() override {
        test_support::load_resources();
        audio_on = 0;
        bfield_finalize();
        srand(77);
        bfield_init(0, &gun_base, &gun_img_offset);
    }
    void TearDown() override { bfield_finalize(); }
};

TEST_F(DrawIdentity, SelfRunningBattleFramesMatchSdl) {
    SKIP_UNLESS_CLASSIC_SDL(test_support::ALPHA_BLITS);
    // Through the first minutes of a battle: units, craters, burning trees,
    // grenades in flight and their particles, as the automatic gunner makes them.
    int frames_compared = 0;
    for (int t = 0; t <= 90000; t += 16) {
        bfield_update(16);
        if (t % 7504 == 0) {
            expect_frame_identical(("at " + std::to_string(t) + " ms").c_str());
            frames_compared++;
        }
    }
    EXPECT_GT(frames_compared, 10);
    EXPECT_NE(units_head.next, nullptr);
}

TEST_F(DrawIdentity, CrowdedFieldMatchesSdl) {
    SKIP_UNLESS_CLASSIC_SDL(test_support::ALPHA_BLITS);
    // Fires and explosions everywhere, partly off the field, until the
    // particle array is full; the units' wrecks and the gun below them.
    for (int round = 0; round < 200 && particle_count < PARTICLE_LIMIT; round++) {
        const int x = rand() % 700 - 30, y = rand() % 540 - 30;
        particles_add_source(SOURCE_FIRE, x, y, 5, 0.5, 20000);
        if (round % 3 == 0) particles_explode_large(x, y);
        bfield_update(16);
    }
    ASSERT_EQ(particle_count, PARTICLE_LIMIT);
    expect_frame_identical("full particle array");
}

TEST_F(DrawIdentity, UnusualBackgroundsGoThroughSdl) {
    // A keyed or translucent background is no plain copy: SDL draws it.
    for (int y = 0; y < 100; y++) {
        SDL_Rect r = {0, static_cast<Sint16>(y * 4), 640, 2};
        SDL_FillRect(background, &r, 0);
    }
    SDL_SetColorKey(background, SDL_SRCCOLORKEY, 0);
    expect_frame_identical("keyed background");
    SDL_SetColorKey(background, 0, 0);
    SDL_SetAlpha(background, SDL_SRCALPHA, 100);
    expect_frame_identical("translucent background");
    SDL_SetAlpha(background, 0, 255);
}

TEST(SpriteBlit, EveryEdgeClippedAsSdlClips) {
    test_support::open_display(false);
    // A sheet of scattered colours and keys, blitted in every overlap with
    // its own edges, the target's and an inner clip rectangle.
    SDL_Surface* sheet = like_screen(30, 20);
    SDL_Surface* by_sdl = like_screen(50, 40);
    SDL_Surface* fast = like_screen(50, 40);
    ASSERT_TRUE(sheet && by_sdl && fast);
    Uint32 seed = 99;
    for (int y = 0; y < sheet->h; y++)
        for (int x = 0; x < sheet->w; x++) {
            seed = seed * 1664525u + 1013904223u;
            reinterpret_cast<Uint16*>(static_cast<Uint8*>(sheet->pixels) + y * sheet->pitch)[x] =
                seed % 5 == 0 ? 0x1234 : static_cast<Uint16>(seed >> 16);
        }
    SDL_SetColorKey(sheet, SDL_SRCCOLORKEY, 0x1234);
    const SDL_Rect clips[] = {{0, 0, 50, 40}, {6, 4, 31, 27}};
    int blits = 0, differing = 0;
    for (const SDL_Rect& clip : clips) {
        SDL_Rect c = clip;
        SDL_SetClipRect(by_sdl, &c);
        SDL_SetClipRect(fast, &c);
        for (int sx = -12; sx <= 36; sx += 6)
            for (int sy = -9; sy <= 24; sy += 5)
                for (int dx = -15; dx <= 50; dx += 13)
                    for (int dy = -11; dy <= 40; dy += 11) {
                        // Each blit on its own, so that no later one hides a fault.
                        SDL_FillRect(by_sdl, nullptr, 0x5555);
                        SDL_FillRect(fast, nullptr, 0x5555);
                        const int w = 3 + (sx + 12) % 11, h = 2 + (sy + 9) % 9;
                        sprite_blit_sdl(sheet, sx, sy, w, h, by_sdl, dx, dy);
                        sprite_blit(sheet, sx, sy, w, h, fast, dx, dy);
                        blits++;
                        std::string first;
                        if (differing_rows(by_sdl, fast, &first) != 0 && differing++ < 5)
                            ADD_FAILURE() << "source (" << sx << ", " << sy << ") " << w << "x" << h << " to (" << dx
                                          << ", " << dy << "), clip x " << clip.x << ": first at " << first;
                    }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(blits, 1000);
    // Rectangles past what SDL's 16 bits hold draw nothing either way.
    sprite_blit(sheet, 0, 0, 30, 20, fast, 70000, 5);
    sprite_blit(sheet, 0, 0, 30, 20, fast, 5, -70000);
    sprite_blit(sheet, 0, 0, -1, 20, fast, 5, 5);
    std::string first;
    EXPECT_EQ(differing_rows(by_sdl, fast, &first), 0) << "far away, first at " << first;
    SDL_FreeSurface(sheet);
    SDL_FreeSurface(by_sdl);
    SDL_FreeSurface(fast);
}

// The clipping on its own, against surfaces too large to allocate: only
// their sizes and clip rectangles are read. Corners and sizes near the int
// limits must neither overflow nor reach outside either surface.
TEST(SpriteBlit, ClippingHoldsForHugeSurfacesAndCornersNearTheIntLimits) {
    const struct {
        int src_w, src_h;
        SDL_Rect clip;
        SpriteBlit in;
        bool drawn;
        SpriteBlit out;
    } cases[] = {
        {30, 20, {0, 0, 640, 480}, {0, 0, 30, 20, 10, 10}, true, {0, 0, 30, 20, 10, 10}},
        {30, 20, {0, 0, 640, 480}, {-3, -2, 10, 10, 100, 100}, true, {0, 0, 7, 8, 103, 102}},
        {30, 20, {6, 4, 31, 27}, {0, 0, 30, 20, 0, 0}, true, {6, 4, 24, 16, 6, 4}},
        {30, 20, {0, 0, 640, 480}, {0, 0, 30, 20, 640, 0}, false, {}},
        {30, 20, {0, 0, 640, 480}, {0, 0, 30, 20, -30, 0}, false, {}},
        // A sheet of INT_MAX by INT_MAX pixels, a rectangle as large.
        {INT_MAX, INT_MAX, {0, 0, 640, 480}, {0, 0, INT_MAX, INT_MAX, 100, 50}, true, {0, 0, 540, 430, 100, 50}},
        {INT_MAX, INT_MAX, {0, 0, 640, 480}, {INT_MAX - 5, INT_MAX - 3, 100, 100, 10, 10}, true,
         {INT_MAX - 5, INT_MAX - 3, 5, 3, 10, 10}},
        {INT_MAX, INT_MAX, {0, 0, 640, 480}, {INT_MAX, 0, INT_MAX, 10, 0, 0}, false, {}},
        {INT_MAX, INT_MAX, {0, 0, 640, 480}, {INT_MIN, 0, INT_MAX, 10, 0, 0}, false, {}},
        {INT_MAX, INT_MAX, {0, 0, 640, 480}, {0, INT_MIN + 1, 10, INT_MAX, 0, 0}, false, {}},
        // A corner is kept in 16 bits as SDL's rectangle keeps it: INT_MAX is -1.
        {INT_MAX, INT_MAX, {0, 0, 640, 480}, {0, 0, INT_MAX, INT_MAX, INT_MAX, INT_MAX}, true,
         {1, 1, 640, 480, 0, 0}},
        // The largest clip rectangle SDL's 16 bits can describe.
        {INT_MAX, INT_MAX, {0, 0, 65535, 65535}, {0, 0, INT_MAX, INT_MAX, 32767, 32767}, true,
         {0, 0, 32768, 32768, 32767, 32767}},
    };
    for (const auto& c : cases) {
        SDL_Surface src{}, dst{};
        src.w = c.src_w;
        src.h = c.src_h;
        dst.clip_rect = c.clip;
        SpriteBlit b = c.in;
        const std::string row = "source (" + std::to_string(c.in.sx) + ", " + std::to_string(c.in.sy) + ") " +
                                std::to_string(c.in.w) + "x" + std::to_string(c.in.h) + " to (" +
                                std::to_string(c.in.dx) + ", " + std::to_string(c.in.dy) + ")";
        ASSERT_EQ(sprite_clip(&src, &dst, &b), c.drawn) << row;
        if (!c.drawn) continue;
        EXPECT_EQ(b.sx, c.out.sx) << row;
        EXPECT_EQ(b.sy, c.out.sy) << row;
        EXPECT_EQ(b.w, c.out.w) << row;
        EXPECT_EQ(b.h, c.out.h) << row;
        EXPECT_EQ(b.dx, c.out.dx) << row;
        EXPECT_EQ(b.dy, c.out.dy) << row;
        EXPECT_GE(b.sx, 0) << row;
        EXPECT_LE(b.sx + b.w, int64_t{c.src_w}) << row;
        EXPECT_GE(b.dx, c.clip.x) << row;
        EXPECT_LE(b.dx + b.w, int64_t{c.clip.x} + c.clip.w) << row;
        EXPECT_LE(b.sy + b.h, int64_t{c.src_h}) << row;
        EXPECT_LE(b.dy + b.h, int64_t{c.clip.y} + c.clip.h) << row;
    }
}

// Row times pitch past INT_MAX: the byte offset of a pixel stays exact.
TEST(SpriteBlit, PixelOffsetsPastTheIntRange) {
    const struct {
        int64_t y, pitch, x, bpp, offset;
    } cases[] = {
        {0, 1280, 0, 2, 0},
        {3, 1280, 5, 2, 3850},
        {32767, 65535, 32767, 2, 2147450879},
        {40000, 100000, 7, 4, 4000000028},
        {65535, 65535, 65535, 4, 4294836225 + 262140},
    };
    for (const auto& c : cases) EXPECT_EQ(sprite_offset(c.y, c.pitch, c.x, c.bpp), c.offset) << c.y << " x " << c.pitch;
}

}  // namespace
