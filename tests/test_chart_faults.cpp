// The chart's saves on filesystems and disks that fail where a test cannot
// make a real one fail: this program stands in for the C library's calls
// that the save makes, and fails them when a test asks.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "files.h"
#include "process.h"
#include "support.h"

namespace fault {
// The errno every flock fails with, or 0.
int flock_errno = 0;
// The errno every fsync fails with, or 0.
int fsync_errno = 0;
// Or the one file (device and inode) whose every fsync fails with EIO.
struct stat fsync_fails_for = {};
}  // namespace fault

extern "C" int flock(int fd, int operation) {
    if (fault::flock_errno) {
        errno = fault::flock_errno;
        return -1;
    }
    static const auto real = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "flock"));
    return real(fd, operation);
}

extern "C" int fsync(int fd) {
    struct stat st;
    if (fault::fsync_fails_for.st_ino && fstat(fd, &st) == 0 && st.st_ino == fault::fsync_fails_for.st_ino &&
        st.st_dev == fault::fsync_fails_for.st_dev) {
        errno = EIO;
        return -1;
    }
    if (fault::fsync_errno) {
        errno = fault::fsync_errno;
        return -1;
    }
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

namespace {

class ChartFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        home = files::temp_dir("chart-faults");
        setenv("HOME", home.c_str(), 1);
        path = home + "/.kestrin.hscr";
        files::printed(chart_load);
    }
    void TearDown() override { fault::flock_errno = fault::fsync_errno = 0; }
    std::string home, path;
};

// A filesystem without locks (some network ones): the save goes on as if
// the game were alone, as it always has there.
TEST_F(ChartFaults, AFolderWithoutLocksIsSavedIntoAsAlone) {
    int score = 5000;
    for (const int err : {ENOLCK, EOPNOTSUPP, EINVAL}) {
        SCOPED_TRACE(strerror(err));
        fault::flock_errno = err;
        score += 100;
        chart_add_entry(strerror(err), score);
        EXPECT_EQ(files::printed(chart_save), "");
        const std::string top = std::string(strerror(err)).substr(0, 18) + "\n" + std::to_string(score) + "\n";
        EXPECT_EQ(files::read(path).rfind(top, 0), 0u) << files::read(path);
    }
    EXPECT_EQ(files::listing(home), std::vector<std::string>{".kestrin.hscr"});
}

// The box around the pixels in which two pictures differ; empty (x0 > x1)
// when they do not.
struct Box {
    int x0 = 640, y0 = 480, x1 = -1, y1 = -1;
    void add(int x, int y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

Uint16 pixel_at(SDL_Surface* s, int x, int y) { return static_cast<const Uint16*>(s->pixels)[y * (s->pitch / 2) + x]; }

// Draws the chart screen on black.
void draw_chart(SDL_Surface* target) {
    SDL_FillRect(target, nullptr, 0);
    chart_draw(target);
}

// The chart screen in the game's own font, after a save failed for each
// reason the C library can give: the line that says so stands on the
// screen, clear of its edges and below the table. The widest is left as a
// picture in the build tree for a human eye.
TEST_F(ChartFaults, TheNoteOfAFailedSaveFitsTheScreenForEveryReason) {
    test_support::load_resources();
    SDL_Surface* table = SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_Surface* noted = SDL_CreateRGBSurface(SDL_SWSURFACE, 640, 480, 16, 0xF800, 0x07E0, 0x001F, 0);
    int widest = -1;
    for (int err = 1; err < 134; err++) {
        SCOPED_TRACE(strerror(err));
        files::printed(chart_load);
        chart_add_entry("Tarlock", 1900);
        chart_add_entry("Ace", 2500);
        // Not saved yet: only the table.
        draw_chart(table);
        Box rows;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                if (pixel_at(table, x, y)) rows.add(x, y);
        fault::fsync_errno = err;
        EXPECT_NE(files::printed(chart_save).find(strerror(err)), std::string::npos);
        fault::fsync_errno = 0;
        draw_chart(noted);
        Box note;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++)
                if (pixel_at(table, x, y) != pixel_at(noted, x, y)) note.add(x, y);
        ASSERT_LE(note.x0, note.x1) << "nothing says the results are not saved";
        EXPECT_GE(note.y0, rows.y1 + 20) << "too close to the table";
        EXPECT_LE(note.y1, 480 - 20);
        EXPECT_GE(note.x0, 20);
        EXPECT_LE(note.x1, 640 - 20);
        if (note.x1 - note.x0 > widest) {
            widest = note.x1 - note.x0;
            SDL_SaveBMP(noted, KESTRIN_BINARY_DIR "/chart_not_saved.bmp");
        }
    }
    SDL_FreeSurface(table);
    SDL_FreeSurface(noted);
}

// A chart that no rename can replace (here a file mounted on its name) is
// rewritten in place. When the disk does not take the new text, the old
// one is put back: the chart is never left short or half new, and the
// result waits for the next save.
TEST_F(ChartFaults, AChartRewrittenInPlaceIsPutBackWhenTheWriteFails) {
    std::string old_chart;
    for (int i = 0; i < CHART_SIZE; i++) old_chart += "Old" + std::to_string(i) + "\n" + std::to_string(3000 - i) + "\n";
    const std::string mounted = files::temp_dir("chart-mounted") + "/kestrin";
    files::write(mounted, old_chart);
    files::write(path, "the file under the mount\n");
    struct stat chart_file;
    ASSERT_EQ(stat(mounted.c_str(), &chart_file), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        if (!process::bind_mount_privately(mounted, path)) _exit(77);
        chart_load();
        chart_add_entry("New", 2996);
        fault::fsync_fails_for = chart_file;
        chart_save();
        fault::fsync_fails_for = {};
        // What the failed save left, then the next save.
        printf("%c%s%c", 0, files::read(mounted).c_str(), 0);
        chart_save();
        fflush(stdout);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no bind mount here: that takes root and a mount namespace of its own";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    const size_t first = out.find('\0'), second = out.find('\0', first + 1);
    ASSERT_NE(second, std::string::npos) << out;
    EXPECT_EQ(out.substr(0, first), "loading highscores: " + path + "\ncouldn't write highscore file: " + path +
                                        " (Input/output error)\n");
    EXPECT_EQ(out.substr(first + 1, second - first - 1), old_chart) << "the failed write was not undone";
    EXPECT_EQ(out.substr(second + 1), "") << "the next save failed";
    const std::string saved = files::read(mounted);
    EXPECT_EQ(saved.substr(0, saved.find("Old5")), "Old0\n3000\nOld1\n2999\nOld2\n2998\nOld3\n2997\nOld4\n2996\nNew\n2996\n");
    EXPECT_EQ(files::listing(home), std::vector<std::string>{".kestrin.hscr"}) << "a temporary file was left";
}

}  // namespace
