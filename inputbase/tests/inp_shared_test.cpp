/*
 * Tests how the input front end binds the host's functions by name. This program exports two of
 * the five names itself, so binding to its own module finds those and leaves three to stubs. The
 * exported pair records into delivered and cvar_lookups, which outlive a single test. The first
 * test looks at the state before any binding, so it must run before the other in the same process.
 */
#include "inputbase/inp_shared.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/os/os_library.h"
#include "zxcore/testing/capture_log.h"

namespace {

std::vector<zelvo::inp_event_t> delivered;
int cvar_lookups = 0;

}  // namespace

// Two of the host's functions, exported by this test program under the host's names.
extern "C" {
void inp_event(const void* event)
{
    delivered.push_back(*static_cast<const zelvo::inp_event_t*>(event));
}
// Answers null just as a stub would, so only the counter shows that the call arrived here.
zelvo::cvar_t* cvar_get(const char*)
{
    ++cvar_lookups;
    return nullptr;
}
}

namespace zelvo {
namespace {

TEST(inp_shared, binds_what_the_host_exports_and_stubs_the_rest)
{
    inp_event_t event = {};
    event.type = INP_EVENT_KEY_DOWN;
    event.a = 59;
    // Merely a non-null address to pass on: no hw_device_t lies there, which is fine as both
    // device calls end in stubs.
    hw_device_t* device = reinterpret_cast<hw_device_t*>(&event);

    // Before the binding every call is logged and refused.
    capture_log_t early;
    inp_host_event(event);
    EXPECT_EQ(inp_host_cvar_get("i_device"), nullptr);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(cvar_lookups, 0);
    EXPECT_TRUE(early.contains("[inp] host function 'inp_event' called before inp_shared_init", message_t::TYPE_ERROR));
    EXPECT_EQ(early.count(message_t::TYPE_ERROR), 2u);

    capture_log_t log;
    EXPECT_EQ(inp_shared_init(os_library_open_program()), 3u);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 3u);
    EXPECT_TRUE(log.contains("[sys] host function 'hw_device_insert' of the input base family is missing"));
    EXPECT_TRUE(log.contains("'hw_device_remove'"));
    EXPECT_TRUE(log.contains("'process_add'"));

    inp_host_event(event);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].a, 59);
    EXPECT_EQ(inp_host_cvar_get("i_device"), nullptr);
    EXPECT_EQ(cvar_lookups, 1);
    // The stubs report each call and answer the failure value.
    log.clear();
    EXPECT_EQ(inp_host_device_insert(device), -1);
    EXPECT_EQ(inp_host_device_remove(device), -1);
    EXPECT_EQ(inp_host_process_add(nullptr, nullptr), nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 3u);
    EXPECT_TRUE(log.contains("'process_add' called, but the host does not export it"));
}

TEST(inp_shared, a_null_module_binds_every_call_to_its_stub)
{
    capture_log_t log;
    EXPECT_EQ(inp_shared_init(nullptr), 5u);
    // The first test's event may still be in delivered, so the size is compared with the one
    // before.
    const size_t before = delivered.size();
    inp_host_event(inp_event_t{});
    EXPECT_EQ(delivered.size(), before);
    EXPECT_TRUE(log.contains("'inp_event' called, but the host does not export it"));
}

}  // namespace
}  // namespace zelvo
