// The heads-up display, the crosshair, the fades and the screenshots.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "main/screens.h"
#include "test_shell_support.h"

using namespace shell_test;

namespace {

void clear_screen() { SDL_FillRect(screen, nullptr, MAGIC); }

// The screen holds MAGIC everywhere but the text, drawn at (x, y) with the font.
bool screen_shows_only(BitmapFont* font, int x, int y, const char* text) {
    SDL_Surface* ref = make_like_screen();
    SDL_FillRect(ref, nullptr, MAGIC);
    PutString2(ref, font, x, y, text);
    bool same = surfaces_equal(screen, ref);
    SDL_FreeSurface(ref);
    return same;
}

bool screen_untouched() {
    for (int y = 0; y < screen->h; y++)
        for (int x = 0; x < screen->w; x++)
            if (pixel(screen, x, y) != MAGIC) return false;
    return true;
}

// Waits for the start of a fresh second, so that a handful of calls to the
// time display see the same time(NULL).
void at_start_of_second() {
    time_t t = time(nullptr);
    while (time(nullptr) == t) SDL_Delay(1);
}

// Replaces a resource image by a fixture for the life of the record.
struct SwapImage {
    SDL_Surface** slot;
    SDL_Surface* saved;
    SwapImage(SDL_Surface** s, SDL_Surface* fixture) : slot(s), saved(*s) { *slot = fixture; }
    ~SwapImage() {
        SDL_FreeSurface(*slot);
        *slot = saved;
    }
};

// An image of the screen's format made of frames of solid colours 1, 2, ...
SDL_Surface* frames_image(int w, int h, int count, bool vertical) {
    SDL_PixelFormat* f = screen->format;
    SDL_Surface* s = SDL_CreateRGBSurface(0, vertical ? w : w * count, vertical ? h * count : h, f->BitsPerPixel, f->Rmask,
                             f->Gmask, f->Bmask, f->Amask);
    for (int i = 0; i < count; i++) {
        SDL_Rect r = {Sint16(vertical ? 0 : i * w), Sint16(vertical ? i * h : 0), Uint16(w), Uint16(h)};
        SDL_FillRect(s, &r, Uint32(0x0100 * (i + 1)));
    }
    return s;
}

}  // namespace

TEST(ShellHud, ScoreShowsSixDigitsAtLeastAndSevenAtMost) {
    set_up();
    struct Case {
        int score;
        const char* shown;
        int global_after;
    };
    constexpr Case cases[] = {
        {-5, "000000", 0},
        {-2147483647 - 1, "000000", 0},
        {0, "000000", 0},
        {42, "000042", 42},
        {999999, "999999", 999999},
        {12345678, "1234567", 12345678},
        {2147483647, "2147483", 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        player_score = c.score;
        clear_screen();
        draw_score();
        EXPECT_EQ(player_score, c.global_after);
        EXPECT_TRUE(screen_shows_only(ft_main, 10, 10, c.shown));
    }
}

TEST(ShellHud, TimeBlinksInTheLastThirtySeconds) {
    set_up();
    timer_visible = 1;
    timer_blink_delay = 0;
    at_start_of_second();
    int t = int(time(nullptr));
    auto shown = [](const char* text) {
        return screen_shows_only(ft_main, 630 - TextWidth2(ft_main, text), 10, text);
    };
    struct Step {
        int secs;  // left on the clock
        int ms;    // frame time handed to the display
        const char* shown;  // nullptr: hidden
    };
    constexpr Step steps[] = {
        {100, 5000, "1:40"}, {100, 5000, "1:40"},  // no blink before the last 30 s
        {30, 600, "0:30"},
        {20, 16, "0:20"},    // a new second shows
        {20, 400, "0:20"},   // for 500 ms
        {20, 100, nullptr},  // then hides
        {20, 300, nullptr},  // for the rest of it
        {19, 16, "0:19"},    // the next second shows again
        {18, 16, "0:18"},
        {18, 500, nullptr},  // a frame of 500 ms hides it at once
        {0, 16, "0:00"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.secs);
        game_end = t + s.secs;
        clear_screen();
        draw_time(s.ms);
        if (s.shown)
            EXPECT_TRUE(shown(s.shown));
        else
            EXPECT_TRUE(screen_untouched());
    }
    ASSERT_EQ(int(time(nullptr)), t) << "the second changed during the steps";
}

TEST(ShellHud, AmmoStacksFullClipsAndThePartialOneOnTop) {
    set_up();
    constexpr int W = 8, H = 5;
    int saved_w = ammo_w, saved_h = ammo_h;
    ammo_w = W;
    ammo_h = H;
    {
        SwapImage fixture(&img_ammo, frames_image(W, H, 6, true));
        // Frame i of the fixture has colour 0x100 * (i + 1); frame i holds 6 - i rounds.
        struct Case {
            int rounds;
            std::vector<int> frames;  // from the bottom up
        };
        const Case cases[] = {
            {0, {}},
            {1, {5}},
            {5, {1}},
            {6, {0}},
            {7, {0, 5}},
            {35, {0, 0, 0, 0, 0, 1}},
            {36, {0, 0, 0, 0, 0, 0}},
            {-3, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.rounds);
            player_ammo = c.rounds;
            clear_screen();
            draw_ammo();
            for (int y = 0; y < 480; y++) {
                int slot = (469 - y) / H;  // clip slot counted from the bottom
                Uint16 want = MAGIC;
                if (y < 470 && slot < int(c.frames.size())) want = Uint16(0x100 * (c.frames[slot] + 1));
                ASSERT_EQ(pixel(screen, 10, y), want) << "row " << y;
                ASSERT_EQ(pixel(screen, 10 + W - 1, y), want) << "row " << y;
                ASSERT_EQ(pixel(screen, 9, y), MAGIC);
                ASSERT_EQ(pixel(screen, 10 + W, y), MAGIC);
            }
        }
    }
    ammo_w = saved_w;
    ammo_h = saved_h;
}

TEST(ShellHud, CursorIsTheChosenFrameCentredOnThePoint) {
    set_up();
    constexpr int W = 10, H = 6;
    int saved_w = cursor_w, saved_offset = cursor_x_offset;
    cursor_w = W;
    {
        SwapImage fixture(&img_cursors, frames_image(W, H, 4, false));
        cursor_x_offset = 2 * W;
        clear_screen();
        draw_cursor(screen, 100, 50);
        for (int y = 40; y < 60; y++)
            for (int x = 90; x < 110; x++) {
                bool inside = x >= 95 && x < 105 && y >= 47 && y < 53;
                ASSERT_EQ(pixel(screen, x, y), inside ? 0x300 : MAGIC) << x << "," << y;
            }
        // Half over the left edge: the visible half is drawn.
        clear_screen();
        draw_cursor(screen, 0, 50);
        EXPECT_EQ(pixel(screen, 0, 50), 0x300);
        EXPECT_EQ(pixel(screen, 4, 50), 0x300);
        EXPECT_EQ(pixel(screen, 5, 50), MAGIC);
        // A pointer a whole rectangle range away must not wrap onto the screen.
        for (int far : {65536 + 100, -65536 + 100, 40000, CURSOR_LIMIT, -CURSOR_LIMIT}) {
            SCOPED_TRACE(far);
            clear_screen();
            draw_cursor(screen, far, 50);
            draw_cursor(screen, 100, far);
            EXPECT_TRUE(screen_untouched());
        }
    }
    cursor_w = saved_w;
    cursor_x_offset = saved_offset;
}

TEST(ShellFade, FadeInEndsOnThePictureAndFadeOutOnBlack) {
    set_up();
    SDL_Surface* picture = make_like_screen();
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            static_cast<Uint16*>(picture->pixels)[y * (picture->pitch / 2) + x] = Uint16(x * 97 + y * 31);
    SDL_Surface* black = make_like_screen();
    SDL_FillRect(black, nullptr, 0);

    for (int time : {120, 0}) {
        SCOPED_TRACE(time);
        SDL_BlitSurface(picture, nullptr, screen, nullptr);
        fade_screen(0, time);
        EXPECT_TRUE(surfaces_equal(screen, picture));
        fade_screen(1, time);
        EXPECT_TRUE(surfaces_equal(screen, black));
    }
    SDL_FreeSurface(picture);
    SDL_FreeSurface(black);
}

// The first test of this program to save screenshots, so its numbers start at 0.
TEST(ShellScreenshot, NumberedFromZeroAndAFailureCostsANumber) {
    std::string dir = set_up();
    SDL_FillRect(screen, nullptr, MAGIC);
    take_screenshot();
    ASSERT_TRUE(file_exists(dir + "/screenshot0.bmp"));
    SDL_Surface* saved = SDL_LoadBMP((dir + "/screenshot0.bmp").c_str());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->w, 640);
    EXPECT_EQ(saved->h, 480);
    SDL_Surface* shown = SDL_DisplayFormat(saved);
    EXPECT_EQ(pixel(shown, 320, 240), MAGIC);
    SDL_FreeSurface(shown);
    SDL_FreeSurface(saved);

    // A directory where screenshot1.bmp would go: that one cannot be made.
    ASSERT_EQ(mkdir((dir + "/screenshot1.bmp").c_str(), 0700), 0);
    testing::internal::CaptureStdout();
    take_screenshot();
    take_screenshot();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(file_exists(dir + "/screenshot2.bmp"));
    EXPECT_FALSE(file_exists(dir + "/screenshot3.bmp"));
}

namespace {

// Pictures of an earlier run under every number this program's screenshots
// can have reached: whichever number comes next, it is one of them.
constexpr int EARLIER_PICTURES = 40;
constexpr const char* EARLIER = "an earlier run's picture\n";

void make_earlier_pictures(const std::string& dir) {
    for (int i = 0; i < EARLIER_PICTURES; i++)
        files::write(dir + "/screenshot" + std::to_string(i) + ".bmp", EARLIER);
}

// Two screenshots on a disk that fills up under them: neither says a word,
// and the directory is as it was, each earlier picture whole.
void expect_nothing_left_by_a_full_disk(const std::string& dir) {
    const std::vector<std::string> before = files::listing(dir);
    testing::internal::CaptureStdout();
    take_screenshot();
    take_screenshot();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(files::listing(dir), before);
    for (int i = 0; i < EARLIER_PICTURES; i++) {
        const std::string name = "screenshot" + std::to_string(i) + ".bmp";
        EXPECT_EQ(files::read(dir + "/" + name), EARLIER) << name;
    }
}

// Exactly one earlier picture is now a whole screenshot.
void expect_one_whole_screenshot(const std::string& dir) {
    int whole = 0;
    for (int i = 0; i < EARLIER_PICTURES; i++) {
        const std::string path = dir + "/screenshot" + std::to_string(i) + ".bmp";
        if (files::read(path) == EARLIER) continue;
        SDL_Surface* saved = SDL_LoadBMP(path.c_str());
        ASSERT_NE(saved, nullptr) << path << ": " << SDL_GetError();
        EXPECT_EQ(saved->w, 640);
        EXPECT_EQ(saved->h, 480);
        SDL_FreeSurface(saved);
        whole++;
    }
    EXPECT_EQ(whole, 1);
    EXPECT_EQ(files::listing(dir).size(), size_t(EARLIER_PICTURES));
}

}  // namespace

// A file size limit stops the writes part-way, as a full disk does: at the
// first byte (the picture would be left empty) or inside the pixels (cut
// short). It holds for root too.
TEST(ShellScreenshot, AFullDiskLeavesNoCutShortOrEmptyPicture) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "stops the writes by a file size limit, and the browser build's file system has none";
#endif
    std::string dir = set_up();
    make_earlier_pictures(dir);
    // The game ignores the signal too: a write past the limit only fails.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    for (rlim_t limit : {rlim_t(0), rlim_t(100000)}) {
        SCOPED_TRACE(limit);
        rlimit full = saved;
        full.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
        expect_nothing_left_by_a_full_disk(dir);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    }
    take_screenshot();
    expect_one_whole_screenshot(dir);
}

// A filesystem that really runs out of room (ENOSPC): a small tmpfs, in a
// mount namespace of this thread's own, where that may be had (root).
TEST(ShellScreenshot, AFullFilesystemLeavesNoCutShortPicture) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "mounts a tmpfs of its own, and the browser build's file system has no mounts";
#else
    std::string home = set_up();
    const std::string dir = home + "/small";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs of our own to fill: " << strerror(errno);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // The earlier pictures take a page each; what is left holds a tenth of a screenshot.
    make_earlier_pictures(dir);
    expect_nothing_left_by_a_full_disk(dir);
    ASSERT_EQ(chdir(home.c_str()), 0);
    umount2(dir.c_str(), MNT_DETACH);
#endif
}
