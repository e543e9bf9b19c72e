/*
 * Moves two clocks once per sys_frame: the core timer's reading goes into the real clock, and the
 * span between its previous and current reading, clamped by sys_frame_step_usec, is added to the
 * game clock. The time getters read the game clock and give 0 while it is missing.
 * sys_clocks_create must have succeeded before sys_frame can do more than log an error.
 */
#include "host/sys_clock.h"

#include "host/process_list.h"
#include "zxcore/log/message.h"
#include "zxcore/system/alloc.h"
#include "zxcore/timing/timer.h"
#include "zxcore/timing/vtimer.h"

namespace zelvo {

namespace {

vtimer_t* real_clock = nullptr;
vtimer_t* game_clock = nullptr;
vprocess_t* pause_process = nullptr;
uint32_t random_seed = 189472384u;

}  // namespace

uint64_t sys_frame_step_usec(uint64_t previous_usec, uint64_t now_usec)
{
    // Tested first because the subtraction is unsigned: 5000 to 4000 would wrap to a huge step and
    // come out as 100000 instead of 0.
    if (now_usec <= previous_usec) return 0;
    const uint64_t step = now_usec - previous_usec;
    return step < SYS_MAX_FRAME_STEP_USEC ? step : SYS_MAX_FRAME_STEP_USEC;
}

bool sys_clocks_create()
{
    sys_clocks_destroy();
    real_clock = zx_create<vtimer_t>();
    game_clock = zx_create<vtimer_t>();
    if (!real_clock || !game_clock) {
        error("[sys] no memory for the clocks");
        sys_clocks_destroy();
        return false;
    }
    const uint64_t now = tmr_read();
    real_clock->previous_usec = now;
    real_clock->current_usec = now;
    return true;
}

void sys_clocks_destroy()
{
    zx_destroy(real_clock);
    zx_destroy(game_clock);
    real_clock = nullptr;
    game_clock = nullptr;
}

void sys_frame()
{
    if (!real_clock || !game_clock) {
        error("[sys] sys not initialised!");
        return;
    }
    real_clock->set_usec(tmr_read());
    game_clock->advance_usec(sys_frame_step_usec(real_clock->previous_usec, real_clock->current_usec));
}

double sys_get_time() { return game_clock ? game_clock->get_current_time_slow() : 0.0; }

double sys_get_lastdelta() { return game_clock ? game_clock->last_step : 0.0; }

void sys_pause(bool pause)
{
    if (pause)
        process_wakeup(pause_process);
    else
        process_sleep(pause_process);
}

float sys_rand()
{
    const uint32_t cycles = static_cast<uint32_t>(tmr_get_cycles());
    random_seed = (random_seed + 29573u) ^ (cycles * 27u);
    // The remainder is at most 65534, so the result stays just below 1.
    return static_cast<float>((random_seed % 65535u) / 65535.0);
}

uint64_t sys_get_random_seed() { return tmr_read(); }

void sys_set_pause_process(vprocess_t* p) { pause_process = p; }

vprocess_t* sys_get_pause_process() { return pause_process; }

}  // namespace zelvo
