// Particles: explosions, clouds, fragments, blood, flames and smoke, kept in
// fixed arrays and driven by the battlefield once per frame (update, draw).
// The emitters are called by the gun, the impact handler and the units.
#pragma once
#include <SDL.h>
#include <cstdint>
#include "vector.h"

enum {
    PARTICLE_FREE = 0,
    PARTICLE_BURST = 1,
    PARTICLE_ANIMATED = 2,
    PARTICLE_BALLISTIC = 3,
    PARTICLE_LANDED = 4,
};

enum { SOURCE_FIRE = 2 };

constexpr int PARTICLE_LIMIT = 10000;
constexpr int SOURCE_LIMIT = 100;

struct Particle {
    int32_t kind;
    SDL_Surface* image;
    int32_t src_x, src_y;
    int32_t w, h;
    double frame_pos;
    int32_t frame;
    double frame_speed;
    double frame_count;
    double alpha;
    double fade;
    Vector pos;
    Vector vel;
    const Vector* wind;
    const Vector* gravity;
};

struct ParticleSource {
    int32_t kind;
    int32_t x, y;
    int32_t spread;
    int32_t life;
    double rate;
    double acc;
};

extern const Vector particle_wind;     // (-0.005, 0, 0) px/ms
extern const Vector particle_gravity;  // (0, 0, -0.001) px/ms^2

// Written only by this module.
extern Particle particles[PARTICLE_LIMIT];
extern int particle_count;
extern ParticleSource sources[SOURCE_LIMIT];
extern int source_count;

void particles_clear();
void particles_add(const Particle* p);
void particles_add_source(int32_t kind, int32_t x, int32_t y, int32_t spread, double rate, int32_t life);
void particles_update(int ms);
void particles_draw(SDL_Surface* surface, int ox, int oy);
// The same drawing through one SDL blit per particle, as particles_draw does
// it when the sheet or the target is not RGB565; the pixels are identical.
void particles_draw_sdl(SDL_Surface* surface, int ox, int oy);
// Test seam: how many particles the last particles_draw wrote directly.
extern int particles_drawn_direct;

void particles_emit_fire(int x, int y, int spread, int n);
void particles_explode_large(int x, int y);
void particles_explode_small(int x, int y);
void particles_gun_smoke(int x, int y, int n);
void particles_blood(int sx, int sy, int ix, int iy);

void vector_set_length(Vector* v, double length);
