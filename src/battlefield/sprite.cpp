#include "sprite.h"

bool sprite_same_format(const SDL_Surface* a, const SDL_Surface* b) {
    const SDL_PixelFormat* f = a->format;
    const SDL_PixelFormat* g = b->format;
    return f->BitsPerPixel == g->BitsPerPixel && f->BytesPerPixel == g->BytesPerPixel && !f->palette &&
           !g->palette && f->Rmask == g->Rmask && f->Gmask == g->Gmask && f->Bmask == g->Bmask &&
           f->Amask == g->Amask;
}

namespace {

// A sheet and a target between which SDL's colour-keyed blit is a plain
// copy of every pixel that is not the key.
bool plain_keyed_pair(const SDL_Surface* src, const SDL_Surface* dst) {
    const Uint32 special = SDL_SRCALPHA | SDL_RLEACCEL | SDL_HWSURFACE | SDL_HWACCEL;
    return src && dst && src != dst && (src->flags & SDL_SRCCOLORKEY) && !(src->flags & special) &&
           !(dst->flags & (SDL_HWSURFACE | SDL_HWACCEL)) && src->format->BytesPerPixel == 2 &&
           src->format->Amask == 0 && !src->locked && !dst->locked && !SDL_MUSTLOCK(src) && !SDL_MUSTLOCK(dst) &&
           src->pixels && dst->pixels && sprite_same_format(src, dst);
}

// Every pixel but the key. Written as a select on every target pixel (the
// key's keep their own value) over rows that cannot overlap, the loop is one
// the compiler turns into vector code where the CPU has it.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("vect-cost-model=dynamic")))
#endif
void copy_keyed_row(const Uint16* __restrict from, Uint16* __restrict to, int n, Uint16 key) {
    for (int c = 0; c < n; c++) {
        const Uint16 v = from[c];
        to[c] = v != key ? v : to[c];
    }
}

}  // namespace

// One SDL blit per sprite costs more in SDL's set-up than the few hundred
// pixels of a unit or a tree; between plain 16-bit surfaces of one format
// the same pixels are copied here, clipped as SDL_UpperBlit clips.
void sprite_blit(SDL_Surface* src, int64_t sx, int64_t sy, int w, int h, SDL_Surface* dst, int64_t dx, int64_t dy) {
    if (!sprite_fits_rect(dx, dy) || !sprite_fits_rect(sx, sy)) return;
    if (w < 0 || h < 0 || w > UINT16_MAX || h > UINT16_MAX) return;
    if (!plain_keyed_pair(src, dst)) {
        sprite_blit_sdl(src, static_cast<int>(sx), static_cast<int>(sy), w, h, dst, dx, dy);
        return;
    }
    SpriteBlit blit{sx, sy, w, h, dx, dy};
    if (!sprite_clip(src, dst, &blit)) return;
    const Uint32 key = src->format->colorkey;
    const Uint8* from = static_cast<const Uint8*>(src->pixels) + sprite_offset(blit.sy, src->pitch, blit.sx, 2);
    Uint8* to = static_cast<Uint8*>(dst->pixels) + sprite_offset(blit.dy, dst->pitch, blit.dx, 2);
    const int cw = static_cast<int>(blit.w);
    for (int64_t r = 0; r < blit.h; r++, from += src->pitch, to += dst->pitch)
        copy_keyed_row(reinterpret_cast<const Uint16*>(from), reinterpret_cast<Uint16*>(to), cw,
                       static_cast<Uint16>(key));
}
