// The high-score chart. The file is twenty plain lines, name then score, in
// the user's home (on the console, where the start gave none, beside the
// program). It is replaced through a temporary file and a rename (or,
// where no rename can replace it, rewritten in place once the new text is
// safe beside it), so a save that fails half-way (full disk, file-size
// limit) never costs the player the chart he already had; and only a chart
// the save could read and may write is replaced, so the save never throws
// away a chart it could not see. A result that could not be saved is kept,
// shown as such and saved again.
#include "chart.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "../data/data.h"
#include "../gp2x_joystick/gp2x_joystick.h"
#include "../text/bfont.h"

ChartEntry chart_entries[CHART_SIZE + 1];

namespace {

const char* const CHART_FILE = ".kestrin.hscr";
const char* const TEMP_INFIX = ".tmp.";
const char* const DEFAULT_NAME = "............";
constexpr size_t NAME_LIMIT = 18;
// Lines are read in pieces of this size; the rest of a longer line is read
// as the next line, as the file has always been read.
constexpr int LINE_BUFFER = 32;
// As many links as the kernel itself follows in one path.
constexpr int LINK_LIMIT = 40;
// How long a save waits for another game's save; a save holds the lock for
// milliseconds, so only a stalled or stopped save outlasts it.
constexpr int LOCK_WAIT_MS = 5000;
constexpr int LOCK_POLL_MS = 10;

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

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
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

// ---- The chart's files ----
// Plain functions over the system's calls that know nothing of the chart:
// a regular file opened without blocking, a file replaced whole or not at
// all, the lock of the folder that holds it.

// Stands for "not a regular file" where an errno value would go.
constexpr int NOT_A_FILE = -1;

const char* reason_of(int err) {
    return err == NOT_A_FILE ? "not a regular file" : strerror(err);
}

std::string base_name(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// A folder the files are reached through. On the desktop the folder is
// opened and every name is taken relative to it (openat, renameat ...), so
// that no name grows past PATH_MAX however deep the folder lies; the
// console's Linux 2.4 has none of those calls, and takes full paths. The
// descriptor also holds the lock and syncs the folder: `readable` when it
// was opened for reading, which a folder one may write but not list is
// not. A folder with an empty path stands for names that are full paths.
struct Folder {
    std::string path;
    int fd = -1;
    bool readable = false;
};

Folder folder_open(const std::string& path) {
    Folder f;
    f.path = path;
    f.fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    f.readable = f.fd >= 0;
#if !defined(KESTRIN_GP2X) && defined(O_PATH)
    if (f.fd < 0) f.fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    return f;
}

// Closing the folder lets its lock go.
void folder_close(Folder* f) {
    if (f->fd >= 0) close(f->fd);
    f->fd = -1;
}

// The name the calls below are given for `name` in the folder, and the
// folder they take it relative to.
std::string name_in(const Folder& f, const std::string& name) {
#ifndef KESTRIN_GP2X
    if (f.fd >= 0) return name;
#endif
    return f.path.empty() ? name : f.path + "/" + name;
}

#ifndef KESTRIN_GP2X
int anchor(const Folder& f) {
    return f.fd >= 0 ? f.fd : AT_FDCWD;
}
#endif

int folder_open_file(const Folder& f, const std::string& name, int flags, mode_t mode = 0) {
#ifdef KESTRIN_GP2X
    return open(name_in(f, name).c_str(), flags, mode);
#else
    return openat(anchor(f), name_in(f, name).c_str(), flags, mode);
#endif
}

// Like stat, or like lstat when `follow` is false.
int folder_stat(const Folder& f, const std::string& name, struct stat* st, bool follow) {
#ifdef KESTRIN_GP2X
    return follow ? stat(name_in(f, name).c_str(), st) : lstat(name_in(f, name).c_str(), st);
#else
    return fstatat(anchor(f), name_in(f, name).c_str(), st, follow ? 0 : AT_SYMLINK_NOFOLLOW);
#endif
}

int folder_rename(const Folder& f, const std::string& from, const std::string& to) {
#ifdef KESTRIN_GP2X
    return rename(name_in(f, from).c_str(), name_in(f, to).c_str());
#else
    return renameat(anchor(f), name_in(f, from).c_str(), anchor(f), name_in(f, to).c_str());
#endif
}

void folder_unlink(const Folder& f, const std::string& name) {
#ifdef KESTRIN_GP2X
    unlink(name_in(f, name).c_str());
#else
    unlinkat(anchor(f), name_in(f, name).c_str(), 0);
#endif
}

// The folder's own owner and mode.
int folder_stat_self(const Folder& f, struct stat* st) {
    if (f.fd >= 0 && fstat(f.fd, st) == 0) return 0;
    return stat(f.path.c_str(), st);
}

// The names in the folder; none where it cannot be listed.
std::vector<std::string> folder_names(const Folder& f) {
    std::vector<std::string> names;
#ifdef KESTRIN_GP2X
    DIR* d = opendir(f.path.c_str());
#else
    // A listing of its own: the folder's descriptor goes on anchoring names.
    const int fd = f.readable ? dup(f.fd) : -1;
    DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (fd >= 0 && !d) close(fd);
    if (d) rewinddir(d);
#endif
    if (!d) return names;
    while (const dirent* e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
    return names;
}

// Makes a rename survive a power cut; a failure here loses nothing that
// the rename has not already replaced, so it is not reported.
void folder_sync(const Folder& f) {
    if (f.readable) fsync(f.fd);
}

// Opens `name` in the folder with `flags` (O_RDONLY, O_WRONLY or O_RDWR).
// Only a regular file is opened: a FIFO or a terminal would block the game
// for ever, so nothing else is even opened, and what is opened never
// blocks. Gives -1 and the reason in *err (an errno value, EISDIR for a
// directory, or NOT_A_FILE).
int file_open_regular(const Folder& f, const std::string& name, int flags, int* err) {
    struct stat st;
    if (folder_stat(f, name, &st, true) != 0) {
        *err = errno;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *err = S_ISDIR(st.st_mode) ? EISDIR : NOT_A_FILE;
        return -1;
    }
    const int fd = folder_open_file(f, name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
        return -1;
    }
    // Whatever took the file's place between the two looks.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *err = NOT_A_FILE;
        return -1;
    }
    return fd;
}

// Follows the links at `path` to the name of the file they end at, which
// need not exist yet: a link into a folder of dotfiles must keep pointing
// at the file, not be replaced by it. Gives 0 or an errno.
int resolve_links(const std::string& path, std::string* real) {
    std::string p = path;
    for (int hop = 0; hop <= LINK_LIMIT; hop++) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            // "dots/" names the folder itself, not a file in it.
            while (p.size() > 1 && p.back() == '/') p.pop_back();
            *real = p;
            return 0;
        }
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = readlink(p.c_str(), target.data(), target.size());
        if (n < 0) return errno;
        if (n == 0 || static_cast<size_t>(n) >= target.size()) return ENOENT;
        const std::string t(target.data(), static_cast<size_t>(n));
        p = t[0] == '/' ? t : directory_of(p) + "/" + t;
    }
    return ELOOP;
}

enum LockResult { LOCKED, LOCK_HELD, NO_LOCKING };

// Takes the folder's lock, waiting for another holder up to LOCK_WAIT_MS.
// NO_LOCKING where the folder takes no locks (some network filesystems) or
// could not be opened for one.
LockResult folder_lock(const Folder& f) {
    if (!f.readable) return NO_LOCKING;
    for (int waited = 0; flock(f.fd, LOCK_EX | LOCK_NB) != 0; waited += LOCK_POLL_MS) {
        if (errno != EWOULDBLOCK && errno != EINTR) return NO_LOCKING;
        if (waited >= LOCK_WAIT_MS) return LOCK_HELD;
        const timespec pause = {0, LOCK_POLL_MS * 1000000L};
        nanosleep(&pause, nullptr);
    }
    return LOCKED;
}

// A temporary file left by a save that was killed; its owner's pid is in
// its name, after the file's own name.
bool stale_temp(const char* name, const std::string& prefix, pid_t* owner) {
    if (strncmp(name, prefix.c_str(), prefix.size()) != 0) return false;
    const char* p = name + prefix.size();
    char* end = nullptr;
    errno = 0;
    const long pid = strtol(p, &end, 10);
    if (end == p || *end != '.' || errno || pid <= 0) return false;
    const char* attempt = end + 1;
    if (!*attempt || strspn(attempt, "0123456789") != strlen(attempt)) return false;
    *owner = static_cast<pid_t>(pid);
    return true;
}

void folder_remove_stale_temps(const Folder& f, const std::string& name) {
    const std::string prefix = name + TEMP_INFIX;
    for (const std::string& entry : folder_names(f)) {
        pid_t owner = 0;
        if (!stale_temp(entry.c_str(), prefix, &owner) || owner == getpid()) continue;
        if (kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat st;
        if (folder_stat(f, entry, &st, false) == 0 && S_ISREG(st.st_mode)) folder_unlink(f, entry);
    }
}

// A fresh file beside `name` that cannot be a link planted under the same
// name, made with the mode the umask gives.
int create_temp(const Folder& f, const std::string& name, std::string* temp) {
    for (int attempt = 0; attempt < 100; attempt++) {
        *temp = name + TEMP_INFIX + std::to_string(getpid()) + "." + std::to_string(attempt);
        const int fd = folder_open_file(f, *temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives a new file the owner and group it is to have. Only root may give a
// file away; any member of a group may give it to the group, so a file
// shared through a group stays the group's whoever saves it last.
void give_owner(int fd, uid_t uid, gid_t gid) {
    struct stat st;
    if (fstat(fd, &st) != 0) return;
    if (st.st_uid != uid && fchown(fd, uid, gid) == 0) return;
    if (st.st_gid != gid && fchown(fd, static_cast<uid_t>(-1), gid) != 0) {
        // Not a member: the saver's own group it is.
    }
}

// Writes all of `text` at the start of the file and cuts it there. 0 or
// an errno.
int write_at_start(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<size_t>(n);
    }
    if (ftruncate(fd, static_cast<off_t>(text.size())) != 0 || fsync(fd) != 0) return errno;
    return 0;
}

int read_whole(int fd, std::string* text) {
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        text->append(buf, static_cast<size_t>(n));
    }
}

// Writes `text` over the file `name` itself, for where no rename can
// replace it. Its new text goes first, so a kill in between leaves the old
// lines only after the twenty new ones, where no reader looks; if the
// write fails, what was there is put back. 0 or an errno.
int file_rewrite(const Folder& f, const std::string& name, const std::string& text) {
    int err = 0;
    const int fd = file_open_regular(f, name, O_RDWR, &err);
    if (fd < 0) return err;
    std::string old;
    err = read_whole(fd, &old);
    if (!err) {
        err = write_at_start(fd, text);
        if (err && write_at_start(fd, old) != 0) {
            // Nothing more can be tried here.
        }
    }
    close(fd);
    return err;
}

enum ReplaceResult { REPLACED, NOT_CREATED, NOT_WRITTEN };

// Replaces `name` in the folder by a file holding `text`, or leaves it as
// it was: the text goes whole into a new file beside it, synced, which is
// then renamed over it. `old` is the file being replaced, whose owner,
// group and mode the new one takes, or null for a first file, which takes
// the folder's owner and group where it may (a program run as root with a
// user's HOME must leave him a file he can replace again). Where no rename can
// replace the file (a file mounted on its name, a sticky folder that lets no
// one replace another's file) it is rewritten in place, but only once its
// new text is safe in the new file. The reason in *err when not REPLACED.
ReplaceResult file_replace(const Folder& f, const std::string& name, const std::string& text,
                           const struct stat* old, int* err) {
    std::string temp;
    const int fd = create_temp(f, name, &temp);
    if (fd < 0) {
        *err = errno;
        return NOT_CREATED;
    }
    struct stat dir;
    if (old) {
        // The owner first: a change of owner clears the set-id bits.
        give_owner(fd, old->st_uid, old->st_gid);
        fchmod(fd, old->st_mode & 07777);
    } else if (folder_stat_self(f, &dir) == 0 && dir.st_uid != geteuid()) {
        give_owner(fd, dir.st_uid, dir.st_gid);
    }
    *err = 0;
    for (size_t done = 0; done < text.size() && !*err;) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR) *err = n < 0 ? errno : EIO;
    }
    if (!*err && fsync(fd) != 0) *err = errno;
    if (close(fd) != 0 && !*err) *err = errno;
    if (!*err && folder_rename(f, temp, name) == 0) {
        folder_sync(f);
        return REPLACED;
    }
    if (!*err) {
        *err = errno;
        if (old && (*err == EBUSY || *err == EXDEV || *err == EPERM)) *err = file_rewrite(f, name, text);
    }
    folder_unlink(f, temp);
    return *err ? NOT_WRITTEN : REPLACED;
}

// ---- The chart's save ----

// The chart this save writes: what the file holds now, with this run's
// results added that are not in it yet. The run's results the file already
// holds stay marked new.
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

// The save once the folder's lock is held (or the folder takes none).
void save_locked(const std::string& path, const std::string& real, const Folder& folder) {
    const std::string name = base_name(real);
    folder_remove_stale_temps(folder, name);
    // Saves before the link was made left theirs beside the link.
    if (real != path) {
        Folder beside = folder_open(directory_of(path));
        folder_remove_stale_temps(beside, base_name(path));
        folder_close(&beside);
    }

    ChartEntry merged[CHART_SIZE + 1];
    struct stat old;
    int err = 0;
    const int fd = file_open_regular(folder, name, O_RDONLY, &err);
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
        const int w = file_open_regular(folder, name, O_WRONLY, &err);
        if (w < 0) {
            report_open_failure(path, reason_of(err));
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
        report_write_failure(path, reason_of(err));
        return;
    }

    switch (file_replace(folder, name, chart_text(merged), exists ? &old : nullptr, &err)) {
    case NOT_CREATED:
        report_open_failure(path, strerror(err));
        return;
    case NOT_WRITTEN:
        report_write_failure(path, strerror(err));
        return;
    case REPLACED:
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
    const int fd = file_open_regular(Folder(), path, O_RDONLY, &err);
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
    std::string real;
    if (const int err = resolve_links(path, &real)) {
        report_write_failure(path, strerror(err));
        return;
    }
    // The lock of the chart's folder covers the whole read-merge-write: the
    // folder's, not the file's, which every save replaces and which may not
    // exist yet. Another save that holds it past the wait has stalled
    // half-way and would later rename its chart over this one's: the
    // results stay unsaved for the next save to add.
    Folder folder = folder_open(directory_of(real));
    if (folder_lock(folder) == LOCK_HELD) report_write_failure(path, LOCK_HELD_REASON);
    else save_locked(path, real, folder);
    folder_close(&folder);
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
