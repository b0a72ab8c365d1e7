// The chart's files: a regular file opened without blocking, the lock of
// the folder that holds it, and a file replaced through a temporary file and
// a rename (or, where no rename can replace it, rewritten in place once the
// new text is safe beside it), so a save that fails half-way (full disk,
// file-size limit) never costs the player the file he already had.
#include "chart_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "../main/best_effort.h"

namespace {

const char* const TEMP_INFIX = ".tmp.";
// As many links as the kernel itself follows in one path.
constexpr int LINK_LIMIT = 40;
// How long a save waits for another game's save; a save holds the lock for
// milliseconds, so only a stalled or stopped save outlasts it.
constexpr int LOCK_WAIT_MS = 5000;
constexpr int LOCK_POLL_MS = 10;

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// On the desktop a folder is opened and every name is taken relative to it
// (openat, renameat ...), so that no name grows past PATH_MAX however deep
// the folder lies; the console's Linux 2.4 has none of those calls, and
// takes full paths. The descriptor also holds the lock and syncs the folder.
using Folder = ChartFileFolder;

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

// Follows the links at `path` to the name of the file they end at, which
// need not exist yet. Gives 0 or an errno.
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
// NO_LOCKING where the folder takes no locks or could not be opened for one.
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
    // One who is no member of the group leaves the file in his own.
    if (st.st_gid != gid) best_effort(fchown(fd, static_cast<uid_t>(-1), gid));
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
    const int fd = chart_file_open_regular(f, name, O_RDWR, &err);
    if (fd < 0) return err;
    std::string old;
    err = read_whole(fd, &old);
    if (!err) {
        err = write_at_start(fd, text);
        // Should putting back fail as well, nothing more can be tried here.
        if (err) best_effort(write_at_start(fd, old));
    }
    close(fd);
    return err;
}

}  // namespace

const char* chart_file_reason(int err) {
    return err == CHART_FILE_NOT_A_FILE ? "not a regular file" : strerror(err);
}

int chart_file_open_regular(const ChartFileFolder& f, const std::string& name, int flags, int* err) {
    struct stat st;
    if (folder_stat(f, name, &st, true) != 0) {
        *err = errno;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *err = S_ISDIR(st.st_mode) ? EISDIR : CHART_FILE_NOT_A_FILE;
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
        *err = CHART_FILE_NOT_A_FILE;
        return -1;
    }
    return fd;
}

ChartFileTake chart_file_take_folder(const std::string& path, ChartFileFolder* folder, std::string* name,
                                     int* err) {
    std::string real;
    *err = resolve_links(path, &real);
    if (*err) return CHART_FILE_UNRESOLVED;
    // The folder's lock, not the file's, which every save replaces and which
    // may not exist yet.
    *folder = folder_open(directory_of(real));
    if (folder_lock(*folder) == LOCK_HELD) return CHART_FILE_LOCK_HELD;
    *name = base_name(real);
    folder_remove_stale_temps(*folder, *name);
    // Saves before the link was made left theirs beside the link.
    if (real != path) {
        Folder beside = folder_open(directory_of(path));
        folder_remove_stale_temps(beside, base_name(path));
        chart_file_let_go(&beside);
    }
    return CHART_FILE_TAKEN;
}

void chart_file_let_go(ChartFileFolder* folder) {
    if (folder->fd >= 0) close(folder->fd);
    folder->fd = -1;
}

ChartFileReplace chart_file_replace(const ChartFileFolder& f, const std::string& name,
                                    const std::string& text, const struct stat* old, int* err) {
    std::string temp;
    const int fd = create_temp(f, name, &temp);
    if (fd < 0) {
        *err = errno;
        return CHART_FILE_NOT_CREATED;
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
        return CHART_FILE_REPLACED;
    }
    if (!*err) {
        *err = errno;
        if (old && (*err == EBUSY || *err == EXDEV || *err == EPERM)) *err = file_rewrite(f, name, text);
    }
    folder_unlink(f, temp);
    return *err ? CHART_FILE_NOT_WRITTEN : CHART_FILE_REPLACED;
}
