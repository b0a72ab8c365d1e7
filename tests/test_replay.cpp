// The self-running battle replays: the same seed and frame times give the
// same battle, down to the last bit of every double and every pixel of the
// ground, on every run and on every build of the game.
//
// KESTRIN_REPLAY_SNAPSHOTS=<dir> saves the field as BMP at a few moments of
// the 16-ms run, to look at before pinning a new hash.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "replay_support.h"
#include "support.h"

namespace {

constexpr unsigned SEED = replay::PINNED_SEED;
constexpr int BATTLE_MS = replay::PINNED_MS;

// The pinned hashes (replay_support.h).
constexpr uint64_t STATE_16MS = replay::PINNED[0].state, PICTURE_16MS = replay::PINNED[0].picture;
constexpr uint64_t STATE_33MS = replay::PINNED[1].state, PICTURE_33MS = replay::PINNED[1].picture;
static_assert(replay::PINNED[0].frame_ms == 16 && replay::PINNED[1].frame_ms == 33);

class Replay : public ::testing::Test {
protected:
    void SetUp() override { test_support::load_resources(); }
};

TEST_F(Replay, SixtySecondsInSixteenMillisecondFrames) {
    const char* dir = getenv("KESTRIN_REPLAY_SNAPSHOTS");
    const replay::Result first = replay::run(SEED, BATTLE_MS, 16, [dir](int t) {
        if (!dir || (t != 5008 && t != 15008 && t != 30000 && t != 45008 && t != 60000)) return;
        bfield_draw(screen, 0, 0);
        const std::string path = std::string(dir) + "/replay_" + std::to_string(t) + ".bmp";
        SDL_SaveBMP(screen, path.c_str());
    });
    EXPECT_TRUE(replay::run(SEED, BATTLE_MS, 16) == first);
    EXPECT_EQ(first.state, STATE_16MS) << std::hex << "0x" << first.state;
}

TEST_F(Replay, SixtySecondsInThirtyThreeMillisecondFrames) {
    const replay::Result first = replay::run(SEED, BATTLE_MS, 33);
    EXPECT_TRUE(replay::run(SEED, BATTLE_MS, 33) == first);
    EXPECT_EQ(first.state, STATE_33MS) << std::hex << "0x" << first.state;
    // Frame times are part of the replay: other frames, another battle.
    EXPECT_NE(first.state, STATE_16MS);
}

// The ground is burnt through SDL's own blits, so its picture pins the SDL
// build as well as the battle; the battle's state above holds on any SDL.
using ReplayPicture = Replay;

TEST_F(ReplayPicture, TheGroundAfterSixtySecondsIsPinned) {
    SKIP_UNLESS_CLASSIC_SDL(test_support::ALPHA_BLITS);
    const struct {
        int frame_ms;
        uint64_t picture;
    } cases[] = {{16, PICTURE_16MS}, {33, PICTURE_33MS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame_ms);
        const replay::Result r = replay::run(SEED, BATTLE_MS, c.frame_ms);
        EXPECT_EQ(r.picture, c.picture) << std::hex << "0x" << r.picture;
    }
}

TEST_F(Replay, AnotherSeedAnotherBattle) {
    EXPECT_NE(replay::run(SEED + 1, 10000, 16).state, replay::run(SEED, 10000, 16).state);
}

// What the hash stands for: units keep to their lanes, the gunner hits,
// craters are burnt in, and drawing does not change the battle.
TEST_F(Replay, TheBattleTakesPlace) {
    int kills = 0, lane_faults = 0, max_units = 0, last_score = 0;
    const replay::Result drawn = replay::run(SEED, 20000, 16, [&](int) {
        bfield_draw(screen, 0, 0);
        if (player_score > last_score) kills++;
        last_score = player_score;
        int n = 0;
        for (const Unit* u = units_head.next; u; u = u->next, n++) {
            const int lane = (static_cast<int>(u->pos.x) - 120) / 20;
            const bool soldier = u->type == UNIT_SOLDIER;
            if (lane % 2 != (soldier ? 1 : 0) || (!soldier && lane != u->lane) || u->vel.x != 0.0) lane_faults++;
        }
        if (n > max_units) max_units = n;
    });
    // The craters stay in the picture after the run.
    int burnt = 0;
    for (int y = 0; y < 480; y++)
        burnt += memcmp(static_cast<Uint8*>(background->pixels) + y * background->pitch,
                        static_cast<Uint8*>(img_ground->pixels) + y * img_ground->pitch, 640 * 2) != 0;
    EXPECT_GT(burnt, 20);
    EXPECT_TRUE(drawn == replay::run(SEED, 20000, 16));
    EXPECT_EQ(lane_faults, 0);
    EXPECT_GT(kills, 3);
    EXPECT_GT(max_units, 8);
}

}  // namespace
