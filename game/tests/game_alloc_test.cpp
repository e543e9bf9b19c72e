// The game module's allocation operators: what game.so's own code creates comes from the
// core's hooks and goes back through them, the host's allocations do not, and a failing
// hook answers null to the nothrow forms and ends the program for the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/dll_registry.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/tests/console_test_util.h"
#include "platform/os/os_library.h"
#include "zxcore/log/message.h"
#include "zxcore/system/alloc.h"
#include "zxcore/units/unit_base.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/entity/entity_reg.h"

namespace zelvo {
namespace {

// The hooks as a test sees them: every block handed out and given back, and a switch that
// makes them fail.
std::vector<void*> given;
// Blocks in the order they came back. A block stays listed after it is freed, so its address may
// be compared but not read.
std::vector<void*> returned;
// While set, counting_new answers null and records nothing.
bool is_failing = false;
// The hooks that were in place before the test's own. Null means none was set, and then malloc and
// free serve as the pair.
zxcore_alloc_fn real_new = nullptr;
zxcore_free_fn real_delete = nullptr;

// Stands in for the core's allocation hook. Growing the list allocates too, but with this
// program's own operator new, which does not come through here, so the call does not enter itself
// again.
void* counting_new(size_t size)
{
    if (is_failing) return nullptr;
    void* block = real_new ? real_new(size) : std::malloc(size);
    given.push_back(block);
    return block;
}

// The block is noted first and then freed by the partner of what made it: the earlier hook if
// there was one, else free for a block from malloc.
void counting_delete(void* block)
{
    returned.push_back(block);
    if (real_delete)
        real_delete(block);
    else
        std::free(block);
}

// Looks for the exact address, so an object is found only if its pointer is the start of the
// block.
bool has(const std::vector<void*>& blocks, const void* block)
{
    return std::find(blocks.begin(), blocks.end(), block) != blocks.end();
}

// Puts the counting hooks in place for a scope. The earlier hooks are kept in two globals, so two
// of these must not overlap: the second would save the counting functions as the real ones, and
// they would call themselves without end.
class hooks_installed {
public:
    hooks_installed()
    {
        // Saved before the switch, because the counting functions forward through these two.
        real_new = zxcore_system_new;
        real_delete = zxcore_system_delete;
        zxcore_system_new = counting_new;
        zxcore_system_delete = counting_delete;
        // Blocks noted by an earlier test in the same process would otherwise upset the exact
        // comparisons.
        clear();
    }
    ~hooks_installed()
    {
        zxcore_system_new = real_new;
        zxcore_system_delete = real_delete;
        // The switch is global, so it is reset here too, even when a failed assertion leaves the
        // test early.
        is_failing = false;
    }
    // Also ends a simulated failure, so a test that wants one sets is_failing after this call.
    static void clear()
    {
        given.clear();
        returned.clear();
        is_failing = false;
    }
};

using game_alloc = console_test;

TEST_F(game_alloc, the_modules_entities_and_units_come_from_the_hooks_and_go_back_through_them)
{
    ASSERT_TRUE(process_list_init());
    mm_proc_start();
    zxshared_startup();
    // The module is loaded before the hooks are installed, so what it allocates while registering
    // is not counted.
    ASSERT_NE(dll_register("game"), nullptr);
    {
        hooks_installed hooks;
        {
            SCOPED_TRACE("the host's own allocations keep their operators");
            // The host and the module each have their own operator new. Were the module's to take
            // over the host's, this pair would show up in the lists.
            int* number = new int(5);
            delete number;
            EXPECT_TRUE(given.empty());
            EXPECT_TRUE(returned.empty());
        }
        const entity_reg_t* record = entity_get_struct("ui.window");
        ASSERT_NE(record, nullptr);
        {
            SCOPED_TRACE("an entity that game.so's factory makes outside a block and destroys");
            // The factory is given null in place of a block, so the module has to allocate the
            // entity itself.
            entity_base_t* window = record->client_factory(nullptr);
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(has(given, window)) << "made by the module's new";
            // The record's own destroy function brings the block back to the module that made it.
            // Freed by another module's delete, it would bypass the hook and be missing from the
            // list.
            record->client_destroy(window, nullptr);
            EXPECT_TRUE(has(returned, window)) << "freed by the module's delete, not by the shared library's";
        }
        {
            SCOPED_TRACE("a game unit released through the garbage");
            // Starts the lists afresh, so that an address used again after the window was freed
            // cannot pass for the unit's.
            hooks.clear();
            unit_base_t* unit = unit_system_t::create_unit(unit_system_t::get_default(), string("vek4pp_model"));
            ASSERT_NE(unit, nullptr) << "the module registers its packet classes";
            EXPECT_TRUE(has(given, unit));
            // Release takes two steps: the unit is handed to the garbage here, and the check waits
            // until clean_garbage has run.
            unit_system_t::add_to_garbage(unit);
            unit_system_t::clean_garbage();
            EXPECT_TRUE(has(returned, unit));
        }
        {
            SCOPED_TRACE("a failing hook makes the module's nothrow creation answer null");
            hooks.clear();
            // Set for this one call only, since any other allocation of the module would fail as
            // well.
            is_failing = true;
            EXPECT_EQ(record->client_factory(nullptr), nullptr);
            is_failing = false;
        }
    }
    // The hooks' scope has closed by now, so the shutdown runs with the hooks that were there at
    // the start.
    process_terminate_all();
    process_run();
    zxshared_shutdown();
}

// The operators' own forms, in a module of their own.
class game_alloc_forms : public testing::Test {
protected:
    // The functions are fetched by their plain names, which works because the probe module
    // declares them extern "C". The casts must match its signatures by hand: the compiler cannot
    // check them.
    void SetUp() override
    {
        library_ = os_library_open_beside_program("game_alloc_probe.so");
        ASSERT_NE(library_, nullptr);
        probe_new = reinterpret_cast<void* (*)(size_t)>(os_library_symbol(library_, "probe_new"));
        probe_new_nothrow = reinterpret_cast<void* (*)(size_t)>(os_library_symbol(library_, "probe_new_nothrow"));
        probe_new_array = reinterpret_cast<void* (*)(size_t)>(os_library_symbol(library_, "probe_new_array"));
        probe_new_aligned =
            reinterpret_cast<void* (*)(size_t, size_t)>(os_library_symbol(library_, "probe_new_aligned"));
        probe_delete = reinterpret_cast<void (*)(void*)>(os_library_symbol(library_, "probe_delete"));
        probe_delete_array = reinterpret_cast<void (*)(void*)>(os_library_symbol(library_, "probe_delete_array"));
        probe_delete_aligned =
            reinterpret_cast<void (*)(void*, size_t)>(os_library_symbol(library_, "probe_delete_aligned"));
        // One missing name ends the test here instead of in a call through null.
        ASSERT_TRUE(probe_new && probe_new_nothrow && probe_new_array && probe_new_aligned && probe_delete &&
                    probe_delete_array && probe_delete_aligned);
    }
    void TearDown() override
    {
        // This runs even when SetUp stopped at a failed assertion, so the library may be null.
        if (library_) os_library_close(library_);
    }

    // The pointers below lead into this library and are valid only while it is open.
    os_library* library_ = nullptr;
    void* (*probe_new)(size_t) = nullptr;
    void* (*probe_new_nothrow)(size_t) = nullptr;
    void* (*probe_new_array)(size_t) = nullptr;
    void* (*probe_new_aligned)(size_t, size_t) = nullptr;
    void (*probe_delete)(void*) = nullptr;
    void (*probe_delete_array)(void*) = nullptr;
    void (*probe_delete_aligned)(void*, size_t) = nullptr;
};

TEST_F(game_alloc_forms, every_form_goes_through_the_hooks)
{
    hooks_installed hooks;
    void* single = probe_new(24);
    void* array = probe_new_array(100);
    void* quiet = probe_new_nothrow(8);
    void* empty = probe_new(0);
    // The pointers equal the hook's blocks, so these forms put no header in front. The array form
    // adds none either, as char needs no element count.
    EXPECT_EQ(given, (std::vector<void*>{single, array, quiet, empty}));
    EXPECT_NE(empty, nullptr) << "a block of no bytes is still a block";
    void* aligned = probe_new_aligned(40, 256);
    ASSERT_NE(aligned, nullptr);
    // The hook knows nothing of alignment: it is asked only for a size. The operator itself has to
    // find an address that divides by 256.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 256, 0u);
    EXPECT_EQ(given.size(), 5u);
    probe_delete(single);
    probe_delete_array(array);
    probe_delete(quiet);
    probe_delete(empty);
    probe_delete_aligned(aligned, 256);
    // For the aligned block the hook must get back what it gave, given[4], which may lie before
    // the address the caller saw.
    EXPECT_EQ(returned, (std::vector<void*>{single, array, quiet, empty, given[4]}));
    probe_delete(nullptr);
    EXPECT_EQ(returned.size(), 5u) << "null is not handed to the hook";
}

// Errors on the standard error stream, where a death test looks.
class stderr_errors_t : public message_handler_t {
public:
    // Prints errors alone, so that other messages do not mix with the text the death tests match.
    void process_message(const string& text, message_t::type_t type) override
    {
        if (type == message_t::TYPE_ERROR) std::fprintf(stderr, "%s\n", text.c_str());
    }
};

TEST_F(game_alloc_forms, a_failing_hook_answers_null_to_nothrow_and_ends_the_program_otherwise)
{
    stderr_errors_t errors;
    hooks_installed hooks;
    // Set after the hooks are installed, since their constructor clears it.
    is_failing = true;
    EXPECT_EQ(probe_new_nothrow(64), nullptr);
    EXPECT_EQ(probe_new_aligned(64, 64), nullptr);
    // In this style the child process starts the test program anew and runs this test up to the
    // death statement, so the handler, the hooks and the failing switch are all set up again
    // there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(probe_new(4096), "out of memory - 4096 bytes asked for");
    // The number is the size that reached the operator: 77 chars are 77 bytes, with nothing added
    // for the array.
    EXPECT_DEATH(probe_new_array(77), "out of memory - 77 bytes asked for");
}

}  // namespace
}  // namespace zelvo
