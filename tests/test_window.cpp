// The real game in a real X window (Xvfb), as a desktop player meets it:
// the close button, Ctrl-C and SIGTERM end it the normal way, and the
// pointer is the player's.
#include <gtest/gtest.h>

#include <string>

#include "process.h"
#include "xsession.h"
// Last: Xlib's macros (None, Bool, Status) would rewrite the headers above.
#include <X11/Xlib.h>

namespace {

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

Game start_game(const xsession::Server& server) {
    Game g;
    g.child = process::start(KESTRIN_GAME_BINARY, game_options(server));
    g.window = xsession::focus_game(server);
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
    // 500 pixels to the right leaves the 640-pixel window, and stays out.
    xsession::xdotool(server, "mousemove_relative 500 0");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(mouse(&x, &y));
    EXPECT_GE(x, 640);
    EXPECT_EQ(y, 200);
    kill(g.child.pid, SIGTERM);
    process::finish(g.child, 15000);
    expect_normal_end(g.child);
}

}  // namespace
