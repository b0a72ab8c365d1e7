// Grenades in flight: the solved launch speed, the stepped height, landing,
// the list and the drawing of grenade and shadow.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "battlefield/shots.h"
#include "data/data.h"

namespace {

std::vector<Shot> landed;
void record_landing(Shot* s) { landed.push_back(*s); }

int count_shots() {
    int n = 0;
    for (Shot* s = shots_head.next; s; s = s->next) n++;
    return n;
}

struct ShotsTest : testing::Test {
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    }
    void SetUp() override {
        shots_clear();
        landed.clear();
        shots_set_impact_handler(record_landing);
    }
    void TearDown() override { shots_clear(); }

    // Launches from the gun's muzzle in frame 4 to (331, 240, 0) at 60 degrees.
    static Shot* launch_example() {
        const Vector start{31, 240, 36}, target{331, 240, 0};
        shot_create(SHOT_LARGE, nullptr, 4, 0, 6, 6, &start, &target, 60.0, 0.0);
        return shots_tail == &shots_head ? nullptr : shots_tail;
    }
};

TEST_F(ShotsTest, SolvedLaunchOfTheGunsExample) {
    Shot* s = launch_example();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->exact, 1);
    EXPECT_EQ(s->shadow, 1);
    EXPECT_EQ(s->type, SHOT_LARGE);
    const double speed = std::sqrt(s->vel.x * s->vel.x + s->vel.y * s->vel.y + s->vel.z * s->vel.z);
    EXPECT_NEAR(speed, 0.5690, 5e-5);
    EXPECT_NEAR(s->vel.x, 0.2848, 5e-5);
    EXPECT_EQ(s->vel.y, 0.0);
    EXPECT_NEAR(s->vel.z, 0.4926, 5e-5);
    // Ground speed is speed * cos(a) with the game's 3.14, not pi.
    EXPECT_NEAR(s->vel.x, speed * std::cos(60.0 * 3.14 / 180.0), 1e-12);
}

TEST_F(ShotsTest, LandingTimeDependsOnTheFrameLength) {
    const struct {
        int frame_ms;
        int landing_ms;
    } cases[] = {{1, 1055}, {20, 1060}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame_ms);
        shots_clear();
        landed.clear();
        ASSERT_NE(launch_example(), nullptr);
        double apex = 0;
        int t = 0;
        while (landed.empty() && t < 5000) {
            shots_update(c.frame_ms);
            t += c.frame_ms;
            if (shots_head.next) apex = std::fmax(apex, shots_head.next->pos.z);
        }
        EXPECT_EQ(t, c.landing_ms);
        EXPECT_NEAR(apex, 157.6, 0.05);
        ASSERT_EQ(landed.size(), 1u);
        // The handler sees the shot put down exactly at the target's height,
        // its ground position where the last frame left it.
        EXPECT_EQ(landed[0].pos.z, 0.0);
        EXPECT_EQ(landed[0].exact, 1);
        EXPECT_NEAR(landed[0].pos.x, 31 + 0.28484 * c.landing_ms, 0.2);
        EXPECT_EQ(count_shots(), 0);
        EXPECT_EQ(shots_tail, &shots_head);
    }
}

TEST_F(ShotsTest, HeightIsIndependentOfHowTheTimeIsSplit) {
    Shot* s = launch_example();
    ASSERT_NE(s, nullptr);
    const double vz0 = s->vel.z;
    shots_update(500);
    const double z_once = s->pos.z;
    shots_clear();
    s = launch_example();
    for (int i = 0; i < 500; i++) shots_update(1);
    ASSERT_EQ(count_shots(), 1);
    EXPECT_EQ(s->pos.z, z_once);
    EXPECT_NEAR(z_once, 36 + 500 * vz0 - 0.0005 * 500 * 499, 1e-9);
}

TEST_F(ShotsTest, RisingShotNeverLandsEvenBelowItsTarget) {
    // Given speed, target far above the start: the shot is below the
    // target's height from the first ms but lands only once it falls.
    const Vector start{0, 0, 0}, target{100, 0, 1000};
    shot_create(SHOT_SMALL, nullptr, 0, 0, 4, 4, &start, &target, 45.0, 0.1);
    ASSERT_EQ(count_shots(), 1);
    Shot* s = shots_head.next;
    EXPECT_EQ(s->exact, 0);
    const int rising_ms = static_cast<int>(std::floor(s->vel.z / 0.001));
    for (int t = 0; t < rising_ms; t++) shots_update(1);
    EXPECT_TRUE(landed.empty());
    EXPECT_LT(s->pos.z, 1000);
    while (landed.empty()) shots_update(1);
    EXPECT_LT(landed[0].vel.z, 0);
    EXPECT_EQ(landed[0].pos.z, 1000.0);
}

TEST_F(ShotsTest, ZeroOrNegativeFrameOnlyRunsTheLandingTest) {
    ASSERT_NE(launch_example(), nullptr);
    Shot* s = shots_head.next;
    // Falling and already below the target: even a 0-ms frame lands it.
    s->vel.z = -0.1;
    s->pos.z = -1;
    const Vector pos = s->pos;
    shots_update(0);
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(landed[0].pos.x, pos.x);
    EXPECT_EQ(landed[0].pos.z, 0.0);
}

TEST_F(ShotsTest, UnreachableTargetsAreRefused) {
    const double tan60 = std::tan(60.0 * 3.14 / 180.0);
    const struct {
        const char* what;
        Vector start, target;
        double speed;
        bool refused;
    } cases[] = {
        {"start = target", {50, 50, 10}, {50, 50, 10}, 0.0, true},
        {"above the 60-degree line", {0, 0, 0}, {100, 0, 100 * tan60 + 1}, 0.0, true},
        {"just below the line", {0, 0, 0}, {100, 0, 100 * tan60 - 1}, 0.0, false},
        {"far below the start", {0, 0, 500}, {3, 4, 0}, 0.0, false},
        {"straight below", {50, 50, 36}, {50, 50, 0}, 0.0, true},
        {"straight above", {50, 50, 0}, {50, 50, 36}, 0.0, true},
        {"given speed, no ground distance", {50, 50, 0}, {50, 50, 0}, 0.3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shots_clear();
        testing::internal::CaptureStdout();
        shot_create(SHOT_SMALL, nullptr, 0, 0, 4, 4, &c.start, &c.target, 60.0, c.speed);
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.refused) {
            EXPECT_EQ(out, "impossible movement for ballistic projectile!\n");
            EXPECT_EQ(count_shots(), 0);
            EXPECT_EQ(shots_tail, &shots_head);
        } else {
            EXPECT_EQ(out, "");
            ASSERT_EQ(count_shots(), 1);
            const Vector v = shots_head.next->vel;
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        }
    }
}

TEST_F(ShotsTest, SolvedShotsComeDownOnTheirTargets) {
    // The stepped height lands a few ms after the parabola does, so the
    // shot overshoots by at most one frame of ground travel.
    const Vector start{31, 240, 36};
    const Vector targets[] = {{120, 100, 0}, {600, 470, 0}, {200, 240, 0}, {640, 0, 0}};
    for (const Vector& t : targets) {
        shots_clear();
        landed.clear();
        shot_create(SHOT_SMALL, nullptr, 0, 0, 4, 4, &start, &t, 60.0, 0.0);
        ASSERT_EQ(count_shots(), 1);
        int frames = 0;
        while (landed.empty() && frames < 1000) {
            shots_update(16);
            frames++;
        }
        ASSERT_EQ(landed.size(), 1u);
        const Shot& s = landed[0];
        const double ground = std::hypot(s.vel.x, s.vel.y);
        EXPECT_LE(std::hypot(s.pos.x - t.x, s.pos.y - t.y), ground * 16 + 1e-9);
        EXPECT_EQ(s.target.x, t.x);
        EXPECT_EQ(s.target.y, t.y);
    }
}

void launch_from_handler(Shot* s) {
    landed.push_back(*s);
    const Vector start{0, 0, 0}, target{300, 0, 0};
    shot_create(SHOT_SMALL, nullptr, 0, 0, 4, 4, &start, &target, 60.0, 0.0);
}

TEST_F(ShotsTest, NextShotIsReadAfterTheHandler) {
    // The last shot lands and its handler launches a new one: the new shot
    // follows it in the list and is moved in the same update.
    shots_set_impact_handler(launch_from_handler);
    ASSERT_NE(launch_example(), nullptr);
    shots_head.next->vel.z = -1;
    shots_head.next->pos.z = 0.5;
    shots_update(10);
    ASSERT_EQ(landed.size(), 1u);
    ASSERT_EQ(count_shots(), 1);
    EXPECT_GT(shots_head.next->pos.x, 0.0);
    EXPECT_EQ(shots_tail, shots_head.next);
    EXPECT_EQ(shots_head.next->prev, &shots_head);
}

TEST_F(ShotsTest, ListKeepsLaunchOrderThroughDeletes) {
    Shot* s[4];
    for (int i = 0; i < 4; i++) {
        const Vector start{0, 0, 0}, target{100.0 + i, 0, 0};
        shot_create(SHOT_SMALL, nullptr, 0, 0, 4, 4, &start, &target, 60.0, 0.0);
        s[i] = shots_tail;
    }
    auto order = [] {
        std::vector<double> xs;
        for (Shot* p = shots_head.next; p; p = p->next) xs.push_back(p->target.x);
        return xs;
    };
    EXPECT_EQ(order(), (std::vector<double>{100, 101, 102, 103}));

    shot_delete(&shots_head);  // the head is never deleted
    EXPECT_EQ(order().size(), 4u);
    shot_delete(s[1]);  // middle
    EXPECT_EQ(order(), (std::vector<double>{100, 102, 103}));
    EXPECT_EQ(s[2]->prev, s[0]);
    shot_delete(s[3]);  // tail
    EXPECT_EQ(shots_tail, s[2]);
    shot_delete(s[0]);  // first
    EXPECT_EQ(shots_head.next, s[2]);
    EXPECT_EQ(s[2]->prev, &shots_head);

    // A new shot goes behind the remaining one.
    const Vector start{0, 0, 0}, target{200, 0, 0};
    shot_create(SHOT_SMALL, nullptr, 0, 0, 4, 4, &start, &target, 60.0, 0.0);
    EXPECT_EQ(order(), (std::vector<double>{102, 200}));

    shots_clear();
    EXPECT_TRUE(landed.empty());  // clearing explodes nothing
    EXPECT_EQ(shots_head.next, nullptr);
    EXPECT_EQ(shots_tail, &shots_head);
    shots_clear();  // empty list: nothing happens
    EXPECT_EQ(shots_tail, &shots_head);
}

TEST_F(ShotsTest, ScreenPositionShiftsByHalfTheTruncatedHeight) {
    const struct {
        Vector v;
        int sx, sy;
    } cases[] = {
        {{10.9, 20.9, 9.7}, 10, 16},
        {{-10.9, 20, -3.5}, -10, 22},
        {{0, 0, 100}, 0, -50},
        {{1e300, -1e300, 1e300}, INT32_MAX, INT32_MIN},
        {{-1e300, 1e300, -1e300}, INT32_MIN, INT32_MAX},
        {{NAN, 5, NAN}, 0, 5},
    };
    for (const auto& c : cases) {
        int sx, sy;
        vector_to_screen(&c.v, &sx, &sy);
        EXPECT_EQ(sx, c.sx) << c.v.x;
        EXPECT_EQ(sy, c.sy) << c.v.y << " " << c.v.z;
    }
}

// The drawing tests use a sheet of their own: small grenade (0, 0) 4x4 over
// its shadow at (0, 4), large grenade (4, 0) 6x6 over its shadow at (4, 6).
struct ShotsDrawTest : ShotsTest {
    static constexpr Uint32 R = 0xf800, M = 0x07e0, B = 0x001f;
    SDL_Surface* sheet = nullptr;
    SDL_Surface* target = nullptr;
    Uint16 grenade = 0xffe0, shadow = 0x0010, ground = 0x8410;

    void SetUp() override {
        ShotsTest::SetUp();
        sheet = SDL_CreateRGBSurface(SDL_SWSURFACE, 10, 12, 16, R, M, B, 0);
        target = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 64, 16, R, M, B, 0);
        ASSERT_TRUE(sheet && target);
        SDL_FillRect(sheet, nullptr, 0);
        SDL_Rect g{0, 0, 4, 4}, s{0, 4, 4, 4};
        SDL_FillRect(sheet, &g, grenade);
        SDL_FillRect(sheet, &s, shadow);
        put(sheet, 0, 0, 0);  // a transparent corner in both
        put(sheet, 0, 4, 0);
        SDL_SetColorKey(sheet, SDL_SRCCOLORKEY, 0);
        img_shots = sheet;
        SDL_FillRect(target, nullptr, ground);
    }
    void TearDown() override {
        ShotsTest::TearDown();
        // The shadows' view shares the sheet's pixels: it goes with the sheet.
        shots_release_shadow_view();
        img_shots = nullptr;
        SDL_FreeSurface(sheet);
        SDL_FreeSurface(target);
    }
    static Uint16 at(SDL_Surface* s, int x, int y) {
        return static_cast<Uint16*>(s->pixels)[y * s->pitch / 2 + x];
    }
    static void put(SDL_Surface* s, int x, int y, Uint16 c) { static_cast<Uint16*>(s->pixels)[y * s->pitch / 2 + x] = c; }
};

TEST_F(ShotsDrawTest, GrenadeHangsHalfItsHeightAboveItsShadow) {
    // At height 100: the grenade 50 px up, its shadow 100 >> 3 = 12 px right.
    const Vector start{20, 60, 100}, aim{40, 60, 0};
    shot_create(SHOT_SMALL, nullptr, 0, 0, 4, 4, &start, &aim, 60.0, 0.0);
    ASSERT_EQ(count_shots(), 1);
    shots_draw(target, 0, 0);

    // Grenade: top-left (20 - 2, 60 - 50 - 2) = (18, 8); shadow (30, 58).
    EXPECT_EQ(at(target, 18, 8), ground);  // colour-keyed corner
    EXPECT_EQ(at(target, 19, 8), grenade);
    EXPECT_EQ(at(target, 21, 11), grenade);
    EXPECT_EQ(at(target, 22, 11), ground);
    EXPECT_EQ(at(target, 19, 7), ground);
    EXPECT_EQ(at(target, 30, 58), ground);  // colour-keyed corner
    const Uint16 half = at(target, 31, 58);
    EXPECT_NE(half, ground);
    EXPECT_NE(half, shadow);
    // Half way between the ground's and the shadow's blue.
    EXPECT_NEAR(half & 0x1f, ((ground & 0x1f) + (shadow & 0x1f)) / 2.0, 1.0);
    EXPECT_EQ(at(target, 33, 61), half);
    EXPECT_EQ(at(target, 34, 61), ground);
    EXPECT_EQ(at(target, 31, 62), ground);
    // The grenade's own pixels do not reach its shadow's rows.
    for (int x = 0; x < 64; x++) EXPECT_EQ(at(target, x, 30), ground) << x;

    // Offsets are subtracted from both.
    SDL_FillRect(target, nullptr, ground);
    shots_draw(target, 3, -2);
    EXPECT_EQ(at(target, 16, 10), grenade);
    EXPECT_EQ(at(target, 28, 60), half);
}

TEST_F(ShotsDrawTest, ShadowIsDrawnOverTheGrenadeAndTheKeyStays) {
    // On the ground the two overlap: the shadow is drawn last, at half alpha,
    // and the colour key of both blits still holds.
    const Vector start{30, 30, 0}, aim{50, 30, 0};
    shot_create(SHOT_SMALL, nullptr, 0, 0, 4, 4, &start, &aim, 60.0, 0.0);
    shots_draw(target, 0, 0);
    const Uint16 blended = at(target, 29, 29);
    EXPECT_NE(blended, grenade);
    EXPECT_NE(blended, shadow);
    EXPECT_EQ(at(target, 28, 28), ground);
    // Drawn twice: grenade opaque again, the shadow over it again.
    shots_draw(target, 0, 0);
    EXPECT_EQ(at(target, 29, 29), blended);
    EXPECT_EQ(at(target, 28, 28), ground);
    EXPECT_EQ(sheet->flags & SDL_SRCCOLORKEY, static_cast<Uint32>(SDL_SRCCOLORKEY));
}

TEST_F(ShotsDrawTest, FarAwayShotsDrawNothing) {
    // A pointer far off the screen: positions beyond 16-bit rectangles must
    // not wrap around onto the surface.
    const Vector places[] = {{65536 + 30, 30, 0}, {30, 65536 + 30, 0}, {-65536 + 30, 30, 0},
                             {30, 30, 131072}, {1e12, 1e12, 1e12}, {-1e300, 30, -1e300}};
    for (const Vector& p : places) {
        shots_clear();
        const Vector aim{p.x, p.y + 10, 0};
        shot_create(SHOT_SMALL, nullptr, 0, 0, 4, 4, &p, &aim, 60.0, 1.0);
        ASSERT_EQ(count_shots(), 1);
        SDL_FillRect(target, nullptr, ground);
        shots_draw(target, 0, 0);
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) ASSERT_EQ(at(target, x, y), ground) << p.x << " " << p.y << " " << p.z;
        shots_update(16);
    }
}

}  // namespace

namespace {

TEST_F(ShotsDrawTest, SheetViewDrawsLikeSwitchingTheSheetsAlpha) {
    // Random sheet colours with scattered key pixels, random ground, shots
    // overlapping each other and every edge; a sheet keyed with run-length
    // encoding first and a plain one after, over two frames each.
    uint32_t seed = 99;
    auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 10; x++) put(sheet, x, y, rnd() % 5 == 0 ? 0 : static_cast<Uint16>(rnd()));
    SDL_Surface* a = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 64, 16, R, M, B, 0);
    SDL_Surface* b = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 64, 16, R, M, B, 0);
    for (int i = 0; i < 300; i++) {
        const bool large = rnd() % 2;
        const Vector start{double(rnd() % 90) - 13, double(rnd() % 120) - 13, double(rnd() % 130)}, aim{30, 30, 0};
        shot_create(large ? SHOT_LARGE : SHOT_SMALL, nullptr, large ? 4 : 0, 0, large ? 6 : 4, large ? 6 : 4, &start,
                    &aim, 60.0, 0.5);
        if (rnd() % 7 == 0) shots_tail->shadow = 0;
    }
    ASSERT_EQ(count_shots(), 300);
    for (Uint32 key_flags : {SDL_SRCCOLORKEY | SDL_RLEACCEL, SDL_SRCCOLORKEY}) {
        SDL_SetColorKey(sheet, key_flags, 0);
        for (int frame = 0; frame < 2; frame++) {
            for (int y = 0; y < 64; y++)
                for (int x = 0; x < 64; x++) put(a, x, y, static_cast<Uint16>(rnd()));
            SDL_BlitSurface(a, nullptr, b, nullptr);
            shots_draw_sdl(a, 0, 0);
            shots_draw(b, 0, 0);
            int differing = 0;
            for (int y = 0; y < 64; y++)
                for (int x = 0; x < 64; x++) differing += at(a, x, y) != at(b, x, y);
            EXPECT_EQ(differing, 0) << key_flags << " " << frame;
            shots_update(7);
        }
    }
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
}

// data_delete releases the view with the sheets; released (twice, as an
// exit handler may), the next frame makes a new one and draws the same.
TEST_F(ShotsDrawTest, ShadowViewReleasedAndMadeAnew) {
    const Vector start{20, 60, 100}, aim{40, 40, 0};
    shot_create(SHOT_SMALL, nullptr, 0, 0, 4, 4, &start, &aim, 60.0, 0.5);
    shots_draw(target, 0, 0);
    std::vector<Uint16> first(64 * 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) first[y * 64 + x] = at(target, x, y);
    shots_release_shadow_view();
    shots_release_shadow_view();
    SDL_FillRect(target, nullptr, ground);
    shots_draw(target, 0, 0);
    int differing = 0, shaded = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            differing += at(target, x, y) != first[y * 64 + x];
            shaded += at(target, x, y) != ground && at(target, x, y) != grenade;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(shaded, 0);  // the shadow was drawn both times
}

}  // namespace
