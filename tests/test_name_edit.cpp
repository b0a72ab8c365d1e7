// The name editor's edits on their own: key codes, whether each is taken
// (the editor then waits for the key's release), and sequences of looks at
// the button word, with the ticks of each, and the text and signing they give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gp2x_joystick/gp2x_joystick.h"
#include "text/name_edit.h"

namespace {

TEST(NameEditText, KeysEditWithinMaxLenAndSayWhetherTheyAreTaken) {
    struct {
        const char* initial;
        int max_len;
        int code;
        bool taken;
        const char* result;
    } const cases[] = {
        {"Tar", 18, 'l', true, "Tarl"},
        {"Tar", 18, ' ', true, "Tar "},
        {"Tar", 18, '~', true, "Tar~"},
        {"Tar", 18, 8, true, "Ta"},
        {"", 18, 8, true, ""},           // backspace on nothing is still a key
        {"abcd", 4, 'e', true, "abcd"},  // full: taken, not written
        {"ABCDEFGHIJ", 5, 'x', true, "ABCDE"},
        {"ABCDEFGHIJ", 5, 8, true, "ABCDE"},
        {"ab", 0, 'c', true, ""},
        {"ab", -3, 'c', true, ""},
        {"Tar", 18, 127, false, "Tar"},  // Delete types nothing
        {"Tar", 18, 13, false, "Tar"},
        {"Tar", 18, 0, false, "Tar"},
        {"Tar", 18, 31, false, "Tar"},
        {"Tar", 18, 128, false, "Tar"},
        {"Tar", 18, 300, false, "Tar"},
        {"Tar", 18, -1, false, "Tar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.initial) + " " + std::to_string(c.code));
        // An exact-size buffer with the two spare bytes the editor may use.
        const size_t size = std::max(strlen(c.initial) + 1, static_cast<size_t>(std::max(c.max_len, 0)) + 2);
        std::vector<char> text(size);
        strcpy(text.data(), c.initial);
        EXPECT_EQ(name_edit_text(text.data(), c.max_len, c.code), c.taken);
        EXPECT_STREQ(text.data(), c.result);
    }
}

// One look at the button word: what is held, and when (ticks).
struct Look {
    uint32_t word;
    Uint32 at;
};

struct ButtonCase {
    const char* name;
    const char* initial;
    int max_len;
    std::vector<Look> looks;
    const char* result;
    int signed_at;  // index of the look that signs, -1 for none
};

constexpr uint32_t UP = GP2X_UP, DOWN = GP2X_DOWN, LEFT = GP2X_LEFT, RIGHT = GP2X_RIGHT;
constexpr uint32_t A = GP2X_A, B = GP2X_B, X = GP2X_X, START = GP2X_START;

// Presses each word in turn, 10 ms apart, with a release between them.
std::vector<Look> taps(const std::vector<uint32_t>& words) {
    std::vector<Look> looks{{0, 0}};
    Uint32 t = 10;
    for (uint32_t w : words) {
        looks.push_back({w, t});
        looks.push_back({0, t + 10});
        t += 20;
    }
    return looks;
}

TEST(NameEditButtons, SequencesOfButtonsEditAndSign) {
    const std::string eighteen(18, 'q');
    const std::vector<ButtonCase> cases{
        {"nothing pressed", "Tarlock", 18, taps({}), "Tarlock", -1},
        {"START signs", "Tarlock", 18, taps({START}), "Tarlock", 1},
        {"X signs", "Tarlock", 18, taps({X}), "Tarlock", 1},
        {"X held from the game signs only when pressed again", "Tarlock", 18,
         {{X, 0}, {X, 5}, {X | A, 10}, {0, 20}, {X, 30}}, "Tarlock", 4},
        {"any button held keeps the editor waiting", "Tarlock", 18,
         {{B, 0}, {B | X, 5}, {X, 10}, {0, 20}, {B, 30}}, "Tarloc", -1},
        {"port D's bits are no buttons", "Tarlock", 18,
         {{0xFFFF0000u, 0}, {0xFFFF0000u | X, 10}}, "Tarlock", 1},
        {"A appends a copy of the last", "Tarlock", 18, taps({A}), "Tarlockk", -1},
        {"right appends too", "Tarlock", 18, taps({RIGHT, RIGHT}), "Tarlockkk", -1},
        {"A on the empty name gives A", "", 18, taps({A, A}), "AA", -1},
        {"nothing past max_len", eighteen.c_str(), 18, taps({A, RIGHT}), eighteen.c_str(), -1},
        {"B erases the last", "Tarlock", 18, taps({B, B}), "Tarlo", -1},
        {"left erases too", "Tarlock", 18, taps({LEFT}), "Tarloc", -1},
        {"erasing the empty name", "ab", 18, taps({B, B, B, LEFT}), "", -1},
        {"up and down step the last", "Tarlock", 18, taps({UP, UP, DOWN}), "Tarlocl", -1},
        {"up from tilde wraps to space", "a~", 18, taps({UP}), "a ", -1},
        {"down from space wraps to tilde", "a ", 18, taps({DOWN}), "a~", -1},
        {"up from 127 enters at space", "a\x7f", 18, taps({UP}), "a ", -1},
        {"down from 127 enters at tilde", "a\x7f", 18, taps({DOWN}), "a~", -1},
        {"down from a high code", "a\xc8", 18, taps({DOWN}), "a~", -1},
        {"the stick on the empty name", "", 18, taps({UP, DOWN}), "", -1},
        {"a name built from nothing", "", 18, taps({A, UP, UP, A, DOWN, START}), "CB", 11},
        {"a held button acts once", "Tarlock", 18, {{0, 0}, {A, 10}, {A, 500}, {A, 1000}}, "Tarlockk", -1},
        {"erase, append and sign at once", "Tarlock", 18, {{0, 0}, {B | A | START, 10}}, "Tarlocc", 1},
        {"a long name is cut by the first press", "ABCDEFGHIJ", 5, taps({UP}), "ABCDF", -1},
        // Held: one step on the press, the next after 300 ms, then every 80 ms.
        {"held up repeats", "a", 18,
         {{0, 0}, {UP, 1000}, {UP, 1299}, {UP, 1300}, {UP, 1379}, {UP, 1380}, {UP, 1460}, {0, 1470}, {0, 1540}},
         "e", -1},
        {"held down repeats", "z", 18, {{0, 0}, {DOWN, 100}, {DOWN, 400}, {DOWN, 480}}, "w", -1},
        {"the repeat wraps", "a}", 18, {{0, 0}, {UP, 10}, {UP, 310}, {UP, 390}}, "a!", -1},
        {"a new press waits the delay again", "a", 18,
         {{0, 0}, {UP, 10}, {0, 200}, {UP, 250}, {UP, 500}, {UP, 550}}, "d", -1},
        {"after a stall one step, then the pace", "a", 18,
         {{0, 0}, {UP, 10}, {UP, 2000}, {UP, 2001}, {UP, 2079}, {UP, 2080}}, "d", -1},
        {"the newest direction repeats", "m", 18,
         {{0, 0}, {UP, 10}, {UP | DOWN, 100}, {UP | DOWN, 399}, {UP | DOWN, 400}, {UP, 480}, {UP, 800}}, "l", -1},
        {"other buttons held do not stop the repeat", "a", 18,
         {{0, 0}, {UP, 10}, {UP | A, 200}, {UP | A, 310}}, "bc", -1},
        {"across the tick counter's wrap", "a", 18,
         {{0, 0xFFFFFF00u}, {UP, 0xFFFFFF10u}, {UP, 0xFFFFFFFFu}, {UP, 0x40u}, {UP, 0xC0u}}, "d", -1},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t size = std::max(strlen(c.initial) + 1, static_cast<size_t>(c.max_len) + 2);
        std::vector<char> text(size, '\0');
        strcpy(text.data(), c.initial);
        NameEditButtons state{};
        int signed_at = -1;
        for (size_t i = 0; i < c.looks.size(); ++i) {
            const std::string before(text.data());
            const int acted = name_edit_buttons(&state, c.looks[i].word, c.looks[i].at, text.data(), c.max_len);
            EXPECT_EQ((acted & NAME_EDIT_EDITED) != 0, before != text.data()) << "look " << i;
            if ((acted & NAME_EDIT_SIGN) && signed_at < 0) signed_at = static_cast<int>(i);
            if (strlen(c.initial) <= static_cast<size_t>(c.max_len)) {
                ASSERT_LE(strlen(text.data()), static_cast<size_t>(c.max_len)) << "look " << i;
            }
        }
        EXPECT_STREQ(text.data(), c.result);
        EXPECT_EQ(signed_at, c.signed_at);
    }
}

}  // namespace
