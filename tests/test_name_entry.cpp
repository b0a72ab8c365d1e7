// The name entry in the real game, in a real window: a whole game with the
// clock sped up ends good enough for the chart, the arrow keys edit the name
// as the console's stick does, the letter keys type their letters (they stand
// in for buttons elsewhere, not here), Alt+Return toggles fullscreen without
// signing, Return signs, and the chart file holds the name.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "process.h"
#include "xsession.h"

namespace {

// The X screen's top rows as raw pixels; the window sits at the corner.
std::string top_rows(const xsession::Server& s) {
    std::string cmd = "DISPLAY=" + s.display +
                      " timeout 20 import -window root -crop 640x280+0+0 +repage rgb:- 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The result screen is the only one that stands still: behind every other
// screen the battle moves, and the name entry blinks only its own row.
bool wait_for_still_screen(const xsession::Server& s, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string last = top_rows(s);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        std::string now = top_rows(s);
        if (!now.empty() && now == last) return true;
        last = now;
    }
    return false;
}

std::string chart_path(const std::string& home) { return home + "/.kestrin.hscr"; }

TEST(NameEntry, ArrowsEditTheNameLettersTypeAndReturnSigns) {
    xsession::Server server = xsession::start();
    ASSERT_GT(server.pid, 0) << "could not start Xvfb";

    // A chart any finished game enters, whatever its score.
    std::string home = files::temp_dir("home");
    std::string chart;
    for (int i = 0; i < 10; i++) chart += "Nobody\n-1000000\n";
    files::write(chart_path(home), chart);

    process::Options opt;
    opt.cwd = KESTRIN_DATA_DIR;
    opt.env["HOME"] = home;
    opt.env["DISPLAY"] = server.display;
    opt.env["SDL_VIDEODRIVER"] = std::nullopt;
    opt.env["SDL_AUDIODRIVER"] = "dummy";
    opt.env["LD_PRELOAD"] = KESTRIN_FASTTIME_LIB;
    opt.env["KESTRIN_TEST_TIME_FACTOR"] = "45";
    std::string asan = getenv("ASAN_OPTIONS") ? std::string(getenv("ASAN_OPTIONS")) + ":" : "";
    opt.env["ASAN_OPTIONS"] = asan + "verify_asan_link_order=0";
    std::string lsan = getenv("LSAN_OPTIONS") ? std::string(getenv("LSAN_OPTIONS")) + ":" : "";
    opt.env["LSAN_OPTIONS"] = lsan + "suppressions=" KESTRIN_LSAN_SUPPRESSIONS ":print_suppressions=0";
    process::Child game = process::start(KESTRIN_GAME_BINARY, opt);

    bool focused = xsession::focus_game(server);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    bool on_entry = focused && xsession::move_to(server, 320, 242);
    if (on_entry) xsession::hold(server, "x", 100);
    // Fades, four seconds of sped-up game, fades: then "Sign here:".
    bool result_shown = on_entry && wait_for_still_screen(server, 40);
    if (result_shown) {
        std::string picture = std::string(KESTRIN_BINARY_DIR) + "/e2e/name_entry.png";
        std::string cmd = "mkdir -p " KESTRIN_BINARY_DIR "/e2e && DISPLAY=" + server.display +
                          " timeout 20 import -window root -crop 640x480+0+0 +repage " + picture;
        EXPECT_EQ(system(cmd.c_str()), 0);
        // Alt+Return is the window's here too: the whole screen and back,
        // and nothing signed by its Return.
        for (int i = 0; i < 2; i++) {
            xsession::hold(server, "alt+Return", 120);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        // Held shorter than the stick's repeat delay: one step each.
        for (const char* key : {"Left", "Up", "Right"}) {
            xsession::hold(server, key, 120);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        for (const char* key : {"a", "x"}) {
            xsession::hold(server, key, 120);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        xsession::hold(server, "Return", 120);
    }
    // The chart is saved once the name is signed.
    std::string saved;
    for (int i = 0; i < 50 && result_shown; i++) {
        saved = files::read(chart_path(home));
        if (saved != chart) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // From the chart to the title, and out.
    for (int i = 0; i < 6 && process::pump(game, 0); i++) {
        xsession::hold(server, "Escape", 300);
        process::pump(game, 700);
    }
    process::finish(game, 20000);
    xsession::stop(server);

    ASSERT_TRUE(focused) << "no game window appeared:\n" << game.output;
    ASSERT_TRUE(on_entry) << "the crosshair did not reach the first entry:\n" << game.output;
    ASSERT_TRUE(result_shown) << "the result screen never came:\n" << game.output;
    EXPECT_EQ(saved.rfind("Tarloddax\n", 0), 0u) << "the first chart entry:\n" << saved << game.output;
    EXPECT_FALSE(game.timed_out) << game.output;
    EXPECT_EQ(process::exit_code(game), 0) << game.output;
}

}  // namespace
