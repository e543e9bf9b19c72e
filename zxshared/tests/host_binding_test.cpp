/*
 * Binds the host's functions by name and checks what callers get for names the program does and
 * does not export. The test program plays the host: it exports three functions, and host_api_bind
 * looks names up in the opened program and fills the pointers in host_api. The pointers are
 * global, so each test binds for itself before it calls through them. Expected error counts are
 * derived from the host list itself, not written as fixed numbers.
 */
#include "zxshared/host_api/host_api.h"

#include <gtest/gtest.h>

#include "platform/os/os_library.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/host_api/host_binding.h"
#include "zxshared/zxshared_entry.h"

// A few host functions, exported by this test program under the host's names.
extern "C" {
// Not zero, because a stub answers 0.0; 12.5 can only come from this function.
double sys_get_time() { return 12.5; }
void dll_ready_to_unload(void*) {}
zelvo::vprocess_t* process_get(const char*) { return nullptr; }
}

namespace zelvo {
namespace {

// The functions of the host's list that the host exports already (a missing one is
// reported), and those whose host side comes later.
constexpr unsigned REPORTED_NAMES = 0
#define ZX_HOST_FUNCTION(family, result, name, parameters) +1
#define ZX_HOST_FUNCTION_LATER(family, result, name, parameters)
#include "zxshared/host_api/host_api_list.inc"
    ;
// The list is expanded a second time with the macro roles swapped, so the initializer reads 0 +1
// +1 and so on, once per later entry.
constexpr unsigned LATER_NAMES = 0
#define ZX_HOST_FUNCTION(family, result, name, parameters)
#define ZX_HOST_FUNCTION_LATER(family, result, name, parameters) +1
#include "zxshared/host_api/host_api_list.inc"
    ;

TEST(host_binding, the_list_holds_the_libraries_families)
{
    // A function added to or taken from the list changes this sum, so the number must change with
    // it.
    EXPECT_EQ(REPORTED_NAMES + LATER_NAMES, 300u);
}

TEST(host_binding, exports_are_bound_by_name_and_missing_ones_reported_and_stubbed)
{
    capture_log_t log;
    // The return value counts the missing names; the three exports above are found, hence the 3.
    EXPECT_EQ(host_api_bind(os_library_open_program()), REPORTED_NAMES - 3);

    EXPECT_EQ(host_api::sys_get_time(), 12.5);
    EXPECT_EQ(host_api::dll_ready_to_unload, &::dll_ready_to_unload);
    EXPECT_EQ(host_api::process_get, &::process_get);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), REPORTED_NAMES - 3);
    EXPECT_TRUE(log.contains("[sys] host function 'process_add' of the process family is missing",
                             message_t::TYPE_ERROR));
    EXPECT_FALSE(log.contains("'sys_get_time'"));
    // Every family's host side is built: none is counted as coming later.
    EXPECT_FALSE(log.contains("not exported by the host yet"));
    EXPECT_NE(host_api::inp_store_bindings, nullptr);
}

TEST(host_binding, a_call_through_a_missing_name_is_reported_and_answers_the_failure_value)
{
    // With no library every name is missing. The binding comes before the log is made, so its own
    // reports stay out of the count below.
    host_api_bind(nullptr);
    capture_log_t log;
    EXPECT_EQ(host_api::process_get("mm"), nullptr);
    EXPECT_FALSE(host_api::mm_register_loader(nullptr));
    EXPECT_EQ(host_api::net_sock_connect(nullptr, 80), -1);
    EXPECT_EQ(host_api::sys_get_time(), 0.0);
    EXPECT_EQ(host_api::sys_get_random_seed(), 0u);
    host_api::process_terminate_all();
    host_api::gfx_swapbuffers(nullptr);
    // One report for each of the seven calls above.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 7u);
    EXPECT_TRUE(log.contains("[sys] host function 'process_get' called, but the host does not export it",
                             message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[sys] host function 'gfx_swapbuffers' called, but the host does not export it"));
}

TEST(host_binding, binding_again_replaces_every_pointer)
{
    host_api_bind(os_library_open_program());
    ASSERT_EQ(host_api::dll_ready_to_unload, &::dll_ready_to_unload);
    capture_log_t log;
    EXPECT_EQ(host_api_bind(nullptr), REPORTED_NAMES);
    EXPECT_NE(host_api::dll_ready_to_unload, &::dll_ready_to_unload);
    EXPECT_EQ(host_api::sys_get_time(), 0.0);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), REPORTED_NAMES + 1);  // the call above too
}

}  // namespace
}  // namespace zelvo
