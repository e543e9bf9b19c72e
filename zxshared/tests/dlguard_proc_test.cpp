/*
 * Checks the process that tells the host when a module can be unloaded. A recording function takes
 * the place of host_api::dll_ready_to_unload, and the tests set life_state by hand before calling
 * system, which reports the module only in LIFE_DEAD.
 */
#include "zxshared/process/dlguard_proc.h"

#include <gtest/gtest.h>

#include <vector>

#include "zxshared/host_api/host_api.h"

namespace zelvo {
namespace {

std::vector<void*> reported_modules;

void record_ready_to_unload(void* module) { reported_modules.push_back(module); }

// Puts a recording dll_ready_to_unload in place of the host's for one test.
class dlguard_proc : public testing::Test {
protected:
    dlguard_proc()
    {
        // The list is shared by all tests of the file, so each starts by emptying it.
        reported_modules.clear();
        saved_ = host_api::dll_ready_to_unload;
        host_api::dll_ready_to_unload = &record_ready_to_unload;
    }
    ~dlguard_proc() override { host_api::dll_ready_to_unload = saved_; }

    // Only the address matters: it stands for the module handle that the guard hands on.
    int module_ = 0;

private:
    void (*saved_)(void*);
};

TEST_F(dlguard_proc, guard_is_named_and_runs_last)
{
    dlguard_proc_t guard(&module_);
    EXPECT_STREQ(guard.name, "__dl_guard");
    EXPECT_EQ(guard.priority, 1000);
    EXPECT_EQ(guard.get_module(), &module_);
}

TEST_F(dlguard_proc, only_a_dead_guard_reports_its_module)
{
    dlguard_proc_t guard(&module_);
    // In these states system may run any number of times without reporting.
    for (int state : {0, 1, 2}) {
        guard.life_state = state;
        guard.system();
    }
    EXPECT_TRUE(reported_modules.empty());
    guard.life_state = vprocess_t::LIFE_DEAD;
    guard.system();
    EXPECT_EQ(reported_modules, std::vector<void*>{&module_});
}

TEST_F(dlguard_proc, a_locked_guard_never_reaches_the_report)
{
    dlguard_proc_t guard(&module_);
    guard.lock();
    // The lock still held makes shutdown stop at waiting for locks instead of going on to the dead
    // state.
    guard.shutdown(true);
    EXPECT_EQ(guard.life_state, vprocess_t::LIFE_WAITING_LOCKS);
    EXPECT_TRUE(reported_modules.empty());
}

TEST_F(dlguard_proc, a_missing_host_function_is_never_called)
{
    host_api::dll_ready_to_unload = nullptr;
    dlguard_proc_t guard(&module_);
    // The guard is dead, so only the missing binding keeps the report from being made.
    guard.life_state = vprocess_t::LIFE_DEAD;
    guard.system();
    EXPECT_TRUE(reported_modules.empty());
}

}  // namespace
}  // namespace zelvo
