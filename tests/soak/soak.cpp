// A long battle at saturation: particles held at their cap, fire sources
// at theirs, frame times from 1 to 100 ms, fields renewed now and then and
// a player's gun swung at wild aim points. Fails if the lists or the heap
// grow without bound; run it under the sanitizers to catch everything else.
//
// Usage: kestrin_soak SECONDS [RENEW]   (simulated seconds of battle; a new
// field, of the other kind, every RENEW seconds, 600 unless told)
#include <malloc.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "battlefield/bfield.h"
#include "battlefield/particles.h"
#include "battlefield/shots.h"
#include "battlefield/units.h"
#include "support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTRIN_ASAN 1
#endif
#ifdef KESTRIN_ASAN
// The sanitizer's allocator does not keep malloc's statistics; it has its own.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

static size_t heap_in_use() {
#ifdef KESTRIN_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Frame times and aim points come from a generator of their own, so the
// battle's rand() sequence stays the game's.
static uint32_t soak_state = 12345;
static uint32_t soak_next() {
    soak_state = soak_state * 1664525u + 1013904223u;
    return soak_state >> 8;
}

static int list_length_units() {
    int n = 0;
    for (Unit* u = units_head.next; u; u = u->next) n++;
    return n;
}

static int list_length_shots() {
    int n = 0;
    for (Shot* s = shots_head.next; s; s = s->next) n++;
    return n;
}

static void saturate() {
    while (source_count < SOURCE_LIMIT)
        particles_add_source(SOURCE_FIRE, soak_next() % 640, soak_next() % 480, 5, 0.1, 10000);
    while (particle_count < PARTICLE_LIMIT) {
        int before = particle_count;
        particles_emit_fire(soak_next() % 640, soak_next() % 480, 5, 50);
        if (particle_count == before) break;
    }
}

int main(int argc, char** argv) {
    long seconds = argc > 1 ? strtol(argv[1], nullptr, 10) : 3600;
    if (seconds <= 0) seconds = 3600;
    long renew_seconds = argc > 2 ? strtol(argv[2], nullptr, 10) : 600;
    if (renew_seconds <= 0) renew_seconds = 600;
    test_support::load_resources();
    srand(1);

    const int64_t total_ms = static_cast<int64_t>(seconds) * 1000;
    const int64_t renew_every_ms = static_cast<int64_t>(renew_seconds) * 1000;
    int64_t elapsed = 0, next_renew = renew_every_ms;
    int mode = 0, max_units = 0, max_shots = 0;
    long frames = 0;
    // Frames and the player's shots per kind of field: a soak that never
    // reached the player's field has not tested its gun.
    long mode_frames[2] = {0, 0};
    long player_shots = 0;

    bfield_init(mode, &gun_base, &gun_img_offset);
    player_ammo = 36;
    saturate();
    size_t heap_start = heap_in_use();
    size_t heap_peak = heap_start;

    while (elapsed < total_ms) {
        int ms = 1 + static_cast<int>(soak_next() % 100);
        bfield_update(ms);
        if (mode == 1) {
            // The pointer is unbounded in the game: aim anywhere an int can point.
            int x = static_cast<int>(soak_next() % 2000) - 1000;
            int y = static_cast<int>(soak_next() % 2000) - 1000;
            if (soak_next() % 97 == 0) x = (soak_next() & 1) ? INT32_MAX : INT32_MIN;
            bfield_update_gun_dir(x, y);
            if (bfield_gun_is_ready()) {
                Vector target = {static_cast<double>(x), static_cast<double>(y), 0.0};
                bfield_fire_gun(1 + static_cast<int>(soak_next() % 2), &target, 60.0, 0.0);
                if (!bfield_gun_is_ready()) player_shots++;
            }
            if (player_ammo < 6) bfield_reload_gun();
        }
        saturate();
        bfield_draw(screen, 0, 0);
        elapsed += ms;
        frames++;
        mode_frames[mode]++;

        int units = list_length_units(), shots = list_length_shots();
        if (units > max_units) max_units = units;
        if (shots > max_shots) max_shots = shots;
        size_t heap = heap_in_use();
        if (heap > heap_peak) heap_peak = heap;

        if (elapsed >= next_renew) {
            next_renew += renew_every_ms;
            mode = 1 - mode;
            bfield_finalize();
            bfield_init(mode, &gun_base, &gun_img_offset);
            player_ammo = 36;
            saturate();
        }
    }
    size_t heap_end = heap_in_use();
    printf("soak: %ld s simulated, %ld frames, at most %d units and %d shots, heap %zu -> %zu bytes (peak %zu)\n",
           seconds, frames, max_units, max_shots, heap_start, heap_end, heap_peak);
    printf("soak: a new field every %ld s; %ld frames self-running, %ld in a game with %ld shots of the player's\n",
           renew_seconds, mode_frames[0], mode_frames[1], player_shots);

    // Vehicles hold one of 13 lanes each, soldiers need ~40 s to cross in
    // groups of at most 4 every 2 s, wrecks stay 20 s: a few dozen at most.
    bool ok = true;
    if (mode_frames[0] == 0 || mode_frames[1] == 0 || player_shots == 0) {
        printf("soak: both kinds of field must run and the player's gun must fire (renew more often)\n");
        ok = false;
    }
    if (max_units > 200) { printf("soak: the unit list grew to %d\n", max_units); ok = false; }
    // At most one launch per 80 ms and flights under 2 s.
    if (max_shots > 40) { printf("soak: the shot list grew to %d\n", max_shots); ok = false; }
    if (heap_end > heap_start + 256 * 1024) {
        printf("soak: the heap grew by %zu bytes\n", heap_end - heap_start);
        ok = false;
    }
    if (particle_count != PARTICLE_LIMIT || source_count != SOURCE_LIMIT) {
        printf("soak: saturation was not held (%d particles, %d sources)\n", particle_count, source_count);
        ok = false;
    }
    bfield_finalize();
    printf(ok ? "1 passed, 0 failed\n" : "0 passed, 1 failed\n");
    return ok ? 0 : 1;
}
