// The Debian package as a user gets it (run by `make deb`, with KESTRIN_DEB
// naming the .deb): its files unpacked into a temporary root follow the
// games layout, pass the desktop validators, and the program started from
// an unrelated directory loads every resource from the package's data.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "files.h"
#include "install_support.h"

namespace {

bool is_file(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The package's files, unpacked once into a temporary root.
const std::string& root() {
    static std::string dir;
    if (dir.empty()) {
        const char* deb = getenv("KESTRIN_DEB");
        dir = files::temp_dir("deb");
        std::string cmd = std::string("dpkg-deb -x '") + (deb ? deb : "") + "' " + dir;
        if (!deb || system(cmd.c_str()) != 0) dir += " (KESTRIN_DEB not unpacked)";
    }
    return dir;
}

const char* const APP = "invalid.kestrin.Kestrin";

}  // namespace

TEST(Package, FollowsTheGamesLayout) {
    const std::string& r = root();
    EXPECT_TRUE(is_file(r + "/usr/games/kestrin")) << r;
    EXPECT_FALSE(is_file(r + "/usr/bin/kestrin"));
    EXPECT_EQ(install_support::data_files(r + "/usr/share/games/kestrin"), install_support::data_files(KESTRIN_DATA_DIR));
    EXPECT_TRUE(is_file(r + "/usr/share/applications/" + APP + ".desktop"));
    EXPECT_TRUE(is_file(r + "/usr/share/metainfo/" + APP + ".metainfo.xml"));
    for (const char* size : {"32x32", "64x64", "128x128", "256x256"})
        EXPECT_TRUE(is_file(r + "/usr/share/icons/hicolor/" + size + "/apps/kestrin.png")) << size;
    EXPECT_TRUE(is_file(r + "/usr/share/man/man6/kestrin.6.gz"));
    EXPECT_TRUE(is_file(r + "/usr/share/doc/kestrin/copyright"));
    // The man page names the package's data directory.
    std::string cmd = "zcat " + r + "/usr/share/man/man6/kestrin.6.gz | grep -q /usr/share/games/kestrin/gfx";
    EXPECT_EQ(system(cmd.c_str()), 0);
}

TEST(Package, DesktopEntryAndMetainfoValidate) {
    const std::string& r = root();
    std::string desktop = "desktop-file-validate " + r + "/usr/share/applications/" + APP + ".desktop";
    std::string meta = "appstreamcli validate --no-net " + r + "/usr/share/metainfo/" + APP + ".metainfo.xml";
    EXPECT_EQ(system(desktop.c_str()), 0);
    EXPECT_EQ(system(meta.c_str()), 0);
}

// A menu finds the program by the entry's full path, whatever its PATH.
TEST(Package, DesktopEntryNamesTheProgramByItsFullPath) {
    const std::string entry = files::read(root() + "/usr/share/applications/" + APP + ".desktop");
    EXPECT_NE(entry.find("\nExec=/usr/games/kestrin\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nStartupWMClass=kestrin\n"), std::string::npos) << entry;
}

TEST(Package, StartsFromAnyDirectoryWithThePackagedData) {
    const std::string& r = root();
    const std::string data = r + "/usr/share/games/kestrin";
    const std::string elsewhere = files::temp_dir("elsewhere");
    install_support::Run run = install_support::run_until_loaded(r + "/usr/games/kestrin", elsewhere, data,
                                                                 install_support::data_files(KESTRIN_DATA_DIR));
    EXPECT_TRUE(run.all_loaded) << run.output;
    ASSERT_FALSE(run.loading_lines.empty()) << run.output;
    for (const std::string& line : run.loading_lines) EXPECT_EQ(line.rfind("loading " + data + "/", 0), 0u) << line;
}
