// The battlefield: one static state record with the gun, the trees and the
// spawn timers; set up, emptied, advanced and drawn by the shell every frame.
// Also the gun, its automatic gunner and the grenade impact handler.
#pragma once
#include <SDL.h>
#include <cstdint>
#include "vector.h"

struct Shot;

constexpr int TREE_LIMIT = 50;
constexpr int GUN_FRAMES = 9;

struct Tree {
    SDL_Surface* image;
    int32_t src_x, src_y;
    int32_t x, y;
    int32_t w, h;
    int32_t hit_dx, hit_dy;
    int32_t burn_timer;
    int32_t burnt;
};

struct Battlefield {
    Vector gun_pos;
    Vector gun_offset;
    int32_t gun_frame;
    int32_t gun_frame_x;
    Tree trees[TREE_LIMIT];
    int32_t tree_count;
    int32_t gun_delay;
    int32_t demo_mode;
    int32_t gunner_delay;
    int32_t gunner_burst;
    int32_t soldier_delay;
    int32_t tank_delay;
    int32_t jeep_delay;
    int32_t soldier_delay_min, soldier_delay_max;
    int32_t tank_delay_min, tank_delay_max;
    int32_t jeep_delay_min, jeep_delay_max;
    int32_t soldier_group_min, soldier_group_max;
};

// The one field; written only by this module and the units' spawn schedule.
extern Battlefield bfield;

extern const Vector gun_muzzle[GUN_FRAMES];

// Bench seam: when set, called as each stage of bfield_update and
// bfield_draw begins and once after the last, so the pieces of a real
// frame can be timed where they run.
enum BfieldStage {
    BFIELD_SPAWN,
    BFIELD_UNITS,
    BFIELD_SHOTS,
    BFIELD_PARTICLES,
    BFIELD_GUN,
    BFIELD_UPDATED,
    BFIELD_DRAW_BACKGROUND,
    BFIELD_DRAW_UNITS,
    BFIELD_DRAW_SCENERY,
    BFIELD_DRAW_PARTICLES,
    BFIELD_DRAW_SHOTS,
    BFIELD_DRAWN,
    BFIELD_STAGES
};
extern void (*bfield_stage_hook)(int stage);

void bfield_init(int mode, const Vector* base, const Vector* offset);
void bfield_finalize();
void bfield_update(int ms);
void bfield_draw(SDL_Surface* surface, int unused_x, int unused_y);

void bfield_update_gun_dir(int x, int y);
int bfield_gun_is_ready();
void bfield_fire_gun(int kind, const Vector* target, double elevation, double speed);
void bfield_reload_gun();
void bfield_draw_gun(SDL_Surface* surface);
void bfield_run_gunner(int ms);

void bfield_shot_impact(Shot* shot);
void bfield_ignite_trees(int32_t x, int32_t y, int32_t radius);
