// The desktop's input: keyboard and pad mapped onto the console's button
// word, the window's keys in the event step (Alt+Return), the button hook, a
// pointer never warped, and that /dev/mem is never opened or mapped.
#include <gtest/gtest.h>

#ifndef KESTRIN_GP2X

#include <SDL.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gp2x_joystick/gp2x_seams.h"

namespace {

struct KeyCase {
    std::vector<SDLKey> keys;
    uint32_t word;
};

TEST(GP2XDesktopKeys, KeyboardMapsOntoTheWord) {
    const KeyCase cases[] = {
        {{}, 0},
        {{SDLK_UP}, GP2X_UP},
        {{SDLK_LEFT}, GP2X_LEFT},
        {{SDLK_DOWN}, GP2X_DOWN},
        {{SDLK_RIGHT}, GP2X_RIGHT},
        // Two arrows give the diagonal the console's word carries: its neighbours.
        {{SDLK_UP, SDLK_LEFT}, 0x5},
        {{SDLK_DOWN, SDLK_RIGHT}, 0x50},
        {{SDLK_a}, GP2X_A},
        {{SDLK_b}, GP2X_B},
        {{SDLK_x}, GP2X_X},
        {{SDLK_y}, GP2X_Y},
        {{SDLK_a, SDLK_x}, 0x5000},
        {{SDLK_l}, GP2X_L},
        {{SDLK_r}, GP2X_R},
        {{SDLK_p}, GP2X_START},
        {{SDLK_RETURN}, GP2X_START},
        {{SDLK_p, SDLK_RETURN}, GP2X_START},
        {{SDLK_s}, GP2X_SELECT},
        // The shell reads these itself; they press no button.
        {{SDLK_ESCAPE}, 0},
        {{SDLK_SPACE}, 0},
        {{SDLK_q, SDLK_z, SDLK_KP8, SDLK_LSHIFT}, 0},
    };
    for (const KeyCase& c : cases) {
        Uint8 keys[SDLK_LAST] = {};
        std::string names;
        for (SDLKey k : c.keys) {
            keys[k] = 1;
            names += std::to_string(int(k)) + " ";
        }
        EXPECT_EQ(gp2x_keys_word(keys), c.word) << "keys " << names;
    }
}

TEST(GP2XDesktopPad, HatAxesAndButtonsMapOntoTheWord) {
    constexpr Sint16 DZ = GP2X_PAD_DEAD_ZONE;
    struct {
        const char* what;
        Uint8 hat;
        Sint16 ax, ay;
        uint32_t buttons, word;
    } const cases[] = {
        {"centred", SDL_HAT_CENTERED, 0, 0, 0, 0},
        {"hat up", SDL_HAT_UP, 0, 0, 0, GP2X_UP},
        {"hat right", SDL_HAT_RIGHT, 0, 0, 0, GP2X_RIGHT},
        {"hat down", SDL_HAT_DOWN, 0, 0, 0, GP2X_DOWN},
        {"hat left", SDL_HAT_LEFT, 0, 0, 0, GP2X_LEFT},
        {"hat up-left", SDL_HAT_LEFTUP, 0, 0, 0, 0x5},
        {"hat down-right", SDL_HAT_RIGHTDOWN, 0, 0, 0, 0x50},
        {"axes inside the dead zone", SDL_HAT_CENTERED, DZ, Sint16(-DZ), 0, 0},
        {"axis x just past it", SDL_HAT_CENTERED, Sint16(DZ + 1), 0, 0, GP2X_RIGHT},
        {"axis x full left", SDL_HAT_CENTERED, -32768, 0, 0, GP2X_LEFT},
        {"axis y full up", SDL_HAT_CENTERED, 0, -32768, 0, GP2X_UP},
        {"axis y full down", SDL_HAT_CENTERED, 0, 32767, 0, GP2X_DOWN},
        {"axes diagonal", SDL_HAT_CENTERED, 20000, -20000, 0, GP2X_UP | GP2X_RIGHT},
        {"hat and axis agree", SDL_HAT_UP, 0, -32768, 0, GP2X_UP},
        {"button 0", SDL_HAT_CENTERED, 0, 0, 1u << 0, GP2X_A},
        {"button 1", SDL_HAT_CENTERED, 0, 0, 1u << 1, GP2X_B},
        {"button 2", SDL_HAT_CENTERED, 0, 0, 1u << 2, GP2X_X},
        {"button 3", SDL_HAT_CENTERED, 0, 0, 1u << 3, GP2X_Y},
        {"button 4", SDL_HAT_CENTERED, 0, 0, 1u << 4, GP2X_L},
        {"button 5", SDL_HAT_CENTERED, 0, 0, 1u << 5, GP2X_R},
        {"button 6", SDL_HAT_CENTERED, 0, 0, 1u << 6, GP2X_SELECT},
        {"button 7", SDL_HAT_CENTERED, 0, 0, 1u << 7, GP2X_START},
        {"buttons past 7 press nothing", SDL_HAT_CENTERED, 0, 0, 0xFFFFFF00u, 0},
        {"all eight and the hat", SDL_HAT_LEFTDOWN, 0, 0, 0xFF, 0xFF14},
    };
    for (const auto& c : cases) EXPECT_EQ(gp2x_pad_word(c.hat, c.ax, c.ay, c.buttons), c.word) << c.what;
}

// SDL's keyboard array, as the frame loop reads it, with the dummy video driver.
struct GP2XDesktopSDL : ::testing::Test {
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(640, 480, 16, SDL_HWSURFACE | SDL_DOUBLEBUF), nullptr);
    }
    static void TearDownTestSuite() { SDL_Quit(); }
    void TearDown() override {
        gp2x_button_hook = nullptr;
        Uint8* keys = SDL_GetKeyState(nullptr);
        keys[SDLK_LEFT] = keys[SDLK_x] = keys[SDLK_RETURN] = 0;
    }
};

TEST_F(GP2XDesktopSDL, WrittenKeyStateReachesTheReadAfterPumping) {
    SDL_PumpEvents();
    EXPECT_EQ(gp2x_joystick_read(), 0u);  // no pad on a test machine, no key down
    Uint8* keys = SDL_GetKeyState(nullptr);
    keys[SDLK_LEFT] = 1;
    keys[SDLK_x] = 1;
    SDL_PumpEvents();
    EXPECT_EQ(gp2x_joystick_read(), GP2X_LEFT | GP2X_X);
    keys[SDLK_x] = 0;
    keys[SDLK_RETURN] = 1;
    SDL_PumpEvents();
    EXPECT_EQ(gp2x_joystick_read(), GP2X_LEFT | GP2X_START);
}

uint32_t scripted_word() {
    return GP2X_Y | GP2X_DOWN | 0xABCD0000u;
}

// A key as SDL takes it from X: the state first, then the event through the
// filter; true when the event is kept for the queue.
bool key(SDLKey k, bool down, int mod = KMOD_NONE) {
    SDL_GetKeyState(nullptr)[k] = down;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = k;
    e.key.keysym.mod = SDLMod(mod);
    SDL_EventFilter filter = SDL_GetEventFilter();
    return !filter || filter(&e);
}

TEST_F(GP2XDesktopSDL, AltReturnIsTheWindowsNotTheGames) {
    // Alt+Return toggles fullscreen; its Return must not also press START
    // (the pause, the name entry's signing), nor reach the name entry or the
    // result screen as a key event, nor leave the briefing, which reads the
    // key itself. Each reader reads after the event step its caller takes.
    gp2x_joystick_init();  // the layer's filter
    const struct {
        const char* reader;
        void (*take_events)();
        uint32_t (*read)();
    } readers[] = {
        {"the frame loop's", [] { gp2x_pump_events(); }, gp2x_joystick_read},
        {"the editor's",
         [] {
             SDL_Event e;
             while (gp2x_poll_event(&e)) {
             }
         },
         gp2x_editor_buttons},
    };
    const struct {
        SDLKey alt;
        int mod;
    } alts[] = {{SDLK_LALT, KMOD_LALT}, {SDLK_RALT, KMOD_RALT}};
    Uint8* keys = SDL_GetKeyState(nullptr);
    for (const auto& r : readers)
        for (const auto& a : alts) {
            SCOPED_TRACE(std::string(r.reader) + (a.alt == SDLK_LALT ? ", left Alt" : ", right Alt"));
            auto read = [&] {
                r.take_events();
                return r.read();
            };
            EXPECT_TRUE(key(a.alt, true));
            EXPECT_FALSE(key(SDLK_RETURN, true, a.mod)) << "the key-down went on to the queue";
            EXPECT_EQ(read(), 0u);
            EXPECT_EQ(keys[SDLK_RETURN], 0);
            // Other keys with Alt are the game's.
            EXPECT_TRUE(key(SDLK_UP, true, a.mod));
            EXPECT_EQ(read(), GP2X_UP);
            key(SDLK_UP, false, a.mod);
            key(SDLK_RETURN, false, a.mod);
            key(a.alt, false);
            // Without Alt, Return is START as always, and its key-down an event.
            EXPECT_TRUE(key(SDLK_RETURN, true));
            EXPECT_EQ(read(), GP2X_START);
            key(SDLK_RETURN, false);
        }
    SDL_SetEventFilter(nullptr);
}

TEST_F(GP2XDesktopSDL, TheReadsOnlyRead) {
    // The window's keys are the event step's business: a read between two
    // steps neither hides Alt+Return's Return nor changes the mode.
    Uint8* keys = SDL_GetKeyState(nullptr);
    keys[SDLK_LALT] = keys[SDLK_RETURN] = 1;
    EXPECT_EQ(gp2x_joystick_read(), GP2X_START);
    EXPECT_EQ(gp2x_editor_buttons(), GP2X_START);
    EXPECT_EQ(keys[SDLK_RETURN], 1);
    gp2x_pump_events();
    EXPECT_EQ(keys[SDLK_RETURN], 0);
    EXPECT_EQ(gp2x_joystick_read(), 0u);
    keys[SDLK_LALT] = 0;
}

TEST_F(GP2XDesktopSDL, HookOverridesKeyboard) {
    SDL_GetKeyState(nullptr)[SDLK_LEFT] = 1;
    gp2x_button_hook = scripted_word;
    EXPECT_EQ(gp2x_joystick_read(), scripted_word());
    gp2x_button_hook = nullptr;
    EXPECT_EQ(gp2x_joystick_read(), GP2X_LEFT);
}

TEST_F(GP2XDesktopSDL, ThePlayersPointerIsNeverWarped) {
    // SDL's dummy driver moves its own pointer on a warp, so one would show.
    SDL_WarpMouse(200, 100);
    int x0, y0;
    SDL_GetMouseState(&x0, &y0);
    ASSERT_EQ(x0, 200);
    ASSERT_EQ(y0, 100);
    for (Uint16 x : {123, 0, 639}) {
        gp2x_warp_mouse(x, 45);
        int x1, y1;
        SDL_GetMouseState(&x1, &y1);
        EXPECT_EQ(x1, 200);
        EXPECT_EQ(y1, 100);
    }
}

bool process_uses_dev_mem() {
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(fds)) {
            char target[256] = {};
            std::string link = std::string("/proc/self/fd/") + e->d_name;
            ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 && std::strcmp(target, "/dev/mem") == 0) {
                closedir(fds);
                return true;
            }
        }
        closedir(fds);
    }
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/dev/mem") != std::string::npos) return true;
    return false;
}

TEST(GP2XDesktopInit, NeverOpensOrMapsDevMem) {
    ASSERT_TRUE(gp2x_memregs == nullptr);
    gp2x_joystick_init();
    gp2x_joystick_init();
    EXPECT_EQ(gp2x_dev, 0);
    EXPECT_TRUE(gp2x_memregs == nullptr);
    EXPECT_TRUE(gp2x_memregl == nullptr);
    EXPECT_EQ(gp2x_mapped_window, nullptr);
    EXPECT_FALSE(process_uses_dev_mem());
    EXPECT_EQ(gp2x_read_registers(), 0u);
    gp2x_joystick_deinit();
    gp2x_joystick_deinit();
    EXPECT_EQ(gp2x_dev, 0);
}

}  // namespace

#endif  // KESTRIN_GP2X
