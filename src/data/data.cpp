// Resources: every image, font and sound is loaded once by data_load and
// released by data_delete, which the shell registers with atexit before the
// load, so a load that dies half-way still releases what it got.
#include "data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <vector>

#include "../gp2x_joystick/gp2x_joystick.h"
#include "../main/kestrin.h"
#include "data_headers.h"

SDL_Surface *img_ground = nullptr, *img_particles = nullptr, *img_crater = nullptr,
            *img_small_crater = nullptr, *img_units = nullptr, *img_trees = nullptr,
            *img_shots = nullptr, *img_ammo = nullptr, *img_logo = nullptr, *img_icons = nullptr,
            *img_black = nullptr, *background = nullptr, *img_cursors = nullptr,
            *img_gun = nullptr;

int ammo_w = 0, ammo_h = 0;
int cursor_w = 0;
int gun_w = 0, gun_h = 0;
int cursor_x_offset = 0;

BitmapFont *ft_main = nullptr, *ft_chart = nullptr, *ft_chart_highlight = nullptr,
           *ft_help = nullptr, *ft_copyright = nullptr;
BitmapFont *ft_menu = nullptr, *ft_menu_highlight = nullptr;

Mix_Chunk *wav_expl1 = nullptr, *wav_expl2 = nullptr, *wav_expl3 = nullptr,
          *wav_autocannon = nullptr, *wav_gunfire = nullptr, *wav_scream1 = nullptr,
          *wav_scream2 = nullptr, *wav_click = nullptr, *wav_highlight = nullptr;

SDL_Cursor* cr_empty = nullptr;

void (*data_play_hook)(Mix_Chunk* chunk) = nullptr;

namespace {

// In load order; data_delete frees them in the same order.
struct SoundFile {
    Mix_Chunk** chunk;
    const char* file;
};
constexpr SoundFile SOUND_FILES[] = {
    {&wav_expl1, "expl1.wav"},
    {&wav_expl2, "expl2.wav"},
    {&wav_expl3, "expl3.wav"},
    {&wav_autocannon, "autocannon.wav"},
    {&wav_gunfire, "gunfire.wav"},
    {&wav_scream1, "scream1.wav"},
    {&wav_scream2, "scream2.wav"},
    {&wav_click, "click.wav"},
    {&wav_highlight, "highlight.wav"},
};

// Chosen once per load: every file comes from the same directory.
std::string load_dir = ".";

// What others made from the pictures, let go of first by data_delete.
std::vector<void (*)()> releases;

// Only ever increase: data_delete reports how far a load got.
int image_count = 0;
int font_count = 0;
int sound_count = 0;

// The progress text goes out before the risky call, so a crash inside SDL
// still shows which file it was working on.
void print_progress(const char* text) {
    fputs(text, stdout);
    fflush(stdout);
}

[[noreturn]] void fail_with(const char* reason) {
    printf("%s\n", reason);
    fflush(stdout);
    exit(1);
}

[[noreturn]] void fail_with_sdl_error() {
    fail_with(SDL_GetError());
}

std::string data_path(const char* subdir, const char* name) {
    return load_dir + "/" + subdir + "/" + name;
}

[[noreturn]] void fail_not_a_file(const struct stat& st) {
    fail_with(S_ISDIR(st.st_mode) ? strerror(EISDIR) : "not a regular file");
}

// Prints the file's progress line and opens it; the caller's loader closes
// it. Only a regular file is read: a FIFO in a data file's place would hold
// the start-up for ever and a device would feed it anything, so nothing
// else is even opened, and the open itself never waits.
SDL_RWops* open_resource(const char* subdir, const char* name) {
    std::string path = data_path(subdir, name);
    print_progress(("loading " + path + " ... ").c_str());
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        // SDL's own words for a file it cannot open, as the line always read.
        SDL_SetError("Couldn't open %s", path.c_str());
        fail_with_sdl_error();
    }
    if (!S_ISREG(st.st_mode)) fail_not_a_file(st);
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fail_with(strerror(errno));
    // Whatever took the file's place between the two looks.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        fail_not_a_file(st);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        const int err = errno;
        close(fd);
        fail_with(strerror(err));
    }
    SDL_RWops* rw = SDL_RWFromFP(file, 1);
    if (!rw) {
        fclose(file);
        fail_with_sdl_error();
    }
    return rw;
}

// The first bytes of an opened file, for the header checks; the stream is
// then rewound for SDL's loader.
size_t read_head(SDL_RWops* rw, Uint8* head, size_t cap) {
    size_t n = 0;
    while (n < cap) {
        const int got = SDL_RWread(rw, head + n, 1, static_cast<int>(cap - n));
        if (got <= 0) break;
        n += static_cast<size_t>(got);
    }
    if (SDL_RWseek(rw, 0, RW_SEEK_SET) != 0) {
        SDL_RWclose(rw);
        fail_with_sdl_error();
    }
    return n;
}

void refuse_on_fault(SDL_RWops* rw, const std::string& fault) {
    if (fault.empty()) return;
    SDL_RWclose(rw);
    fail_with(fault.c_str());
}

// By the table's row, not by name: no picture can miss its size check.
SDL_Surface* load_image(DataImage which) {
    const DataImageNeed& need = data_image_needs[which];
    const char* name = need.file;
    SDL_RWops* rw = open_resource("gfx", name);
    Uint8 head[DATA_BMP_HEAD_BYTES];
    refuse_on_fault(rw, data_bmp_fault(head, read_head(rw, head, sizeof head), need));
    SDL_Surface* raw = SDL_LoadBMP_RW(rw, 1);
    if (!raw) fail_with_sdl_error();
    // Whatever the header said, the frames are cut from this surface.
    const std::string fault = data_image_size_fault(raw->w, raw->h, need);
    if (!fault.empty()) {
        SDL_FreeSurface(raw);
        fail_with(fault.c_str());
    }
    SDL_Surface* converted = SDL_DisplayFormat(raw);
    SDL_FreeSurface(raw);
    if (!converted) fail_with_sdl_error();
    image_count++;
    print_progress("ok\n");
    return converted;
}

SDL_Surface* create_image(int w, int h) {
    char text[64];
    snprintf(text, sizeof text, "creating %ix%i bitmap ... ", w, h);
    print_progress(text);
    const SDL_PixelFormat* fmt = screen->format;
    SDL_Surface* s = SDL_CreateRGBSurface(0, w, h, fmt->BitsPerPixel, fmt->Rmask, fmt->Gmask,
                                          fmt->Bmask, fmt->Amask);
    if (!s) fail_with_sdl_error();
    image_count++;
    print_progress("ok\n");
    return s;
}

void key_black(SDL_Surface* s) { SDL_SetColorKey(s, SDL_SRCCOLORKEY, 0); }

void key_top_left(SDL_Surface* s) {
    SDL_LockSurface(s);
    Uint16 key = *static_cast<const Uint16*>(s->pixels);
    SDL_UnlockSurface(s);
    SDL_SetColorKey(s, SDL_SRCCOLORKEY, key);
}

BitmapFont* load_font(DataImage which) {
    BitmapFont* font = static_cast<BitmapFont*>(calloc(1, sizeof(BitmapFont)));
    if (!font) {
        printf("out of memory\n");
        fflush(stdout);
        exit(1);
    }
    font->surface = load_image(which);
    PrepareFont2(font);
    font_count++;
    return font;
}

Mix_Chunk* load_sound(const char* name) {
    SDL_RWops* rw = open_resource("sounds", name);
    // Room for the chunks that may come before the format chunk.
    static Uint8 head[65536];
    refuse_on_fault(rw, data_wav_fault(head, read_head(rw, head, sizeof head)));
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    if (!chunk) fail_with_sdl_error();
    sound_count++;
    print_progress("ok\n");
    return chunk;
}

void free_image(SDL_Surface** s) {
    if (!*s) return;
    SDL_FreeSurface(*s);
    *s = nullptr;
}

void free_font(BitmapFont** font) {
    if (!*font) return;
    free_image(&(*font)->surface);
    free(*font);
    *font = nullptr;
}

void free_sound(Mix_Chunk** chunk) {
    if (!*chunk) return;
    Mix_FreeChunk(*chunk);
    *chunk = nullptr;
}

// Invisible: the shell draws its own crosshair.
constexpr char EMPTY_CURSOR_PICTURE[] =
    "                "
    "                "
    "                "
    "                "
    "                "
    "                "
    "                "
    "                "
    "                "
    "                "
    "                "
    "                "
    "                "
    "                "
    "                "
    "                ";
static_assert(sizeof EMPTY_CURSOR_PICTURE == DATA_CURSOR_PICTURE_SIZE + 1,
              "a cursor picture is 16 rows of 16 characters");

}  // namespace

void data_cursor_bits(const char* picture, Uint8 data[DATA_CURSOR_BYTES],
                      Uint8 mask[DATA_CURSOR_BYTES]) {
    for (int b = 0; b < DATA_CURSOR_BYTES; b++) {
        data[b] = 0;
        mask[b] = 0;
        for (int j = 0; j < 8; j++) {
            const Uint8 bit = static_cast<Uint8>(0x80 >> j);
            const char c = picture[8 * b + j];
            if (c == 'b') {
                data[b] |= bit;
                mask[b] |= bit;
            } else if (c == 'w') {
                mask[b] |= bit;
            }
        }
    }
}

bool data_dir_holds_all(const std::string& dir) {
    struct stat st;
    for (int i = 0; i < DATA_IMAGE_FILES; i++)
        if (stat((dir + "/gfx/" + data_image_needs[i].file).c_str(), &st) != 0) return false;
    for (const SoundFile& s : SOUND_FILES)
        if (stat((dir + "/sounds/" + s.file).c_str(), &st) != 0) return false;
    return true;
}

void data_load() {
    load_dir = gp2x_data_dir();
    img_ground = load_image(DATA_IMG_GROUND);
    img_particles = load_image(DATA_IMG_PARTICLES);
    key_black(img_particles);
    img_crater = load_image(DATA_IMG_CRATER);
    key_black(img_crater);
    SDL_SetAlpha(img_crater, SDL_SRCALPHA | SDL_RLEACCEL, 196);
    img_small_crater = load_image(DATA_IMG_SMALL_CRATER);
    key_black(img_small_crater);
    SDL_SetAlpha(img_small_crater, SDL_SRCALPHA | SDL_RLEACCEL, 196);
    img_units = load_image(DATA_IMG_UNITS);
    key_black(img_units);
    img_trees = load_image(DATA_IMG_TREES);
    key_black(img_trees);
    img_shots = load_image(DATA_IMG_SHOTS);
    key_black(img_shots);
    img_ammo = load_image(DATA_IMG_AMMO);
    key_black(img_ammo);
    ammo_w = img_ammo->w;
    ammo_h = img_ammo->h / 6;
    img_logo = load_image(DATA_IMG_LOGO);
    key_top_left(img_logo);
    img_icons = load_image(DATA_IMG_ICONS);
    img_black = create_image(screen->w, screen->h);
    SDL_SetAlpha(img_black, SDL_SRCALPHA | SDL_RLEACCEL, 128);
    background = create_image(screen->w, screen->h);
    img_cursors = load_image(DATA_IMG_CURSORS);
    key_black(img_cursors);
    cursor_w = img_cursors->w / 4;
    img_gun = load_image(DATA_IMG_GUN);
    key_top_left(img_gun);
    gun_w = img_gun->w / 9;
    gun_h = img_gun->h;

    ft_main = load_font(DATA_FT_RED);
    ft_chart = load_font(DATA_FT_RED);
    ft_chart_highlight = load_font(DATA_FT_YELLOW);
    ft_help = load_font(DATA_FT_RED14);
    ft_copyright = load_font(DATA_FT_NEON);
    ft_menu = ft_chart;
    ft_menu_highlight = ft_chart_highlight;

    for (const SoundFile& s : SOUND_FILES) *s.chunk = load_sound(s.file);

    Uint8 data[DATA_CURSOR_BYTES];
    Uint8 mask[DATA_CURSOR_BYTES];
    data_cursor_bits(EMPTY_CURSOR_PICTURE, data, mask);
    cr_empty = SDL_CreateCursor(data, mask, 16, 16, 8, 8);
}

void data_on_delete(void (*release)()) {
    for (void (*r)() : releases)
        if (r == release) return;
    releases.push_back(release);
}

void data_delete() {
    for (void (*release)() : releases) release();
    free_image(&img_particles);
    free_image(&img_ground);
    free_image(&img_crater);
    free_image(&img_small_crater);
    free_image(&img_units);
    free_image(&img_trees);
    free_image(&img_shots);
    free_image(&img_ammo);
    free_image(&img_logo);
    free_image(&img_icons);
    free_image(&img_black);
    free_image(&background);
    free_image(&img_cursors);
    free_image(&img_gun);
    printf("%i images deleted\n", image_count);

    free_font(&ft_main);
    free_font(&ft_chart);
    free_font(&ft_chart_highlight);
    free_font(&ft_help);
    free_font(&ft_copyright);
    printf("%i fonts deleted\n", font_count);

    for (const SoundFile& s : SOUND_FILES) free_sound(s.chunk);
    printf("%i sounds deleted\n", sound_count);
    fflush(stdout);

    if (cr_empty) {
        SDL_FreeCursor(cr_empty);
        cr_empty = nullptr;
    }
}

void data_play(Mix_Chunk* chunk) {
    if (!audio_on || !chunk) return;
    if (data_play_hook) data_play_hook(chunk);
    Mix_PlayChannelTimed(-1, chunk, 0, -1);
}
