// The game process: its start-up and shutdown in their order with recording front ends,
// its variables, the first command line, the mods, the material database and the
// documents folder it cannot do without.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_commands.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/render/packets/global_packets.h"
#include "game/render/shaderlib/shaderlib.h"
#include "game/ui/system/ui_handler_system_console.h"
#include "game_proc_world.h"
#include "host/cmd_registry.h"
#include "host/process_list.h"
#include "tools/qar/zip_writer.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/ufs_device.h"
#include "zxcore/parser/substance_db.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/console/arg.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_ptr.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"
#include "game/ui/components/ui_find_view.h"

namespace zelvo {
namespace {

// Gives the finished archive's bytes as a string, ready to be written to a .qar file by the test's
// temporary folder.
std::string one_entry_archive(const char* name, const std::string& text)
{
    zip_writer_t zip;
    zip.add(name, text);
    return zip.finish();
}

// Where the text first appears in the log's messages, or -1.
int position_in(const capture_log_t& log, const std::string& text)
{
    // The result is an index into the messages, so comparing two results compares when the texts
    // were logged. As -1 is below each real index, "b after a" proves something only once a is
    // known to be 0 or more.
    for (size_t i = 0; i < log.entries.size(); ++i)
        if (log.entries[i].text.find(text) != std::string::npos) return int(i);
    return -1;
}

using game_startup = game_proc_world;

// The fixture's front ends write each call into events, and the test compares the whole list. The
// parts for variables and commands come from the game's own tables, so a new entry there needs no
// change here, while a moved, added or dropped step fails.
TEST_F(game_startup, runs_its_steps_in_order)
{
    // The log capture must exist before start(), because the checks further down look for messages
    // written during start-up.
    capture_log_t log;
    game_proc_t* game = start();
    ASSERT_NE(game, nullptr);

    std::vector<std::string> expected;
    for (const cvar_t* v : game_variables) expected.push_back(std::string("cvar ") + v->name);
    // The queue is registered before the commands, each of which is then recorded with that
    // queue's number, 1.
    expected.push_back("queue 1");
    for (const game_cmd_record_t& record : game_commands)
        expected.push_back(std::string("command ") + record.name + " 1");
    // quit is not part of game_commands and is registered after the table.
    expected.push_back("command quit 1");
    expected.push_back("window Sample Hauler|game|10");
    expected.push_back("gfx up");
    // The graphics variables are registered only after the graphics front end is up, apart from
    // the general ones at the top of the list. The box that follows does not stop the start-up.
    for (const cvar_t* v : game_gfx_variables) expected.push_back(std::string("cvar ") + v->name);
    expected.push_back("box No graphics!|Sample Hauler|0x2010");
    expected.push_back("activate");
    expected.push_back("input up");
    expected.push_back("sound up");
    expected.push_back("distance 1.0");
    expected.push_back("distances 10.0 100.0");
    expected.push_back("execute 1 exit");
    EXPECT_EQ(events, expected);
    EXPECT_NE(ui_proc(), nullptr) << "the UI process starts between the input and sound devices";

    // What the steps leave behind.
    const int base = position_in(log, "base.qar successfuly mounted");
    // Both archives log the same sentence when mounted, so the positions of the two messages give
    // the order of mounting.
    const int patch = position_in(log, "patch.qar successfuly mounted");
    EXPECT_GE(base, 0);
    EXPECT_GT(patch, base) << "the base archive first, the patch above it";
    // Then the native data folder, read-only above both: the maps the editor saved there.
    const ufs_device_t* native_base = game->mounts.get_slot(0);
    // Slot 0 of the game's mounts must hold the native folder, and the fields checked below are
    // read through this pointer, so a null ends the test here.
    ASSERT_NE(native_base, nullptr);
    EXPECT_STREQ(native_base->native_root.c_str(), "base");
    EXPECT_EQ(native_base->priority, 450);
    EXPECT_TRUE(native_base->read_only);
    EXPECT_TRUE(log.contains("[game] Sample Hauler init ver.1.02\t(rev. 14663)", message_t::TYPE_MESSAGE));
    EXPECT_TRUE(log.contains("No graphics!", message_t::TYPE_ERROR)) << "the failed check after the box";
    EXPECT_EQ(std::string(game->get_game_name().c_str()), "Sample Hauler");
    // Start-up creates these folders itself, since the fixture's documents folder need not contain
    // them. The check asks for native files, so the mounted archives cannot answer it.
    for (const char* folder : {"screenshot", "save", "mod"})
        EXPECT_TRUE(fs_stat(string((home() + "/" + folder).c_str()), nullptr, FS_TYPE_NATIVE)) << folder;
    EXPECT_STREQ(cvar_get("g_fps")->get_string(), "1") << "/autoexec.cfg ran after the variables";
    // The ratio follows from the default r_mode of 800x600x32x0, so 800 / 600 is about 1.333. It
    // must be worked out in floating point, as an integer division would give 1.
    EXPECT_FLOAT_EQ(game->aspect_ratio, 800.0f / 600.0f);
    EXPECT_FALSE(game->mods_loaded()) << "the mod folder is empty";
    // The process and the command queue are two bases of the same object and may lie at different
    // addresses. The cast picks the queue part, which is the pointer the registry holds.
    EXPECT_EQ(cmd_registry().find_queue(GAME_QUEUE_ID), static_cast<cmd_queue_t*>(game));
    EXPECT_EQ(game->line_count, 1u);
    c_item_t* profiler = game->get_profiler_window();
    ASSERT_NE(profiler, nullptr) << "the profiler window is inserted after the material database";
    EXPECT_EQ(ui_wget(PROFILER_WINDOW_CLASS, PROFILER_WINDOW_NAME, false), profiler);
    EXPECT_FALSE(ui_proc_t::has(ui_proc()->visible, profiler)) << "and hidden";
    c_item_t* console = game->get_console_window();
    ASSERT_NE(console, nullptr) << "g_console is 1";
    EXPECT_EQ(ui_wget(CONSOLE_WINDOW_CLASS, CONSOLE_WINDOW_NAME, false), console);
    EXPECT_FALSE(ui_proc_t::has(ui_proc()->visible, console)) << "hidden until its key";
    // Each window inserted goes to the head of the hidden list: the console came first.
    const vptrlist_t& hidden = ui_proc()->hidden;
    // The second argument makes the search start at the profiler's place and go on towards the
    // tail. As new windows go to the head, the insert order console, profiler, box leaves the list
    // as box, profiler, console, so finding the console behind the profiler proves that it was
    // made earlier.
    EXPECT_NE(hidden.find_ptr(console, hidden.find_ptr(profiler)), nullptr) << "the console before the profiler";
    // Steps 28 and 29: the pointers, then the message box, hidden with its handler.
    EXPECT_NE(ui_pget(POINTER_SLOT_NORMAL), nullptr);
    EXPECT_NE(ui_pget(POINTER_SLOT_EDITOR), nullptr);
    EXPECT_EQ(ui_pindex(), -1) << "no pointer is shown yet";
    c_item_t* box = game->get_message_box_window();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ui_wget(MSGBOX_WINDOW_CLASS, MSGBOX_WINDOW_NAME, false), box);
    EXPECT_FALSE(ui_proc_t::has(ui_proc()->visible, box));
    EXPECT_NE(hidden.find_ptr(profiler, hidden.find_ptr(box)), nullptr) << "the box after the profiler";
    {
        // The hold lasts only for this block, so the window is not kept held once its handler has
        // been checked. The window pointer is tested before use because a hold can come up empty.
        ui_hold_t hold(box);
        ASSERT_NE(hold.window(), nullptr);
        EXPECT_NE(hold.window()->get_handler(), nullptr);
    }
}

using game_windows = game_proc_world;

// References to the three items are taken while they are alive and kept past the shutdown. That
// makes it possible to read their lock counts after the game has let go of them.
TEST_F(game_windows, the_box_shows_its_texts_the_loading_window_loads_and_shutdown_removes_them)
{
    game_proc_t* game = start();
    ASSERT_NE(game, nullptr);
    c_item_ptr_t box(game->get_message_box_window());
    ASSERT_TRUE(box.get());
    ASSERT_TRUE(game->show_message_box("@@caption@@", "@@question@@", 3, 4));
    // Read straight after the box is shown, with nothing pressed, the result is 1.
    EXPECT_EQ(game->message_box_result(), 1u);
    {
        ui_hold_t hold(box.get());
        ui_group_t* group = hold.group();
        // View 100 carries the caption and view 110 the question. Each is found by its id in the
        // window's group, so the ids in the box's script and in the code have to agree.
        for (const auto& [id, text] : {std::pair<int, const char*>{100, "@@caption@@"}, {110, "@@question@@"}}) {
            ui_hold_t view(ui_find_view(group, id, true));
            ASSERT_NE(view.entity(), nullptr) << id;
            // The buffer starts zeroed, so if get_value writes nothing the comparison sees an
            // empty string and fails cleanly instead of reading garbage.
            char value[64] = {};
            view.entity()->get_value("value", 0, value, sizeof value);
            EXPECT_STREQ(value, text) << id;
        }
    }
    // The loading window is asked for only after this call, which is what has it read from its
    // script.
    game->show_loading_window(true);
    c_item_ptr_t loading(game->get_loading_window());
    ASSERT_TRUE(loading.get()) << "/ui/loading.esc is read";
    c_item_ptr_t pointer(ui_pget(POINTER_SLOT_NORMAL));
    ASSERT_TRUE(pointer.get());

    // shutdown() only starts the end of the game. The windows are taken out during the next frame,
    // so the getters are checked after process_frame().
    game->shutdown(false);
    process_frame();  // the game's shutdown work
    EXPECT_EQ(game->get_message_box_window(), nullptr);
    EXPECT_EQ(game->get_loading_window(), nullptr);
    EXPECT_EQ(ui_wget(MSGBOX_WINDOW_CLASS, MSGBOX_WINDOW_NAME, false), nullptr);
    EXPECT_EQ(ui_pget(POINTER_SLOT_NORMAL), nullptr);
    // Removing a window from the lists does not free it at once. These further frames let the UI
    // destroy the blocks and drop the locks they hold.
    for (int i = 0; i < 3; ++i) process_frame();
    for (c_item_ptr_t* item : {&box, &loading, &pointer}) {
        // The c_item_ptr_t references still exist at this point and yet the count is 0, so they do
        // not count as locks. A count above 0 would mean that a handler or a hold was left behind.
        EXPECT_EQ((*item)->lock_count, 0u) << "nothing holds it any more";
        item->reset();
    }
}

using game_console_window = game_proc_world;

// Runs the line as queue 1 runs it, over frames until it is done.
void run_line_over_frames(const char* line)
{
    // A negative answer ends the line, and any other is handed back on the next call so that the
    // command goes on where it stopped. The limit of 10 frames keeps a command that does not
    // finish from hanging the test.
    int answer = cmd_run_line(string(line), CMD_FIRST_RUN);
    for (int frame = 0; answer >= 0 && frame < 10; ++frame) {
        // The garbage is cleared between two calls, and once more after the loop, as would happen
        // between real frames.
        unit_system_t::clean_garbage();
        answer = cmd_run_line(string(line), answer);
    }
    unit_system_t::clean_garbage();
}

TEST_F(game_console_window, map_exit_preview_and_edit_end_with_it_hidden)
{
    game_proc_t* game = start();
    ASSERT_NE(game, nullptr);
    // With no controller makers the commands change the game mode without building a map's
    // controller, so these tests need no map data.
    game->make_game_controller = nullptr;  // the switch alone
    game->make_edit_controller = nullptr;
    c_item_t* console = game->get_console_window();
    ASSERT_NE(console, nullptr);
    for (const char* line : {"map europe", "exit", "preview europe", "edit europe"}) {
        SCOPED_TRACE(line);
        // Each command hides the console, so it must be shown again for each line. The assertion
        // after this makes sure that the later check sees a change and not a window that was
        // hidden all along.
        ui_wshow(console, 0);
        ASSERT_TRUE(ui_proc_t::has(ui_proc()->visible, console));
        run_line_over_frames(line);
        EXPECT_FALSE(ui_proc_t::has(ui_proc()->visible, console));
    }
}

TEST_F(game_console_window, g_console_0_makes_none_and_the_commands_hide_nothing)
{
    // The archive has to be replaced before start(), which mounts it and runs its autoexec.cfg.
    // The variable is therefore already 0 when start-up decides whether to make the console.
    work_.write("base.qar", base_archive(true, "g_console 0\r\n"));
    game_proc_t* game = start();
    ASSERT_NE(game, nullptr);
    game->make_game_controller = nullptr;
    game->make_edit_controller = nullptr;
    EXPECT_EQ(game->get_console_window(), nullptr);
    EXPECT_EQ(ui_wget(CONSOLE_WINDOW_CLASS, CONSOLE_WINDOW_NAME, false), nullptr);
    for (const char* line : {"map europe", "exit"}) run_line_over_frames(line);
    // Reaching the menu mode shows that the commands run to their end when there is no console to
    // hide.
    EXPECT_EQ(game->get_game_mode(), GAME_MODE_MENU);
}

// The same course as for the other windows: take a reference, shut down, give the game one frame
// and the UI three, then look at the lock count.
TEST_F(game_console_window, shutdown_removes_it_and_leaves_it_locked_by_nobody)
{
    game_proc_t* game = start();
    ASSERT_NE(game, nullptr);
    c_item_ptr_t window(game->get_console_window());  // keeps the item readable here
    ASSERT_TRUE(window.get());
    EXPECT_GT(window->lock_count, 0u) << "its handler holds it while attached";
    game->shutdown(false);
    process_frame();  // the game's shutdown work
    EXPECT_EQ(game->get_console_window(), nullptr);
    EXPECT_EQ(ui_wget(CONSOLE_WINDOW_CLASS, CONSOLE_WINDOW_NAME, false), nullptr) << "taken out of the UI's lists";
    for (int i = 0; i < 3; ++i) process_frame();
    EXPECT_EQ(window->lock_count, 0u) << "nothing holds it any more";
    window.reset();
}

using game_profiler_window = game_proc_world;

// Unlike the console, the profiler does not depend on g_console, so the test sets that to 0 and
// still expects the window.
TEST_F(game_profiler_window, is_made_hidden_whatever_g_console_holds_and_toggled_by_profiler)
{
    work_.write("base.qar", base_archive(true, "g_console 0\r\n"));
    game_proc_t* game = start();
    ASSERT_NE(game, nullptr);
    EXPECT_STREQ(cvar_get("g_console")->get_string(), "0");
    c_item_t* window = game->get_profiler_window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(ui_proc_t::has(ui_proc()->visible, window));
    // The command takes its direction from the window's present state and not from an argument,
    // which is why null will do and two calls bring it back to hidden.
    EXPECT_EQ(game->cmd_profiler(nullptr), CMD_DONE);
    EXPECT_TRUE(ui_proc_t::has(ui_proc()->visible, window)) << "the first call shows it";
    EXPECT_EQ(game->cmd_profiler(nullptr), CMD_DONE);
    EXPECT_FALSE(ui_proc_t::has(ui_proc()->visible, window)) << "the second hides it";
    // Hiding moves the window to the other list and does not destroy it, so the same item can be
    // shown again.
    EXPECT_TRUE(ui_proc_t::has(ui_proc()->hidden, window));
}

TEST_F(game_profiler_window, without_its_script_there_is_none_and_profiler_fails)
{
    // The false leaves the profiler's script out of the base archive. Start-up must go on without
    // the window, and the command then has to report failure where it would otherwise toggle a
    // null item.
    work_.write("base.qar", base_archive(false));
    game_proc_t* game = start();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->get_profiler_window(), nullptr);
    EXPECT_EQ(game->cmd_profiler(nullptr), CMD_FAILED);
}

TEST_F(game_profiler_window, shutdown_removes_it_and_leaves_it_locked_by_nobody)
{
    game_proc_t* game = start();
    ASSERT_NE(game, nullptr);
    c_item_ptr_t window(game->get_profiler_window());  // keeps the item readable here
    ASSERT_TRUE(window.get());
    // The window is made visible first, so the shutdown has to take it out of the visible list.
    // The console's test covers a window that is still hidden.
    EXPECT_EQ(game->cmd_profiler(nullptr), CMD_DONE);
    EXPECT_GT(window->lock_count, 0u) << "its handler holds it while attached";
    game->shutdown(false);
    process_frame();  // the game's shutdown work
    // The members read next belong to the process, so it must still exist after this frame. It
    // does, because it is not deleted while locks remain.
    ASSERT_EQ(game_proc(), game) << "the process waits for its locks";
    EXPECT_EQ(game->get_profiler_window(), nullptr);
    EXPECT_EQ(ui_wget(PROFILER_WINDOW_CLASS, PROFILER_WINDOW_NAME, false), nullptr) << "taken out of the UI's lists";
    for (int i = 0; i < 3; ++i) process_frame();  // the UI destroys the window's block
    EXPECT_EQ(window->lock_count, 0u) << "nothing holds it any more";
    window.reset();
}

TEST_F(game_startup, creates_the_process_game_of_priority_minus_100)
{
    game_proc_t* game = start();
    ASSERT_NE(game, nullptr);
    // The process is another base of the game object, so the cast gives the pointer that the
    // process list stores.
    EXPECT_EQ(process_get("game"), static_cast<vprocess_t*>(game));
    EXPECT_EQ(game->priority, -100);
    EXPECT_EQ(game->life_state, vprocess_t::LIFE_RUNNING);
}

TEST_F(game_startup, shutdown_runs_in_order_and_stores_the_variables)
{
    ASSERT_NE(start(), nullptr);
    // This variable is not among the stored ones. Changing it first proves that it is left out of
    // config.cfg because of its flag and not because it still has its default.
    cvar_get("g_interior_camera_left_limit")->set("55.0");
    // The start-up events are dropped, so the comparison below covers the shutdown alone.
    events.clear();
    run_to_the_end();
    std::vector<std::string> expected;
    // The commands are removed in table order, the same order as they were registered, and before
    // their queue goes. The variables are stored while the graphics are still up, and the window
    // is the last to go.
    for (const game_cmd_record_t& record : game_commands) expected.push_back(std::string("uncommand ") + record.name);
    for (const char* event : {"unqueue", "store /home/config.cfg", "gfx down", "sound down", "window down"})
        expected.push_back(event);
    EXPECT_EQ(events, expected);
    EXPECT_EQ(game_proc(), nullptr) << "the scheduler deleted the process";
    EXPECT_TRUE(substance_idx2name(0).is_empty()) << "the material database is released";

    const std::string config = documents_.read("Sample Hauler/config.cfg");
    EXPECT_EQ(config.rfind("# zelvox variable config data", 0), 0u) << config;
    // The stored flag must decide in both directions: a flagged variable has its uset line, and
    // one without the flag has none. The space after the name keeps a longer name from matching.
    for (const cvar_t* v : game_variables) {
        const bool is_listed = config.find(std::string("uset ") + v->name + " ") != std::string::npos;
        EXPECT_EQ(is_listed, v->stored) << v->name;
    }
    for (const cvar_t* v : game_gfx_variables)
        EXPECT_NE(config.find(std::string("uset ") + v->name + " "), std::string::npos) << v->name;
    // The common prefix covers the left and the right limit at once.
    EXPECT_EQ(config.find("g_interior_camera"), std::string::npos);
}

TEST_F(game_startup, the_queues_live_with_the_module_and_the_global_packets_with_the_game)
{
    // The count is taken before start(), so the three queues cannot come from the game process.
    // The packets below are the opposite case: empty before start() and filled by it.
    EXPECT_EQ(shaderlib_queue_count(), 3u) << "made by the module's registration";
    EXPECT_FALSE(pp_global_camera);
    ASSERT_NE(start(), nullptr);
    ASSERT_TRUE(pp_global_camera);
    ASSERT_TRUE(pp_global_tunnel_light);
    ASSERT_NE(pp_array_default, nullptr);
    unit_base_t* held[] = {pp_global_camera.get(), pp_global_tunnel_light.get()};
    // The extra references keep the two packets' memory readable after the game has dropped its
    // own pointers. Without them the is_alive() calls after the shutdown would touch freed
    // objects.
    for (unit_base_t* packet : held) packet->add_ref();
    run_to_the_end();
    EXPECT_FALSE(pp_global_camera);
    EXPECT_EQ(pp_array_default, nullptr);
    for (unit_base_t* packet : held) {
        // The game ends its packets even while somebody still refers to them, so a holder has to
        // ask is_alive() before using one. The test's own reference is then given back with
        // release_link.
        EXPECT_FALSE(packet->is_alive());
        unit_base_t::release_link(packet);
    }
    EXPECT_EQ(shaderlib_queue_count(), 0u) << "freed by the guard's shutdown";
}

TEST_F(game_startup, without_a_documents_folder_says_so_and_ends_the_program)
{
    // Both variables are taken away for the length of the test, because either one is enough to
    // name a folder.
    test::env_override_t no_documents("XDG_DOCUMENTS_DIR", nullptr);
    test::env_override_t no_home("HOME", nullptr);
    capture_log_t log;
    // start() still gives a process, since the missing folder is found late in start-up. The
    // request to terminate is the last event, directly after the sound devices, and no first
    // command line is run.
    ASSERT_NE(start(), nullptr);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "terminate");
    EXPECT_EQ(events[events.size() - 2], "sound up") << "start-up goes as far as the sound devices";
    EXPECT_TRUE(log.contains("No documents folder found: neither $XDG_DOCUMENTS_DIR nor $HOME names one",
                             message_t::TYPE_ERROR));
    EXPECT_FALSE(log.contains("Trying to mount MOD archive"));
    // The scheduler runs until the program has ended, after which the process can no longer be
    // found by name.
    process_run();
    EXPECT_EQ(process_get("game"), nullptr) << "the program ends";
}

TEST_F(game_startup, a_mod_supplies_the_language_pack_but_not_the_game_name)
{
    // Only test.qar carries a language file. The other archive shows that a mod without one does
    // no harm.
    documents_.write("Sample Hauler/mod/a.qar", one_entry_archive("other.txt", "x"));
    documents_.write(
        "Sample Hauler/mod/test.qar",
        one_entry_archive("script/en/local.def", "def translate {\r\n game_name: \"Mod Hauler\"\r\n}\r\n"));
    capture_log_t log;
    game_proc_t* game = start();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(log.contains("[game] Trying to mount MOD archive: test.qar"));
    EXPECT_TRUE(game->mods_loaded());
    // The game's name stays that of the base archive, while the same key looked up through
    // lcl_translate gives the mod's text. The folder that holds the mods bears the base name, so a
    // mod must not be able to change it.
    EXPECT_EQ(std::string(game->get_game_name().c_str()), "Sample Hauler");
    EXPECT_STREQ(lcl_translate("@@game_name@@", nullptr, 0), "Mod Hauler");
}

// The fixture's database covers three cases: asphalt with data, grass without a file, and ice
// whose file lacks the needed part. The last two must give null and not a group of 0, so callers
// have to test the pointer.
TEST_F(game_startup, reads_the_collision_groups_of_the_material_database)
{
    game_proc_t* game = start();
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(substance_name2idx(string("asphalt")), 0u);
    ASSERT_NE(game->get_material_data(), nullptr);
    const uint32_t* asphalt = static_cast<const uint32_t*>(substance_get_data(0));
    ASSERT_NE(asphalt, nullptr);
    EXPECT_EQ(*asphalt, 3u);
    // The two addresses are equal, so a substance's data points into the array that the game owns
    // and is not a copy.
    EXPECT_EQ(asphalt, game->get_material_data()) << "the first word of the array";
    EXPECT_EQ(substance_get_data(1), nullptr) << "grass has no file";
    EXPECT_EQ(substance_get_data(2), nullptr) << "ice's file has no object material";
}

TEST_F(game_startup, without_a_material_database_every_substance_has_no_data)
{
    // The archive holds nothing but the language file, so the material database cannot be read.
    // Start-up only logs this and goes on, with no array and null data for each substance index.
    work_.write("base.qar", one_entry_archive("script/en/local.def", "def translate {\r\n game_name: \"X\"\r\n}\r\n"));
    capture_log_t log;
    game_proc_t* game = start();
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(log.contains("can't read substance file /material/material.db"));
    EXPECT_EQ(game->get_material_data(), nullptr);
    for (unsigned i = 0; i < SUBSTANCE_COUNT; ++i) EXPECT_EQ(substance_get_data(i), nullptr) << i;
}

TEST_F(game_startup, tests_the_language_file_against_its_three_bounds)
{
    // 3 MiB: above the first two bounds (1 and 2 MiB), below the third (4 MiB).
    const std::string pack = "def translate {\r\n game_name: \"Big Hauler\"\r\n padding: \"" +
                             std::string(3u << 20, 'p') + "\"\r\n}\r\n";
    // The padding is 3 << 20 = 3145728 characters. That is more than 1048576 and 2097152 but less
    // than 4194304, so two of the three tests fail and the same error is logged twice.
    work_.write("base.qar", one_entry_archive("script/en/local.def", pack));
    capture_log_t log;
    ASSERT_NE(start(), nullptr);
    size_t failed = 0;
    for (const capture_log_t::entry_t& e : log.entries)
        failed += e.type == message_t::TYPE_ERROR && e.text == "Game data corrupted !";
    EXPECT_EQ(failed, 2u);
    EXPECT_EQ(events.back(), "execute 1 exit") << "start-up goes on";
}

struct variable_case_t {
    const char* name;
    // The default is compared character by character, so "60.0f" must keep its suffix and "1.0" is
    // not the same as "1".
    const char* default_text;
    int type;
    bool stored;
};

// Defaults, types and stored flags are repeated here by hand on purpose to differ from the tables:
// a changed default fails the test, although the start-up test, which reads the tables, would
// still pass.
TEST_F(game_startup, registers_the_variables_with_their_defaults_types_and_storage)
{
    ASSERT_NE(start(), nullptr);
    const variable_case_t cases[] = {
        {"g_console", "1", cvar_t::TYPE_INT, true},
        {"g_view_dist", "1.0", cvar_t::TYPE_FLOAT, true},
        {"g_lang", "en", cvar_t::TYPE_STRING, true},
        {"g_joy_axis_steer_sens", "0.6", cvar_t::TYPE_FLOAT, true},
        {"g_interior_camera_left_limit", "60.0f", cvar_t::TYPE_FLOAT, false},
        {"g_interior_camera_right_limit", "-62.0f", cvar_t::TYPE_FLOAT, false},
        {"r_driver", "gl", cvar_t::TYPE_STRING, true},
        {"r_mode", "800x600x32x0", cvar_t::TYPE_STRING, true},
        {"r_fullscreen", "1", cvar_t::TYPE_INT, true},
        {"r_path", "5", cvar_t::TYPE_INT, true},
        {"r_gamma", "1.0", cvar_t::TYPE_FLOAT, true},
    };
    for (const variable_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const cvar_t* v = cvar_get(c.name);
        ASSERT_NE(v, nullptr);
        EXPECT_STREQ(v->default_text, c.default_text);
        EXPECT_EQ(v->type, c.type);
        EXPECT_EQ(v->stored, c.stored);
        EXPECT_FALSE(v->dynamic) << "a master of the module";
    }
    // The first and last names pin both ends of the table and, with them, the count.
    EXPECT_EQ(std::string(game_variables[0]->name), "g_console");
    EXPECT_EQ(std::string(game_variables[GAME_VARIABLE_COUNT - 1]->name), "g_interior_camera_right_limit");
}

// The first command line, from a game process's queue.
struct command_line_case_t {
    std::vector<std::string> arguments;
    // The expected arguments are kept split, so a test does not depend on how the queued line
    // quotes them.
    std::vector<std::string> queued;  // the line's arguments as the console splits them
};

std::vector<std::string> split(const std::string& line)
{
    arg_t args;
    // The function that looks up variables answers null for any name, so a text such as $x is not
    // replaced by a variable's value.
    EXPECT_TRUE(args.separate(line.c_str(), ' ', -1, true, true, [](const char*) -> cvar_t* { return nullptr; }));
    // The arguments are copied into strings because args, which owns them, is gone once the
    // function returns.
    return std::vector<std::string>(args.argv, args.argv + args.argc);
}

using game_command_line = game_proc_world;

TEST_F(game_command_line, queues_map_edit_or_exit)
{
    // Spaces, both kinds of quote, a backslash and a dollar sign in one value: the queued line
    // must be quoted so that splitting it gives exactly this text back.
    const std::string odd = "it's \"odd\" \\ $x";
    // -map needs a value, and a word that starts with a dash is not one, so "-map -nosound" ends
    // as exit. -edit works without a name. With both given, -map wins if it has a value, and
    // otherwise "-map -edit b" gives edit b.
    const command_line_case_t cases[] = {
        {{}, {"exit"}},
        {{"-map", "europe"}, {"map", "europe"}},
        {{"-map"}, {"exit"}},
        {{"-map", "-nosound"}, {"exit"}},
        {{"-edit"}, {"edit"}},
        {{"-edit", "town"}, {"edit", "town"}},
        {{"-map", "a", "-edit", "b"}, {"map", "a"}},
        {{"-map", "-edit", "b"}, {"edit", "b"}},
        {{"-map", odd}, {"map", odd}},
        {{"-edit", odd}, {"edit", odd}},
    };
    for (const command_line_case_t& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments[0] + " ...");
        set_command_line(c.arguments);
        // A fresh process is made for each case and not started, so its queue holds only what
        // queue_first_command() puts there.
        game_proc_t game;
        ASSERT_TRUE(engine_api_table.cmd_register_queue(&game, GAME_QUEUE_ID));
        game.queue_first_command();
        ASSERT_EQ(game.line_count, 1u);
        EXPECT_EQ(split(game.peek().c_str()), c.queued) << game.peek().c_str();
    }
}

TEST_F(game_command_line, refuses_a_value_that_does_not_fit_the_line_and_opens_the_menu)
{
    // 300 characters exceed the 255 a line can hold. The value is refused as a whole and not cut
    // short, since a shortened name could stand for another map, and the queued line falls back to
    // exit.
    set_command_line({"-map", std::string(300, 'm')});
    game_proc_t game;
    ASSERT_TRUE(engine_api_table.cmd_register_queue(&game, GAME_QUEUE_ID));
    capture_log_t log;
    game.queue_first_command();
    EXPECT_TRUE(log.contains("The value of -map does not fit a command line of 255 characters", message_t::TYPE_ERROR));
    ASSERT_EQ(game.line_count, 1u);
    EXPECT_STREQ(game.peek().c_str(), "exit");
}

using game_mods = game_proc_world;

TEST_F(game_mods, mounts_the_archives_in_name_order_from_priority_100)
{
    temp_folder_t folder;
    // b.qar is written before a.qar, so the expected order a, b, bad has to come from sorting the
    // names and not from the order of creation.
    folder.write("mod/b.qar", one_entry_archive("b.txt", "b"));
    folder.write("mod/a.qar", one_entry_archive("a.txt", "a"));
    folder.write("mod/bad.qar", "not an archive");
    // A folder whose name ends in .qar must be passed over without even the message that a mount
    // is tried.
    std::filesystem::create_directories(folder.path() + "/mod/c.qar");
    game_proc_t game;
    capture_log_t log;
    game.mount_mods(string(folder.path().c_str()));

    const int a = position_in(log, "[game] Trying to mount MOD archive: a.qar");
    const int b = position_in(log, "[game] Trying to mount MOD archive: b.qar");
    const int bad = position_in(log, "[game] Trying to mount MOD archive: bad.qar");
    EXPECT_GE(a, 0);
    EXPECT_GT(b, a);
    EXPECT_GT(bad, b);
    EXPECT_FALSE(log.contains("MOD archive: c.qar")) << "a folder is skipped";
    EXPECT_TRUE(game.mods_loaded());
    const array_dyn_t<ufs_device_t*>& mounts = game.get_mod_mounts();
    // The count is 3 although only two mounts succeed: an archive that fails keeps its place as a
    // null entry, so whoever walks the list must test each pointer. The priorities rise by one
    // from 100, which puts later names above earlier ones.
    ASSERT_EQ(mounts.count, 3u);
    ASSERT_NE(mounts.data[0], nullptr);
    ASSERT_NE(mounts.data[1], nullptr);
    EXPECT_EQ(mounts.data[0]->priority, 100);
    EXPECT_EQ(mounts.data[1]->priority, 101);
    EXPECT_EQ(mounts.data[2], nullptr) << "bad.qar is no archive";
    // The lookup goes through the mounted tree, so it proves that the contents of a.qar can be
    // reached and not merely that a device was made.
    EXPECT_TRUE(fs_stat(string("/a.txt"), nullptr, FS_TYPE_TREE));
}

TEST_F(game_mods, without_the_folder_says_so_and_finds_none)
{
    // The new folder has no mod folder inside. That is logged as an error but leaves the list
    // empty, and mods_loaded() stays false.
    temp_folder_t folder;
    game_proc_t game;
    capture_log_t log;
    game.mount_mods(string(folder.path().c_str()));
    EXPECT_TRUE(log.contains("[game] Unable to find the mod directory...", message_t::TYPE_ERROR));
    EXPECT_FALSE(game.mods_loaded());
    EXPECT_EQ(game.get_mod_mounts().count, 0u);
}

}  // namespace
}  // namespace zelvo
