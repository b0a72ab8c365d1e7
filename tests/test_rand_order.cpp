// The order of the battle's rand() calls, replayed from a recorded sequence:
// the spawn schedule's soldier group, tank and jeep, the automatic gunner's
// aim and the scream of a soldier that is hit. Any two calls swapped, one
// added or one left out, and the units, delays or aim points come out other
// than the sequence says.
#include <cstdlib>
#include <vector>

#include "field_support.h"

using namespace field_support;

namespace {

// rand()'s next values from `seed`, and the generator set back to replay them.
struct Draws {
    std::vector<int> values;
    size_t next = 0;

    explicit Draws(unsigned seed, int n = 400) : values(static_cast<size_t>(n)) {
        srand(seed);
        for (int& v : values) v = rand();
        srand(seed);
    }
    int operator()(int mod) { return values.at(next++) % mod; }
    // The generator has made exactly the calls read so far.
    bool in_step() { return rand() == values.at(next); }
};

// The lane search on the set-up field: only the tree lanes and the lanes
// taken by earlier vehicles are busy.
int expected_lane(int start, bool vehicle, const std::vector<int>& busy) {
    auto taken = [&busy](int lane) {
        for (int b : busy)
            if (b == lane) return true;
        return false;
    };
    if (vehicle) start -= start % 2;
    else if (start % 2 == 0) start += 1;
    int lane = start;
    do {
        if (!taken(lane)) return lane;
        lane += 2;
        if (lane > LANE_COUNT - 1) lane = vehicle ? 0 : 1;
    } while (lane != start);
    return vehicle ? -1 : start;
}

struct Expected {
    int type;
    int lane;
    double x, y, target_y, speed;
};

class RandOrder : public Field {};

TEST_F(RandOrder, SpawnScheduleDrawsInItsOrder) {
    for (unsigned seed : {1u, 7u, 99u, 2006u, 31337u, 123456789u}) {
        SetUp();
        bfield.soldier_delay = bfield.tank_delay = bfield.jeep_delay = 0;
        Draws r(seed);
        std::vector<int> busy = {1, 7, 11, 17};
        std::vector<Expected> units;

        const int soldier_delay = 2000 + r(2001);
        const int soldier_lane = expected_lane(r(26), false, busy);
        const int up = r(2);
        const int group = 2 + r(3);
        int offset = 0;
        for (int i = 0; i < group; i++) {
            const int dx = r(9);
            units.push_back({UNIT_SOLDIER, soldier_lane, 120.0 + 20.0 * soldier_lane + dx,
                             static_cast<double>(up ? offset + 480 : offset - 50), up ? -20.0 : 480.0, 0.012});
            offset += 10 + r(11);
        }
        const int tank_lane = expected_lane(r(26), true, busy);
        busy.push_back(tank_lane);
        const int tank_delay = 2000 + r(3001);
        const int tank_dx = r(8);
        const int tank_y = 480 + r(51);
        const int tank_k = 30 + r(11);
        units.push_back({UNIT_TANK, tank_lane, 120.0 + 20.0 * tank_lane + tank_dx, static_cast<double>(tank_y), -40.0,
                         tank_k / 1000.0});
        const int jeep_lane = expected_lane(r(26), true, busy);
        const int jeep_delay = 2000 + r(2001);
        const int jeep_dx = r(9);
        const int jeep_y = r(31) - 50;
        const int jeep_k = 40 + r(11);
        units.push_back({UNIT_JEEP, jeep_lane, 120.0 + 20.0 * jeep_lane + jeep_dx, static_cast<double>(jeep_y), 480.0,
                         jeep_k / 1000.0});

        // A frame of 0 ms releases all three and moves nothing.
        bfield_update(0);
        EXPECT_EQ(bfield.soldier_delay, soldier_delay) << "seed " << seed;
        EXPECT_EQ(bfield.tank_delay, tank_delay) << "seed " << seed;
        EXPECT_EQ(bfield.jeep_delay, jeep_delay) << "seed " << seed;
        const Unit* u = units_head.next;
        for (size_t i = 0; i < units.size(); i++, u = u->next) {
            const Expected& e = units[i];
            ASSERT_NE(u, nullptr) << "seed " << seed << ", unit " << i;
            EXPECT_EQ(u->type, e.type) << "seed " << seed << ", unit " << i;
            EXPECT_EQ(u->pos.x, e.x) << "seed " << seed << ", unit " << i;
            EXPECT_EQ(u->pos.y, e.y) << "seed " << seed << ", unit " << i;
            EXPECT_EQ(u->target.y, e.target_y) << "seed " << seed << ", unit " << i;
            EXPECT_EQ(u->speed, e.speed) << "seed " << seed << ", unit " << i;
            if (e.type != UNIT_SOLDIER) {
                EXPECT_EQ(u->lane, e.lane) << "seed " << seed << ", unit " << i;
            }
        }
        EXPECT_EQ(u, nullptr) << "seed " << seed << ": more units than the sequence makes";
        EXPECT_TRUE(r.in_step()) << "seed " << seed << ": the schedule drew other than " << r.next << " values";
    }
}

// The gunner rolls for a burst, then jitters x before y; a vehicle is led by
// 40 px in its direction of travel (down here) and gets a large grenade.
TEST_F(RandOrder, GunnerRollsTheBurstThenJittersXThenY) {
    const struct {
        bool burst;  // the seed's first draw starts a burst at the soldier
    } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        // The first seed whose roll goes the case's way.
        unsigned seed = 1;
        while ((Draws(seed).values[0] % 3 == 0) != c.burst) seed++;
        SetUp();
        hold_spawns(1000000);
        bfield.demo_mode = 1;
        bfield.gun_delay = 0;
        bfield.gunner_delay = 0;
        bfield.gunner_burst = 0;
        units_spawn_soldier(5, 2, 200, 1);
        units_spawn_jeep(10, 4, 150, 45);
        const Unit* target = c.burst ? units_head.next : units_tail;
        Draws r(seed);
        ASSERT_EQ(r(3) == 0, c.burst);
        const double tx = target->pos.x + target->hit_dx + (r(21) - 10);
        const double ty = target->pos.y + target->hit_dy + (r(41) - 20) + (c.burst ? 0.0 : 40.0);
        bfield_run_gunner(16);
        ASSERT_EQ(count_shots(), 1) << "seed " << seed;
        EXPECT_EQ(shots_tail->type, c.burst ? SHOT_SMALL : SHOT_LARGE) << "seed " << seed;
        EXPECT_EQ(shots_tail->target.x, tx) << "seed " << seed;
        EXPECT_EQ(shots_tail->target.y, ty) << "seed " << seed;
        EXPECT_EQ(bfield.gunner_burst, c.burst ? 3 : 0) << "seed " << seed;
        EXPECT_EQ(bfield.gunner_delay, c.burst ? -16 : 2500) << "seed " << seed;
    }
}

// A soldier that is hit bleeds first (30 particles, three draws each), then
// one draw decides whether it screams and a second which scream.
TEST_F(RandOrder, ScreamIsPickedAfterTheBlood) {
    int screams[3] = {0, 0, 0};
    for (unsigned seed = 1; seed <= 24; seed++) {
        SetUp();
        hold_spawns(1000000);
        units_spawn_soldier(5, 2, 200, 1);
        const Unit* s = units_head.next;
        const int x = static_cast<int>(s->pos.x) + s->hit_dx, y = static_cast<int>(s->pos.y) + s->hit_dy;
        Draws r(seed);
        r.next = 90;
        Mix_Chunk* expected = nullptr;
        if (r(2)) expected = r(2) ? wav_scream1 : wav_scream2;
        played.clear();
        units_damage(x, y, 20);
        ASSERT_EQ(count_units(UNIT_SOLDIER), 0) << "seed " << seed;
        EXPECT_EQ(particle_count, 30) << "seed " << seed;
        EXPECT_EQ(played.size(), expected ? 1u : 0u) << "seed " << seed;
        if (expected && played.size() == 1) {
            EXPECT_EQ(played[0], expected) << "seed " << seed;
        }
        EXPECT_TRUE(r.in_step()) << "seed " << seed;
        screams[expected == wav_scream1 ? 1 : expected == wav_scream2 ? 2 : 0]++;
    }
    // The seeds cover silence and both screams.
    EXPECT_GT(screams[0], 0);
    EXPECT_GT(screams[1], 0);
    EXPECT_GT(screams[2], 0);
}

}  // namespace
