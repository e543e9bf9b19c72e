// Binding the host's API into the game's table: every entry from this program's exports
// with the export's own type, in the families' order, and a host that lacks exports.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "game/engine_api.h"
#include "host/cmd_registry.h"
#include "host/cvar_registry.h"
#include "host/cvar_store.h"
#include "host/dll_registry.h"
#include "host/gfx_front.h"
#include "host/host_log.h"
#include "host/hw_device_table.h"
#include "host/inp_bindings.h"
#include "host/inp_frontend.h"
#include "host/mem_sys.h"
#include "host/mm_api.h"
#include "host/mm_loaders.h"
#include "host/net_manager.h"
#include "host/net_sock.h"
#include "host/oswindow.h"
#include "host/process_list.h"
#include "host/snd_frontend.h"
#include "host/sys_clock.h"
#include "host/sys_info.h"
#include "host/sys_lifecycle.h"
#include "platform/os/os_library.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

// Every entry has the type of the host's export.
#define ZX_ENGINE_FUNCTION(family, name) \
    static_assert(std::is_same_v<decltype(&zelvo::name), decltype(engine_api_t::name)>, #name);
// The result and parameters are dropped here, because the check needs only the name: it compares
// the type of the host's function with the type of the table member of the same name.
#define ZX_ENGINE_FUNCTION_TYPED(family, result, name, parameters) ZX_ENGINE_FUNCTION(family, name)
#include "game/engine_api_list.inc"

// Every test here binds the one global engine_api_table, and the last one binds it to a library
// that lacks nearly all exports. Binding it to the program again after each test keeps the order
// of the tests from mattering.
class engine_api : public testing::Test {
protected:
    void TearDown() override { engine_api_bind(os_library_open_program()); }
};

TEST_F(engine_api, every_entry_is_the_host_export_of_its_name)
{
    // Capturing starts before the bind, since a missing export is reported while binding and not
    // when the table is first used.
    capture_log_t log;
    // The answer is the number of entries that found no export, so 0 means the whole table is
    // bound.
    EXPECT_EQ(engine_api_bind(os_library_open_program()), 0u);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
// The left side was found by name at run time, the right side is the address the linker gave this
// program. They agree only when the name is exported and the lookup reaches the very same
// function.
#define ZX_ENGINE_FUNCTION(family, name) EXPECT_EQ(engine_api_table.name, &zelvo::name) << #name;
#define ZX_ENGINE_FUNCTION_TYPED(family, result, name, parameters) ZX_ENGINE_FUNCTION(family, name)
#include "game/engine_api_list.inc"
}

TEST_F(engine_api, the_families_lie_in_binding_order_and_each_entry_is_what_the_lookup_gives)
{
    engine_api_bind(os_library_open_program());
    os_library* program = os_library_open_program();
    // Each family's first and last name, at its place in the table.
    struct case_t {
        // The index into the table counted in pointers, not in bytes.
        unsigned place;
        const char* name;
    };
    // The places leave no gap between families: one ends at 13 and the next begins at 14, one ends
    // at 19 and the next begins at 20. An entry added or dropped in the list moves every later
    // place, so the numbers after it must move too.
    const case_t cases[] = {
        {0, "_cmd_register_command"},       {13, "cvar_get_list"},
        {14, "dll_register"},               {19, "dll_ready_to_unload"},
        {20, "hw_device_insert"},           {27, "hw_revive"},
        {28, "inp_init_devices"},           {71, "_inp_restore_bindings"},
        {72, "message_history_count"},      {73, "message_history_get"},
        {74, "mm_register_loader"},         {90, "mem_info"},
        {91, "net_sock_alloc"},             {117, "net_iface_get_address"},
        {118, "oswindow_init"},             {134, "oswindow_set_title"},
        {135, "gfx_suggest_format"},        {256, "ui_get_parameter_packet_array"},
        {257, "_snd_create"},               {284, "snd_device_current"},
        {285, "sys_init"},                  {295, "sys_version"},
        {296, "process_add"},               {307, "process_register_message_loop"},
    };
    // The table is read as a plain array of pointers. The assertion below allows that: its size
    // equals the count times a pointer's size, so there is no padding or other member between
    // entries.
    void* const* entries = reinterpret_cast<void* const*>(&engine_api_table);
    static_assert(sizeof(engine_api_t) == ENGINE_API_COUNT * sizeof(void*));
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        void* address = os_library_symbol(program, c.name);
        // Without this stop a name the program does not export would compare equal to an entry
        // that is null as well.
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(entries[c.place], address);
    }
    // Exported by the host, never bound by the game.
    for (const char* name : {"gfx_line_plain", "gfx_line_strip", "gfx_mode_current"}) {
        void* address = os_library_symbol(program, name);
        // Every entry is compared, so the function cannot hide in the table under another name
        // either.
        for (unsigned i = 0; i < ENGINE_API_COUNT; ++i) EXPECT_NE(entries[i], address) << name;
    }
}

TEST_F(engine_api, a_missing_export_is_logged_and_answers_its_failure_value)
{
    // A small library that plays the host. Of the table's names it exports cvar_get and nothing
    // else, as the count below shows.
    os_library* host = os_library_open_beside_program("game_test_host.so");
    ASSERT_NE(host, nullptr);
    capture_log_t log;
    // All entries but one are missing, and the next check shows that the one bound is cvar_get.
    EXPECT_EQ(engine_api_bind(host), ENGINE_API_COUNT - 1);
    EXPECT_EQ(reinterpret_cast<void*>(engine_api_table.cvar_get), os_library_symbol(host, "cvar_get"));
    EXPECT_TRUE(log.contains("[sys] host function 'process_mm_lock' of the processes family is missing",
                             message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[sys] host function 'hw_revive' of the hardware devices family is missing"));
    EXPECT_FALSE(log.contains("'cvar_get'"));

    // Dropping the messages of the bind makes sure that those found below come from the calls
    // themselves.
    log.clear();
    // An entry without an export can still be called. What it answers follows the entry: null for
    // the list, -1 for the two counts, false for the registration, and nothing but the logged
    // error for a function without a result.
    EXPECT_EQ(engine_api_table.cvar_get_list(), nullptr);
    EXPECT_EQ(engine_api_table.net_sock_avail(nullptr), -1);
    EXPECT_FALSE(engine_api_table.cmd_register_queue(nullptr, 1));
    EXPECT_EQ(engine_api_table.hw_device_count(), -1);
    engine_api_table.process_mm_lock();
    EXPECT_TRUE(log.contains("[sys] host function 'process_mm_lock' called, but the host does not export it",
                             message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[sys] host function 'cvar_get_list' called, but the host does not export it"));
}

}  // namespace
}  // namespace zelvo
