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
#include <cstdlib>
#include <string>
#include <thread>

namespace xsession {

struct Server {
    pid_t pid = -1;
    std::string display;
};

inline Server start() {
    Server s;
    for (int n = 91; n < 140; n++) {
        std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (access(lock.c_str(), F_OK) == 0) continue;
        s.display = ":" + std::to_string(n);
        s.pid = fork();
        if (s.pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", s.display.c_str(), "-screen", "0", "800x600x16", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
        for (int i = 0; i < 100; i++) {
            if (access(sock.c_str(), F_OK) == 0) return s;
            int status;
            if (waitpid(s.pid, &status, WNOHANG) == s.pid) break;  // lost the race for n
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    s.pid = -1;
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

// Waits for the game's window and gives it the keyboard.
inline bool focus_game(const Server& s) {
    if (xdotool(s, "search --sync --limit 1 --name QKestrin") != 0) return false;
    return xdotool(s, "search --limit 1 --name QKestrin windowfocus --sync") == 0;
}

// Holds a key for a few frames: a quick tap can fall between two polls.
inline void hold(const Server& s, const std::string& key, int ms = 250) {
    xdotool(s, "keydown " + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    xdotool(s, "keyup " + key);
}

}  // namespace xsession
