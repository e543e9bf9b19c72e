// Binding the host by name, on a test host (this program) that exports only mm_free_mem.
#include <gtest/gtest.h>

#include "platform/os/os_library.h"
#include "rendbase/rend_entry.h"
#include "rendbase/rend_host_api.h"
#include "zxcore/testing/capture_log.h"

namespace {
// Holds the last block that reached this program's mm_free_mem, which shows that a call through
// the bound pointer arrives here.
void* freed_block = nullptr;
}

// C linkage keeps the exported name unmangled, so a lookup of "mm_free_mem" by name can find it.
extern "C" void mm_free_mem(void* block) { freed_block = block; }

namespace zelvo {
namespace {

// The functions the library binds.
constexpr unsigned BOUND_NAMES = 0
#define ZX_REND_FUNCTION(family, result, name, parameters) +1
#include "rendbase/rend_host_api_list.inc"
    ;

TEST(rend_binding, a_missing_export_is_logged_and_answers_failure)
{
    capture_log_t log;
    gfx_shared_init(os_library_open_program());
    EXPECT_TRUE(log.contains("[sys] host function 'mm_alloc_mem' of the memory manager family is missing",
                             message_t::TYPE_ERROR));
    EXPECT_FALSE(log.contains("'mm_free_mem'"));
    // One error for each name that is not found; mm_free_mem is the single one this program
    // exports.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), BOUND_NAMES - 1);
    // A name that is found is bound to the host's own function, with no wrapper in between.
    EXPECT_EQ(rend_host::mm_free_mem, &::mm_free_mem);
    int block = 0;
    rend_host::mm_free_mem(&block);
    EXPECT_EQ(freed_block, &block);

    // Drops the messages of the binding, so that the check below sees just what the call logs.
    log.clear();
    ASSERT_NE(rend_host::mm_alloc_mem, nullptr);
    EXPECT_EQ(rend_host::mm_alloc_mem(16), nullptr);
    EXPECT_TRUE(log.contains("[sys] host function 'mm_alloc_mem' called, but the host does not export it",
                             message_t::TYPE_ERROR));
}

TEST(rend_binding, without_a_host_every_function_answers_failure)
{
    capture_log_t log;
    // With no module even mm_free_mem counts as missing, unlike in the test above.
    EXPECT_EQ(rend_host_bind(nullptr), BOUND_NAMES);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), BOUND_NAMES);
    EXPECT_EQ(rend_host::mm_alloc_mem(1), nullptr);
    EXPECT_FALSE(rend_host::mm_register_loader(nullptr));
    EXPECT_EQ(rend_host::process_add(nullptr, nullptr), nullptr);
    rend_host::mm_free_mem(nullptr);  // logs, does nothing
    // The four calls above add one error each to those of the binding.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), BOUND_NAMES + 4);
    gfx_shared_shutdown();
}

}  // namespace
}  // namespace zelvo
