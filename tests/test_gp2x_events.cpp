// The layer's event calls, as both homes share them: every event the game
// takes has passed the quit record, the shell's filter runs behind the
// layer's, and a quit waiting in the queue outlives a change of filter.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "gp2x_joystick/gp2x_seams.h"

namespace {

struct GP2XEvents : ::testing::Test {
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE), nullptr) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }
    void SetUp() override {
        gp2x_joystick_init();
        gp2x_forget_quit();
    }
    void TearDown() override {
        gp2x_set_event_filter(nullptr);
        gp2x_forget_quit();
    }
};

SDL_Event of_type(Uint8 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

TEST_F(GP2XEvents, AQuitTakenFromTheQueueStaysRecorded) {
    // SDL_PushEvent passes no filter: the quit is seen only when taken.
    const struct {
        const char* call;
        int (*take)(SDL_Event*);
    } calls[] = {{"poll", gp2x_poll_event}, {"wait", gp2x_wait_event}};
    for (const auto& c : calls) {
        SCOPED_TRACE(c.call);
        SDL_Event quit = of_type(SDL_QUIT);
        ASSERT_EQ(SDL_PushEvent(&quit), 0);
        SDL_Event e{};
        ASSERT_EQ(c.take(&e), 1);
        EXPECT_EQ(e.type, SDL_QUIT);
        SDL_Event left;
        ASSERT_EQ(SDL_PeepEvents(&left, 1, SDL_PEEKEVENT, SDL_QUITMASK), 0) << "the quit is still queued";
        EXPECT_TRUE(gp2x_quit_requested());
        gp2x_forget_quit();
        EXPECT_FALSE(gp2x_quit_requested());
    }
}

int shell_calls = 0;
int shell_drops_all(const SDL_Event*) {
    shell_calls++;
    return 0;
}

TEST_F(GP2XEvents, TheShellsFilterRunsBehindTheQuitRecord) {
    gp2x_set_event_filter(shell_drops_all);
    EXPECT_EQ(gp2x_get_event_filter(), shell_drops_all);
    SDL_EventFilter sdl = SDL_GetEventFilter();
    ASSERT_NE(sdl, nullptr);
    EXPECT_NE(sdl, shell_drops_all) << "the shell's filter replaced the layer's";
    shell_calls = 0;
    SDL_Event key = of_type(SDL_KEYUP);
    EXPECT_EQ(sdl(&key), 0);
    EXPECT_EQ(shell_calls, 1);
    EXPECT_FALSE(gp2x_quit_requested());
    SDL_Event quit = of_type(SDL_QUIT);
    EXPECT_EQ(sdl(&quit), 0);
    EXPECT_TRUE(gp2x_quit_requested()) << "a quit the shell dropped was lost";

    // Without a filter of the shell's, the layer keeps what it sees.
    gp2x_set_event_filter(nullptr);
    EXPECT_EQ(gp2x_get_event_filter(), nullptr);
    sdl = SDL_GetEventFilter();
    ASSERT_NE(sdl, nullptr);
    shell_calls = 0;
    EXPECT_EQ(sdl(&key), 1);
    EXPECT_EQ(shell_calls, 0);
}

TEST_F(GP2XEvents, AQuitWaitingOutlivesAChangeOfFilter) {
    // Setting a filter may empty SDL's queue (classic SDL does): a quit
    // there must be recorded first, at the result screen as at start-up.
    SDL_Event quit = of_type(SDL_QUIT);
    ASSERT_EQ(SDL_PushEvent(&quit), 0);
    gp2x_set_event_filter(shell_drops_all);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    EXPECT_TRUE(gp2x_quit_requested());
}

}  // namespace
