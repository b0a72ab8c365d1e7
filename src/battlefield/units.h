// Soldiers, tanks and jeeps crossing the field in lanes: creation, motion,
// the blast test that scores hits, and drawing. Driven by the battlefield.
#pragma once
#include <SDL.h>
#include <cstdint>
#include "vector.h"

enum { UNIT_SOLDIER = 0, UNIT_TANK = 1, UNIT_JEEP = 2 };

constexpr int LANE_COUNT = 26;

struct Unit {
    int32_t type;
    int32_t alive;
    SDL_Surface* image;
    int32_t src_x, src_y;
    int32_t w, h;
    int32_t hit_dx, hit_dy;
    int32_t armour;
    double anim;
    double anim_speed;
    int32_t frame_count;
    int32_t row_offset;
    Vector pos;
    Vector target;
    Vector vel;
    double speed;
    int32_t timer;
    int32_t lane;
    Unit* next;
    Unit* prev;
};

extern Unit units_head;
extern Unit* units_tail;
extern int32_t lane_busy[LANE_COUNT];  // reset and tree-marked by bfield_init

void units_spawn_soldier(int lane, int dx, int y, int up);
void units_spawn_tank(int lane, int dx, int y, int k);
void units_spawn_jeep(int lane, int dx, int y, int k);
int units_find_lane(int vehicle);
void units_update(int ms);
void units_damage(int x, int y, int radius);
void units_draw(SDL_Surface* surface, int ox, int oy);
Unit* units_find_vehicle();
Unit* units_find_soldier();
void units_clear();

Unit* unit_create(int32_t type, SDL_Surface* image, int32_t src_x, int32_t src_y, int32_t w, int32_t h,
                  int32_t frame_count, double anim_speed, double speed, const Vector* start);
void units_append(Unit* u);
void unit_delete(Unit* u);
void unit_set_course(Unit* u, const Vector* target);
