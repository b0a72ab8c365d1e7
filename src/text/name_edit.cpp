// The name editor's keys and buttons.
#include "text/name_edit.h"

#include <cstring>

#include "gp2x_joystick/gp2x_joystick.h"

namespace {

// The stick and the buttons; the word's upper half is port D, which the game
// leaves alone.
constexpr uint32_t BUTTON_BITS = 0xFFFF;
constexpr unsigned char FIRST_CODE = 32, LAST_CODE = 126;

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

bool name_edit_text(char* text, int max_len, int code) {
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

int name_edit_buttons(NameEditButtons* state, uint32_t word, Uint32 now, char* text, int max_len) {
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
            result |= NAME_EDIT_EDITED;
        }
    }
    if (pressed & (GP2X_RIGHT | GP2X_A)) {
        if (len < limit) {
            text[len] = len > 0 ? text[len - 1] : 'A';
            text[++len] = '\0';
            result |= NAME_EDIT_EDITED;
        }
    }
    // A text handed in longer than allowed is cut, as a typed key cuts it.
    if (len > limit && pressed) {
        text[limit] = '\0';
        len = limit;
        result |= NAME_EDIT_EDITED;
    }
    const uint32_t stick = pressed & (GP2X_UP | GP2X_DOWN);
    if (stick) {
        // The newest press steps and repeats; both at once count as up.
        state->repeat_bit = stick & GP2X_UP ? GP2X_UP : GP2X_DOWN;
        state->repeat_at = now + NAME_EDIT_REPEAT_DELAY_MS;
        if (step_last(text, state->repeat_bit)) result |= NAME_EDIT_EDITED;
    } else if (state->repeat_bit && (word & state->repeat_bit)) {
        if (reached(now, state->repeat_at)) {
            if (step_last(text, state->repeat_bit)) result |= NAME_EDIT_EDITED;
            // After a stall the repeat goes on at its pace, with no burst
            // of steps to catch up.
            state->repeat_at += NAME_EDIT_REPEAT_MS;
            if (reached(now, state->repeat_at)) state->repeat_at = now + NAME_EDIT_REPEAT_MS;
        }
    } else {
        state->repeat_bit = 0;
    }
    if (pressed & (GP2X_START | GP2X_X)) result |= NAME_EDIT_SIGN;
    return result;
}
