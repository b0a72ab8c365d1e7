// The generated fonts: their strip format (95 marker runs, black transparent,
// no glyph pixel that the 16-bit display turns black) and the layouts they
// serve, measured with the real files from the data directory.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "support.h"
#include "text/bfont.h"

namespace {

constexpr int GLYPHS = 94;  // '!' to '~'

SDL_Surface* load_raw(const char* file) {
    const std::string path = std::string(KESTRIN_DATA_DIR) + "/gfx/" + file;
    return SDL_LoadBMP(path.c_str());
}

struct Font {
    BitmapFont font{};
    ~Font() {
        if (font.surface) SDL_FreeSurface(font.surface);
    }
};

// Loaded as the resource module does: the file converted to the display format.
std::unique_ptr<Font> load(const char* file) {
    test_support::open_display(false);
    SDL_Surface* raw = load_raw(file);
    if (!raw) return nullptr;
    auto f = std::make_unique<Font>();
    f->font.surface = SDL_DisplayFormat(raw);
    SDL_FreeSurface(raw);
    if (!f->font.surface) return nullptr;
    PrepareFont2(&f->font);
    return f;
}

void rgb_at(SDL_Surface* s, int x, int y, Uint8* r, Uint8* g, Uint8* b) {
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    Uint32 v = 0;
    for (int i = 0; i < s->format->BytesPerPixel; ++i) v |= static_cast<Uint32>(p[i]) << (8 * i);
    SDL_GetRGB(v, s->format, r, g, b);
}

Uint32 pixel_at(SDL_Surface* s, int x, int y) {
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    Uint32 v = 0;
    for (int i = 0; i < s->format->BytesPerPixel; ++i) v |= static_cast<Uint32>(p[i]) << (8 * i);
    return v;
}

const char* const FILES[] = {"ft_red.bmp", "ft_yellow.bmp", "ft_red14.bmp", "ft_neon.bmp"};

TEST(GeneratedFonts, StripsFollowTheMarkerRowFormat) {
    for (const char* file : FILES) {
        SCOPED_TRACE(file);
        SDL_Surface* raw = load_raw(file);
        ASSERT_NE(raw, nullptr) << SDL_GetError();
        ASSERT_EQ(raw->format->BytesPerPixel, 3);
        Uint8 r, g, b;
        rgb_at(raw, 0, raw->h - 1, &r, &g, &b);
        EXPECT_EQ(r + g + b, 0) << "the bottom-left pixel is the transparent black";
        for (int x = 0; x < raw->w; ++x) {
            rgb_at(raw, x, 0, &r, &g, &b);
            const bool marker = r == 255 && g == 0 && b == 255;
            ASSERT_TRUE(marker || r + g + b == 0) << "marker row, column " << x;
            for (int y = 1; y < raw->h; ++y) {
                rgb_at(raw, x, y, &r, &g, &b);
                if (r + g + b == 0) continue;
                // Under a marker run the neighbouring glyphs are cut; it stays clear.
                ASSERT_FALSE(marker) << "glyph pixel under a marker at " << x << "," << y;
                // The display keeps 5, 6 and 5 bits: a glyph pixel must not end up 0.
                ASSERT_TRUE((r >> 3) | (g >> 2) | (b >> 3)) << "turns black at " << x << "," << y;
            }
        }
        SDL_FreeSurface(raw);

        auto f = load(file);
        ASSERT_NE(f, nullptr) << SDL_GetError();
        const BitmapFont& font = f->font;
        EXPECT_EQ(font.surface->format->colorkey, 0u);
        EXPECT_GT(font.glyph_pos[2 * GLYPHS], 0) << "run 95 closes '~'";
        for (int i = 2 * GLYPHS + 2; i < 512; ++i) ASSERT_EQ(font.glyph_pos[i], 0) << "no run beyond 95";
        for (int k = 0; k < GLYPHS; ++k) {
            const int from = font.glyph_pos[2 * k + 1], to = font.glyph_pos[2 * k + 2];
            ASSERT_LT(from, to) << "body of '" << char(33 + k) << "'";
            bool ink = false;
            for (int x = from; x < to && !ink; ++x)
                for (int y = 1; y < font.height && !ink; ++y) ink = pixel_at(font.surface, x, y) != 0;
            EXPECT_TRUE(ink) << "'" << char(33 + k) << "' draws something";
        }
    }
}

TEST(GeneratedFonts, HighlightKeepsTheGameFontsMetrics) {
    auto red = load("ft_red.bmp");
    auto yellow = load("ft_yellow.bmp");
    ASSERT_TRUE(red && yellow);
    EXPECT_EQ(red->font.height, yellow->font.height);
    EXPECT_TRUE(std::equal(std::begin(red->font.glyph_pos), std::end(red->font.glyph_pos),
                           std::begin(yellow->font.glyph_pos)));
}

// Columns that drawing `text` at x changes on a cleared screen: [first, last].
std::pair<int, int> drawn_columns(BitmapFont* font, int x, int y, const char* text) {
    SDL_Surface* screen = test_support::open_display(false);
    SDL_FillRect(screen, nullptr, 0x1234);
    PutString2(screen, font, x, y, text);
    int first = screen->w, last = -1;
    for (int yy = 0; yy < screen->h; ++yy)
        for (int xx = 0; xx < screen->w; ++xx)
            if (pixel_at(screen, xx, yy) != 0x1234) {
                first = std::min(first, xx);
                last = std::max(last, xx);
            }
    return {first, last};
}

TEST(GeneratedFonts, ChartRowsHoldAnyNameBesideTheScore) {
    for (const char* file : {"ft_red.bmp", "ft_yellow.bmp"}) {
        SCOPED_TRACE(file);
        auto f = load(file);
        ASSERT_TRUE(f);
        BitmapFont* font = &f->font;
        // Rows 30 px apart (menu entries 40): one row's glyphs end above the next.
        EXPECT_LE(font->height - 1, 30);
        // The widest name of 18 characters, from x 100; the widest "%6i"
        // score, ending at x 540.
        int widest = 0;
        char widest_char = '!';
        for (int c = 33; c < 127; ++c) {
            const char s[2] = {static_cast<char>(c), 0};
            if (TextWidth2(font, s) > widest) {
                widest = TextWidth2(font, s);
                widest_char = static_cast<char>(c);
            }
        }
        const std::string name(18, widest_char);
        for (int score : {999999, -99999, 888888}) {
            char buf[8];
            snprintf(buf, sizeof buf, "%6i", score);
            const int score_x = 540 - TextWidth2(font, buf);
            const auto name_cols = drawn_columns(font, 100, 110, name.c_str());
            const auto score_cols = drawn_columns(font, score_x, 110, buf);
            EXPECT_EQ(name_cols.first, 100);
            EXPECT_LT(name_cols.second, score_cols.first) << "name and score " << buf << " overlap";
            EXPECT_LT(score_cols.second, 540);
        }
    }
}

TEST(GeneratedFonts, BriefingLinesFitTheirRowsAndTheScreen) {
    auto f = load("ft_red14.bmp");
    ASSERT_TRUE(f);
    EXPECT_LE(f->font.height - 1, 20) << "lines are 20 px apart";
    const char* longest = "large grenade. (costs 6 rounds, 0.5 secs fire rate)";
    EXPECT_LT(70 + TextWidth2(&f->font, longest), 630);
    EXPECT_LT(drawn_columns(&f->font, 70, 240, longest).second, 630);
}

TEST(GeneratedFonts, CreditLineEndsAboveTheBottomEdge) {
    auto f = load("ft_neon.bmp");
    ASSERT_TRUE(f);
    // Row 454 receives glyph row 1; the last glyph row lands on 454 + height - 2.
    EXPECT_LE(454 + f->font.height - 2, 479);
}

}  // namespace
