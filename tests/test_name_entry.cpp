// The name entry in the real game, in a real window: a whole game with the
// clock sped up ends good enough for the chart, the arrow keys edit the name
// as the console's stick does, the letter keys type their letters (they stand
// in for buttons elsewhere, not here), Alt+Return toggles fullscreen without
// signing, Return signs, and the chart file holds the name.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "name_entry_support.h"
#include "support.h"

namespace {

using name_entry::chart_path;

TEST(NameEntry, ArrowsEditTheNameLettersTypeAndReturnSigns) {
    SKIP_UNLESS_IT_CAN_START("the game");
    xsession::Server server = xsession::start();
    ASSERT_GT(server.pid, 0) << "could not start Xvfb";

    std::string home = files::temp_dir("home");
    const std::string chart = name_entry::chart_anyone_enters();
    files::write(chart_path(home), chart);
    process::Child game = process::start(KESTRIN_GAME_BINARY, name_entry::sped_up_game(server, home));
    const name_entry::Reached reached = name_entry::play_to_the_name_entry(server);
    const bool focused = reached.focused, on_entry = reached.on_entry, result_shown = reached.result_shown;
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
