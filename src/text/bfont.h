// Bitmap fonts: a glyph strip with a marker row on top. Prepare a loaded
// image, draw, measure and centre text, and a small modal line editor.
// Text is handled as unsigned 8-bit codes.
#pragma once
#include <SDL.h>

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
// One key of the editor: backspace (8) or a code 32..127 edits text in place
// within max_len characters and returns true; any other code changes nothing.
bool EditText2(char* text, int max_len, int code);
// Edits text in place (buffer of at least max_len + 2 bytes) until Return.
void InputString2(SDL_Surface* target, BitmapFont* font, int x, int y, int max_len, char* text);
