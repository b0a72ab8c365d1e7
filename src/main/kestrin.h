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
// The signals the game sets itself, first thing in kestrin_main: a hang-up
// (the terminal closed) quits the way SIGTERM does; a stdout that nobody
// reads any more and a full disk fail their writes instead of killing the
// game. give_back_signals restores what the game found, for the console's
// menu that Terminate starts in its place.
void take_signals();
void give_back_signals();
void main_loop();
void build_menus();  // main_menu and pause_menu; needs the fonts

// The frame loop's own variables, in one record so that a test can run the
// loop one frame at a time: main_loop is main_loop_begin, main_loop_frame
// until it returns 0, then main_loop_end.
struct LoopState {
    int cursor_x, cursor_y;  // the pointer; kept within +-CURSOR_LIMIT
    int input_delay;         // ms during which input is not acted on
    int reload_held;
    int quit;
    int frames;
    Uint32 start_ticks, last_ticks;
};

// The pointer is not limited to the screen, but it stops this far out so
// that no position arithmetic can overflow.
constexpr int CURSOR_LIMIT = 1 << 29;

void main_loop_begin(LoopState* loop);
int main_loop_frame(LoopState* loop);  // one frame; 0 once the player has quit
void main_loop_end(LoopState* loop);

// Test seam: when set, the frame loop takes its ticks from here instead of
// SDL_GetTicks (fades and waits keep the real clock).
extern Uint32 (*loop_ticks_hook)();
// Test seam: the program Terminate starts in the game's place, the
// console's menu "/usr/gp2x/gp2xmenu".
extern const char* console_menu;
