/*
 * Builds the surroundings a game process needs, then records what the process asks of the host.
 * SetUp writes the archives, redirects the working and documents folders, starts the host's
 * processes, registers the module's entry and only then swaps recorders into engine_api_table;
 * start runs the entry. Each recorder appends a text to the static events list, and some pass the
 * call on through the saved table. TearDown ends the processes first and then puts the shared
 * table, message box, memory source and command line back, since they outlive a single test.
 */
#include "game_proc_world.h"

#include <cstdio>

#include "game/engine_api.h"
#include "game/game_entry.h"
#include "game/game_message_box.h"
#include "game/game_proc.h"
#include "game/lang_pack.h"
#include "host/inp_frontend.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "tools/qar/zip_writer.h"
#include "zxcore/runtime/command_line.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/process/vprocess.h"

namespace zelvo {

std::vector<std::string> game_proc_world::events;

const char* const game_proc_world::profiler_script =
    "estruct { client { entities {\r\n"
    " entity \"ui.window\" { evalues { \"name\" : \"profiler\" } entities {\r\n"
    "  entity \"ui.comp.text\" { evalues { \"name\" : \"frame\" \"id\" : \"2\" \"coords\" : \"0 0 200 30\" } }\r\n"
    " } }\r\n"
    " entity \"ui.handler.system.profiler\" { evalues { \"name\" : \"profiler\" } }\r\n"
    "} } }\r\n";

const char* const game_proc_world::console_script =
    "estruct { client { entities {\r\n"
    " entity \"ui.window\" { evalues { \"name\" : \"console\" } entities {\r\n"
    "  entity \"ui.comp.logview\" { evalues { \"name\" : \"log\" \"id\" : \"2\" \"coords\" : \"0 400 1024 760\" } }\r\n"
    "  entity \"ui.comp.text\" { evalues { \"name\" : \"version\" \"id\" : \"99\" \"coords\" : \"600 740 1024 768\" } }\r\n"
    "  entity \"ui.comp.historyline\" { evalues { \"name\" : \"line\" \"id\" : \"1\" \"coords\" : \"0 360 1024 390\" } }\r\n"
    " } }\r\n"
    " entity \"ui.handler.system.console\" { evalues { \"name\" : \"console\" } }\r\n"
    "} } }\r\n";

const char* const game_proc_world::bugreport_script =
    "estruct { client { entities {\r\n"
    " entity \"ui.window\" { evalues { \"name\" : \"bugreport\" } entities {\r\n"
    "  entity \"ui.comp.text\" { evalues { \"name\" : \"position\" \"id\" : \"100\" \"coords\" : \"0 400 1024 430\" } }\r\n"
    " } }\r\n"
    " entity \"ui.handler.system.bugreport\" { evalues { \"name\" : \"bugreport\" } }\r\n"
    "} } }\r\n";

const char* const game_proc_world::msgbox_script =
    "estruct { client { entities {\r\n"
    " entity \"ui.window\" { evalues { \"name\" : \"msgbox\" } entities {\r\n"
    "  entity \"ui.comp.common.text\" { evalues { \"name\" : \"caption\" \"id\" : \"100\" } }\r\n"
    "  entity \"ui.comp.common.text\" { evalues { \"name\" : \"text\" \"id\" : \"110\" } }\r\n"
    " } }\r\n"
    " entity \"ui.handler.msgbox\" { evalues { \"name\" : \"msgbox\" } }\r\n"
    "} } }\r\n";

const char* const game_proc_world::pointer_script =
    "estruct { client { entities {\r\n"
    " entity \"ui.window\" { evalues { \"name\" : \"pointer\" \"coords\" : \"0 0 24 24\" } }\r\n"
    "} } }\r\n";

namespace {

// Stands in for the real machine's figures, so memory sizes derived from them do not vary with
// where the tests run. All four outputs are 48 * 1024 * 1024 = 50331648 bytes.
void machine_of_48_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                       size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = 48u * 1024u * 1024u;
}

std::string patch_archive()
{
    zip_writer_t zip;
    zip.add("patch.txt", "patched");
    return zip.finish();
}

// A format with one conversion ignores the surplus b, so text_of("distance %.1f", 2) gives
// "distance 2.0". Text beyond 63 characters is cut off.
std::string text_of(const char* format, double a, double b = 0.0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// The host's functions the recorders pass on to.
engine_api_t host;

// The recorders are plain function pointers made from lambdas without captures and cannot reach a
// fixture object, which is why the list they write to is static.
void record(std::string text)
{
    game_proc_world::events.push_back(std::move(text));
}

void install_recorders()
{
    // The copy has to be taken before any entry is replaced. The forwarding recorders call through
    // it, and a copy taken afterwards would make them call themselves without end.
    host = engine_api_table;
    engine_api_t& t = engine_api_table;
    // The text is recorded before the call is passed on, so whatever the host's function causes to
    // be recorded in turn comes later in the list.
    t._cvar_register_variable = [](cvar_t* v, bool dynamic) {
        record(std::string("cvar ") + v->name);
        host._cvar_register_variable(v, dynamic);
    };
    t.cmd_register_queue = [](cmd_queue_t* q, int id) {
        record("queue " + std::to_string(id));
        return host.cmd_register_queue(q, id);
    };
    t._cmd_register_command = [](cmd_record_t* r, int queue) {
        record(std::string("command ") + r->name + " " + std::to_string(queue));
        return host._cmd_register_command(r, queue);
    };
    t.cmd_unregister_command = [](cmd_record_t* r) {
        record(std::string("uncommand ") + r->name);
        host.cmd_unregister_command(r);
    };
    t.cmd_unregister_queue = [](cmd_queue_t* q) {
        record("unqueue");
        host.cmd_unregister_queue(q);
    };
    t._cmd_execute = [](const string& line, int queue) {
        record("execute " + std::to_string(queue) + " " + line.c_str());
        return host._cmd_execute(line, queue);
    };
    // Not passed on: the caller is told of success although no window exists. The device entries
    // below are stubbed in the same way, so start-up can go through them without hardware.
    t.oswindow_init = [](const string& title, const string& module, int icon) {
        record(std::string("window ") + title.c_str() + "|" + module.c_str() + "|" + std::to_string(icon));
        return true;
    };
    t.oswindow_activate_main_window = [] { record("activate"); };
    t.oswindow_shutdown = [] { record("window down"); };
    t.gfx_init_devices = [] { record("gfx up"); };
    t.gfx_shutdown_devices = [] { record("gfx down"); };
    t.inp_init_devices = [] { record("input up"); };
    t.snd_init_devices = [] {
        record("sound up");
        return true;
    };
    t.snd_device_shutdown = [] { record("sound down"); };
    t.snd_distance_factor = [](float f) { record(text_of("distance %.1f", f)); };
    t.snd_def_mm_distances = [](float low, float high) { record(text_of("distances %.1f %.1f", low, high)); };
    t.process_store_cfg = [](const string& path) {
        record(std::string("store ") + path.c_str());
        host.process_store_cfg(path);
    };
    t.process_terminate_all = [] {
        record("terminate");
        host.process_terminate_all();
    };
    // The answer is 1 at once, with no dialog to wait for. The style needs at most 10 characters
    // where unsigned has 32 bits ("0xffffffff"), and a style of 0 is written as "0", without the
    // prefix.
    game_message_box = [](const char* text, const char* caption, unsigned style) {
        char word[16];
        std::snprintf(word, sizeof word, "%#x", style);
        record(std::string("box ") + text + "|" + caption + "|" + word);
        return 1;
    };
}

}  // namespace

std::string game_proc_world::base_archive(bool with_profiler_window, const char* autoexec)
{
    zip_writer_t zip;
    zip.add("script/en/local.def",
            "def translate {\r\n game_name: \"Sample Hauler\"\r\n sys_no_graphics: \"No graphics!\"\r\n}\r\n");
    zip.add("autoexec.cfg", autoexec);
    // The three rows differ in what backs them: asphalt has a definition with a "material" object,
    // grass has no definition file, and ice has a file whose object is named "other".
    zip.add("material/material.db", "0:asphalt\r\n1:grass\r\n2:ice\r\n");
    zip.add("def/material/asphalt.def", "def material {\r\n col_group: \"3\"\r\n}\r\n");
    zip.add("def/material/ice.def", "def other {\r\n col_group: \"7\"\r\n}\r\n");
    if (with_profiler_window) zip.add("system/console/profiler.esc", profiler_script);
    zip.add("system/console/console.esc", console_script);
    zip.add("ui/bugreport.esc", bugreport_script);
    zip.add("ui/dialog/msgbox.esc", msgbox_script);
    zip.add("ui/loading.esc", pointer_script);
    zip.add("system/ui/pointer/main.esc", pointer_script);
    zip.add("material/editor/pointer/main.esc", pointer_script);
    return zip.finish();
}

// Index 0 is taken by the program's name, so two arguments give a count of 3 and an empty list
// gives 1.
void game_proc_world::set_command_line(const std::vector<std::string>& arguments)
{
    std::vector<const char*> argv = {"game_tests"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    cdl_init(static_cast<int>(argv.size()), argv.data());
}

void game_proc_world::SetUp()
{
    console_test::SetUp();
    // The list is static and would otherwise still hold the texts of the test before.
    events.clear();
    set_command_line({});
    work_.write("base.qar", base_archive());
    work_.write("patch.qar", patch_archive());
    cwd_ = new test::cwd_override_t(work_.path());
    documents_env_ = new test::env_override_t("XDG_DOCUMENTS_DIR", documents_.path().c_str());
    ASSERT_TRUE(process_list_init());
    inp_register();
    mm_set_mem_info_source(machine_of_48_mib);
    mm_proc_start();
    zxshared_startup();
    dl_ops_t* ops = game_get_dl_ops();
    // The module is bound to the running program itself, so its symbols are looked up among this
    // program's own exports.
    ASSERT_TRUE(ops->dl_symbols(os_library_open_program(), nullptr));
    ASSERT_TRUE(ops->dl_register(os_library_open_program(), nullptr));
    // Comes last so that nothing done by the steps above is recorded; in a test, the list begins
    // with what start causes.
    install_recorders();
}

game_proc_t* game_proc_world::start()
{
    if (!game_get_dl_ops()->dl_execute(os_library_open_program(), nullptr, 0, nullptr)) return nullptr;
    return game_proc();
}

void game_proc_world::run_to_the_end()
{
    // The flag lets a test end the processes itself and then look at the recorded shutdown; the
    // call from TearDown then does nothing.
    if (is_finished_) return;
    is_finished_ = true;
    // Called directly and not through the module's table, so this request adds no "terminate"
    // text. Such a text comes from a call made through the table.
    process_terminate_all();
    process_run();
    zxshared_shutdown();
}

void game_proc_world::TearDown()
{
    // Has to come before everything else here: the processes still use the table, the archives and
    // the folders while they shut down.
    run_to_the_end();
    inp_unregister();
    engine_api_table = host;
    game_message_box = game_platform_message_box;
    mm_set_mem_info_source(nullptr);
    unit_system_t::clean_garbage();
    // The overrides are undone in the reverse order of SetUp. The working directory is left before
    // the temporary folders go, as those are members and live until the fixture is destroyed.
    delete documents_env_;
    delete cwd_;
    set_command_line({});
    console_test::TearDown();
}

}  // namespace zelvo
