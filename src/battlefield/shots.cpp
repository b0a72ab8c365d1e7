#include "shots.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "../data/data.h"
#include "fieldmath.h"

Shot shots_head;
Shot* shots_tail = &shots_head;

namespace {

ShotImpactHandler impact_handler = nullptr;

void report_impossible(Shot* shot) {
    printf("impossible movement for ballistic projectile!\n");
    free(shot);
}

}  // namespace

void vector_to_screen(const Vector* v, int* sx, int* sy) {
    *sx = fieldmath_trunc(v->x);
    *sy = fieldmath_clamp(static_cast<int64_t>(fieldmath_trunc(v->y)) - (fieldmath_trunc(v->z) >> 1));
}

void shot_create(int32_t type, SDL_Surface* image, int32_t src_x, int32_t src_y, int32_t w, int32_t h,
                 const Vector* start, const Vector* target, double elevation, double speed) {
    Shot* shot = static_cast<Shot*>(calloc(1, sizeof(Shot)));
    if (!shot) {
        printf("out of memory\n");
        return;
    }
    shot->type = type;
    shot->image = image ? image : img_shots;
    shot->src_x = src_x;
    shot->src_y = src_y;
    shot->w = w;
    shot->h = h;
    shot->shadow = 1;

    // The game's own degree constant, not pi: the arcs depend on it.
    const double a = elevation * 3.14 / 180.0;
    shot->pos = *start;
    shot->target = *target;
    const double dx = target->x - start->x;
    const double dy = target->y - start->y;
    const double dist = std::sqrt(dx * dx + dy * dy);
    const double dz = target->z - start->z;

    if (speed == 0.0) {
        // Straight above or below the start no elevation reaches the target:
        // the solved speed would be 0 with no direction over the ground.
        if (dist == 0.0) {
            report_impossible(shot);
            return;
        }
        const double q = -0.0005 / (dz - dist * std::tan(a));
        if (q < 0) {
            report_impossible(shot);
            return;
        }
        speed = dist * std::sqrt(q) / std::cos(a);
        shot->exact = 1;
    }

    const double vz = dist * std::tan(a);
    const double n = std::sqrt(dx * dx + dy * dy + vz * vz);
    shot->vel = {speed * dx / n, speed * dy / n, speed * vz / n};
    // A line through the target parallel to the arc's plane, or an
    // elevation whose tangent runs away, leaves no usable flight.
    if (!std::isfinite(shot->vel.x) || !std::isfinite(shot->vel.y) || !std::isfinite(shot->vel.z)) {
        report_impossible(shot);
        return;
    }

    shot->prev = shots_tail;
    shots_tail->next = shot;
    shots_tail = shot;
}

void shots_update(int ms) {
    Shot* shot = shots_head.next;
    while (shot) {
        shot->pos.x += shot->vel.x * ms;
        shot->pos.y += shot->vel.y * ms;
        // 1-ms steps: the height after a flight time must not depend on how
        // the frames split it.
        for (int t = 0; t < ms; t++) {
            shot->pos.z += shot->vel.z;
            shot->vel.z += shot_gravity;
        }
        if (shot->vel.z < 0 && shot->pos.z <= shot->target.z) {
            shot->pos.z = shot->target.z;
            if (impact_handler) impact_handler(shot);
            Shot* next = shot->next;
            shot_delete(shot);
            shot = next;
            continue;
        }
        shot = shot->next;
    }
}

void shots_draw(SDL_Surface* surface, int ox, int oy) {
    for (Shot* shot = shots_head.next; shot; shot = shot->next) {
        if (!shot->image) continue;
        int sx, sy;
        vector_to_screen(&shot->pos, &sx, &sy);
        SDL_SetAlpha(shot->image, 0, 0);
        fieldmath_blit(shot->image, shot->src_x, shot->src_y, shot->w, shot->h, surface,
                       static_cast<int64_t>(sx) - (shot->w >> 1) - ox, static_cast<int64_t>(sy) - (shot->h >> 1) - oy);
        if (shot->shadow == 1) {
            SDL_SetAlpha(shot->image, SDL_SRCALPHA, 128);
            const int64_t x = static_cast<int64_t>(fieldmath_trunc(shot->pos.x - (shot->w >> 1))) +
                              (fieldmath_trunc(shot->pos.z) >> 3) - ox;
            const int64_t y = static_cast<int64_t>(fieldmath_trunc(shot->pos.y - (shot->h >> 1))) - oy;
            fieldmath_blit(shot->image, shot->src_x, fieldmath_clamp(static_cast<int64_t>(shot->src_y) + shot->h),
                           shot->w, shot->h, surface, x, y);
        }
    }
}

void shot_delete(Shot* shot) {
    if (!shot || shot == &shots_head) return;
    shot->prev->next = shot->next;
    if (shot->next)
        shot->next->prev = shot->prev;
    else
        shots_tail = shot->prev;
    free(shot);
}

void shots_clear() {
    while (shots_head.next) shot_delete(shots_head.next);
}

void shots_set_impact_handler(ShotImpactHandler fn) {
    impact_handler = fn;
}
