// The high-score chart: ten best results, read from and written to a text
// file in the user's home, ranked, extended and drawn on the chart screen,
// which also says when the run's results could not be saved.
#pragma once
#include <SDL.h>

struct ChartEntry {
    char name[20];
    int score;
    int is_new;
};

constexpr int CHART_SIZE = 10;

// Entries 0..9 in rank order; entry 10 is the insertion slot.
extern ChartEntry chart_entries[CHART_SIZE + 1];

void chart_load();
void chart_save();
// Saves again if a save has failed since the run's last result, so that a
// result shown on the chart screen is not lost by quitting; called at quit.
void chart_save_unsaved();
void chart_add_entry(const char* name, int score);
int chart_get_rank(int score);
void chart_draw(SDL_Surface* target);
