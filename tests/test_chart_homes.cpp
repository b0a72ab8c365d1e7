// The chart in the homes players, admins and a second game leave behind:
// unreadable, read-only and private charts, links into a dotfiles folder,
// pipes and terminals at the chart's name, an empty HOME, a temporary file
// of a killed save, and two games saving into one home. Whatever is there,
// the game never blocks, says what it could not do, and never loses a
// chart or a result.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "process.h"

namespace {

const std::string DOTS = "............";

std::string chart_file_text(const std::vector<std::pair<std::string, int>>& rows) {
    std::string s;
    for (const auto& r : rows) s += r.first + "\n" + std::to_string(r.second) + "\n";
    return s;
}

using Rows = std::vector<std::pair<std::string, int>>;

const Rows OLD_ROWS = {{"Old", 3000}, {"b", 900}, {"c", 800}, {"d", 700}, {"e", 600},
                       {"f", 500},    {"g", 400}, {"h", 300}, {"i", 200}, {"j", 100}};

// The chart `rows` once these results have signed in, in this order: each
// below the equal scores already there, ten rows kept.
std::string signed_into(Rows rows, const Rows& results) {
    for (const auto& r : results) {
        auto at = rows.begin();
        while (at != rows.end() && at->second >= r.second) ++at;
        rows.insert(at, r);
    }
    rows.resize(CHART_SIZE);
    return chart_file_text(rows);
}

const std::string OLD_CHART = chart_file_text({{"Old", 3000},
                                               {"b", 900},
                                               {"c", 800},
                                               {"d", 700},
                                               {"e", 600},
                                               {"f", 500},
                                               {"g", 400},
                                               {"h", 300},
                                               {"i", 200},
                                               {"j", 100}});
// The old chart once "New" has signed in with 1900.
const std::string OLD_WITH_NEW = chart_file_text({{"Old", 3000},
                                                  {"New", 1900},
                                                  {"b", 900},
                                                  {"c", 800},
                                                  {"d", 700},
                                                  {"e", 600},
                                                  {"f", 500},
                                                  {"g", 400},
                                                  {"h", 300},
                                                  {"i", 200}});
const std::string DEFAULTS_WITH_NEW = chart_file_text({{DOTS, 2000},
                                                       {"New", 1900},
                                                       {DOTS, 1800},
                                                       {DOTS, 1600},
                                                       {DOTS, 1400},
                                                       {DOTS, 1200},
                                                       {DOTS, 1000},
                                                       {DOTS, 800},
                                                       {DOTS, 600},
                                                       {DOTS, 400}});

// Every child sets this umask: a first chart gets 0640 from it, where a
// chart that already exists keeps its own mode.
constexpr mode_t UMASK = 027;

const bool as_root = geteuid() == 0;

std::string chart_at(const std::string& home) {
    return home + "/.kestrin.hscr";
}

mode_t mode_of(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

std::string link_target(const std::string& path) {
    char buf[4096];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

// Hands the whole home to the unprivileged user, as a player's home is his.
void give_to_nobody(const std::string& home) {
    nftw(
        home.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) {
            return lchown(p, process::NOBODY, process::NOBODY) == 0 ? 0 : 1;
        },
        16, FTW_PHYS);
}

// Who a game plays as when the tests run as root.
struct Player {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
};
const Player NOBODY = {process::NOBODY, process::NOBODY, {}};
// Two players who share a group.
const Player ANNA = {process::NOBODY, process::NOBODY, {process::SHARED_GROUP}};
const Player BERT = {process::OTHER, process::OTHER, {process::SHARED_GROUP}};
// Root with a user's HOME, as `sudo -E` runs a game.
const Player ROOT = {0, 0, {}};

// A child that starts as a game does: HOME as given, the umask, and, when
// the tests run as root, the player (the unprivileged user unless told), so
// that file modes mean to the save what they mean to a player. `jail` also
// makes the home the child's root directory, where root may try an empty
// HOME without any risk to the machine's own "/". An alarm ends a child
// that blocks.
pid_t start_child(const std::string& home, const char* home_env, bool jail, int out,
                  const std::function<void()>& body, const Player& who = NOBODY) {
    fflush(stdout);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    dup2(out, 1);
    alarm(10);
    umask(UMASK);
    if (jail && as_root && (chroot(home.c_str()) != 0 || chdir("/") != 0)) _exit(120);
    if (as_root) {
        if (!process::become(who.uid, who.gid, who.groups)) _exit(121);
        // The user's own /proc/self, as a process that was never root has it.
        prctl(PR_SET_DUMPABLE, 1);
    }
    setenv("HOME", home_env ? home_env : home.c_str(), 1);
    body();
    fflush(stdout);
    _exit(0);
}

std::string read_all(int fd) {
    std::string s;
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
}

// How a child ended: its exit status, or the signal that ended it, negated.
int wait_status(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1000;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// One game: the chart loaded, a name signed in with its score, the chart
// saved; what the load and the save printed.
struct Game {
    int status = -1;
    std::string load_says, save_says;
};

Game play_one(const std::string& home, const char* home_env = nullptr, bool jail = false,
              const std::string& name = "New", int score = 1900, const Player& who = NOBODY) {
    int fds[2];
    if (pipe(fds) != 0) abort();
    const pid_t pid = start_child(
        home, home_env, jail, fds[1],
        [&] {
            chart_load();
            fflush(stdout);
            // Marks the end of what the load printed.
            if (write(1, "", 1) != 1) _exit(122);
            chart_add_entry(name.c_str(), score);
            chart_save();
        },
        who);
    close(fds[1]);
    const std::string out = read_all(fds[0]);
    close(fds[0]);
    Game g;
    g.status = wait_status(pid);
    const size_t cut = out.find('\0');
    g.load_says = out.substr(0, cut);
    if (cut != std::string::npos) g.save_says = out.substr(cut + 1);
    return g;
}

struct OddHome {
    const char* what;
    // Sets the home up; gives a descriptor to keep open during the game, or -1.
    std::function<int(const std::string& home)> make;
    std::string load_says, save_says;  // "@" stands for the chart's path
    std::function<void(const std::string& home)> after;
    bool empty_home = false;
};

std::string with_path(std::string s, const std::string& path) {
    for (size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, path);
    return s;
}

int write_chart(const std::string& home, const std::string& text, mode_t mode) {
    files::write(chart_at(home), text);
    chmod(chart_at(home).c_str(), mode);
    return -1;
}

int link_at(const std::string& path, const std::string& target) {
    if (symlink(target.c_str(), path.c_str()) != 0) abort();
    return -1;
}

// A folder of dotfiles that holds the real chart, as dotfile managers keep them.
int dotfiles(const std::string& home, const std::string& link_to, const std::string* text, mode_t mode) {
    mkdir((home + "/dots").c_str(), 0755);
    if (text) {
        files::write(home + "/dots/kestrin", *text);
        chmod((home + "/dots/kestrin").c_str(), mode);
    }
    return link_at(chart_at(home), link_to);
}

// A chain of `links` links from the chart's name to home/chain/kestrin,
// which holds the old chart: the chart's name, then chain/1, chain/2 ...
int chain_of(const std::string& home, int links) {
    mkdir((home + "/chain").c_str(), 0755);
    files::write(home + "/chain/kestrin", OLD_CHART);
    link_at(chart_at(home), "chain/1");
    for (int i = 1; i < links; i++)
        link_at(home + "/chain/" + std::to_string(i), i + 1 < links ? std::to_string(i + 1) : "kestrin");
    return -1;
}

// The chain as chain_of made it, holding `text`.
void chain_holds(const std::string& home, int links, const std::string& text) {
    EXPECT_EQ(link_target(chart_at(home)), "chain/1");
    for (int i = 1; i < links; i++)
        EXPECT_EQ(link_target(home + "/chain/" + std::to_string(i)),
                  i + 1 < links ? std::to_string(i + 1) : "kestrin");
    EXPECT_EQ(files::read(home + "/chain/kestrin"), text);
    EXPECT_EQ(files::listing(home + "/chain").size(), size_t(links));
}

// The pid of a process that has ended.
pid_t dead_pid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

const std::string LIVE_TEMP = ".kestrin.hscr.tmp." + std::to_string(getpid()) + ".4";

const std::vector<std::string> CHART_ONLY = {".kestrin.hscr"};

const OddHome odd_homes[] = {
    {"an unreadable chart (mode 000)", [](const std::string& h) { return write_chart(h, OLD_CHART, 0); },
     "couldn't read highscore file: @\n", "couldn't write highscore file: @ (Permission denied)\n",
     [](const std::string& h) {
         EXPECT_EQ(mode_of(chart_at(h)) & 07777, 0u);
         // A test that is not root is the player and may not read it either.
         chmod(chart_at(h).c_str(), 0400);
         EXPECT_EQ(files::read(chart_at(h)), OLD_CHART);
         EXPECT_EQ(files::listing(h), CHART_ONLY);
     }},
    {"a read-only chart (mode 0444)", [](const std::string& h) { return write_chart(h, OLD_CHART, 0444); },
     "loading highscores: @\n", "couldn't open highscore file: @\n",
     [](const std::string& h) {
         EXPECT_EQ(files::read(chart_at(h)), OLD_CHART);
         EXPECT_EQ(mode_of(chart_at(h)) & 07777, 0444u);
         EXPECT_EQ(files::listing(h), CHART_ONLY);
     }},
    {"a private chart (mode 0600)", [](const std::string& h) { return write_chart(h, OLD_CHART, 0600); },
     "loading highscores: @\n", "",
     [](const std::string& h) {
         EXPECT_EQ(files::read(chart_at(h)), OLD_WITH_NEW);
         EXPECT_EQ(mode_of(chart_at(h)) & 07777, 0600u);
         EXPECT_EQ(files::listing(h), CHART_ONLY);
     }},
    {"a chart shared with the group (mode 0664)",
     [](const std::string& h) { return write_chart(h, OLD_CHART, 0664); }, "loading highscores: @\n", "",
     [](const std::string& h) {
         EXPECT_EQ(files::read(chart_at(h)), OLD_WITH_NEW);
         EXPECT_EQ(mode_of(chart_at(h)) & 07777, 0664u);
     }},
    {"no chart yet: the umask decides", [](const std::string&) { return -1; },
     "couldn't read highscore file: @\n", "",
     [](const std::string& h) {
         EXPECT_EQ(files::read(chart_at(h)), DEFAULTS_WITH_NEW);
         EXPECT_EQ(mode_of(chart_at(h)) & 07777, 0666u & ~UMASK);
         EXPECT_EQ(files::listing(h), CHART_ONLY);
     }},
    // With temporary files of killed saves beside the link and beside the file.
    {"a link into a dotfiles folder",
     [](const std::string& h) {
         dotfiles(h, "dots/kestrin", &OLD_CHART, 0600);
         files::write(chart_at(h) + ".tmp." + std::to_string(dead_pid()) + ".0", "Half");
         files::write(h + "/dots/kestrin.tmp." + std::to_string(dead_pid()) + ".0", "Half");
         return -1;
     },
     "loading highscores: @\n", "",
     [](const std::string& h) {
         EXPECT_EQ(link_target(chart_at(h)), "dots/kestrin");
         EXPECT_EQ(files::read(h + "/dots/kestrin"), OLD_WITH_NEW);
         EXPECT_EQ(mode_of(h + "/dots/kestrin") & 07777, 0600u);
         EXPECT_EQ(files::listing(h), (std::vector<std::string>{".kestrin.hscr", "dots"}));
         EXPECT_EQ(files::listing(h + "/dots"), std::vector<std::string>{"kestrin"});
     }},
    {"a chain of two links, the first absolute",
     [](const std::string& h) {
         dotfiles(h, h + "/dots/link", &OLD_CHART, 0644);
         return link_at(h + "/dots/link", "kestrin");
     },
     "loading highscores: @\n", "",
     [](const std::string& h) {
         EXPECT_EQ(link_target(chart_at(h)), h + "/dots/link");
         EXPECT_EQ(link_target(h + "/dots/link"), "kestrin");
         EXPECT_EQ(files::read(h + "/dots/kestrin"), OLD_WITH_NEW);
         EXPECT_EQ(files::listing(h + "/dots"), (std::vector<std::string>{"kestrin", "link"}));
     }},
    // As many links as the kernel follows, and one more.
    {"a chain of 40 links", [](const std::string& h) { return chain_of(h, 40); }, "loading highscores: @\n", "",
     [](const std::string& h) { chain_holds(h, 40, OLD_WITH_NEW); }},
    {"a chain of 41 links", [](const std::string& h) { return chain_of(h, 41); },
     "couldn't read highscore file: @\n", "couldn't write highscore file: @ (Too many levels of symbolic links)\n",
     [](const std::string& h) { chain_holds(h, 41, OLD_CHART); }},
    {"a dangling link", [](const std::string& h) { return dotfiles(h, "dots/kestrin", nullptr, 0); },
     "couldn't read highscore file: @\n", "",
     [](const std::string& h) {
         EXPECT_EQ(link_target(chart_at(h)), "dots/kestrin");
         EXPECT_EQ(files::read(h + "/dots/kestrin"), DEFAULTS_WITH_NEW);
         EXPECT_EQ(mode_of(h + "/dots/kestrin") & 07777, 0666u & ~UMASK);
         EXPECT_EQ(files::listing(h + "/dots"), std::vector<std::string>{"kestrin"});
     }},
    {"a FIFO",
     [](const std::string& h) {
         if (mkfifo(chart_at(h).c_str(), 0644) != 0) abort();
         return -1;
     },
     "couldn't read highscore file: @\n", "couldn't write highscore file: @ (not a regular file)\n",
     [](const std::string& h) {
         EXPECT_TRUE(S_ISFIFO(mode_of(chart_at(h))));
         EXPECT_EQ(files::listing(h), CHART_ONLY);
     }},
    {"a link to a FIFO",
     [](const std::string& h) {
         if (mkfifo((h + "/pipe").c_str(), 0644) != 0) abort();
         return link_at(chart_at(h), "pipe");
     },
     "couldn't read highscore file: @\n", "couldn't write highscore file: @ (not a regular file)\n",
     [](const std::string& h) {
         EXPECT_EQ(link_target(chart_at(h)), "pipe");
         EXPECT_TRUE(S_ISFIFO(mode_of(h + "/pipe")));
         EXPECT_EQ(files::listing(h), (std::vector<std::string>{".kestrin.hscr", "pipe"}));
     }},
    // The terminal is the player's own, as a terminal he logged in on is.
    {"a link to a terminal",
     [](const std::string& h) {
         const int master = posix_openpt(O_RDWR | O_NOCTTY);
         if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) abort();
         const char* terminal = ptsname(master);
         if (as_root && chown(terminal, process::NOBODY, process::NOBODY) != 0) abort();
         link_at(chart_at(h), terminal);
         return master;
     },
     "couldn't read highscore file: @\n", "couldn't write highscore file: @ (not a regular file)\n",
     [](const std::string& h) {
         EXPECT_EQ(link_target(chart_at(h)).rfind("/dev/pts/", 0), 0u);
         EXPECT_EQ(files::listing(h), CHART_ONLY);
     }},
    {"an empty HOME", [](const std::string&) { return -1; },
     "couldn't read highscore file: $HOME is not set\n", "couldn't open highscore file: $HOME is not set\n",
     [](const std::string& h) { EXPECT_TRUE(files::listing(h).empty()) << "a chart was written at /"; },
     true},
    {"a stale temporary file of a killed save",
     [](const std::string& h) {
         files::write(chart_at(h) + ".tmp." + std::to_string(dead_pid()) + ".0", "Half\n12");
         files::write(h + "/" + LIVE_TEMP, "a save going on\n");
         files::write(chart_at(h) + ".tmp.notes", "not a temporary file\n");
         return write_chart(h, OLD_CHART, 0644);
     },
     "loading highscores: @\n", "",
     [](const std::string& h) {
         EXPECT_EQ(files::read(chart_at(h)), OLD_WITH_NEW);
         std::vector<std::string> kept = {".kestrin.hscr", ".kestrin.hscr.tmp.notes", LIVE_TEMP};
         std::sort(kept.begin(), kept.end());
         EXPECT_EQ(files::listing(h), kept);
     }},
    // Memory that has no page at address 0: the chart opens but fails while
    // it is read, at the start and again at the save.
    {"a chart that fails while it is read",
     [](const std::string& h) { return link_at(chart_at(h), "/proc/self/mem"); },
     "loading highscores: @\ncouldn't read highscore file: @\n",
     "couldn't write highscore file: @ (Input/output error)\n",
     [](const std::string& h) {
         EXPECT_EQ(link_target(chart_at(h)), "/proc/self/mem");
         EXPECT_EQ(files::listing(h), CHART_ONLY);
     }},
};

TEST(ChartHomes, OddHomesNeverBlockNorLoseTheChart) {
    for (const OddHome& c : odd_homes) {
        SCOPED_TRACE(c.what);
        const std::string home = files::temp_dir("odd-home");
        const int held = c.make(home);
        if (as_root) give_to_nobody(home);
        const Game g = play_one(home, c.empty_home ? "" : nullptr, c.empty_home);
        if (held >= 0) close(held);
        EXPECT_EQ(g.status, 0) << (g.status == -SIGALRM ? "the game blocked" : "the game failed");
        EXPECT_EQ(g.load_says, with_path(c.load_says, chart_at(home)));
        EXPECT_EQ(g.save_says, with_path(c.save_says, chart_at(home)));
        c.after(home);
    }
}

// A game that has loaded the chart and signed in, and saves when told.
struct Waiting {
    pid_t pid = -1;
    int out = -1;
};

// `go` is read by the child: a byte on it lets the game save.
Waiting signed_in(const std::string& home, const std::string& name, int score, int go) {
    int fds[2];
    if (pipe(fds) != 0) abort();
    Waiting w;
    w.pid = start_child(home, nullptr, false, fds[1], [&] {
        chart_load();
        chart_add_entry(name.c_str(), score);
        fflush(stdout);
        if (write(1, "", 1) != 1) _exit(122);
        char word;
        if (read(go, &word, 1) < 0) _exit(123);
        chart_save();
    });
    close(fds[1]);
    w.out = fds[0];
    // Loaded and signed in once the mark arrives.
    char c = 1;
    while (c != '\0' && read(w.out, &c, 1) == 1) {
    }
    return w;
}

// What the game printed at its save, and how it ended.
Game finish(Waiting& w) {
    Game g;
    g.save_says = read_all(w.out);
    close(w.out);
    g.status = wait_status(w.pid);
    return g;
}

std::string fresh_home(const std::string& chart) {
    const std::string home = files::temp_dir("shared-home");
    if (!chart.empty()) files::write(chart_at(home), chart);
    if (as_root) give_to_nobody(home);
    return home;
}

// Both games load the same chart before either saves, then save one after
// the other: the second must not write back the chart it loaded.
TEST(ChartHomes, TwoGamesSavingInTurnKeepBothResults) {
    const std::string home = fresh_home(OLD_CHART);
    int go_a[2], go_b[2];
    ASSERT_EQ(pipe(go_a), 0);
    ASSERT_EQ(pipe(go_b), 0);
    Waiting a = signed_in(home, "Anna", 2500, go_a[0]);
    Waiting b = signed_in(home, "Bert", 2300, go_b[0]);
    for (int fd : {go_a[0], go_b[0]}) close(fd);
    ASSERT_EQ(write(go_a[1], "a", 1), 1);
    const Game first = finish(a);
    ASSERT_EQ(write(go_b[1], "b", 1), 1);
    const Game second = finish(b);
    for (int fd : {go_a[1], go_b[1]}) close(fd);
    for (const Game& g : {first, second}) {
        EXPECT_EQ(g.status, 0);
        EXPECT_EQ(g.save_says, "");
    }
    EXPECT_EQ(files::read(chart_at(home)), signed_into(OLD_ROWS, {{"Anna", 2500}, {"Bert", 2300}}));
    EXPECT_EQ(files::listing(home), CHART_ONLY);
}

// Games that all save at the same moment: every result is in the chart.
TEST(ChartHomes, ManyGamesSavingAtOnceLoseNothing) {
    constexpr int GAMES = 8;
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string home = fresh_home(OLD_CHART);
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<Waiting> games;
        for (int i = 0; i < GAMES; i++)
            games.push_back(signed_in(home, "g" + std::to_string(i), 5000 + i, go[0]));
        close(go[0]);
        // One write wakes every game at once.
        ASSERT_EQ(write(go[1], std::string(GAMES, 'g').data(), GAMES), GAMES);
        close(go[1]);
        for (Waiting& w : games) {
            const Game g = finish(w);
            EXPECT_EQ(g.status, 0);
            EXPECT_EQ(g.save_says, "");
        }
        std::vector<std::pair<std::string, int>> want;
        for (int i = GAMES - 1; i >= 0; i--) want.push_back({"g" + std::to_string(i), 5000 + i});
        want.push_back({"Old", 3000});
        want.push_back({"b", 900});
        ASSERT_EQ(files::read(chart_at(home)), chart_file_text(want));
        ASSERT_EQ(files::listing(home), CHART_ONLY);
    }
}

// The run's own results stay marked new on the chart screen through the
// saves of another game in the same home, and no save adds one twice.
TEST(ChartHomes, ARunsOwnResultsStayMarkedAcrossAnotherGamesSaves) {
    const std::string home = fresh_home("");
    setenv("HOME", home.c_str(), 1);
    chart_load();
    chart_add_entry("Anna", 2500);
    chart_save();
    // The other game is the player's; this one may be root's, and keeps
    // the chart his.
    if (as_root) give_to_nobody(home);
    ASSERT_EQ(play_one(home, nullptr, false, "Bert", 2300).save_says, "");
    chart_add_entry("Cleo", 2200);
    chart_save();
    chart_save();
    const std::string want = chart_file_text({{"Anna", 2500},
                                              {"Bert", 2300},
                                              {"Cleo", 2200},
                                              {DOTS, 2000},
                                              {DOTS, 1800},
                                              {DOTS, 1600},
                                              {DOTS, 1400},
                                              {DOTS, 1200},
                                              {DOTS, 1000},
                                              {DOTS, 800}});
    EXPECT_EQ(files::read(chart_at(home)), want);
    struct stat st;
    ASSERT_EQ(stat(chart_at(home).c_str(), &st), 0);
    if (as_root) {
        EXPECT_EQ(st.st_uid, process::NOBODY) << "the chart was taken from its owner";
    }
    // The chart screen shows what the file holds, the run's own two marked.
    std::vector<std::pair<std::string, int>> shown;
    for (int i = 0; i < CHART_SIZE; i++) shown.push_back({chart_entries[i].name, chart_entries[i].score});
    EXPECT_EQ(chart_file_text(shown), want);
    const int marked[CHART_SIZE] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < CHART_SIZE; i++)
        EXPECT_EQ(chart_entries[i].is_new, marked[i]) << chart_entries[i].name;
}

struct stat stat_of(const std::string& path) {
    struct stat st = {};
    if (stat(path.c_str(), &st) != 0) ADD_FAILURE() << "no file at " << path;
    return st;
}

// A player's own home, with the chart's name linked to `chart`.
std::string home_linked_to(const std::string& base, const char* name, const Player& who,
                           const std::string& chart) {
    const std::string home = base + "/" + name;
    if (mkdir(home.c_str(), 0755) != 0 || symlink(chart.c_str(), chart_at(home).c_str()) != 0) abort();
    if (lchown(chart_at(home).c_str(), who.uid, who.gid) != 0 || chown(home.c_str(), who.uid, who.gid) != 0)
        abort();
    return home;
}

// One chart the players of a group share: a file of the group, mode 0664,
// in a folder of the group, linked from each player's home. Whoever saves
// last, the chart stays the group's with its mode, and every player of the
// group saves again.
TEST(ChartHomes, AChartSharedThroughAGroupStaysTheGroups) {
    if (!as_root) GTEST_SKIP() << "two players need a test run as root to become them";
    const struct {
        const char* what;
        mode_t mode;
    } folders[] = {
        {"a folder of the group", 0775},
        {"a folder of the group that hands its group on (setgid)", 02775},
        // Where no player may replace another's file: the chart is rewritten.
        {"a sticky folder of the group", 01775},
    };
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.what);
        const std::string base = files::temp_dir("group");
        const std::string shared = base + "/shared", chart = shared + "/kestrin";
        ASSERT_EQ(mkdir(shared.c_str(), 0), 0);
        ASSERT_EQ(chown(shared.c_str(), 0, process::SHARED_GROUP), 0);
        ASSERT_EQ(chmod(shared.c_str(), folder.mode), 0);
        files::write(chart, OLD_CHART);
        ASSERT_EQ(chown(chart.c_str(), ANNA.uid, process::SHARED_GROUP), 0);
        ASSERT_EQ(chmod(chart.c_str(), 0664), 0);
        const std::string anna = home_linked_to(base, "anna", ANNA, chart);
        const std::string bert = home_linked_to(base, "bert", BERT, chart);
        const struct {
            const std::string& home;
            const Player& who;
            const char* name;
            int score;
        } games[] = {{bert, BERT, "Bert", 2300}, {anna, ANNA, "Anna", 2500}, {bert, BERT, "Bert", 2100}};
        for (const auto& g : games) {
            SCOPED_TRACE(std::string(g.name) + " saves");
            const Game played = play_one(g.home, nullptr, false, g.name, g.score, g.who);
            EXPECT_EQ(played.status, 0);
            EXPECT_EQ(played.save_says, "");
            const struct stat st = stat_of(chart);
            EXPECT_EQ(st.st_gid, process::SHARED_GROUP) << "the chart left the group";
            EXPECT_EQ(st.st_mode & 07777, 0664u);
        }
        EXPECT_EQ(files::read(chart), signed_into(OLD_ROWS, {{"Bert", 2300}, {"Anna", 2500}, {"Bert", 2100}}));
        EXPECT_EQ(files::listing(shared), std::vector<std::string>{"kestrin"});
    }
}

// A game run as root with a player's HOME (sudo -E) makes the first chart
// the player's, in his home or in the folder his link points into: his own
// games save into it afterwards.
TEST(ChartHomes, AFirstChartMadeByRootIsTheFolderOwners) {
    if (!as_root) GTEST_SKIP() << "only a test run as root can play as root in a player's home";
    const struct {
        const char* what;
        std::function<std::string(const std::string& home)> make;  // gives the chart's folder
    } homes[] = {
        {"in the home", [](const std::string& home) { return home; }},
        {"through a link into a dotfiles folder",
         [](const std::string& home) {
             dotfiles(home, "dots/kestrin", nullptr, 0);
             return home + "/dots";
         }},
    };
    for (const auto& h : homes) {
        SCOPED_TRACE(h.what);
        const std::string home = files::temp_dir("root-home");
        const std::string folder = h.make(home);
        give_to_nobody(home);
        // The folder's group is another than the player's own.
        ASSERT_EQ(chown(folder.c_str(), process::NOBODY, process::SHARED_GROUP), 0);
        const Game by_root = play_one(home, nullptr, false, "Root", 2500, ROOT);
        EXPECT_EQ(by_root.save_says, "");
        const struct stat st = stat_of(folder + (folder == home ? "/.kestrin.hscr" : "/kestrin"));
        EXPECT_EQ(st.st_uid, process::NOBODY) << "the first chart is root's";
        EXPECT_EQ(st.st_gid, process::SHARED_GROUP);
        EXPECT_EQ(st.st_mode & 07777, 0666u & ~UMASK);
        const Game by_player = play_one(home);
        EXPECT_EQ(by_player.save_says, "") << "the player cannot save into the chart root made";
        EXPECT_EQ(files::read(chart_at(home)), chart_file_text({{"Root", 2500},
                                                               {DOTS, 2000},
                                                               {"New", 1900},
                                                               {DOTS, 1800},
                                                               {DOTS, 1600},
                                                               {DOTS, 1400},
                                                               {DOTS, 1200},
                                                               {DOTS, 1000},
                                                               {DOTS, 800},
                                                               {DOTS, 600}}));
    }
}

// Reads what a child prints up to its next mark (a zero byte).
std::string until_mark(int fd) {
    std::string s;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\0') s += c;
    return s;
}

// A save that stalls with the folder's lock (a stopped game, a hung disk)
// and finishes later: the game that waited past it in vain keeps its result
// and adds it at its next save, to what the stalled save wrote.
TEST(ChartHomes, ASaveStalledWithTheLockCostsNoResult) {
    const std::string home = fresh_home(OLD_CHART);
    const int stalled = open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(stalled, 0);
    ASSERT_EQ(flock(stalled, LOCK_EX), 0);
    int fds[2], go[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t pid = start_child(home, nullptr, false, fds[1], [&] {
        // The lock is the stalled save's, not this game's.
        close(stalled);
        chart_load();
        fflush(stdout);
        if (write(1, "", 1) != 1) _exit(122);
        chart_add_entry("Bert", 2300);
        chart_save();
        fflush(stdout);
        if (write(1, "", 1) != 1) _exit(122);
        char word;
        if (read(go[0], &word, 1) != 1) _exit(123);
        chart_save();
    });
    close(fds[1]);
    close(go[0]);
    until_mark(fds[0]);
    EXPECT_EQ(until_mark(fds[0]),
              "couldn't write highscore file: " + chart_at(home) + " (another game is saving it)\n");
    EXPECT_EQ(files::read(chart_at(home)), OLD_CHART) << "saved without the lock";
    // The stalled save goes on: its chart, then the lock let go.
    const std::string stalled_chart = signed_into(OLD_ROWS, {{"Anna", 2500}});
    files::write(chart_at(home), stalled_chart);
    close(stalled);
    ASSERT_EQ(write(go[1], "g", 1), 1);
    EXPECT_EQ(read_all(fds[0]), "");
    close(fds[0]);
    close(go[1]);
    EXPECT_EQ(wait_status(pid), 0);
    EXPECT_EQ(files::read(chart_at(home)), signed_into(OLD_ROWS, {{"Anna", 2500}, {"Bert", 2300}}));
    EXPECT_EQ(files::listing(home), CHART_ONLY);
}

}  // namespace
