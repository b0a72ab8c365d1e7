// The replay: a self-running field played from a fixed seed in fixed frame
// steps, and a hash of its whole state. Tests pin the hash; benchmarks can
// reuse the run. Needs the resources loaded (test_support::load_resources).
#pragma once
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "battlefield/bfield.h"
#include "battlefield/fieldmath.h"
#include "battlefield/particles.h"
#include "battlefield/shots.h"
#include "battlefield/units.h"
#include "data/data.h"
#include "main/kestrin.h"

namespace replay {

// The battle the replays pin: seed, length, and for each frame time both
// hashes (tests/test_replay.cpp; the card's check runs the same). Pinned
// after looking at the battle (KESTRIN_REPLAY_SNAPSHOTS there). A change of
// any simulation rule or of the order of rand() calls moves both; retouched
// ground or crater art moves only the picture's.
constexpr unsigned PINNED_SEED = 20061;
constexpr int PINNED_MS = 60000;
struct Pinned {
    int frame_ms;
    uint64_t state, picture;
};
constexpr Pinned PINNED[] = {
    {16, 0x44da5f77e6e71b78ull, 0xf29dbf80b32007b3ull},
    {33, 0xed46958713d9e0a3ull, 0x4b04bbf9a2313008ull},
};

// FNV-1a over the fields one by one: never over whole records, whose padding
// differs between builds, and never over pointers, which differ between runs.
struct Hash {
    uint64_t h = 14695981039346656037ull;
    void bytes(const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; i++) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    void i32(int32_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                    static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
        bytes(b, 4);
    }
    // A double by its bit pattern: the replay must agree to the last bit.
    void f64(double v) {
        const uint64_t u = fieldmath_bits(v);
        i32(static_cast<int32_t>(static_cast<uint32_t>(u)));
        i32(static_cast<int32_t>(static_cast<uint32_t>(u >> 32)));
    }
    void vec(const Vector& v) {
        f64(v.x);
        f64(v.y);
        f64(v.z);
    }
    void ptr(const void* p) { i32(p != nullptr); }
};

inline void hash_field(Hash& h) {
    const Battlefield& b = bfield;
    h.vec(b.gun_pos);
    h.vec(b.gun_offset);
    h.i32(b.gun_frame);
    h.i32(b.gun_frame_x);
    h.i32(b.tree_count);
    for (int i = 0; i < b.tree_count; i++) {
        const Tree& t = b.trees[i];
        h.ptr(t.image);
        for (int32_t v : {t.src_x, t.src_y, t.x, t.y, t.w, t.h, t.hit_dx, t.hit_dy, t.burn_timer, t.burnt}) h.i32(v);
    }
    for (int32_t v : {b.gun_delay, b.demo_mode, b.gunner_delay, b.gunner_burst, b.soldier_delay, b.tank_delay,
                      b.jeep_delay, b.soldier_delay_min, b.soldier_delay_max, b.tank_delay_min, b.tank_delay_max,
                      b.jeep_delay_min, b.jeep_delay_max, b.soldier_group_min, b.soldier_group_max})
        h.i32(v);
    for (int32_t v : lane_busy) h.i32(v);
}

inline void hash_units(Hash& h) {
    int n = 0;
    for (const Unit* u = units_head.next; u; u = u->next, n++) {
        for (int32_t v : {u->type, u->alive, u->src_x, u->src_y, u->w, u->h, u->hit_dx, u->hit_dy, u->armour})
            h.i32(v);
        h.ptr(u->image);
        h.f64(u->anim);
        h.f64(u->anim_speed);
        h.i32(u->frame_count);
        h.i32(u->row_offset);
        h.vec(u->pos);
        h.vec(u->target);
        h.vec(u->vel);
        h.f64(u->speed);
        h.i32(u->timer);
        h.i32(u->lane);
    }
    h.i32(n);
}

inline void hash_shots(Hash& h) {
    int n = 0;
    for (const Shot* s = shots_head.next; s; s = s->next, n++) {
        for (int32_t v : {s->type, s->src_x, s->src_y, s->w, s->h, s->shadow, s->exact}) h.i32(v);
        h.ptr(s->image);
        h.vec(s->pos);
        h.vec(s->target);
        h.vec(s->vel);
    }
    h.i32(n);
}

inline void hash_particles(Hash& h) {
    h.i32(particle_count);
    for (int i = 0; i < particle_count; i++) {
        const Particle& p = particles[i];
        for (int32_t v : {p.kind, p.src_x, p.src_y, p.w, p.h, p.frame}) h.i32(v);
        h.ptr(p.image);
        h.f64(p.frame_pos);
        h.f64(p.frame_speed);
        h.f64(p.frame_count);
        h.f64(p.alpha);
        h.f64(p.fade);
        h.vec(p.pos);
        h.vec(p.vel);
        h.i32(p.wind == &particle_wind ? 1 : p.wind ? 2 : 0);
        h.i32(p.gravity == &particle_gravity ? 1 : p.gravity ? 2 : 0);
    }
    h.i32(source_count);
    for (int i = 0; i < source_count; i++) {
        const ParticleSource& s = sources[i];
        for (int32_t v : {s.kind, s.x, s.y, s.spread, s.life}) h.i32(v);
        h.f64(s.rate);
        h.f64(s.acc);
    }
}

// Every visible pixel of the picture, row by row (the pitch may pad rows).
inline void hash_surface(Hash& h, SDL_Surface* s) {
    if (!s) return;
    SDL_LockSurface(s);
    const int row = s->w * s->format->BytesPerPixel;
    for (int y = 0; y < s->h; y++) {
        const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        // Pixels go in as little-endian 16-bit values whatever the host.
        if (s->format->BytesPerPixel == 2) {
            for (int x = 0; x < s->w; x++) {
                Uint16 v;
                memcpy(&v, p + 2 * x, 2);
                const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
                h.bytes(b, 2);
            }
        } else {
            h.bytes(p, row);
        }
    }
    SDL_UnlockSurface(s);
}

// Everything the simulation holds. It depends on the art only through the
// gun's frame width: retouched pictures leave it alone.
inline uint64_t state_hash() {
    Hash h;
    hash_field(h);
    hash_units(h);
    hash_shots(h);
    hash_particles(h);
    h.i32(player_score);
    return h.h;
}

// The ground with every crater burnt into it: moves with the ground and
// crater art as well as with the battle.
inline uint64_t picture_hash() {
    Hash h;
    hash_surface(h, background);
    return h.h;
}

struct Result {
    uint64_t state;
    uint64_t picture;
    bool operator==(const Result& o) const { return state == o.state && picture == o.picture; }
    bool operator!=(const Result& o) const { return !(*this == o); }
};

// A fresh self-running field from `seed`, advanced by total_ms / frame_ms
// whole frames of frame_ms each. `each_frame`, if given, sees the time after
// every frame (to draw or save pictures). Returns both hashes at the end.
inline Result run(unsigned seed, int total_ms, int frame_ms,
                  const std::function<void(int ms_elapsed)>& each_frame = nullptr) {
    bfield_finalize();
    srand(seed);
    player_score = 0;
    bfield_init(0, &gun_base, &gun_img_offset);
    const int frames = total_ms / frame_ms;
    for (int i = 1; i <= frames; i++) {
        bfield_update(frame_ms);
        if (each_frame) each_frame(i * frame_ms);
    }
    const Result r = {state_hash(), picture_hash()};
    bfield_finalize();
    return r;
}

}  // namespace replay
