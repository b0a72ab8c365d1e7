// The console home where /dev/mem cannot be opened: one clear line, a layer
// that reads nothing pressed, and a release that is harmless twice. Built only
// for the console home; it runs only where /dev/mem is out of reach (run it as
// an unprivileged user), because mapping a PC's physical memory is not a test.
#include <gtest/gtest.h>

#ifdef KESTRIN_GP2X

#include <unistd.h>

#include <algorithm>
#include <string>

#include "gp2x_joystick/gp2x_joystick.h"

namespace {

TEST(GP2XConsoleHome, UnreachableDevMemLeavesTheLayerReadingNothing) {
    if (access("/dev/mem", R_OK | W_OK) == 0)
        GTEST_SKIP() << "/dev/mem is reachable here; run this test as an unprivileged user";

    testing::internal::CaptureStdout();
    gp2x_joystick_init();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("/dev/mem"), std::string::npos) << out;

    EXPECT_EQ(gp2x_dev, 0);
    EXPECT_TRUE(gp2x_memregs == nullptr);
    EXPECT_TRUE(gp2x_memregl == nullptr);
    EXPECT_EQ(gp2x_joystick_read(), 0u);
    gp2x_set_cpu_speed(200);  // no window: no register written, nothing saved
    EXPECT_EQ(cpufreq, 0);
    gp2x_video_waitvsync();
    gp2x_joystick_deinit();
    gp2x_joystick_deinit();
    EXPECT_EQ(gp2x_dev, 0);
}

}  // namespace

#endif  // KESTRIN_GP2X
