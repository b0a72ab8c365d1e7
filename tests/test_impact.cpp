// Grenade impacts: explosion, crater in the background, sound, the blast on
// units, and trees set alight; and the trees' burning down.
#include <climits>

#include "field_support.h"

using namespace field_support;

namespace {

class Impact : public Field {
protected:
    void SetUp() override {
        Field::SetUp();
        hold_spawns(1000000);
        // One living tree with its centre at (217, 208).
        bfield.tree_count = 1;
        Tree& t = bfield.trees[0];
        t = Tree{img_trees, 0, 0, 200, 200, 38, 23, 17, 8, 0, 0};
    }

    static Shot landed(int type, Vector pos, Vector target, int exact) {
        Shot s{};
        s.type = type;
        s.pos = pos;
        s.target = target;
        s.exact = exact;
        return s;
    }

    // Bounds of the pixels of the background that differ from bare ground.
    static bool crater_bounds(int* x0, int* y0, int* x1, int* y1) {
        *x0 = *y0 = INT_MAX;
        *x1 = *y1 = INT_MIN;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                if (pixel(background, x, y) != GROUND) {
                    *x0 = std::min(*x0, x);
                    *y0 = std::min(*y0, y);
                    *x1 = std::max(*x1, x);
                    *y1 = std::max(*y1, y);
                }
        return *x0 != INT_MAX;
    }
};

struct IgniteCase {
    int radius;
    int dx, dy;  // impact relative to the tree's centre
    bool lit;
};

TEST_F(Impact, TreesCatchFireStrictlyInsideTheRadius) {
    const IgniteCase cases[] = {
        {20, 12, 16, false}, {20, 12, 15, true}, {20, 0, 0, true},   {20, -19, 0, true}, {20, 20, 0, false},
        {30, 18, 24, false}, {30, 18, 23, true}, {30, 0, -29, true}, {30, 0, 30, false}, {30, -24, -18, false},
    };
    for (const IgniteCase& c : cases) {
        SetUp();
        bfield_ignite_trees(217 + c.dx, 208 + c.dy, c.radius);
        const Tree& t = bfield.trees[0];
        const std::string what = "radius " + std::to_string(c.radius) + " at (" + std::to_string(c.dx) + ", " +
                                 std::to_string(c.dy) + ")";
        EXPECT_EQ(t.burn_timer, c.lit ? 10000 : 0) << what;
        ASSERT_EQ(source_count, c.lit ? 1 : 0) << what;
        EXPECT_EQ(t.burnt, 0) << what;
        if (!c.lit) continue;
        const ParticleSource& f = sources[0];
        EXPECT_EQ(f.kind, SOURCE_FIRE);
        EXPECT_EQ(f.x, 217);
        EXPECT_EQ(f.y, 208);
        EXPECT_EQ(f.spread, 5);
        EXPECT_EQ(f.rate, 0.1);
        EXPECT_EQ(f.life, 10000);
    }
}

TEST_F(Impact, BurntTreeNeverCatches) {
    Tree& t = bfield.trees[0];
    t.burnt = 1;
    t.src_y = 23;
    bfield_ignite_trees(217, 208, 30);
    EXPECT_EQ(t.burn_timer, 0);
    EXPECT_EQ(source_count, 0);
}

TEST_F(Impact, SecondHitRestartsTheFireWithASecondSource) {
    bfield_ignite_trees(217, 208, 20);
    bfield_update(4000);
    EXPECT_EQ(bfield.trees[0].burn_timer, 6000);
    bfield_ignite_trees(220, 210, 20);
    EXPECT_EQ(bfield.trees[0].burn_timer, 10000);
    EXPECT_EQ(source_count, 2);
    bfield_update(9999);
    EXPECT_EQ(bfield.trees[0].burnt, 0);
    bfield_update(1);
    EXPECT_EQ(bfield.trees[0].burnt, 1);
}

TEST_F(Impact, BurningTreeTurnsBurntWhenItsTimeRunsOutAndNotWhilePaused) {
    bfield_ignite_trees(217, 208, 20);
    for (int i = 0; i < 9999; i += 33) bfield_update(std::min(33, 9999 - i));
    const Tree& t = bfield.trees[0];
    EXPECT_EQ(t.burn_timer, 1);
    // A paused field is drawn but not updated: the fire does not move on.
    SDL_Surface* s = make_surface(640, 480);
    for (int i = 0; i < 100; i++) bfield_draw(s, 0, 0);
    EXPECT_EQ(t.burn_timer, 1);
    EXPECT_EQ(t.burnt, 0);
    EXPECT_EQ(pixel(s, 210, 210), LIVING_TREE);
    bfield_update(16);
    EXPECT_EQ(t.burn_timer, 0);
    EXPECT_EQ(t.burnt, 1);
    EXPECT_EQ(t.src_y, 23);
    bfield_draw(s, 0, 0);
    EXPECT_EQ(pixel(s, 210, 210), BURNT_TREE);
    bfield_update(20000);
    EXPECT_EQ(t.src_y, 23);  // burnt for good
    SDL_FreeSurface(s);
}

struct ImpactCase {
    int type;
    int crater_w, crater_h;
    int particles;
    Mix_Chunk** sound;
    int tree_radius;
};

TEST_F(Impact, EachGrenadeHasItsExplosionCraterSoundAndReach) {
    const ImpactCase cases[] = {
        {SHOT_SMALL, 10, 8, 100, &wav_expl1, 20},
        {SHOT_LARGE, 20, 16, 240, &wav_expl2, 30},
    };
    for (const ImpactCase& c : cases) {
        for (int audio : {1, 0}) {
            SetUp();
            audio_on = audio;
            // Detected a few px beyond its aim: a solved shot explodes on it.
            const Vector aim = {217.0 - (c.tree_radius - 1), 208.0, 0.0};
            Shot s = landed(c.type, {aim.x + 6.5, aim.y + 0.4, 0.0}, aim, 1);
            bfield_shot_impact(&s);
            EXPECT_EQ(s.pos.x, aim.x);
            EXPECT_EQ(s.pos.y, aim.y);
            int x0, y0, x1, y1;
            ASSERT_TRUE(crater_bounds(&x0, &y0, &x1, &y1));
            EXPECT_EQ(x0, static_cast<int>(aim.x) - c.crater_w / 2);
            EXPECT_EQ(y0, static_cast<int>(aim.y) - c.crater_h / 2);
            EXPECT_EQ(x1, x0 + c.crater_w - 1);
            EXPECT_EQ(y1, y0 + c.crater_h - 1);
            EXPECT_EQ(particle_count, c.particles);
            EXPECT_EQ(bfield.trees[0].burn_timer, 10000);  // just inside the reach
            EXPECT_EQ(played.size(), audio ? 1u : 0u);
            if (audio) {
                EXPECT_EQ(played[0], *c.sound);
            }
        }
    }
}

TEST_F(Impact, UnsolvedShotExplodesWhereItCameDown) {
    Shot s = landed(SHOT_LARGE, {330.7, 250.2, 0}, {300, 240, 0}, 0);
    bfield_shot_impact(&s);
    int x0, y0, x1, y1;
    ASSERT_TRUE(crater_bounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 320);
    EXPECT_EQ(y0, 242);
}

TEST_F(Impact, SmallGrenadeOnATankLeavesItALargeOneDestroysIt) {
    units_spawn_tank(10, 0, 200, 40);  // hit centre (325, 213)
    Unit* tank = units_tail;
    Shot small = landed(SHOT_SMALL, {325, 213, 0}, {325, 213, 0}, 1);
    bfield_shot_impact(&small);
    EXPECT_EQ(tank->alive, 1);
    EXPECT_EQ(player_score, 0);
    Shot large = landed(SHOT_LARGE, {335, 213, 0}, {335, 213, 0}, 1);
    bfield_shot_impact(&large);
    EXPECT_EQ(tank->alive, 0);
    EXPECT_EQ(player_score, 50);
}

// Through the real shot: fired from the gun, moved in whole frames, and
// landing where it was aimed however far the last frame carried it.
TEST_F(Impact, FiredGrenadeLeavesItsCraterOnTheAimPoint) {
    for (int frame_ms : {1, 20, 33}) {
        SetUp();
        bfield_update_gun_dir(400, 300);
        const Vector aim = {400, 300, 0};
        bfield_fire_gun(2, &aim, 60.0, 0.0);
        ASSERT_EQ(count_shots(), 1);
        for (int t = 0; t < 5000 && count_shots(); t += frame_ms) bfield_update(frame_ms);
        EXPECT_EQ(count_shots(), 0);
        int x0, y0, x1, y1;
        ASSERT_TRUE(crater_bounds(&x0, &y0, &x1, &y1));
        EXPECT_EQ(x0, 390) << frame_ms;
        EXPECT_EQ(y0, 292) << frame_ms;
        EXPECT_EQ(x1, 409) << frame_ms;
        EXPECT_EQ(y1, 307) << frame_ms;
    }
}

// An impact far off the field leaves no mark: a corner beyond 16 bits must
// not wrap round onto the picture.
TEST_F(Impact, FarOffImpactLeavesTheBackgroundAlone) {
    const double far[][2] = {{65536 + 400, 300}, {400, 65536 + 300}, {-65536 + 400, 300}, {1e12, -1e12},
                             {-1e300, 1e300},    {INT_MAX, INT_MIN},  {700, 300},          {300, -20}};
    for (auto& p : far) {
        SetUp();
        Shot s = landed(SHOT_LARGE, {p[0], p[1], 0}, {p[0], p[1], 0}, 1);
        bfield_shot_impact(&s);
        int x0, y0, x1, y1;
        EXPECT_FALSE(crater_bounds(&x0, &y0, &x1, &y1)) << p[0] << ", " << p[1];
        EXPECT_EQ(bfield.trees[0].burn_timer, 0);
    }
    // Partly off the picture: clipped, not skipped.
    Shot s = landed(SHOT_LARGE, {635, 2, 0}, {635, 2, 0}, 1);
    bfield_shot_impact(&s);
    int x0, y0, x1, y1;
    ASSERT_TRUE(crater_bounds(&x0, &y0, &x1, &y1));
    EXPECT_EQ(x0, 625);
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(x1, 639);
    EXPECT_EQ(y1, 9);
}

}  // namespace
