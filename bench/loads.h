// The measured loads, shared by the benchmarks and the ARM frame counter:
// a typical self-running battle after its warm-up, and a saturated field
// held at the particle and source caps with every lane and shots in flight.
#pragma once
#include <SDL.h>

constexpr unsigned LOADS_SEED = 1;
constexpr int LOADS_FRAME_MS = 16;
constexpr int LOADS_WARMUP_MS = 20000;
constexpr int LOADS_TYPICAL_MS = 60000;
constexpr int LOADS_SATURATED_WARMUP_MS = 3000;
// The saturated field's unit list and shots in flight.
constexpr int LOADS_SOLDIERS = 80;
constexpr int LOADS_SHOTS = 20;

// Headless display, mixer and the game's resources; sound stays off so that
// no samples are mixed (the audio thread is not the frame's cost).
SDL_Surface* loads_open();
// A fresh self-running field from the fixed seed, run for the warm-up.
void loads_typical_start();
// One frame of the battle as the shell runs it.
void loads_frame(int ms);
// Tops the field up to the saturated load; call before every frame.
void loads_saturate();
// A typical field brought to the saturated load and run at it for a while,
// so that its particles are a mix of every age.
void loads_saturated_start();
// The floor: the full-screen background blit every frame starts with.
void loads_floor();
// The same copy as plain row copies, which stay in the caches where SDL's
// copy (non-temporal stores on x86) does not.
void loads_row_copy();
