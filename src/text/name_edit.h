// The name editor's edits, one key or one look at the buttons at a time,
// on a text in place; InputString2 runs them on the screen, the fuzzer and
// the tests on their own. Text is handled as unsigned 8-bit codes.
#pragma once
#include <SDL.h>

#include <cstdint>

// One key: backspace (8) or a code 32..126 edits text in place within
// max_len characters and returns true; any other code changes nothing.
bool name_edit_text(char* text, int max_len, int code);

// The buttons, for a player without a keyboard: stick up/down step the last
// character through 32..126 (held, repeating), right or A appends a copy of
// it ("A" on an empty text), left or B erases it, START or X signs. A button
// acts on its press, and only once every button has been seen released
// inside the editor. Start from a zero-filled record.
struct NameEditButtons {
    uint32_t held;        // buttons 0..15 at the last look
    bool armed;           // every button seen released since the editor began
    uint32_t repeat_bit;  // the stick direction that repeats, or 0
    Uint32 repeat_at;     // ticks of its next step
};
constexpr int NAME_EDIT_EDITED = 1, NAME_EDIT_SIGN = 2;
constexpr Uint32 NAME_EDIT_REPEAT_DELAY_MS = 300, NAME_EDIT_REPEAT_MS = 80;
// One look at the button word at ticks now: edits text in place within
// max_len; returns NAME_EDIT_EDITED and/or NAME_EDIT_SIGN, or 0.
int name_edit_buttons(NameEditButtons* state, uint32_t word, Uint32 now, char* text, int max_len);
