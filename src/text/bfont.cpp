// Bitmap fonts from a glyph strip with a marker row, and the name editor.
#include "text/bfont.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gp2x_joystick/gp2x_joystick.h"

namespace {

constexpr int POS_LIMIT = 512;   // 256 marker runs
constexpr int FIRST_GLYPH = 33;  // '!'
constexpr int BLINK_MS = 500;
// The stick and the buttons; the word's upper half is port D, which the game
// leaves alone.
constexpr uint32_t BUTTON_BITS = 0xFFFF;
constexpr unsigned char FIRST_CODE = 32, LAST_CODE = 126;

void report_font_error(const char* what) {
    printf("FONT ERROR: %s in GetPixel. Please report this to the kestrin developers.\n", what);
}

Uint32 GetPixel(SDL_Surface* surface, int x, int y) {
    if (x < 0) {
        report_font_error("x too small");
        return 0;
    }
    if (x >= surface->w) {
        report_font_error("x too big");
        return 0;
    }
    // Rows are checked as well: a surface with no rows has no bottom-left
    // pixel to read the colour key from.
    if (y < 0 || y >= surface->h) {
        report_font_error("y out of range");
        return 0;
    }
    const SDL_PixelFormat* fmt = surface->format;
    const int bpp = fmt->BytesPerPixel;
    const Uint8* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * bpp;
    switch (bpp) {
        case 1:
            return *p;
        case 2: {
            Uint16 v;
            memcpy(&v, p, sizeof v);
            return v;
        }
        case 3:
            return SDL_MapRGB(surface->format, p[fmt->Rshift / 8], p[fmt->Gshift / 8], p[fmt->Bshift / 8]);
        case 4: {
            Uint32 v;
            memcpy(&v, p, sizeof v);
            return v;
        }
        default:
            return static_cast<Uint32>(-1);
    }
}

// Glyph k exists only when marker run k + 1 was found. A run after the first
// can never start at column 0, so its start entry is non-zero exactly then;
// this also keeps a last run without a closing run from giving a negative
// advance.
bool has_glyph(const BitmapFont* font, int k) {
    return k >= 0 && 2 * k + 3 < POS_LIMIT && font->glyph_pos[2 * k + 2] > 0;
}

// Pen movement of one character, and the glyph index to draw (-1: none).
int advance_of(const BitmapFont* font, unsigned char c, int* glyph) {
    *glyph = -1;
    if (c == ' ') return has_glyph(font, 0) ? font->glyph_pos[2] - font->glyph_pos[1] : 0;
    const int k = c - FIRST_GLYPH;
    if (!has_glyph(font, k)) return 0;
    *glyph = k;
    return font->glyph_pos[2 * k + 2] - font->glyph_pos[2 * k + 1];
}

// The part of the strip rectangle that lies on the target, for updates.
SDL_Rect on_target(SDL_Surface* target, int y, int h) {
    int top = y < 0 ? 0 : y;
    int bottom = y + h > target->h ? target->h : y + h;
    if (bottom < top) bottom = top;
    SDL_Rect r;
    r.x = 0;
    r.y = static_cast<Sint16>(top);
    r.w = static_cast<Uint16>(target->w);
    r.h = static_cast<Uint16>(bottom - top);
    return r;
}

// The next (dir > 0) or previous code of 32..126, wrapping. A code outside
// the range (the editor types none, but the text handed in may hold one)
// steps to its first code going up and to its last going down.
unsigned char step_code(unsigned char c, int dir) {
    if (dir > 0) return c < FIRST_CODE || c >= LAST_CODE ? FIRST_CODE : static_cast<unsigned char>(c + 1);
    return c <= FIRST_CODE || c > LAST_CODE ? LAST_CODE : static_cast<unsigned char>(c - 1);
}

// Steps the last character; false on an empty text.
bool step_last(char* text, uint32_t direction) {
    const size_t len = strlen(text);
    if (len == 0) return false;
    unsigned char* last = reinterpret_cast<unsigned char*>(text) + len - 1;
    *last = step_code(*last, direction == GP2X_UP ? 1 : -1);
    return true;
}

// Ticks wrap after 49 days; the difference still orders them.
bool reached(Uint32 now, Uint32 when) {
    return static_cast<Sint32>(now - when) >= 0;
}

}  // namespace

void PrepareFont2(BitmapFont* font) {
    SDL_Surface* s = font->surface;
    if (!s) {
        printf("The font has not been loaded!\n");
        exit(1);
    }
    memset(font->glyph_pos, 0, sizeof font->glyph_pos);
    const bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
    const bool readable = !SDL_MUSTLOCK(s) || locked;
    const Uint32 marker = SDL_MapRGB(s->format, 255, 0, 255);
    Uint32 key = 0;
    // A surface without rows has no marker row and no bottom-left pixel.
    if (readable && s->h > 0) {
        int i = 0;
        for (int c = 0; c < s->w; ++c) {
            if (GetPixel(s, c, 0) != marker) continue;
            const int start = c;
            while (c < s->w - 1 && GetPixel(s, c, 0) == marker) ++c;
            // Runs past the 256th have no room in the table.
            if (i < POS_LIMIT) {
                font->glyph_pos[i] = start;
                font->glyph_pos[i + 1] = c;
                i += 2;
            }
        }
        // Read while still locked: an accelerated surface's pixels are only
        // valid between lock and unlock.
        if (s->w > 0) key = GetPixel(s, 0, s->h - 1);
    }
    if (locked) SDL_UnlockSurface(s);
    font->height = s->h;
    SDL_SetColorKey(s, SDL_SRCCOLORKEY, key);
}

int PutString2(SDL_Surface* target, BitmapFont* font, int x, int y, const char* text) {
    const int* pos = font->glyph_pos;
    int pen = x;
    for (const unsigned char* t = reinterpret_cast<const unsigned char*>(text); *t; ++t) {
        int k;
        const int advance = advance_of(font, *t, &k);
        if (k >= 0) {
            const int p0 = pos[2 * k], p1 = pos[2 * k + 1], p2 = pos[2 * k + 2], p3 = pos[2 * k + 3];
            const int src_x = (p0 + p1) / 2;
            const int src_w = (p2 + p3) / 2 - src_x;
            // The glyph is cut from the middle of the run before it, so it
            // starts half that run's width left of the pen.
            const int dst_x = static_cast<int>(static_cast<float>(pen) - static_cast<float>(p1 - p0) / 2.0f);
            // Beyond SDL's 16-bit rectangle coordinates a glyph is off every surface.
            if (dst_x >= -32768 && dst_x <= 32767 && y >= -32768 && y <= 32767) {
                SDL_Rect src{static_cast<Sint16>(src_x), 1, static_cast<Uint16>(src_w),
                             static_cast<Uint16>(font->height - 1)};
                SDL_Rect dst{static_cast<Sint16>(dst_x), static_cast<Sint16>(y), src.w, src.h};
                SDL_UpperBlit(font->surface, &src, target, &dst);
            }
        }
        pen += advance;
    }
    return pen;
}

int TextWidth2(BitmapFont* font, const char* text) {
    int width = 0;
    for (const unsigned char* t = reinterpret_cast<const unsigned char*>(text); *t; ++t) {
        int k;
        width += advance_of(font, *t, &k);
    }
    return width;
}

void CenteredString2(SDL_Surface* target, BitmapFont* font, int y, const char* text) {
    PutString2(target, font, target->w / 2 - TextWidth2(font, text) / 2, y, text);
}

bool EditText2(char* text, int max_len, int code) {
    // 127 is Delete, no character: it would end up in the chart unseen.
    if (code != 8 && (code < FIRST_CODE || code > LAST_CODE)) return false;
    if (max_len < 0) max_len = 0;
    size_t len = strlen(text);
    if (code == 8) {
        if (len > 0) text[--len] = '\0';
    } else if (len < static_cast<size_t>(max_len)) {
        // A text already at max_len would lose the character to the cut
        // anyway; not writing it keeps within the buffer.
        text[len++] = static_cast<char>(code);
        text[len] = '\0';
    }
    if (len > static_cast<size_t>(max_len)) text[max_len] = '\0';
    return true;
}

int EditButtons2(ButtonEdit2* state, uint32_t word, Uint32 now, char* text, int max_len) {
    word &= BUTTON_BITS;
    // A button still held from the game (X fires there) must not sign at
    // once: nothing counts until the player has let go of everything.
    if (!state->armed) {
        state->armed = word == 0;
        state->held = word;
        return 0;
    }
    const uint32_t pressed = word & ~state->held;
    state->held = word;
    if (max_len < 0) max_len = 0;
    const size_t limit = static_cast<size_t>(max_len);
    size_t len = strlen(text);
    int result = 0;
    if (pressed & (GP2X_LEFT | GP2X_B)) {
        if (len > 0) {
            text[--len] = '\0';
            result |= BUTTONS2_EDITED;
        }
    }
    if (pressed & (GP2X_RIGHT | GP2X_A)) {
        if (len < limit) {
            text[len] = len > 0 ? text[len - 1] : 'A';
            text[++len] = '\0';
            result |= BUTTONS2_EDITED;
        }
    }
    // A text handed in longer than allowed is cut, as a typed key cuts it.
    if (len > limit && pressed) {
        text[limit] = '\0';
        len = limit;
        result |= BUTTONS2_EDITED;
    }
    const uint32_t stick = pressed & (GP2X_UP | GP2X_DOWN);
    if (stick) {
        // The newest press steps and repeats; both at once count as up.
        state->repeat_bit = stick & GP2X_UP ? GP2X_UP : GP2X_DOWN;
        state->repeat_at = now + BUTTONS2_REPEAT_DELAY_MS;
        if (step_last(text, state->repeat_bit)) result |= BUTTONS2_EDITED;
    } else if (state->repeat_bit && (word & state->repeat_bit)) {
        if (reached(now, state->repeat_at)) {
            if (step_last(text, state->repeat_bit)) result |= BUTTONS2_EDITED;
            // After a stall the repeat goes on at its pace, with no burst
            // of steps to catch up.
            state->repeat_at += BUTTONS2_REPEAT_MS;
            if (reached(now, state->repeat_at)) state->repeat_at = now + BUTTONS2_REPEAT_MS;
        }
    } else {
        state->repeat_bit = 0;
    }
    if (pressed & (GP2X_START | GP2X_X)) result |= BUTTONS2_SIGN;
    return result;
}

void InputString2(SDL_Surface* target, BitmapFont* font, int x, int y, int max_len, char* text) {
    if (max_len < 0) max_len = 0;
    const SDL_PixelFormat* fmt = target->format;
    // Without the strip the editor still works; it only cannot wipe what it
    // drew before each redraw.
    SDL_Surface* strip = SDL_CreateRGBSurface(target->flags, target->w, font->height, fmt->BitsPerPixel,
                                              fmt->Rmask, fmt->Gmask, fmt->Bmask, 0);
    SDL_Rect area{0, static_cast<Sint16>(y), static_cast<Uint16>(target->w),
                  static_cast<Uint16>(font->height)};
    SDL_Rect shown = on_target(target, y, font->height);
    if (strip) {
        SDL_Rect from = area;
        SDL_BlitSurface(target, &from, strip, nullptr);
    }
    auto restore = [&] {
        if (!strip) return;
        SDL_Rect to = area;
        SDL_BlitSurface(strip, nullptr, target, &to);
    };
    auto show = [&] { gp2x_update_rects(target, 1, &shown); };

    CenteredString2(target, font, y, text);
    show();
    const int unicode_before = SDL_EnableUNICODE(1);

    Uint32 blink_deadline = SDL_GetTicks();
    bool cursor_on = false;
    int last_key = -1;
    SDL_Event event;
    memset(&event, 0, sizeof event);
    event.type = SDL_NOEVENT;
    // A key-down that arrived while waiting is handled in the next turn
    // instead of being overwritten by the poll, so overlapping key strokes
    // of a quick typist are all taken; so is a quit request.
    bool pending = false;
    ButtonEdit2 buttons{};
    auto redraw = [&] {
        restore();
        CenteredString2(target, font, y, text);
        show();
    };
    for (;;) {
        // Closing the window signs the name as it stands; the caller finds
        // the quit recorded (gp2x_quit_requested).
        if (event.type == SDL_QUIT) break;
        if (event.type == SDL_KEYDOWN) {
            last_key = event.key.keysym.unicode;
            pending = false;
            if (EditText2(text, max_len, last_key)) {
                redraw();
                gp2x_wait_event(&event);
                pending = event.type == SDL_KEYDOWN || event.type == SDL_QUIT;
            }
        }
        if (SDL_GetTicks() > blink_deadline) {
            blink_deadline = SDL_GetTicks() + BLINK_MS;
            cursor_on = !cursor_on;
            if (cursor_on) {
                PutString2(target, font, x + TextWidth2(font, text) / 2, y, "|");
            } else {
                restore();
                CenteredString2(target, font, y, text);
            }
            show();
        }
        SDL_Delay(1);
        // A quit that found SDL's queue full was only recorded: once the
        // queue is drained, the record ends the editing as the event would.
        if (!pending && !gp2x_poll_event(&event) && gp2x_quit_requested()) event.type = SDL_QUIT;
        // The polls above keep the desktop's key array and pad current.
        const int acted = EditButtons2(&buttons, gp2x_editor_buttons(), SDL_GetTicks(), text, max_len);
        if (acted & BUTTONS2_EDITED) redraw();
        if (last_key == 13 || (acted & BUTTONS2_SIGN)) break;
    }
    if (strip) SDL_FreeSurface(strip);
    SDL_EnableUNICODE(unicode_before);
}
