/*
 * Tests the start, pause and end of the system services, and the byte count of the system
 * allocator. The fixture sets up the process list before sys_startup, which adds the init process
 * to it, and drains the scheduler before sys_shutdown. The last two tests do without the fixture,
 * since they need only the clocks or the allocator.
 */
#include "host/sys_lifecycle.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/mem_sys.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_time.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

// Starts the system services on an empty scheduler and runs whatever is left to its end.
class sys_lifecycle : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(process_list_init());
        sys_startup();
    }
    void TearDown() override
    {
        // A test that stopped while paused would otherwise leave init awake and make the frames
        // below slow.
        sys_pause(false);
        process_terminate_all();
        // The condition does the work: frames run until no process is left, at most ten, so one
        // that refuses to die can not hang the test.
        for (int frame = 0; frame < 10 && process_frame() != 0; ++frame) {
        }
        sys_shutdown();
    }
};

TEST_F(sys_lifecycle, startup_adds_the_init_process_asleep)
{
    vprocess_t* init = process_get("init");
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->pid, 1);
    EXPECT_EQ(init->priority, 0);
    EXPECT_EQ(init->sleeping, 1);
    EXPECT_EQ(sys_get_pause_process(), init);
}

TEST_F(sys_lifecycle, pause_makes_a_frame_last_at_least_100_ms)
{
    sys_pause(true);
    const uint64_t start = os_time_ms();
    process_frame();
    EXPECT_GE(os_time_ms() - start, 100u);
    sys_pause(false);
    EXPECT_EQ(process_get("init")->sleeping, 1);
}

TEST_F(sys_lifecycle, init_process_dies_like_any_other)
{
    process_terminate_all();
    // The result counts the processes left: init is still there for two frames after the request
    // and gone in the third.
    EXPECT_EQ(process_frame(), 1u);
    EXPECT_EQ(process_frame(), 1u);
    EXPECT_EQ(process_frame(), 0u);
    EXPECT_EQ(sys_get_pause_process(), nullptr);
    sys_pause(true);  // nothing left to wake
}

TEST(sys_lifecycle_shutdown, shutdown_removes_the_clocks)
{
    capture_log_t log;
    ASSERT_TRUE(sys_clocks_create());
    sys_shutdown();
    // The exact count also shows that creating the clocks logs nothing; it must hold before the
    // entries are indexed.
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].text, "[sys] purging timers");
    EXPECT_EQ(log.entries[1].text, "[sys] shutting down");
    sys_frame();
    EXPECT_TRUE(log.contains("[sys] sys not initialised!", message_t::TYPE_ERROR));
}

TEST(mem_sys, usage_count_follows_the_blocks)
{
    const size_t before = mem_sys_usage();
    void* block = mem_sys_alloc(100);
    ASSERT_NE(block, nullptr);
    // At least, not exactly, since the count may exceed the size asked for.
    EXPECT_GE(mem_sys_usage() - before, 100u);
    block = mem_sys_realloc(block, 5000);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(mem_sys_usage() - before, 5000u);
    unsigned char* zeroed = static_cast<unsigned char*>(mem_sys_calloc(64));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(zeroed[i], 0);
    mem_sys_free(zeroed);
    mem_sys_free(block);
    mem_sys_free(nullptr);
    EXPECT_EQ(mem_sys_usage(), before);
}

}  // namespace
}  // namespace zelvo
