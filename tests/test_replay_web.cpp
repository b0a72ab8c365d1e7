// The browser build's battles against the host's: self-running battles from
// many seeds (not just the replay suite's pinned ones) come out as the host
// build played them (tests/reference.cpp), every double and every pixel of
// the ground alike.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include "reference_cases.h"
#include "replay_support.h"
#include "support.h"

namespace {

TEST(ReplayAgainstTheHost, EverySeedPlaysTheHostsBattle) {
    test_support::load_resources();
    FILE* f = fopen(KESTRIN_BATTLES_REFERENCE, "r");
    ASSERT_NE(f, nullptr) << "no reference at " << KESTRIN_BATTLES_REFERENCE;
    unsigned seed;
    unsigned long long state, picture;
    size_t battles = 0;
    while (fscanf(f, " battle %u %llx %llx", &seed, &state, &picture) == 3) {
        const replay::Result r = replay::run(seed, reference::BATTLE_MS, reference::BATTLE_FRAME_MS);
        EXPECT_EQ(r.state, state) << "seed " << seed;
        EXPECT_EQ(r.picture, picture) << "seed " << seed;
        battles++;
    }
    fclose(f);
    EXPECT_EQ(battles, reference::battle_seeds().size());
}

}  // namespace
