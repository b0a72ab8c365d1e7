// The desktop's system services: the silent-audio fallback.
#include <gtest/gtest.h>

#ifndef KESTRIN_GP2X

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "gp2x_joystick/gp2x_seams.h"

namespace {

// The mixer with the environment's driver, restored afterwards.
struct GP2XDesktopAudio : ::testing::Test {
    std::string driver;
    void SetUp() override {
        const char* d = getenv("SDL_AUDIODRIVER");
        driver = d ? d : "";
    }
    void TearDown() override {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (driver.empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    }
};

TEST_F(GP2XDesktopAudio, OpensQuietlyWhenTheDeviceWorks) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::internal::CaptureStdout();
    int result = gp2x_open_audio(22050, AUDIO_S16LSB, 2, 1024);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0) << Mix_GetError();
    EXPECT_EQ(out, "");
}

TEST_F(GP2XDesktopAudio, WithoutASoundDeviceSaysSoAndPlaysSilent) {
    // A driver SDL does not have stands for a machine without a sound device.
    setenv("SDL_AUDIODRIVER", "kestrin-no-such-driver", 1);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // As the shell's start-up does: classic SDL brings the subsystem up even
    // without a driver; the layer over SDL 2 refuses (gp2x_sdl_init then
    // starts without audio). Either way the device fails to open.
    SDL_InitSubSystem(SDL_INIT_AUDIO);
    ASSERT_NE(Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 1024), 0) << "the missing device opened";
    // Left over from opening a pad that is not there; SDL then fails to open
    // audio without setting an error of its own.
    SDL_SetError("There are 0 joysticks available");

    testing::internal::CaptureStdout();
    int result = gp2x_open_audio(22050, AUDIO_S16LSB, 2, 1024);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0) << Mix_GetError();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("no sound device"), std::string::npos) << out;
    EXPECT_NE(out.find("playing silent"), std::string::npos) << out;
    EXPECT_EQ(out.find("joystick"), std::string::npos) << out;

    int freq = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_EQ(Mix_QuerySpec(&freq, &format, &channels), 1);
    EXPECT_EQ(freq, 22050);
    EXPECT_EQ(format, AUDIO_S16LSB);
    EXPECT_EQ(channels, 2);
    char name[32] = {};
    ASSERT_NE(SDL_AudioDriverName(name, sizeof name), nullptr);
    EXPECT_STREQ(name, "dummy");
}

}  // namespace

#endif  // KESTRIN_GP2X
