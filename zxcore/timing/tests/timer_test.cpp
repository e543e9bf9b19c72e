#include <gtest/gtest.h>

#include <cmath>

#include "platform/os/os_time.h"
#include "zxcore/system/dispatch.h"
#include "zxcore/timing/timer.h"

using namespace zelvo;

namespace {

unsigned stub_speed_mhz = 0;
unsigned stub_speed() { return stub_speed_mhz; }

// Puts a processor speed of its own choosing into the speed slot for one test.
class fixed_speed : public testing::Test {
protected:
    void SetUp() override
    {
        saved = get_cpu_speed;
        get_cpu_speed = stub_speed;
    }
    void TearDown() override { get_cpu_speed = saved; }

    get_cpu_speed_fn saved = nullptr;
};

uint64_t fixed_cycles() { return 123456; }

}  // namespace

TEST(raw_timer, an_installed_cycle_source_replaces_the_counter_until_it_is_removed)
{
    tmr_set_cycle_source(fixed_cycles);
    EXPECT_EQ(tmr_get_cycles(), 123456u);
    tmr_set_cycle_source(nullptr);
    const uint64_t a = tmr_get_cycles();
    EXPECT_LE(a, tmr_get_cycles()) << "the counter again";
}

TEST(raw_timer, read_is_the_millisecond_clock_in_microseconds)
{
    const uint64_t before_ms = os_time_ms();
    const uint64_t reading = tmr_read();
    const uint64_t after_ms = os_time_ms();
    EXPECT_EQ(reading % 1000, 0u);
    EXPECT_GE(reading, before_ms * 1000);
    EXPECT_LE(reading, after_ms * 1000);

    uint64_t previous = reading;
    for (int i = 0; i < 1000; ++i) {
        const uint64_t now = tmr_read();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(raw_timer, platform_clocks_agree)
{
    const uint64_t ms = os_time_ms();
    const uint64_t us = os_time_us();
    EXPECT_GE(us / 1000, ms);
    EXPECT_LE(us / 1000, ms + 1000);  // within a second, however loaded the machine
}

TEST(raw_timer, cycle_counter_moves_forward)
{
    uint64_t previous = tmr_get_cycles();
    for (int i = 0; i < 1000; ++i) {
        const uint64_t now = tmr_get_cycles();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(raw_timer, cycles_convert_with_the_processor_speed)
{
    const uint64_t speed = get_cpu_speed();
    ASSERT_GT(speed, 0u);
    EXPECT_EQ(tmr_cycles_to_usec(speed * 2500), 2500u);
    EXPECT_EQ(tmr_cycles_to_usec(speed * 2500 + speed - 1), 2500u);  // whole microseconds
    EXPECT_EQ(tmr_cycles_to_usec(0), 0u);

    // A start 5 ms of cycles ago gives at least 5 ms, and not wildly more.
    const float elapsed = get_elapsed_time_ms(tmr_get_cycles() - speed * 5000);
    EXPECT_GE(elapsed, 5.0f);
    EXPECT_LT(elapsed, 5000.0f);
}

TEST_F(fixed_speed, cycles_divide_by_the_speed_in_whole_microseconds)
{
    struct conversion_case_t {
        unsigned speed_mhz;
        uint64_t cycles;
        uint64_t usec;
    };
    const conversion_case_t cases[] = {
        {1000, 0, 0},
        {1000, 999, 0},
        {1000, 2500999, 2500},
        {3, 10, 3},
        {4000, ~uint64_t(0), ~uint64_t(0) / 4000},  // the full 64-bit range
        {0, 5000, 5000},                            // a speed of 0 counts as 1 MHz
    };
    for (const conversion_case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cycles << " cycles at " << c.speed_mhz << " MHz");
        stub_speed_mhz = c.speed_mhz;
        EXPECT_EQ(tmr_cycles_to_usec(c.cycles), c.usec);
    }
}

TEST_F(fixed_speed, elapsed_milliseconds_use_the_speed)
{
    // 50 ms of cycles ago at 1000 MHz, then the same cycles at a speed of 0 (1 MHz).
    stub_speed_mhz = 1000;
    const float elapsed = get_elapsed_time_ms(tmr_get_cycles() - 50000000u);
    EXPECT_GE(elapsed, 50.0f);
    EXPECT_LT(elapsed, 5000.0f);

    stub_speed_mhz = 0;
    const float slow = get_elapsed_time_ms(tmr_get_cycles() - 50000000u);
    EXPECT_TRUE(std::isfinite(slow));
    EXPECT_GE(slow, 50000.0f);
}

TEST(raw_timer, resolution_requests_nest)
{
    // The library's start-up holds one request.
    EXPECT_TRUE(tmr_resolution_is_raised());
    tmr_resolution_begin();
    tmr_resolution_end();
    EXPECT_TRUE(tmr_resolution_is_raised());

    tmr_resolution_end();
    EXPECT_FALSE(tmr_resolution_is_raised());
    tmr_resolution_end();  // one too many changes nothing
    tmr_resolution_begin();
    EXPECT_TRUE(tmr_resolution_is_raised());
}
