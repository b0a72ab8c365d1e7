// Colour-keyed sprites (units, trees, the gun) drawn as SDL's clipping blit
// draws them, the pixels copied directly where both surfaces allow it; and
// the rectangle checks, SDL's clipping and the pixel offsets that every
// direct drawing path shares. Used by the battlefield, the units, the shots
// and the particles.
#pragma once
#include <SDL.h>
#include <cstdint>

// Same depth and masks, no palette: a pixel copies over unchanged.
bool sprite_same_format(const SDL_Surface* a, const SDL_Surface* b);
// The source rectangle (sx, sy, w, h) of src to (dx, dy) on dst.
void sprite_blit(SDL_Surface* src, int64_t sx, int64_t sy, int w, int h, SDL_Surface* dst, int64_t dx, int64_t dy);

// SDL_Rect holds 16-bit positions: a destination outside that range would
// wrap around onto the screen instead of being clipped away.
inline bool sprite_fits_rect(int64_t x, int64_t y) {
    return static_cast<uint64_t>(x) + 32768u <= UINT16_MAX && static_cast<uint64_t>(y) + 32768u <= UINT16_MAX;
}

// SDL's clipping blit of (sx, sy, w, h) of src to (dx, dy); a destination
// too far away to fit an SDL_Rect is off every surface and is skipped.
inline void sprite_blit_sdl(SDL_Surface* src, int sx, int sy, int w, int h, SDL_Surface* dst, int64_t dx,
                            int64_t dy) {
    if (!sprite_fits_rect(dx, dy) || !sprite_fits_rect(sx, sy)) return;
    if (w < 0 || h < 0 || w > UINT16_MAX || h > UINT16_MAX) return;
    SDL_Rect s{static_cast<Sint16>(sx), static_cast<Sint16>(sy), static_cast<Uint16>(w), static_cast<Uint16>(h)};
    SDL_Rect d{static_cast<Sint16>(dx), static_cast<Sint16>(dy), 0, 0};
    SDL_UpperBlit(src, &s, dst, &d);
}

// One blit's rectangles: source corner and size, destination corner. In 64
// bits, so that no surface size or corner near the int limits can overflow
// the clipping sums.
struct SpriteBlit {
    int64_t sx, sy, w, h, dx, dy;
};

// SDL_UpperBlit's clipping, for the direct drawing paths that must touch
// exactly the pixels SDL would: SDL keeps the destination corner in its
// rectangle's 16 bits, and so does this. False when nothing is left to draw;
// otherwise the result lies inside the source and the target's clip.
inline bool sprite_clip(const SDL_Surface* src, const SDL_Surface* dst, SpriteBlit* c) {
    int64_t sx = c->sx, sy = c->sy, w = c->w, h = c->h;
    Sint16 dx = static_cast<Sint16>(c->dx), dy = static_cast<Sint16>(c->dy);
    if (sx < 0) {
        w += sx;
        dx = static_cast<Sint16>(dx - sx);
        sx = 0;
    }
    if (src->w - sx < w) w = src->w - sx;
    if (sy < 0) {
        h += sy;
        dy = static_cast<Sint16>(dy - sy);
        sy = 0;
    }
    if (src->h - sy < h) h = src->h - sy;
    const SDL_Rect& clip = dst->clip_rect;
    int64_t d = clip.x - static_cast<int64_t>(dx);
    int64_t x = dx, y = dy;
    if (d > 0) {
        w -= d;
        x += d;
        sx += d;
    }
    d = x + w - clip.x - clip.w;
    if (d > 0) w -= d;
    d = clip.y - y;
    if (d > 0) {
        h -= d;
        y += d;
        sy += d;
    }
    d = y + h - clip.y - clip.h;
    if (d > 0) h -= d;
    if (w <= 0 || h <= 0) return false;
    *c = {sx, sy, w, h, x, y};
    return true;
}

// Byte offset of pixel (x, y) in rows of `pitch` bytes, in 64 bits: row
// times pitch overflows an int on a large enough surface.
inline int64_t sprite_offset(int64_t y, int64_t pitch, int64_t x, int64_t bytes_per_pixel) {
    return y * pitch + x * bytes_per_pixel;
}
