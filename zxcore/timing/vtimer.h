// Virtual clocks.
//
// A vtimer_t turns raw time readings (microseconds) into a clock in seconds: each reading
// or step adds its length to the accumulated time and is kept as the last step. The host
// keeps a real clock that it sets from tmr_read every frame and a game clock of its own.
// A caller can scale one step (slow motion, fast forward) with change_time_speed and put
// the clock back afterwards with revert_time_speed. A new clock reads zero everywhere.
#pragma once

#include <cstdint>

namespace zelvo {

// A clock owned by whoever holds it; plain data that may be copied.
struct vtimer_t {
    uint64_t previous_usec = 0;       // raw time before the last step
    uint64_t current_usec = 0;        // raw time now
    double accumulated_time = 0.0;    // seconds, the sum of the steps
    double last_step = 0.0;           // seconds
    bool time_speed_changed = false;  // the last change_time_speed used a factor other than 1

    // Steps the raw time forward by dt microseconds.
    void advance_usec(uint64_t dt);

    // Sets the raw time to t microseconds; the step is t minus the raw time before, as an
    // unsigned 64-bit difference, so a t below it gives a huge step that the caller clamps.
    void set_usec(uint64_t t);

    // Saves the accumulated time and the last step into save, then multiplies the last step
    // by factor. A null save is refused (logged) and changes nothing.
    void change_time_speed(vtimer_t* save, double factor);

    // Restores the accumulated time and the last step from save. A null save is refused
    // (logged) and changes nothing.
    void revert_time_speed(const vtimer_t* save);

    // The accumulated time in seconds.
    double get_current_time_slow() const { return accumulated_time; }

private:
    void take_step(uint64_t step_usec);
};

}  // namespace zelvo
