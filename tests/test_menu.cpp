// The menu widget against a fixture font whose glyph widths are known, so
// every box is computed here independently: layout of the title menu, the
// half-open hit boxes, the cut label, the limit of ten, the sounds a pointer
// walk plays (seen through data_play_hook), and the highlight font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"
#include "test_data_fixture.h"
#include "text/menu.h"

namespace {

Uint8 silence[64];
Mix_Chunk highlight_chunk = {0, silence, sizeof silence, 0};
Mix_Chunk click_chunk = {0, silence, sizeof silence, 0};

std::vector<Mix_Chunk*> played;
void record(Mix_Chunk* c) { played.push_back(c); }

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::open_display();
        normal = fixture::font(255, 0, 0);
        lit = fixture::font(255, 255, 0);
        ft_menu = normal;
        ft_menu_highlight = lit;
        wav_highlight = &highlight_chunk;
        wav_click = &click_chunk;
        data_play_hook = record;
        audio_on = 1;
        played.clear();
    }
    void TearDown() override {
        ft_menu = ft_menu_highlight = nullptr;
        wav_highlight = wav_click = nullptr;
        data_play_hook = nullptr;
        audio_on = 1;
        fixture::free_font(normal);
        fixture::free_font(lit);
    }
    void title_menu(Menu* m) {
        menu_init(m, 230, 40);
        menu_add_entry(m, "Enter Shooting Range", 101);
        menu_add_entry(m, "Receive Briefing", 102);
        menu_add_entry(m, "Topgunners", 103);
        menu_add_entry(m, "", 0);
        menu_add_entry(m, "Quit", 104);
    }
    BitmapFont* normal = nullptr;
    BitmapFont* lit = nullptr;
};

TEST_F(MenuTest, TitleMenuLayout) {
    Menu m;
    title_menu(&m);
    struct Row {
        const char* text;  // as stored
        int row;
        int id;
    } rows[] = {
        {"Enter Shooting Range", 230, 101}, {"Receive Briefing", 270, 102}, {"Topgunners", 310, 103},
        {"", 350, 0},                      {"Quit", 390, 104},
    };
    ASSERT_EQ(m.count, 5);
    EXPECT_EQ(m.highlighted, -1);
    for (int i = 0; i < 5; i++) {
        const Row& r = rows[i];
        const MenuEntry& e = m.entries[i];
        SCOPED_TRACE(r.text);
        EXPECT_STREQ(e.text, r.text);
        const int w = fixture::text_width(r.text);
        EXPECT_EQ(e.w, w);
        EXPECT_EQ(e.x, (640 - w) / 2);
        EXPECT_EQ(e.h, fixture::FONT_HEIGHT);
        EXPECT_EQ(e.id, r.id);
        EXPECT_EQ(m.y + i * m.spacing, r.row);
    }
}

// A label longer than an entry holds is cut, and the cut label is what is
// measured and centred.
TEST_F(MenuTest, OverlongLabelIsCutAndCentredAsCut) {
    Menu m;
    menu_init(&m, 230, 40);
    const std::string label(MENU_LABEL_MAX + 5, 'W');
    const std::string cut(MENU_LABEL_MAX, 'W');
    menu_add_entry(&m, label.c_str(), 7);
    const MenuEntry& e = m.entries[0];
    EXPECT_EQ(std::string(e.text), cut);
    EXPECT_EQ(e.w, fixture::text_width(cut.c_str()));
    EXPECT_NE(e.w, fixture::text_width(label.c_str()));
    EXPECT_EQ(e.x, (640 - e.w) / 2);
}

// Each box is half-open: its left column and top row belong to it, the
// column x + w and the row row + h do not. The separator has no box.
TEST_F(MenuTest, HitBoxesAreHalfOpenAndTheSeparatorHasNone) {
    Menu m;
    title_menu(&m);
    const MenuEntry& e = m.entries[1];  // "Receive Briefing", row 270
    const int top = 270, cx = e.x + e.w / 2;
    struct Row {
        const char* where;
        int x, y;
        int highlighted;
    } rows[] = {
        {"left edge", e.x, top + 5, 1},       {"left of it", e.x - 1, top + 5, -1},
        {"last column", e.x + e.w - 1, top + 5, 1}, {"right of it", e.x + e.w, top + 5, -1},
        {"top row", cx, top, 1},              {"above", cx, top - 1, -1},
        {"last row", cx, top + e.h - 1, 1},   {"below", cx, top + e.h, -1},
        {"separator row, centre", 320, 350 + 5, -1},
        {"separator row, its x", m.entries[3].x, 350, -1},
        {"the reset position", -1, -1, -1},
    };
    for (const Row& r : rows) {
        menu_handle_motion(&m, r.x, r.y);
        EXPECT_EQ(m.highlighted, r.highlighted) << r.where;
        EXPECT_EQ(menu_handle_click(&m, r.x, r.y), r.highlighted == -1 ? 0 : 102) << r.where;
    }
}

TEST_F(MenuTest, AnEleventhEntryIsIgnored) {
    Menu m;
    menu_init(&m, 10, 20);
    for (int i = 0; i < 11; i++) menu_add_entry(&m, std::string(1, static_cast<char>('A' + i)).c_str(), i + 1);
    EXPECT_EQ(m.count, 10);
    EXPECT_STREQ(m.entries[9].text, "J");
    EXPECT_EQ(m.y, 10);
    EXPECT_EQ(m.spacing, 20);
    EXPECT_EQ(m.highlighted, -1);
    // Nothing answers at the row an eleventh entry would have had.
    EXPECT_EQ(menu_handle_click(&m, m.entries[9].x, 10 + 10 * 20 + 1), 0);
}

// One pointer walk over the title menu: what each step returns, what it
// leaves highlighted, which samples it plays, with the sound on and off.
TEST_F(MenuTest, PointerWalkPlaysHighlightAndClick) {
    enum Action { MOVE, CLICK };
    Menu m;
    title_menu(&m);
    auto at = [&](int i) { return std::pair<int, int>{m.entries[i].x + 1, 230 + 40 * i + 1}; };
    const std::vector<Mix_Chunk*> none, hl = {&highlight_chunk}, click = {&click_chunk},
                                        both = {&highlight_chunk, &click_chunk};
    struct Step {
        const char* what;
        Action action;
        std::pair<int, int> pos;
        int returns;  // for clicks
        int highlighted;
        const std::vector<Mix_Chunk*>& sounds;
    } steps[] = {
        {"onto entry 0", MOVE, at(0), 0, 0, hl},
        {"still on entry 0", MOVE, {at(0).first + 3, at(0).second}, 0, 0, none},
        {"off into empty space", MOVE, {5, 5}, 0, -1, none},
        {"back onto entry 0", MOVE, at(0), 0, 0, hl},
        {"click the highlighted entry", CLICK, at(0), 101, 0, click},
        {"click an entry not highlighted", CLICK, at(2), 103, 2, both},
        {"straight onto another entry", MOVE, at(4), 0, 4, hl},
        {"click outside", CLICK, {600, 470}, 0, -1, none},
        {"click the separator", CLICK, {320, 351}, 0, -1, none},
        {"reset", MOVE, {-1, -1}, 0, -1, none},
    };
    for (int audio : {1, 0}) {
        audio_on = audio;
        m.highlighted = -1;
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(s.what) + (audio ? ", sound on" : ", sound off"));
            played.clear();
            if (s.action == MOVE) {
                menu_handle_motion(&m, s.pos.first, s.pos.second);
            } else {
                EXPECT_EQ(menu_handle_click(&m, s.pos.first, s.pos.second), s.returns);
            }
            EXPECT_EQ(m.highlighted, s.highlighted);
            EXPECT_EQ(played, audio ? s.sounds : none);
        }
    }
}

TEST_F(MenuTest, OverlappingBoxesTheFirstAddedWins) {
    Menu m;
    menu_init(&m, 100, 4);  // boxes 12 high, 4 apart
    menu_add_entry(&m, "AAAA", 1);
    menu_add_entry(&m, "AAAAAAAAAAAA", 2);
    const MenuEntry &a = m.entries[0], &b = m.entries[1];
    ASSERT_LT(b.x, a.x);
    struct Row {
        const char* where;
        int x, y, id;
    } rows[] = {
        {"inside both", a.x, 105, 1},
        {"only the second, beside the first", b.x, 105, 2},
        {"only the second, below the first", a.x, 100 + 12, 2},
        {"only the first, above the second", a.x, 103, 1},
    };
    for (const Row& r : rows) EXPECT_EQ(menu_handle_click(&m, r.x, r.y), r.id) << r.where;
}

// The highlighted entry is drawn in the highlight font, every other one in
// the normal font, at its own column and row.
TEST_F(MenuTest, DrawUsesTheHighlightFontForTheHighlightedEntryOnly) {
    Menu m;
    title_menu(&m);
    menu_handle_motion(&m, m.entries[2].x, 310);
    ASSERT_EQ(m.highlighted, 2);
    SDL_Surface* target = fixture::surface565(640, 480);
    SDL_FillRect(target, nullptr, 0);
    menu_draw(&m, target);
    const Uint16 red = fixture::rgb565(255, 0, 0), yellow = fixture::rgb565(255, 255, 0);
    for (int i = 0; i < m.count; i++) {
        const MenuEntry& e = m.entries[i];
        const int row = 230 + 40 * i;
        int reds = 0, yellows = 0, outside = 0;
        for (int y = row - 5; y < row + 20; y++)
            for (int x = 0; x < 640; x++) {
                const Uint16 p = fixture::get565(target, x, y);
                if (p == 0) continue;
                const bool inside = x >= e.x && x < e.x + e.w && y >= row && y < row + e.h;
                if (!inside) outside++;
                if (p == red) reds++;
                if (p == yellow) yellows++;
            }
        SCOPED_TRACE(e.text);
        EXPECT_EQ(outside, 0);
        if (e.w == 0) {
            EXPECT_EQ(reds + yellows, 0);
        } else if (i == 2) {
            EXPECT_EQ(reds, 0);
            EXPECT_GT(yellows, 0);
        } else {
            EXPECT_GT(reds, 0);
            EXPECT_EQ(yellows, 0);
        }
    }
    SDL_FreeSurface(target);
}

}  // namespace
