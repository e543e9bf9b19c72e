// The host's exports and the pointers through which the shared library calls them must
// agree in type, and binding from a program that exports them must find every one.
#include <gtest/gtest.h>

#include <type_traits>

#include "host/cmd_registry.h"
#include "host/cvar_registry.h"
#include "host/cvar_store.h"
#include "host/dll_registry.h"
#include "host/gfx_front.h"
#include "host/host_log.h"
#include "host/inp_bindings.h"
#include "host/inp_frontend.h"
#include "host/mem_sys.h"
#include "host/mm_api.h"
#include "host/mm_loaders.h"
#include "host/oswindow.h"
#include "host/net_manager.h"
#include "host/net_sock.h"
#include "host/process_list.h"
#include "host/snd_frontend.h"
#include "host/sys_clock.h"
#include "host/sys_info.h"
#include "host/sys_lifecycle.h"
#include "platform/os/os_library.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {
namespace {

// Every function of the host's list is exported by the host with the pointer's type (those
// listed as built later are not exported yet).
#define ZX_HOST_FUNCTION(family, result, name, parameters) \
    static_assert(std::is_same_v<decltype(&zelvo::name), decltype(host_api::name)>, #name);
#define ZX_HOST_FUNCTION_LATER(family, result, name, parameters)
#include "zxshared/host_api/host_api_list.inc"

// The names whose host side comes later.
constexpr unsigned LATER_NAMES = 0
#define ZX_HOST_FUNCTION(family, result, name, parameters)
#define ZX_HOST_FUNCTION_LATER(family, result, name, parameters) +1
#include "zxshared/host_api/host_api_list.inc"
    ;

TEST(host_exports, shared_library_binds_the_host_functions_by_name)
{
    capture_log_t log;
    zxshared_init(os_library_open_program());
#define ZX_HOST_FUNCTION(family, result, name, parameters) \
    EXPECT_EQ(host_api::name, &zelvo::name) << #name;
#define ZX_HOST_FUNCTION_LATER(family, result, name, parameters) \
    EXPECT_NE(host_api::name, nullptr) << #name;
#include "zxshared/host_api/host_api_list.inc"
    // The host exports every function the library binds.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    EXPECT_EQ(LATER_NAMES, 0u);
    EXPECT_FALSE(log.contains("not exported by the host yet"));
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
