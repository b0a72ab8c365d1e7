// Fuzzes font preparation and text drawing: any small image, any marker
// rows, any bytes of text. Input: width, height, text length, then the
// 16-bit pixels, then the text.
#include <SDL.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>

#include "text/bfont.h"

static SDL_Surface* target;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!freopen("/dev/null", "w", stdout)) abort();
    target = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 48, 16, 0xF800, 0x07E0, 0x001F, 0);
    if (!target) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    int w = 1 + data[0] % 96;
    int h = 1 + data[1] % 24;
    size_t text_len = data[2];
    int pen_x = data[0] % 64 - 16;
    int pen_y = data[1] % 48 - 16;
    data += 3;
    size -= 3;

    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
    if (!s) abort();
    size_t pixel_bytes = static_cast<size_t>(w) * h * 2;
    for (int y = 0; y < h; y++) {
        Uint16* row = reinterpret_cast<Uint16*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; x++) {
            size_t i = (static_cast<size_t>(y) * w + x) * 2;
            row[x] = i + 1 < size ? static_cast<Uint16>(data[i] | data[i + 1] << 8) : 0;
        }
    }
    size_t used = pixel_bytes < size ? pixel_bytes : size;
    std::string text(reinterpret_cast<const char*>(data + used), std::min(text_len, size - used));

    BitmapFont* font = static_cast<BitmapFont*>(calloc(1, sizeof(BitmapFont)));
    font->surface = s;
    PrepareFont2(font);
    int width = TextWidth2(font, text.c_str());
    // The pen moves by exactly the measured width, whatever the bytes.
    int end = PutString2(target, font, pen_x, pen_y, text.c_str());
    if (end - pen_x != width) __builtin_trap();
    CenteredString2(target, font, pen_y, text.c_str());
    SDL_FreeSurface(s);
    free(font);
    return 0;
}
