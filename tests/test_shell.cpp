// The frame loop driven frame by frame: the state machine, the input delay,
// the game input and the controls that work in every state.
#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "battlefield/bfield.h"
#include "test_shell_support.h"

using namespace shell_test;

namespace {

enum Place { NOWHERE = -1 };

// Puts the loop into a state the way the game gets there, without the fades
// where they do not matter.
void enter(LoopState* loop, int s) {
    bfield_finalize();
    main_loop_begin(loop);
    if (s == STATE_GAME || s == STATE_PAUSE) {
        bfield_finalize();
        bfield_init(1, &gun_base, &gun_img_offset);
        player_score = 0;
        player_ammo = 36;
        cursor_x_offset = cursor_w;
        game_end = int(time(nullptr)) + 1000;
    }
    state = s;
}

// A game with the crosshair on open ground, well away from the gun.
void enter_game_aiming(LoopState* loop) {
    enter(loop, STATE_GAME);
    loop->cursor_x = 400;
    loop->cursor_y = 240;
}

void point_at(LoopState* loop, const Menu& menu, int entry) {
    if (entry == NOWHERE) {
        loop->cursor_x = loop->cursor_y = 0;
        return;
    }
    Point p = entry_point(menu, entry);
    loop->cursor_x = p.x;
    loop->cursor_y = p.y;
}

int count_screenshots() {
    int n = 0;
    DIR* dir = opendir(".");
    while (dirent* e = readdir(dir))
        if (strncmp(e->d_name, "screenshot", 10) == 0) n++;
    closedir(dir);
    return n;
}

struct Transition {
    const char* what;
    int from;
    int entry;  // pointer on this entry of the state's menu, or NOWHERE
    uint32_t held;
    SDLKey key;  // SDLK_UNKNOWN for none
    int to;
    int delay;
    int quit;
};

constexpr Transition TRANSITIONS[] = {
    {"title: Enter Shooting Range", STATE_MENU, 0, GP2X_X, SDLK_UNKNOWN, STATE_GAME, 0, 0},
    {"title: Receive Briefing", STATE_MENU, 1, GP2X_X, SDLK_UNKNOWN, STATE_HELP, 500, 0},
    {"title: Topgunners", STATE_MENU, 2, GP2X_X, SDLK_UNKNOWN, STATE_CHART, 500, 0},
    {"title: the empty line", STATE_MENU, 3, GP2X_X, SDLK_UNKNOWN, STATE_MENU, 0, 0},
    {"title: Quit", STATE_MENU, 4, GP2X_X, SDLK_UNKNOWN, STATE_MENU, 0, 1},
    {"title: X on no entry", STATE_MENU, NOWHERE, GP2X_X, SDLK_UNKNOWN, STATE_MENU, 0, 0},
    {"title: pointer alone", STATE_MENU, 1, 0, SDLK_UNKNOWN, STATE_MENU, 0, 0},
    {"title: Escape", STATE_MENU, NOWHERE, 0, SDLK_ESCAPE, STATE_MENU, 0, 1},
    {"title: Escape with a choice", STATE_MENU, 1, GP2X_X, SDLK_ESCAPE, STATE_HELP, 500, 1},
    {"title: B does nothing", STATE_MENU, 1, GP2X_B, SDLK_UNKNOWN, STATE_MENU, 0, 0},
    {"briefing: Escape", STATE_HELP, NOWHERE, 0, SDLK_ESCAPE, STATE_MENU, 500, 0},
    {"briefing: Space", STATE_HELP, NOWHERE, 0, SDLK_SPACE, STATE_MENU, 500, 0},
    {"briefing: Return", STATE_HELP, NOWHERE, 0, SDLK_RETURN, STATE_MENU, 500, 0},
    {"briefing: X", STATE_HELP, NOWHERE, GP2X_X, SDLK_UNKNOWN, STATE_MENU, 500, 0},
    {"briefing: B", STATE_HELP, NOWHERE, GP2X_B, SDLK_UNKNOWN, STATE_MENU, 500, 0},
    {"briefing: A stays", STATE_HELP, NOWHERE, GP2X_A | GP2X_Y | GP2X_START, SDLK_UNKNOWN, STATE_HELP, 0, 0},
    {"chart: Escape", STATE_CHART, NOWHERE, 0, SDLK_ESCAPE, STATE_MENU, 500, 0},
    {"chart: B", STATE_CHART, NOWHERE, GP2X_B, SDLK_UNKNOWN, STATE_MENU, 500, 0},
    {"chart: nothing", STATE_CHART, NOWHERE, 0, SDLK_UNKNOWN, STATE_CHART, 0, 0},
    {"game: Escape", STATE_GAME, NOWHERE, 0, SDLK_ESCAPE, STATE_CHART, 500, 0},
    {"game: START", STATE_GAME, NOWHERE, GP2X_START, SDLK_UNKNOWN, STATE_PAUSE, 500, 0},
    {"game: fire, no change", STATE_GAME, NOWHERE, GP2X_X, SDLK_UNKNOWN, STATE_GAME, 0, 0},
    {"pause: Resume Game", STATE_PAUSE, 0, GP2X_X, SDLK_UNKNOWN, STATE_GAME, 0, 0},
    {"pause: Quit Game", STATE_PAUSE, 1, GP2X_X, SDLK_UNKNOWN, STATE_CHART, 500, 0},
    {"pause: X on no entry", STATE_PAUSE, NOWHERE, GP2X_X, SDLK_UNKNOWN, STATE_PAUSE, 0, 0},
    {"pause: Escape does nothing", STATE_PAUSE, NOWHERE, 0, SDLK_ESCAPE, STATE_PAUSE, 0, 0},
};

}  // namespace

TEST(ShellLoop, EveryTransitionOfTheStateTable) {
    std::string home = set_up();
    for (const Transition& t : TRANSITIONS) {
        SCOPED_TRACE(t.what);
        LoopState loop;
        enter(&loop, t.from);
        point_at(&loop, t.from == STATE_PAUSE ? pause_menu : main_menu, t.entry);
        buttons = t.held;
        if (t.key != SDLK_UNKNOWN) keys()[t.key] = 1;
        int go_on = frame(&loop, 16);
        release_all();
        EXPECT_EQ(state, t.to);
        EXPECT_EQ(loop.input_delay, t.delay);
        EXPECT_EQ(loop.quit, t.quit);
        EXPECT_EQ(go_on, t.quit ? 0 : 1);
    }
    // None of these ended a game by time: the chart file was never written.
    EXPECT_FALSE(file_exists(home + "/.kestrin.hscr"));
}

#ifndef KESTRIN_GP2X
// A key as SDL takes it from X: the state, then the event through the
// layer's filter.
void press(SDLKey k, bool down) {
    keys()[k] = down;
    SDL_Event e = key_event(down ? SDL_KEYDOWN : SDL_KEYUP, k, 0);
    SDL_GetEventFilter()(&e);
}

TEST(ShellLoop, ReturnAndEnterChooseInTheMenusOnAFreshPressOnly) {
    set_up();
    gp2x_joystick_init();  // the layer's filter, which sees the key-down
    const struct {
        const char* what;
        int from, entry;
        SDLKey key;
        int to;
    } cases[] = {
        {"title: Return on Receive Briefing", STATE_MENU, 1, SDLK_RETURN, STATE_HELP},
        {"title: Enter on Enter Shooting Range", STATE_MENU, 0, SDLK_KP_ENTER, STATE_GAME},
        {"title: Return on no entry", STATE_MENU, NOWHERE, SDLK_RETURN, STATE_MENU},
        {"pause: Return on Quit Game", STATE_PAUSE, 1, SDLK_RETURN, STATE_CHART},
        {"pause: Enter on Resume Game", STATE_PAUSE, 0, SDLK_KP_ENTER, STATE_GAME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LoopState loop;
        enter(&loop, c.from);
        point_at(&loop, c.from == STATE_PAUSE ? pause_menu : main_menu, c.entry);
        press(c.key, true);
        press(c.key, false);
        frame(&loop, 16);
        EXPECT_EQ(state, c.to);
    }
    // The Return that pauses, still held after the rest, picks nothing.
    LoopState loop;
    enter_game_aiming(&loop);
    press(SDLK_RETURN, true);
    buttons = GP2X_START;
    frame(&loop, 16);
    ASSERT_EQ(state, STATE_PAUSE);
    point_at(&loop, pause_menu, 1);
    for (int i = 0; i < 40; i++) frame(&loop, 16);
    EXPECT_EQ(state, STATE_PAUSE) << "the held Return chose Quit Game";
    // Let go and pressed again: a choice.
    press(SDLK_RETURN, false);
    buttons = 0;
    frame(&loop, 16);
    press(SDLK_RETURN, true);
    frame(&loop, 16);
    press(SDLK_RETURN, false);
    EXPECT_EQ(state, STATE_CHART);
    release_all();
    SDL_SetEventFilter(nullptr);
}

TEST(ShellLoop, TheMouseAndTheKeysMoveThePointerWhicheverWasUsedLast) {
    set_up();
    gp2x_joystick_init();
    for (int s : {STATE_MENU, STATE_GAME}) {
        SCOPED_TRACE(s);
        LoopState loop;
        s == STATE_GAME ? enter_game_aiming(&loop) : enter(&loop, s);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = 300;
        e.motion.y = 200;
        SDL_GetEventFilter()(&e);
        frame(&loop, 16);
        EXPECT_EQ(loop.cursor_x, 300);
        EXPECT_EQ(loop.cursor_y, 200);
        // The keys take over from where the mouse left it; the still mouse
        // does not pull it back.
        buttons = GP2X_RIGHT;
        frame(&loop, 16);
        frame(&loop, 16);
        buttons = 0;
        frame(&loop, 16);
        EXPECT_EQ(loop.cursor_x, 310);
        EXPECT_EQ(loop.cursor_y, 200);
    }
    // The title's entry under the mouse is highlighted as under the keys' pointer.
    LoopState loop;
    enter(&loop, STATE_MENU);
    Point p = entry_point(main_menu, 2);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = Uint16(p.x);
    e.motion.y = Uint16(p.y);
    SDL_GetEventFilter()(&e);
    frame(&loop, 16);
    EXPECT_EQ(main_menu.highlighted, 2);
    release_all();
    SDL_SetEventFilter(nullptr);
}
#endif

TEST(ShellLoop, PointerHighlightsTheMenuEntryUnderIt) {
    set_up();
    LoopState loop;
    enter(&loop, STATE_MENU);
    point_at(&loop, main_menu, 2);
    frame(&loop, 16);
    EXPECT_EQ(main_menu.highlighted, 2);
    // Going back from the chart clears the title's highlight.
    state = STATE_CHART;
    keys()[SDLK_ESCAPE] = 1;
    frame(&loop, 16);
    release_all();
    EXPECT_EQ(state, STATE_MENU);
    EXPECT_EQ(main_menu.highlighted, -1);
}

TEST(ShellLoop, InputWaitsOutTheDelayThenActsInTheSameFrame) {
    set_up();
    LoopState loop;
    enter(&loop, STATE_MENU);
    point_at(&loop, main_menu, 1);
    buttons = GP2X_X;  // held all along: chooses the briefing, then leaves it
    std::vector<int> seen;
    for (int i = 0; i < 7; i++) {
        frame(&loop, 100);
        seen.push_back(state);
    }
    const std::vector<int> expected = {STATE_HELP, STATE_HELP, STATE_HELP, STATE_HELP,
                                       STATE_HELP, STATE_MENU, STATE_MENU};
    EXPECT_EQ(seen, expected);
    // Back on the title X is still held but its delay is running again.
    EXPECT_EQ(loop.input_delay, 500 - 100);
}

TEST(ShellLoop, DelayShorterThanAFrameDoesNotGoNegative) {
    set_up();
    LoopState loop;
    enter(&loop, STATE_HELP);
    loop.input_delay = 30;
    frame(&loop, 100);
    EXPECT_EQ(loop.input_delay, 0);
}

TEST(ShellLoop, XStillHeldFromTheTitleFiresALargeGrenade) {
    set_up();
    std::vector<Mix_Chunk*> played;
    static std::vector<Mix_Chunk*>* sink = &played;
    data_play_hook = [](Mix_Chunk* c) { sink->push_back(c); };
    LoopState loop;
    enter(&loop, STATE_MENU);
    point_at(&loop, main_menu, 0);
    buttons = GP2X_X;
    frame(&loop, 16);
    ASSERT_EQ(state, STATE_GAME);
    EXPECT_EQ(player_ammo, 36);
    played.clear();
    frame(&loop, 16);
    data_play_hook = nullptr;
    release_all();
    EXPECT_EQ(player_ammo, 30);
    EXPECT_EQ(cursor_x_offset, 2 * cursor_w);
    EXPECT_NE(std::find(played.begin(), played.end(), wav_gunfire), played.end());
}

TEST(ShellLoop, FireButtonsChooseTheGrenade) {
    set_up();
    struct Case {
        uint32_t held;
        int ammo_after;
    };
    constexpr Case cases[] = {
        {GP2X_X, 30}, {GP2X_A, 35}, {GP2X_B, 35}, {GP2X_X | GP2X_A, 35}, {GP2X_X | GP2X_B, 35}, {0, 36},
        {GP2X_L, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        LoopState loop;
        enter_game_aiming(&loop);
        buttons = c.held;
        frame(&loop, 16);
        EXPECT_EQ(player_ammo, c.ammo_after);
    }
    release_all();
}

// A held fire button fires again as soon as the gun is ready, and never
// before: in 40 frames of 16 ms the large grenade goes off in the first
// frame and again once its 500 ms have run out (frame 33, 512 ms later),
// the small one every 80 ms (every fifth frame).
TEST(ShellLoop, HeldFireButtonFiresEachTimeTheGunIsReady) {
    set_up();
    struct Case {
        const char* what;
        uint32_t held;
        int rounds;                // per grenade
        std::vector<int> fired_in;  // frames, counted from 1
    };
    const Case cases[] = {
        {"X held", GP2X_X, 6, {1, 33}},
        {"A held", GP2X_A, 1, {1, 6, 11, 16, 21, 26, 31, 36}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopState loop;
        enter_game_aiming(&loop);
        buttons = c.held;
        std::vector<int> seen, expected;
        int left = 36;
        for (int f = 1; f <= 40; f++) {
            frame(&loop, 16);
            seen.push_back(player_ammo);
            if (std::count(c.fired_in.begin(), c.fired_in.end(), f)) left -= c.rounds;
            expected.push_back(left);
        }
        EXPECT_EQ(seen, expected);
    }
    release_all();
}

TEST(ShellLoop, OneReloadPerPress) {
    set_up();
    struct Step {
        uint32_t held;
        SDLKey key;
        int set_ammo;  // rounds put into the gun before the frame, or -1
        int score_after;
    };
    constexpr Step steps[] = {
        {GP2X_Y, SDLK_UNKNOWN, 10, 964},  // the press reloads
        {GP2X_Y, SDLK_UNKNOWN, 10, 964},  // held: no second reload
        {GP2X_Y, SDLK_UNKNOWN, -1, 964},
        {0, SDLK_UNKNOWN, -1, 964},       // released
        {GP2X_Y, SDLK_UNKNOWN, 10, 928},  // pressed again
        {0, SDLK_SPACE, 10, 928},         // Space while Y is let go counts as still held
        {0, SDLK_UNKNOWN, -1, 928},
        {0, SDLK_SPACE, 10, 892},         // Space alone reloads
    };
    LoopState loop;
    enter_game_aiming(&loop);
    player_score = 1000;
    for (const Step& s : steps) {
        release_all();
        buttons = s.held;
        if (s.key != SDLK_UNKNOWN) keys()[s.key] = 1;
        if (s.set_ammo >= 0) player_ammo = s.set_ammo;
        frame(&loop, 16);
        EXPECT_EQ(player_score, s.score_after);
    }
    release_all();
}

TEST(ShellLoop, ReloadHeldSurvivesTheInputDelay) {
    set_up();
    LoopState loop;
    enter(&loop, STATE_GAME);
    player_score = 1000;
    player_ammo = 10;
    buttons = GP2X_Y;
    frame(&loop, 16);
    ASSERT_EQ(loop.reload_held, 1);
    loop.input_delay = 500;
    buttons = 0;
    frame(&loop, 100);
    EXPECT_EQ(loop.reload_held, 1);
}

TEST(ShellLoop, PauseFreezesTheFieldButNotTheClock) {
    set_up();
    LoopState loop;
    enter(&loop, STATE_GAME);
    int end = game_end;
    frame(&loop, 100);
    Battlefield before = bfield;
    frame(&loop, 100);
    EXPECT_NE(memcmp(&before, &bfield, sizeof bfield), 0) << "a game frame advances the field";
    state = STATE_PAUSE;
    before = bfield;
    for (int i = 0; i < 5; i++) frame(&loop, 100);
    EXPECT_EQ(memcmp(&before, &bfield, sizeof bfield), 0) << "the pause froze the field";
    EXPECT_EQ(game_end, end);
}

TEST(ShellLoop, TimeUpDuringThePauseEndsTheGameAfterResume) {
    SKIP_UNLESS_THREADS("presses keys on the result screen");
    std::string home = set_up();
    LoopState loop;
    enter(&loop, STATE_GAME);
    buttons = GP2X_START;
    frame(&loop, 16);
    ASSERT_EQ(state, STATE_PAUSE);
    buttons = 0;
    game_end = int(time(nullptr)) - 1;  // the time runs out while paused
    for (int i = 0; i < 10; i++) frame(&loop, 100);
    EXPECT_EQ(state, STATE_PAUSE);
    point_at(&loop, pause_menu, 0);
    buttons = GP2X_X;
    frame(&loop, 16);
    ASSERT_EQ(state, STATE_GAME);
    buttons = 0;
    player_score = 0;  // not enough for the chart: the result waits for a key
    {
        KeyPresser presser;
        frame(&loop, 16);
    }
    EXPECT_EQ(state, STATE_CHART);
    EXPECT_EQ(loop.input_delay, 500);
    EXPECT_TRUE(file_exists(home + "/.kestrin.hscr"));
}

TEST(ShellLoop, TimeUpIsTestedEvenDuringTheInputDelay) {
    SKIP_UNLESS_THREADS("presses keys on the result screen");
    std::string home = set_up();
    LoopState loop;
    enter(&loop, STATE_GAME);
    loop.input_delay = 400;
    game_end = int(time(nullptr));  // at the end second: time is up
    player_score = 0;
    Uint32 before = now;
    {
        KeyPresser presser;
        frame(&loop, 16);
    }
    EXPECT_EQ(state, STATE_CHART);
    EXPECT_EQ(loop.input_delay, 500);
    // The result screen's time is not handed to the next frame.
    EXPECT_EQ(loop.last_ticks, before + 16);
    EXPECT_TRUE(file_exists(home + "/.kestrin.hscr"));
}

// Leaving a game blocks the loop for the two fades (and, at the time-up,
// the result's wait); the next frame must not be handed that time, or the
// chart's input delay is used up at once and an Escape still held from the
// game skips the chart and would quit from the title.
TEST(ShellLoop, TheFrameAfterAGameEndsGetsAFreshClock) {
    SKIP_UNLESS_THREADS("presses keys on the result screen");
    enum Ending { ESCAPE, QUIT_GAME, TIME_UP };
    struct Case {
        const char* what;
        Ending ending;
    };
    constexpr Case cases[] = {
        {"Escape in the game", ESCAPE},
        {"Quit Game in the pause", QUIT_GAME},
        {"time up", TIME_UP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_up();
        use_running_clock();
        LoopState loop;
        enter(&loop, c.ending == QUIT_GAME ? STATE_PAUSE : STATE_GAME);
        player_score = 0;  // the time-up's result then waits for a key
        if (c.ending == ESCAPE) keys()[SDLK_ESCAPE] = 1;
        if (c.ending == QUIT_GAME) {
            point_at(&loop, pause_menu, 1);
            buttons = GP2X_X;
        }
        if (c.ending == TIME_UP) game_end = int(time(nullptr)) - 1;
        Uint32 start = SDL_GetTicks();
        {
            std::unique_ptr<KeyPresser> presser(c.ending == TIME_UP ? new KeyPresser : nullptr);
            frame(&loop, 16);
            // Joining the key thread may take its 100 ms sleep: no time the
            // game spent, so the clock stops before it.
            stop_running_clock();
        }
        Uint32 blocked = SDL_GetTicks() - start;
        release_all();
        ASSERT_EQ(state, STATE_CHART);
        ASSERT_GE(blocked, 1000u) << "the two fades";

        keys()[SDLK_ESCAPE] = 1;
        frame(&loop, 16);
        release_all();
        EXPECT_EQ(state, STATE_CHART) << "Escape still held during the delay";
        // The delay has lost this frame's 16 ms and what little the rest of
        // the last frame took, not the second or more of the fades.
        EXPECT_LE(loop.input_delay, 500 - 16);
        EXPECT_GE(loop.input_delay, 500 - 16 - 200);
    }
}

TEST(ShellLoop, SelectTogglesTheSoundEvery500ms) {
    set_up();
    LoopState loop;
    enter(&loop, STATE_MENU);
    buttons = GP2X_SELECT;
    std::vector<int> sound;
    for (int i = 0; i < 12; i++) {
        frame(&loop, 100);
        sound.push_back(audio_on);
    }
    release_all();
    const std::vector<int> expected = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0};
    EXPECT_EQ(sound, expected);
    audio_on = 1;
}

TEST(ShellLoop, SelectAndRWorkInEveryState) {
    set_up();
    for (int s : {STATE_MENU, STATE_HELP, STATE_CHART, STATE_GAME, STATE_PAUSE}) {
        SCOPED_TRACE(s);
        LoopState loop;
        enter(&loop, s);
        audio_on = 1;
        int shots = count_screenshots();
        buttons = GP2X_SELECT | GP2X_R;
        frame(&loop, 16);
        EXPECT_EQ(audio_on, 0);
        EXPECT_EQ(loop.input_delay, 500);
        EXPECT_EQ(count_screenshots(), shots + 1);
        EXPECT_EQ(state, s);
    }
    release_all();
    audio_on = 1;
}

TEST(ShellLoop, HoldingRSavesAScreenshotEveryFrame) {
    set_up();
    LoopState loop;
    enter(&loop, STATE_MENU);
    int shots = count_screenshots();
    buttons = GP2X_R;
    for (int i = 0; i < 3; i++) frame(&loop, 16);
    release_all();
    EXPECT_EQ(count_screenshots(), shots + 3);
}

TEST(ShellLoop, PointerMovesFivePixelsAFrameWithoutScreenLimits) {
    set_up();
    struct Case {
        uint32_t held;
        int dx, dy;
    };
    constexpr Case cases[] = {
        {GP2X_LEFT, -5, 0},  {GP2X_RIGHT, 5, 0},          {GP2X_UP, 0, -5},
        {GP2X_DOWN, 0, 5},   {GP2X_UP | GP2X_LEFT, -5, -5}, {GP2X_LEFT | GP2X_RIGHT, 0, 0},
        {GP2X_UPLEFT, 0, 0},  // the word carries diagonals as two directions
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        LoopState loop;
        enter(&loop, STATE_MENU);
        buttons = c.held;
        for (int i = 0; i < 4; i++) frame(&loop, 16);
        EXPECT_EQ(loop.cursor_x, 4 * c.dx);
        EXPECT_EQ(loop.cursor_y, 4 * c.dy);
    }
    // Far out, the pointer stops instead of wrapping round.
    LoopState loop;
    enter(&loop, STATE_MENU);
    loop.cursor_x = CURSOR_LIMIT - 2;
    loop.cursor_y = -CURSOR_LIMIT + 2;
    buttons = GP2X_RIGHT | GP2X_UP;
    frame(&loop, 16);
    frame(&loop, 16);
    release_all();
    EXPECT_EQ(loop.cursor_x, CURSOR_LIMIT);
    EXPECT_EQ(loop.cursor_y, -CURSOR_LIMIT);
}

TEST(ShellLoop, StatisticsCountEveryFrameAndTheScreenFadesOut) {
    set_up();
    now = 5000;
    LoopState loop;
    bfield_finalize();
    main_loop_begin(&loop);
    EXPECT_EQ(state, STATE_MENU);
    loop.input_delay = 300;  // frames with locked input count too
    for (int i = 0; i < 9; i++) frame(&loop, 100);
    keys()[SDLK_ESCAPE] = 1;
    EXPECT_EQ(frame(&loop, 100), 0);
    release_all();
    testing::internal::CaptureStdout();
    main_loop_end(&loop);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Time: 1.00, Frames: 10\nFPS: 10.00\n");
    SDL_Surface* black = make_like_screen();
    SDL_FillRect(black, nullptr, 0);
    EXPECT_TRUE(surfaces_equal(screen, black));
    SDL_FreeSurface(black);
}
