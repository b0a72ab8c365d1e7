// A damaged or unreachable chart file, a missing or odd home directory, a
// working directory that takes no screenshots: the real game, in a real
// window, must say what it cannot do and play on; it leaves the chart file
// as it found it unless a finished game replaces it, and a result it could
// not save is saved at quit.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "process.h"
#include "support.h"
#include "xsession.h"

namespace {

xsession::Server server;

// The game, its data and the helpers a run needs, where its user finds
// them: for a run as nobody, copies that user can reach when the build tree
// is private to root.
struct Kit {
    std::string binary = KESTRIN_GAME_BINARY, data = KESTRIN_DATA_DIR, preload = KESTRIN_FASTTIME_LIB,
                suppressions = KESTRIN_LSAN_SUPPRESSIONS;
    std::string why_not;  // set when the run cannot be made
};

const Kit& kit(bool as_nobody) {
    static const Kit own;
    static const Kit nobody = [] {
        Kit k;
        for (std::string* path : {&k.binary, &k.data, &k.preload, &k.suppressions}) {
            *path = process::reachable_by_nobody(*path, &k.why_not);
            if (path->empty()) break;
        }
        return k;
    }();
    return as_nobody ? nobody : own;
}

using Play = std::function<void(process::Child&)>;

// Gives up on a game that does not get where it should within this time.
constexpr auto PATIENCE = std::chrono::seconds(60);

class BadChart : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!test_support::can_start_own_kind()) return;  // each test skips itself
        server = xsession::start();
        ASSERT_GT(server.pid, 0) << "could not start Xvfb";
    }
    static void TearDownTestSuite() { xsession::stop(server); }
    void SetUp() override { SKIP_UNLESS_IT_CAN_START("the game"); }

    // Starts the game, waits for its window and for the chart's line (the
    // last thing before the frame loop), runs `play`, then quits from the
    // title with Escape. A test running as nobody first checks
    // kit(true).why_not.
    process::Child play_and_quit(process::Options opt, const Play& play = nullptr) {
        const Kit& k = kit(opt.as_nobody);
        if (opt.cwd.empty()) opt.cwd = k.data;
        opt.env["DISPLAY"] = server.display;
        opt.env["SDL_VIDEODRIVER"] = std::nullopt;
        opt.env["SDL_AUDIODRIVER"] = "dummy";
        if (opt.env.count("KESTRIN_TEST_TIME_FACTOR")) opt.env["LD_PRELOAD"] = k.preload;
        // In a sanitizer build: X's own lifetime allocations are not our leaks.
        std::string lsan = getenv("LSAN_OPTIONS") ? std::string(getenv("LSAN_OPTIONS")) + ":" : "";
        opt.env["LSAN_OPTIONS"] = lsan + "suppressions=" + k.suppressions + ":print_suppressions=0";
        process::Child c = process::start(k.binary, opt);
        bool focused = xsession::focus_game(server);
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        while (c.output.find("highscore") == std::string::npos && std::chrono::steady_clock::now() < deadline)
            if (!process::pump(c, 100)) break;
        // A few frames, so that the loop sees the keys that follow.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (play) play(c);
        // Escape leaves the chart screen and then quits from the title.
        while (std::chrono::steady_clock::now() < deadline) {
            xsession::hold(server, "Escape", 200);
            if (!process::pump(c, 300)) break;
        }
        process::finish(c, 5000);
        EXPECT_TRUE(focused) << "no game window appeared:\n" << c.output;
        EXPECT_FALSE(c.timed_out) << c.output;
        EXPECT_EQ(process::exit_code(c), 0) << c.output;
        EXPECT_NE(c.output.find("FPS: "), std::string::npos) << "the frame loop never ran:\n" << c.output;
        return c;
    }
};

#define SKIP_UNLESS_NOBODY_CAN_PLAY() \
    if (!kit(true).why_not.empty()) GTEST_SKIP() << kit(true).why_not;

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
        SKIP_UNLESS_NOBODY_CAN_PLAY();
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
        SKIP_UNLESS_NOBODY_CAN_PLAY();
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
    SKIP_UNLESS_NOBODY_CAN_PLAY();
    // Writable first, to show that the key does reach the game; then read-only.
    for (mode_t mode : {0777, 0555}) {
        SCOPED_TRACE(mode == 0777 ? "writable" : "read-only");
        std::string cwd = files::temp_dir("cwd");
        for (const char* dir : {"gfx", "sounds"}) {
            std::string target = kit(true).data + "/" + dir;
            ASSERT_EQ(symlink(target.c_str(), (cwd + "/" + dir).c_str()), 0);
        }
        chmod(cwd.c_str(), mode);
        process::Options opt;
        opt.cwd = cwd;
        opt.env["HOME"] = files::temp_dir("home");
        opt.as_nobody = true;
        process::Child c = play_and_quit(opt, [](process::Child&) { xsession::hold(server, "r", 300); });
        EXPECT_EQ(access((cwd + "/screenshot0.bmp").c_str(), F_OK) == 0, mode == 0777) << c.output;
    }
}

// A whole game, with the game's clock sped up: the first menu entry, 180
// seconds of game time in a few real ones, then Space until the result's
// wait is over and the chart is saved, which `saved` tells. Space in the
// game only reloads the gun, and presses before the result are dropped.
void finished_game(process::Child& c, const std::function<bool(const process::Child&)>& saved) {
    EXPECT_TRUE(xsession::move_to(server, 320, 242)) << "the crosshair did not reach the first entry";
    xsession::hold(server, "x", 100);
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (!saved(c)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the game did not reach its save:\n" << c.output;
            return;
        }
        xsession::hold(server, "space", 100);
        if (!process::pump(c, 200)) {
            ADD_FAILURE() << "the game ended before its save:\n" << c.output;
            return;
        }
    }
}

process::Options sped_up(const std::string& home) {
    process::Options opt;
    if (!home.empty()) opt.env["HOME"] = home;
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
    process::Child c = play_and_quit(sped_up(home), [&](process::Child& game) {
        finished_game(game, [&](const process::Child&) { return files::read(chart_path(home)) != garbage; });
    });
    std::string saved = files::read(chart_path(home));
    EXPECT_NE(saved, garbage) << c.output;
    EXPECT_EQ(count_lines(saved), 20) << saved;
    EXPECT_EQ(files::listing(home), std::vector<std::string>{".kestrin.hscr"});
}

// Finished games whose chart cannot be saved: each says why on its own line,
// leaves whatever is at the chart's place as it was, and ends normally.
enum class After { DIRECTORY_STAYS, NOTHING_WRITTEN, OLD_CHART_STAYS };

struct Refusal {
    const char* name;
    void (*prepare)(const std::string& home, process::Options* opt);
    const char* says;  // the line, with @ for the chart's path
    After after;
};

const char OLD_CHART[] =
    "Old\n3000\nb\n900\nc\n800\nd\n700\ne\n600\nf\n500\ng\n400\nh\n300\ni\n200\nj\n100\n";

const Refusal refusals[] = {
    {"DirectoryInItsPlace",
     [](const std::string& home, process::Options*) { mkdir(chart_path(home).c_str(), 0755); },
     "couldn't write highscore file: @ (Is a directory)", After::DIRECTORY_STAYS},
    {"ReadOnlyHome",
     [](const std::string& home, process::Options* opt) {
         chmod(home.c_str(), 0555);
         opt->as_nobody = true;
     },
     "couldn't open highscore file: @", After::NOTHING_WRITTEN},
    {"NoHome", [](const std::string&, process::Options* opt) { opt->env["HOME"] = std::nullopt; },
     "couldn't open highscore file: $HOME is not set", After::NOTHING_WRITTEN},
    // A full quota looks the same: the write fails with EFBIG, and the
    // game lives on to say so and to run its exit handlers.
    {"FileSizeLimitZero",
     [](const std::string& home, process::Options* opt) {
         files::write(chart_path(home), OLD_CHART);
         opt->file_size_limit = 0;
     },
     "couldn't write highscore file: @ (File too large)", After::OLD_CHART_STAYS},
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class FinishedGame : public BadChart, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FinishedGame, SaysWhyTheChartCannotBeSaved) {
    const Refusal& r = GetParam();
    const std::string home = files::temp_dir("home");
    process::Options opt = sped_up(home);
    r.prepare(home, &opt);
    if (opt.as_nobody) SKIP_UNLESS_NOBODY_CAN_PLAY();
    std::string says = r.says;
    if (const size_t at = says.find('@'); at != std::string::npos) says.replace(at, 1, chart_path(home));
    says += "\n";
    process::Child c = play_and_quit(opt, [&](process::Child& game) {
        finished_game(game,
                      [&](const process::Child& g) { return g.output.find(says) != std::string::npos; });
    });
    EXPECT_NE(c.output.find(says), std::string::npos) << c.output;
    struct stat st;
    switch (r.after) {
    case After::DIRECTORY_STAYS:
        EXPECT_TRUE(lstat(chart_path(home).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
        EXPECT_EQ(files::listing(home), std::vector<std::string>{".kestrin.hscr"})
            << "a temporary file was left";
        break;
    case After::NOTHING_WRITTEN:
        EXPECT_TRUE(files::listing(home).empty()) << "something was written into the home";
        break;
    case After::OLD_CHART_STAYS:
        EXPECT_EQ(files::read(chart_path(home)), OLD_CHART) << "the old chart was changed";
        EXPECT_EQ(files::listing(home), std::vector<std::string>{".kestrin.hscr"})
            << "a temporary file was left";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(BadChart, FinishedGame, ::testing::ValuesIn(refusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// The result screen and the name entry are the only screens that stand
// still: behind every other one the battle moves. Compares the window's
// top rows (the name entry blinks only its own row, lower down).
bool wait_for_still_screen(int seconds) {
    const auto top = [] {
        xsession::Picture p = xsession::screen_picture(server);
        std::string rows;
        for (int y = 0; y < std::min(p.h, 280); y++)
            rows.append(reinterpret_cast<const char*>(p.at(0, y)), size_t(std::min(p.w, 640)) * 3);
        return rows;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string last = top();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        const std::string now = top();
        if (!now.empty() && now == last) return true;
        last = now;
    }
    return false;
}

// A result whose save waited in vain for another game's save (the lock is
// held here) stays on the chart screen, and the game saves it at quit once
// the other save is done.
TEST_F(BadChart, AResultNotSavedIsSavedAtQuit) {
    const std::string home = files::temp_dir("home");
    std::string chart;  // any finished game enters it
    for (int i = 0; i < 10; i++) chart += "Nobody\n-1000000\n";
    files::write(chart_path(home), chart);
    int lock = open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    const std::string says =
        "couldn't write highscore file: " + chart_path(home) + " (another game is saving it)\n";
    process::Child c = play_and_quit(sped_up(home), [&](process::Child& game) {
        EXPECT_TRUE(xsession::move_to(server, 320, 242)) << "the crosshair did not reach the first entry";
        xsession::hold(server, "x", 100);
        ASSERT_TRUE(wait_for_still_screen(40)) << "no name entry:\n" << game.output;
        xsession::hold(server, "Return", 120);
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        while (game.output.find(says) == std::string::npos && std::chrono::steady_clock::now() < deadline)
            if (!process::pump(game, 200)) break;
        EXPECT_EQ(files::read(chart_path(home)), chart) << "saved without the lock";
        close(lock);
        lock = -1;
    });
    if (lock >= 0) close(lock);
    EXPECT_NE(c.output.find(says), std::string::npos) << c.output;
    EXPECT_EQ(c.output.find(says), c.output.rfind(says)) << "the save at quit failed too:\n" << c.output;
    EXPECT_EQ(files::read(chart_path(home)).rfind("Tarlock\n", 0), 0u) << c.output;
    EXPECT_EQ(files::listing(home), std::vector<std::string>{".kestrin.hscr"});
}

}  // namespace
