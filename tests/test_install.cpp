// Where the game finds its data, and the game as `make install` leaves it:
// started from any directory, it reads everything from the installed data
// directory and stays in the directory it was started from.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "files.h"
#include "gp2x_joystick/gp2x_joystick.h"
#include "install_support.h"
#include "xsession.h"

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

// A working directory with a gfx/ or sounds/ directory is the data
// directory, as in the build tree; otherwise the installed one is used. A
// plain file of that name does not count.
TEST(DataDir, WorkingDirectoryWithDataWins) {
    std::string self(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", &self[0], self.size());
    ASSERT_GT(n, 0);
    self.resize(static_cast<size_t>(n));
    const std::string installed = gp2x_data_beside(self, KESTRIN_DATA_FROM_PROGRAM);
    const struct {
        const char* dir;   // made in the working directory
        const char* file;  // made as a plain file
        bool local;
    } cases[] = {
        {"gfx", nullptr, true},
        {"sounds", nullptr, true},
        {nullptr, nullptr, false},
        {nullptr, "gfx", false},
        {"chart", "sounds", false},
    };
    for (const auto& c : cases) {
        std::string dir = files::temp_dir("datadir");
        if (c.dir) {
            ASSERT_EQ(mkdir((dir + "/" + c.dir).c_str(), 0755), 0);
        }
        if (c.file) files::write(dir + "/" + c.file, "");
        in_directory(dir, [&] {
            EXPECT_EQ(gp2x_data_dir(), c.local ? std::string(".") : installed)
                << (c.dir ? c.dir : "-") << " " << (c.file ? c.file : "-");
        });
    }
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

TEST(Install, StartsFromAnyDirectoryWithTheInstalledData) {
    const std::string& prefix = installed_prefix();
    const std::string program = prefix + "/" KESTRIN_INSTALL_BINDIR "/kestrin";
    ASSERT_TRUE(is_file(program)) << prefix;
    const std::string data = prefix + "/" KESTRIN_INSTALL_DATADIR;
    const std::string elsewhere = files::temp_dir("elsewhere");
    install_support::Run r =
        install_support::run_until_loaded(program, elsewhere, data, install_support::data_files(KESTRIN_DATA_DIR));
    EXPECT_TRUE(r.all_loaded) << r.output;
    // Fonts load one file twice: more lines than files, each from there.
    EXPECT_GE(r.loading_lines.size(), install_support::data_files(KESTRIN_DATA_DIR).size());
    for (const std::string& line : r.loading_lines)
        EXPECT_EQ(line.rfind("loading " + data + "/", 0), 0u) << line;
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
    process::Options o;
    o.cwd = elsewhere;
    o.env["HOME"] = elsewhere;
    o.env["DISPLAY"] = x.display;
    o.env["SDL_VIDEODRIVER"] = std::nullopt;
    o.env["SDL_AUDIODRIVER"] = "dummy";
    process::Child c = process::start(program, o);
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
#endif
