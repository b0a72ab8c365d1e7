// Fuzzes the name editor's key handling with arbitrary key codes, and its
// buttons with the same values as button words: the text never outgrows
// max_len or its buffer, only backspace and printable codes change it, the
// buttons say whenever they changed it, and nothing signs before every button
// was seen released. Input: max_len, the starting text, then 16-bit codes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gp2x_joystick/gp2x_joystick.h"
#include "text/name_edit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    int max_len = data[0] % 40;
    size_t start_len = std::min<size_t>(data[1] % 41, max_len);
    data += 2;
    size -= 2;
    // Exactly the buffer the editor is promised: max_len + 2 bytes.
    std::vector<char> text(max_len + 2, 0);
    size_t i = 0;
    for (; i < start_len && i < size; i++) text[i] = data[i] ? static_cast<char>(data[i]) : 'a';
    text[i] = 0;
    NameEditButtons buttons{};
    Uint32 now = 0;
    bool released = false;
    for (; i + 1 < size; i += 2) {
        int code = data[i] | data[i + 1] << 8;
        std::vector<char> before(text);
        bool taken = name_edit_text(text.data(), max_len, code);
        size_t len = strlen(text.data());
        if (len > static_cast<size_t>(max_len)) __builtin_trap();
        bool printable = code == 8 || (code >= 32 && code <= 126);
        if (taken != printable) __builtin_trap();
        if (!taken && before != text) __builtin_trap();

        // The same value as the button word, a few frames after the last.
        uint32_t word = static_cast<uint32_t>(code) * 0x10001u;
        now += (code & 7) * 40u;
        before = text;
        int acted = name_edit_buttons(&buttons, word, now, text.data(), max_len);
        if (strlen(text.data()) > static_cast<size_t>(max_len)) __builtin_trap();
        // A change must be redrawn; a redraw without one (erase and append
        // in one look) is harmless.
        if (before != text && !(acted & NAME_EDIT_EDITED)) __builtin_trap();
        if ((acted & NAME_EDIT_SIGN) && (!released || !(word & (GP2X_START | GP2X_X)))) __builtin_trap();
        if ((word & 0xFFFF) == 0) released = true;
    }
    return 0;
}
