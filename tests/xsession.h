// A private X server (Xvfb) for end-to-end tests of the real game window,
// keys sent to it through xdotool, held long enough for the frame loop to
// see them, the crosshair found in a picture of the screen, and the still
// screen of a finished game's result.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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
// side never share or fight over one. It never resets (-noreset): a server
// that resets when its last client leaves refuses the next one for a while,
// and SDL opens and closes a connection just before the one it keeps.
inline Server start(const char* screen = "800x600x16") {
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
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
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

// Waits for the game's window, puts it at the screen's corner (so a
// position on the screen is one on the game's picture) and gives it the
// keyboard.
inline bool focus_game(const Server& s) {
    if (xdotool(s, "search --sync --limit 1 --name QKestrin") != 0) return false;
    xdotool(s, "search --limit 1 --name QKestrin windowmove 0 0");
    xdotool(s, "mousemove 5 5");
    return xdotool(s, "search --limit 1 --name QKestrin windowfocus --sync") == 0;
}

// A picture in 8-bit RGB, rows top down.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
};

// The whole X screen as it is now (ImageMagick's import, as a binary PPM).
inline Picture screen_picture(const Server& s) {
    Picture p;
    std::string cmd = "DISPLAY=" + s.display + " timeout 20 import -window root -depth 8 ppm:- 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return p;
    int w = 0, h = 0, max = 0;
    if (fscanf(f, "P6 %d %d %d", &w, &h, &max) == 3 && max == 255 && fgetc(f) != EOF && w > 0 && h > 0) {
        p.rgb.resize(size_t(w) * size_t(h) * 3);
        if (fread(p.rgb.data(), 1, p.rgb.size(), f) == p.rgb.size()) {
            p.w = w;
            p.h = h;
        } else {
            p.rgb.clear();
        }
    }
    pclose(f);
    return p;
}

// The crosshair's frames, side by side in the game's cursors.bmp (24-bit,
// four square frames); black is see-through.
struct CursorPixel {
    int dx, dy;
    unsigned char rgb[3];
};
struct CursorFrames {
    int size = 0;
    std::vector<std::vector<CursorPixel>> frames;
};

inline CursorFrames load_cursor_frames() {
    CursorFrames c;
    std::string path = std::string(KESTRIN_DATA_DIR) + "/gfx/cursors.bmp";
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return c;
    std::vector<unsigned char> b;
    unsigned char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) b.insert(b.end(), buf, buf + n);
    fclose(f);
    auto u32 = [&](size_t o) { return unsigned(b[o]) | unsigned(b[o + 1]) << 8 | unsigned(b[o + 2]) << 16 | unsigned(b[o + 3]) << 24; };
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || (b[28] | b[29] << 8) != 24) return c;
    int w = int(u32(18)), h = int(u32(22));
    size_t offset = u32(10), stride = (size_t(w) * 3 + 3) & ~size_t(3);
    if (w <= 0 || h <= 0 || w != 4 * h || b.size() < offset + stride * size_t(h)) return c;
    c.size = h;
    c.frames.resize(4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char* px = &b[offset + size_t(h - 1 - y) * stride + size_t(x) * 3];
            if (!px[0] && !px[1] && !px[2]) continue;
            c.frames[size_t(x / h)].push_back({x % h, y, {px[2], px[1], px[0]}});
        }
    return c;
}

// Where the crosshair's centre is on the screen, found by its pixels: the
// game leaves X's pointer to the player. A crosshair half off the screen is
// found by what shows of it. Colours are compared at 5 bits a channel, what
// a 16-bit picture keeps.
inline bool find_crosshair(const Picture& p, int* x, int* y) {
    static const CursorFrames cursors = load_cursor_frames();
    const int size = cursors.size;
    for (const auto& frame : cursors.frames) {
        const int need = std::max<int>(20, int(frame.size()) / 4);
        for (int top = 1 - size; top < p.h; top++)
            for (int left = 1 - size; left < p.w; left++) {
                int seen = 0;
                bool match = true;
                for (const CursorPixel& c : frame) {
                    int sx = left + c.dx, sy = top + c.dy;
                    if (sx < 0 || sy < 0 || sx >= p.w || sy >= p.h) continue;
                    const unsigned char* q = p.at(sx, sy);
                    if ((q[0] ^ c.rgb[0]) & 0xF8 || (q[1] ^ c.rgb[1]) & 0xF8 || (q[2] ^ c.rgb[2]) & 0xF8) {
                        match = false;
                        break;
                    }
                    seen++;
                }
                if (match && seen >= need) {
                    *x = left + (size >> 1);
                    *y = top + (size >> 1);
                    return true;
                }
            }
    }
    return false;
}

inline bool pointer(const Server& s, int* x, int* y) { return find_crosshair(screen_picture(s), x, y); }

// Moves the crosshair with the arrow keys, one axis after the other: held
// for about the time the distance takes at 5 pixels a frame and 60 frames a
// second, then looked for again, so that a slower frame rate only costs
// another round.
inline bool move_to(const Server& s, int tx, int ty) {
    int x, y;
    if (!pointer(s, &x, &y)) {
        // Off the screen at the start (0, 0 shows a quarter): bring it on.
        xdotool(s, "keydown Right Down");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        xdotool(s, "keyup Right Down");
        if (!pointer(s, &x, &y)) return false;
    }
    for (int axis = 0; axis < 2; axis++) {
        for (int attempt = 0; attempt < 12; attempt++) {
            int now = axis ? y : x, target = axis ? ty : tx;
            int distance = abs(target - now);
            if (distance <= 3) break;
            std::string key = axis ? (now < target ? "Down" : "Up") : (now < target ? "Right" : "Left");
            // Never past the target: a little short, at most the whole way.
            int ms = std::max(10, distance * 1000 / 300 - 30);
            xdotool(s, "keydown " + key);
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            xdotool(s, "keyup " + key);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            if (!pointer(s, &x, &y)) return false;
        }
    }
    return abs(x - tx) <= 6 && abs(y - ty) <= 6;
}

// Holds a key for a few frames: a quick tap can fall between two polls.
// Press, wait and release are one xdotool: a second one, started late on a
// busy machine, would hold the key longer than asked (past the name entry's
// repeat delay, say).
inline void hold(const Server& s, const std::string& key, int ms = 250) {
    char wait[32];
    snprintf(wait, sizeof wait, " sleep %d.%03d ", ms / 1000, ms % 1000);
    xdotool(s, "keydown " + key + wait + "keyup " + key);
}

// The X screen's top rows as raw pixels; the window sits at the corner.
inline std::string top_rows(const Server& s) {
    std::string cmd = "DISPLAY=" + s.display +
                      " timeout 20 import -window root -crop 640x280+0+0 +repage rgb:- 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The result screen is the only one that stands still: behind every other
// screen the battle moves, and the name entry blinks only its own row.
inline bool wait_for_still_screen(const Server& s, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string last = top_rows(s);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        std::string now = top_rows(s);
        if (!now.empty() && now == last) return true;
        last = now;
    }
    return false;
}

}  // namespace xsession
