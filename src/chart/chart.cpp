// The high-score chart. The file is twenty plain lines, name then score, in
// the user's home (on the console, where the start gave none, beside the
// program), replaced whole or not at all (chart_file), so a save that
// fails half-way never costs the player the chart he already had; and only
// a chart the save could read and may write is replaced, so the save never
// throws away a chart it could not see. A result that could not be saved is
// kept, shown as such and saved again.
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
#include <vector>

#include "../data/data.h"
#include "../gp2x_joystick/gp2x_joystick.h"
#include "../text/bfont.h"
#include "chart_file.h"

ChartEntry chart_entries[CHART_SIZE + 1];

namespace {

const char* const CHART_FILE = ".kestrin.hscr";
const char* const DEFAULT_NAME = "............";
constexpr size_t NAME_LIMIT = 18;
// Lines are read in pieces of this size; the rest of a longer line is read
// as the next line, as the file has always been read.
constexpr int LINE_BUFFER = 32;

// A line below the tenth row (y 380), a little apart from the table, and
// the widest it may be to keep clear of the screen's edges.
constexpr int NOTE_Y = 430;
constexpr int NOTE_WIDTH = 600;

// Stands in for the path in the messages when there is no home to put it in.
const char* const NO_HOME = "$HOME is not set";
const char* const LOCK_HELD_REASON = "another game is saving it";

// Entries added this run that no save has yet put into the file. A save adds
// them to whatever the file holds by then, so two games sharing a home never
// lose each other's results.
std::vector<ChartEntry> unsaved;

// The full path, however long the folder's name is: a cut path would name
// some other file. The platform layer picks the folder (the home).
bool chart_path(std::string* path) {
    std::string folder;
    if (!gp2x_chart_folder(&folder)) return false;
    *path = folder + "/" + CHART_FILE;
    return true;
}

// Messages may be read through a pipe while the game runs on.
void say(const std::string& line) {
    fputs(line.c_str(), stdout);
    fflush(stdout);
}

// Why the last save failed, for the chart screen; empty once one succeeds.
std::string not_saved;

void report_write_failure(const std::string& path, const char* reason) {
    say("couldn't write highscore file: " + path + " (" + reason + ")\n");
    not_saved = reason;
}

// The chart could not be opened to be written: the line says only that, the
// chart screen says why.
void report_open_failure(const std::string& path, const char* reason) {
    say("couldn't open highscore file: " + path + "\n");
    not_saved = reason;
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

// Strictly-less swaps keep equal scores in their order, so a newcomer
// ranks below everyone who already holds the same score.
void sort_in(ChartEntry* entries, const ChartEntry& entry) {
    entries[CHART_SIZE] = entry;
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 0; i < CHART_SIZE; i++) {
            if (entries[i].score < entries[i + 1].score) {
                const ChartEntry t = entries[i];
                entries[i] = entries[i + 1];
                entries[i + 1] = t;
                swapped = true;
            }
        }
    }
}

bool same_entry(const ChartEntry& a, const ChartEntry& b) {
    return a.score == b.score && strcmp(a.name, b.name) == 0;
}

std::string chart_text(const ChartEntry* entries) {
    std::string text;
    char score[16];
    for (int i = 0; i < CHART_SIZE; i++) {
        snprintf(score, sizeof score, "%i", entries[i].score);
        text += entries[i].name;
        text += '\n';
        text += score;
        text += '\n';
    }
    return text;
}

// ---- The chart's save ----

// The chart this save writes: what the file holds now (`merged`, just read,
// nothing in it marked new), with this run's results added that are not in
// it yet; the run's results the file already holds stay marked new. Say
// the run signed Cy 800 and saved it, then signed Cy 600, not saved yet,
// and meanwhile another game saved Dee 850:
//   the chart in memory    Ann 900, Cy 800 new, Bob 700, Cy 600 new, ...
//   unsaved                Cy 600
//   merged, as read        Ann 900, Dee 850, Cy 800, Bob 700, ...
// The new entries in memory but for the unsaved ones (Cy 800) are what an
// earlier save wrote: each marks its first unmarked match in merged, one
// for one, so two equal results stay two. The unsaved ones are then sorted
// in as the run's newest:
//   merged, saved          Ann 900, Dee 850, Cy 800 new, Bob 700, Cy 600 new, ...
void merge_into(ChartEntry* merged) {
    std::vector<ChartEntry> saved_new;
    for (int i = 0; i < CHART_SIZE; i++)
        if (chart_entries[i].is_new) saved_new.push_back(chart_entries[i]);
    for (const ChartEntry& u : unsaved) {
        for (size_t k = 0; k < saved_new.size(); k++) {
            if (same_entry(saved_new[k], u)) {
                saved_new.erase(saved_new.begin() + static_cast<long>(k));
                break;
            }
        }
    }
    for (const ChartEntry& s : saved_new) {
        for (int i = 0; i < CHART_SIZE; i++) {
            if (!merged[i].is_new && same_entry(merged[i], s)) {
                merged[i].is_new = 1;
                break;
            }
        }
    }
    for (const ChartEntry& u : unsaved) sort_in(merged, u);
}

// The save once the folder's lock is held (or the folder takes none);
// `name` is the chart's in the folder, `path` the one the messages give.
void save_locked(const std::string& path, const ChartFileFolder& folder, const std::string& name) {
    ChartEntry merged[CHART_SIZE + 1];
    struct stat old;
    int err = 0;
    const int fd = chart_file_open_regular(folder, name, O_RDONLY, &err);
    const bool exists = fd >= 0;
    if (exists) {
        FILE* f = fdopen(fd, "r");
        if (!f) close(fd);
        memset(merged, 0, sizeof merged);
        errno = 0;
        const bool ok = f && fstat(fd, &old) == 0 && read_entries(f, merged);
        err = errno ? errno : EIO;
        if (f) fclose(f);
        if (!ok) {
            report_write_failure(path, strerror(err));
            return;
        }
        // The rename needs only the folder: what opening the file itself
        // for writing would refuse (a read-only chart), the save refuses.
        const int w = chart_file_open_regular(folder, name, O_WRONLY, &err);
        if (w < 0) {
            report_open_failure(path, chart_file_reason(err));
            return;
        }
        close(w);
        merge_into(merged);
    } else if (err == ENOENT || err == ENOTDIR) {
        // No chart yet (or a link to one still to be made): the chart in
        // memory already holds this run's results.
        memcpy(merged, chart_entries, sizeof merged);
    } else {
        // A chart that cannot be read now is kept: replacing it would lose
        // every result it holds.
        report_write_failure(path, chart_file_reason(err));
        return;
    }

    switch (chart_file_replace(folder, name, chart_text(merged), exists ? &old : nullptr, &err)) {
    case CHART_FILE_NOT_CREATED:
        report_open_failure(path, strerror(err));
        return;
    case CHART_FILE_NOT_WRITTEN:
        report_write_failure(path, strerror(err));
        return;
    case CHART_FILE_REPLACED:
        break;
    }
    memcpy(chart_entries, merged, sizeof merged);
    unsaved.clear();
    not_saved.clear();
}

// The line that says the run's results are not saved, and why; shorter
// words, and at last fewer of the reason's, where it would not fit.
std::string not_saved_note() {
    const std::string note = std::string(unsaved.size() > 1 ? "Results" : "Result") + " not saved: " + not_saved;
    if (TextWidth2(ft_chart, note.c_str()) <= NOTE_WIDTH) return note;
    const std::string head = "Not saved:";
    std::string cut = head + " " + not_saved;
    const char* more = "";
    while (TextWidth2(ft_chart, (cut + more).c_str()) > NOTE_WIDTH && cut.rfind(' ') > head.size()) {
        cut.erase(cut.rfind(' '));
        more = "...";
    }
    return cut + more;
}

}  // namespace

void chart_add_entry(const char* name, int score) {
    ChartEntry entry = {};
    copy_name(entry.name, name);
    // A name is one line of the file; a line break inside it would shift
    // every line after it and turn names into scores.
    for (char* c = entry.name; *c; c++)
        if (*c == '\n') *c = ' ';
    entry.score = score;
    entry.is_new = 1;
    unsaved.push_back(entry);
    sort_in(chart_entries, entry);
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
    unsaved.clear();
    not_saved.clear();

    std::string path;
    if (!chart_path(&path)) {
        say(std::string("couldn't read highscore file: ") + NO_HOME + "\n");
        return;
    }
    int err = 0;
    const int fd = chart_file_open_regular(ChartFileFolder(), path, O_RDONLY, &err);
    FILE* f = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (!f) {
        if (fd >= 0) close(fd);
        say("couldn't read highscore file: " + path + "\n");
        return;
    }
    say("loading highscores: " + path + "\n");
    // Read into a copy: a file that fails half-way leaves the defaults.
    ChartEntry read[CHART_SIZE];
    memcpy(read, chart_entries, sizeof read);
    const bool ok = read_entries(f, read);
    fclose(f);
    if (!ok) {
        say("couldn't read highscore file: " + path + "\n");
        return;
    }
    memcpy(chart_entries, read, sizeof read);
}

void chart_save() {
    std::string path;
    if (!chart_path(&path)) {
        report_open_failure(NO_HOME, NO_HOME);
        return;
    }
    // The lock of the chart's folder covers the whole read-merge-write.
    // Another save that holds it past the wait has stalled half-way and
    // would later rename its chart over this one's: the results stay
    // unsaved for the next save to add.
    ChartFileFolder folder;
    std::string name;
    int err = 0;
    switch (chart_file_take_folder(path, &folder, &name, &err)) {
    case CHART_FILE_UNRESOLVED:
        report_write_failure(path, strerror(err));
        break;
    case CHART_FILE_LOCK_HELD:
        report_write_failure(path, LOCK_HELD_REASON);
        break;
    case CHART_FILE_TAKEN:
        save_locked(path, folder, name);
        break;
    }
    chart_file_let_go(&folder);
}

void chart_save_unsaved() {
    if (!unsaved.empty()) chart_save();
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
    // The results in yellow are only on the screen: the player must know
    // before he switches off.
    if (!unsaved.empty() && !not_saved.empty()) {
        const std::string note = not_saved_note();
        PutString2(target, ft_chart, 320 - TextWidth2(ft_chart, note.c_str()) / 2, NOTE_Y, note.c_str());
    }
}
