// The card's check: the core of the suite as one program without a test
// framework, which the card's toolchain has no C++ library to build. It
// tries the C library's calls the card's old system-call convention changes,
// replays the pinned battles, reads chart files and the game's data, tries
// the console home's folders and its scaler code (on a window and pages of
// its own), prints
// one line per check (the replays with the hashes they gave) and the count,
// and exits 1 when a check failed. The card build runs it under qemu's
// ARMv4T core (make check-gp2x-run); the host suite runs the same program.
// Its audio is SDL's dummy device, which the card's SDL opens without a
// mixing thread: qemu cannot start the card's threads.
#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "chart/chart.h"
#include "data/data.h"
#include "data/data_headers.h"
#include "gp2x_joystick/gp2x_seams.h"
#include "replay_support.h"
#include "support.h"

namespace {

int passed = 0, failed = 0;

void check(bool ok, const std::string& what) {
    printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    (ok ? passed : failed)++;
}

std::string hex(uint64_t v) {
    char text[24];
    snprintf(text, sizeof text, "0x%016" PRIx64, v);
    return text;
}

bool read_file(const std::string& path, std::string* bytes) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[4096];
    size_t n;
    bytes->clear();
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes->append(buf, n);
    fclose(f);
    return true;
}

bool write_file(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

const Uint8* as_bytes(const std::string& s) { return reinterpret_cast<const Uint8*>(s.data()); }

// The calls whose arguments or records the old convention lays out other
// than EABI does: 64-bit offsets in the next two registers (pread, pwrite,
// ftruncate, truncate, lseek), the kernel's packed stat64, the old flock64
// (read back by a child, which sees the parent's lock), syscall() through
// call 113. A layout the kernel reads otherwise gives wrong bytes, not an
// error.
void check_libc() {
    char path[] = "/tmp/kestrin-card-libc.XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        check(false, "libc: a temporary file");
        return;
    }
    char got[4] = {};
    const bool wrote = write(fd, "0123456789", 10) == 10;
    check(wrote && pread(fd, got, 4, 2) == 4 && memcmp(got, "2345", 4) == 0, "libc: pread at an offset");
    check(pwrite(fd, "ab", 2, 7) == 2 && pread(fd, got, 3, 6) == 3 && memcmp(got, "6ab", 3) == 0,
          "libc: pwrite at an offset");
    const off_t far = static_cast<off_t>(5) << 30;
    check(sizeof(off_t) == 8 && lseek(fd, far, SEEK_SET) == far && lseek(fd, 0, SEEK_CUR) == far,
          "libc: a 64-bit seek");

    struct stat st = {};
    const bool cut = ftruncate(fd, 5) == 0 && fstat(fd, &st) == 0;
    check(cut && st.st_size == 5 && S_ISREG(st.st_mode) && (st.st_mode & 0777) == 0600 && st.st_nlink == 1 &&
              st.st_uid == getuid(),
          "libc: ftruncate and fstat");
    st = {};
    check(truncate(path, 3) == 0 && stat(path, &st) == 0 && st.st_size == 3 && S_ISREG(st.st_mode),
          "libc: truncate and stat");

    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 1;
    lock.l_len = 2;
    bool locked = fcntl(fd, F_SETLK, &lock) == 0;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        struct flock seen = {};
        seen.l_type = F_WRLCK;
        seen.l_whence = SEEK_SET;
        const bool ok = fcntl(fd, F_GETLK, &seen) == 0 && seen.l_type == F_WRLCK && seen.l_start == 1 &&
                        seen.l_len == 2 && seen.l_pid == parent;
        _exit(ok ? 0 : 1);
    }
    int status = 1;
    locked = locked && child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0;
    check(locked, "libc: a lock as another process sees it");
    check(syscall(SYS_getpid) == getpid(), "libc: syscall()");
    close(fd);
    unlink(path);
}

// Every battle the replay tests pin, both hashes, on this build's doubles
// (soft float on the card) and this build's SDL blits.
void check_replays() {
    for (const replay::Pinned& p : replay::PINNED) {
        const replay::Result r = replay::run(replay::PINNED_SEED, replay::PINNED_MS, p.frame_ms);
        const std::string frames = "replay in " + std::to_string(p.frame_ms) + " ms frames: ";
        check(r.state == p.state, frames + "state " + hex(r.state) + " (pinned " + hex(p.state) + ")");
        // The picture's hash pins classic SDL's alpha blits; the layer over
        // SDL 2 blends its own way, and only the state must match there.
        if (test_support::classic_sdl())
            check(r.picture == p.picture, frames + "picture " + hex(r.picture) + " (pinned " + hex(p.picture) + ")");
    }
}

// The chart file's reader and writer through this C library's stdio,
// number parsing and file calls, in a home of our own.
void check_chart() {
    char home_template[] = "/tmp/kestrin-card-check.XXXXXX";
    const char* home = mkdtemp(home_template);
    if (!home) {
        check(false, "chart: a temporary home");
        return;
    }
    setenv("HOME", home, 1);
    const std::string file = std::string(home) + "/.kestrin.hscr";
    struct Entry {
        const char* name;
        int score;
    };
    const struct {
        const char* what;
        std::string text;
        Entry want[3];  // the first entries; the rest are empty with 0
    } cases[] = {
        {"a missing score reuses the name line", "Ann\n1500\n777\n", {{"Ann", 1500}, {"777", 777}, {"", 0}}},
        {"a long name line: its rest is the score line", std::string(40, 'A') + "\n1234\n",
         {{"AAAAAAAAAAAAAAAAAA", 0}, {"1234", 1234}, {"", 0}}},
        {"digits then text, and no digits", "a\n1500abc\nb\nabc\nc\n  -12 \n", {{"a", 1500}, {"b", 0}, {"c", -12}}},
        {"beyond int: clamped", "a\n2147483648\nb\n-2147483649\nc\n" + std::string(30, '9') + "\n",
         {{"a", INT_MAX}, {"b", INT_MIN}, {"c", INT_MAX}}},
    };
    for (const auto& c : cases) {
        bool ok = write_file(file, c.text);
        chart_load();
        for (int i = 0; i < CHART_SIZE; i++) {
            const Entry want = i < 3 ? c.want[i] : Entry{"", 0};
            ok = ok && strcmp(chart_entries[i].name, want.name) == 0 && chart_entries[i].score == want.score;
        }
        check(ok, std::string("chart: ") + c.what);
    }

    // What is saved reads back, in rank order: the defaults are 2000 down to
    // 200 in steps of 200, so 1900 comes second and 500 pushes 400 and 200 out.
    unlink(file.c_str());
    chart_load();
    chart_add_entry("Card", 1900);
    chart_add_entry("Last", 500);
    chart_save();
    std::string saved;
    const bool written = read_file(file, &saved);
    memset(chart_entries, 0, sizeof chart_entries);
    chart_load();
    check(written && chart_entries[0].score == 2000 &&
              strcmp(chart_entries[1].name, "Card") == 0 && chart_entries[1].score == 1900 &&
              chart_entries[8].score == 600 && strcmp(chart_entries[9].name, "Last") == 0 &&
              chart_entries[9].score == 500 && saved.find("\nCard\n1900\n") != std::string::npos,
          "chart: saved and read back");
    unlink(file.c_str());
    rmdir(home);
}

// Every data file as data_load reads it: the header checks on each picture
// and sample (found by listing the folders) pass and refuse a cut copy, and
// every resource loaded.
void check_data() {
    const std::string dir = KESTRIN_DATA_DIR;
    int images = 0, images_ok = 0, sounds = 0, sounds_ok = 0;
    for (int i = 0; i < DATA_IMAGE_FILES; i++) {
        const DataImageNeed& need = data_image_needs[i];
        std::string bytes;
        images++;
        if (!read_file(dir + "/gfx/" + need.file, &bytes)) continue;
        int w = 0, h = 0;
        const bool fits = data_bmp_size(as_bytes(bytes), bytes.size(), &w, &h) && w >= need.min_w && h >= need.min_h;
        const std::string cut = bytes.substr(0, 20);
        if (fits && data_bmp_fault(as_bytes(bytes), bytes.size(), need).empty() &&
            !data_bmp_fault(as_bytes(cut), cut.size(), need).empty())
            images_ok++;
    }
    check(images == DATA_IMAGE_FILES && images_ok == images,
          "data: " + std::to_string(images_ok) + " of " + std::to_string(images) + " pictures read right");

    if (DIR* d = opendir((dir + "/sounds").c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() < 5 || name.compare(name.size() - 4, 4, ".wav") != 0) continue;
            std::string bytes;
            sounds++;
            if (!read_file(dir + "/sounds/" + name, &bytes) || bytes.size() < 44) continue;
            std::string other = bytes;
            other[20] = 2;  // format tag 2: not PCM
            if (data_wav_fault(as_bytes(bytes), bytes.size()).empty() &&
                !data_wav_fault(as_bytes(other), other.size()).empty())
                sounds_ok++;
        }
        closedir(d);
    }
    check(sounds >= 9 && sounds_ok == sounds,
          "data: " + std::to_string(sounds_ok) + " of " + std::to_string(sounds) + " samples read right");

    test_support::load_resources();
    const SDL_Surface* pictures[] = {img_ground, img_particles, img_crater, img_small_crater, img_units, img_trees,
                                     img_shots,  img_ammo,      img_logo,   img_icons,        img_black, background,
                                     img_cursors, img_gun};
    int loaded = 0;
    for (const SDL_Surface* s : pictures) loaded += s != nullptr;
    const Mix_Chunk* samples[] = {wav_expl1,  wav_expl2,   wav_expl3, wav_autocannon, wav_gunfire,
                                  wav_scream1, wav_scream2, wav_click, wav_highlight};
    for (const Mix_Chunk* c : samples) loaded += c && c->alen > 0;
    const BitmapFont* fonts[] = {ft_main, ft_chart, ft_chart_highlight, ft_help, ft_copyright};
    for (const BitmapFont* f : fonts) loaded += f != nullptr;
    const int all = sizeof pictures / sizeof *pictures + sizeof samples / sizeof *samples + sizeof fonts / sizeof *fonts;
    check(loaded == all && img_ground->w == 640 && img_ground->h == 480 && screen && screen->w == 640 &&
              screen->format->BitsPerPixel == 16,
          "data: " + std::to_string(loaded) + " of " + std::to_string(all) + " resources loaded");
}

#ifdef KESTRIN_GP2X
// The console home's folders through this C library's readlink and
// environment: the data and, where the start gave no home, the chart beside
// the program, whatever the working directory (`program` is argv[0]).
void check_console_folders(const char* program) {
    char real[PATH_MAX];
    if (!realpath(program, real)) {
        check(false, "console: the program's own path");
        return;
    }
    const std::string beside(real, strrchr(real, '/'));
    char before[PATH_MAX];
    const bool moved = getcwd(before, sizeof before) && chdir("/") == 0;
    check(moved && gp2x_data_dir() == beside, "console: the data beside the program, started elsewhere");

    const char* home = getenv("HOME");
    const std::string kept_home = home ? home : "";
    const std::string file = beside + "/.kestrin.hscr";
    struct stat st;
    const bool free_place = stat(file.c_str(), &st) != 0;
    unsetenv("HOME");
    chart_load();
    chart_add_entry("Card", 1900);
    chart_save();
    std::string saved;
    check(free_place && read_file(file, &saved) && saved.find("\nCard\n1900\n") != std::string::npos,
          "console: without HOME the chart is saved beside the program");
    if (free_place) unlink(file.c_str());
    setenv("HOME", "/", 1);
    std::string folder;
    check(gp2x_chart_folder(&folder) && folder == beside, "console: with HOME=/ the chart is beside the program");
    setenv("HOME", "/tmp", 1);
    check(gp2x_chart_folder(&folder) && folder == "/tmp", "console: a login's HOME keeps the chart");
    if (home) setenv("HOME", kept_home.c_str(), 1);
    else unsetenv("HOME");
    if (moved && chdir(before) != 0) check(false, "console: back to the working directory");
}

// The scaler and its pages on a register window and memory of our own, as
// this compiler builds the 16-bit register writes.
void check_console_scaler() {
    static uint16_t window[GP2X_WINDOW_SIZE / 2];
    static uint16_t pages[2 * 640 * 480];
    auto at = [](unsigned offset) -> uint16_t& { return window[offset / 2]; };
    at(0x2906) = 1024, at(0x2908) = 640, at(0x290A) = 640, at(0x290C) = 640;
    at(0x290E) = at(0x2912) = 0x1000, at(0x2910) = at(0x2914) = 0x0310;
    gp2x_memregs = window;
    SDL_Surface* like = SDL_CreateRGBSurface(0, 1, 1, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_Surface* surface = like ? gp2x_pages_start(pages, 0x03151000, 640, 480, like->format) : nullptr;
    const bool started = surface && at(0x2906) == 2048 && at(0x2908) == 2560 && at(0x290A) == 0 &&
                         at(0x290C) == 1280 && at(0x2910) == 0x0315 && surface->pixels == pages + 640 * 480;
    gp2x_pages_flip();
    const bool flipped = at(0x290E) == 0x7000 && at(0x2910) == 0x031E && at(0x2912) == 0x7000 &&
                         at(0x2914) == 0x031E && surface && surface->pixels == pages;
    gp2x_joystick_deinit();
    const bool restored = at(0x2906) == 1024 && at(0x2908) == 640 && at(0x290A) == 0 && at(0x290C) == 640 &&
                          at(0x290E) == 0x1000 && at(0x2910) == 0x0310;
    check(started && flipped && restored, "console: the scaler set, the pages flipped, the console's values back");
    if (surface) SDL_FreeSurface(surface);
    if (like) SDL_FreeSurface(like);
    gp2x_pages = {};
}
#endif

}  // namespace

int main(int, char** argv) {
    // The chart's lines go to stdout between ours; the loader's too.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    check_libc();
    check_chart();
#ifdef KESTRIN_GP2X
    check_console_folders(argv[0]);
    check_console_scaler();
#else
    (void)argv;
#endif
    check_data();
    check_replays();
    printf("card_check: %d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
