// The arguments the battle hands to the C library, for the reference the
// host's glibc gives (tests/reference.cpp) and for the builds held against
// it (test_libc, test_replay_web): rand() from many seeds, tan and cos at
// the gun's one elevation, atan at the gun's aims, and self-running battles.
#pragma once
#include <cstdint>
#include <vector>

namespace reference {

// srand's argument is the time of day: every bit pattern can come, the
// ones past 2^31 (read as negative) and 0 (taken as 1) too.
inline std::vector<unsigned> rand_seeds() {
    std::vector<unsigned> seeds = {0u, 1u, 2u, 3u, 42u, 20061u, 127773u, 2147483646u, 2147483647u,
                                   2147483648u, 4294967295u, 1700000000u, 1767225600u};
    uint32_t x = 2463534242u;
    for (int i = 0; i < 100; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        seeds.push_back(x);
    }
    return seeds;
}
constexpr int RAND_OUTPUTS = 100000;

// FNV-1a, a word at a time.
struct Fnv {
    uint64_t h = 14695981039346656037ull;
    void add(uint64_t v) {
        for (int i = 0; i < 8; i++) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
};

// The gun always fires at 60 degrees, turned to radians with 3.14 for pi
// (shot_create); the other elevations are not the game's, so they are only
// held to within a unit in the last place of glibc's.
inline double gun_elevation() {
    return 60.0 * 3.14 / 180.0;
}
inline std::vector<double> other_elevations() {
    std::vector<double> a;
    for (int tenths = 1; tenths < 900; tenths++) a.push_back(tenths / 10.0 * 3.14 / 180.0);
    return a;
}

// The gun turns to a point (x, y) right of it at (20, 240) by the atan of
// (y - 240) / (x - 20), where x and y are whole: the pointer's (kept within
// +-2^29) or an aim at a unit. Every point of this window, which holds the
// screen with a wide margin, and a spread over the rest of the range.
constexpr int AIM_X0 = 21, AIM_X1 = 1300, AIM_Y0 = -600, AIM_Y1 = 1100;
struct Aim {
    int x, y;
};
inline std::vector<Aim> far_aims() {
    std::vector<Aim> aims;
    uint32_t x = 88675123u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (int i = 0; i < 100000; i++) {
        const int limit = i % 2 ? 1 << 29 : 100000;
        aims.push_back({21 + int(next() % uint32_t(limit)), int(next() % (2u * uint32_t(limit))) - limit});
    }
    return aims;
}

// Self-running battles from many seeds, 30 s each in 16-ms frames.
inline std::vector<unsigned> battle_seeds() {
    std::vector<unsigned> seeds;
    for (unsigned s = 1; s <= 40; s++) seeds.push_back(s * 7919u);
    return seeds;
}
constexpr int BATTLE_MS = 30000;
constexpr int BATTLE_FRAME_MS = 16;

}  // namespace reference
