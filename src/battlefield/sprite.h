// Colour-keyed sprites (units, trees, the gun) drawn as SDL's clipping blit
// draws them, the pixels copied directly where both surfaces allow it. Used
// by the battlefield and the units.
#pragma once
#include <SDL.h>
#include <cstdint>

// Same depth and masks, no palette: a pixel copies over unchanged.
bool sprite_same_format(const SDL_Surface* a, const SDL_Surface* b);
// The source rectangle (sx, sy, w, h) of src to (dx, dy) on dst.
void sprite_blit(SDL_Surface* src, int64_t sx, int64_t sy, int w, int h, SDL_Surface* dst, int64_t dx, int64_t dy);
