// What the host's glibc makes of the battle's numbers, for the builds on
// another C library to be held against (test_libc, test_replay_web):
//   kestrin_reference libc FILE      rand() from many seeds, tan and cos at the
//                                    gun's elevations, the gun's frame by atan
//   kestrin_reference battles FILE   the self-running battles' hashes
// Lines of words; doubles as C hex floats.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "reference_cases.h"
#include "replay_support.h"
#include "support.h"

namespace {

int gun_frame(int x, int y) {
    bfield.gun_pos = gun_base;
    bfield_update_gun_dir(x, y);
    return bfield.gun_frame;
}

void write_libc(FILE* f) {
    for (unsigned seed : reference::rand_seeds()) {
        srand(seed);
        reference::Fnv h;
        for (int i = 0; i < reference::RAND_OUTPUTS; i++) h.add(uint64_t(rand()));
        fprintf(f, "rand %u %016llx\n", seed, static_cast<unsigned long long>(h.h));
    }
    const double gun = reference::gun_elevation();
    fprintf(f, "gun %a %a %a\n", gun, std::tan(gun), std::cos(gun));
    for (double a : reference::other_elevations()) fprintf(f, "elevation %a %a %a\n", a, std::tan(a), std::cos(a));
    reference::Fnv frames;
    for (int x = reference::AIM_X0; x <= reference::AIM_X1; x++)
        for (int y = reference::AIM_Y0; y <= reference::AIM_Y1; y++) frames.add(uint64_t(gun_frame(x, y)));
    fprintf(f, "frames %016llx\n", static_cast<unsigned long long>(frames.h));
    for (const reference::Aim& a : reference::far_aims()) {
        const double slope = (a.y - gun_base.y) / (a.x - gun_base.x);
        fprintf(f, "aim %d %d %d %a\n", a.x, a.y, gun_frame(a.x, a.y), std::atan(slope));
    }
}

void write_battles(FILE* f) {
    test_support::load_resources();
    for (unsigned seed : reference::battle_seeds()) {
        const replay::Result r = replay::run(seed, reference::BATTLE_MS, reference::BATTLE_FRAME_MS);
        fprintf(f, "battle %u %016llx %016llx\n", seed, static_cast<unsigned long long>(r.state),
                static_cast<unsigned long long>(r.picture));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (strcmp(argv[1], "libc") != 0 && strcmp(argv[1], "battles") != 0)) {
        printf("usage: kestrin_reference libc|battles FILE\n");
        return 2;
    }
    const char* done = argv[2];
    const std::string partial = std::string(done) + ".partial";
    FILE* f = fopen(partial.c_str(), "w");
    if (!f) {
        printf("kestrin_reference: cannot write %s\n", partial.c_str());
        return 1;
    }
    if (strcmp(argv[1], "libc") == 0)
        write_libc(f);
    else
        write_battles(f);
    // The file appears whole or not at all: a build stopped half-way is redone.
    if (fclose(f) != 0 || rename(partial.c_str(), done) != 0) {
        printf("kestrin_reference: cannot write %s\n", done);
        return 1;
    }
    return 0;
}
