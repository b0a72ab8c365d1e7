// Resources: every image, font and sound, loaded once from the data
// directory (gp2x_data_dir: the working directory, or an installed game's
// own) into these globals and released at exit.
#pragma once
#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

#include "../text/bfont.h"

extern SDL_Surface *img_ground, *img_particles, *img_crater, *img_small_crater, *img_units, *img_trees,
    *img_shots, *img_ammo, *img_logo, *img_icons, *img_black, *background, *img_cursors, *img_gun;

extern int ammo_w, ammo_h;  // one clip frame of img_ammo
extern int cursor_w;        // one frame of img_cursors
extern int gun_w, gun_h;    // one frame of img_gun
extern int cursor_x_offset; // source x of the crosshair frame; written by the shell and the gun

extern BitmapFont *ft_main, *ft_chart, *ft_chart_highlight, *ft_help, *ft_copyright;
extern BitmapFont *ft_menu, *ft_menu_highlight;  // borrowed aliases of ft_chart, ft_chart_highlight

extern Mix_Chunk *wav_expl1, *wav_expl2, *wav_expl3, *wav_autocannon, *wav_gunfire, *wav_scream1,
    *wav_scream2, *wav_click, *wav_highlight;

extern SDL_Cursor* cr_empty;

void data_load();
void data_delete();
// For what another module makes from the loaded pictures and must let go
// of before they go (a second surface on a sheet's pixels): data_delete
// calls every release given here, in the order given, before it frees a
// single picture. A release given again is kept once.
void data_on_delete(void (*release)());

// Whether dir holds every file data_load reads, under gfx/ and sounds/,
// whatever each of them turns out to be: a folder that also has a gfx/ or
// sounds/ of its own is not the game's data, one with all of its names is,
// and the loader then says what is wrong with any of them.
bool data_dir_holds_all(const std::string& dir);

// A cursor picture is 16 rows of 16 characters: 'b' black (data and mask
// bit), 'w' white (mask bit only), anything else transparent. Eight
// characters make one byte, the first in the most significant bit.
constexpr int DATA_CURSOR_PICTURE_SIZE = 256;
constexpr int DATA_CURSOR_BYTES = 32;
void data_cursor_bits(const char* picture, Uint8 data[DATA_CURSOR_BYTES], Uint8 mask[DATA_CURSOR_BYTES]);

// Plays a sample once on the first free channel, only while audio_on is set.
void data_play(Mix_Chunk* chunk);
// Test seam: when set, called with every sample data_play would hand the mixer.
extern void (*data_play_hook)(Mix_Chunk* chunk);
