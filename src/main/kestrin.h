// The game shell: its globals, start-up and exit handler, and the frame loop.
// kestrin_main is the whole program; the executable's main only calls it.
#pragma once
#include <SDL.h>
#include "../battlefield/vector.h"
#include "../text/menu.h"

enum { STATE_MENU = 0, STATE_HELP = 1, STATE_CHART = 2, STATE_GAME = 3, STATE_PAUSE = 4 };

extern SDL_Surface* screen;
extern Menu main_menu, pause_menu;
extern int state;           // changed only by the shell
extern int audio_on;        // toggled by the frame loop; read by everything that plays a sound
extern int audio_freq, audio_format, audio_channels;
extern Vector gun_base, gun_img_offset;
extern int player_score;    // reset by game_init, changed by the gun and the units
extern int player_ammo;     // reset by game_init, changed by the gun
extern char player_name[20];
extern int game_end;        // time() second at which the current game ends
extern int timer_blink_delay, timer_visible;

int kestrin_main(int argc, char** argv);
void Terminate();
void main_loop();
