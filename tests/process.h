// Runs the real game binary as a child process for end-to-end tests: its
// environment, working directory and user, what it prints, how it ends.
#pragma once
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files.h"

namespace process {

// The unprivileged user and group a test run as root drops to.
constexpr uid_t NOBODY = 65534;
// A second player, and a group he shares with the first, for charts that
// players share; ids no account on a test machine holds.
constexpr uid_t OTHER = 65533;
constexpr gid_t SHARED_GROUP = 65532;

struct Options {
    std::string cwd;
    std::map<std::string, std::optional<std::string>> env;  // nullopt unsets
    bool as_nobody = false;  // drop root so file modes mean something
    std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE of the child, in bytes
    // stdout a pipe whose reader has gone (`kestrin | head -c1`); only
    // stderr is read then.
    bool stdout_reader_gone = false;
    int timeout_ms = 30000;
};

// Drops root for good in a forked child, to `uid` with the group `gid` and
// the extra `groups`; false if that fails.
inline bool become(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {}) {
    return setgroups(groups.size(), groups.empty() ? nullptr : groups.data()) == 0 && setgid(gid) == 0 &&
           setuid(uid) == 0;
}

inline bool become_nobody() { return become(NOBODY, NOBODY); }

// Whether the unprivileged user may reach `path` with `mode` (access(2)'s
// R_OK, X_OK): asked of a child that becomes that user, since every
// directory on the way counts.
inline bool nobody_can(const std::string& path, int mode) {
    if (geteuid() != 0) return access(path.c_str(), mode) == 0;
    const pid_t pid = fork();
    if (pid == 0) _exit(become_nobody() && access(path.c_str(), mode) == 0 ? 0 : 1);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file or a directory tree a run as nobody needs (the game, its data, a
// preloaded library) where that user can reach it. A build tree in a
// directory only root may enter (root's own home, mode 0700) is out of its
// reach: then the tree is copied once per test program into a directory
// under /tmp that everyone may enter, readable by all. Gives "" and the
// reason in *why when not even the copy can be reached.
inline std::string reachable_by_nobody(const std::string& path, std::string* why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool dir = fs::is_directory(path, ec);
    const bool program = !dir && access(path.c_str(), X_OK) == 0;
    const int mode = dir || program ? R_OK | X_OK : R_OK;
    if (geteuid() != 0 || nobody_can(path, mode)) return path;

    static std::map<std::string, std::string> copies;
    static std::string base;
    if (auto it = copies.find(path); it != copies.end()) return it->second;
    if (base.empty()) base = files::temp_dir("nobody");
    const std::string copy =
        base + "/" + std::to_string(copies.size()) + "/" + fs::path(path).filename().string();
    fs::create_directories(fs::path(copy).parent_path(), ec);
    if (!ec) fs::copy(path, copy, fs::copy_options::recursive, ec);
    if (ec) {
        *why = "cannot copy " + path + " where uid 65534 can reach it: " + ec.message();
        return "";
    }
    // Copies keep the modes of a tree that may be private to root.
    const auto open_up = [](const fs::path& p) {
        std::error_code ignored;
        const fs::perms have = fs::status(p, ignored).permissions();
        fs::perms add = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
        if (fs::is_directory(p, ignored) || (have & fs::perms::owner_exec) != fs::perms::none)
            add |= fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
        fs::permissions(p, add, fs::perm_options::add, ignored);
    };
    for (fs::path p = copy; p != fs::path(base).parent_path(); p = p.parent_path()) open_up(p);
    if (dir)
        for (const auto& e : fs::recursive_directory_iterator(copy, ec)) open_up(e.path());
    if (!nobody_can(copy, mode)) {
        *why = "uid 65534 cannot reach " + path + " nor its copy in " + base;
        return "";
    }
    copies[path] = copy;
    return copy;
}

// In a forked child: bind-mounts `from` on `to` in a mount namespace of the
// child's own, which ends with it; false where that is not permitted (a
// test not run as root, a container without the privilege).
inline bool bind_mount_privately(const std::string& from, const std::string& to) {
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

struct Child {
    pid_t pid = -1;
    int out = -1;
    std::string output;
    int status = -1;
    bool timed_out = false;
};

inline Child start(const std::string& binary, const Options& o) {
    int pipefd[2];
    if (pipe(pipefd) != 0) abort();
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(pipefd[1], 2);
        if (o.stdout_reader_gone) {
            int gone[2];
            if (pipe(gone) != 0) _exit(123);
            close(gone[0]);
            dup2(gone[1], 1);
            close(gone[1]);
        } else {
            dup2(pipefd[1], 1);
        }
        close(pipefd[0]);
        close(pipefd[1]);
        // As a shell on a terminal starts a program, whatever the test
        // runner ignores.
        signal(SIGHUP, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        for (const auto& [k, v] : o.env) {
            if (v) setenv(k.c_str(), v->c_str(), 1);
            else unsetenv(k.c_str());
        }
        if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(126);
        if (o.file_size_limit) {
            const rlimit limit = {*o.file_size_limit, *o.file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
        }
        if (o.as_nobody && geteuid() == 0 && !become_nobody()) _exit(125);
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipefd[1]);
    c.out = pipefd[0];
    fcntl(c.out, F_SETFL, O_NONBLOCK);
    return c;
}

// Reads what is available for up to wait_ms; false once the pipe is closed.
inline bool pump(Child& c, int wait_ms) {
    if (c.out < 0) return false;
    pollfd p = {c.out, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return true;
    char buf[4096];
    for (;;) {
        ssize_t n = read(c.out, buf, sizeof buf);
        if (n > 0) {
            c.output.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) {
            close(c.out);
            c.out = -1;
            return false;
        }
        return true;  // EAGAIN
    }
}

// Collects output until the child ends (or is killed at the timeout).
inline void finish(Child& c, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (pump(c, 50)) {
        if (std::chrono::steady_clock::now() > deadline) {
            c.timed_out = true;
            kill(c.pid, SIGKILL);
        }
    }
    waitpid(c.pid, &c.status, 0);
}

inline Child run(const std::string& binary, const Options& o) {
    Child c = start(binary, o);
    finish(c, o.timeout_ms);
    return c;
}

inline int exit_code(const Child& c) { return WIFEXITED(c.status) ? WEXITSTATUS(c.status) : -1; }

}  // namespace process
