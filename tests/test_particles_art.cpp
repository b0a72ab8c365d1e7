// The game's own particle sheet on the display's format: explosions, smoke,
// fire and blood drawn by particles_draw come out exactly as SDL's blits
// draw them, and take the direct way.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <cstring>

#include "battlefield/particles.h"
#include "support.h"

namespace {

TEST(ParticlesArt, BattleEffectsMatchSdlPixelForPixel) {
    SKIP_UNLESS_CLASSIC_SDL(test_support::ALPHA_BLITS);
    test_support::load_resources();
    ASSERT_NE(img_particles, nullptr);
    particles_clear();
    srand(2024);
    // Effects all over the field and past its edges, at every age.
    for (int round = 0; round < 40; round++) {
        const int x = rand() % 700 - 30, y = rand() % 540 - 30;
        switch (round % 4) {
            case 0: particles_explode_large(x, y); break;
            case 1: particles_explode_small(x, y); break;
            case 2: particles_gun_smoke(x, y, 30); break;
            case 3: particles_blood(x, y, x - 3, y + 4); break;
        }
        particles_emit_fire(rand() % 640, rand() % 480, 5, 10);
        particles_update(37);
    }
    ASSERT_GT(particle_count, 3000);

    SDL_Surface* by_sdl = SDL_DisplayFormat(background);
    SDL_Surface* direct = SDL_DisplayFormat(background);
    ASSERT_TRUE(by_sdl && direct);
    particles_draw_sdl(by_sdl, 0, 0);
    particles_draw(direct, 0, 0);
    EXPECT_EQ(particles_drawn_direct, particle_count);
    int differing = 0;
    for (int y = 0; y < by_sdl->h; y++)
        differing += memcmp(static_cast<Uint8*>(by_sdl->pixels) + y * by_sdl->pitch,
                            static_cast<Uint8*>(direct->pixels) + y * direct->pitch, by_sdl->w * 2) != 0;
    EXPECT_EQ(differing, 0) << "rows differ";
    SDL_FreeSurface(by_sdl);
    SDL_FreeSurface(direct);
    particles_clear();
}

}  // namespace
