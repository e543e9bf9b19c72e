/*
 * Drives bare vtimer_t objects with chosen microsecond values, so no system clock takes part and
 * the expected times can be written down. The tests step a clock by lengths and by readings, scale
 * one step and undo it, and pass a null save. Sums of decimal fractions are not exact in a double,
 * hence the small tolerances.
 */
#include <gtest/gtest.h>

#include "zxcore/testing/capture_log.h"
#include "zxcore/timing/vtimer.h"

using namespace zelvo;

TEST(vtimer, new_clock_reads_zero)
{
    vtimer_t clock;
    EXPECT_EQ(clock.get_current_time_slow(), 0.0);
    EXPECT_EQ(clock.last_step, 0.0);
    EXPECT_EQ(clock.current_usec, 0u);
    EXPECT_FALSE(clock.time_speed_changed);
}

TEST(vtimer, advancing_accumulates_seconds)
{
    struct step_t {
        uint64_t dt_usec;
        double step;
        double time;
    };
    const step_t steps[] = {
        {16667, 0.016667, 0.016667},
        {0, 0.0, 0.016667},
        {1000000, 1.0, 1.016667},
        {33333, 0.033333, 1.05},
    };
    vtimer_t clock;
    uint64_t raw = 0;
    for (const step_t& s : steps) {
        SCOPED_TRACE(s.dt_usec);
        clock.advance_usec(s.dt_usec);
        // raw still holds the total before this step; it grows only on the next line.
        EXPECT_EQ(clock.previous_usec, raw);
        raw += s.dt_usec;
        EXPECT_EQ(clock.current_usec, raw);
        EXPECT_NEAR(clock.last_step, s.step, 1e-12);
        EXPECT_NEAR(clock.get_current_time_slow(), s.time, 1e-9);
    }
}

TEST(vtimer, setting_takes_the_step_since_the_previous_reading)
{
    vtimer_t clock;
    clock.set_usec(5000000);  // the first reading counts from raw time 0
    EXPECT_NEAR(clock.get_current_time_slow(), 5.0, 1e-12);
    clock.set_usec(5020000);
    EXPECT_EQ(clock.previous_usec, 5000000u);
    EXPECT_NEAR(clock.last_step, 0.02, 1e-12);
    EXPECT_NEAR(clock.get_current_time_slow(), 5.02, 1e-9);
    clock.set_usec(5020000);
    EXPECT_EQ(clock.last_step, 0.0);
}

TEST(vtimer, reading_below_the_previous_gives_a_huge_step)
{
    vtimer_t clock;
    clock.set_usec(2000);
    clock.set_usec(1000);
    // 1000 - 2000 wraps to 2^64 - 1000 microseconds, about 1.8e13 seconds, so the tolerance of 1e6
    // is relatively tiny.
    EXPECT_NEAR(clock.last_step, double(~uint64_t(0) - 999) * 1e-6, 1e6);
    EXPECT_GT(clock.last_step, 1e13);
}

TEST(vtimer, scaled_step_and_revert)
{
    vtimer_t clock;
    clock.advance_usec(1000000);
    clock.advance_usec(40000);

    vtimer_t save;
    clock.change_time_speed(&save, 0.25);
    EXPECT_NEAR(clock.last_step, 0.01, 1e-12);
    EXPECT_TRUE(clock.time_speed_changed);
    EXPECT_NEAR(clock.get_current_time_slow(), 1.04, 1e-9);  // the accumulated time stays
    EXPECT_NEAR(save.last_step, 0.04, 1e-12);
    EXPECT_NEAR(save.accumulated_time, 1.04, 1e-9);

    // This brings the clock to 1.04 + 0.01 = 1.05, so the revert has something to undo in the
    // accumulated time as well as in the step.
    clock.accumulated_time += clock.last_step;  // a caller consuming the scaled step
    clock.revert_time_speed(&save);
    EXPECT_NEAR(clock.last_step, 0.04, 1e-12);
    EXPECT_NEAR(clock.get_current_time_slow(), 1.04, 1e-9);

    // The flag is still true from the 0.25 call, so this shows that a factor of 1 clears it.
    clock.change_time_speed(&save, 1.0);
    EXPECT_FALSE(clock.time_speed_changed);
    EXPECT_NEAR(clock.last_step, 0.04, 1e-12);
}

TEST(vtimer, null_save_is_refused)
{
    vtimer_t clock;
    clock.advance_usec(10000);
    capture_log_t log;
    clock.change_time_speed(nullptr, 2.0);
    clock.revert_time_speed(nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
    EXPECT_NEAR(clock.last_step, 0.01, 1e-12);
    EXPECT_FALSE(clock.time_speed_changed);
}
