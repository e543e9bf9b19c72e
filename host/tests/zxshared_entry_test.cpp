// The shared library's start-up and shutdown against the host: the processor report of
// zxshared_init, the system process with its locks and the order of its life states, and
// the library's variable.
#include <gtest/gtest.h>

#include <vector>

#include "host/cvar_registry.h"
#include "host/process_list.h"
#include "resource_test_support.h"
#include "zxcore/runtime/command_line.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/zxshared_proc.h"

namespace zelvo {
namespace {

class processor_report : public console_test {
protected:
    void TearDown() override
    {
        // Puts a plain command line back, so that "-nocpu" does not reach the tests that run after
        // this one in the same program.
        const char* const program[] = {"resource_tests"};
        cdl_init(1, program);
        console_test::TearDown();
    }
};

TEST_F(processor_report, nocpu_gives_the_two_trampoline_lines_and_no_detection)
{
    const char* const arguments[] = {"zelvox", "-nocpu"};
    // The command line has to be in place before zxshared_init, whose processor report depends on
    // it.
    cdl_init(2, arguments);
    capture_log_t log;
    zxshared_init(os_library_open_program());
    size_t cpu_lines = 0;
    // Adds 1 for each entry that begins with "[cpu] ", so a third processor line of whatever
    // wording would fail the count below.
    for (const capture_log_t::entry_t& entry : log.entries) cpu_lines += entry.text.rfind("[cpu] ", 0) == 0;
    EXPECT_EQ(cpu_lines, 2u);
    EXPECT_TRUE(log.contains("[cpu] setting the code base up with the default routines", message_t::TYPE_MESSAGE));
    EXPECT_TRUE(log.contains("[cpu] the code base is forced to its default routines", message_t::TYPE_MESSAGE));
    EXPECT_FALSE(log.contains("[cpu] detecting cpu..."));
}

TEST_F(processor_report, without_nocpu_the_processor_is_detected_and_its_features_named)
{
    const char* const arguments[] = {"zelvox"};
    cdl_init(1, arguments);
    capture_log_t log;
    zxshared_init(os_library_open_program());
    EXPECT_TRUE(log.contains("[cpu] detecting cpu...", message_t::TYPE_MESSAGE));
    // Only fixed parts of the lines are compared, since the speed and the further features differ
    // between machines.
    EXPECT_TRUE(log.contains("MHz."));
    EXPECT_TRUE(log.contains("[cpu] cpu features utilized: fpu"));
    EXPECT_FALSE(log.contains("forced"));
}

using system_process = resource_test;

TEST_F(system_process, keeps_mm_locked_and_passes_its_life_states_in_order_after_its_locks)
{
    zxshared_proc_t* process = zxshared_get_proc();
    ASSERT_NE(process, nullptr);
    EXPECT_STREQ(process->get_name(), "__dl_guard");
    EXPECT_EQ(process->priority, 1000);
    vprocess_t* mm = process_get("mm");
    ASSERT_NE(mm, nullptr);
    // The one lock is the system process's own; it is given back by the time that process is gone,
    // as the count of 0 further down shows.
    EXPECT_EQ(mm->lock_count, 1);
    ASSERT_NE(cvar_get("p_profile_handlers"), nullptr);
    EXPECT_STREQ(cvar_get("p_profile_handlers")->get_string(), "0");

    zxshared_dl_lock();
    EXPECT_EQ(process->lock_count, 1);
    process_terminate_all();
    std::vector<int> states;
    for (int frame = 0; frame < 4; ++frame) {
        // The state is noted before the frame runs: 1 after the request to terminate, then 2 from
        // the first frame on, where the held lock keeps it.
        states.push_back(process->life_state);
        process_frame();
    }
    EXPECT_EQ(states, (std::vector<int>{1, 2, 2, 2}));  // held by the lock
    zxshared_dl_unlock();
    states.clear();
    // A frame may end the process, so the loop asks for it again before each read through the
    // pointer. Unlocked, it is seen once more in 2, then in 3, and is gone after that frame.
    while (zxshared_get_proc()) {
        states.push_back(process->life_state);
        EXPECT_NE(process_get("mm"), nullptr);  // the memory manager outlives it
        process_frame();
    }
    EXPECT_EQ(states, (std::vector<int>{2, 3}));
    // Read before run_to_the_end, which leaves no process in the list, "mm" included.
    EXPECT_EQ(mm->lock_count, 0);
    run_to_the_end();
    EXPECT_EQ(process_count(), 0u);
}

}  // namespace
}  // namespace zelvo
