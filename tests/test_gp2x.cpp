// The console's register code against a register window this test owns: the
// button word, the clock PLL writes and decode, the saved clock, the release.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdint>

#include "gp2x_joystick/gp2x_seams.h"

namespace {

// Register offsets in bytes, as the console documents them.
constexpr unsigned FPLL_SET = 0x0910, FPLL_NOW = 0x0912, DIV_920 = 0x091C, VSYNC = 0x1182;
constexpr unsigned PORT_C = 0x1184, PORT_D = 0x1186, PORT_M = 0x1198;

struct GP2XWindow : ::testing::Test {
    alignas(4) std::array<uint16_t, GP2X_WINDOW_SIZE / 2> regs{};

    void SetUp() override {
        regs.fill(0xFFFF);  // every pin high: nothing pressed
        regs[FPLL_SET / 2] = 0;
        regs[FPLL_NOW / 2] = 0;
        regs[DIV_920 / 2] = 0;
        regs[VSYNC / 2] = 0;
        gp2x_memregs = regs.data();
        gp2x_memregl = reinterpret_cast<volatile uint32_t*>(regs.data());
        cpufreq = 0;
    }
    void TearDown() override {
        gp2x_memregs = nullptr;
        gp2x_memregl = nullptr;
        cpufreq = 0;
    }
    uint16_t& at(unsigned offset) { return regs[offset / 2]; }
};

struct WordCase {
    const char* what;
    uint16_t port_c, port_d, port_m;
    uint32_t word;
};

// Pins are 0 when pressed; the word has 1 for pressed.
constexpr WordCase WORD_CASES[] = {
    {"nothing pressed", 0xFFFF, 0xFFFF, 0xFFFF, 0x00000000},
    {"low byte of port C unused", 0xFF00, 0xFFFF, 0xFFFF, 0x00000000},
    {"high byte of port M unused", 0xFFFF, 0xFFFF, 0x00FF, 0x00000000},
    {"up alone", 0xFFFF, 0xFFFF, 0xFFFE, 0x00000001},
    {"up-left alone -> up + left", 0xFFFF, 0xFFFF, 0xFFFD, 0x00000005},
    {"down-left alone -> left + down", 0xFFFF, 0xFFFF, 0xFFF7, 0x00000014},
    {"down-right alone -> down + right", 0xFFFF, 0xFFFF, 0xFFDF, 0x00000050},
    {"up-right alone -> up + right", 0xFFFF, 0xFFFF, 0xFF7F, 0x00000041},
    {"up-left with up passes through", 0xFFFF, 0xFFFF, 0xFFFC, 0x00000003},
    {"up-right with right passes through", 0xFFFF, 0xFFFF, 0xFF3F, 0x000000C0},
    {"replaced value itself stays", 0xFFFF, 0xFFFF, 0xFFFA, 0x00000005},
    {"A and X", 0xAFFF, 0xFFFF, 0xFFFF, 0x00005000},
    {"START and SELECT", 0xFCFF, 0xFFFF, 0xFFFF, 0x00000300},
    {"Y with up-left alone", 0x7FFF, 0xFFFF, 0xFFFD, 0x00008005},
    {"every button and direction", 0x0000, 0xFFFF, 0x0000, 0x0000FFFF},
    {"port D all low", 0xFFFF, 0x0000, 0xFFFF, 0xFFFF0000},
    {"port D pin 0 low", 0xFFFF, 0xFFFE, 0xFFFF, 0x00010000},
    {"port D pin 15 low with B", 0xDFFF, 0x7FFF, 0xFFFF, 0x80002000},
};

TEST_F(GP2XWindow, ButtonWordFromPorts) {
    for (const WordCase& c : WORD_CASES) {
        at(PORT_C) = c.port_c;
        at(PORT_D) = c.port_d;
        at(PORT_M) = c.port_m;
        EXPECT_EQ(gp2x_read_registers(), c.word) << c.what;
    }
}

// The pin behind each button, as the console wires them and its own
// libraries read them (a pin is low while its button is held): the
// buttons on port C's upper byte, the stick's directions on port M's lower
// byte; each lands in the word at its pin's place, the bit the name stands
// for. START pauses and SELECT switches the sound: swapped, each would do
// the other's work on the console.
struct ButtonPin {
    const char* button;
    unsigned port;
    int pin;
    uint32_t bit;  // the word's bit of that name
    int word_bit;
};
constexpr ButtonPin BUTTON_PINS[] = {
    {"START", PORT_C, 8, GP2X_START, 8},  {"SELECT", PORT_C, 9, GP2X_SELECT, 9},
    {"L", PORT_C, 10, GP2X_L, 10},        {"R", PORT_C, 11, GP2X_R, 11},
    {"A", PORT_C, 12, GP2X_A, 12},        {"B", PORT_C, 13, GP2X_B, 13},
    {"X", PORT_C, 14, GP2X_X, 14},        {"Y", PORT_C, 15, GP2X_Y, 15},
    {"UP", PORT_M, 0, GP2X_UP, 0},        {"LEFT", PORT_M, 2, GP2X_LEFT, 2},
    {"DOWN", PORT_M, 4, GP2X_DOWN, 4},    {"RIGHT", PORT_M, 6, GP2X_RIGHT, 6},
};

TEST_F(GP2XWindow, EachButtonIsTheBitOfItsOwnPin) {
    for (const ButtonPin& b : BUTTON_PINS) {
        SCOPED_TRACE(b.button);
        EXPECT_EQ(b.bit, 1u << b.word_bit);
        at(PORT_C) = at(PORT_D) = at(PORT_M) = 0xFFFF;
        at(b.port) = uint16_t(~(1u << b.pin));
        EXPECT_EQ(gp2x_read_registers(), 1u << b.word_bit);
    }
}

TEST_F(GP2XWindow, EveryReadGoesToTheRegisters) {
    at(PORT_M) = 0xFFFB;  // left
    EXPECT_EQ(gp2x_read_registers(), GP2X_LEFT);
    at(PORT_M) = 0xFFFF;
    EXPECT_EQ(gp2x_read_registers(), 0u);
}

TEST(GP2XNoWindow, ReadsNothingAndWritesNothing) {
    gp2x_memregs = nullptr;
    gp2x_memregl = nullptr;
    cpufreq = 0;
    EXPECT_EQ(gp2x_read_registers(), 0u);
    EXPECT_EQ(get_FCLK(), 0u);
    EXPECT_EQ(get_freq_920_CLK(), 0u);
    set_FCLK(200);
    gp2x_set_cpu_speed(200);
    EXPECT_EQ(cpufreq, 0);
    gp2x_video_waitvsync();  // returns instead of spinning on nothing
}

TEST_F(GP2XWindow, SetFclkWritesThePllSetting) {
    struct {
        unsigned mhz;
        uint16_t reg;
    } const cases[] = {{200, 0x4904}, {66, 0x1204}, {320, 0x7A04}, {100, 0x2004}, {199, 0x4804}};
    for (const auto& c : cases) {
        set_FCLK(c.mhz);
        EXPECT_EQ(at(FPLL_SET), c.reg) << c.mhz << " MHz";
        EXPECT_EQ(get_FCLK(), c.reg) << c.mhz << " MHz";
    }
    // Only the setting register changes.
    EXPECT_EQ(at(FPLL_NOW), 0u);
}

TEST_F(GP2XWindow, Freq920DecodesThePll) {
    struct {
        uint16_t pll, div;
        int mdiv, pdiv, scale;
        unsigned hz, div_field;
    } const cases[] = {
        {0x4904, 0, 81, 3, 0, 199065600, 0},      {0x4904, 1, 81, 3, 0, 99532800, 1},
        {0x4906, 2, 81, 3, 2, 16588800, 2},       {0x3A05, 7, 66, 3, 1, 10137600, 7},
        {0xFFFF, 0xFFF8, 263, 65, 3, 3728935, 0},  // divider is bits 2-0 only
    };
    for (const auto& c : cases) {
        at(FPLL_NOW) = c.pll;
        at(DIV_920) = c.div;
        EXPECT_EQ(get_freq_920_CLK(), c.hz) << std::hex << c.pll;
        EXPECT_EQ(MDIV, c.mdiv) << std::hex << c.pll;
        EXPECT_EQ(PDIV, c.pdiv) << std::hex << c.pll;
        EXPECT_EQ(SCALE, c.scale) << std::hex << c.pll;
        EXPECT_EQ(get_920_Div(), c.div_field) << std::hex << c.pll;
    }
}

TEST_F(GP2XWindow, SetCpuSpeedClampsAndSavesOnce) {
    struct {
        int mhz;
        uint16_t reg;
    } const cases[] = {{400, 0x7A04}, {321, 0x7A04}, {320, 0x7A04}, {10, 0x1204},
                       {65, 0x1204},  {-5, 0x1204},  {200, 0x4904}};
    for (const auto& c : cases) {
        SetUp();
        at(FPLL_NOW) = 0x4904;  // 199 MHz now
        gp2x_set_cpu_speed(c.mhz);
        EXPECT_EQ(at(FPLL_SET), c.reg) << c.mhz << " MHz";
        EXPECT_EQ(cpufreq, 199) << c.mhz << " MHz";
    }

    // The clock of the first call is kept, whatever runs later.
    SetUp();
    at(FPLL_NOW) = 0x4904;
    at(DIV_920) = 1;  // the CPU clock, not the 920 core clock, is saved
    gp2x_set_cpu_speed(100);
    EXPECT_EQ(cpufreq, 199);
    at(FPLL_NOW) = 0x2004;
    at(DIV_920) = 0;
    gp2x_set_cpu_speed(150);
    EXPECT_EQ(cpufreq, 199);
}

TEST_F(GP2XWindow, ZeroOnlySaves) {
    at(FPLL_NOW) = 0x3A05;
    at(DIV_920) = 7;
    at(FPLL_SET) = 0x1234;
    gp2x_set_cpu_speed(0);
    EXPECT_EQ(cpufreq, 81);
    EXPECT_EQ(at(FPLL_SET), 0x1234);
}

TEST_F(GP2XWindow, RestoreSetsTheSavedClock) {
    gp2x_restore_cpu_speed();  // nothing saved: nothing written
    EXPECT_EQ(at(FPLL_SET), 0u);

    at(FPLL_NOW) = 0x4904;
    gp2x_set_cpu_speed(100);
    EXPECT_EQ(at(FPLL_SET), 0x2004);
    gp2x_restore_cpu_speed();
    // 199 MHz through the PLL's integer steps.
    EXPECT_EQ(at(FPLL_SET), 0x4804);
}

TEST_F(GP2XWindow, VsyncWaitSpinsWhileBit4IsSet) {
    volatile uint16_t* vsync = &at(VSYNC);
    *vsync = 0xFFFF;
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        gp2x_video_waitvsync();
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(done) << "returned while the display was still drawing";
    *vsync = 0xFFEF;  // only bit 4 drops: the blank has begun
    waiter.join();
    EXPECT_TRUE(done);
}

TEST_F(GP2XWindow, DeinitTwiceTouchesNoRegisterTheSecondTime) {
    at(FPLL_NOW) = 0x4904;
    gp2x_set_cpu_speed(100);
    ASSERT_EQ(at(FPLL_SET), 0x2004);

    gp2x_joystick_deinit();
    EXPECT_EQ(at(FPLL_SET), 0x4804);  // the saved clock came back
    EXPECT_TRUE(gp2x_memregs == nullptr);
    EXPECT_TRUE(gp2x_memregl == nullptr);
    EXPECT_EQ(gp2x_dev, 0);

    // The window lent by the test was not unmapped: it is still writable, and
    // the second release leaves it alone.
    at(FPLL_SET) = 0xBEEF;
    gp2x_joystick_deinit();
    EXPECT_EQ(at(FPLL_SET), 0xBEEF);
    EXPECT_EQ(gp2x_read_registers(), 0u);
}

}  // namespace
