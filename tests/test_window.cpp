// The real game in a real X window (Xvfb), as a desktop player meets it:
// the close button, Ctrl-C and SIGTERM end it the normal way; the pointer is
// the player's; the window is a whole multiple of the picture that fits the
// screen, and F11 and Alt+Return put the picture on the whole screen; no X
// display is no game, and a missing sound device says so on stdout alone.
#include <gtest/gtest.h>

#ifndef KESTRIN_GP2X

#include <SDL.h>

#include <set>
#include <string>
#include <vector>

#include "kestrin_icon32.h"
#include "process.h"
#include "support.h"
#include "xsession.h"
#ifdef KESTRIN_X11_TESTS
// Last: Xlib's macros (None, Bool, Status) would rewrite the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#endif

namespace {

#ifdef KESTRIN_X11_TESTS

// The game in a window of its own, on a screen of the given size.
struct Game {
    process::Child child;
    bool window = false;
};

process::Options game_options(const xsession::Server& server) {
    process::Options opt;
    opt.cwd = KESTRIN_DATA_DIR;
    opt.env["HOME"] = files::temp_dir("home");
    opt.env["DISPLAY"] = server.display;
    opt.env["SDL_VIDEODRIVER"] = std::nullopt;
    opt.env["SDL_AUDIODRIVER"] = "dummy";
    // In a sanitizer build: X's own lifetime allocations are not our leaks.
    std::string lsan = getenv("LSAN_OPTIONS") ? std::string(getenv("LSAN_OPTIONS")) + ":" : "";
    opt.env["LSAN_OPTIONS"] = lsan + "suppressions=" KESTRIN_LSAN_SUPPRESSIONS ":print_suppressions=0";
    return opt;
}

Game start_game(const xsession::Server& server, const std::string& cwd = "") {
    Game g;
    process::Options opt = game_options(server);
    if (!cwd.empty()) opt.cwd = cwd;
    g.child = process::start(KESTRIN_GAME_BINARY, opt);
    g.window = xsession::focus_game(server);
    // The window opens before the resources load, which a busy machine
    // makes slow: the title's frames come after the last sound's line.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g.child.output.find("highlight.wav") == std::string::npos && process::pump(g.child, 100) &&
           std::chrono::steady_clock::now() < deadline) {
    }
    // A few frames of the title.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return g;
}

// The window manager's close button: WM_DELETE_WINDOW sent to the window.
bool close_window(const xsession::Server& server) {
    std::string id = xsession::xdotool_output(server, "search --limit 1 --name QKestrin");
    Window window = Window(strtoul(id.c_str(), nullptr, 10));
    Display* d = XOpenDisplay(server.display.c_str());
    if (!d || !window) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    bool sent = XSendEvent(d, window, False, NoEventMask, &e) != 0;
    XFlush(d);
    XCloseDisplay(d);
    return sent;
}

// Until the server takes connections (under load a little after it said
// which display it is), so that the game does not start without one.
bool wait_for_server(const xsession::Server& server) {
    for (int i = 0; i < 100; i++) {
        if (Display* d = XOpenDisplay(server.display.c_str())) {
            XCloseDisplay(d);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// An ending the normal way: status 0, the statistics, the exit handlers.
void expect_normal_end(const process::Child& c) {
    EXPECT_FALSE(c.timed_out) << c.output;
    EXPECT_EQ(process::exit_code(c), 0) << c.output;
    EXPECT_NE(c.output.find("\nTime: "), std::string::npos) << c.output;
    EXPECT_NE(c.output.find("\nFPS: "), std::string::npos) << c.output;
    EXPECT_NE(c.output.find("19 images deleted\n5 fonts deleted\n9 sounds deleted\n"), std::string::npos)
        << c.output;
}

class DesktopWindow : public ::testing::Test {
  protected:
    static inline xsession::Server server;
    static void SetUpTestSuite() {
        server = xsession::start("800x600x24");
        ASSERT_GT(server.pid, 0) << "could not start Xvfb";
        ASSERT_TRUE(wait_for_server(server)) << "Xvfb takes no connections";
    }
    static void TearDownTestSuite() { xsession::stop(server); }
};

TEST_F(DesktopWindow, CloseButtonCtrlCAndSigtermEndTheGameTheNormalWay) {
    struct {
        const char* what;
        bool (*send)(const xsession::Server&, pid_t);
    } const cases[] = {
        {"close button", [](const xsession::Server& s, pid_t) { return close_window(s); }},
        {"SIGINT", [](const xsession::Server&, pid_t pid) { return kill(pid, SIGINT) == 0; }},
        {"SIGTERM", [](const xsession::Server&, pid_t pid) { return kill(pid, SIGTERM) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Game g = start_game(server);
        ASSERT_TRUE(g.window) << "no game window appeared";
        EXPECT_TRUE(c.send(server, g.child.pid));
        process::finish(g.child, 15000);
        expect_normal_end(g.child);
    }
}

TEST_F(DesktopWindow, TheWindowShowsTheGamesOwnIcon) {
    SKIP_UNLESS_CLASSIC_SDL(
        "the window icon as X gets it, a WM_HINTS pixmap and mask; SDL 2 sets the same 32 x 32 picture as "
        "_NET_WM_ICON instead");
    Game g = start_game(server);
    ASSERT_TRUE(g.window) << "no game window appeared";
    std::string id = xsession::xdotool_output(server, "search --limit 1 --name QKestrin");
    ::Window window = ::Window(strtoul(id.c_str(), nullptr, 10));
    Display* d = XOpenDisplay(server.display.c_str());
    ASSERT_NE(d, nullptr);
    XWMHints* hints = XGetWMHints(d, window);
    ASSERT_NE(hints, nullptr) << "no window manager hints";
    EXPECT_TRUE(hints->flags & IconPixmapHint);
    EXPECT_TRUE(hints->flags & IconMaskHint);
    // The icon's picture is mkicon's: every pixel the mask shows has its colour.
    int same = 0, shown = 0;
    if (hints->flags & IconPixmapHint) {
        XImage* icon = XGetImage(d, hints->icon_pixmap, 0, 0, ICON32_SIZE, ICON32_SIZE, AllPlanes, ZPixmap);
        ASSERT_NE(icon, nullptr);
        for (int y = 0; y < ICON32_SIZE; y++)
            for (int x = 0; x < ICON32_SIZE; x++) {
                if (!(icon32_mask[y * (ICON32_SIZE / 8) + x / 8] & (0x80 >> (x % 8)))) continue;
                shown++;
                same += (XGetPixel(icon, x, y) & 0xFFFFFF) == (icon32_argb[y * ICON32_SIZE + x] & 0xFFFFFF);
            }
        XDestroyImage(icon);
    }
    XFree(hints);
    XCloseDisplay(d);
    EXPECT_GT(shown, ICON32_SIZE * ICON32_SIZE / 2);
    EXPECT_EQ(same, shown);
    kill(g.child.pid, SIGTERM);
    process::finish(g.child, 15000);
    expect_normal_end(g.child);
}

// Whether the X pointer, where it is now, shows any pixel.
bool pointer_visible(const xsession::Server& server) {
    Display* d = XOpenDisplay(server.display.c_str());
    if (!d) return false;
    bool visible = false;
    if (XFixesCursorImage* c = XFixesGetCursorImage(d)) {
        for (int i = 0; i < c->width * c->height; i++)
            if (c->pixels[i] >> 24) visible = true;
        XFree(c);
    }
    XCloseDisplay(d);
    return visible;
}

TEST_F(DesktopWindow, ThePointerGoesWhereThePlayerPutsIt) {
    Game g = start_game(server);
    ASSERT_TRUE(g.window) << "no game window appeared";
    auto mouse = [&](int* x, int* y) {
        std::string out = xsession::xdotool_output(server, "getmouselocation");
        return sscanf(out.c_str(), "x:%d y:%d", x, y) == 2;
    };
    // Inside the window, away from the crosshair (which stays at 0, 0).
    xsession::xdotool(server, "mousemove 300 200");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int x = -1, y = -1;
    ASSERT_TRUE(mouse(&x, &y));
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);
    // Over the window it is invisible: the game draws its own.
    EXPECT_FALSE(pointer_visible(server));
    // 500 pixels to the right leaves the 640-pixel window, and stays out.
    xsession::xdotool(server, "mousemove_relative 500 0");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(mouse(&x, &y));
    EXPECT_GE(x, 640);
    EXPECT_EQ(y, 200);
    EXPECT_TRUE(pointer_visible(server)) << "the pointer is hidden outside the window too";
    kill(g.child.pid, SIGTERM);
    process::finish(g.child, 15000);
    expect_normal_end(g.child);
}


// The sizes of the screen's viewable top-level windows.
std::vector<std::pair<int, int>> viewable_windows(const xsession::Server& server) {
    std::vector<std::pair<int, int>> sizes;
    Display* d = XOpenDisplay(server.display.c_str());
    if (!d) return sizes;
    ::Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n; i++) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                sizes.push_back({a.width, a.height});
        }
        if (children) XFree(children);
    }
    XCloseDisplay(d);
    return sizes;
}

bool has_window(const xsession::Server& server, int w, int h) {
    for (auto [ww, wh] : viewable_windows(server))
        if (ww == w && wh == h) return true;
    return false;
}

// A new mode takes the game a frame or two, longer on a busy machine.
bool window_appears(const xsession::Server& server, int w, int h) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!has_window(server, w, h)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Whether the screen shows a w x h picture at (x, y) scaled by a whole
// factor, nearest neighbour: every scale x scale block one colour, and the
// picture a real one. Everything else on the screen is to be black.
void expect_scaled_picture(const xsession::Picture& p, int x, int y, int scale, bool black_around) {
    ASSERT_GE(p.w, x + 640 * scale);
    ASSERT_GE(p.h, y + 480 * scale);
    int ragged = 0;
    std::set<unsigned> colours;
    for (int by = 0; by < 480; by++)
        for (int bx = 0; bx < 640; bx++) {
            const unsigned char* first = p.at(x + bx * scale, y + by * scale);
            colours.insert(unsigned(first[0]) << 16 | unsigned(first[1]) << 8 | first[2]);
            for (int k = 0; k < scale * scale; k++)
                if (memcmp(p.at(x + bx * scale + k % scale, y + by * scale + k / scale), first, 3) != 0) {
                    ragged++;
                    break;
                }
        }
    EXPECT_EQ(ragged, 0) << "blocks of more than one colour";
    EXPECT_GT(colours.size(), 200u) << "not the game's picture";
    if (!black_around) return;
    int lit = 0;
    for (int yy = 0; yy < p.h; yy++)
        for (int xx = 0; xx < p.w; xx++) {
            bool inside = xx >= x && xx < x + 640 * scale && yy >= y && yy < y + 480 * scale;
            const unsigned char* q = p.at(xx, yy);
            if (!inside && (q[0] | q[1] | q[2])) lit++;
        }
    EXPECT_EQ(lit, 0) << "pixels around the picture that are not black";
}

// Kept in the build's window/ directory, to be looked at.
void save(const xsession::Picture& p, const char* name) {
    std::string dir = KESTRIN_BINARY_DIR "/window";
    mkdir(dir.c_str(), 0755);
    std::string data = "P6 " + std::to_string(p.w) + " " + std::to_string(p.h) + " 255\n";
    data.append(reinterpret_cast<const char*>(p.rgb.data()), p.rgb.size());
    files::write(dir + "/" + name + ".ppm", data);
}

void hold_keys(const xsession::Server& server, const std::string& keys) {
    xsession::hold(server, keys, 300);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
}

// A working directory that borrows the data and takes screenshots.
std::string run_dir() {
    std::string cwd = files::temp_dir("cwd");
    for (const char* dir : {"gfx", "sounds"}) {
        std::string target = std::string(KESTRIN_DATA_DIR) + "/" + dir;
        if (symlink(target.c_str(), (cwd + "/" + dir).c_str()) != 0) return "";
    }
    return cwd;
}

class BigScreen : public ::testing::Test {
  protected:
    static inline xsession::Server server;
    static void SetUpTestSuite() {
        server = xsession::start("1600x1200x24");
        ASSERT_GT(server.pid, 0) << "could not start Xvfb";
        ASSERT_TRUE(wait_for_server(server)) << "Xvfb takes no connections";
    }
    static void TearDownTestSuite() { xsession::stop(server); }
};

TEST_F(BigScreen, TheWindowIsTwiceThePicture) {
    std::string cwd = run_dir();
    ASSERT_FALSE(cwd.empty());
    Game g = start_game(server, cwd);
    ASSERT_TRUE(g.window) << "no game window appeared";
    // 1280x960 leaves at least 64 pixels of a 1600x1200 screen free; 3x would not.
    EXPECT_TRUE(has_window(server, 1280, 960)) << "no 1280x960 window";
    EXPECT_FALSE(has_window(server, 1920, 1440)) << "a window too big for the screen";

    kill(g.child.pid, SIGTERM);
    process::finish(g.child, 15000);
    expect_normal_end(g.child);
}

TEST_F(BigScreen, TheWindowIsTwiceThePictureAndF11FillsTheScreen) {
    SKIP_UNLESS_CLASSIC_SDL(
        "the fullscreen picture's place on a screen without a window manager, as Xvfb's; SDL 2 leaves the "
        "fullscreen window where the window first opened (centred), a window manager puts it in the corner");
    std::string cwd = run_dir();
    ASSERT_FALSE(cwd.empty());
    Game g = start_game(server, cwd);
    ASSERT_TRUE(g.window) << "no game window appeared";
    // 1280x960 leaves at least 64 pixels of a 1600x1200 screen free; 3x would not.
    EXPECT_TRUE(window_appears(server, 1280, 960)) << "no 1280x960 window";
    xsession::Picture window = xsession::screen_picture(server);
    expect_scaled_picture(window, 0, 0, 2, false);
    save(window, "window-2x");

    // Screenshots stay the game's own 640x480 picture.
    hold_keys(server, "r");
    SDL_Surface* shot = SDL_LoadBMP((cwd + "/screenshot0.bmp").c_str());
    ASSERT_NE(shot, nullptr) << "no screenshot";
    EXPECT_EQ(shot->w, 640);
    EXPECT_EQ(shot->h, 480);
    SDL_FreeSurface(shot);

    // F11: the whole screen, the picture at 2x (3x would be 1440 high) in
    // the middle, black around it.
    hold_keys(server, "F11");
    EXPECT_TRUE(window_appears(server, 1600, 1200)) << "no window over the whole screen";
    xsession::Picture full = xsession::screen_picture(server);
    expect_scaled_picture(full, 160, 120, 2, true);
    xsession::xdotool(server, "mousemove 400 300");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(pointer_visible(server)) << "the X pointer shows over the fullscreen picture";
    save(full, "fullscreen-2x");

    // Alt+Return: back to the window, and the game did not see a Return.
    hold_keys(server, "alt+Return");
    EXPECT_TRUE(window_appears(server, 1280, 960)) << "the window did not come back";
    EXPECT_FALSE(has_window(server, 1600, 1200)) << "still on the whole screen";
    expect_scaled_picture(xsession::screen_picture(server), 0, 0, 2, false);

    kill(g.child.pid, SIGTERM);
    process::finish(g.child, 15000);
    expect_normal_end(g.child);
}

TEST(SmallScreen, FullscreenOnAScreenSmallerThanThePictureWritesNothingOutside) {
    // 600x400 holds no 640x480 picture: the mode SDL would hand out there
    // is smaller than what is copied into it.
    xsession::Server server = xsession::start("600x400x24");
    ASSERT_GT(server.pid, 0) << "could not start Xvfb";
    ASSERT_TRUE(wait_for_server(server)) << "Xvfb takes no connections";
    Game g = start_game(server);
    EXPECT_TRUE(g.window) << "no game window appeared";
    hold_keys(server, "F11");
    hold_keys(server, "F11");
    kill(g.child.pid, SIGTERM);
    process::finish(g.child, 15000);
    xsession::stop(server);
    expect_normal_end(g.child);
}

TEST(NoDisplay, WithoutXTheGameSaysSoAndEndsAtOnce) {
    process::Options opt;
    opt.cwd = KESTRIN_DATA_DIR;
    opt.env["HOME"] = files::temp_dir("home");
    opt.env["DISPLAY"] = std::nullopt;
    opt.env["SDL_VIDEODRIVER"] = std::nullopt;
    opt.env["SDL_AUDIODRIVER"] = std::nullopt;
    opt.timeout_ms = 10000;
    auto t0 = std::chrono::steady_clock::now();
    process::Child c = process::run(KESTRIN_GAME_BINARY, opt);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_FALSE(c.timed_out) << "still running as terminal art:\n" << c.output;
    EXPECT_EQ(process::exit_code(c), 1) << c.output;
    EXPECT_LT(seconds, 10.0);
    EXPECT_NE(c.output.find("no display: "), std::string::npos) << c.output;
    EXPECT_NE(c.output.find("set DISPLAY"), std::string::npos) << c.output;
    EXPECT_EQ(c.output.find("loading "), std::string::npos) << "resources loaded:\n" << c.output;
    EXPECT_EQ(c.output.find("ALSA"), std::string::npos) << c.output;
}

TEST(NoDisplay, NothingGoesToStandardError) {
    // Probing for a screen wakes display libraries that complain on stderr
    // (a Wayland client without its runtime directory); the game's own line
    // on stdout is the whole story.
    std::string dir = files::temp_dir("nodisplay");
    // In a sanitizer build: the display libraries' own lifetime allocations are not our leaks.
    std::string lsan = getenv("LSAN_OPTIONS") ? std::string(getenv("LSAN_OPTIONS")) + ":" : "";
    lsan += "suppressions=" KESTRIN_LSAN_SUPPRESSIONS ":print_suppressions=0";
    std::string cmd = "cd " KESTRIN_DATA_DIR " && env -u DISPLAY -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER"
                      " -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR HOME=" + dir + " LSAN_OPTIONS=" + lsan +
                      " timeout -k 5 10 " +
                      KESTRIN_GAME_BINARY " >" + dir + "/out 2>" + dir + "/err </dev/null";
    const int status = system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string out = files::read(dir + "/out"), err = files::read(dir + "/err");
    EXPECT_NE(out.find("no display: "), std::string::npos) << out;
    EXPECT_EQ(err, "") << "stdout:\n" << out;
}

// A display number no X server here has taken.
std::string unused_display() {
    for (int n = 4711;; n++) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n),
                          lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (access(socket.c_str(), F_OK) != 0 && access(lock.c_str(), F_OK) != 0)
            return ":" + std::to_string(n);
    }
}

// Started by a launcher, cron or a plain ssh: no display, and perhaps no
// terminal either, where SDL's last resort is terminal art (with no
// terminal, the curses library ends the program on stderr). The game says
// so itself before SDL starts, and writes no terminal codes on stdout.
TEST(NoDisplay, WithoutADisplayTheGameSaysSoBeforeSdlStarts) {
    const std::string dead = unused_display();
    const struct {
        const char* what;
        std::string env;
    } cases[] = {
        {"no DISPLAY, no TERM", "-u DISPLAY -u TERM"},
        {"no DISPLAY, a terminal's TERM", "-u DISPLAY TERM=xterm"},
        {"a DISPLAY no server answers, no TERM", "-u TERM DISPLAY=" + dead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = files::temp_dir("nodisplay");
        // A framebuffer this machine may have is not the one asked about.
        const std::string cmd =
            "cd " KESTRIN_DATA_DIR " && env -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER -u WAYLAND_DISPLAY " +
            c.env + " SDL_FBDEV=" + dir + "/no-framebuffer HOME=" + dir + " timeout -k 5 10 " +
            KESTRIN_GAME_BINARY " >" + dir + "/out 2>" + dir + "/err </dev/null";
        const int status = system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << status;
        const std::string out = files::read(dir + "/out"), err = files::read(dir + "/err");
        EXPECT_EQ(WEXITSTATUS(status), 1) << out;
        EXPECT_NE(out.find("\nno display: "), std::string::npos) << out;
        EXPECT_NE(out.find("set DISPLAY"), std::string::npos) << out;
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << "terminal codes on stdout:\n" << out;
        EXPECT_EQ(out.find("loading "), std::string::npos) << out;
        EXPECT_EQ(err, "");
    }
}

// A framebuffer is a display: the console driver's device, asked for by
// name or found where it lies, is not refused.
TEST(NoDisplay, AFramebufferIsNotRefused) {
    const std::string dir = files::temp_dir("framebuffer");
    files::write(dir + "/fb", "");
    const struct {
        const char* what;
        std::string env;
    } cases[] = {
        {"SDL_VIDEODRIVER=fbcon", "-u SDL_FBDEV SDL_VIDEODRIVER=fbcon"},
        {"a framebuffer device that opens", "-u SDL_VIDEODRIVER SDL_FBDEV=" + dir + "/fb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string cmd = "cd " KESTRIN_DATA_DIR " && env -u DISPLAY -u TERM -u WAYLAND_DISPLAY " +
                                c.env + " SDL_AUDIODRIVER=dummy HOME=" + dir +
                                " timeout -k 5 10 " KESTRIN_GAME_BINARY " >" + dir +
                                "/out 2>/dev/null </dev/null";
        (void)system(cmd.c_str());
        const std::string out = files::read(dir + "/out");
        // Whatever SDL then makes of it, the game did not refuse it up front.
        EXPECT_EQ(out.find("no display: DISPLAY"), std::string::npos) << out;
        EXPECT_NE(out.find("Console and desktop port"), std::string::npos) << out;
    }
}

TEST(NoDisplay, AskingForTheTextModeDriverIsAllowed) {
    // SDL_VIDEODRIVER=caca is a choice, not a fall-back: the game starts.
    process::Options opt;
    opt.cwd = KESTRIN_DATA_DIR;
    opt.env["HOME"] = files::temp_dir("home");
    opt.env["DISPLAY"] = std::nullopt;
    opt.env["SDL_VIDEODRIVER"] = "caca";
    opt.env["SDL_AUDIODRIVER"] = "dummy";
    opt.timeout_ms = 4000;
    process::Child c = process::run(KESTRIN_GAME_BINARY, opt);
    if (c.output.find("loading ") == std::string::npos && !c.timed_out)
        GTEST_SKIP() << "no text-mode driver here:\n" << c.output.substr(0, 400);
    EXPECT_EQ(c.output.find("no display: "), std::string::npos) << c.output;
    EXPECT_NE(c.output.find("loading ./gfx/ground.bmp ... ok"), std::string::npos) << c.output;
}

TEST_F(DesktopWindow, WithoutASoundDeviceNothingGoesToStandardError) {
    // The shell's own redirection keeps stderr apart from stdout.
    std::string dir = files::temp_dir("sound");
    // In a sanitizer build: X's own lifetime allocations are not our leaks.
    std::string lsan = getenv("LSAN_OPTIONS") ? std::string(getenv("LSAN_OPTIONS")) + ":" : "";
    lsan += "suppressions=" KESTRIN_LSAN_SUPPRESSIONS ":print_suppressions=0";
    std::string cmd = "cd " KESTRIN_DATA_DIR " && env -u SDL_AUDIODRIVER -u SDL_VIDEODRIVER DISPLAY=" +
                      server.display + " HOME=" + dir + " LSAN_OPTIONS=" + lsan + " timeout -k 5 4 " +
                      KESTRIN_GAME_BINARY " >" + dir + "/out 2>" + dir + "/err </dev/null";
    int status = system(cmd.c_str());
    (void)status;  // ended by timeout's SIGTERM
    std::string out = files::read(dir + "/out"), err = files::read(dir + "/err");
    ASSERT_NE(out.find("9 sounds deleted"), std::string::npos) << "the game did not run:\n" << out << err;
    if (out.find("no sound device") == std::string::npos) GTEST_SKIP() << "this machine has a sound device";
    EXPECT_EQ(err, "") << "on stderr:\n" << err.substr(0, 600);
}

#endif  // KESTRIN_X11_TESTS

}  // namespace

#endif  // KESTRIN_GP2X
