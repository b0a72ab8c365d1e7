// Runs the real game binary as a child process for end-to-end tests: its
// environment, working directory and user, what it prints, how it ends.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files.h"

namespace process {

struct Options {
    std::string cwd;
    std::map<std::string, std::optional<std::string>> env;  // nullopt unsets
    bool as_nobody = false;  // drop root so file modes mean something
    int timeout_ms = 30000;
};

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
        dup2(pipefd[1], 1);
        dup2(pipefd[1], 2);
        close(pipefd[0]);
        close(pipefd[1]);
        for (const auto& [k, v] : o.env) {
            if (v) setenv(k.c_str(), v->c_str(), 1);
            else unsetenv(k.c_str());
        }
        if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(126);
        if (o.as_nobody && geteuid() == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
        }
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
