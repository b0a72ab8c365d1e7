// A private X server (Xvfb) for end-to-end tests of the real game window,
// and keys sent to it through xdotool, held long enough for the frame loop
// to see them.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace xsession {

inline void stop_pid(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

struct Server {
    pid_t pid = -1;
    std::string display;
};

// Xvfb picks a free display itself (-displayfd), so tests running side by
// side never share or fight over one.
inline Server start() {
    Server s;
    int fds[2];
    if (pipe(fds) != 0) return s;
    s.pid = fork();
    if (s.pid == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x16", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[32] = {0};
    size_t got = 0;
    for (;;) {
        ssize_t n = read(fds[0], buf + got, sizeof buf - 1 - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
        if (memchr(buf, '\n', got)) break;
    }
    close(fds[0]);
    int number = atoi(buf);
    if (got == 0) {
        stop_pid(s.pid);
        s.pid = -1;
        return s;
    }
    s.display = ":" + std::to_string(number);
    return s;
}

inline void stop(Server& s) {
    if (s.pid > 0) {
        kill(s.pid, SIGTERM);
        waitpid(s.pid, nullptr, 0);
    }
    s.pid = -1;
}

inline int xdotool(const Server& s, const std::string& args) {
    std::string cmd = "DISPLAY=" + s.display + " timeout 20 xdotool " + args + " >/dev/null 2>&1";
    return system(cmd.c_str());
}

inline std::string xdotool_output(const Server& s, const std::string& args) {
    std::string cmd = "DISPLAY=" + s.display + " timeout 20 xdotool " + args + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

// Waits for the game's window, puts it at the screen's corner (so X's
// pointer position is the crosshair's) and gives it the keyboard.
inline bool focus_game(const Server& s) {
    if (xdotool(s, "search --sync --limit 1 --name QKestrin") != 0) return false;
    xdotool(s, "search --limit 1 --name QKestrin windowmove 0 0");
    xdotool(s, "mousemove 5 5");
    return xdotool(s, "search --limit 1 --name QKestrin windowfocus --sync") == 0;
}

// Where the crosshair is: the game warps X's pointer onto it every frame.
inline bool pointer(const Server& s, int* x, int* y) {
    std::string out = xdotool_output(s, "getmouselocation");
    return sscanf(out.c_str(), "x:%d y:%d", x, y) == 2;
}

// Moves the crosshair with the arrow keys, one axis after the other,
// watching the pointer so that the frame rate does not matter.
inline bool move_to(const Server& s, int tx, int ty) {
    for (int axis = 0; axis < 2; axis++) {
        for (int attempt = 0; attempt < 4; attempt++) {
            int x, y;
            if (!pointer(s, &x, &y)) return false;
            int now = axis ? y : x, target = axis ? ty : tx;
            if (abs(now - target) <= 6) break;
            bool more = now < target;
            std::string key = axis ? (more ? "Down" : "Up") : (more ? "Right" : "Left");
            xdotool(s, "keydown " + key);
            for (int i = 0; i < 500; i++) {
                if (!pointer(s, &x, &y)) break;
                now = axis ? y : x;
                if (more ? now >= target - 3 : now <= target + 3) break;
            }
            xdotool(s, "keyup " + key);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    int x, y;
    return pointer(s, &x, &y) && abs(x - tx) <= 12 && abs(y - ty) <= 12;
}

// Holds a key for a few frames: a quick tap can fall between two polls.
inline void hold(const Server& s, const std::string& key, int ms = 250) {
    xdotool(s, "keydown " + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    xdotool(s, "keyup " + key);
}

}  // namespace xsession
