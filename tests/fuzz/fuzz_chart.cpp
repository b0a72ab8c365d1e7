// Fuzzes the chart file reader: whatever the file holds, loading gives ten
// entries with names of at most 18 characters, and a chart saved after a new
// entry loads back exactly as it was in memory. The save adds the new entry
// to what it reads back from the file: a result that ranks is marked new
// once, and a second save with nothing new leaves the file as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <dirent.h>
#include <unistd.h>

#include "chart/chart.h"

static std::string chart_home;
static std::string chart_file;

// The home holds only what the chart's saves put there (the chart and, after
// a failed save, its temporary files); the replay in the normal suite runs
// this on every check, so it must not leave homes behind.
static void remove_home() {
    if (DIR* d = opendir(chart_home.c_str())) {
        while (const dirent* e = readdir(d)) {
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                unlink((chart_home + "/" + e->d_name).c_str());
        }
        closedir(d);
    }
    rmdir(chart_home.c_str());
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every save is synced to disk; in memory that costs nothing.
    char dir[] = "/dev/shm/kestrin-fuzz-chart-XXXXXX";
    char fallback[] = "/tmp/kestrin-fuzz-chart-XXXXXX";
    const char* made = mkdtemp(dir);
    if (!made) made = mkdtemp(fallback);
    if (!made) abort();
    setenv("HOME", made, 1);
    chart_home = made;
    chart_file = chart_home + "/.kestrin.hscr";
    atexit(remove_home);
    // The chart reports every load on stdout; a million loads would drown the log.
    if (!freopen("/dev/null", "w", stdout)) abort();
    return 0;
}

static std::string read_chart() {
    std::string s;
    FILE* f = fopen(chart_file.c_str(), "rb");
    if (!f) __builtin_trap();
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

static void check_entries() {
    for (int i = 0; i < CHART_SIZE; i++) {
        const ChartEntry& e = chart_entries[i];
        if (memchr(e.name, 0, sizeof e.name) == nullptr || strlen(e.name) > 18) __builtin_trap();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = fopen(chart_file.c_str(), "wb");
    if (!f) abort();
    if (size && fwrite(data, 1, size, f) != size) abort();
    fclose(f);

    chart_load();
    check_entries();

    int score = 0;
    if (size >= 4) memcpy(&score, data, 4);
    // The new name: the bytes after the score, up to the first zero, at most 40.
    std::string name(reinterpret_cast<const char*>(data) + std::min<size_t>(size, 4), size > 4 ? std::min<size_t>(size - 4, 40) : 0);
    const bool ranks = chart_get_rank(score) >= 0;
    chart_add_entry(name.c_str(), score);
    check_entries();
    chart_save();
    int marked = 0;
    for (int i = 0; i < CHART_SIZE; i++) marked += chart_entries[i].is_new;
    if (marked != (ranks ? 1 : 0)) __builtin_trap();
    const std::string once = read_chart();
    chart_save();
    if (read_chart() != once) __builtin_trap();

    ChartEntry saved[CHART_SIZE];
    memcpy(saved, chart_entries, sizeof saved);
    chart_load();
    for (int i = 0; i < CHART_SIZE; i++) {
        if (strcmp(saved[i].name, chart_entries[i].name) != 0) __builtin_trap();
        if (saved[i].score != chart_entries[i].score) __builtin_trap();
    }
    return 0;
}
