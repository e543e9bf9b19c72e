// The "mm" process: the pool size rule, its start-up, the exported API over its manager,
// its shutdown passes and its destruction.
#include <gtest/gtest.h>

#include "console_test_util.h"
#include "host/cmd_registry.h"
#include "host/mem_sys.h"
#include "host/mm_api.h"
#include "host/mm_loaders.h"
#include "host/mm_proc.h"
#include "mm_test_support.h"

namespace zelvo {
namespace {

constexpr size_t MIB = 1024 * 1024;

// The rows around the cap are 225 MiB, where two thirds are exactly 150, and 226 MiB, where they
// are slightly more and get cut. The last row, 24 GiB, doesn't fit in 32 bits and needs the 64 bit
// parameter.
TEST(mm_pool_size, two_thirds_of_the_physical_memory_at_most_150_mib)
{
    const struct {
        uint64_t physical;
        size_t pool;
    } cases[] = {{0, 0},
                 {3, 2},
                 {48 * MIB, 32 * MIB},
                 {60 * MIB, 40 * MIB},
                 {225 * MIB, 150 * MIB},
                 {226 * MIB, 150 * MIB},
                 {uint64_t(24) << 30, 150 * MIB}};
    for (const auto& c : cases) EXPECT_EQ(mm_pool_size_for(c.physical), c.pool) << c.physical;
}

// Each pointer may be null if the caller doesn't want that value. The second call compares the
// virtual total, since the available amounts can change between two calls.
TEST(mem_info, gives_the_four_values_into_the_pointers_given)
{
    size_t total_physical = 0, available_physical = 0, total_virtual = 0, available_virtual = 0;
    mem_info(&total_physical, &available_physical, &total_virtual, &available_virtual);
    EXPECT_GT(total_physical, 0u);
    EXPECT_LE(available_physical, total_physical);
    EXPECT_GT(total_virtual, 0u);
    EXPECT_LE(available_virtual, total_virtual);
    size_t only = 0;
    mem_info(nullptr, nullptr, &only, nullptr);
    EXPECT_EQ(only, total_virtual);
}

// Fixed numbers take the place of the real machine's, so the start-up messages and the pool size
// can be checked exactly: 60 MiB are 61440K, and two thirds of them give a pool of 40 MiB or
// 40960K.
void machine_of_60_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = 60 * MIB;
    *available_physical = 30 * MIB;
    *total_virtual = 100 * MIB;
    *available_virtual = 90 * MIB;
}

// Two thirds of 40 MiB are about 26.7 MiB, which is below the 32 MiB that the process insists on.
void machine_of_40_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = 40 * MIB;
    *available_physical = *total_virtual = *available_virtual = 40 * MIB;
}

class mm_proc_test : public console_test {
protected:
    // The memory source has to be in place before a test creates the process, because the
    // constructor reads it to size the pool.
    void SetUp() override
    {
        console_test::SetUp();
        mm_set_mem_info_source(machine_of_60_mib);
    }
    // The memory source and the test resources are shared by all tests of the program, so both are
    // reset here and no later test sees the values of this one.
    void TearDown() override
    {
        mm_set_mem_info_source(nullptr);
        test_resources() = test_resources_t{};
        unit_system_t::clean_garbage();
        console_test::TearDown();
    }
};

TEST_F(mm_proc_test, start_up_reserves_the_pool_and_publishes_the_manager_until_destruction)
{
    // The log has to be open before the process is made, since the constructor writes these
    // messages itself.
    capture_log_t log;
    mm_proc_t* process = new mm_proc_t();
    EXPECT_TRUE(log.contains("[mm] physical memory detected (61440K/30720K)", message_t::TYPE_MESSAGE));
    EXPECT_TRUE(log.contains("[mm] virtual memory detected (102400K/92160K)", message_t::TYPE_MESSAGE));
    EXPECT_TRUE(log.contains("[mm] Trying to allocate memory pool (40960K)", message_t::TYPE_MESSAGE));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    EXPECT_STREQ(process->get_name(), "mm");
    EXPECT_EQ(process->priority, 0);
    EXPECT_EQ(mm_get_active(), &process->get_manager());
    ASSERT_EQ(process->get_manager().get_heap().get_pool_count(), 1u);
    EXPECT_EQ(process->get_manager().get_heap().get_pool(0).size, 40 * MIB);
    ASSERT_NE(get_engine_usystem(), nullptr);
    EXPECT_EQ(&get_engine_usystem()->get_bank(), get_engine_ubank());

    std::vector<std::string> commands;
    // Comparing the whole list checks the order of the five commands and also that nothing else
    // was registered.
    for (cmd_record_t* record = cmd_get_list(); record; record = record->next) commands.push_back(record->name);
    EXPECT_EQ(commands, (std::vector<std::string>{"mm_sys", "mm_defrag", "mm_check", "mm_flush", "mm_dump"}));

    c_item_t* item = _mm_obtain_resource(7, "/def/x.def", &test_resource_u::unit_descriptor, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(holds_pattern(item));
    EXPECT_EQ(item->unit->get_system(), get_engine_usystem());
    void* block = mm_alloc_mem(1000);
    ASSERT_NE(block, nullptr);
    mm_free_mem(block);
    // The release leaves the item cached with its data. Freeing the unreferenced data then takes
    // the item too, because nothing holds it any more.
    item->release();
    _mm_mem_free_unreferenced(-1, nullptr);
    EXPECT_EQ(process->get_manager().get_item_count(), 0u);

    // The destructor withdraws the manager, the unit system and the commands. The API functions
    // stay callable afterwards: each logs an error and returns null instead of using a manager
    // that is gone.
    delete process;
    EXPECT_EQ(mm_get_active(), nullptr);
    EXPECT_EQ(get_engine_usystem(), nullptr);
    EXPECT_EQ(cmd_get("mm_dump"), nullptr);
    log.clear();
    EXPECT_EQ(mm_alloc_mem(10), nullptr);
    EXPECT_EQ(_mm_obtain_resource(7, "/def/x.def", &test_resource_u::unit_descriptor, 0), nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 2u);
    EXPECT_TRUE(log.contains("[mem] The memory manager is not running."));
}

// Each call of system() in the waiting state makes one pass over the items. A pass frees what
// nobody holds, and the process keeps waiting while something is left, up to a fixed number of
// passes.
TEST_F(mm_proc_test, shutdown_frees_every_class_nobody_holds_and_gives_up_after_a_hundred_passes)
{
    mm_proc_t* process = new mm_proc_t();
    c_item_t* held = _mm_obtain_resource(7, "held", &test_resource_u::unit_descriptor, 0);
    _mm_obtain_resource(1, "cached", &plain_u::unit_descriptor, 0);
    _mm_obtain_resource(3, "other", &test_resource_u::unit_descriptor, 0);
    c_item_t* later = _mm_obtain_resource(3, "later", &derived_resource_u::unit_descriptor, 0);
    // The two holds stand for users that are slow to let go. One is dropped after the first pass,
    // the other never, so the test sees both a late success and the final surrender.
    hold_fixed(held);
    hold_fixed(later);
    process->lock();  // as a bound resource would
    process->shutdown(false);
    process->life_state = vprocess_t::LIFE_WAITING_LOCKS;  // the scheduler's next step
    capture_log_t log;
    process->system();
    // The plain resource and the unheld item of another class go in the first pass; the
    // held ones stay until their holders let them go.
    EXPECT_EQ(process->get_manager().find("cached"), nullptr);
    EXPECT_EQ(process->get_manager().find("other"), nullptr);
    EXPECT_EQ(process->get_manager().find("held"), held);
    EXPECT_EQ(process->get_manager().find("later"), later);
    drop_fixed(later);
    process->system();
    EXPECT_EQ(process->get_manager().find("later"), nullptr);
    EXPECT_EQ(process->get_manager().find("held"), held);
    // The two calls above were passes 1 and 2, so this loop brings the total to exactly
    // MM_SHUTDOWN_PASSES. The process must still be waiting then, without an error, and gives up
    // on the next call.
    for (unsigned pass = 3; pass <= MM_SHUTDOWN_PASSES; ++pass) process->system();
    EXPECT_EQ(process->life_state, vprocess_t::LIFE_WAITING_LOCKS);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    process->system();
    EXPECT_EQ(process->life_state, vprocess_t::LIFE_DEAD);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
    EXPECT_TRUE(log.contains("[mem] Number of safe iterations exceeded, aborting...", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("Items in memory manager "));
    // The dump pads the name to 50 characters, here 4 letters and 46 spaces, and puts the class
    // name after one more space.
    EXPECT_TRUE(log.contains("held" + std::string(46, ' ') + " test_resource"));

    log.clear();
    delete process;
    EXPECT_TRUE(log.contains("Blocks in memory manager "));  // the fixed item's data was still there
    EXPECT_TRUE(log.contains("[mem] 1 items are still held; they are destroyed with the memory manager",
                             message_t::TYPE_WARNING));
    EXPECT_EQ(mm_get_active(), nullptr);
}

using mm_proc_DeathTest = mm_proc_test;

// GoogleTest runs suites whose names end in DeathTest before the others. The constructor runs in a
// child process, so its exit doesn't end the test program.
TEST_F(mm_proc_DeathTest, a_machine_without_32_mib_for_the_pool_ends_the_program)
{
    mm_set_mem_info_source(machine_of_40_mib);
    EXPECT_EXIT(new mm_proc_t(), testing::ExitedWithCode(255), "");
}

}  // namespace
}  // namespace zelvo
