#include "host/sys_clock.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "host/init_proc.h"
#include "host/process_list.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

TEST(sys_clock, frame_step_is_clamped_to_a_tenth_of_a_second)
{
    struct case_t {
        uint64_t previous, now, step;
    };
    const case_t cases[] = {
        {1000, 1000, 0},                      // no time passed
        {1000, 17000, 16000},                 // an ordinary frame
        {0, 100000, 100000},                  // exactly the limit
        {5000000, 5250000, 100000},           // a frame of 0.25 s
        {9000000, 8000000, 0},                // a clock that runs backwards
        {0, ~uint64_t(0), 100000},            // a huge jump
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous << " -> " << c.now);
        EXPECT_EQ(sys_frame_step_usec(c.previous, c.now), c.step);
    }
}

TEST(sys_clock, frame_without_clocks_reports_it)
{
    sys_clocks_destroy();
    capture_log_t log;
    sys_frame();
    EXPECT_TRUE(log.contains("[sys] sys not initialised!", message_t::TYPE_ERROR));
    EXPECT_EQ(sys_get_time(), 0.0);
}

TEST(sys_clock, game_time_is_the_sum_of_the_clamped_steps)
{
    ASSERT_TRUE(sys_clocks_create());
    sys_frame();
    // The first frame measures from the creation of the clocks, not from the clock's zero
    // (which would give the 0.1 s maximum).
    EXPECT_LT(sys_get_lastdelta(), 0.05);
    double sum = sys_get_lastdelta();
    for (int i = 0; i < 4; ++i) {
        sys_frame();
        EXPECT_GE(sys_get_lastdelta(), 0.0);
        EXPECT_LE(sys_get_lastdelta(), 0.1);
        sum += sys_get_lastdelta();
    }
    EXPECT_DOUBLE_EQ(sys_get_time(), sum);
    sys_clocks_destroy();
}

TEST(sys_clock, pause_wakes_the_init_process_and_unpause_puts_it_to_sleep)
{
    init_proc_t* init = new init_proc_t();
    EXPECT_STREQ(init->name, "init");
    EXPECT_EQ(init->priority, 0);
    sys_set_pause_process(init);
    process_sleep(init);
    sys_pause(true);
    EXPECT_EQ(init->sleeping, 0);
    sys_pause(false);
    EXPECT_EQ(init->sleeping, 1);
    delete init;
    EXPECT_EQ(sys_get_pause_process(), nullptr);
    sys_pause(true);  // with no init process left, nothing to wake
}

TEST(sys_clock, random_values_lie_in_the_unit_interval)
{
    float low = 1.0f, high = 0.0f;
    for (int i = 0; i < 10000; ++i) {
        const float value = sys_rand();
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
        low = std::min(low, value);
        high = std::max(high, value);
    }
    EXPECT_LT(low, 0.1f);
    EXPECT_GT(high, 0.9f);
}

}  // namespace
}  // namespace zelvo
