// The game shell: globals, start-up, the exit handler and the frame loop.
#include "kestrin.h"

SDL_Surface* screen = nullptr;
Menu main_menu, pause_menu;
int state = STATE_MENU;
int audio_on = 1;
int audio_freq = 22050;
int audio_format = 0x8010;  // AUDIO_S16LSB
int audio_channels = 2;
Vector gun_base = {20.0, 240.0, 0.0};
Vector gun_img_offset = {-9.0, -20.0, 0.0};
int player_score = 0;
int player_ammo = 0;
char player_name[20] = "Tarlock";
int game_end = 0;
int timer_blink_delay = 0;
int timer_visible = 1;
