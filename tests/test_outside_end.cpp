// A finished game ended from outside while its name entry is on the screen,
// not yet signed: SIGTERM, the terminal closing (SIGHUP), a quit when nobody
// reads the game's output any more, the X server going away, the window
// destroyed. Each time the real game, in a real window, with its clock sped
// up, must save the result signed with the name as it stands, and end with
// a status, never by a signal.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "name_entry_support.h"
#include "support.h"

namespace {

struct Ending {
    const char* name;
    bool stdout_reader_gone;
    void (*end)(xsession::Server& server, pid_t game);
    int status;        // the game's exit status
    const char* says;  // the game's last line, or nullptr: its ordinary end
};

const Ending endings[] = {
    {"Sigterm", false, [](xsession::Server&, pid_t game) { kill(game, SIGTERM); }, 0, nullptr},
    {"TerminalClosed", false, [](xsession::Server&, pid_t game) { kill(game, SIGHUP); }, 0, nullptr},
    {"SigtermWhileNobodyReadsStdout", true, [](xsession::Server&, pid_t game) { kill(game, SIGTERM); }, 0,
     nullptr},
    {"XServerGone", false, [](xsession::Server& server, pid_t) { xsession::stop(server); }, 1,
     "lost the display: the X server has gone away\n"},
    {"WindowDestroyed", false,
     [](xsession::Server& server, pid_t) {
         xsession::xdotool(server, "search --limit 1 --name QKestrin windowclose");
     },
     1, "lost the display: the game's window was destroyed\n"},
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class OutsideEnd : public ::testing::TestWithParam<Ending> {};

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_P(OutsideEnd, AtTheNameEntrySavesTheNameAsItStands) {
    SKIP_UNLESS_IT_CAN_START("the game");
    const Ending& e = GetParam();
    // Each game has a server of its own: some endings take it away.
    xsession::Server server = xsession::start();
    ASSERT_GT(server.pid, 0) << "could not start Xvfb";

    const std::string home = files::temp_dir("home");
    const std::string chart_file = name_entry::chart_path(home);
    files::write(chart_file, name_entry::chart_anyone_enters());
    process::Options opt = name_entry::sped_up_game(server, home);
    opt.stdout_reader_gone = e.stdout_reader_gone;
    process::Child game = process::start(KESTRIN_GAME_BINARY, opt);
    const name_entry::Reached reached = name_entry::play_to_the_name_entry(server);
    const bool focused = reached.focused, on_entry = reached.on_entry, result_shown = reached.result_shown;
    if (result_shown) {
        // Not a button's letter: it types itself.
        xsession::hold(server, "z", 120);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        e.end(server, game.pid);
    } else {
        kill(game.pid, SIGKILL);
    }
    process::finish(game, 30000);
    xsession::stop(server);

    ASSERT_TRUE(focused) << "no game window appeared:\n" << game.output;
    ASSERT_TRUE(on_entry) << "the crosshair did not reach the first entry:\n" << game.output;
    ASSERT_TRUE(result_shown) << "the result screen never came:\n" << game.output;
    EXPECT_FALSE(game.timed_out) << game.output;
    ASSERT_TRUE(WIFEXITED(game.status)) << "ended by signal " << WTERMSIG(game.status) << ":\n" << game.output;
    EXPECT_EQ(WEXITSTATUS(game.status), e.status) << game.output;

    const std::string saved = files::read(chart_file);
    EXPECT_EQ(saved.rfind("Tarlockz\n", 0), 0u) << "the first chart entry:\n" << saved << game.output;
    int lines = 0;
    for (char c : saved) lines += c == '\n';
    EXPECT_EQ(lines, 20) << saved;

    if (e.stdout_reader_gone) {
        // Only stderr was read: nothing may come there.
        EXPECT_EQ(game.output, "");
    } else if (e.says) {
        EXPECT_TRUE(ends_with(game.output, e.says)) << game.output;
    } else {
        // The loop ended and the exit handlers released everything.
        EXPECT_NE(game.output.find("FPS: "), std::string::npos) << game.output;
        EXPECT_TRUE(ends_with(game.output, "9 sounds deleted\n")) << game.output;
    }
    // Xlib's own words go to stderr and mean it ended the game itself.
    EXPECT_EQ(game.output.find("X Error"), std::string::npos) << game.output;
    EXPECT_EQ(game.output.find("X connection"), std::string::npos) << game.output;
}

INSTANTIATE_TEST_SUITE_P(Endings, OutsideEnd, ::testing::ValuesIn(endings),
                         [](const ::testing::TestParamInfo<Ending>& info) { return info.param.name; });

}  // namespace
