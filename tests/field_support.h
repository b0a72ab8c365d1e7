// Fixture art for the battlefield tests: plain-coloured stand-ins for the
// sheets the field draws from (every frame of the gun its own colour), fake
// samples whose plays are recorded, and a fresh field per test.
#pragma once
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdint>
#include <vector>

#include "battlefield/bfield.h"
#include "battlefield/particles.h"
#include "battlefield/shots.h"
#include "battlefield/units.h"
#include "data/data.h"
#include "main/kestrin.h"
#include "support.h"

namespace field_support {

constexpr int GUN_W = 20, GUN_H = 40, CURSOR_W = 16;

inline SDL_Surface* make_surface(int w, int h) {
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
}

inline Uint16 rgb(int r, int g, int b) {
    return static_cast<Uint16>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

inline void fill(SDL_Surface* s, int x, int y, int w, int h, Uint16 colour) {
    SDL_Rect r = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w), static_cast<Uint16>(h)};
    SDL_FillRect(s, &r, colour);
}

inline Uint16 pixel(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<Uint16*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
}

// Colours of the stand-in art.
const Uint16 GROUND = rgb(40, 120, 40);
const Uint16 UNIT = rgb(200, 200, 0);
const Uint16 LIVING_TREE = rgb(0, 255, 0);
const Uint16 BURNT_TREE = rgb(90, 60, 30);
const Uint16 CRATER = rgb(255, 0, 255);
inline Uint16 gun_colour(int frame) { return rgb(20 * frame + 40, 0, 255 - 20 * frame); }

// Silent stand-in samples: the recorder tells them apart by address.
inline Uint8 silence[64];
inline Mix_Chunk chunks[9];
inline std::vector<Mix_Chunk*> played;
inline void record_play(Mix_Chunk* c) { played.push_back(c); }

inline void install_art() {
    test_support::open_display(true);
    if (!img_ground) {
        img_ground = make_surface(640, 480);
        fill(img_ground, 0, 0, 640, 480, GROUND);
        background = make_surface(640, 480);
        img_units = make_surface(60, 150);
        fill(img_units, 0, 0, 60, 150, UNIT);
        img_trees = make_surface(38, 46);
        fill(img_trees, 0, 0, 38, 23, LIVING_TREE);
        fill(img_trees, 0, 23, 38, 23, BURNT_TREE);
        img_gun = make_surface(9 * GUN_W, GUN_H);
        for (int k = 0; k < 9; k++) fill(img_gun, k * GUN_W, 0, GUN_W, GUN_H, gun_colour(k));
        gun_w = GUN_W;
        gun_h = GUN_H;
        img_crater = make_surface(20, 16);
        fill(img_crater, 0, 0, 20, 16, CRATER);
        img_small_crater = make_surface(10, 8);
        fill(img_small_crater, 0, 0, 10, 8, CRATER);
        img_shots = make_surface(10, 12);
        fill(img_shots, 0, 0, 10, 12, rgb(255, 255, 255));
        img_particles = make_surface(48, 36);
        fill(img_particles, 0, 0, 48, 36, rgb(255, 128, 0));
        cursor_w = CURSOR_W;
        Mix_Chunk** wavs[] = {&wav_expl1, &wav_expl2, &wav_expl3, &wav_autocannon, &wav_gunfire,
                              &wav_scream1, &wav_scream2, &wav_click, &wav_highlight};
        for (int i = 0; i < 9; i++) {
            chunks[i] = Mix_Chunk{0, silence, sizeof silence, 0};
            *wavs[i] = &chunks[i];
        }
    }
    data_play_hook = record_play;
    played.clear();
}

inline int count_units(int type) {
    int n = 0;
    for (Unit* u = units_head.next; u; u = u->next) n += u->type == type;
    return n;
}

inline int count_shots() {
    int n = 0;
    for (Shot* s = shots_head.next; s; s = s->next) n++;
    return n;
}

inline int count_played(Mix_Chunk* c) {
    int n = 0;
    for (Mix_Chunk* p : played) n += p == c;
    return n;
}

// A field of the given mode with the shell's gun, emptied of everything the
// previous test left, the units' spawns kept out of the way unless asked for.
class Field : public ::testing::Test {
protected:
    void SetUp() override {
        install_art();
        bfield_finalize();
        srand(1);
        bfield_init(mode(), &gun_base, &gun_img_offset);
        player_score = 0;
        player_ammo = 36;
        audio_on = 1;
        cursor_x_offset = CURSOR_W;
        played.clear();
    }
    void TearDown() override { bfield_finalize(); }
    virtual int mode() { return 1; }

    // Keeps the schedule from spawning during the next `ms` of updates.
    static void hold_spawns(int ms) {
        bfield.soldier_delay = bfield.tank_delay = bfield.jeep_delay = ms + 1;
    }
};

class DemoField : public Field {
protected:
    int mode() override { return 0; }
};

}  // namespace field_support
