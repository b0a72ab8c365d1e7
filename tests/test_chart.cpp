// The high-score chart: the defaults, ranking and insertion, the line-based
// file read in 32-byte pieces, clamped scores, the drawing with the
// highlight font, and saves that fail (file-size limit, read-only or odd
// homes) without touching the chart file already on disk.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "data/data.h"
#include "process.h"
#include "test_data_fixture.h"

namespace {

const std::string DOTS = "............";

using files::printed;

std::string chart_file_text(const std::vector<std::pair<std::string, int>>& rows) {
    std::string s;
    for (const auto& r : rows) s += r.first + "\n" + std::to_string(r.second) + "\n";
    return s;
}

const std::string OLD_CHART = chart_file_text(
    {{"Old", 3000}, {"b", 900}, {"c", 800}, {"d", 700}, {"e", 600}, {"f", 500}, {"g", 400}, {"h", 300},
     {"i", 200}, {"j", 100}});

// The old chart once "New" has signed in with 1900.
const std::string OLD_WITH_NEW = chart_file_text(
    {{"Old", 3000}, {"New", 1900}, {"b", 900}, {"c", 800}, {"d", 700}, {"e", 600}, {"f", 500}, {"g", 400},
     {"h", 300}, {"i", 200}});

class Chart : public ::testing::Test {
protected:
    void SetUp() override {
        home = files::temp_dir("chart-home");
        setenv("HOME", home.c_str(), 1);
        path = home + "/.kestrin.hscr";
    }
    void TearDown() override {
        if (chdir("/") != 0) abort();
        chmod(home.c_str(), 0755);
        fixture::remove_tree(home);
    }
    std::string load() { return printed(chart_load); }
    std::string save() { return printed(chart_save); }
    void load_text(const std::string& text) {
        files::write(path, text);
        EXPECT_EQ(load(), "loading highscores: " + path + "\n");
    }
    std::string home, path;
};

TEST_F(Chart, WithoutAFileTheDefaultsStand) {
    EXPECT_EQ(load(), "couldn't read highscore file: " + path + "\n");
    for (int i = 0; i < CHART_SIZE; i++) {
        EXPECT_EQ(chart_entries[i].name, DOTS);
        EXPECT_EQ(chart_entries[i].score, 2000 - 200 * i);
        EXPECT_EQ(chart_entries[i].is_new, 0);
    }
}

TEST_F(Chart, RankOnTheDefaultChart) {
    load();
    struct Row {
        int score, rank;
    } rows[] = {{2001, 0}, {2000, 1}, {1999, 1}, {1801, 1}, {1800, 2}, {201, 9},
                {200, -1}, {0, -1},   {-5, -1},  {INT_MAX, 0}, {INT_MIN, -1}};
    for (const Row& r : rows) EXPECT_EQ(chart_get_rank(r.score), r.rank) << r.score;
}

TEST_F(Chart, AnEqualScoreGoesBelowAndTheLastDropsToTheSlot) {
    load();
    chart_add_entry("X", 2000);
    EXPECT_EQ(chart_entries[0].name, DOTS);
    EXPECT_EQ(chart_entries[0].score, 2000);
    EXPECT_EQ(chart_entries[0].is_new, 0);
    EXPECT_STREQ(chart_entries[1].name, "X");
    EXPECT_EQ(chart_entries[1].score, 2000);
    EXPECT_EQ(chart_entries[1].is_new, 1);
    for (int i = 2; i < CHART_SIZE; i++) EXPECT_EQ(chart_entries[i].score, 2000 - 200 * (i - 1));
    EXPECT_EQ(chart_entries[10].score, 200);
    EXPECT_EQ(chart_entries[10].name, DOTS);
}

TEST_F(Chart, SavedFileIsTwentyLinesWithNamesCutTo18) {
    load();
    chart_add_entry("ABCDEFGHIJKLMNOPQRSTUVWXY", 1900);  // 25 characters
    chart_add_entry("line\nbreak", 1700);                // a name never spans two lines
    EXPECT_EQ(save(), "");
    EXPECT_EQ(files::read(path),
              chart_file_text({{DOTS, 2000},
                               {"ABCDEFGHIJKLMNOPQR", 1900},
                               {DOTS, 1800},
                               {"line break", 1700},
                               {DOTS, 1600},
                               {DOTS, 1400},
                               {DOTS, 1200},
                               {DOTS, 1000},
                               {DOTS, 800},
                               {DOTS, 600}}));
    EXPECT_EQ(files::listing(home), std::vector<std::string>{".kestrin.hscr"}) << "a temporary file was left";
    // Loaded back in file order, and nothing is new after a restart.
    EXPECT_EQ(load(), "loading highscores: " + path + "\n");
    EXPECT_STREQ(chart_entries[1].name, "ABCDEFGHIJKLMNOPQR");
    for (int i = 0; i < CHART_SIZE; i++) EXPECT_EQ(chart_entries[i].is_new, 0);
}

TEST_F(Chart, NegativeScoresAndHighBytesRoundTrip) {
    const std::string text = chart_file_text({{"minus", -7},
                                              {"\xe9t\xe9 \xff", -100},
                                              {"c", -2147483647 - 1},
                                              {"d", -2000000000},
                                              {"e", -1},
                                              {"f", 0},
                                              {"g", -3},
                                              {"h", 5},
                                              {"i", -9},
                                              {"j", -10}});
    load_text(text);
    EXPECT_EQ(chart_entries[0].score, -7);
    EXPECT_EQ(chart_entries[2].score, INT_MIN);
    EXPECT_STREQ(chart_entries[1].name, "\xe9t\xe9 \xff");
    // Taken in file order, not re-sorted, and written back unchanged.
    EXPECT_EQ(chart_entries[7].score, 5);
    save();
    EXPECT_EQ(files::read(path), text);
}

// Each line is read in pieces of at most 31 characters; the rest of a longer
// line is the next line, and a missing score line is parsed from whatever
// the buffer last held.
TEST_F(Chart, FileLinesAreReadAsTheyAlwaysWere) {
    struct Entry {
        const char* name;
        int score;
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<Entry> want;  // the first entries; the rest are empty with 0
    } cases[] = {
        {"fewer than 20 lines; a missing score reuses the name line", "Ann\n1500\n777\n",
         {{"Ann", 1500}, {"777", 777}}},
        {"an empty file", "", {}},
        {"a long name line: its rest is the score line", std::string(40, 'A') + "\n1234\n",
         {{"AAAAAAAAAAAAAAAAAA", 0}, {"1234", 1234}}},
        {"a long score line: 31 characters are the score", "Ann\n" + std::string(29, ' ') + "4299\nBob\n5\n",
         {{"Ann", 42}, {"99", 0}, {"5", 5}}},
        {"digits then text, and no digits", "a\n1500abc\nb\nabc\nc\n  -12 \n", {{"a", 1500}, {"b", 0}, {"c", -12}}},
        {"beyond int: clamped, not wrapped",
         "a\n2147483647\nb\n2147483648\nc\n99999999999\nd\n-2147483649\ne\n" + std::string(30, '9') +
             "\nf\n4294967296\n",
         {{"a", INT_MAX}, {"b", INT_MAX}, {"c", INT_MAX}, {"d", INT_MIN}, {"e", INT_MAX}, {"f", INT_MAX}}},
        {"no line end at all", "Zed\n321", {{"Zed", 321}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load_text(c.text);
        for (int i = 0; i < CHART_SIZE; i++) {
            const Entry want = i < static_cast<int>(c.want.size()) ? c.want[i] : Entry{"", 0};
            EXPECT_STREQ(chart_entries[i].name, want.name) << "entry " << i;
            EXPECT_EQ(chart_entries[i].score, want.score) << "entry " << i;
            EXPECT_EQ(chart_entries[i].is_new, 0);
        }
    }
}

TEST_F(Chart, AChartPathThatIsADirectoryKeepsTheDefaults) {
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    EXPECT_EQ(load(), "couldn't read highscore file: " + path + "\n");
    for (int i = 0; i < CHART_SIZE; i++) {
        EXPECT_EQ(chart_entries[i].name, DOTS);
        EXPECT_EQ(chart_entries[i].score, 2000 - 200 * i);
    }
    // The save cannot replace a directory: it says so and leaves no file behind.
    const std::string out = save();
    EXPECT_EQ(out.rfind("couldn't write highscore file: " + path, 0), 0u) << out;
    EXPECT_EQ(files::listing(home), std::vector<std::string>{".kestrin.hscr"});
}

// A file that opens but fails while it is read (here a link to memory that
// has no page at address 0): nothing half-read is kept.
TEST_F(Chart, AReadErrorKeepsTheDefaults) {
    ASSERT_EQ(symlink("/proc/self/mem", path.c_str()), 0);
    EXPECT_EQ(load(), "loading highscores: " + path + "\ncouldn't read highscore file: " + path + "\n");
    for (int i = 0; i < CHART_SIZE; i++) {
        EXPECT_EQ(chart_entries[i].name, DOTS);
        EXPECT_EQ(chart_entries[i].score, 2000 - 200 * i);
    }
}

TEST_F(Chart, HomeUnsetGivesBothMessagesWithAPlaceholder) {
    unsetenv("HOME");
    ASSERT_EQ(chdir(home.c_str()), 0);
    EXPECT_EQ(load(), "couldn't read highscore file: $HOME is not set\n");
    EXPECT_EQ(chart_entries[0].name, DOTS);
    EXPECT_EQ(chart_entries[9].score, 200);
    chart_add_entry("X", 5000);
    EXPECT_EQ(save(), "couldn't open highscore file: $HOME is not set\n");
    EXPECT_TRUE(files::listing(home).empty());
}

// The path is never cut: a home of 300 characters holds the chart itself,
// and nothing lands at the path its first 127 characters would name.
TEST_F(Chart, ALongHomeIsUsedWhole) {
    std::string deep = home;
    while (deep.size() < 300) {
        deep += "/" + std::string(std::min<size_t>(60, 300 - deep.size() - 1), 'h');
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep;
    }
    ASSERT_EQ(deep.size(), 300u);
    setenv("HOME", deep.c_str(), 1);
    const std::string full = deep + "/.kestrin.hscr";
    EXPECT_EQ(load(), "couldn't read highscore file: " + full + "\n");
    chart_add_entry("Deep", 1900);
    EXPECT_EQ(save(), "");
    EXPECT_EQ(access(full.c_str(), R_OK), 0);
    EXPECT_EQ(load(), "loading highscores: " + full + "\n");
    EXPECT_STREQ(chart_entries[1].name, "Deep");
    // The cut path ends inside the second component, naming a file beside it.
    const std::string cut = full.substr(0, 127);
    EXPECT_NE(access(cut.c_str(), F_OK), 0) << cut;
    const std::string parent = cut.substr(0, cut.rfind('/'));
    EXPECT_EQ(files::listing(parent).size(), 1u) << parent;
}

#ifndef KESTRIN_GP2X
// A chart path just short of PATH_MAX loads, and its temporary name beside
// it would be longer than PATH_MAX: the save works relative to the chart's
// folder, and so does the clean-up of a killed save's temporary file.
TEST_F(Chart, AHomeNearPathMaxIsSavedInto) {
    std::string deep = home;
    const size_t want = PATH_MAX - 4 - strlen("/.kestrin.hscr");
    while (deep.size() < want) {
        deep += "/" + std::string(std::min<size_t>(250, want - deep.size() - 1), 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep.size();
    }
    const std::string full = deep + "/.kestrin.hscr";
    ASSERT_EQ(full.size(), size_t(PATH_MAX) - 4);
    // A temporary file of a save that was killed, whose name is too long to
    // be reached from here but through the folder.
    const int dir = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string stale = ".kestrin.hscr.tmp." + std::to_string(dead) + ".0";
    const int fd = openat(dir, stale.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    close(dir);
    setenv("HOME", deep.c_str(), 1);
    files::write(full, OLD_CHART);
    EXPECT_EQ(load(), "loading highscores: " + full + "\n");
    chart_add_entry("New", 1900);
    EXPECT_EQ(save(), "");
    EXPECT_EQ(files::read(full), OLD_WITH_NEW);
    EXPECT_EQ(files::listing(deep), std::vector<std::string>{".kestrin.hscr"});
}
#endif  // KESTRIN_GP2X

// A link planted under the temporary name is neither followed nor removed.
TEST_F(Chart, ThePlantedTemporaryLinkIsNotFollowed) {
    const std::string victim = home + "/victim";
    files::write(victim, "keep me\n");
    const std::string planted = path + ".tmp." + std::to_string(getpid()) + ".0";
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    load();
    EXPECT_EQ(save(), "");
    EXPECT_EQ(files::read(victim), "keep me\n");
    EXPECT_EQ(load(), "loading highscores: " + path + "\n");
    EXPECT_EQ(chart_entries[0].score, 2000);
    struct stat st;
    EXPECT_EQ(lstat(planted.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A child that sets itself up with `prepare` (returning false when it
// cannot), then plays: unless told otherwise, loads the chart, adds an
// entry and saves. Its output comes through a pipe, which no file-size
// limit touches.
struct SaveRun {
    int status = -1;
    std::string out;
};

void sign_new_and_save() {
    chart_load();
    chart_add_entry("New", 1900);
    chart_save();
}

SaveRun save_in_child(const std::function<bool()>& prepare, const std::function<void()>& play = sign_new_and_save) {
    int fds[2];
    if (pipe(fds) != 0) abort();
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        if (!prepare()) _exit(77);
        play();
        fflush(stdout);
        _exit(0);
    }
    close(fds[1]);
    SaveRun r;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST_F(Chart, ASaveCutShortByTheFileSizeLimitKeepsTheOldFile) {
    files::write(path, OLD_CHART);
    const SaveRun r = save_in_child([] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit small = {16, 16};
        return setrlimit(RLIMIT_FSIZE, &small) == 0;
    });
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("couldn't write highscore file: " + path), std::string::npos) << r.out;
    EXPECT_EQ(files::read(path), OLD_CHART);
    EXPECT_EQ(files::listing(home), std::vector<std::string>{".kestrin.hscr"}) << "a temporary file was left";
}

// A save whose replace step fails (the file-size limit cuts the new file
// short) keeps its result: the run's next save, once the limit is lifted,
// puts both results into the chart.
TEST_F(Chart, AFailedSaveThenASuccessfulOneKeepBothResults) {
    files::write(path, OLD_CHART);
    const SaveRun r = save_in_child(
        [] {
            signal(SIGXFSZ, SIG_IGN);
            return true;
        },
        [] {
            rlimit lifted;
            if (getrlimit(RLIMIT_FSIZE, &lifted) != 0) _exit(78);
            const rlimit small = {16, lifted.rlim_max};
            chart_load();
            chart_add_entry("First", 1900);
            if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(78);
            chart_save();
            if (setrlimit(RLIMIT_FSIZE, &lifted) != 0) _exit(78);
            chart_add_entry("Second", 1700);
            chart_save();
        });
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "loading highscores: " + path + "\ncouldn't write highscore file: " + path +
                         " (File too large)\n");
    EXPECT_EQ(files::read(path), chart_file_text({{"Old", 3000},
                                                  {"First", 1900},
                                                  {"Second", 1700},
                                                  {"b", 900},
                                                  {"c", 800},
                                                  {"d", 700},
                                                  {"e", 600},
                                                  {"f", 500},
                                                  {"g", 400},
                                                  {"h", 300}}));
    EXPECT_EQ(files::listing(home), std::vector<std::string>{".kestrin.hscr"}) << "a temporary file was left";
}

// Root writes through file modes, so the directory is made read-only the
// way that stops root too: a read-only bind mount in a private mount
// namespace of the child. Without the privilege for that, a non-root run
// falls back to the directory's mode.
TEST_F(Chart, ASaveIntoAReadOnlyDirectoryKeepsTheOldFile) {
    files::write(path, OLD_CHART);
    const std::string dir = home;
    SaveRun r = save_in_child([dir] {
        if (unshare(CLONE_NEWNS) != 0) return false;
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
        if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        return mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    });
    if (r.status == 77) {
        if (geteuid() == 0) GTEST_SKIP() << "no read-only bind mount possible here";
        chmod(home.c_str(), 0555);
        r = save_in_child([] { return true; });
    }
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("couldn't open highscore file: " + path + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(files::read(path), OLD_CHART);
    EXPECT_EQ(files::listing(home), std::vector<std::string>{".kestrin.hscr"});
}

// A chart mounted on its name (a container's bind mount of the file) takes
// no rename: it is rewritten in place, with its own owner and mode.
TEST_F(Chart, AChartMountedOnItsNameIsRewrittenInPlace) {
    files::write(path, "the file under the mount\n");
    const std::string mounted = files::temp_dir("chart-mounted") + "/kestrin";
    files::write(mounted, OLD_CHART);
    ASSERT_EQ(chmod(mounted.c_str(), 0604), 0);
    const std::string on = path;
    const SaveRun r = save_in_child([&] { return process::bind_mount_privately(mounted, on); });
    if (r.status == 77) GTEST_SKIP() << "no bind mount here: that takes root and a mount namespace of its own";
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "loading highscores: " + path + "\n");
    EXPECT_EQ(files::read(mounted), OLD_WITH_NEW);
    struct stat st;
    ASSERT_EQ(stat(mounted.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(files::read(path), "the file under the mount\n");
    EXPECT_EQ(files::listing(home), std::vector<std::string>{".kestrin.hscr"}) << "a temporary file was left";
}

// Homes where nothing can be created, even by root.
TEST_F(Chart, AHomeWhereNothingCanBeCreated) {
    const std::string file_home = home + "/plain";
    files::write(file_home, "x");
    for (const std::string& h : {std::string("/proc/self"), file_home, home + "/missing"}) {
        SCOPED_TRACE(h);
        setenv("HOME", h.c_str(), 1);
        const std::string p = h + "/.kestrin.hscr";
        EXPECT_EQ(load(), "couldn't read highscore file: " + p + "\n");
        EXPECT_EQ(save(), "couldn't open highscore file: " + p + "\n");
    }
    EXPECT_EQ(files::read(file_home), "x");
}

// The chart screen with fixture fonts, red for old rows and yellow for new
// ones, whose glyph bodies start exactly at the pen.
class ChartDraw : public Chart {
protected:
    void SetUp() override {
        Chart::SetUp();
        red = fixture::font(255, 0, 0);
        yellow = fixture::font(255, 255, 0);
        ft_chart = red;
        ft_chart_highlight = yellow;
        target = fixture::surface565(640, 480);
        SDL_FillRect(target, nullptr, 0);
    }
    void TearDown() override {
        ft_chart = ft_chart_highlight = nullptr;
        SDL_FreeSurface(target);
        fixture::free_font(red);
        fixture::free_font(yellow);
        Chart::TearDown();
    }
    // Colours found in rows y..y+9 between columns x0 and x1, and the first
    // and last column holding any.
    struct Band {
        int reds = 0, yellows = 0, first = -1, last = -1;
    };
    Band band(int y, int x0, int x1) {
        Band b;
        for (int yy = y; yy < y + fixture::FONT_HEIGHT - 2; yy++)
            for (int x = x0; x < x1; x++) {
                const Uint16 p = fixture::get565(target, x, yy);
                if (!p) continue;
                if (p == fixture::rgb565(255, 0, 0)) b.reds++;
                if (p == fixture::rgb565(255, 255, 0)) b.yellows++;
                if (b.first < 0 || x < b.first) b.first = x;
                if (x > b.last) b.last = x;
            }
        return b;
    }
    BitmapFont *red = nullptr, *yellow = nullptr;
    SDL_Surface* target = nullptr;
};

TEST_F(ChartDraw, TwoNewEntriesAreBothDrawnHighlighted) {
    load();
    chart_add_entry("First", 1900);
    chart_add_entry("Second", 50);  // no rank: drops straight to the slot
    chart_add_entry("Third", 700);
    chart_draw(target);

    const Band title = band(50, 0, 640);
    EXPECT_EQ(title.first, 320 - fixture::text_width("Topgunners") / 2);
    EXPECT_GT(title.reds, 0);
    EXPECT_EQ(title.yellows, 0);

    for (int i = 0; i < CHART_SIZE; i++) {
        SCOPED_TRACE(std::string(chart_entries[i].name) + " at row " + std::to_string(i));
        const int y = 110 + 30 * i;
        const bool lit = i == 1 || i == 8;
        EXPECT_EQ(chart_entries[i].is_new, lit ? 1 : 0);
        const Band name = band(y, 0, 320), score = band(y, 320, 640);
        EXPECT_EQ(name.first, 100);
        EXPECT_EQ(name.last, 100 + fixture::text_width(chart_entries[i].name) - 1);
        EXPECT_EQ(score.last, 539) << "scores end at 540";
        EXPECT_EQ(score.first, 540 - fixture::text_width(std::to_string(chart_entries[i].score)));
        for (const Band& b : {name, score}) {
            EXPECT_EQ(b.reds > 0, !lit);
            EXPECT_EQ(b.yellows > 0, lit);
        }
    }
}

// "%6i" pads to six: a score of 50 is four spaces and two digits, a longer
// one is cut to seven characters by the 8-byte buffer.
TEST_F(ChartDraw, ScoresAreRightAlignedInTheirFieldWidth) {
    load_text(chart_file_text({{"a", 50}, {"b", -2147483647 - 1}, {"c", 1234567}}));
    chart_draw(target);
    struct Row {
        int row;
        const char* drawn;
    } rows[] = {{0, "    50"}, {1, "-214748"}, {2, "1234567"}, {3, "     0"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.drawn);
        const Band b = band(110 + 30 * r.row, 320, 640);
        const std::string s = r.drawn;
        const int left = 540 - fixture::text_width(s);
        EXPECT_EQ(b.first, left + fixture::text_width(s.substr(0, s.find_first_not_of(' '))));
        EXPECT_EQ(b.last, 539);
    }
}

// A save that fails leaves the run's results on the screen alone: the chart
// screen says so, with the reason, centred below the table, until a save
// succeeds. A failed save that loses nothing says nothing.
TEST_F(ChartDraw, AResultNotSavedIsSaidBelowTheTable) {
    const std::string plain = home + "/plain";
    files::write(plain, "x");
    const std::string taken = files::temp_dir("chart-taken");
    ASSERT_EQ(mkdir((taken + "/.kestrin.hscr").c_str(), 0755), 0);
    int lock = -1;
    const struct {
        const char* what;
        std::function<void()> fail;
        const char* reason;
    } cases[] = {
        {"no home", [] { unsetenv("HOME"); }, "$HOME is not set"},
        {"a home that is a file", [&] { setenv("HOME", plain.c_str(), 1); }, "Not a directory"},
        {"a folder in the chart's place", [&] { setenv("HOME", taken.c_str(), 1); }, "Is a directory"},
        {"another game's save holding the lock past the wait",
         [&] {
             lock = open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
             ASSERT_EQ(flock(lock, LOCK_EX), 0);
         },
         "another game is saving it"},
    };
    const auto note_row = [&] {
        SDL_FillRect(target, nullptr, 0);
        chart_draw(target);
        return band(430, 0, 640);
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("HOME", home.c_str(), 1);
        unlink(path.c_str());
        load();
        c.fail();
        if (first) {
            save();
            EXPECT_EQ(note_row().reds, 0) << "a save that lost nothing";
        }
        chart_add_entry("First", 1900);
        save();
        std::string note = std::string("Result not saved: ") + c.reason;
        Band b = note_row();
        EXPECT_EQ(b.first, 320 - fixture::text_width(note) / 2);
        EXPECT_EQ(b.last, b.first + fixture::text_width(note) - 1);
        EXPECT_GT(b.reds, 0);
        EXPECT_EQ(b.yellows, 0);
        if (first) {
            chart_add_entry("Second", 1700);
            save();
            note = std::string("Results not saved: ") + c.reason;
            b = note_row();
            EXPECT_EQ(b.first, 320 - fixture::text_width(note) / 2);
            EXPECT_EQ(b.last, b.first + fixture::text_width(note) - 1);
        }
        // The home is back (the lock let go): the next save takes them all.
        if (lock >= 0) close(lock);
        lock = -1;
        setenv("HOME", home.c_str(), 1);
        EXPECT_EQ(save(), "");
        EXPECT_EQ(note_row().reds, 0);
        EXPECT_EQ(files::read(path).rfind(chart_file_text({{DOTS, 2000}, {"First", 1900}}), 0), 0u);
        EXPECT_EQ(files::read(path).find("Second") != std::string::npos, first);
        first = false;
    }
}

}  // namespace
