// The menu widget: up to ten centred entries, highlighted under the pointer,
// with a blip on highlight and a click sound. The caller feeds positions.
#pragma once
#include <SDL.h>

constexpr int MENU_ENTRY_LIMIT = 10;
// Long enough for every label of the game: "Enter Shooting Range" is 20.
constexpr int MENU_LABEL_MAX = 31;

struct MenuEntry {
    char text[MENU_LABEL_MAX + 1];
    int x;
    int w;
    int h;
    int id;
};

struct Menu {
    MenuEntry entries[MENU_ENTRY_LIMIT];
    int count;
    int y;
    int spacing;
    int highlighted;
};

void menu_init(Menu* menu, int y, int spacing);
void menu_add_entry(Menu* menu, const char* text, int id);
void menu_draw(Menu* menu, SDL_Surface* target);
void menu_handle_motion(Menu* menu, int x, int y);
int menu_handle_click(Menu* menu, int x, int y);
