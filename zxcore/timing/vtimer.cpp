/*
 * Turns raw microseconds into seconds: both stepping calls move the raw times first, then hand the
 * difference to take_step, which adds it to the clock.
 */
#include "zxcore/timing/vtimer.h"

#include "zxcore/log/message.h"

namespace zelvo {

void vtimer_t::take_step(uint64_t step_usec)
{
    last_step = double(step_usec) * 1e-6;
    accumulated_time += last_step;
}

void vtimer_t::advance_usec(uint64_t dt)
{
    previous_usec = current_usec;
    current_usec += dt;
    take_step(dt);
}

void vtimer_t::set_usec(uint64_t t)
{
    previous_usec = current_usec;
    current_usec = t;
    take_step(t - previous_usec);
}

void vtimer_t::change_time_speed(vtimer_t* save, double factor)
{
    V_ASSERT(save != nullptr);
    if (!save) return;
    save->accumulated_time = accumulated_time;
    save->last_step = last_step;
    // accumulated_time already contains this step at full length; 0.04 s at 0.25 leaves a step of
    // 0.01 s.
    last_step *= factor;
    time_speed_changed = factor != 1.0;
}

void vtimer_t::revert_time_speed(const vtimer_t* save)
{
    V_ASSERT(save != nullptr);
    if (!save) return;
    accumulated_time = save->accumulated_time;
    last_step = save->last_step;
}

}  // namespace zelvo
