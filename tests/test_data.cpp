// The resource module in one process, on a fixture data directory whose
// sizes and keys are chosen so every derived value is known: frame sizes,
// colour keys, alpha, the shared font records, the invisible cursor, the
// release that clears every global and lets go first of what others made
// from the pictures, and data_play's switch.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "battlefield/shots.h"
#include "support.h"
#include "test_data_fixture.h"

namespace freed {
// Every surface given to SDL_FreeSurface while `recording`, with the pixels
// it showed, in order.
struct Surface {
    SDL_Surface* surface;
    void* pixels;
};
std::vector<Surface> surfaces;
bool recording = false;
}  // namespace freed

// The game's calls come here before SDL's own.
extern "C" void SDL_FreeSurface(SDL_Surface* s) {
    static const auto real = reinterpret_cast<void (*)(SDL_Surface*)>(dlsym(RTLD_NEXT, "SDL_FreeSurface"));
    if (freed::recording && s) freed::surfaces.push_back({s, s->pixels});
    real(s);
}

namespace {

class Resources : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test_support::open_display();
        dir = files::temp_dir("data-fixture");
        fixture::write_data_dir(dir);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        data_load();
    }
    static void TearDownTestSuite() {
        data_delete();
        fixture::remove_tree(dir);
    }
    static std::string dir;
};
std::string Resources::dir;

Uint32 map(SDL_Surface* s, const Uint8 rgb[3]) { return SDL_MapRGB(s->format, rgb[0], rgb[1], rgb[2]); }

TEST_F(Resources, FrameSizesAreIntegerDivisionsOfTheSheets) {
    struct Row {
        const char* what;
        int got, want;
    } rows[] = {
        {"ammo_w", ammo_w, fixture::AMMO_W},
        {"ammo_h", ammo_h, 5},  // 32 / 6: the last two rows are never shown
        {"cursor_w", cursor_w, 10},
        {"gun_w", gun_w, 11},
        {"gun_h", gun_h, fixture::GUN_H},
    };
    for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
}

TEST_F(Resources, ColourKeysAndAlpha) {
    SKIP_UNLESS_CLASSIC_SDL(
        "the SDL_RLEACCELOK flag, which the layer never reports (RLE is SDL 2's business there)");
    struct Row {
        const char* name;
        SDL_Surface* s;
        bool keyed;
        Uint32 key;
        int alpha;  // -1: no surface alpha
    } rows[] = {
        {"ground", img_ground, false, 0, -1},
        {"particles", img_particles, true, 0, -1},
        {"crater", img_crater, true, 0, 196},
        {"small_crater", img_small_crater, true, 0, 196},
        {"units", img_units, true, 0, -1},
        {"trees", img_trees, true, 0, -1},
        {"shots", img_shots, true, 0, -1},
        {"ammo", img_ammo, true, 0, -1},
        {"logo", img_logo, true, map(img_logo, fixture::LOGO_KEY), -1},
        {"icons", img_icons, false, 0, -1},
        {"black", img_black, false, 0, 128},
        {"background", background, false, 0, -1},
        {"cursors", img_cursors, true, 0, -1},
        {"gun", img_gun, true, map(img_gun, fixture::GUN_KEY), -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(r.s, nullptr);
        EXPECT_EQ(r.s->format->BitsPerPixel, screen->format->BitsPerPixel);
        EXPECT_EQ(r.s->format->Rmask, screen->format->Rmask);
        EXPECT_EQ((r.s->flags & SDL_SRCCOLORKEY) != 0, r.keyed);
        if (r.keyed) {
            EXPECT_EQ(r.s->format->colorkey, r.key);
        }
        EXPECT_EQ((r.s->flags & SDL_SRCALPHA) != 0, r.alpha >= 0);
        if (r.alpha >= 0) {
            EXPECT_EQ(r.s->format->alpha, r.alpha);
            EXPECT_NE(r.s->flags & SDL_RLEACCELOK, 0u);
        }
    }
    // The top-left keys are real colours, not black: the key was read, not assumed.
    EXPECT_NE(img_logo->format->colorkey, 0u);
    EXPECT_NE(img_gun->format->colorkey, img_logo->format->colorkey);
}

TEST_F(Resources, CreatedSheetsAreScreenSizedAndBlack) {
    for (SDL_Surface* s : {img_black, background}) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, screen->w);
        EXPECT_EQ(s->h, screen->h);
        SDL_LockSurface(s);
        bool all_zero = true;
        for (int y = 0; y < s->h && all_zero; y++) {
            const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
            for (int x = 0; x < s->w * 2; x++) all_zero = all_zero && row[x] == 0;
        }
        SDL_UnlockSurface(s);
        EXPECT_TRUE(all_zero);
    }
}

TEST_F(Resources, MenuAndChartShareTheirFontRecords) {
    EXPECT_EQ(ft_menu, ft_chart);
    EXPECT_EQ(ft_menu_highlight, ft_chart_highlight);
    // ft_main comes from the same file but is a record of its own.
    EXPECT_NE(ft_main, ft_chart);
    EXPECT_NE(ft_main->surface, ft_chart->surface);
    EXPECT_NE(ft_chart, ft_chart_highlight);
    struct Row {
        const char* name;
        BitmapFont* f;
        int height;
    } rows[] = {{"main", ft_main, fixture::FONT_HEIGHT},   {"chart", ft_chart, fixture::FONT_HEIGHT},
                {"highlight", ft_chart_highlight, fixture::FONT_HEIGHT}, {"help", ft_help, 14},
                {"copyright", ft_copyright, fixture::FONT_HEIGHT}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(r.f, nullptr);
        EXPECT_EQ(r.f->height, r.height);
        // Prepared: the width of "!" is the fixture's first glyph body.
        EXPECT_EQ(TextWidth2(r.f, "!"), fixture::glyph_width('!'));
    }
}

TEST_F(Resources, EveryGlobalIsSet) {
    for (Mix_Chunk* c : {wav_expl1, wav_expl2, wav_expl3, wav_autocannon, wav_gunfire, wav_scream1,
                         wav_scream2, wav_click, wav_highlight})
        EXPECT_NE(c, nullptr);
    EXPECT_EQ(cursor_x_offset, 0);
}

TEST_F(Resources, TheCursorIsInvisible) {
    SKIP_UNLESS_CLASSIC_SDL(
        "a cursor from the dummy video driver, which has none in SDL 2 (the Xvfb runs cover the game's own)");
    ASSERT_NE(cr_empty, nullptr);
    EXPECT_EQ(cr_empty->area.w, 16);
    EXPECT_EQ(cr_empty->area.h, 16);
    EXPECT_EQ(cr_empty->hot_x, 8);
    EXPECT_EQ(cr_empty->hot_y, 8);
    for (int i = 0; i < DATA_CURSOR_BYTES; i++) {
        EXPECT_EQ(cr_empty->data[i], 0) << "data byte " << i;
        EXPECT_EQ(cr_empty->mask[i], 0) << "mask byte " << i;
    }
}

// The picture-to-bits conversion on a picture that is not blank: which
// character sets which bit, and in which byte.
TEST(CursorBits, PictureCharactersBecomeDataAndMaskBits) {
    std::string picture(DATA_CURSOR_PICTURE_SIZE, ' ');
    struct Row {
        int row, col;
        char c;
    } marks[] = {
        {0, 0, 'b'},    // byte 0, bit 7: black
        {0, 7, 'w'},    // byte 0, bit 0: white
        {0, 8, 'x'},    // byte 1: anything else is transparent
        {0, 9, 'B'},    // upper case is not black
        {7, 12, 'b'},   // byte 15, bit 3
        {15, 15, 'w'},  // byte 31, bit 0
    };
    for (const Row& m : marks) picture[m.row * 16 + m.col] = m.c;
    Uint8 data[DATA_CURSOR_BYTES], mask[DATA_CURSOR_BYTES];
    memset(data, 0xAA, sizeof data);
    memset(mask, 0xAA, sizeof mask);
    data_cursor_bits(picture.c_str(), data, mask);
    std::vector<int> want_data(DATA_CURSOR_BYTES, 0), want_mask(DATA_CURSOR_BYTES, 0);
    want_data[0] = 0x80;
    want_mask[0] = 0x81;
    want_data[15] = 0x08;
    want_mask[15] = 0x08;
    want_mask[31] = 0x01;
    for (int i = 0; i < DATA_CURSOR_BYTES; i++) {
        EXPECT_EQ(data[i], want_data[i]) << "data byte " << i;
        EXPECT_EQ(mask[i], want_mask[i]) << "mask byte " << i;
    }

    // A blank picture clears whatever the buffers held.
    data_cursor_bits(std::string(DATA_CURSOR_PICTURE_SIZE, ' ').c_str(), data, mask);
    for (int i = 0; i < DATA_CURSOR_BYTES; i++) {
        EXPECT_EQ(data[i], 0);
        EXPECT_EQ(mask[i], 0);
    }
}

std::vector<Mix_Chunk*> played;
void record(Mix_Chunk* c) { played.push_back(c); }

TEST_F(Resources, PlaysOnlyWhileAudioIsOnAndOnlyRealSamples) {
    data_play_hook = record;
    struct Row {
        int audio;
        Mix_Chunk* chunk;
        bool plays;
    } rows[] = {{1, wav_click, true}, {0, wav_click, false}, {1, nullptr, false}, {0, nullptr, false}};
    const int saved = audio_on;
    for (const Row& r : rows) {
        played.clear();
        audio_on = r.audio;
        data_play(r.chunk);
        EXPECT_EQ(played, r.plays ? std::vector<Mix_Chunk*>{r.chunk} : std::vector<Mix_Chunk*>{})
            << "audio_on " << r.audio << ", chunk " << r.chunk;
    }
    audio_on = saved;
    data_play_hook = nullptr;
}

TEST_F(Resources, ReleaseClearsEveryGlobalAndCanRunTwice) {
    data_delete();
    for (SDL_Surface* s : {img_ground, img_particles, img_crater, img_small_crater, img_units, img_trees,
                           img_shots, img_ammo, img_logo, img_icons, img_black, background, img_cursors,
                           img_gun})
        EXPECT_EQ(s, nullptr);
    for (BitmapFont* f : {ft_main, ft_chart, ft_chart_highlight, ft_help, ft_copyright}) EXPECT_EQ(f, nullptr);
    for (Mix_Chunk* c : {wav_expl1, wav_expl2, wav_expl3, wav_autocannon, wav_gunfire, wav_scream1,
                         wav_scream2, wav_click, wav_highlight})
        EXPECT_EQ(c, nullptr);
    EXPECT_EQ(cr_empty, nullptr);
    data_delete();
}

// The shots' shadows are drawn through a second surface on the shot
// sheet's pixels, which the battlefield hands to data_on_delete: the
// release frees it, and before the sheet, whose pixels it would otherwise
// outlive.
TEST(ResourceRelease, TheShadowsViewGoesBeforeTheSheetItShows) {
    test_support::open_display();
    const std::string dir = files::temp_dir("data-release");
    fixture::write_data_dir(dir);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    data_load();
    SDL_Surface* target = SDL_CreateRGBSurface(SDL_SWSURFACE, 64, 64, 16, 0xF800, 0x07E0, 0x001F, 0);
    ASSERT_NE(target, nullptr);
    const Vector start{20, 60, 100}, aim{40, 40, 0};
    shot_create(SHOT_SMALL, nullptr, 0, 0, 4, 4, &start, &aim, 60.0, 0.5);
    shots_draw(target, 0, 0);
    shots_clear();
    SDL_FreeSurface(target);

    SDL_Surface* const sheet = img_shots;
    void* const pixels = sheet->pixels;
    freed::surfaces.clear();
    freed::recording = true;
    data_delete();
    freed::recording = false;
    const auto& all = freed::surfaces;
    const auto sheet_at =
        std::find_if(all.begin(), all.end(), [&](const freed::Surface& f) { return f.surface == sheet; });
    const auto view_at = std::find_if(all.begin(), all.end(), [&](const freed::Surface& f) {
        return f.surface != sheet && f.pixels == pixels;
    });
    ASSERT_NE(sheet_at, all.end()) << "the sheet was not freed";
    ASSERT_NE(view_at, all.end()) << "the shadows' view was not freed";
    EXPECT_LT(view_at - all.begin(), sheet_at - all.begin()) << "the view outlived the sheet";
    fixture::remove_tree(dir);
}

}  // namespace
