// Quitting from outside the game (the window's close button, SIGINT,
// SIGTERM, SIGHUP) in every state of the frame loop, on the result screen and in
// the name entry: what is saved, and that the loop ends the normal way.
#include <signal.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

#include "battlefield/bfield.h"
#include "main/game.h"
#include "test_shell_support.h"

using namespace shell_test;

namespace {

// How a quit reaches the game. The close button comes as an SDL_QUIT in the
// queue; the signals go through SDL's own handler, as in the real game (a
// hang-up through the game's own first).
struct QuitEvent {
    const char* name;
    std::function<void()> send;
};

void push_quit() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

const QuitEvent EVENTS[] = {
    {"close button", push_quit},
    {"SIGINT", [] { raise(SIGINT); }},
    {"SIGTERM", [] { raise(SIGTERM); }},
    {"SIGHUP", [] { raise(SIGHUP); }},
};

struct Quit : ::testing::Test {
    std::string home;
    void SetUp() override {
        home = set_up();
        // The signals and the quit record's filter, as the game sets them
        // at start-up.
        take_signals();
        gp2x_joystick_init();
        gp2x_forget_quit();
        strcpy(player_name, "Tarlock");
    }
    void TearDown() override {
        gp2x_forget_quit();
        give_back_signals();
    }
    std::string chart_file() const { return home + "/.kestrin.hscr"; }
    void forget_chart() {
        unlink(chart_file().c_str());
        chart_load();
    }
};

// Puts the loop into a state as the game gets there, without the fades.
void enter(LoopState* loop, int s, int seconds_left) {
    bfield_finalize();
    main_loop_begin(loop);
    if (s == STATE_GAME || s == STATE_PAUSE) {
        bfield_finalize();
        bfield_init(1, &gun_base, &gun_img_offset);
        player_score = 5000;  // would top the chart, if it were saved
        player_ammo = 36;
        cursor_x_offset = cursor_w;
        game_end = int(time(nullptr)) + seconds_left;
    }
    state = s;
}

struct StateCase {
    const char* what;
    int from;
    int input_delay;  // a quit does not wait for it
    int to;           // where the loop ends
};

constexpr StateCase STATES[] = {
    {"title", STATE_MENU, 0, STATE_MENU},
    {"title, input locked", STATE_MENU, 400, STATE_MENU},
    {"briefing", STATE_HELP, 0, STATE_HELP},
    {"chart", STATE_CHART, 300, STATE_CHART},
    {"game", STATE_GAME, 0, STATE_CHART},
    {"game, input locked", STATE_GAME, 400, STATE_CHART},
    {"pause", STATE_PAUSE, 0, STATE_CHART},
};

}  // namespace

TEST_F(Quit, EveryStateOfTheLoopEndsOnAQuitAndSavesNothing) {
    for (const StateCase& s : STATES)
        for (const QuitEvent& e : EVENTS) {
            SCOPED_TRACE(std::string(s.what) + ", " + e.name);
            LoopState loop;
            enter(&loop, s.from, 1000);
            loop.input_delay = s.input_delay;
            ASSERT_EQ(frame(&loop, 16), 1) << "the loop ended before any quit";
            e.send();
            EXPECT_EQ(frame(&loop, 16), 0);
            EXPECT_EQ(loop.quit, 1);
            EXPECT_EQ(state, s.to);
            // A game is left as with Escape: back on a self-running field.
            EXPECT_EQ(bfield.demo_mode, 1);
            EXPECT_EQ(cursor_x_offset, 0);
            EXPECT_FALSE(file_exists(chart_file()));
            gp2x_forget_quit();
        }
}

TEST_F(Quit, AQuitIsSeenWhenTheEventQueueIsFull) {
    // The frame loop reads no events: keys and pad fill SDL's queue, and a
    // quit that finds no room is kept only by the record.
    LoopState loop;
    enter(&loop, STATE_MENU, 0);
    SDL_Event key = key_event(SDL_KEYDOWN, SDLK_z, 0);
    while (SDL_PushEvent(&key) == 0) {
    }
    raise(SIGINT);
    SDL_Event e;
    ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_QUITMASK), 0) << "the quit found room after all";
    EXPECT_EQ(frame(&loop, 16), 0);
    EXPECT_EQ(loop.quit, 1);
    while (SDL_PollEvent(&e)) {
    }
}

TEST_F(Quit, AQuitDuringStartUpIsKept) {
    SKIP_UNLESS_CLASSIC_SDL(
        "a signal's quit in the queue at once; SDL 2 makes it a quit event at the next pump of events, "
        "where the frame loop's filter records it, so a Ctrl-C during start-up still ends the game the "
        "normal way");
    // Before the platform layer installs its filter, a signal's quit only
    // waits in the queue, which setting the filter throws away.
    SDL_SetEventFilter(nullptr);
    raise(SIGINT);
    gp2x_joystick_init();
    SDL_Event e;
    ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_QUITMASK), 0) << "the queue kept it after all";
    EXPECT_TRUE(gp2x_quit_requested());
    LoopState loop;
    enter(&loop, STATE_MENU, 0);
    EXPECT_EQ(frame(&loop, 16), 0);
}

TEST_F(Quit, TheResultScreensWaitEndsOnAQuitDroppedByItsFilter) {
    // The wait throws away what came before the result was shown, with a
    // filter that drops every event; a quit among those must still count.
    EXPECT_EQ(all_filter(nullptr), 0);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(all_filter(&quit), 0);
    // As SDL hands a quit to the filter while the wait's is in place.
    gp2x_set_event_filter(all_filter);
    SDL_EventFilter sdl_filter = SDL_GetEventFilter();
    ASSERT_NE(sdl_filter, nullptr);
    EXPECT_EQ(sdl_filter(&quit), 0) << "the quit was not dropped";
    gp2x_set_event_filter(nullptr);
    EXPECT_TRUE(gp2x_quit_requested());
    wait_for_input();  // returns at once; the watchdog ends a hang
    gp2x_forget_quit();

    // A quit queued before the wait began is drained with the rest.
    push_quit();
    wait_for_input();
    EXPECT_TRUE(gp2x_quit_requested());
}

namespace {

struct ResultCase {
    const char* what;
    int score;
    bool during;  // the quit arrives while the game waits, not before
    const QuitEvent* event;
    const char* typed;       // typed into the name entry before the quit
    const char* first_name;  // the chart's top entry afterwards
    int first_score;
};

const ResultCase RESULTS[] = {
    {"not a topgunner, quit before the result", 10, false, &EVENTS[0], "", "............", 2000},
    {"not a topgunner, quit while it is shown", 10, true, &EVENTS[2], "", "............", 2000},
    {"topgunner, quit before the name entry", 5000, false, &EVENTS[1], "", "Ace", 5000},
    {"topgunner, close button in the name entry", 5000, true, &EVENTS[0], "s", "Aces", 5000},
    {"topgunner, Ctrl-C in the name entry", 5000, true, &EVENTS[1], "", "Ace", 5000},
    {"topgunner, the terminal closed in the name entry", 5000, true, &EVENTS[3], "z", "Acez", 5000},
};

// Key presses the name entry reads as typed letters.
void type(const char* text) {
    for (const char* c = text; *c; c++) {
        SDL_Event down = key_event(SDL_KEYDOWN, SDLKey(*c), Uint16(*c));
        SDL_Event up = key_event(SDL_KEYUP, SDLKey(*c), Uint16(*c));
        SDL_PushEvent(&down);
        SDL_PushEvent(&up);
    }
}

void push_marker() {
    SDL_Event marker{};
    marker.type = SDL_USEREVENT;
    SDL_PushEvent(&marker);
}

bool marker_waiting() {
    SDL_Event e;
    return SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_EVENTMASK(SDL_USEREVENT)) > 0;
}

}  // namespace

TEST_F(Quit, AFinishedGameIsSavedThenTheLoopEnds) {
    for (const ResultCase& r : RESULTS) {
        SCOPED_TRACE(r.what);
        forget_chart();
        ASSERT_STREQ(chart_entries[0].name, "............");
        ASSERT_EQ(chart_entries[0].score, 2000);
        strcpy(player_name, "Ace");
        LoopState loop;
        enter(&loop, STATE_GAME, 0);
        player_score = r.score;
        type(r.typed);
        if (!r.during) r.event->send();
        std::thread late;
        if (r.during) {
            // Behind the typed keys: nothing before the result screen reads
            // events, so the marker leaves the queue once the wait or the
            // name entry has begun (and taken what was typed).
            push_marker();
            late = std::thread([&] {
                while (marker_waiting()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                r.event->send();
            });
        }
        // The time is up: the result, then the chart is saved.
        EXPECT_EQ(frame(&loop, 16), 1);
        if (late.joinable()) late.join();
        EXPECT_EQ(state, STATE_CHART);
        EXPECT_TRUE(file_exists(chart_file()));
        EXPECT_STREQ(chart_entries[0].name, r.first_name);
        EXPECT_EQ(chart_entries[0].score, r.first_score);
        // What was saved is what the chart holds.
        chart_load();
        EXPECT_STREQ(chart_entries[0].name, r.first_name);
        EXPECT_EQ(frame(&loop, 16), 0);
        EXPECT_EQ(loop.quit, 1);
        gp2x_forget_quit();
    }
}

TEST_F(Quit, TheLoopEndsWithItsStatisticsAndTheFade) {
    LoopState loop;
    enter(&loop, STATE_MENU, 0);
    frame(&loop, 16);
    raise(SIGTERM);
    EXPECT_EQ(frame(&loop, 16), 0);
    testing::internal::CaptureStdout();
    main_loop_end(&loop);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Time: "), std::string::npos) << out;
    EXPECT_NE(out.find(", Frames: 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("FPS: "), std::string::npos) << out;
    SDL_Surface* black = make_like_screen();
    SDL_FillRect(black, nullptr, 0);
    EXPECT_TRUE(surfaces_equal(screen, black));
    SDL_FreeSurface(black);
}
