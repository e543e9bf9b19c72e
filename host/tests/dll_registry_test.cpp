#include "host/dll_registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console_test_util.h"
#include "host/cvar_store.h"
#include "host/host_options.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_library.h"
#include "zxcore/runtime/command_line.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/zxshared_entry.h"

// Entries of plug-ins linked into this program, as a host may carry its own: found among
// the program's exports, so no file is loaded.
namespace {
zelvo::dl_ops_t linked_ops;
}  // namespace

#define ZX_LINKED_PLUGIN(n) \
    extern "C" zelvo::dl_ops_t* linked##n##_get_dl_ops() { return &linked_ops; }
ZX_LINKED_PLUGIN(00) ZX_LINKED_PLUGIN(01) ZX_LINKED_PLUGIN(02) ZX_LINKED_PLUGIN(03) ZX_LINKED_PLUGIN(04)
ZX_LINKED_PLUGIN(05) ZX_LINKED_PLUGIN(06) ZX_LINKED_PLUGIN(07) ZX_LINKED_PLUGIN(08) ZX_LINKED_PLUGIN(09)
ZX_LINKED_PLUGIN(10) ZX_LINKED_PLUGIN(11) ZX_LINKED_PLUGIN(12) ZX_LINKED_PLUGIN(13) ZX_LINKED_PLUGIN(14)
ZX_LINKED_PLUGIN(15) ZX_LINKED_PLUGIN(16) ZX_LINKED_PLUGIN(17) ZX_LINKED_PLUGIN(18) ZX_LINKED_PLUGIN(19)
ZX_LINKED_PLUGIN(20) ZX_LINKED_PLUGIN(21) ZX_LINKED_PLUGIN(22) ZX_LINKED_PLUGIN(23) ZX_LINKED_PLUGIN(24)
ZX_LINKED_PLUGIN(25) ZX_LINKED_PLUGIN(26) ZX_LINKED_PLUGIN(27) ZX_LINKED_PLUGIN(28) ZX_LINKED_PLUGIN(29)
ZX_LINKED_PLUGIN(30) ZX_LINKED_PLUGIN(31)

namespace {

// A linked plug-in that counts what the host asked of it; its registration may register
// another library first.
class counted_ops_t : public zelvo::dl_ops_t {
public:
    bool dl_symbols(void*, void*) override
    {
        ++symbols;
        return true;
    }
    bool dl_register(void*, void*) override
    {
        ++registers;
        if (nested) zelvo::dll_register(nested);
        return true;
    }
    bool dl_unregister(void*, void*) override
    {
        ++unregisters;
        return true;
    }
    unsigned symbols = 0, registers = 0, unregisters = 0;
    const char* nested = nullptr;
};
counted_ops_t counted_ops;

}  // namespace

extern "C" zelvo::dl_ops_t* counted_get_dl_ops() { return &counted_ops; }

namespace zelvo {
namespace {

// The shared library bound to this program's exports, an empty scheduler with clocks, and
// no library registered. Whatever a test leaves is shut down and run to its end, which
// unloads the test plug-in again.
class dll_registry : public console_test {
protected:
    void SetUp() override
    {
        console_test::SetUp();
        ASSERT_TRUE(process_list_init());
        ASSERT_TRUE(sys_clocks_create());
        ASSERT_EQ(dll_count(), 0u);
    }
    void TearDown() override
    {
        finish();
        EXPECT_EQ(dll_count(), 0u);
        sys_clocks_destroy();
        console_test::TearDown();
    }
    // Asks every process to end and runs frames until none is left.
    void finish()
    {
        process_terminate_all();
        for (int frame = 0; frame < 20 && process_frame() != 0; ++frame) {
        }
        EXPECT_EQ(process_count(), 0u);
    }
};

TEST_F(dll_registry, registering_a_name_twice_gives_the_same_slot)
{
    dl_lib_t* first = dll_register("testplug");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(dll_slot_of(first), 0);
    EXPECT_EQ(first->get_file_name(), string("testplug.so"));
    EXPECT_NE(cvar_get("tp_stored"), nullptr);  // its dl_register ran
    const unsigned processes = process_count();
    EXPECT_EQ(dll_register("testplug"), first);
    EXPECT_EQ(process_count(), processes);  // registered once: one guard
    EXPECT_EQ(dll_count(), 1u);
    capture_log_t log;
    EXPECT_EQ(dll_register_and_execute("testplug", 0, nullptr), nullptr);
    EXPECT_TRUE(log.contains("[sys] Tried to register and execute library that is already registered - 'testplug.so'",
                             message_t::TYPE_ERROR));
}

TEST_F(dll_registry, handles_and_lookups)
{
    dl_lib_t* library = dll_register("testplug");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(dll_handle(nullptr), dl_lib_t::get_main_handle());
    EXPECT_NE(dll_handle(library), dll_handle(nullptr));
    EXPECT_NE(dll_lookup_code(library, "testplug_get_dl_ops"), nullptr);
    EXPECT_EQ(dll_lookup_data(library, "no_such_symbol"), nullptr);
    EXPECT_EQ(dll_lookup_code(nullptr, "dll_register"), reinterpret_cast<void*>(&dll_register));
}

TEST_F(dll_registry, library_without_the_entry_is_refused)
{
    capture_log_t log;
    EXPECT_EQ(dll_register("testplug_noentry"), nullptr);
    EXPECT_TRUE(log.contains("[sys] 'testplug_noentry.so' is not a Zelvox dynamic library - misses entrypoint "
                             "'testplug_noentry_get_dl_ops'",
                             message_t::TYPE_ERROR));
    EXPECT_EQ(dll_register("no_such_library"), nullptr);
    EXPECT_EQ(dll_count(), 0u);
}

TEST_F(dll_registry, refused_execution_leaves_no_slot_taken)
{
    capture_log_t log;
    EXPECT_EQ(dll_register_and_execute("testplug", 1, nullptr), nullptr);
    EXPECT_EQ(dll_count(), 0u);
    EXPECT_TRUE(log.contains("[testplug] unregistered"));
    EXPECT_EQ(cvar_get("tp_stored"), nullptr);
}

TEST_F(dll_registry, library_is_unloaded_at_the_end_of_the_frame_its_guard_dies)
{
    dl_lib_t* library = dll_register_and_execute("testplug", 0, nullptr);
    ASSERT_NE(library, nullptr);
    capture_log_t log;
    unsigned frames = 0;
    while (dll_count() != 0 && frames < 20) {
        process_frame();
        ++frames;
        // The guard goes in the frame it is unloaded in: never a frame later.
        EXPECT_EQ(process_get("__dl_guard") == nullptr, dll_count() == 0) << frames;
    }
    EXPECT_EQ(dll_count(), 0u);
    EXPECT_TRUE(log.contains("[testplug] done"));
    EXPECT_TRUE(log.contains("[testplug] unregistered"));
    EXPECT_EQ(cmd_get("tp_store"), nullptr);

    // The freed slot is taken again.
    library = dll_register("testplug");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(dll_slot_of(library), 0);
}

// Whether the list holds a record whose memory lies in the module.
bool lists_a_record_of(void* module)
{
    for (const cmd_record_t* r = cmd_get_list(); r; r = r->next) {
        if (dll_module_of({r}) == module || r->module == module) return true;
    }
    for (const cvar_t* v = cvar_get_list(); v; v = v->next) {
        if (dll_module_of({v}) == module || v->module == module || (v->master && v->master->module == module))
            return true;
    }
    return false;
}

TEST_F(dll_registry, what_an_unloaded_library_forgot_to_unregister_is_withdrawn)
{
    // A variable of the host's own beside the plug-in's: the plug-in's becomes its master.
    cvar_t& shared = def({"tp_stored", "host", cvar_t::TYPE_STRING});
    _cvar_register_variable(&shared, false);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        dl_lib_t* library = dll_register_and_execute("testplug", 2, nullptr);
        ASSERT_NE(library, nullptr);
        void* module = library->get_module();
        ASSERT_NE(cmd_get("tp_store"), nullptr);
        EXPECT_EQ(cmd_get("tp_store")->module, module);
        ASSERT_EQ(cvar_get("tp_stored"), &shared);
        ASSERT_NE(shared.master, nullptr);
        EXPECT_EQ(shared.master->module, module);
        EXPECT_STREQ(shared.get_string(), "none");

        capture_log_t log;
        dll_ready_to_unload(module);
        dll_unload_pending();
        EXPECT_EQ(dll_count(), 0u);
        EXPECT_TRUE(log.contains("[testplug] unregistered"));
        EXPECT_TRUE(log.contains("[cmd] the command registry withdrew 'tp_store' - its library is unloaded",
                                 message_t::TYPE_WARNING));
        EXPECT_TRUE(log.contains("[cvar] the variable registry withdrew 'tp_stored' - its library is unloaded",
                                 message_t::TYPE_WARNING));
        EXPECT_EQ(cmd_get("tp_store"), nullptr);
        EXPECT_EQ(cvar_get("tp_stored"), &shared);
        EXPECT_EQ(shared.master, nullptr);
        EXPECT_FALSE(lists_a_record_of(module));

        // The program goes on: lines run, names are looked up, the variable is its own.
        EXPECT_TRUE(_cmd_execute("tp_stored again", -1));
        EXPECT_STREQ(shared.get_string(), "again");
        EXPECT_EQ(cvar_get("tp_lines"), nullptr);
        EXPECT_FALSE(_cmd_execute("tp_store /x", -1));
        ASSERT_TRUE(shared.set("host"));
    }
    cvar_unregister_variable(&shared);
}

// With every slot taken a library is refused and the program goes on: it still stores its
// variables. Run in a child process, which keeps the 31 libraries it registers.
TEST_F(dll_registry, a_32nd_library_is_refused_and_the_program_goes_on)
{
    mounted_folder_t home("/home");
    cvar_t& stored = def({"g_after_refusal", "kept", cvar_t::TYPE_STRING, nullptr, true});
    auto fill_and_go_on = [&] {
        int failures = 0;
        auto check = [&](bool ok, const char* what) {
            if (ok) return;
            std::fprintf(stderr, "failed: %s\n", what);
            ++failures;
        };
        char name[16];
        for (int i = 0; i < 30; ++i) {
            std::snprintf(name, sizeof name, "linked%02d", i);
            check(dll_slot_of(dll_register(name)) == i, "the first 30 libraries take their slots");
        }
        // Its registration takes the last slot itself: it is refused and unregistered.
        counted_ops.nested = "linked30";
        capture_log_t log;
        check(dll_register("counted") == nullptr, "a library left without a slot is refused");
        check(counted_ops.registers == 1 && counted_ops.unregisters == 1, "the refused library was unregistered");
        check(log.contains("[sys] Too many libraries in the system - can not add 'counted.so'", message_t::TYPE_ERROR),
              "the refusal is reported");
        check(dll_count() == 31, "31 libraries stay registered");

        // Every slot taken: the next one is refused before anything of it runs.
        counted_ops = counted_ops_t();
        log.clear();
        check(dll_register("counted") == nullptr, "a 32nd library is refused");
        check(dll_register_and_execute("linked31", 0, nullptr) == nullptr, "a 32nd executed library is refused");
        check(counted_ops.symbols == 0, "a refused library is not loaded");
        check(log.contains("[sys] Too many libraries in the system - can not add 'linked31.so'", message_t::TYPE_ERROR),
              "the refusal names the library");
        check(dll_slot_of(dll_register("linked05")) == 5, "registered libraries are still found");

        _cvar_register_variable(&stored, false);
        process_store_cfg("/home/config.cfg");
        check(home.read("config.cfg").find("uset g_after_refusal \"kept\"") != std::string::npos,
              "the program stores its variables");
        std::exit(failures);
    };
    EXPECT_EXIT(fill_and_go_on(), testing::ExitedWithCode(0), "");
}

TEST_F(dll_registry, unknown_handles_are_reported_and_ignored)
{
    capture_log_t log;
    dll_ready_to_unload(nullptr);
    EXPECT_EQ(log.count(), 0u);
    int not_a_module = 0;
    dll_ready_to_unload(&not_a_module);
    EXPECT_TRUE(log.contains("[sys] There is no library with supplied handle.", message_t::TYPE_ERROR));
    dll_unload_pending();
}

void set_command_line(std::vector<const char*> words)
{
    words.insert(words.begin(), "zelvox");
    cdl_init(static_cast<int>(words.size()), words.data());
}

TEST_F(dll_registry, exec_takes_exactly_one_name)
{
    for (std::vector<const char*> words : {std::vector<const char*>{"-exec"}, {"-exec", "testplug", "other"}}) {
        SCOPED_TRACE(words.size());
        set_command_line(words);
        capture_log_t log;
        EXPECT_FALSE(sys_load_libraries());
        EXPECT_TRUE(log.contains("can exec only one DLL!", message_t::TYPE_ERROR));
        EXPECT_EQ(dll_count(), 0u);
    }
    set_command_line({"-load"});
    EXPECT_FALSE(sys_load_libraries());
}

TEST_F(dll_registry, load_registers_each_name_and_exec_runs_one)
{
    set_command_line({"-load", "testplug_noentry", "testplug", "-exec", "testplug"});
    capture_log_t log;
    // testplug is registered by "-load" already: executing it again is refused.
    EXPECT_FALSE(sys_load_libraries());
    EXPECT_EQ(dll_count(), 1u);
    EXPECT_TRUE(log.contains("[sys] 'testplug_noentry.so' is not a Zelvox dynamic library - misses entrypoint "
                             "'testplug_noentry_get_dl_ops'"));
    finish();

    set_command_line({"-load", "testplug_noentry", "-exec", "testplug"});
    EXPECT_TRUE(sys_load_libraries());
    EXPECT_NE(process_get("testplug"), nullptr);
}

}  // namespace
}  // namespace zelvo
