// Units: lanes, courses and facing rows, motion, the blast test with its
// armour, wrecks, penalties, the walk animation and the list itself.
#include <climits>
#include <cmath>
#include <cstring>

#include "field_support.h"

using namespace field_support;

namespace {

class Units : public Field {
protected:
    void SetUp() override {
        Field::SetUp();
        hold_spawns(1000000);
    }
};

Unit* last_unit() {
    return units_tail == &units_head ? nullptr : units_tail;
}

TEST_F(Units, NoVehicleWhileEveryEvenLaneIsBusy) {
    for (int lane = 0; lane < LANE_COUNT; lane += 2) lane_busy[lane] = 1;
    for (int seed = 1; seed < 30; seed++) {
        srand(seed);
        EXPECT_EQ(units_find_lane(1), -1);
    }
    bfield.tank_delay = bfield.jeep_delay = 0;
    bfield_update(16);
    bfield_update(16);
    EXPECT_EQ(count_units(UNIT_TANK) + count_units(UNIT_JEEP), 0);
    EXPECT_EQ(bfield.tank_delay, 0);  // tried again at every update
    EXPECT_EQ(bfield.jeep_delay, 0);
    lane_busy[12] = 0;
    bfield_update(16);
    ASSERT_EQ(count_units(UNIT_TANK), 1);  // the tank comes first and takes the lane
    EXPECT_EQ(count_units(UNIT_JEEP), 0);
    EXPECT_EQ(last_unit()->lane, 12);
    EXPECT_GE(bfield.tank_delay, 2000);
    EXPECT_EQ(bfield.jeep_delay, 0);
}

TEST_F(Units, LaneSearchKeepsVehiclesOnFreeEvenLanesAndSoldiersOnOddOnes) {
    for (int seed = 1; seed < 200; seed++) {
        srand(seed);
        const int v = units_find_lane(1);
        const int s = units_find_lane(0);
        ASSERT_GE(v, 0);
        EXPECT_EQ(v % 2, 0);
        EXPECT_LE(v, 24);
        EXPECT_EQ(lane_busy[v], 0);
        EXPECT_EQ(s % 2, 1);
        EXPECT_LE(s, 25);
        EXPECT_EQ(lane_busy[s], 0) << "tree lane " << s;
    }
    // Busy lanes are stepped over two at a time, wrapping round.
    for (int lane = 0; lane < LANE_COUNT; lane++) lane_busy[lane] = lane != 2;
    for (int seed = 1; seed < 30; seed++) {
        srand(seed);
        EXPECT_EQ(units_find_lane(1), 2);
    }
    for (int lane = 0; lane < LANE_COUNT; lane++) lane_busy[lane] = lane != 1;
    for (int seed = 1; seed < 30; seed++) {
        srand(seed);
        EXPECT_EQ(units_find_lane(0), 1);
    }
}

// Cannot happen while only tree lanes are marked, but must not hang.
TEST_F(Units, SoldierLaneSearchEndsWhenEveryOddLaneIsBusy) {
    for (int lane = 1; lane < LANE_COUNT; lane += 2) lane_busy[lane] = 1;
    srand(5);
    const int lane = units_find_lane(0);
    EXPECT_EQ(lane % 2, 1);
    EXPECT_LE(lane, 25);
}

TEST_F(Units, SpawnedUnitsTakeTheirTypeAndCourse) {
    units_spawn_soldier(3, 4, 480, 1);
    Unit* s = last_unit();
    units_spawn_soldier(5, 2, -50, 0);
    Unit* d = last_unit();
    units_spawn_tank(6, 7, 500, 35);
    Unit* t = last_unit();
    units_spawn_jeep(8, 3, -30, 45);
    Unit* j = last_unit();
    struct {
        Unit* u;
        int type, src_x, src_y, w, h, hit_dx, hit_dy, armour, frames;
        double x, y, target_y, speed, vel_y;
        int row;
    } cases[] = {
        {s, UNIT_SOLDIER, 0, 0, 12, 12, 5, 9, 0, 5, 184, 480, -20, 0.012, -0.012, 0},
        {d, UNIT_SOLDIER, 0, 0, 12, 12, 5, 9, 0, 5, 222, -50, 480, 0.012, 0.012, 4},
        {t, UNIT_TANK, 0, 128, 13, 22, 5, 13, 30, 1, 247, 500, -40, 0.035, -0.035, 0},
        {j, UNIT_JEEP, 13, 128, 12, 18, 5, 10, 12, 1, 283, -30, 480, 0.045, 0.045, 0},
    };
    for (auto& c : cases) {
        ASSERT_NE(c.u, nullptr);
        EXPECT_EQ(c.u->type, c.type);
        EXPECT_EQ(c.u->alive, 1);
        EXPECT_EQ(c.u->image, img_units);
        EXPECT_EQ(c.u->src_x, c.src_x);
        EXPECT_EQ(c.u->src_y, c.src_y);
        EXPECT_EQ(c.u->w, c.w);
        EXPECT_EQ(c.u->h, c.h);
        EXPECT_EQ(c.u->hit_dx, c.hit_dx);
        EXPECT_EQ(c.u->hit_dy, c.hit_dy);
        EXPECT_EQ(c.u->armour, c.armour);
        EXPECT_EQ(c.u->frame_count, c.frames);
        EXPECT_EQ(c.u->pos.x, c.x);
        EXPECT_EQ(c.u->pos.y, c.y);
        EXPECT_EQ(c.u->target.x, c.x);
        EXPECT_EQ(c.u->target.y, c.target_y);
        EXPECT_DOUBLE_EQ(c.u->speed, c.speed);
        EXPECT_DOUBLE_EQ(c.u->vel.y, c.vel_y);
        EXPECT_EQ(c.u->vel.x, 0.0);
        EXPECT_EQ(c.u->row_offset, c.row * c.h);
        EXPECT_EQ(c.u->timer, static_cast<int>(std::fabs(c.target_y - c.y) / c.speed));
    }
    EXPECT_EQ(s->anim, 1.0);
    EXPECT_EQ(t->anim, 0.0);
    // Vehicles hold their lane; soldiers leave theirs unmarked.
    EXPECT_EQ(lane_busy[6], 1);
    EXPECT_EQ(lane_busy[8], 1);
    EXPECT_EQ(lane_busy[3], 0);
    EXPECT_EQ(lane_busy[5], 0);
}

// A lane outside the table makes no unit and marks nothing (the flag would
// land outside lane_busy); the first and the last lane still work.
TEST_F(Units, SpawnsRefuseLanesOutsideTheTable) {
    using Spawn = void (*)(int, int, int, int);
    const struct {
        const char* name;
        Spawn spawn;
        int type;
    } kinds[] = {{"soldier", units_spawn_soldier, UNIT_SOLDIER},
                 {"tank", units_spawn_tank, UNIT_TANK},
                 {"jeep", units_spawn_jeep, UNIT_JEEP}};
    const struct {
        int lane;
        bool made;
    } lanes[] = {{-1, false}, {LANE_COUNT, false}, {-LANE_COUNT, false}, {1000, false}, {INT_MIN, false},
                 {INT_MAX, false}, {0, true}, {LANE_COUNT - 1, true}};
    for (const auto& k : kinds)
        for (const auto& l : lanes) {
            units_clear();
            memset(lane_busy, 0, sizeof lane_busy);
            k.spawn(l.lane, 3, 100, 40);
            const int made = count_units(k.type);
            EXPECT_EQ(made, l.made ? 1 : 0) << k.name << " in lane " << l.lane;
            int marked = 0;
            for (int32_t flag : lane_busy) marked += flag;
            EXPECT_EQ(marked, l.made && k.type != UNIT_SOLDIER ? 1 : 0) << k.name << " in lane " << l.lane;
            if (l.made && made == 1) {
                EXPECT_EQ(units_tail->pos.x, 120.0 + 20.0 * l.lane + 3);
            }
        }
}

TEST_F(Units, FacingRowFollowsTheCourse) {
    struct {
        double tx, ty;
        int row;
    } cases[] = {
        {100, 100, 0}, {100, 50, 0},  {100, 150, 4},                 // standing, straight up and down
        {200, 100, 2}, {0, 100, 6},                                  // sideways
        {200, 0, 1},   {200, 200, 3}, {0, 200, 5},   {0, 0, 7},      // diagonals
        {200, 140, 2}, {200, 141, 3}, {200, 59, 1},  {200, 60, 2},   // |100 dy / dx| 40 and 41
        {200, 341, 3}, {200, 342, 4}, {200, -142, 0}, {200, -141, 1}, // 241 and 242
        {100.9, 300, 4}, {101, 100, 2},                              // coordinates truncated first
        {100.7, 100.2, 0},                                           // already there
    };
    for (auto& c : cases) {
        units_spawn_soldier(0, 0, 100, 1);
        Unit* u = last_unit();
        u->pos = {100.7, 100.2, 0};
        const Vector target = {c.tx, c.ty, 0};
        unit_set_course(u, &target);
        EXPECT_EQ(u->row_offset, c.row * 12) << "to (" << c.tx << ", " << c.ty << ")";
        EXPECT_EQ(u->anim, 1.0);
        EXPECT_TRUE(std::isfinite(u->vel.x) && std::isfinite(u->vel.y));
        unit_delete(u);
    }
}

// A course to where the unit already stands has no direction: it stands
// and arrives at once instead of moving by 0 / 0.
TEST_F(Units, CourseToItsOwnPositionStandsStill) {
    units_spawn_tank(4, 0, 300, 40);
    Unit* u = last_unit();
    const Vector here = u->pos;
    unit_set_course(u, &here);
    EXPECT_EQ(u->vel.x, 0.0);
    EXPECT_EQ(u->vel.y, 0.0);
    EXPECT_EQ(u->timer, 0);
    units_update(16);
    EXPECT_EQ(last_unit(), nullptr);
    EXPECT_EQ(player_score, -25);
}

TEST_F(Units, SoldierWalkCyclesBackToExactlyOne) {
    units_spawn_soldier(1, 0, 480, 1);
    Unit* u = last_unit();
    units_update(666);
    EXPECT_NEAR(u->anim, 4.996, 1e-9);
    units_update(1);  // 5.002: the overshoot is dropped
    EXPECT_EQ(u->anim, 1.0);
    units_update(167);
    EXPECT_NEAR(u->anim, 2.002, 1e-9);
    EXPECT_NEAR(u->pos.y, 480 - 0.012 * 834, 1e-9);
}

TEST_F(Units, GettingThroughCostsVehiclesPoints) {
    struct {
        int type;
        int penalty;
    } cases[] = {{UNIT_TANK, -25}, {UNIT_JEEP, -10}, {UNIT_SOLDIER, 0}, {UNIT_SOLDIER, 0}};
    for (auto& c : cases) {
        SetUp();
        if (c.type == UNIT_TANK) units_spawn_tank(10, 0, 480, 40);    // 520 px at 0.04: 13000 ms
        if (c.type == UNIT_JEEP) units_spawn_jeep(10, 0, -40, 40);    // 520 px: 13000 ms
        if (c.type == UNIT_SOLDIER) units_spawn_soldier(9, 0, 0, 0);  // 480 px at 0.012: 40000 ms
        Unit* u = last_unit();
        const int travel = u->timer;
        units_update(travel - 1);
        ASSERT_EQ(last_unit(), u);
        EXPECT_EQ(player_score, 0);
        units_update(1);
        EXPECT_EQ(last_unit(), nullptr);
        EXPECT_EQ(player_score, c.penalty);
        EXPECT_EQ(lane_busy[10], 0);
    }
    player_score = -3;
    units_spawn_tank(10, 0, 480, 40);
    units_update(20000);
    EXPECT_EQ(player_score, -28);  // the score may go below zero
}

struct BlastCase {
    int type;
    int ix, iy;  // impact relative to the unit's hit centre
    int radius;
    bool hit;
};

TEST_F(Units, BlastReachLessArmour) {
    const BlastCase cases[] = {
        {UNIT_TANK, 0, 0, 20, false},   {UNIT_TANK, 0, 0, 40, true},    {UNIT_TANK, 10, 0, 40, true},
        {UNIT_TANK, 6, 8, 40, true},    {UNIT_TANK, 11, 0, 40, false},  {UNIT_TANK, 0, -11, 40, false},
        {UNIT_JEEP, 8, 0, 20, true},    {UNIT_JEEP, 9, 0, 20, false},   {UNIT_JEEP, 0, 28, 40, true},
        {UNIT_JEEP, 0, 29, 40, false},  {UNIT_SOLDIER, 12, 16, 20, true}, {UNIT_SOLDIER, 12, 17, 20, false},
        {UNIT_SOLDIER, 0, 0, 20, true}, {UNIT_SOLDIER, -24, 32, 40, true}, {UNIT_SOLDIER, 0, 41, 40, false},
    };
    for (const BlastCase& c : cases) {
        SetUp();
        if (c.type == UNIT_SOLDIER) units_spawn_soldier(3, 0, 200, 1);
        if (c.type == UNIT_TANK) units_spawn_tank(4, 0, 200, 40);
        if (c.type == UNIT_JEEP) units_spawn_jeep(4, 0, 200, 40);
        Unit* u = last_unit();
        const int cx = static_cast<int>(u->pos.x) + u->hit_dx;
        const int cy = static_cast<int>(u->pos.y) + u->hit_dy;
        const int sources_before = source_count;
        units_damage(cx + c.ix, cy + c.iy, c.radius);
        const std::string what = "type " + std::to_string(c.type) + " at (" + std::to_string(c.ix) + ", " +
                                 std::to_string(c.iy) + ") radius " + std::to_string(c.radius);
        const int score = c.type == UNIT_SOLDIER ? 5 : c.type == UNIT_TANK ? 50 : 20;
        EXPECT_EQ(player_score, c.hit ? score : 0) << what;
        if (c.type == UNIT_SOLDIER) {
            EXPECT_EQ(last_unit(), c.hit ? nullptr : u) << what;
            EXPECT_EQ(particle_count, c.hit ? 30 : 0) << what;  // blood
            continue;
        }
        ASSERT_EQ(last_unit(), u) << what;  // a vehicle stays as a wreck
        EXPECT_EQ(u->alive, c.hit ? 0 : 1) << what;
        EXPECT_EQ(lane_busy[4], c.hit ? 0 : 1) << what;
        EXPECT_EQ(source_count, sources_before + (c.hit ? 1 : 0)) << what;
        EXPECT_EQ(count_played(wav_expl3), c.hit ? 1 : 0) << what;
        if (c.hit) {
            const ParticleSource& f = sources[source_count - 1];
            EXPECT_EQ(f.kind, SOURCE_FIRE);
            EXPECT_EQ(f.x, cx);
            EXPECT_EQ(f.y, cy);
            EXPECT_EQ(f.spread, 3);
            EXPECT_EQ(f.rate, 0.05);
            EXPECT_EQ(f.life, 20000);
        }
    }
}

TEST_F(Units, SoldierScreamsHalfTheTime) {
    int screams = 0, kills = 0;
    for (int i = 0; i < 200; i++) {
        units_spawn_soldier(3, 0, 200, 1);
        played.clear();
        units_damage(185, 209, 20);
        kills++;
        screams += count_played(wav_scream1) + count_played(wav_scream2);
    }
    EXPECT_EQ(player_score, 5 * kills);
    EXPECT_GT(screams, 60);
    EXPECT_LT(screams, 140);
    // Muted, the same random numbers are drawn: the battle does not change.
    audio_on = 0;
    srand(9);
    units_spawn_soldier(3, 0, 200, 1);
    units_damage(185, 209, 20);
    const int muted_next = rand();
    audio_on = 1;
    srand(9);
    units_spawn_soldier(3, 0, 200, 1);
    units_damage(185, 209, 20);
    EXPECT_EQ(rand(), muted_next);
}

TEST_F(Units, WreckStandsSkipsTheBlastAndVanishesAfterTwentySeconds) {
    units_spawn_tank(4, 0, 200, 40);
    Unit* u = last_unit();
    units_update(100);
    const Vector at = u->pos;
    units_damage(205, static_cast<int>(at.y) + 13, 40);
    ASSERT_EQ(u->alive, 0);
    EXPECT_EQ(player_score, 50);
    EXPECT_EQ(lane_busy[4], 0);  // free for the next vehicle at once
    units_damage(205, static_cast<int>(at.y) + 13, 40);
    EXPECT_EQ(player_score, 50);
    EXPECT_EQ(source_count, 1);
    EXPECT_EQ(units_find_vehicle(), nullptr);
    units_update(19999);
    ASSERT_EQ(last_unit(), u);
    EXPECT_EQ(u->pos.y, at.y);  // a wreck does not move
    EXPECT_EQ(player_score, 50);
    units_update(1);
    EXPECT_EQ(last_unit(), nullptr);
    EXPECT_EQ(player_score, 50);  // and costs nothing when it goes
}

TEST_F(Units, QueriesWantAliveUnitsStrictlyInsideTheField) {
    struct {
        double y;
        bool found;
    } cases[] = {{0.0, false}, {0.5, true}, {469.9, true}, {470.0, false}, {-10, false}, {500, false}};
    for (auto& c : cases) {
        SetUp();
        units_spawn_tank(2, 0, 100, 40);
        units_spawn_soldier(3, 0, 100, 0);
        units_tail->prev->pos.y = c.y;
        units_tail->pos.y = c.y;
        EXPECT_EQ(units_find_vehicle() != nullptr, c.found) << c.y;
        EXPECT_EQ(units_find_soldier() != nullptr, c.found) << c.y;
        if (c.found) {
            EXPECT_EQ(units_find_vehicle()->type, UNIT_TANK);
            EXPECT_EQ(units_find_soldier()->type, UNIT_SOLDIER);
        }
    }
    // The first in list order is the one chosen.
    SetUp();
    units_spawn_jeep(2, 0, 100, 40);
    Unit* first = last_unit();
    units_spawn_tank(4, 0, 100, 40);
    EXPECT_EQ(units_find_vehicle(), first);
}

TEST_F(Units, ListKeepsCreationOrderAndItsTail) {
    units_spawn_soldier(1, 0, 100, 0);
    Unit* a = last_unit();
    units_spawn_soldier(3, 0, 100, 0);
    Unit* b = last_unit();
    units_spawn_soldier(5, 0, 100, 0);
    Unit* c = last_unit();
    EXPECT_EQ(units_head.next, a);
    EXPECT_EQ(a->prev, &units_head);
    unit_delete(b);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    unit_delete(c);
    EXPECT_EQ(units_tail, a);
    unit_delete(&units_head);  // the static head is never deleted
    EXPECT_EQ(units_head.next, a);
    units_spawn_tank(6, 0, 100, 40);
    units_clear();
    EXPECT_EQ(units_head.next, nullptr);
    EXPECT_EQ(units_tail, &units_head);
    EXPECT_EQ(lane_busy[6], 1);  // clearing leaves the lanes alone
}

TEST_F(Units, DrawnWithTheirFrameAtTheirTruncatedPosition) {
    SDL_Surface* sheet = make_surface(60, 150);
    for (int f = 0; f < 5; f++) fill(sheet, 12 * f, 0, 12, 96, rgb(40 * f + 40, 0, 0));
    fill(sheet, 0, 48, 60, 12, rgb(0, 0, 255));  // row 4: walking down
    SDL_Surface* target = make_surface(640, 480);
    units_spawn_soldier(3, 0, 480, 1);
    Unit* u = last_unit();
    u->image = sheet;
    u->pos = {200.9, 100.7, 0};
    u->anim = 2.99;
    units_draw(target, 0, 0);
    EXPECT_EQ(pixel(target, 200, 100), rgb(120, 0, 0));
    EXPECT_EQ(pixel(target, 211, 111), rgb(120, 0, 0));
    EXPECT_EQ(pixel(target, 212, 100), 0);
    EXPECT_EQ(pixel(target, 199, 100), 0);
    u->row_offset = 4 * 12;
    units_draw(target, 0, 0);
    EXPECT_EQ(pixel(target, 205, 105), rgb(0, 0, 255));
    SDL_FreeSurface(target);
    units_clear();
    SDL_FreeSurface(sheet);
}

}  // namespace
