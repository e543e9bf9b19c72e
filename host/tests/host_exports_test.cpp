// The host's exports and the pointers through which the shared library calls them must
// agree in type, and binding from a program that exports them must find every one.
#include <gtest/gtest.h>

#include <type_traits>

#include "host/cmd_registry.h"
#include "host/cvar_registry.h"
#include "host/cvar_store.h"
#include "host/dll_registry.h"
#include "host/host_log.h"
#include "host/mem_sys.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "host/sys_info.h"
#include "host/sys_lifecycle.h"
#include "platform/os/os_library.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {
namespace {

#define ZX_SAME_TYPE(name) \
    static_assert(std::is_same_v<decltype(&zelvo::name), decltype(host_api::name)>, #name)

ZX_SAME_TYPE(sys_init);
ZX_SAME_TYPE(sys_startup);
ZX_SAME_TYPE(sys_shutdown);
ZX_SAME_TYPE(sys_pause);
ZX_SAME_TYPE(sys_frame);
ZX_SAME_TYPE(sys_get_system_string);
ZX_SAME_TYPE(sys_get_time);
ZX_SAME_TYPE(sys_get_lastdelta);
ZX_SAME_TYPE(sys_rand);
ZX_SAME_TYPE(sys_get_random_seed);
ZX_SAME_TYPE(sys_version);
ZX_SAME_TYPE(process_add);
ZX_SAME_TYPE(process_terminate_all);
ZX_SAME_TYPE(process_get);
ZX_SAME_TYPE(process_pid_get);
ZX_SAME_TYPE(process_sleep);
ZX_SAME_TYPE(process_wakeup);
ZX_SAME_TYPE(process_hw_lock);
ZX_SAME_TYPE(process_hw_unlock);
ZX_SAME_TYPE(process_mm_lock);
ZX_SAME_TYPE(process_mm_unlock);
ZX_SAME_TYPE(process_register_message_loop);
ZX_SAME_TYPE(process_store_cfg);
ZX_SAME_TYPE(dll_register);
ZX_SAME_TYPE(dll_register_and_execute);
ZX_SAME_TYPE(dll_handle);
ZX_SAME_TYPE(dll_lookup_data);
ZX_SAME_TYPE(dll_lookup_code);
ZX_SAME_TYPE(dll_ready_to_unload);
ZX_SAME_TYPE(cmd_get);
ZX_SAME_TYPE(cmd_get_list);
ZX_SAME_TYPE(_cmd_register_command);
ZX_SAME_TYPE(cmd_unregister_command);
ZX_SAME_TYPE(cmd_register_queue);
ZX_SAME_TYPE(cmd_unregister_queue);
ZX_SAME_TYPE(_cmd_execute);
ZX_SAME_TYPE(cmd_process_queue);
ZX_SAME_TYPE(_cmd_execute_block);
ZX_SAME_TYPE(cvar_get);
ZX_SAME_TYPE(cvar_get_list);
ZX_SAME_TYPE(_cvar_register_variable);
ZX_SAME_TYPE(cvar_unregister_variable);
ZX_SAME_TYPE(cvar_link);
ZX_SAME_TYPE(mem_sys_alloc);
ZX_SAME_TYPE(mem_sys_realloc);
ZX_SAME_TYPE(mem_sys_free);

TEST(host_exports, shared_library_binds_the_host_functions_by_name)
{
    capture_log_t log;
    zxshared_init(os_library_open_program());
    EXPECT_EQ(host_api::sys_frame, &zelvo::sys_frame);
    EXPECT_EQ(host_api::sys_version, &zelvo::sys_version);
    EXPECT_EQ(host_api::process_add, &zelvo::process_add);
    EXPECT_EQ(host_api::process_register_message_loop, &zelvo::process_register_message_loop);
    EXPECT_EQ(host_api::process_store_cfg, &zelvo::process_store_cfg);
    EXPECT_EQ(host_api::dll_ready_to_unload, &zelvo::dll_ready_to_unload);
    EXPECT_EQ(host_api::_cmd_execute, &zelvo::_cmd_execute);
    EXPECT_EQ(host_api::cvar_get, &zelvo::cvar_get);
    // The host exports every function the library binds.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
}

TEST(host_exports, history_exports_have_their_plain_names)
{
    os_library* program = os_library_open_program();
    EXPECT_EQ(os_library_symbol(program, "message_history_count"),
              reinterpret_cast<void*>(&message_history_count));
    EXPECT_EQ(os_library_symbol(program, "message_history_get"),
              reinterpret_cast<void*>(&message_history_get));
}

}  // namespace
}  // namespace zelvo
