/*
 * Runs start-up and shutdown of the core library with allocation hooks that count live blocks and
 * can be switched to refuse, then checks the stored hooks and the start-up objects. The counter
 * and the switch are shared by the tests, so each test sets the one it needs before starting the
 * library. Both tests shut the library down first, which gets rid of the objects made under the
 * hooks that were active before, and a guard object brings plain hooks back at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "zxcore/init/zxcore_init.h"
#include "zxcore/system/dispatch.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/timing/timer.h"
#include "zxcore/units/unit_resource_tie.h"

using namespace zelvo;

namespace {

// Blocks currently alive, not a running total: a successful counting_new adds one and deleting a
// non-null block takes one off.
int allocations = 0;
bool refuse = false;

void* counting_new(size_t size)
{
    if (refuse) return nullptr;
    ++allocations;
    // malloc(0) may return null, which would look like a failed allocation, so a zero size asks
    // for one byte.
    return std::malloc(size ? size : 1);
}

void counting_delete(void* block)
{
    if (block) --allocations;
    std::free(block);
}

void* plain_new(size_t size) { return std::malloc(size ? size : 1); }
void plain_delete(void* block) { std::free(block); }

struct refused_object_t : zx_object_t {
    refused_object_t() { constructed = true; }
    // Static, because after a refused allocation there is no object left to ask.
    static inline bool constructed = false;
};

// Puts the test main's malloc hooks back after a test that replaced them.
struct restore_hooks_t {
    ~restore_hooks_t()
    {
        // Shutdown comes before the new hooks are stored, so the test's objects are destroyed
        // under the hooks that created them.
        zxcore_shutdown();
        zxcore_init(plain_new, plain_new, plain_delete, plain_delete, CPU_MODE_DETECT);
    }
};

}  // namespace

TEST(zxcore_init, stores_the_hooks_and_creates_the_start_up_objects)
{
    restore_hooks_t restore;
    zxcore_shutdown();
    capture_log_t log;
    allocations = 0;
    zxcore_init(counting_new, plain_new, counting_delete, plain_delete, CPU_MODE_DEFAULT);
    EXPECT_EQ(zxcore_system_new, counting_new);
    EXPECT_EQ(zxcore_system_new_vector, plain_new);
    EXPECT_EQ(zxcore_system_delete, counting_delete);
    EXPECT_EQ(zxcore_system_delete_vector, plain_delete);
    EXPECT_GE(allocations, 4);
    EXPECT_TRUE(log.contains("[zxcore] Setting up code base to default C++ versions"));
    EXPECT_NE(unit_resource_tie_t::get_instance(), nullptr);
    EXPECT_TRUE(tmr_resolution_is_raised());

    // A repeated start-up replaces the objects without leaking the old ones.
    const int after_first = allocations;
    zxcore_init(counting_new, plain_new, counting_delete, plain_delete, CPU_MODE_DEFAULT);
    // For a moment both generations exist; the count is back at its old value only if every
    // replaced block was freed.
    EXPECT_EQ(allocations, after_first);
    EXPECT_NE(unit_resource_tie_t::get_instance(), nullptr);

    zxcore_shutdown();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(unit_resource_tie_t::get_instance(), nullptr);
    EXPECT_FALSE(tmr_resolution_is_raised());
    // Hooks and slots stay usable after shutdown.
    EXPECT_EQ(div_acc(6.0f, 3.0f), 2.0f);
    EXPECT_EQ(zxcore_system_new, counting_new);
}

TEST(zxcore_init, a_refusing_hook_leaves_the_objects_missing_without_a_crash)
{
    restore_hooks_t restore;
    zxcore_shutdown();
    refuse = true;
    zxcore_init(counting_new, plain_new, counting_delete, plain_delete, CPU_MODE_DETECT);
    EXPECT_EQ(zx_alloc(16), nullptr);
    EXPECT_EQ(new refused_object_t, nullptr);
    EXPECT_FALSE(refused_object_t::constructed);
    zxcore_shutdown();
    refuse = false;
}
