// The desktop's system services: SDL and audio started without the sound
// library's stderr lines, a quiet and silent game where there is no sound
// device, no game in terminal art where there is no display, the end of a
// display that goes away, and the installed data directory.
#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gp2x_seams.h"
#include "../data/data.h"

namespace {

// Without X, classic SDL settles for drawing the game as terminal art, and
// the layer over SDL 2 for an invisible window: no display either way.
constexpr const char* TEXT_MODE_DRIVERS[] = {"aalib", "caca", "offscreen"};

// ALSA's error handler: file, line, function, error, format and its arguments.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);

void alsa_quiet(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa() {
    // SDL links ALSA in (or loads this same library later, through SDL 2);
    // its default handler prints every failed probe of a missing device on
    // stderr. Taken from the library itself: there is no build dependency.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!alsa) alsa = dlopen("libasound.so.2", RTLD_NOW);
    if (!alsa) return;
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(alsa_quiet);
    // The library stays loaded: the handler must outlive every call into it.
}

// The display libraries SDL probes for a screen complain on stderr of their
// own accord (a Wayland client without its runtime directory, say); the game
// says on stdout itself when no display was found. Gives the saved stderr.
int hide_stderr() {
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
    return saved;
}

void restore_stderr(int saved) {
    if (saved < 0) return;
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
}

}  // namespace

int gp2x_sdl_init(Uint32 flags) {
    silence_alsa();
    // Audio comes up on its own: the layer over SDL 2 refuses the whole
    // SDL_Init when no audio driver starts (and then takes a second SDL_Init
    // for done without starting anything), where classic SDL starts.
    const int saved = hide_stderr();
    const int result = SDL_Init(flags & ~SDL_INIT_AUDIO);
    if (result == 0 && (flags & SDL_INIT_AUDIO)) SDL_InitSubSystem(SDL_INIT_AUDIO);
    restore_stderr(saved);
    return result < 0 ? -1 : 0;
}

namespace {

// Whether the X display DISPLAY names takes a connection, through the Xlib
// SDL itself loads: no build dependency, and no X library is no X driver.
bool x_display_opens() {
    const char* name = getenv("DISPLAY");
    if (!name || !*name) return false;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) xlib = dlopen("libX11.so.6", RTLD_NOW);
    if (!xlib) return false;
    using Open = void* (*)(const char*);
    using Close = int (*)(void*);
    auto open_display = reinterpret_cast<Open>(dlsym(xlib, "XOpenDisplay"));
    auto close_display = reinterpret_cast<Close>(dlsym(xlib, "XCloseDisplay"));
    bool opens = false;
    if (open_display && close_display) {
        // Xlib says why it was refused on stderr; the game's line says it on stdout.
        const int saved = hide_stderr();
        if (void* d = open_display(name)) {
            opens = true;
            close_display(d);
        }
        restore_stderr(saved);
    }
    // Xlib stays loaded, as SDL would load it again at once.
    return opens;
}

// The framebuffer classic SDL's console driver would draw on.
bool framebuffer_opens() {
    const char* dev = getenv("SDL_FBDEV");
    const int fd = open(dev && *dev ? dev : "/dev/fb0", O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

}  // namespace

const char* gp2x_no_display() {
    // A driver asked for by name is the player's choice: fbcon on a
    // framebuffer, caca in a terminal, dummy in the tests.
    const char* asked = getenv("SDL_VIDEODRIVER");
    if (asked && *asked) return nullptr;
    // The layer over SDL 2 (1.2.50 and later) has no terminal drivers to
    // fall back to, and drivers of its own to find (Wayland, KMS): what it
    // settles for is judged after SDL_Init (gp2x_text_mode_driver).
    if (SDL_Linked_Version()->patch >= 50) return nullptr;
    if (x_display_opens() || framebuffer_opens()) return nullptr;
    static std::string why;
    const char* name = getenv("DISPLAY");
    why = name && *name ? std::string("the X display \"") + name + "\" cannot be opened"
                        : "DISPLAY is not set and no framebuffer opens";
    return why.c_str();
}

const char* gp2x_text_mode_driver() {
    static char name[32];
    if (!SDL_VideoDriverName(name, sizeof name)) return nullptr;
    const char* asked = getenv("SDL_VIDEODRIVER");
    for (const char* text_mode : TEXT_MODE_DRIVERS)
        if (strcmp(name, text_mode) == 0 && !(asked && strcasecmp(asked, text_mode) == 0)) return name;
    return nullptr;
}

int gp2x_open_audio(int freq, Uint16 format, int channels, int chunksize) {
    return gp2x_open_audio_or_silent(freq, format, channels, chunksize);
}

// Where the install rules put the data, seen from the program's directory
// (set by the build, e.g. "../share/kestrin" or "../share/games/kestrin").
#ifndef KESTRIN_DATA_FROM_PROGRAM
#define KESTRIN_DATA_FROM_PROGRAM "../share/kestrin"
#endif

std::string gp2x_data_beside(const std::string& program, const std::string& relative) {
    std::string dir = program.substr(0, program.rfind('/'));
    size_t pos = 0;
    while (pos <= relative.size()) {
        size_t end = relative.find('/', pos);
        if (end == std::string::npos) end = relative.size();
        std::string part = relative.substr(pos, end - pos);
        if (part == "..") {
            size_t slash = dir.rfind('/');
            dir.erase(slash == std::string::npos ? 0 : slash);
        } else if (!part.empty() && part != ".") {
            dir += "/" + part;
        }
        pos = end + 1;
    }
    return dir.empty() ? "/" : dir;
}

std::string gp2x_data_dir_between(const std::string& installed) {
    // A home often has a gfx/ or sounds/ of its own, and a menu starts the
    // game there: only a working directory with all of the game's files is
    // its data directory (the build tree's, a copied one).
    if (data_dir_holds_all(".")) return ".";
    struct stat st;
    if (stat(installed.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return installed;
    // No installed game: a data directory here that lacks a file (the build
    // tree's, say) is still the one to name that file in.
    for (const char* sub : {"gfx", "sounds"})
        if (stat(sub, &st) == 0 && S_ISDIR(st.st_mode)) return ".";
    return installed;
}

// An empty HOME names no home at all, not the root directory.
bool gp2x_chart_folder(std::string* folder) {
    const char* home = getenv("HOME");
    if (!home || !*home) return false;
    *folder = home;
    return true;
}

std::string gp2x_data_dir() {
    // The installed program finds its data relative to itself, so a package
    // unpacked under any root (DESTDIR, dpkg-deb -x) runs as well.
    std::string program(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", &program[0], program.size());
    if (n <= 0 || static_cast<size_t>(n) >= program.size()) return ".";
    program.resize(static_cast<size_t>(n));
    return gp2x_data_dir_between(gp2x_data_beside(program, KESTRIN_DATA_FROM_PROGRAM));
}

namespace {

// Xlib's own answer to a lost X server, and to a request on a window that
// was destroyed from outside, is exit(1) in the middle of a frame; the exit
// handlers then free the cursor and close the window over the dead
// connection and crash. Xlib is reached through the library SDL loaded, so
// the build needs no X headers.
using XIOErrorHandler = int (*)(void* display);
using XErrorHandler = int (*)(void* display, void* event);

// The head of Xlib's XErrorEvent, as the library's ABI lays it out.
struct XErrorEventHead {
    int type;
    void* display;
    unsigned long resource;
    unsigned long serial;
    unsigned char error_code;
};
// The protocol's codes of a request on a window (or drawable) that is gone.
constexpr unsigned char X_BAD_WINDOW = 3, X_BAD_DRAWABLE = 9;

void (*keep_on_loss)() = nullptr;
XErrorHandler earlier_error_handler = nullptr;

// Never returns: Xlib ends the program after an I/O error handler anyway.
// Nothing is released; the end of the process gives it all back.
[[noreturn]] void display_lost(const char* why) {
    printf("lost the display: %s\n", why);
    fflush(stdout);
    if (keep_on_loss) keep_on_loss();
    fflush(stdout);
    _exit(1);
}

int x_io_error(void*) {
    display_lost("the X server has gone away");
}

int x_error(void* display, void* event) {
    const unsigned char code = static_cast<const XErrorEventHead*>(event)->error_code;
    if (code == X_BAD_WINDOW || code == X_BAD_DRAWABLE) display_lost("the game's window was destroyed");
    // SDL's own handler forgives the errors of extensions it only probes.
    return earlier_error_handler ? earlier_error_handler(display, event) : 0;
}

}  // namespace

void gp2x_on_display_loss(void (*keep)()) {
    char driver[16];
    if (!SDL_VideoDriverName(driver, sizeof driver) || strcmp(driver, "x11") != 0) return;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return;
    using SetIOErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
    using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
    auto set_io = reinterpret_cast<SetIOErrorHandler>(dlsym(x11, "XSetIOErrorHandler"));
    auto set_error = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"));
    // The library stays loaded, as SDL keeps it: the handlers outlive every call into it.
    if (!set_io || !set_error) return;
    keep_on_loss = keep;
    // SDL's handlers, set when its video started, are replaced: its I/O
    // handler ends in Xlib's exit(1).
    set_io(x_io_error);
    XErrorHandler earlier = set_error(x_error);
    if (earlier != x_error) earlier_error_handler = earlier;
}
