// The real game in a window of a private X server, its clock sped up, played
// to the name entry of a finished game that enters the chart: for the
// end-to-end tests of the name entry. Needs KESTRIN_FASTTIME_LIB and
// KESTRIN_LSAN_SUPPRESSIONS from the test's build rules.
#pragma once
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "process.h"
#include "xsession.h"

namespace name_entry {

inline std::string chart_path(const std::string& home) { return home + "/.kestrin.hscr"; }

// A chart any finished game enters, whatever its score.
inline std::string chart_anyone_enters() {
    std::string chart;
    for (int i = 0; i < 10; i++) chart += "Nobody\n-1000000\n";
    return chart;
}

// The game in the data directory with its home, on the server, silent, its
// clock 45 times as fast (a game lasts four seconds).
inline process::Options sped_up_game(const xsession::Server& server, const std::string& home) {
    process::Options opt;
    opt.cwd = KESTRIN_DATA_DIR;
    opt.env["HOME"] = home;
    opt.env["DISPLAY"] = server.display;
    opt.env["SDL_VIDEODRIVER"] = std::nullopt;
    opt.env["SDL_AUDIODRIVER"] = "dummy";
    opt.env["LD_PRELOAD"] = KESTRIN_FASTTIME_LIB;
    opt.env["KESTRIN_TEST_TIME_FACTOR"] = "45";
    const std::string asan = getenv("ASAN_OPTIONS") ? std::string(getenv("ASAN_OPTIONS")) + ":" : "";
    opt.env["ASAN_OPTIONS"] = asan + "verify_asan_link_order=0";
    const std::string lsan = getenv("LSAN_OPTIONS") ? std::string(getenv("LSAN_OPTIONS")) + ":" : "";
    opt.env["LSAN_OPTIONS"] = lsan + "suppressions=" KESTRIN_LSAN_SUPPRESSIONS ":print_suppressions=0";
    return opt;
}

// How far play_to_the_name_entry got.
struct Reached {
    bool focused = false;   // the window appeared and took the keyboard
    bool on_entry = false;  // the crosshair reached "Enter Shooting Range"
    bool result_shown = false;  // the result stood still: the name entry runs
};

// From the title, through a game in which the player never fires, to
// "Sign here:".
inline Reached play_to_the_name_entry(const xsession::Server& server) {
    Reached r;
    r.focused = xsession::focus_game(server);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    r.on_entry = r.focused && xsession::move_to(server, 320, 242);
    if (r.on_entry) xsession::hold(server, "x", 100);
    // Fades, four seconds of sped-up game, fades: then "Sign here:".
    r.result_shown = r.on_entry && xsession::wait_for_still_screen(server, 40);
    return r;
}

}  // namespace name_entry
