// The gun: direction frames, muzzle points, the refusal box, rounds, delays,
// crosshair frames, reload, and the automatic gunner's restraint.
#include <algorithm>
#include <climits>

#include "field_support.h"

using namespace field_support;

namespace {

struct AimCase {
    int x, y;
    int frame;
};

// The gun stands at (20, 240).
const AimCase aim_cases[] = {
    {21, 0, 0},      {300, 240, 4},  {21, 479, 8},     // up, along x, down
    {20, 100, 0},    {5, 240, 0},    {20, 300, 8},     // level with or behind the gun
    {20, 240, 0},                                      // on the gun itself
    {120, 258, 5},   {120, 257, 4},                    // atan(0.18) is just over 10 degrees
    {640, 0, 3},     {640, 479, 5},                    // the far corners
    {120, 67, 1},    {120, 156, 2},  {120, 204, 3},
    {120, 276, 5},   {120, 324, 6},  {120, 413, 7},
    {21, 1540, 8},   {21, -1060, 0},                   // the formula's tenth frame, clamped
    {21, INT_MAX, 8}, {21, INT_MIN, 0}, {INT_MAX, INT_MIN, 2}, {INT_MAX, INT_MAX, 6}, {INT_MAX, 240, 4},
    {INT_MIN, INT_MAX, 8}, {INT_MIN, INT_MIN, 0},
};

class Gun : public Field {};

TEST_F(Gun, AimPointsGiveTheirFrames) {
    for (const AimCase& c : aim_cases) {
        bfield_update_gun_dir(c.x, c.y);
        EXPECT_EQ(bfield.gun_frame, c.frame) << "aim (" << c.x << ", " << c.y << ")";
        EXPECT_EQ(bfield.gun_frame_x, c.frame * GUN_W) << "aim (" << c.x << ", " << c.y << ")";
    }
}

// Each frame sends the grenade off from its own point of the barrel.
TEST_F(Gun, GrenadeStartsAtTheMuzzleOfTheCurrentFrame) {
    const Vector muzzle[9] = {{2, -6, 28}, {5, -5, 30}, {7, -3, 30}, {10, -3, 34}, {11, 0, 36},
                              {10, 1, 34}, {8, 2, 36},  {7, 3, 34},  {3, 4, 34}};
    const Vector target = {400, 300, 0};
    for (const AimCase& c : aim_cases) {
        if (c.x > 640 || c.x < 0 || c.y > 1000 || c.y < -1000) continue;
        bfield_update_gun_dir(c.x, c.y);
        bfield.gun_delay = 0;
        bfield_fire_gun(1, &target, 60.0, 0.0);
        ASSERT_NE(shots_tail, &shots_head);
        const Shot* s = shots_tail;
        const Vector& m = muzzle[c.frame];
        EXPECT_EQ(s->pos.x, 20 + m.x) << "frame " << c.frame;
        EXPECT_EQ(s->pos.y, 240 + m.y) << "frame " << c.frame;
        EXPECT_EQ(s->pos.z, m.z) << "frame " << c.frame;
    }
}

struct RefusalCase {
    double x, y;
    bool fired;
};

TEST_F(Gun, TargetsOnTheGunAreRefused) {
    const RefusalCase cases[] = {
        {69, 289, false}, {69, 290, true}, {70, 240, true}, {69, 240, false}, {69, 191, false},
        {69, 190, true},  {69.9, 289.9, false}, {-5000, 240, false}, {0, 190.5, false},
    };
    for (const RefusalCase& c : cases) {
        SetUp();
        const Vector target = {c.x, c.y, 0.0};
        bfield_fire_gun(2, &target, 60.0, 0.0);
        EXPECT_EQ(count_shots(), c.fired ? 1 : 0) << "(" << c.x << ", " << c.y << ")";
        EXPECT_EQ(bfield.gun_delay, c.fired ? 500 : 0) << "(" << c.x << ", " << c.y << ")";
        EXPECT_EQ(player_ammo, c.fired ? 30 : 36) << "(" << c.x << ", " << c.y << ")";
        EXPECT_EQ(played.size(), c.fired ? 1u : 0u) << "(" << c.x << ", " << c.y << ")";
        EXPECT_EQ(particle_count, c.fired ? 30 : 0) << "(" << c.x << ", " << c.y << ")";
    }
}

struct FireCase {
    int kind;
    int ammo;
    bool fired;
    int ammo_after;
    int delay;
    int cursor_after;  // in crosshair frames
    int shot_type, src_x, size;
    int smoke;
};

TEST_F(Gun, RoundsDelaysAndCrosshair) {
    const FireCase cases[] = {
        {1, 36, true, 35, 80, 1, SHOT_SMALL, 0, 4, 10},
        {1, 1, true, 0, 80, 1, SHOT_SMALL, 0, 4, 10},
        {1, 0, false, 0, 0, 3, 0, 0, 0, 0},
        {1, -3, false, -3, 0, 3, 0, 0, 0, 0},
        {2, 36, true, 30, 500, 2, SHOT_LARGE, 4, 6, 30},
        {2, 6, true, 0, 500, 2, SHOT_LARGE, 4, 6, 30},
        {2, 5, false, 5, 0, 3, 0, 0, 0, 0},
        {3, 36, false, 36, 0, 1, 0, 0, 0, 0},  // no such grenade: nothing happens
        {0, 36, false, 36, 0, 1, 0, 0, 0, 0},
    };
    const Vector target = {331, 240, 0};
    for (const FireCase& c : cases) {
        SetUp();
        player_ammo = c.ammo;
        bfield_fire_gun(c.kind, &target, 60.0, 0.0);
        const std::string what = "kind " + std::to_string(c.kind) + " with " + std::to_string(c.ammo);
        EXPECT_EQ(player_ammo, c.ammo_after) << what;
        EXPECT_EQ(bfield.gun_delay, c.delay) << what;
        EXPECT_EQ(bfield_gun_is_ready(), c.delay == 0 ? 1 : 0) << what;
        EXPECT_EQ(cursor_x_offset, c.cursor_after * CURSOR_W) << what;
        EXPECT_EQ(particle_count, c.smoke) << what;
        EXPECT_EQ(player_score, 0) << what;  // firing costs rounds, never points
        ASSERT_EQ(count_shots(), c.fired ? 1 : 0) << what;
        if (!c.fired) {
            EXPECT_TRUE(played.empty()) << what;
            continue;
        }
        const Shot* s = shots_head.next;
        EXPECT_EQ(s->type, c.shot_type) << what;
        EXPECT_EQ(s->src_x, c.src_x) << what;
        EXPECT_EQ(s->src_y, 0) << what;
        EXPECT_EQ(s->w, c.size) << what;
        EXPECT_EQ(s->h, c.size) << what;
        EXPECT_EQ(s->exact, 1) << what;
        ASSERT_EQ(played.size(), 1u) << what;
        EXPECT_EQ(played[0], c.kind == 1 ? wav_autocannon : wav_gunfire) << what;
    }
}

TEST_F(Gun, FiveRoundsRefuseALargeGrenadeButFireASmallOne) {
    player_ammo = 5;
    const Vector target = {331, 240, 0};
    bfield_fire_gun(2, &target, 60.0, 0.0);
    EXPECT_EQ(cursor_x_offset, 3 * CURSOR_W);
    EXPECT_EQ(player_ammo, 5);
    bfield_fire_gun(1, &target, 60.0, 0.0);
    EXPECT_EQ(player_ammo, 4);
    EXPECT_EQ(count_shots(), 1);
    // The empty crosshair stays until the small grenade's delay runs out.
    EXPECT_EQ(cursor_x_offset, 3 * CURSOR_W);
    hold_spawns(1000);
    bfield_update(80);
    EXPECT_EQ(cursor_x_offset, CURSOR_W);
}

TEST_F(Gun, DelayRunsOutInTheUpdateThatReachesIt) {
    struct {
        int kind;
        int delay;
    } cases[] = {{1, 80}, {2, 500}};
    const Vector target = {331, 240, 0};
    for (auto& c : cases) {
        SetUp();
        hold_spawns(1000);
        bfield_fire_gun(c.kind, &target, 60.0, 0.0);
        const int shown = cursor_x_offset;
        bfield_update(c.delay - 17);
        EXPECT_EQ(bfield_gun_is_ready(), 0);
        bfield_update(16);
        EXPECT_EQ(bfield_gun_is_ready(), 0);
        EXPECT_EQ(cursor_x_offset, shown);
        bfield_update(16);  // overshoots: the delay stops at 0
        EXPECT_EQ(bfield.gun_delay, 0);
        EXPECT_EQ(bfield_gun_is_ready(), 1);
        EXPECT_EQ(cursor_x_offset, CURSOR_W);
    }
}

TEST_F(Gun, ReloadCostsThirtySixPointsWhateverIsLeft) {
    struct {
        int ammo;
        int ammo_after, score_after;
    } cases[] = {{36, 36, 0}, {40, 40, 0}, {35, 36, -36}, {0, 36, -36}, {-2, 36, -36}};
    for (auto& c : cases) {
        SetUp();
        player_ammo = c.ammo;
        cursor_x_offset = 3 * CURSOR_W;
        bfield_reload_gun();
        EXPECT_EQ(player_ammo, c.ammo_after) << c.ammo;
        EXPECT_EQ(player_score, c.score_after) << c.ammo;
        EXPECT_EQ(cursor_x_offset, (c.ammo_after == c.ammo ? 3 : 1) * CURSOR_W) << c.ammo;
        EXPECT_EQ(bfield.gun_delay, 0) << c.ammo;  // a reload never delays the gun
    }
}

TEST_F(Gun, ZeroRoundsThenReload) {
    player_ammo = 0;
    player_score = 10;
    const Vector target = {331, 240, 0};
    bfield_fire_gun(1, &target, 60.0, 0.0);
    EXPECT_EQ(count_shots(), 0);
    bfield_reload_gun();
    EXPECT_EQ(player_ammo, 36);
    EXPECT_EQ(player_score, -26);
    EXPECT_EQ(cursor_x_offset, CURSOR_W);
}

TEST_F(Gun, ReloadDuringTheDelayKeepsTheNotReadyCrosshair) {
    hold_spawns(1000);
    const Vector target = {331, 240, 0};
    bfield_fire_gun(2, &target, 60.0, 0.0);
    bfield_update(100);
    bfield_reload_gun();
    EXPECT_EQ(player_ammo, 36);
    EXPECT_EQ(cursor_x_offset, 2 * CURSOR_W);
    bfield_update(399);
    EXPECT_EQ(cursor_x_offset, 2 * CURSOR_W);
    bfield_update(1);
    EXPECT_EQ(cursor_x_offset, CURSOR_W);
}

// Far-off aim points must neither break the frame nor the conversions
// (UndefinedBehaviorSanitizer watches this one).
TEST_F(Gun, UnboundedAimPointsFireSafely) {
    const int far[] = {INT_MIN, -100000, 100000, INT_MAX};
    for (int x : far)
        for (int y : far) {
            SetUp();
            bfield_update_gun_dir(x, y);
            EXPECT_GE(bfield.gun_frame, 0);
            EXPECT_LE(bfield.gun_frame, 8);
            const Vector target = {static_cast<double>(x), static_cast<double>(y), 0.0};
            bfield_fire_gun(1, &target, 60.0, 0.0);
            EXPECT_EQ(player_ammo, x < 70 && y > 190 && y < 290 ? 36 : 35);
        }
}

// In a game the gun is the player's alone: with soldiers and vehicles in
// reach and the gunner's timers at "fire now", a minute of updates without
// the player firing leaves the gun silent, full and unturned.
TEST_F(Gun, NoAutomaticGunnerOnAPlayersField) {
    units_spawn_soldier(3, 0, 300, 1);
    units_spawn_tank(4, 0, 300, 40);
    bfield.gunner_delay = 0;
    bfield.gunner_burst = 4;
    int fewest_units = 1000;
    for (int t = 0; t < 60000; t += 16) {
        bfield_update(16);
        ASSERT_EQ(count_shots(), 0) << "after " << t + 16 << " ms";
        fewest_units = std::min(fewest_units, count_units(UNIT_SOLDIER) + count_units(UNIT_TANK) + count_units(UNIT_JEEP));
    }
    EXPECT_GE(fewest_units, 1) << "there were targets all along";
    EXPECT_EQ(count_played(wav_autocannon) + count_played(wav_gunfire), 0);
    EXPECT_EQ(player_ammo, 36);
    EXPECT_EQ(cursor_x_offset, CURSOR_W);
    EXPECT_EQ(bfield.gun_delay, 0);
    EXPECT_EQ(bfield.gun_frame, 4);
}

class Gunner : public DemoField {};

// The gunner fires its bursts and single shells with unlimited rounds, and
// the crosshair and rounds of a game are none of its business.
TEST_F(Gunner, SelfRunningFieldLeavesRoundsAndCrosshairAlone) {
    player_ammo = 7;
    cursor_x_offset = 0;
    int fired_small = 0, fired_large = 0;
    for (int t = 0; t < 60000; t += 16) {
        played.clear();
        bfield_update(16);
        fired_small += count_played(wav_autocannon);
        fired_large += count_played(wav_gunfire);
    }
    EXPECT_EQ(player_ammo, 7);
    EXPECT_EQ(cursor_x_offset, 0);
    EXPECT_GT(fired_small, 20);
    EXPECT_GT(fired_large, 5);
    EXPECT_NE(player_score, 0);  // its hits and the units that got through still count
}

// Only the sign of the gunner's pause matters; on a field without targets
// it keeps falling and must stop at the bottom rather than overflow.
TEST_F(Gunner, PauseWithoutTargetsStopsFallingAtTheBottom) {
    hold_spawns(1000000);
    bfield.gunner_burst = 4;  // waits for a soldier that never comes
    bfield.gunner_delay = INT32_MIN + 10;
    for (int i = 0; i < 3; i++) bfield_run_gunner(16);
    EXPECT_EQ(bfield.gunner_delay, INT32_MIN);
    EXPECT_EQ(count_shots(), 0);
    units_spawn_soldier(3, 0, 300, 1);
    bfield_run_gunner(16);
    EXPECT_EQ(count_shots(), 1);
}

TEST_F(Gunner, BurstOfFourSmallGrenadesAtASoldierThenAPause) {
    hold_spawns(100000);
    units_spawn_soldier(3, 0, 300, 1);
    bfield.gunner_burst = 4;
    int small = 0;
    for (int i = 0; i < 4; i++) {
        played.clear();
        bfield_run_gunner(16);
        small += count_played(wav_autocannon);
        EXPECT_EQ(bfield.gun_delay, 80);
        bfield.gun_delay = 0;
    }
    EXPECT_EQ(small, 4);
    EXPECT_EQ(bfield.gunner_burst, 0);
    EXPECT_EQ(bfield.gunner_delay, 2500);
    // Every grenade of the burst went at the soldier, within the jitter.
    for (Shot* s = shots_head.next; s; s = s->next) {
        EXPECT_NEAR(s->target.x, 120 + 60 + 5, 10);
        EXPECT_NEAR(s->target.y, 300 + 9, 20);
    }
}

TEST_F(Gunner, LeadsAVehicleInItsDirectionOfTravel) {
    hold_spawns(100000);
    units_spawn_tank(4, 0, 300, 40);  // drives up
    bfield.gunner_burst = 0;
    // A seed whose first roll declines a burst: with no soldier about, a
    // burst would wait for one and the tank would be left alone.
    unsigned seed = 1;
    for (;; seed++) {
        srand(seed);
        if (rand() % 3 != 0) break;
    }
    srand(seed);
    bfield_run_gunner(16);
    ASSERT_EQ(count_shots(), 1);
    const Shot* s = shots_head.next;
    EXPECT_EQ(s->type, SHOT_LARGE);
    EXPECT_NEAR(s->target.y, 300 + 13 - 30, 20);
    EXPECT_NEAR(s->target.x, 200 + 5, 10);
    EXPECT_EQ(bfield.gunner_delay, 2500);
}

}  // namespace
