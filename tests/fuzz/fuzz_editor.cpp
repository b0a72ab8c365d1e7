// Fuzzes the name editor's key handling with arbitrary key codes: the text
// never outgrows max_len or its buffer, and only backspace and printable
// codes change it. Input: max_len, the starting text, then 16-bit codes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text/bfont.h"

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
    for (; i + 1 < size; i += 2) {
        int code = data[i] | data[i + 1] << 8;
        std::vector<char> before(text);
        bool taken = EditText2(text.data(), max_len, code);
        size_t len = strlen(text.data());
        if (len > static_cast<size_t>(max_len)) __builtin_trap();
        bool printable = code == 8 || (code >= 32 && code <= 127);
        if (taken != printable) __builtin_trap();
        if (!taken && before != text) __builtin_trap();
    }
    return 0;
}
