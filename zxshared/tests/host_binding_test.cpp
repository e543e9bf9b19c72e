#include "zxshared/host_api/host_api.h"

#include <gtest/gtest.h>

#include "platform/os/os_library.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/zxshared_entry.h"

// A few host functions, exported by this test program under the host's names.
extern "C" {
double sys_get_time() { return 12.5; }
void dll_ready_to_unload(void*) {}
zelvo::vprocess_t* process_get(const char*) { return nullptr; }
}

namespace zelvo {
namespace {

// The functions of the host's list that the host exports already (a missing one is
// reported).
constexpr unsigned REPORTED_NAMES = 0
#define ZX_HOST_FUNCTION(family, result, name, parameters) +1
#define ZX_HOST_FUNCTION_LATER(family, result, name, parameters)
#include "zxshared/host_api/host_api_list.inc"
    ;

TEST(host_binding, exports_are_bound_by_name_and_missing_ones_reported)
{
    capture_log_t log;
    zxshared_init(os_library_open_program());

    ASSERT_NE(host_api::sys_get_time, nullptr);
    EXPECT_EQ(host_api::sys_get_time(), 12.5);
    EXPECT_EQ(host_api::dll_ready_to_unload, &::dll_ready_to_unload);
    EXPECT_EQ(host_api::process_get, &::process_get);

    EXPECT_EQ(host_api::sys_frame, nullptr);
    EXPECT_EQ(host_api::process_add, nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), REPORTED_NAMES - 3);
    EXPECT_TRUE(log.contains("[sys] host function 'process_add' of the process family is missing",
                             message_t::TYPE_ERROR));
    EXPECT_FALSE(log.contains("'sys_get_time'"));
    // A function the host does not export yet stays null without a report.
    EXPECT_EQ(host_api::gfx_free_packet, nullptr);
    EXPECT_FALSE(log.contains("'gfx_free_packet'"));
}

TEST(host_binding, binding_again_replaces_every_pointer)
{
    zxshared_init(os_library_open_program());
    ASSERT_NE(host_api::sys_get_time, nullptr);
    capture_log_t log;
    EXPECT_EQ(host_api_bind(nullptr), REPORTED_NAMES);
    EXPECT_EQ(host_api::sys_get_time, nullptr);
    EXPECT_EQ(host_api::dll_ready_to_unload, nullptr);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), REPORTED_NAMES);
}

}  // namespace
}  // namespace zelvo
