// Grenades in flight: launched on a ballistic arc (speed solved for the
// target when none is given), moved in 1-ms height steps, handed to the
// impact handler when they come down, drawn with their shadows.
#pragma once
#include <SDL.h>
#include <cstdint>
#include "vector.h"

enum { SHOT_SMALL = 1, SHOT_LARGE = 2 };

struct Shot {
    int32_t type;
    SDL_Surface* image;
    int32_t src_x, src_y;
    int32_t w, h;
    int32_t shadow;
    Vector pos;
    Vector target;
    Vector vel;
    int32_t exact;
    Shot* next;
    Shot* prev;
};

constexpr double shot_gravity = -0.001;

// The list: shots_head.next is the first shot; shots_tail the last record.
extern Shot shots_head;
extern Shot* shots_tail;

typedef void (*ShotImpactHandler)(Shot* shot);

void shot_create(int32_t type, SDL_Surface* image, int32_t src_x, int32_t src_y, int32_t w, int32_t h,
                 const Vector* start, const Vector* target, double elevation, double speed);
void shots_update(int ms);
void shots_draw(SDL_Surface* surface, int ox, int oy);
// The same drawing with the sheet's own alpha switched off and on around
// every shadow; shots_draw gives identical pixels without re-mapping the blits.
void shots_draw_sdl(SDL_Surface* surface, int ox, int oy);
void shots_clear();
// Frees the shadows' view of the shot sheet; the first view made hands it
// to data_on_delete, so that data_delete calls it before it frees the
// sheets. The next shots_draw makes a new one.
void shots_release_shadow_view();
void shots_set_impact_handler(ShotImpactHandler fn);
void shot_delete(Shot* shot);

// (trunc(x), trunc(y) - (trunc(z) >> 1)); safe for any finite or huge value.
void vector_to_screen(const Vector* v, int* sx, int* sy);
