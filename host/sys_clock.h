// The frame clock.
//
// Two clocks, created by sys_startup and deleted by sys_shutdown: the real clock, set
// from the core's millisecond timer once a frame, and the game clock, which advances by
// the real step of each frame clamped to 0 .. 0.1 s, so a stall (a breakpoint, a slow
// load) never makes the game jump. Also the system's small random source and the pause,
// which makes every frame sleep 100 ms by waking the "init" process.
#pragma once

#include <cstdint>

namespace zelvo {

class vprocess_t;

constexpr uint64_t SYS_MAX_FRAME_STEP_USEC = 100000;  // the longest game step, 0.1 s

extern "C" {

// Advances the clocks by one frame. Without the clocks logs "[sys] sys not initialised!".
void sys_frame();
// The game time in seconds.
double sys_get_time();
// The game step of the last frame in seconds, already clamped.
double sys_get_lastdelta();
// true wakes the "init" process, so that every frame sleeps 100 ms; false puts it to sleep.
void sys_pause(bool pause);
// A pseudo-random value in 0 .. 1 mixed from the cycle counter.
float sys_rand();
// The core's millisecond clock in microseconds, for seeding other generators.
uint64_t sys_get_random_seed();

}  // extern "C"

// The game step for a real clock that moved from previous_usec to now_usec: the time
// between, 0 when the clock ran backwards, at most SYS_MAX_FRAME_STEP_USEC.
uint64_t sys_frame_step_usec(uint64_t previous_usec, uint64_t now_usec);

// Creates both clocks, the real one set to the present so the first frame measures from
// here. False, with the clocks missing, when there is no memory.
bool sys_clocks_create();
// Deletes both clocks; without them sys_frame reports that the system is not initialised.
void sys_clocks_destroy();

// Makes p the process that sys_pause wakes and sleeps (null: none).
void sys_set_pause_process(vprocess_t* p);
// The process that sys_pause wakes and sleeps, or null.
vprocess_t* sys_get_pause_process();

}  // namespace zelvo
