// What both homes share: the console's register code, built for both (the
// console reads the real window, the desktop's tests point the window at
// memory of their own), and the event calls with the quit record, around
// each home's own step.
#include "gp2x_seams.h"

#include <sys/mman.h>
#include <unistd.h>

#include <csignal>

int gp2x_dev = 0;
volatile uint32_t* gp2x_memregl = nullptr;
volatile uint16_t* gp2x_memregs = nullptr;
void* gp2x_mapped_window = nullptr;
int MDIV = 0, PDIV = 0, SCALE = 0;
int cpufreq = 0;
uint32_t (*gp2x_button_hook)() = nullptr;
int gp2x_frame_rate_cap = 60;

namespace {

constexpr unsigned CRYSTAL_HZ = 7372800;

// Byte offsets of the 16-bit registers in the window.
constexpr unsigned REG_FPLL_SET = 0x0910;
constexpr unsigned REG_FPLL_NOW = 0x0912;
constexpr unsigned REG_920_DIV = 0x091C;
constexpr unsigned REG_VSYNC = 0x1182;
constexpr unsigned REG_PORT_C = 0x1184;
constexpr unsigned REG_PORT_D = 0x1186;
constexpr unsigned REG_PORT_M = 0x1198;

uint16_t reg(unsigned offset) {
    return gp2x_memregs[offset >> 1];
}

// A diagonal reported alone becomes its two neighbours, so that the shell,
// which tests only the four main directions, still moves diagonally.
struct Diagonal {
    uint8_t from, to;
};
constexpr Diagonal DIAGONALS[] = {
    {0xFD, 0xFA},  // up-left    -> up + left
    {0xF7, 0xEB},  // down-left  -> left + down
    {0xDF, 0xAF},  // down-right -> down + right
    {0x7F, 0xBE},  // up-right   -> up + right
};

}  // namespace

uint32_t gp2x_read_registers() {
    // Without a window (the console's /dev/mem failed) nothing is pressed.
    if (!gp2x_memregs) return 0;
    uint8_t s = uint8_t(reg(REG_PORT_M) & 0xFF);
    for (const Diagonal& d : DIAGONALS)
        if (s == d.from) {
            s = d.to;
            break;
        }
    uint32_t port_c = reg(REG_PORT_C) & 0xFF00u;
    uint32_t port_d = uint32_t(reg(REG_PORT_D)) << 16;
    return ~(port_c | s | port_d);
}

void gp2x_video_waitvsync() {
    if (!gp2x_memregs) return;
    while (reg(REG_VSYNC) & 0x10) {
    }
}

void set_FCLK(unsigned mhz) {
    if (!gp2x_memregs) return;
    // PDIV fixed at 3, SCALE at 0: the 0x04 below is (PDIV - 2) << 2.
    uint32_t m = (uint32_t(mhz) * 1000000u * 3u) / CRYSTAL_HZ;
    gp2x_memregs[REG_FPLL_SET >> 1] = uint16_t((((m - 8) & 0xFF) << 8) | 0x04);
}

uint16_t get_FCLK() {
    return gp2x_memregs ? reg(REG_FPLL_SET) : 0;
}

unsigned get_920_Div() {
    return gp2x_memregs ? reg(REG_920_DIV) & 7u : 0;
}

unsigned get_freq_920_CLK() {
    if (!gp2x_memregs) return 0;
    unsigned v = reg(REG_FPLL_NOW);
    MDIV = int((v >> 8) + 8);
    PDIV = int(((v & 0xFC) >> 2) + 2);
    SCALE = int(v & 3);
    unsigned d = (reg(REG_920_DIV) & 7u) + 1;
    return ((unsigned(MDIV) * CRYSTAL_HZ) / (unsigned(PDIV) << SCALE)) / d;
}

void gp2x_set_cpu_speed(int mhz) {
    unsigned f = get_freq_920_CLK() * (get_920_Div() + 1);
    if (cpufreq == 0) cpufreq = int(f / 1000000);
    if (mhz == 0) return;
    if (mhz <= 65) mhz = 66;
    if (mhz > 320) mhz = 320;
    set_FCLK(unsigned(mhz));
}

void gp2x_restore_cpu_speed() {
    if (cpufreq != 0) set_FCLK(unsigned(cpufreq));
}

void gp2x_joystick_deinit() {
    gp2x_restore_cpu_speed();
    // Only what init mapped is unmapped; a window a test lent us is just let go.
    if (gp2x_mapped_window) munmap(gp2x_mapped_window, GP2X_WINDOW_SIZE);
    gp2x_mapped_window = nullptr;
    gp2x_memregl = nullptr;
    gp2x_memregs = nullptr;
    if (gp2x_dev != 0) close(gp2x_dev);
    gp2x_dev = 0;
}

namespace {

// Written from SDL's signal handler (SIGINT, SIGTERM, SIGHUP) as well.
volatile sig_atomic_t quit_seen = 0;
GP2XEventFilter shell_filter = nullptr;

// SDL's filter from gp2x_joystick_init on: every event SDL queues is seen
// by the quit record first, so a quit that the home or the shell drops, or
// that a full queue then has no room for, still counts.
int layer_filter(const SDL_Event* event) {
    gp2x_note_quit(event);
    if (!gp2x_home_filter(event)) return 0;
    return shell_filter ? shell_filter(event) : 1;
}

// An event SDL hands the game; a quit pushed with SDL_PushEvent passed no
// filter, so it is recorded here.
int taken(int got, const SDL_Event* event) {
    if (got) gp2x_note_quit(event);
    gp2x_home_events_pumped();
    return got;
}

}  // namespace

void gp2x_note_quit(const SDL_Event* event) {
    if (event && event->type == SDL_QUIT) quit_seen = 1;
}

bool gp2x_quit_requested() {
    if (quit_seen) return true;
    // A quit pushed with SDL_PushEvent passes no filter.
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0) quit_seen = 1;
    return quit_seen != 0;
}

void gp2x_forget_quit() {
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUITMASK) > 0) {
    }
    quit_seen = 0;
}

void gp2x_start_events() {
    // Setting a filter empties the queue: a quit already there (Ctrl-C
    // during start-up) is recorded first.
    gp2x_quit_requested();
    SDL_SetEventFilter(layer_filter);
}

GP2XEventFilter gp2x_get_event_filter() {
    return shell_filter;
}

void gp2x_set_event_filter(GP2XEventFilter filter) {
    shell_filter = filter;
    gp2x_start_events();
}

const Uint8* gp2x_pump_events() {
    SDL_PumpEvents();
    gp2x_home_events_pumped();
    return SDL_GetKeyState(nullptr);
}

int gp2x_poll_event(SDL_Event* event) {
    return taken(SDL_PollEvent(event), event);
}

int gp2x_wait_event(SDL_Event* event) {
    return taken(SDL_WaitEvent(event), event);
}
