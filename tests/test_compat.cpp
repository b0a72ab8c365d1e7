// What differs between the SDL 1.2 builds the game runs on (classic SDL and
// the layer over SDL 2), kept in the platform layer: the start-up without an
// audio driver. Each case runs in a child of its own, with SDL fresh.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gp2x_joystick/gp2x_joystick.h"

#ifndef KESTRIN_GP2X
namespace {

constexpr Uint32 SHELL_FLAGS = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK;

// A child's verdict: exit 0, or say on stderr what went wrong and exit 1.
[[noreturn]] void verdict(bool ok, const std::string& why) {
    if (!ok) fprintf(stderr, "%s\n", why.c_str());
    _exit(ok ? 0 : 1);
}

void starts_silent_without_an_audio_driver() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "kestrin-no-such-driver", 1);
    if (gp2x_sdl_init(SHELL_FLAGS) != 0) verdict(false, std::string("start-up failed: ") + SDL_GetError());
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_WasInit(SDL_INIT_TIMER)) verdict(false, "video or timer not up");
    if (!SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE)) verdict(false, "no video mode");
    if (gp2x_open_audio(22050, AUDIO_S16LSB, 2, 1024) != 0) verdict(false, "audio not opened");
    char name[32] = {};
    bool dummy = SDL_AudioDriverName(name, sizeof name) && std::string(name) == "dummy";
    verdict(dummy, std::string("audio driver ") + name);
}

// Without a video driver there is no game: the start-up fails with SDL's
// word for it and nothing left running.
void fails_without_a_video_driver() {
    setenv("SDL_VIDEODRIVER", "kestrin-no-such-driver", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_ClearError();
    int result = gp2x_sdl_init(SHELL_FLAGS);
    std::string why = SDL_GetError();
    verdict(result < 0 && !why.empty() && SDL_WasInit(SDL_INIT_VIDEO) == 0,
            "result " + std::to_string(result) + ", error '" + why + "'");
}

}  // namespace

TEST(SdlStartUp, WithoutAnAudioDriverTheGameStartsSilent) {
    EXPECT_EXIT(starts_silent_without_an_audio_driver(), testing::ExitedWithCode(0), "");
}

TEST(SdlStartUp, WithoutAVideoDriverItFailsWithSdlsError) {
    EXPECT_EXIT(fails_without_a_video_driver(), testing::ExitedWithCode(0), "");
}
#endif
