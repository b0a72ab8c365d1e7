// The web home (node runs it with stand-ins for the page's Gamepad API and
// animation frames): the pad's standard layout on the button word, frames
// paced by the animation frames at the cap, and R's screenshots offered once
// per press.
#include <gtest/gtest.h>
#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gp2x_joystick/gp2x_seams.h"
#include "support.h"

namespace {

// A pad as the browser reports it: buttons (bit i = button i) and the two
// stick axes in -1..1.
EM_JS(void, fake_pad, (int buttons, double x, double y), {
    var pad = { connected: true, axes: [x, y], buttons: [] };
    for (var i = 0; i < 17; i++) pad.buttons.push({ pressed: !!(buttons & (1 << i)) });
    Object.defineProperty(globalThis, "navigator", {
        value: { getGamepads: function() { return [null, pad]; } }, configurable: true, writable: true });
});

EM_JS(void, no_pads, (void), {
    Object.defineProperty(globalThis, "navigator", {
        value: { getGamepads: function() { return [null, null]; } }, configurable: true, writable: true });
});

// Animation frames every `period` ms, from the time `start`; each one that
// is asked for is counted.
EM_JS(void, fake_animation_frames, (double start, double period), {
    var t = start;
    Module.asked = 0;
    Module.framePeriod = period;
    globalThis.requestAnimationFrame = function(callback) {
        Module.asked++;
        t += Module.framePeriod;
        setTimeout(function() { callback(t); }, 0);
    };
});

EM_JS(void, set_frame_period, (double period), { Module.framePeriod = period; });
EM_JS(int, frames_asked, (void), { var n = Module.asked; Module.asked = 0; return n; });
EM_JS(void, no_animation_frames, (void), { delete globalThis.requestAnimationFrame; });

EM_JS(void, record_screenshots, (void), {
    Module.offered = [];
    Module["onScreenshot"] = function(name, data) { Module.offered.push(name + ":" + data.length); };
});
EM_JS(int, offered_count, (void), { return Module.offered.length; });
EM_JS(int, offered_number, (int i), { return parseInt(Module.offered[i].replace("screenshot", "")); });

struct PadCase {
    int buttons;
    double x, y;
    uint32_t word;
};

TEST(GP2XWebPad, TheStandardLayoutMapsOntoTheWord) {
    constexpr PadCase CASES[] = {
        {0, 0, 0, 0},
        {1 << 0, 0, 0, GP2X_A},
        {1 << 1, 0, 0, GP2X_B},
        {1 << 2, 0, 0, GP2X_X},
        {1 << 3, 0, 0, GP2X_Y},
        {1 << 4, 0, 0, GP2X_L},
        {1 << 5, 0, 0, GP2X_R},
        {1 << 8, 0, 0, GP2X_SELECT},
        {1 << 9, 0, 0, GP2X_START},
        // The triggers, the sticks' presses and the home button are not the console's.
        {(1 << 6) | (1 << 7) | (1 << 10) | (1 << 11) | (1 << 16), 0, 0, 0},
        {1 << 12, 0, 0, GP2X_UP},
        {1 << 13, 0, 0, GP2X_DOWN},
        {1 << 14, 0, 0, GP2X_LEFT},
        {1 << 15, 0, 0, GP2X_RIGHT},
        {(1 << 12) | (1 << 15), 0, 0, GP2X_UP | GP2X_RIGHT},
        {0, -1.0, 0, GP2X_LEFT},
        {0, 0, 1.0, GP2X_DOWN},
        {0, 0.7, -0.7, GP2X_RIGHT | GP2X_UP},
        // Inside the dead zone (8000 of 32767) the stick is at rest.
        {0, 0.2, -0.2, 0},
        {(1 << 0) | (1 << 14), 0.9, 0, GP2X_A | GP2X_LEFT | GP2X_RIGHT},
    };
    gp2x_button_hook = nullptr;
    for (const PadCase& c : CASES) {
        fake_pad(c.buttons, c.x, c.y);
        EXPECT_EQ(gp2x_joystick_read(), c.word) << "buttons " << c.buttons << " axes " << c.x << ", " << c.y;
        // The name entry takes the pad whole: it has no letters to type.
        EXPECT_EQ(gp2x_editor_buttons(), c.word) << "buttons " << c.buttons;
    }
    no_pads();
    EXPECT_EQ(gp2x_joystick_read(), 0u);
}

struct FrameCase {
    double since_ms;
    int cap;
    bool due;
};

TEST(GP2XWebPace, AFrameIsDueFromThreeQuartersOfThePeriod) {
    constexpr FrameCase CASES[] = {
        {16.7, 60, true},  {15.9, 60, true},  {12.5, 60, true},  {12.4, 60, false},
        {8.3, 60, false},  {6.9, 60, false},  {13.9, 60, true},  {5000.0, 60, true},
        {8.3, 120, true},  {0.0, 0, true},
    };
    for (const FrameCase& c : CASES)
        EXPECT_EQ(gp2x_web_frame_due(c.since_ms, c.cap), c.due) << c.since_ms << " ms at " << c.cap;
}

TEST(GP2XWebPace, FlipsFollowTheAnimationFramesAtTheCap) {
    SDL_Surface* s = test_support::open_display(false);
    gp2x_frame_rate_cap = 60;
    struct Display {
        double period_ms;
        int asked_per_flip;
    };
    // 60 Hz shows every frame, 120 Hz every other, 144 Hz every other too
    // (72 a second: the nearest it can come to 60 without a frame too early).
    constexpr Display DISPLAYS[] = {{1000.0 / 60, 1}, {1000.0 / 120, 2}, {1000.0 / 144, 2}};
    fake_animation_frames(100000.0, 1000.0 / 60);
    gp2x_flip(s);
    frames_asked();
    for (const Display& d : DISPLAYS) {
        set_frame_period(d.period_ms);
        gp2x_flip(s);  // settles on the new period
        frames_asked();
        for (int i = 0; i < 5; i++) {
            gp2x_flip(s);
            EXPECT_EQ(frames_asked(), d.asked_per_flip) << d.period_ms << " ms frames";
        }
    }
    // A hidden tab's long gap is one late frame, not a burst to catch up.
    set_frame_period(4000.0);
    gp2x_flip(s);
    EXPECT_EQ(frames_asked(), 1);
    set_frame_period(1000.0 / 60);
    gp2x_flip(s);
    EXPECT_EQ(frames_asked(), 1);
    no_animation_frames();
    gp2x_frame_rate_cap = 0;
}

struct NameCase {
    const char* name;
    int number;
};

TEST(GP2XWebScreenshot, OnlyTheGamesOwnNamesCount) {
    constexpr NameCase CASES[] = {
        {"screenshot0.bmp", 0},  {"screenshot17.bmp", 17}, {"screenshot2147483647.bmp", 2147483647},
        {"screenshot.bmp", -1},  {"screenshot-1.bmp", -1}, {"screenshot+1.bmp", -1},
        {"screenshot01.bmp", -1}, {"screenshot1.bmp~", -1}, {"screenshot1.png", -1},
        {"gfx", -1},             {"", -1},
    };
    for (const NameCase& c : CASES) EXPECT_EQ(gp2x_web_screenshot_number(c.name), c.number) << c.name;
}

uint32_t hook_word = 0;
uint32_t hooked() {
    return hook_word;
}

void write_screenshot(int n) {
    const std::string name = "screenshot" + std::to_string(n) + ".bmp";
    FILE* f = fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("BM", f);
    fclose(f);
}

// The game reads the buttons, then writes screenshotN.bmp in the same frame
// while R is held; `frames` is what each frame does, in that order.
struct ShotFrame {
    bool r_held;
    bool writes;
};

struct ShotCase {
    const char* what;
    std::vector<ShotFrame> frames;
    std::vector<int> offered;
};

TEST(GP2XWebScreenshot, OneDownloadPerPressOfR) {
    const ShotCase CASES[] = {
        {"held for four frames", {{true, true}, {true, true}, {true, true}, {true, true}, {false, false}}, {0}},
        {"tapped for one frame", {{true, true}, {false, false}}, {0}},
        {"pressed twice", {{true, true}, {true, true}, {false, false}, {true, true}, {false, false}}, {0, 2}},
        // Pressed while the input rests: the first file of the press is offered...
        {"written late", {{true, false}, {true, false}, {true, true}, {true, true}, {false, false}}, {0}},
        // ...and a press that wrote none offers nothing, not an older file.
        {"writing none", {{true, true}, {false, false}, {true, false}, {false, false}}, {0}},
    };
    char pattern[] = "/tmp/kestrin-shots-XXXXXX";
    for (const ShotCase& c : CASES) {
        ASSERT_NE(mkdtemp(pattern), nullptr);
        ASSERT_EQ(chdir(pattern), 0);
        record_screenshots();
        gp2x_button_hook = hooked;
        int written = 0;
        for (const ShotFrame& f : c.frames) {
            hook_word = f.r_held ? GP2X_R : 0;
            gp2x_joystick_read();
            if (f.writes) write_screenshot(written++);
        }
        hook_word = 0;
        gp2x_joystick_read();
        gp2x_button_hook = nullptr;
        ASSERT_EQ(offered_count(), int(c.offered.size())) << c.what;
        for (size_t i = 0; i < c.offered.size(); i++) EXPECT_EQ(offered_number(int(i)), c.offered[i]) << c.what;
        std::string again = "/tmp/kestrin-shots-XXXXXX";
        std::copy(again.begin(), again.end(), pattern);
    }
}

}  // namespace
