/* Preloaded into the game by end-to-end tests so that a 180-second game
 * passes in a few seconds: time() runs KESTRIN_TEST_TIME_FACTOR times faster
 * than the wall clock from the first call on. Frame timing (SDL's ticks) is
 * untouched. */
#define _GNU_SOURCE
#include <stdlib.h>
#include <sys/time.h>
#include <time.h>

static double start_real = -1.0;

time_t time(time_t* out) {
    struct timeval tv;
    gettimeofday(&tv, 0);
    double now = tv.tv_sec + tv.tv_usec / 1e6;
    if (start_real < 0) start_real = now;
    const char* f = getenv("KESTRIN_TEST_TIME_FACTOR");
    double factor = f ? atof(f) : 1.0;
    if (factor < 1.0) factor = 1.0;
    time_t t = (time_t)(start_real + (now - start_real) * factor);
    if (out) *out = t;
    return t;
}
