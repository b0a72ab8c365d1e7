// A damaged or unreachable chart file, a missing or odd home directory, a
// working directory that takes no screenshots: the real game, in a real
// window, must say what it cannot do and play on; it leaves the chart file
// as it found it unless a finished game replaces it.
#include <gtest/gtest.h>

#include <string>

#include "process.h"
#include "xsession.h"

namespace {

xsession::Server server;

class BadChart : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = xsession::start();
        ASSERT_GT(server.pid, 0) << "could not start Xvfb";
    }
    static void TearDownTestSuite() { xsession::stop(server); }

    // Starts the game, waits for its window, lets a few frames pass, runs
    // `play`, then quits from the title with Escape.
    process::Child play_and_quit(process::Options opt, void (*play)() = nullptr) {
        if (opt.cwd.empty()) opt.cwd = KESTRIN_DATA_DIR;
        opt.env["DISPLAY"] = server.display;
        opt.env["SDL_VIDEODRIVER"] = std::nullopt;
        opt.env["SDL_AUDIODRIVER"] = "dummy";
        // In a sanitizer build: X's own lifetime allocations are not our leaks.
        std::string lsan = getenv("LSAN_OPTIONS") ? std::string(getenv("LSAN_OPTIONS")) + ":" : "";
        opt.env["LSAN_OPTIONS"] = lsan + "suppressions=" KESTRIN_LSAN_SUPPRESSIONS ":print_suppressions=0";
        process::Child c = process::start(KESTRIN_GAME_BINARY, opt);
        bool focused = xsession::focus_game(server);
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        if (play) play();
        xsession::hold(server, "Escape", 300);
        process::finish(c, 20000);
        EXPECT_TRUE(focused) << "no game window appeared:\n" << c.output;
        EXPECT_FALSE(c.timed_out) << c.output;
        EXPECT_EQ(process::exit_code(c), 0) << c.output;
        EXPECT_NE(c.output.find("FPS: "), std::string::npos) << "the frame loop never ran:\n" << c.output;
        return c;
    }
};

std::string chart_path(const std::string& home) { return home + "/.kestrin.hscr"; }

struct ChartCase {
    const char* name;
    std::string content;
    const char* says;  // the line the game must print about it
};

TEST_F(BadChart, DamagedChartFilesAreReadOrRefusedAndLeftAlone) {
    std::string garbage;
    for (int i = 0; i < 4096; i++) garbage += static_cast<char>((i * 7919) >> 3);
    std::string long_lines;
    for (int i = 0; i < 20; i++) long_lines += std::string(10000, 'A' + i % 26) + "\n";
    std::string huge(20 * 1024 * 1024, 'x');
    const ChartCase cases[] = {
        {"binary garbage", garbage, "loading highscores: "},
        {"empty", "", "loading highscores: "},
        {"20 MB", huge, "loading highscores: "},
        {"lines of 10000 characters", long_lines, "loading highscores: "},
    };
    for (const ChartCase& cc : cases) {
        SCOPED_TRACE(cc.name);
        std::string home = files::temp_dir("home");
        files::write(chart_path(home), cc.content);
        process::Options opt;
        opt.env["HOME"] = home;
        process::Child c = play_and_quit(opt);
        EXPECT_NE(c.output.find(cc.says + chart_path(home)), std::string::npos) << c.output;
        EXPECT_TRUE(files::read(chart_path(home)) == cc.content) << "the chart file was changed";
    }
}

TEST_F(BadChart, ChartThatCannotBeReadKeepsTheDefaults) {
    // A directory where the file should be.
    {
        std::string home = files::temp_dir("home");
        mkdir(chart_path(home).c_str(), 0755);
        process::Options opt;
        opt.env["HOME"] = home;
        process::Child c = play_and_quit(opt);
        EXPECT_NE(c.output.find("couldn't read highscore file: " + chart_path(home)), std::string::npos)
            << c.output;
        struct stat st;
        EXPECT_EQ(stat(chart_path(home).c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
    }
    // A file the player may not read (root reads anything, so play as nobody).
    {
        std::string home = files::temp_dir("home");
        files::write(chart_path(home), "Secret\n5000\n");
        chmod(chart_path(home).c_str(), 0);
        process::Options opt;
        opt.env["HOME"] = home;
        opt.as_nobody = true;
        process::Child c = play_and_quit(opt);
        EXPECT_NE(c.output.find("couldn't read highscore file: " + chart_path(home)), std::string::npos)
            << c.output;
        chmod(chart_path(home).c_str(), 0644);
        EXPECT_EQ(files::read(chart_path(home)), "Secret\n5000\n");
    }
}

TEST_F(BadChart, OddHomeDirectories) {
    // Unset.
    {
        process::Options opt;
        opt.env["HOME"] = std::nullopt;
        process::Child c = play_and_quit(opt);
        EXPECT_NE(c.output.find("couldn't read highscore file: "), std::string::npos) << c.output;
    }
    // Read-only for the player.
    {
        std::string home = files::temp_dir("home");
        chmod(home.c_str(), 0555);
        process::Options opt;
        opt.env["HOME"] = home;
        opt.as_nobody = true;
        process::Child c = play_and_quit(opt);
        EXPECT_NE(c.output.find("couldn't read highscore file: " + chart_path(home)), std::string::npos)
            << c.output;
    }
    // 300 characters long, with a chart in it that must be found whole.
    {
        std::string home = files::temp_dir("home");
        while (home.size() < 300) {
            home += "/" + std::string(std::min<size_t>(60, 300 - home.size()), 'd');
            mkdir(home.c_str(), 0755);
        }
        files::write(chart_path(home), "Longhome\n4321\n");
        process::Options opt;
        opt.env["HOME"] = home;
        process::Child c = play_and_quit(opt);
        EXPECT_NE(c.output.find("loading highscores: " + chart_path(home)), std::string::npos) << c.output;
    }
}

TEST_F(BadChart, ScreenshotInAReadOnlyDirectoryFailsSilently) {
    // Writable first, to show that the key does reach the game; then read-only.
    for (mode_t mode : {0777, 0555}) {
        SCOPED_TRACE(mode == 0777 ? "writable" : "read-only");
        std::string cwd = files::temp_dir("cwd");
        for (const char* dir : {"gfx", "sounds"}) {
            std::string target = std::string(KESTRIN_DATA_DIR) + "/" + dir;
            ASSERT_EQ(symlink(target.c_str(), (cwd + "/" + dir).c_str()), 0);
        }
        chmod(cwd.c_str(), mode);
        process::Options opt;
        opt.cwd = cwd;
        opt.env["HOME"] = files::temp_dir("home");
        opt.as_nobody = true;
        process::Child c = play_and_quit(opt, [] { xsession::hold(server, "r", 300); });
        EXPECT_EQ(access((cwd + "/screenshot0.bmp").c_str(), F_OK) == 0, mode == 0777) << c.output;
    }
}

// A whole game, with the game's clock sped up: the first menu entry, 180
// seconds of game time in a few real ones, the result, then back to the
// title and quit. The chart is saved at the result.
void finished_game() {
    EXPECT_TRUE(xsession::move_to(server, 320, 242)) << "the crosshair did not reach the first entry";
    xsession::hold(server, "x", 100);
    // Fades, the game and the result screen; Space ends the result's wait
    // (presses before it are dropped) and then leaves the chart.
    for (int i = 0; i < 14; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        xsession::hold(server, "space", 100);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
}

process::Options sped_up(const std::string& home) {
    process::Options opt;
    if (!home.empty()) opt.env["HOME"] = home;
    opt.env["LD_PRELOAD"] = KESTRIN_FASTTIME_LIB;
    opt.env["KESTRIN_TEST_TIME_FACTOR"] = "45";
    std::string asan = getenv("ASAN_OPTIONS") ? std::string(getenv("ASAN_OPTIONS")) + ":" : "";
    opt.env["ASAN_OPTIONS"] = asan + "verify_asan_link_order=0";
    return opt;
}

int count_lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

TEST_F(BadChart, FinishedGameReplacesADamagedChartWithAValidOne) {
    std::string home = files::temp_dir("home");
    std::string garbage = "\x01\x02garbage\n\xff\xfe\nnot a number\n";
    files::write(chart_path(home), garbage);
    process::Child c = play_and_quit(sped_up(home), finished_game);
    std::string saved = files::read(chart_path(home));
    EXPECT_NE(saved, garbage) << c.output;
    EXPECT_EQ(count_lines(saved), 20) << saved;
}

TEST_F(BadChart, FinishedGameSaysWhyTheChartCannotBeSaved) {
    struct Case {
        const char* what;
        bool directory_in_place, read_only_home, unset_home;
    } cases[] = {
        {"a directory in the chart's place", true, false, false},
        {"a read-only home", false, true, false},
        {"no home at all", false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::string home = k.unset_home ? "" : files::temp_dir("home");
        if (k.directory_in_place) mkdir(chart_path(home).c_str(), 0755);
        process::Options opt = sped_up(home);
        if (k.unset_home) opt.env["HOME"] = std::nullopt;
        if (k.read_only_home) {
            chmod(home.c_str(), 0555);
            opt.as_nobody = true;
        }
        process::Child c = play_and_quit(opt, finished_game);
        bool told = c.output.find("couldn't open highscore file: ") != std::string::npos ||
                    c.output.find("couldn't write highscore file: ") != std::string::npos;
        EXPECT_TRUE(told) << c.output;
        if (k.directory_in_place) {
            struct stat st;
            EXPECT_EQ(stat(chart_path(home).c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
        }
    }
}

}  // namespace
