// The field: set-up with its trees, the spawn schedule, craters lasting
// until the next set-up, and the draw order.
#include <vector>

#include "field_support.h"

using namespace field_support;

namespace {

class FieldSetUp : public Field {};

TEST_F(FieldSetUp, SixteenTreesInTheLanesAndBands) {
    for (unsigned seed = 1; seed <= 40; seed++) {
        srand(seed);
        bfield_init(seed % 2, &gun_base, &gun_img_offset);
        ASSERT_EQ(bfield.tree_count, 16);
        const int lanes[4] = {1, 7, 11, 17};
        for (int i = 0; i < 8; i++) {
            const Tree& t = bfield.trees[i];
            const int lane = lanes[i / 2];
            EXPECT_EQ(t.burnt, 1);
            EXPECT_EQ(t.src_y, 23);
            EXPECT_GE(t.x, 110 + 20 * lane);
            EXPECT_LE(t.x, 113 + 20 * lane);
            EXPECT_GE(t.y, i % 2 ? 230 : 0);
            EXPECT_LE(t.y, i % 2 ? 459 : 229);
            EXPECT_EQ(lane_busy[lane], 1);
        }
        const int bands[8] = {0, 50, 100, 150, 280, 330, 380, 430};
        for (int i = 8; i < 16; i++) {
            const Tree& t = bfield.trees[i];
            EXPECT_EQ(t.burnt, 0);
            EXPECT_EQ(t.src_y, 0);
            EXPECT_GE(t.x, 0);
            EXPECT_LE(t.x, 82);
            EXPECT_GE(t.y, bands[i - 8]);
            EXPECT_LE(t.y, bands[i - 8] + 30);
        }
        for (int i = 0; i < 16; i++) {
            const Tree& t = bfield.trees[i];
            EXPECT_EQ(t.image, img_trees);
            EXPECT_EQ(t.src_x, 0);
            EXPECT_EQ(t.w, 38);
            EXPECT_EQ(t.h, 23);
            EXPECT_EQ(t.hit_dx, 17);
            EXPECT_EQ(t.hit_dy, 8);
            EXPECT_EQ(t.burn_timer, 0);
        }
        int busy = 0;
        for (int lane = 0; lane < LANE_COUNT; lane++) busy += lane_busy[lane];
        EXPECT_EQ(busy, 4);
    }
}

// The trees are the field's only use of rand() in its set-up, x before y.
TEST_F(FieldSetUp, TreesDrawXBeforeY) {
    srand(77);
    std::vector<int> r(32);
    for (int& v : r) v = rand();
    srand(77);
    bfield_init(0, &gun_base, &gun_img_offset);
    const int lanes[4] = {1, 7, 11, 17};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(bfield.trees[i].x, 110 + 20 * lanes[i / 2] + r[2 * i] % 4);
        EXPECT_EQ(bfield.trees[i].y, (i % 2 ? 230 : 0) + r[2 * i + 1] % 230);
    }
    const int bands[8] = {0, 50, 100, 150, 280, 330, 380, 430};
    for (int i = 8; i < 16; i++) {
        EXPECT_EQ(bfield.trees[i].x, r[2 * i] % 83);
        EXPECT_EQ(bfield.trees[i].y, bands[i - 8] + r[2 * i + 1] % 31);
    }
}

TEST_F(FieldSetUp, StartsZeroedWithTheGunAlongTheField) {
    bfield.gun_delay = 300;
    bfield.gunner_delay = -77;
    bfield.gunner_burst = 2;
    bfield.soldier_delay = 5;
    for (int lane = 0; lane < LANE_COUNT; lane++) lane_busy[lane] = 1;
    const Vector base = {20, 240, 0}, offset = {-9, -20, 0};
    bfield_init(0, &base, &offset);
    EXPECT_EQ(bfield.gun_pos.x, 20);
    EXPECT_EQ(bfield.gun_offset.y, -20);
    EXPECT_EQ(bfield.gun_frame, 4);
    EXPECT_EQ(bfield.gun_frame_x, 4 * GUN_W);
    EXPECT_EQ(bfield.demo_mode, 1);
    EXPECT_EQ(bfield.gun_delay, 0);
    EXPECT_EQ(bfield.gunner_delay, 0);
    EXPECT_EQ(bfield.gunner_burst, 0);
    EXPECT_EQ(bfield.soldier_delay, 0);
    EXPECT_EQ(bfield.tank_delay, 0);
    EXPECT_EQ(bfield.jeep_delay, 0);
    EXPECT_EQ(bfield.soldier_delay_min, 2000);
    EXPECT_EQ(bfield.soldier_delay_max, 4000);
    EXPECT_EQ(bfield.tank_delay_min, 2000);
    EXPECT_EQ(bfield.tank_delay_max, 5000);
    EXPECT_EQ(bfield.jeep_delay_min, 2000);
    EXPECT_EQ(bfield.jeep_delay_max, 4000);
    EXPECT_EQ(bfield.soldier_group_min, 2);
    EXPECT_EQ(bfield.soldier_group_max, 4);
    EXPECT_EQ(lane_busy[0], 0);
    bfield_init(1, &base, &offset);
    EXPECT_EQ(bfield.demo_mode, 0);
}

TEST_F(FieldSetUp, FirstUpdateReleasesASoldierGroupATankAndAJeep) {
    for (unsigned seed = 1; seed <= 20; seed++) {
        SetUp();
        srand(seed);
        bfield_update(16);
        const int soldiers = count_units(UNIT_SOLDIER);
        EXPECT_GE(soldiers, 2);
        EXPECT_LE(soldiers, 4);
        EXPECT_EQ(count_units(UNIT_TANK), 1);
        EXPECT_EQ(count_units(UNIT_JEEP), 1);
        EXPECT_GE(bfield.soldier_delay, 2000);
        EXPECT_LE(bfield.soldier_delay, 4000);
        EXPECT_GE(bfield.tank_delay, 2000);
        EXPECT_LE(bfield.tank_delay, 5000);
        EXPECT_GE(bfield.jeep_delay, 2000);
        EXPECT_LE(bfield.jeep_delay, 4000);
        // A group shares one odd lane and one direction, 10 to 20 px apart.
        const Unit* first = units_head.next;
        ASSERT_EQ(first->type, UNIT_SOLDIER);
        const bool up = first->vel.y < 0;
        const double start_y = up ? 480 : -50;
        EXPECT_NEAR(first->pos.y, start_y + first->vel.y * 16, 1e-9);
        int lane = -1;
        double prev_y = first->pos.y - 15;
        for (const Unit* u = first; u && u->type == UNIT_SOLDIER; u = u->next) {
            const int x = static_cast<int>(u->pos.x);
            if (lane < 0) lane = (x - 120) / 20;
            EXPECT_EQ((x - 120) / 20, lane);
            EXPECT_LE((x - 120) % 20, 8);
            EXPECT_EQ(u->vel.y < 0, up);
            EXPECT_GE(u->pos.y - prev_y, 10 - 1e-9);
            EXPECT_LE(u->pos.y - prev_y, 20 + 1e-9);
            prev_y = u->pos.y;
        }
        EXPECT_EQ(lane % 2, 1);
        for (const Unit* u = first; u; u = u->next) {
            if (u->type == UNIT_SOLDIER) continue;
            EXPECT_EQ(u->lane % 2, 0);
            EXPECT_EQ(lane_busy[u->lane], 1);
            const int dx = static_cast<int>(u->pos.x) - (120 + 20 * u->lane);
            const double y0 = u->pos.y - u->vel.y * 16;
            if (u->type == UNIT_TANK) {
                EXPECT_LE(dx, 7);
                EXPECT_GE(y0, 480 - 1e-9);
                EXPECT_LE(y0, 530 + 1e-9);
                EXPECT_GE(-u->vel.y, 0.030 - 1e-12);
                EXPECT_LE(-u->vel.y, 0.040 + 1e-12);
            } else {
                EXPECT_LE(dx, 8);
                EXPECT_GE(y0, -50 - 1e-9);
                EXPECT_LE(y0, -20 + 1e-9);
                EXPECT_GE(u->vel.y, 0.040 - 1e-12);
                EXPECT_LE(u->vel.y, 0.050 + 1e-12);
            }
        }
    }
}

TEST_F(FieldSetUp, SpawnTimersCountDownAndStopAtZero) {
    bfield_update(16);
    const int soldiers = count_units(UNIT_SOLDIER);
    const int units = soldiers + count_units(UNIT_TANK) + count_units(UNIT_JEEP);
    bfield.soldier_delay = 100;
    bfield.tank_delay = 100;
    bfield.jeep_delay = 2000;
    bfield_update(99);
    EXPECT_EQ(bfield.soldier_delay, 1);
    EXPECT_EQ(count_units(UNIT_SOLDIER) + count_units(UNIT_TANK) + count_units(UNIT_JEEP), units);
    bfield_update(500);  // overshoot: both run out, a group and a tank follow
    EXPECT_GE(count_units(UNIT_SOLDIER), soldiers + 2);
    EXPECT_EQ(bfield.soldier_delay >= 2000 && bfield.soldier_delay <= 4000, true);
    EXPECT_EQ(count_units(UNIT_TANK), 2);
    EXPECT_EQ(count_units(UNIT_JEEP), 1);
    EXPECT_EQ(bfield.jeep_delay, 1401);
}

TEST_F(FieldSetUp, CraterLastsUntilTheNextSetUp) {
    Shot s{};
    s.type = SHOT_LARGE;
    s.pos = s.target = {400, 300, 0};
    s.exact = 1;
    bfield_shot_impact(&s);
    EXPECT_EQ(pixel(background, 400, 300), CRATER);
    bfield_finalize();
    EXPECT_EQ(pixel(background, 400, 300), CRATER);
    SDL_Surface* out = make_surface(640, 480);
    bfield_draw(out, 0, 0);
    EXPECT_EQ(pixel(out, 400, 300), CRATER);
    bfield_init(1, &gun_base, &gun_img_offset);
    EXPECT_EQ(pixel(background, 400, 300), GROUND);
    bfield_draw(out, 0, 0);
    EXPECT_EQ(pixel(out, 400, 300), GROUND);
    SDL_FreeSurface(out);
}

TEST_F(FieldSetUp, FinalizeEmptiesUnitsShotsAndParticles) {
    bfield_update(16);
    const Vector aim = {300, 240, 0};
    bfield_fire_gun(2, &aim, 60.0, 0.0);
    particles_add_source(SOURCE_FIRE, 10, 10, 3, 0.05, 1000);
    ASSERT_GT(particle_count, 0);
    const int trees = bfield.tree_count;
    bfield_finalize();
    EXPECT_EQ(units_head.next, nullptr);
    EXPECT_EQ(shots_head.next, nullptr);
    EXPECT_EQ(particle_count, 0);
    EXPECT_EQ(source_count, 0);
    EXPECT_EQ(bfield.tree_count, trees);  // the record stays as it is
}

// Gun at (11, 220) with frame 4 until first aimed; units under trees; the
// gun over the units.
TEST_F(FieldSetUp, DrawOrder) {
    hold_spawns(100000);
    SDL_Surface* out = make_surface(640, 480);
    bfield_draw(out, 0, 0);
    EXPECT_EQ(pixel(out, 11, 220), gun_colour(4));
    EXPECT_EQ(pixel(out, 11 + GUN_W - 1, 220 + GUN_H - 1), gun_colour(4));
    EXPECT_EQ(pixel(out, 10, 230), GROUND);
    EXPECT_EQ(pixel(out, 11 + GUN_W, 230), GROUND);
    bfield_update(16);
    bfield_draw(out, 0, 0);
    EXPECT_EQ(pixel(out, 11, 220), gun_colour(4));
    bfield_update_gun_dir(21, 0);
    bfield_draw(out, 0, 0);
    EXPECT_EQ(pixel(out, 11, 220), gun_colour(0));

    const Tree& t = bfield.trees[0];
    units_spawn_soldier(3, 0, 300, 1);
    units_tail->pos = {static_cast<double>(t.x), static_cast<double>(t.y), 0};
    units_spawn_soldier(5, 0, 300, 1);
    units_tail->pos = {15, 225, 0};
    units_spawn_soldier(13, 0, 300, 1);
    units_tail->pos = {500, 300, 0};
    bfield_draw(out, 0, 0);
    EXPECT_EQ(pixel(out, t.x + 2, t.y + 2), BURNT_TREE);
    EXPECT_EQ(pixel(out, 17, 227), gun_colour(0));
    EXPECT_EQ(pixel(out, 502, 302), UNIT);

    // Particles over the trees, grenades over the particles.
    Particle p{};
    p.kind = PARTICLE_FREE;
    p.image = img_particles;
    p.w = p.h = 4;
    p.frame_count = 1;
    p.alpha = 255;
    p.pos = {static_cast<double>(t.x + 10), static_cast<double>(t.y + 10), 0};
    particles_add(&p);
    p.pos = {298, 298, 0};
    particles_add(&p);
    const Vector start = {302, 302, 0}, aim = {400, 302, 0};
    shot_create(SHOT_SMALL, nullptr, 0, 0, 4, 4, &start, &aim, 60.0, 0.0);
    bfield_draw(out, 0, 0);
    EXPECT_EQ(pixel(out, t.x + 11, t.y + 11), rgb(255, 128, 0));
    EXPECT_EQ(pixel(out, 298, 298), rgb(255, 128, 0));
    EXPECT_EQ(pixel(out, 301, 301), rgb(255, 255, 255));
    SDL_FreeSurface(out);
}

}  // namespace
