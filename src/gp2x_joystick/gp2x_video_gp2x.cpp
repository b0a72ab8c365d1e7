// The console's video: the game draws on the display surface itself, and
// SDL's own flip and update show it as the game wants.
#include "gp2x_seams.h"

SDL_Surface* gp2x_open_display(int w, int h, int bpp, Uint32 flags) {
    if (!SDL_SetVideoMode(w, h, bpp, flags)) return nullptr;
    return SDL_GetVideoSurface();
}

void gp2x_flip(SDL_Surface* surface) {
    SDL_Flip(surface);
}

void gp2x_update_rects(SDL_Surface* surface, int n, SDL_Rect* rects) {
    SDL_UpdateRects(surface, n, rects);
}

GP2XPresentation gp2x_presentation() {
    return {1, 0, 0};
}
