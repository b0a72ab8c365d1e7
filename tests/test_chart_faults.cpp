// The chart's saves on filesystems and disks that fail where a test cannot
// make a real one fail: this program stands in for the C library's calls
// that the save makes, and fails them when a test asks.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "files.h"

namespace fault {
// The errno every flock fails with, or 0.
int flock_errno = 0;
}  // namespace fault

extern "C" int flock(int fd, int operation) {
    if (fault::flock_errno) {
        errno = fault::flock_errno;
        return -1;
    }
    static const auto real = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "flock"));
    return real(fd, operation);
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
    void TearDown() override { fault::flock_errno = 0; }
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

}  // namespace
