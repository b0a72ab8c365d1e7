// The start and end of a game: the fresh field and clock, the result screen,
// its wait, the name entry and what reaches the chart.
#include <cstring>
#include <ctime>
#include <vector>

#include "battlefield/bfield.h"
#include "main/game.h"
#include "test_shell_support.h"

using namespace shell_test;

namespace {

// Queues the key presses of a typed text (Unicode codes), each followed by
// its release, then Return: what the name editor reads.
void queue_typing(const std::vector<Uint16>& codes) {
    for (Uint16 c : codes) {
        SDL_Event down = key_event(SDL_KEYDOWN, SDLKey(c < 128 ? c : 0), c);
        SDL_Event up = key_event(SDL_KEYUP, SDLKey(c < 128 ? c : 0), c);
        SDL_PushEvent(&down);
        SDL_PushEvent(&up);
    }
    SDL_Event ret = key_event(SDL_KEYDOWN, SDLK_RETURN, 13);
    SDL_PushEvent(&ret);
}

// time(), read at least 50 ms away from either end of its second.
int second_away_from_its_turn() {
    for (;;) {
        timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        if (ts.tv_nsec >= 50000000 && ts.tv_nsec <= 950000000) return int(time(nullptr));
        SDL_Delay(10);
    }
}

std::vector<Uint16> erase_name() { return std::vector<Uint16>(strlen(player_name) + 2, 8); }

struct ChartCopy {
    ChartEntry entries[CHART_SIZE];
    ChartCopy() { memcpy(entries, chart_entries, sizeof entries); }
    bool operator==(const ChartCopy& o) const { return memcmp(entries, o.entries, sizeof entries) == 0; }
};

}  // namespace

TEST(ShellGame, StartGivesAFreshFieldFullGunAndThreeMinutes) {
    set_up();
    player_score = 500;
    player_ammo = 3;
    timer_visible = 0;
    cursor_x_offset = 0;
    // The clock starts once the field has faded in: a time read before the
    // start is a second (the two fades) short of the 180 s. Stepping off
    // the turn of a second keeps a coarse clock from blurring that second.
    int before = second_away_from_its_turn();
    game_init();
    int t = int(time(nullptr));
    EXPECT_GE(game_end, before + 181);
    EXPECT_EQ(player_score, 0);
    EXPECT_EQ(player_ammo, 36);
    EXPECT_EQ(cursor_x_offset, cursor_w);
    EXPECT_EQ(timer_visible, 1);
    EXPECT_GE(game_end, t + 179);
    EXPECT_LE(game_end, t + 180);
    EXPECT_EQ(bfield.demo_mode, 0);
    // The fade ends on the empty field.
    EXPECT_TRUE(surfaces_equal(screen, background));
}

TEST(ShellGame, LeavingEarlyShowsNothingAndTouchesNoChart) {
    std::string home = set_up();
    game_init();
    player_score = 5000;  // would top the chart
    ChartCopy before;
    game_finalize(0);
    EXPECT_FALSE(file_exists(home + "/.kestrin.hscr"));
    EXPECT_TRUE(ChartCopy() == before);
    EXPECT_EQ(cursor_x_offset, 0);
    EXPECT_EQ(bfield.demo_mode, 1);
    EXPECT_FALSE(centred_on_screen(ft_chart, 130, "The time is up!"));
}

TEST(ShellGame, ScoreEqualToTheTenthEntryDoesNotEnter) {
    std::string home = set_up();
    ASSERT_EQ(chart_entries[9].score, 200);  // the default chart
    game_init();
    player_score = 200;
    ChartCopy before;
    {
        KeyPresser presser;
        game_finalize(1);
    }
    EXPECT_TRUE(ChartCopy() == before);
    EXPECT_TRUE(centred_on_screen(ft_chart, 130, "The time is up!"));
    EXPECT_TRUE(centred_on_screen(ft_chart, 160, "Your result is 200 points."));
    EXPECT_TRUE(centred_on_screen(ft_chart, 290, "Not enough to be a topgunner!"));
    EXPECT_TRUE(centred_on_screen(ft_chart, 320, "Go, try again! Dismissed."));
    // Saved all the same.
    std::string file = files::read(home + "/.kestrin.hscr");
    EXPECT_NE(file.find("\n200\n"), std::string::npos);
    EXPECT_EQ(file.find("Tarlock"), std::string::npos);
}

TEST(ShellGame, OneAboveTheTenthIsTopgunner10AndAnErasedNameEntersEmpty) {
    std::string home = set_up();
    game_init();
    player_score = 201;
    queue_typing(erase_name());
    game_finalize(1);
    EXPECT_TRUE(centred_on_screen(ft_chart, 200, "Good job! This makes you"));
    EXPECT_TRUE(centred_on_screen(ft_chart, 230, "Topgunner #10"));
    EXPECT_FALSE(centred_on_screen(ft_chart, 230, "Topgunner #9"));
    EXPECT_TRUE(centred_on_screen(ft_chart, 290, "Sign here:"));
    EXPECT_STREQ(player_name, "");
    EXPECT_STREQ(chart_entries[9].name, "");
    EXPECT_EQ(chart_entries[9].score, 201);
    EXPECT_EQ(chart_entries[9].is_new, 1);
    std::string file = files::read(home + "/.kestrin.hscr");
    EXPECT_NE(file.find("\n\n201\n"), std::string::npos) << file;
}

TEST(ShellGame, TheNameOfTheLastEntryIsOfferedNextTime) {
    set_up();
    game_init();
    player_score = 3000;
    std::vector<Uint16> typing = erase_name();
    for (char c : std::string("Ace")) typing.push_back(Uint16(c));
    queue_typing(typing);
    game_finalize(1);
    EXPECT_STREQ(chart_entries[0].name, "Ace");
    EXPECT_TRUE(centred_on_screen(ft_chart, 230, "Topgunner #1"));

    game_init();
    player_score = 2500;
    queue_typing({});  // Return alone keeps the offered name
    game_finalize(1);
    EXPECT_STREQ(chart_entries[1].name, "Ace");
    EXPECT_EQ(chart_entries[1].score, 2500);
    EXPECT_STREQ(player_name, "Ace");
}

TEST(ShellGame, WaitIgnoresEarlierEventsAndEndsOnKeyButtonOrQuit) {
    set_up();
    constexpr Uint8 endings[] = {SDL_KEYDOWN, SDL_JOYBUTTONDOWN, SDL_QUIT};
    static int filter_calls = 0;
    GP2XEventFilter own = [](const SDL_Event*) {
        filter_calls++;
        return 1;
    };
    for (Uint8 ending : endings) {
        SCOPED_TRACE(int(ending));
        gp2x_set_event_filter(own);
        // Pressed before the wait: must not end it. (A quit before it does,
        // since the game must end: test_quit has that.)
        for (Uint8 early : {Uint8(SDL_KEYDOWN), Uint8(SDL_JOYBUTTONDOWN)}) {
            SDL_Event e{};
            e.type = early;
            SDL_PushEvent(&e);
        }
        std::atomic<bool> sent{false};
        std::thread late([&] {
            // Events that do not end the wait, then the one that does.
            for (Uint8 other : {Uint8(SDL_KEYUP), Uint8(SDL_MOUSEBUTTONDOWN), Uint8(SDL_JOYBUTTONUP)}) {
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                SDL_Event e{};
                e.type = other;
                SDL_PushEvent(&e);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            sent = true;
            SDL_Event e{};
            e.type = ending;
            SDL_PushEvent(&e);
        });
        wait_for_input();
        EXPECT_TRUE(sent);
        late.join();
        EXPECT_EQ(gp2x_get_event_filter(), own) << "the caller's filter is back";
        gp2x_set_event_filter(nullptr);
    }
    EXPECT_EQ(all_filter(nullptr), 0);
}

TEST(ShellGame, ResultWaitIsNotSkippedByAKeyPressedBeforeIt) {
    set_up();
    game_init();
    player_score = 0;
    SDL_Event early = key_event(SDL_KEYDOWN, SDLK_x, 'x');
    SDL_PushEvent(&early);
    std::atomic<bool> sent{false}, done{false};
    std::thread late([&] {
        // Long enough for the two fades and the result to be on the screen;
        // then again until it is over, in case the fades took longer.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        while (!done) {
            sent = true;
            SDL_Event e = key_event(SDL_KEYDOWN, SDLK_x, 'x');
            SDL_PushEvent(&e);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    game_finalize(1);
    EXPECT_TRUE(sent);
    done = true;
    late.join();
}

namespace {

// Stands in for the display lost in the middle of the name entry: the
// editor reads the buttons after every key, so the save comes with the name
// as far as it was typed.
const char* save_when_named = nullptr;
std::string chart_when_saved;
uint32_t save_once_named() {
    if (save_when_named && strcmp(player_name, save_when_named) == 0) {
        save_when_named = nullptr;
        game_save_pending_result();
        chart_when_saved = files::read(std::string(getenv("HOME")) + "/.kestrin.hscr");
    }
    return 0;
}

}  // namespace

TEST(ShellGame, APendingResultIsSavedAsItStandsOnceOnlyAndOnlyWhileShown) {
    const std::string home = set_up();
    const std::string chart_file = home + "/.kestrin.hscr";
    // No game, and a game left early: nothing is pending.
    game_save_pending_result();
    game_init();
    player_score = 3000;
    game_finalize(0);
    game_save_pending_result();
    EXPECT_FALSE(file_exists(chart_file));

    // Signed halfway: the rest of the typing and the end of the entry add
    // nothing to what was saved.
    strcpy(player_name, "Ace");
    game_init();
    player_score = 3000;
    save_when_named = "Aces";
    chart_when_saved.clear();
    gp2x_button_hook = save_once_named;
    queue_typing({'s', 'x'});
    game_finalize(1);
    gp2x_button_hook = read_buttons;
    EXPECT_EQ(save_when_named, nullptr) << "the name entry never held \"Aces\"";
    EXPECT_EQ(chart_when_saved.rfind("Aces\n3000\n............\n2000\n", 0), 0u) << chart_when_saved;
    EXPECT_STREQ(player_name, "Acesx");
    EXPECT_STREQ(chart_entries[0].name, "Aces");
    EXPECT_EQ(chart_entries[1].score, 2000) << "signed a second time";
    EXPECT_EQ(files::read(chart_file), chart_when_saved);
    game_save_pending_result();
    EXPECT_EQ(files::read(chart_file), chart_when_saved);
}
