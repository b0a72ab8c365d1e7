// A save cut short at any moment (the player switches the console off, the
// process is killed) must leave a chart file that loads to ten valid
// entries equal to a state that was actually saved.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "chart/chart.h"
#include "files.h"

namespace {

constexpr int kMaxAdds = 4000;

std::string add_name(int i) { return "p" + std::to_string(i); }
int add_score(int i) { return 100 + (i * 37) % 3000; }

std::string snapshot() {
    std::string s;
    for (int i = 0; i < CHART_SIZE; i++) {
        s += chart_entries[i].name;
        s += '\n';
        s += std::to_string(chart_entries[i].score);
        s += '\n';
    }
    return s;
}

// Quiet: chart_load reports every load.
struct QuietStdout {
    int saved;
    QuietStdout() {
        fflush(stdout);
        saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout() {
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

}  // namespace

TEST(ChartKill, InterruptedSavesLeaveASavedState) {
    const std::string dir = files::temp_dir("kill");
    setenv("HOME", dir.c_str(), 1);
    std::mt19937 rng(7);
    QuietStdout quiet;

    int rounds_with_file = 0;
    for (int round = 0; round < 150; round++) {
        chart_load();
        std::set<std::string> possible = {snapshot()};
        // Every state the child can have saved, from the chart it starts with.
        for (int i = 0; i < kMaxAdds; i++) {
            chart_add_entry((add_name(round * kMaxAdds + i)).c_str(), add_score(i + round));
            possible.insert(snapshot());
        }

        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            chart_load();
            for (int i = 0; i < kMaxAdds; i++) {
                chart_add_entry((add_name(round * kMaxAdds + i)).c_str(), add_score(i + round));
                chart_save();
            }
            _exit(0);
        }
        usleep(std::uniform_int_distribution<int>(0, 15000)(rng));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        std::string path = dir + "/.kestrin.hscr";
        if (access(path.c_str(), F_OK) == 0) rounds_with_file++;
        chart_load();
        for (int i = 0; i < CHART_SIZE; i++) {
            ASSERT_NE(memchr(chart_entries[i].name, 0, sizeof chart_entries[i].name), nullptr);
            ASSERT_LE(strlen(chart_entries[i].name), 18u);
        }
        ASSERT_EQ(possible.count(snapshot()), 1u) << "round " << round << " left a chart nobody saved:\n"
                                                  << snapshot();
    }
    EXPECT_GT(rounds_with_file, 0) << "no save ever completed: the kills came too early to test anything";
}
