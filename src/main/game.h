// The start and end of a game: fresh field and clock; result, name entry
// and chart save.
#pragma once
#include <SDL.h>

void game_init();
void game_finalize(int show_result);
void wait_for_input();
// Drops every event; a quit among them is still recorded.
int all_filter(const SDL_Event* event);
