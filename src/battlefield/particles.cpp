#include "particles.h"

#include <cmath>
#include <cstdlib>

#include "../data/data.h"
#include "fieldmath.h"

const Vector particle_wind = {-0.005, 0.0, 0.0};
const Vector particle_gravity = {0.0, 0.0, -0.001};

Particle particles[PARTICLE_LIMIT];
int particle_count = 0;
ParticleSource sources[SOURCE_LIMIT];
int source_count = 0;

namespace {

// One row of the emitter table. A direction component is
// rand() % mod - off; the speed of particle i is speed + speed_step * i.
struct Batch {
    int count;  // 0: the caller's n
    int32_t kind;
    int32_t src_x, src_y;
    int32_t src_y_step;  // > 0: row src_y + src_y_step * (i mod 3)
    int32_t w, h;
    double frame_count, frame_speed;
    double alpha, fade;
    int dx_mod, dx_off, dy_mod, dy_off, dz_mod, dz_off;
    double speed, speed_step;
};

constexpr Batch LARGE_FRAGMENTS = {40, PARTICLE_BALLISTIC, 0, 0, 0, 4, 4, 1, 0, 200, 0, 25, 12, 25, 12, 301, 100, 0.2, 0.01};
constexpr Batch LARGE_SPLINTERS = {100, PARTICLE_BALLISTIC, 4, 0, 0, 2, 2, 1, 0, 200, 0, 21, 10, 21, 10, 301, 100, 0.2, 0.004};
constexpr Batch LARGE_CLOUD = {100, PARTICLE_BURST, 0, 18, 6, 6, 6, 8, 0.1, 200, -0.2, 161, 80, 161, 80, 301, 200, 0.4, 0.002};
constexpr Batch SMALL_FRAGMENTS = {10, PARTICLE_BALLISTIC, 0, 0, 0, 4, 4, 1, 0, 200, 0, 21, 10, 21, 10, 301, 100, 0.2, 0.02};
constexpr Batch SMALL_SPLINTERS = {50, PARTICLE_BALLISTIC, 4, 0, 0, 2, 2, 1, 0, 200, 0, 21, 10, 21, 10, 301, 100, 0.2, 0.004};
constexpr Batch SMALL_CLOUD = {40, PARTICLE_BURST, 0, 14, 0, 4, 4, 8, 0.1, 200, -0.2, 81, 40, 81, 40, 301, 200, 0.2, 0.002};
constexpr Batch GUN_SMOKE = {0, PARTICLE_BURST, 0, 14, 0, 4, 4, 8, 0.1, 200, -0.2, 161, 80, 161, 80, 301, 200, 0.2, 0.0};

Particle make_template(const Batch& b) {
    Particle p{};
    p.kind = b.kind;
    p.image = img_particles;
    p.src_x = b.src_x;
    p.src_y = b.src_y;
    p.w = b.w;
    p.h = b.h;
    p.frame_count = b.frame_count;
    p.frame_speed = b.frame_speed;
    p.alpha = b.alpha;
    p.fade = b.fade;
    p.wind = &particle_wind;
    if (b.kind == PARTICLE_BALLISTIC) p.gravity = &particle_gravity;
    return p;
}

// Separate statements: the order of the three rand() calls is part of the
// battle's replay.
void emit_batch(const Batch& b, int x, int y, int n) {
    Particle p = make_template(b);
    p.pos = {static_cast<double>(x), static_cast<double>(y), 0.0};
    const int count = b.count > 0 ? b.count : n;
    for (int i = 0; i < count; i++) {
        if (b.src_y_step > 0) p.src_y = b.src_y + b.src_y_step * (i % 3);
        const int vx = rand() % b.dx_mod - b.dx_off;
        const int vy = rand() % b.dy_mod - b.dy_off;
        const int vz = rand() % b.dz_mod + b.dz_off;
        p.vel = {static_cast<double>(vx), static_cast<double>(vy), static_cast<double>(vz)};
        vector_set_length(&p.vel, b.speed + b.speed_step * i);
        particles_add(&p);
    }
}

int64_t saturate_add(int64_t a, int64_t b) {
    return static_cast<int64_t>(fieldmath_clamp(a + b));
}

}  // namespace

void particles_clear() {
    particle_count = 0;
    source_count = 0;
}

void particles_add(const Particle* p) {
    if (particle_count >= PARTICLE_LIMIT) return;
    particles[particle_count++] = *p;
}

void particles_add_source(int32_t kind, int32_t x, int32_t y, int32_t spread, double rate, int32_t life) {
    if (source_count >= SOURCE_LIMIT) return;
    ParticleSource& s = sources[source_count++];
    s.kind = kind;
    s.x = x;
    s.y = y;
    s.spread = spread;
    s.life = life;
    s.rate = rate;
    s.acc = 0.0;
}

void vector_set_length(Vector* v, double length) {
    const double l = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    // A zero vector has no direction to keep: it stays zero.
    if (!(l > 0.0)) return;
    const double d = l / length;
    v->x /= d;
    v->y /= d;
    v->z /= d;
}

void particles_update(int ms) {
    for (int i = 0; i < source_count;) {
        ParticleSource& s = sources[i];
        s.acc += s.rate * ms;
        const int n = fieldmath_trunc(s.acc);
        if (n > 0) {
            s.acc -= n;
            if (s.kind == SOURCE_FIRE) particles_emit_fire(s.x, s.y, s.spread, n);
        }
        s.life = fieldmath_clamp(static_cast<int64_t>(s.life) - ms);
        if (s.life <= 0) {
            sources[i] = sources[--source_count];
            continue;  // the moved source still runs in this pass
        }
        i++;
    }

    for (int i = 0; i < particle_count;) {
        Particle& p = particles[i];
        if (p.kind != PARTICLE_BURST && p.kind != PARTICLE_ANIMATED) {
            p.alpha += p.fade * ms;
            if (p.alpha < 32.0) {
                particles[i] = particles[--particle_count];
                continue;  // the moved particle is updated in this pass too
            }
        }
        p.pos.x += p.vel.x * ms;
        p.pos.y += p.vel.y * ms;
        p.pos.z += p.vel.z * ms;

        if (p.frame < p.frame_count - 1) {
            p.frame_pos += p.frame_speed * ms;
            p.frame = fieldmath_trunc(p.frame_pos);
            if (p.frame >= p.frame_count - 1) {
                p.frame = fieldmath_trunc(p.frame_count - 1);
                if (p.kind == PARTICLE_BURST) {
                    p.kind = PARTICLE_FREE;
                    const int vx = rand() % 21 - 10;
                    const int vy = rand() % 21 - 10;
                    p.vel = {vx / 1000.0, vy / 1000.0, 0.0};
                } else if (p.kind == PARTICLE_ANIMATED) {
                    p.kind = PARTICLE_FREE;
                }
            }
        }

        if (p.wind && p.kind != PARTICLE_BURST && p.kind != PARTICLE_LANDED) {
            p.pos.x += p.wind->x * ms;
            p.pos.y += p.wind->y * ms;
            p.pos.z += p.wind->z * ms;
        }

        if (p.kind == PARTICLE_BALLISTIC) {
            if (p.gravity) {
                p.vel.x += p.gravity->x * ms;
                p.vel.y += p.gravity->y * ms;
                p.vel.z += p.gravity->z * ms;
            }
            if (p.pos.z <= 0.0) {
                p.kind = PARTICLE_LANDED;
                p.vel = {0.0, 0.0, 0.0};
                p.fade = -0.2;
            }
        }
        i++;
    }
}

void particles_draw(SDL_Surface* surface, int ox, int oy) {
    for (int i = 0; i < particle_count; i++) {
        const Particle& p = particles[i];
        if (!p.image) continue;
        const int64_t sx = static_cast<int64_t>(p.src_x) + static_cast<int64_t>(p.w) * p.frame;
        const int64_t dx = static_cast<int64_t>(fieldmath_trunc(p.pos.x)) - ox;
        const int64_t dy = static_cast<int64_t>(fieldmath_trunc(p.pos.y)) - (fieldmath_trunc(p.pos.z) >> 1) - oy;
        SDL_SetAlpha(p.image, SDL_SRCALPHA | SDL_RLEACCEL, static_cast<Uint8>(fieldmath_trunc(p.alpha) & 0xff));
        if (sx > INT16_MAX) continue;
        fieldmath_blit(p.image, static_cast<int>(sx), p.src_y, p.w, p.h, surface, dx, dy);
    }
}

void particles_emit_fire(int x, int y, int spread, int n) {
    Particle p{};
    p.kind = PARTICLE_ANIMATED;
    p.image = img_particles;
    p.src_x = 0;
    p.src_y = 6;
    p.w = 2;
    p.h = 2;
    p.frame_count = 10;
    p.frame_speed = 0.01;
    p.alpha = 200;
    p.fade = -0.2;
    p.wind = &particle_wind;
    // In 64 bits: the scatter of a huge spread must not overflow.
    const int64_t s64 = spread;
    const int64_t h2 = s64 >> 1;
    const int64_t mx = 2 * s64 + 1;
    const int64_t my = 2 * h2 + 1;
    for (int i = 0; i < n; i++) {
        const int64_t px = saturate_add(x, rand() % mx - s64);
        const int64_t py = saturate_add(y, rand() % my - h2);
        p.pos = {static_cast<double>(px), static_cast<double>(py), 0.0};
        p.frame_pos = i % 6;
        const int vx = rand() % 41 - 20;
        const int vy = rand() % 41 - 20;
        const int vz = rand() % 301 + 100;
        p.vel = {static_cast<double>(vx), static_cast<double>(vy), static_cast<double>(vz)};
        vector_set_length(&p.vel, 0.03 + 0.001 * i);
        particles_add(&p);
    }
}

void particles_explode_large(int x, int y) {
    emit_batch(LARGE_FRAGMENTS, x, y, 0);
    emit_batch(LARGE_SPLINTERS, x, y, 0);
    emit_batch(LARGE_CLOUD, x, y, 0);
}

void particles_explode_small(int x, int y) {
    emit_batch(SMALL_FRAGMENTS, x, y, 0);
    emit_batch(SMALL_SPLINTERS, x, y, 0);
    emit_batch(SMALL_CLOUD, x, y, 0);
}

void particles_gun_smoke(int x, int y, int n) {
    emit_batch(GUN_SMOKE, x, y, n);
}

void particles_blood(int sx, int sy, int ix, int iy) {
    double ux = static_cast<double>(sx) - static_cast<double>(ix);
    double uy = static_cast<double>(sy) - static_cast<double>(iy);
    const double l = std::sqrt(ux * ux + uy * uy);
    // A blast right on the soldier leans nowhere: the blood rises straight up.
    if (l > 0.0) {
        ux /= l;
        uy /= l;
    } else {
        ux = 0.0;
        uy = 0.0;
    }
    constexpr struct {
        int count;
        int32_t w, h;
    } batches[] = {{10, 2, 2}, {20, 1, 1}};
    for (const auto& b : batches) {
        Particle p{};
        p.kind = PARTICLE_BALLISTIC;
        p.image = img_particles;
        p.src_x = 1;
        p.src_y = 4;
        p.w = b.w;
        p.h = b.h;
        p.frame_count = 1;
        p.alpha = 200;
        p.wind = &particle_wind;
        p.gravity = &particle_gravity;
        for (int i = 0; i < b.count; i++) {
            const int rx = rand() % 5 - 2;
            const int ry = rand() % 5 - 2;
            p.pos = {static_cast<double>(sx) + rx, static_cast<double>(sy) + ry, 0.0};
            const int vz = rand() % 3 + 3;
            p.vel = {ux, uy, static_cast<double>(vz)};
            vector_set_length(&p.vel, 0.1 + 0.01 * i);
            particles_add(&p);
        }
    }
}
