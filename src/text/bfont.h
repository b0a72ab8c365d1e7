// Bitmap fonts: a glyph strip with a marker row on top. Prepare a loaded
// image, draw, measure and centre text, and a small modal line editor.
// Text is handled as unsigned 8-bit codes.
#pragma once
#include <SDL.h>

#include <cstdint>

struct BitmapFont {
    SDL_Surface* surface;  // owned by the resource module
    int glyph_pos[512];
    int height;
};

void PrepareFont2(BitmapFont* font);
// Returns the pen column after the text: x + TextWidth2(font, text).
int PutString2(SDL_Surface* target, BitmapFont* font, int x, int y, const char* text);
int TextWidth2(BitmapFont* font, const char* text);
void CenteredString2(SDL_Surface* target, BitmapFont* font, int y, const char* text);
// One key of the editor: backspace (8) or a code 32..126 edits text in place
// within max_len characters and returns true; any other code changes nothing.
bool EditText2(char* text, int max_len, int code);
// The editor's buttons, for a player without a keyboard: stick up/down step
// the last character through 32..126 (held, repeating), right or A appends a
// copy of it ("A" on an empty text), left or B erases it, START or X signs.
// A button acts on its press, and only once every button has been seen
// released inside the editor. Start from a zero-filled record.
struct ButtonEdit2 {
    uint32_t held;        // buttons 0..15 at the last look
    bool armed;           // every button seen released since the editor began
    uint32_t repeat_bit;  // the stick direction that repeats, or 0
    Uint32 repeat_at;     // ticks of its next step
};
constexpr int BUTTONS2_EDITED = 1, BUTTONS2_SIGN = 2;
constexpr Uint32 BUTTONS2_REPEAT_DELAY_MS = 300, BUTTONS2_REPEAT_MS = 80;
// One look at the button word at ticks now: edits text in place within
// max_len; returns BUTTONS2_EDITED and/or BUTTONS2_SIGN, or 0.
int EditButtons2(ButtonEdit2* state, uint32_t word, Uint32 now, char* text, int max_len);
// Edits text in place (buffer of at least max_len + 2 bytes) until Return,
// START or X. A quit request also ends the editing, with the text as it
// stands, and is put back into SDL's queue for the caller to act on.
void InputString2(SDL_Surface* target, BitmapFont* font, int x, int y, int max_len, char* text);
