// The whole program, headless: banner first, start-up, a quit from the title,
// the statistics, the release of every resource and the exit status.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "gp2x_joystick/gp2x_seams.h"
#include "main/kestrin.h"
#include "support.h"

namespace {

struct ChildRun {
    int status;
    std::vector<std::string> out;
    std::string err;
};

std::string drain(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
    close(fd);
    return s;
}

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> v;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find('\n', start);
        if (end == std::string::npos) end = s.size();
        v.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return v;
}

int frames_seen = 0;

// Presses Escape on the title after a few frames.
uint32_t escape_after_five_frames() {
    if (++frames_seen == 5) SDL_GetKeyState(nullptr)[SDLK_ESCAPE] = 1;
    return 0;
}

// Runs the child's body with stdout and stderr caught.
template <typename Body>
ChildRun run_child(Body body) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) abort();
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        body();
        _exit(99);
    }
    close(out[1]);
    close(err[1]);
    ChildRun run;
    // stderr stays small; read it after stdout.
    run.out = lines(drain(out[0]));
    run.err = drain(err[0]);
    waitpid(pid, &run.status, 0);
    return run;
}

std::string temp_home() {
    char name[] = "/tmp/kestrin-run-XXXXXX";
    if (!mkdtemp(name)) abort();
    return name;
}

}  // namespace

TEST(ShellRun, QuitFromTheTitleReleasesEverythingAndExitsWithZero) {
    std::string home = temp_home();
    ChildRun run = run_child([&] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("HOME", home.c_str(), 1);
        if (chdir(KESTRIN_DATA_DIR) != 0) _exit(98);
        gp2x_button_hook = escape_after_five_frames;
        char name[] = "kestrin";
        char* argv[] = {name, nullptr};
        // Leaving as main does: the exit handlers run, the console menu is
        // missing here, and the process must still end normally.
        exit(kestrin_main(1, argv));
    });
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.err, "");
    ASSERT_GE(run.out.size(), 5u);
    EXPECT_EQ(run.out[0], "KESTRIN v1.0.2");
    EXPECT_EQ(run.out[3], "---");
    // The credit lines name the game and its makers, nobody else.
    EXPECT_NE(run.out[1].find("Kestrin"), std::string::npos) << run.out[1];
    EXPECT_NE(run.out[2].find("the kestrin developers"), std::string::npos) << run.out[2];
    EXPECT_NE(run.out[4].find("the kestrin developers"), std::string::npos) << run.out[4];

    // One line per resource, each finished with "ok", before the loop's lines.
    int resources = 0;
    size_t i = 5;
    for (; i < run.out.size(); i++) {
        const std::string& l = run.out[i];
        if (l.rfind("loading ./", 0) == 0 || l.rfind("creating ", 0) == 0) {
            EXPECT_EQ(l.substr(l.size() - 7), " ... ok") << l;
            resources++;
        }
        if (l.rfind("Time: ", 0) == 0) break;
    }
    EXPECT_EQ(resources, 14 + 5 + 9);
    ASSERT_LT(i + 1, run.out.size());
    EXPECT_TRUE(std::regex_match(run.out[i], std::regex(R"(Time: \d+\.\d\d, Frames: 5)"))) << run.out[i];
    EXPECT_TRUE(std::regex_match(run.out[i + 1], std::regex(R"(FPS: \d+\.\d\d)"))) << run.out[i + 1];
    // The resources go after the loop, before the exit handler of the shell.
    std::vector<std::string> tail(run.out.end() - 3, run.out.end());
    const std::vector<std::string> counters = {"19 images deleted", "5 fonts deleted", "9 sounds deleted"};
    EXPECT_EQ(tail, counters);
    std::filesystem::remove_all(home);
}

TEST(ShellRun, StartUpFailurePrintsTheBannerThenSdlsErrorAndExitsWithOne) {
    SKIP_UNLESS_IT_CAN_START("the game");
    ChildRun run = run_child([] {
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(KESTRIN_GAME_BINARY, KESTRIN_GAME_BINARY, static_cast<char*>(nullptr));
    });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.out.size(), 6u);
    EXPECT_EQ(run.out[0], "KESTRIN v1.0.2");
    EXPECT_EQ(run.out[3], "---");
    EXPECT_FALSE(run.out[5].empty());  // SDL's own words for what went wrong
}

namespace {

struct FoundSignals {
    const char* how;
    std::vector<int> ignored;  // ignored when the game started
};

// Bit n - 1 of a /proc status mask is signal n.
bool in_mask(unsigned long long mask, int sig) { return (mask >> (sig - 1)) & 1; }

}  // namespace

TEST(ShellRun, TheConsoleMenuStartsWithTheSignalsTheGameFound) {
    // The game ignores SIGPIPE and SIGXFSZ and catches SIGHUP, SDL ignores
    // SIGALRM; the menu that takes the process over must not inherit an
    // ignored signal it did not ask for, nor lose one it did.
    const std::string dir = temp_home();
    const std::string menu = dir + "/menu";
    {
        FILE* f = fopen(menu.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("#!/bin/sh\ngrep '^SigIgn:' /proc/$$/status\nexit 42\n", f);
        fclose(f);
        chmod(menu.c_str(), 0755);
    }
    const FoundSignals cases[] = {
        {"from a terminal", {}},
        {"under nohup", {SIGHUP}},
        {"from a launcher that ignores broken pipes, file limits and alarms", {SIGPIPE, SIGXFSZ, SIGALRM}},
    };
    for (const FoundSignals& c : cases) {
        SCOPED_TRACE(c.how);
        ChildRun run = run_child([&] {
            for (int sig : {SIGHUP, SIGPIPE, SIGXFSZ, SIGALRM}) signal(sig, SIG_DFL);
            for (int sig : c.ignored) signal(sig, SIG_IGN);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("HOME", dir.c_str(), 1);
            if (chdir(KESTRIN_DATA_DIR) != 0) _exit(98);
            frames_seen = 0;
            gp2x_button_hook = escape_after_five_frames;
            console_menu = menu.c_str();
            char name[] = "kestrin";
            char* argv[] = {name, nullptr};
            exit(kestrin_main(1, argv));
        });
        ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
        ASSERT_EQ(WEXITSTATUS(run.status), 42) << "the menu did not run";
        EXPECT_EQ(run.err, "");
        ASSERT_FALSE(run.out.empty());
        const std::string& line = run.out.back();
        ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
        const unsigned long long ignored = std::stoull(line.substr(7), nullptr, 16);
        for (int sig : {SIGHUP, SIGPIPE, SIGXFSZ, SIGALRM}) {
            const bool want = std::find(c.ignored.begin(), c.ignored.end(), sig) != c.ignored.end();
            EXPECT_EQ(in_mask(ignored, sig), want) << "signal " << sig << " in the menu's " << line;
        }
    }
    std::filesystem::remove_all(dir);
}
