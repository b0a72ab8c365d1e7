// The start and end of a game: fresh field and clock; result, name entry
// and chart save.
#pragma once
#include <SDL.h>

void game_init();
void game_finalize(int show_result);
// What game_finalize(1) does last, for an end that cannot wait for it (the
// display lost): from the time-up until the chart is saved, a good result is
// signed with player_name as it stands and the chart saved; at any other
// time, and a second time, nothing.
void game_save_pending_result();
void wait_for_input();
// Drops every event; the platform layer has recorded a quit among them.
int all_filter(const SDL_Event* event);
