// Where the game finds its data, and the game as `make install` leaves it:
// started from any directory, it reads everything from the installed data
// directory and stays in the directory it was started from.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "files.h"
#include "gp2x_joystick/gp2x_seams.h"
#include "install_support.h"
#include "xsession.h"
#ifdef KESTRIN_INSTALL_BINDIR
// Last: Xlib's macros (None, Bool, Status) would rewrite the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

bool is_file(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Runs the body with the working directory at `dir`, then goes back.
template <typename F>
void in_directory(const std::string& dir, F body) {
    std::string back(4096, '\0');
    ASSERT_NE(getcwd(&back[0], back.size()), nullptr);
    back.resize(back.find('\0'));
    ASSERT_EQ(chdir(dir.c_str()), 0) << dir;
    body();
    ASSERT_EQ(chdir(back.c_str()), 0);
}

#ifdef KESTRIN_INSTALL_BINDIR
// The prefix tree of one `cmake --install`, made once for the tests here.
const std::string& installed_prefix() {
    static std::string prefix;
    if (prefix.empty()) {
        prefix = files::temp_dir("install") + "/usr";
        std::string cmd = "cmake --install " + std::string(KESTRIN_BINARY_DIR) + " --prefix " + prefix + " > " +
                          prefix + ".log 2>&1";
        if (system(cmd.c_str()) != 0) prefix += " (cmake --install failed)";
    }
    return prefix;
}
#endif

#ifdef KESTRIN_INSTALL_BINDIR
// Starts `program` in a window on `x`, in and with its home at `dir`.
process::Child start_in_window(const xsession::Server& x, const std::string& program,
                               const std::string& dir) {
    process::Options o;
    o.cwd = dir;
    o.env["HOME"] = dir;
    o.env["DISPLAY"] = x.display;
    o.env["SDL_VIDEODRIVER"] = std::nullopt;
    o.env["SDL_AUDIODRIVER"] = "dummy";
    // A menu's search path need not hold the program's directory.
    o.env["PATH"] = "/usr/bin:/bin";
    return process::start(program, o);
}

// The class (WM_CLASS's second string) of window `id` on `x`; "" without one.
std::string window_class(const xsession::Server& x, const std::string& id) {
    std::string res_class;
    Display* d = XOpenDisplay(x.display.c_str());
    if (!d) return res_class;
    XClassHint hint{};
    if (XGetClassHint(d, Window(strtoul(id.c_str(), nullptr, 10)), &hint)) {
        if (hint.res_class) res_class = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    XCloseDisplay(d);
    return res_class;
}

// The value of `key` in a desktop entry's text, "" without one.
std::string entry_value(const std::string& entry, const std::string& key) {
    const size_t at = entry.find("\n" + key + "=");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 2;
    return entry.substr(from, entry.find('\n', from) - from);
}
#endif

}  // namespace

#ifndef KESTRIN_GP2X
TEST(DataDir, InstalledDataLiesBesideTheProgram) {
    const struct {
        const char* program;
        const char* relative;
        const char* want;
    } cases[] = {
        {"/usr/local/bin/kestrin", "../share/kestrin", "/usr/local/share/kestrin"},
        {"/usr/games/kestrin", "../share/games/kestrin", "/usr/share/games/kestrin"},
        {"/tmp/root/usr/games/kestrin", "../share/games/kestrin", "/tmp/root/usr/share/games/kestrin"},
        {"/opt/kestrin/kestrin", "data", "/opt/kestrin/data"},
        {"/opt/kestrin/kestrin", "./data/", "/opt/kestrin/data"},
        {"/opt/kestrin/kestrin", ".", "/opt/kestrin"},
        {"/kestrin", "../share/kestrin", "/share/kestrin"},  // nothing above the root
        {"/a/b/c/kestrin", "../../x", "/a/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(gp2x_data_beside(c.program, c.relative), c.want) << c.program;
}

namespace {

// A directory of links to every file of the build's data, `left_out`
// (as "gfx/ground.bmp") excepted.
void link_data(const std::string& dir, const std::string& left_out = "") {
    for (const char* sub : {"gfx", "sounds"}) mkdir((dir + "/" + sub).c_str(), 0755);
    for (const std::string& f : install_support::data_files(KESTRIN_DATA_DIR)) {
        if (f == left_out) continue;
        ASSERT_EQ(symlink((std::string(KESTRIN_DATA_DIR) + "/" + f).c_str(), (dir + "/" + f).c_str()), 0)
            << f;
    }
}

}  // namespace

// The working directory is the data directory only when it holds every file
// the game reads: a home's own gfx/ or sounds/ is not the game's. Where
// there is no installed data to fall back on, a data directory with a file
// missing stays the one the loader names it in.
TEST(DataDir, TheWorkingDirectoryOnlyWhenItHoldsEveryDataFile) {
    const struct {
        const char* what;
        const char* dirs;      // made empty in the working directory, ' '-separated
        const char* file;      // made as a plain file
        bool data;             // links to all of the game's data
        const char* left_out;  // of those links
        bool installed;        // the installed data directory exists
        bool local;
    } cases[] = {
        {"the game's data", "", nullptr, true, "", true, true},
        {"the game's data, no install", "", nullptr, true, "", false, true},
        {"a home's sounds/", "sounds", nullptr, false, "", true, false},
        {"a home's gfx/ with a ground.bmp", "gfx", "gfx/ground.bmp", false, "", true, false},
        {"empty gfx/ and sounds/", "gfx sounds", nullptr, false, "", true, false},
        {"the data less its last sound", "", nullptr, true, "sounds/highlight.wav", true, false},
        {"the data less a picture, no install", "", nullptr, true, "gfx/ground.bmp", false, true},
        {"a gfx/ alone, no install", "gfx", nullptr, false, "", false, true},
        {"nothing, no install", "", nullptr, false, "", false, false},
        {"gfx a plain file, no install", "", "gfx", false, "", false, false},
        {"another directory, sounds a plain file", "chart", "sounds", false, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = files::temp_dir("datadir");
        std::string dirs = c.dirs;
        for (size_t at = 0; at < dirs.size();) {
            size_t end = dirs.find(' ', at);
            if (end == std::string::npos) end = dirs.size();
            ASSERT_EQ(mkdir((dir + "/" + dirs.substr(at, end - at)).c_str(), 0755), 0);
            at = end + 1;
        }
        if (c.data) link_data(dir, c.left_out);
        if (c.file) files::write(dir + "/" + c.file, "");
        const std::string installed =
            c.installed ? files::temp_dir("installed") : dir + "-none/share/kestrin";
        in_directory(dir, [&] { EXPECT_EQ(gp2x_data_dir_between(installed), c.local ? "." : installed); });
    }
}

// The game's own choice is that one, with the data beside the program.
TEST(DataDir, TheGameChoosesBetweenHereAndBesideItself) {
    std::string self(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", &self[0], self.size());
    ASSERT_GT(n, 0);
    self.resize(static_cast<size_t>(n));
    const std::string installed = gp2x_data_beside(self, KESTRIN_DATA_FROM_PROGRAM);
    const std::string data = files::temp_dir("here"), home = files::temp_dir("home");
    link_data(data);
    in_directory(data, [&] { EXPECT_EQ(gp2x_data_dir(), "."); });
    in_directory(home, [&] { EXPECT_EQ(gp2x_data_dir(), installed); });
}
#endif

#ifdef KESTRIN_INSTALL_BINDIR
TEST(Install, PutsEveryFileInItsPlace) {
    const std::string& prefix = installed_prefix();
    ASSERT_TRUE(is_file(prefix + "/" KESTRIN_INSTALL_BINDIR "/kestrin")) << prefix;
    const std::string data = prefix + "/" KESTRIN_INSTALL_DATADIR;
    std::vector<std::string> built = install_support::data_files(KESTRIN_DATA_DIR);
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(install_support::data_files(data), built);
    for (const std::string& f : built)
        EXPECT_EQ(files::read(data + "/" + f), files::read(std::string(KESTRIN_DATA_DIR) + "/" + f)) << f;
    const char* app = "invalid.kestrin.Kestrin";
    EXPECT_TRUE(is_file(prefix + "/share/applications/" + app + ".desktop"));
    EXPECT_TRUE(is_file(prefix + "/share/metainfo/" + app + ".metainfo.xml"));
    for (int size : {32, 64, 128, 256}) {
        std::string s = std::to_string(size);
        std::string icon = prefix + "/share/icons/hicolor/" + s + "x" + s + "/apps/kestrin.png";
        ASSERT_TRUE(is_file(icon)) << icon;
        EXPECT_EQ(files::read(icon), files::read(std::string(KESTRIN_BINARY_DIR) + "/icons/kestrin-" + s + ".png"));
    }
    // The man page names the data directory of this layout.
    std::string man = files::read(prefix + "/share/man/man6/kestrin.6");
    EXPECT_NE(man.find(".SH CONTROLS"), std::string::npos);
    EXPECT_NE(man.find(std::string(KESTRIN_INSTALL_PREFIX) + "/" KESTRIN_INSTALL_DATADIR "/gfx"), std::string::npos);
    EXPECT_EQ(man.find('@'), std::string::npos) << "a placeholder was left unfilled";
}

// From an unrelated directory, and from a home with folders of the data's
// names, as a menu start finds it: the installed data all the same, not the
// home's picture of the same name.
TEST(Install, StartsFromAnyDirectoryWithTheInstalledData) {
    const std::string& prefix = installed_prefix();
    const std::string program = prefix + "/" KESTRIN_INSTALL_BINDIR "/kestrin";
    ASSERT_TRUE(is_file(program)) << prefix;
    const std::string data = prefix + "/" KESTRIN_INSTALL_DATADIR;
    for (const bool home : {false, true}) {
        SCOPED_TRACE(home ? "a home with gfx/ and sounds/" : "an unrelated directory");
        const std::string cwd = files::temp_dir(home ? "home" : "elsewhere");
        if (home) {
            for (const char* sub : {"gfx", "sounds"}) ASSERT_EQ(mkdir((cwd + "/" + sub).c_str(), 0755), 0);
            files::write(cwd + "/gfx/ground.bmp", "a picture of the garden\n");
            files::write(cwd + "/sounds/song.wav", "");
        }
        install_support::Run r = install_support::run_until_loaded(
            program, cwd, data, install_support::data_files(KESTRIN_DATA_DIR));
        EXPECT_TRUE(r.all_loaded) << r.output;
        // Fonts load one file twice: more lines than files, each from there.
        EXPECT_GE(r.loading_lines.size(), install_support::data_files(KESTRIN_DATA_DIR).size());
        for (const std::string& line : r.loading_lines)
            EXPECT_EQ(line.rfind("loading " + data + "/", 0), 0u) << line;
    }
}

// In a real window: the screenshot key saves into the directory the game
// was started from, not into the data directory.
TEST(Install, ScreenshotLandsInTheStartingDirectory) {
    const std::string& prefix = installed_prefix();
    const std::string program = prefix + "/" KESTRIN_INSTALL_BINDIR "/kestrin";
    ASSERT_TRUE(is_file(program)) << prefix;
    xsession::Server x = xsession::start();
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    const std::string elsewhere = files::temp_dir("shot");
    process::Child c = start_in_window(x, program, elsewhere);
    bool focused = xsession::focus_game(x);
    bool saved = false;
    for (int i = 0; focused && i < 50 && !saved; i++) {
        if (i % 10 == 0) xsession::hold(x, "r");
        process::pump(c, 100);
        saved = is_file(elsewhere + "/screenshot0.bmp");
    }
    kill(c.pid, SIGKILL);
    process::finish(c, 5000);
    xsession::stop(x);
    EXPECT_TRUE(focused) << c.output;
    EXPECT_TRUE(saved) << c.output;
    EXPECT_FALSE(is_file(prefix + "/" KESTRIN_INSTALL_DATADIR "/screenshot0.bmp"));
}

// The desktop entry starts the installed program by its full path, whatever
// the menu's PATH, and names the class of the window it opens, so that the
// desktop ties the window to the entry (its icon, its name).
TEST(Install, TheDesktopEntryStartsTheProgramAndNamesItsWindow) {
    const std::string& prefix = installed_prefix();
    const std::string program = prefix + "/" KESTRIN_INSTALL_BINDIR "/kestrin";
    ASSERT_TRUE(is_file(program)) << prefix;
    const std::string entry = files::read(prefix + "/share/applications/invalid.kestrin.Kestrin.desktop");
    const std::string exec = entry_value(entry, "Exec"), wm_class = entry_value(entry, "StartupWMClass");
    EXPECT_EQ(exec, program) << entry;
    ASSERT_FALSE(wm_class.empty()) << entry;
    xsession::Server x = xsession::start();
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    process::Child c = start_in_window(x, exec, files::temp_dir("menu"));
    const std::string window = xsession::xdotool_output(x, "search --sync --limit 1 --name QKestrin");
    const std::string shown_class = window.empty() ? "" : window_class(x, window);
    kill(c.pid, SIGKILL);
    process::finish(c, 5000);
    xsession::stop(x);
    ASSERT_FALSE(window.empty()) << "no game window:\n" << c.output;
    EXPECT_EQ(shown_class, wm_class);
}
#endif
