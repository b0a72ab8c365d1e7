// The high-score chart. The file is twenty plain lines, name then score, in
// the user's home. It is replaced through a temporary file and a rename, so
// a save that fails half-way (full disk, file-size limit) never costs the
// player the chart he already had.
#include "chart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../data/data.h"
#include "../text/bfont.h"

ChartEntry chart_entries[CHART_SIZE + 1];

namespace {

const char* const CHART_FILE = ".kestrin.hscr";
const char* const DEFAULT_NAME = "............";
constexpr size_t NAME_LIMIT = 18;
// Lines are read in pieces of this size; the rest of a longer line is read
// as the next line, as the file has always been read.
constexpr int LINE_BUFFER = 32;

// Stands in for the path in the messages when there is no home to put it in.
const char* const NO_HOME = "$HOME is not set";

// The full path, however long HOME is: a cut path would name some other file.
bool chart_path(std::string* path) {
    const char* home = getenv("HOME");
    if (!home) return false;
    *path = std::string(home) + "/" + CHART_FILE;
    return true;
}

void copy_name(char* dst, const char* src) {
    const size_t len = strnlen(src, NAME_LIMIT);
    memcpy(dst, src, len);
    dst[len] = '\0';
}

// Out-of-range scores are pinned to the int range instead of wrapping into
// some unrelated number.
int parse_score(const char* text) {
    const long long v = strtoll(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

bool read_entries(FILE* f, ChartEntry* entries) {
    char line[LINE_BUFFER];
    for (int i = 0; i < CHART_SIZE; i++) {
        line[0] = '\0';
        if (!fgets(line, sizeof line, f) && ferror(f)) return false;
        line[LINE_BUFFER - 1] = '\0';
        line[strcspn(line, "\n")] = '\0';
        copy_name(entries[i].name, line);
        // A missing score line leaves the buffer as the name line left it.
        if (!fgets(line, sizeof line, f) && ferror(f)) return false;
        line[LINE_BUFFER - 1] = '\0';
        entries[i].score = parse_score(line);
    }
    return true;
}

std::string chart_text() {
    std::string text;
    char score[16];
    for (int i = 0; i < CHART_SIZE; i++) {
        snprintf(score, sizeof score, "%i", chart_entries[i].score);
        text += chart_entries[i].name;
        text += '\n';
        text += score;
        text += '\n';
    }
    return text;
}

// A fresh file that cannot be a link planted under the same name.
int create_temp(const std::string& path, std::string* temp) {
    for (int attempt = 0; attempt < 100; attempt++) {
        *temp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(attempt);
        const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Makes the rename itself survive a power cut; a failure here loses nothing
// that the rename has not already replaced, so it is not reported.
void sync_directory(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

void report_write_failure(const std::string& path, int err) {
    printf("couldn't write highscore file: %s (%s)\n", path.c_str(), strerror(err));
}

}  // namespace

void chart_add_entry(const char* name, int score) {
    ChartEntry* slot = &chart_entries[CHART_SIZE];
    copy_name(slot->name, name);
    // A name is one line of the file; a line break inside it would shift
    // every line after it and turn names into scores.
    for (char* c = slot->name; *c; c++)
        if (*c == '\n') *c = ' ';
    slot->score = score;
    slot->is_new = 1;
    // Strictly-less swaps keep equal scores in their order, so a newcomer
    // ranks below everyone who already holds the same score.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 0; i < CHART_SIZE; i++) {
            if (chart_entries[i].score < chart_entries[i + 1].score) {
                const ChartEntry t = chart_entries[i];
                chart_entries[i] = chart_entries[i + 1];
                chart_entries[i + 1] = t;
                swapped = true;
            }
        }
    }
}

int chart_get_rank(int score) {
    for (int i = 0; i < CHART_SIZE; i++) {
        if (chart_entries[i].score < score) return i;
    }
    return -1;
}

void chart_load() {
    memset(chart_entries, 0, sizeof chart_entries);
    for (int score = 200; score <= 2000; score += 200) chart_add_entry(DEFAULT_NAME, score);
    for (int i = 0; i < CHART_SIZE; i++) chart_entries[i].is_new = 0;

    std::string path;
    if (!chart_path(&path)) {
        printf("couldn't read highscore file: %s\n", NO_HOME);
        return;
    }
    FILE* f = fopen(path.c_str(), "r");
    struct stat st;
    // A directory opens for reading but has no lines to give.
    if (f && (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))) {
        fclose(f);
        f = nullptr;
    }
    if (!f) {
        printf("couldn't read highscore file: %s\n", path.c_str());
        return;
    }
    printf("loading highscores: %s\n", path.c_str());
    // Read into a copy: a file that fails half-way leaves the defaults.
    ChartEntry read[CHART_SIZE];
    memcpy(read, chart_entries, sizeof read);
    const bool ok = read_entries(f, read);
    fclose(f);
    if (!ok) {
        printf("couldn't read highscore file: %s\n", path.c_str());
        return;
    }
    memcpy(chart_entries, read, sizeof read);
}

void chart_save() {
    std::string path;
    if (!chart_path(&path)) {
        printf("couldn't open highscore file: %s\n", NO_HOME);
        return;
    }
    std::string temp;
    const int fd = create_temp(path, &temp);
    if (fd < 0) {
        printf("couldn't open highscore file: %s\n", path.c_str());
        return;
    }
    FILE* f = fdopen(fd, "w");
    if (!f) {
        const int err = errno;
        close(fd);
        unlink(temp.c_str());
        report_write_failure(path, err);
        return;
    }
    const std::string text = chart_text();
    int err = 0;
    errno = 0;
    if (fwrite(text.data(), 1, text.size(), f) != text.size() || fflush(f) != 0 ||
        fsync(fileno(f)) != 0)
        err = errno ? errno : EIO;
    errno = 0;
    if (fclose(f) != 0 && !err) err = errno ? errno : EIO;
    if (!err && rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
        unlink(temp.c_str());
        report_write_failure(path, err);
        return;
    }
    sync_directory(path);
}

void chart_draw(SDL_Surface* target) {
    PutString2(target, ft_chart, 320 - TextWidth2(ft_chart, "Topgunners") / 2, 50, "Topgunners");
    for (int i = 0; i < CHART_SIZE; i++) {
        const ChartEntry* e = &chart_entries[i];
        BitmapFont* font = e->is_new ? ft_chart_highlight : ft_chart;
        const int y = 110 + 30 * i;
        PutString2(target, font, 100, y, e->name);
        char score[8];
        snprintf(score, sizeof score, "%6i", e->score);
        PutString2(target, font, 540 - TextWidth2(font, score), y, score);
    }
}
