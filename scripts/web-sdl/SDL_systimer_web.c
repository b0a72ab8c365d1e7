/* kestrin's timer for classic SDL 1.2 in a browser: the ticks from the page's
   monotonic clock, and a delay that gives the browser its turn (the build
   links with -sASYNCIFY, so the program stands still inside SDL_Delay while
   the page paints, plays and takes input). There are no timer callbacks:
   they would need a thread, and the game sets none. */
#include "SDL_config.h"

#ifdef SDL_TIMER_WEB

#include <emscripten.h>

#include "SDL_timer.h"
#include "../SDL_timer_c.h"
#include "../SDL_systimer.h"

static double start_ms;

void SDL_StartTicks(void)
{
	start_ms = emscripten_get_now();
}

Uint32 SDL_GetTicks(void)
{
	return (Uint32)(emscripten_get_now() - start_ms);
}

void SDL_Delay(Uint32 ms)
{
	emscripten_sleep(ms);
}

int SDL_SYS_TimerInit(void)
{
	return 0;
}

void SDL_SYS_TimerQuit(void)
{
}

int SDL_SYS_StartTimer(void)
{
	SDL_SetError("Timer callbacks are not available in a browser");
	return -1;
}

void SDL_SYS_StopTimer(void)
{
}

#endif /* SDL_TIMER_WEB */
