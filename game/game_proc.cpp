/*
 * Runs the game process from start-up to shutdown. Start-up goes in three stages, basics, devices
 * and user data, each relying on what the one before mounted, registered or opened; the last
 * queues the first console line, which decides whether a map, the editor or the menu opens.
 * Shutdown takes these down when the life state asks for it, and the destructor releases what is
 * still held. The process is reached through one file-level pointer, set by the constructor and
 * cleared by the destructor.
 */
#include "game/game_proc.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_bindings.h"
#include "game/game_commands.h"
#include "game/management/game_ctrl_unit.h"
#include "game/editor/edit_ctrl_unit.h"
#include "game/management/menu_ctrl_unit.h"
#include "game/game_message_box.h"
#include "game/game_vars.h"
#include "game/lang_pack.h"
#include "game/render/packets/global_packets.h"
#include "game/ui/system/ui_handler_system_console.h"
#include "game/world/segments/segment_proto.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/ufs.h"
#include "zxcore/files/zipfs_device.h"
#include "zxcore/log/message.h"
#include "zxcore/parser/substance_db.h"
#include "zxcore/runtime/command_line.h"
#include "zxcore/units/unit.h"
#include "zxshared/console/arg.h"
#include "zxshared/def/def_obj.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/def/def_unit.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// The segment protos lose their packet sets before the arrays go.
void withdraw_segment_packet_sets()
{
    segment_install_packet_set(1, nullptr);
    segment_install_packet_set(2, nullptr);
}

game_proc_t* the_game_proc = nullptr;

constexpr char MAIN_WINDOW_MODULE[] = "game";
constexpr int MAIN_WINDOW_ICON = 10;  // the icon group of the game module's resources
constexpr char CONFIG_FILE[] = "/home/config.cfg";
constexpr char MATERIAL_DB_FILE[] = "/material/material.db";
constexpr char HOOKUP_DIRECTORY[] = "/unit/hookup";
constexpr unsigned DEF_REQUEST = 3;  // the memory manager's request type of a definition resource

// The text with every "@@key@@" translated, into out.
void translate(const char* text, mstring_t* out)
{
    char buffer[GAME_LINE_SIZE];
    // Copied into out at once, because the translated text may lie in the local buffer, which ends
    // with this call.
    out->assign(lcl_translate(text, buffer, sizeof buffer));
}

// "<command> "<value>"" with the value quoted as one argument, into line; false when it
// does not fit the line.
bool format_command(char (&line)[GAME_LINE_SIZE], const char* command, const char* value)
{
    // A value my map after the command map gives the line map "my map", so a blank does not split
    // the argument.
    string_dyn_t quoted;
    if (!arg_t::quote(&quoted, value)) return false;
    const int length = std::snprintf(line, sizeof line, "%s \"%s\"", command, quoted.c_str());
    // snprintf returns the length the whole text needs, so 256 or more means the line was cut; 255
    // characters still fit.
    return length > 0 && static_cast<unsigned>(length) < sizeof line;
}

}  // namespace

void game_report_no_graphics()
{
    string_fixed_t<GAME_LINE_SIZE> text;
    string_fixed_t<GAME_LINE_SIZE> caption;
    translate("@@sys_no_graphics@@", &text);
    translate("@@game_name@@", &caption);
    game_message_box(text.c_str(), caption.c_str(), GAME_MB_TASK_MODAL | GAME_MB_ICON_ERROR);
    v_abort_fail(text.c_str(), __FILE__, __LINE__, "game_proc");
}

game_proc_t* game_proc()
{
    return the_game_proc;
}

float game_frame_seconds()
{
    // The process pointer is tested so that callers may ask before the process exists or after it
    // has gone.
    return the_game_proc ? float(the_game_proc->last_delta) : 0.0f;
}

game_proc_t::game_proc_t() : common_proc_t(-100)
{
    the_game_proc = this;
    make_game_controller = game_ctrl_make;
    make_menu_controller = menu_ctrl_make;
    make_edit_controller = edit_ctrl_make;
    set_name("game");
    gfx_view_reset();
}

game_proc_t::~game_proc_t()
{
    // Much of this repeats shutdown_work, for a process deleted without it. The cubes, the
    // material database and the mod mounts are cleared as they are released, so a second pass
    // finds nothing to free.
    release_music();
    release_owned_units(&hookups_);
    release_controller();
    release_reflection_textures();
    destroy_cubes();
    release_material_db();
    withdraw_segment_packet_sets();
    destroy_global_packets();
    unmount_mods();
    mounts.unmount_directories();
    reset();
    game_unregister_commands();
    // An id of -1 marks a queue that is not registered, as after the shutdown work.
    if (id != -1) engine_api_table.cmd_unregister_queue(this);
    the_game_proc = nullptr;
}

void game_proc_t::system()
{
    if (life_state == LIFE_SHUTDOWN) shutdown_work();
    vprocess_t::system();
}

void game_proc_t::startup()
{
    // The basics and devices are already up when the documents folder is looked for, so a missing
    // one ends the program through the scheduler instead of undoing them here.
    start_basics();
    start_devices();
    string_dyn_t documents;
    if (!usr_get_homedir(&documents)) {
        // Nothing of the game can run without its home tree: say why and end the program
        // rather than run on with nothing on the screen.
        error("No documents folder found: neither $XDG_DOCUMENTS_DIR nor $HOME names one. The game ends.");
        engine_api_table.process_terminate_all();
        return;
    }
    start_user_data(&documents);
}

void game_proc_t::start_basics()
{
    mounts.mount_directories(STD_MOUNT_BASE_ARCHIVE);
    mounts.mount_directories(STD_MOUNT_PATCH_ARCHIVE);
    // The native data folder above the archives: the maps the editor saved there.
    mounts.mount_native_base();
    // Comes before the language pack, which is picked by g_lang.
    game_register_variables();
    engine_api_table.cmd_register_queue(this, GAME_QUEUE_ID);
    lang_pack_load(g_lang.get_string());
    // Needs the language pack just loaded; the translated name then titles the window and names
    // the home tree.
    translate("@@game_name@@", &game_name_);
    message("%s init ver.%s\t(rev. %s)", game_name_.c_str(), GAME_VERSION, GAME_REVISION);
    mounts.mount_home(game_name_);
    // These lie under the home mount, so they can only be made after mount_home.
    for (const char* folder : {"/home/screenshot", "/home/save", "/home/mod"}) fs_mkdir(folder, FS_TYPE_TREE);
    lang_pack_size_test(LANG_PACK_BOUND_FIRST);
    // Registered before the autoexec file runs, so that its lines find the game's commands.
    game_register_commands();
    run_autoexec();
    // Must come before the segment sets are installed, as those hand out the arrays of these
    // packets.
    create_global_packets();
    // Segment protos draw with these: set 1 not lit by the head lights, set 2 by the tunnel light.
    segment_install_packet_set(1, pp_array_unlit);
    segment_install_packet_set(2, pp_array_tunnel);
    lang_pack_size_test(LANG_PACK_BOUND_SECOND);
}

void game_proc_t::start_devices()
{
    engine_api_table.oswindow_init(game_name_, string(MAIN_WINDOW_MODULE), MAIN_WINDOW_ICON);
    engine_api_table.gfx_init_devices();
    game_register_gfx_variables();
    // init_gfx2 makes the cubes but does not obtain these textures; only thaw_gfx2 does both.
    obtain_reflection_textures();
    if (!set_video_mode_up()) game_report_no_graphics();
    aspect_ratio = mode.height ? float(mode.width) / float(mode.height) : 1.0f;
    engine_api_table.oswindow_activate_main_window();
    engine_api_table.inp_init_devices();
    // The windows and pointers that start_user_data inserts need the user interface set up here.
    ui_init();
    engine_api_table.snd_init_devices();
}

void game_proc_t::start_user_data(mstring_t* documents)
{
    // The mods lie in the home folder that mount_home made; without a home tree, in the
    // game's folder of the documents folder.
    const ufs_device_t* home = mounts.get_slot(STD_MOUNT_SLOT_HOME);
    if (home) {
        mount_mods(home->get_native_root());
    } else {
        // With documents "/docs" and the name "Game", mount_mods gets "/docs/Game" and looks in
        // "/docs/Game/mod".
        documents->append("/");
        documents->append(game_name_);
        mount_mods(*documents);
    }
    // Loaded a second time now that the mods are mounted, so that a pack in a mod can take the
    // place of the first.
    lang_pack_release();
    lang_pack_load(g_lang.get_string());
    engine_api_table.inp_init_input(game_impulse_names);
    engine_api_table.snd_distance_factor(1.0f);
    engine_api_table.snd_def_mm_distances(10.0f, 100.0f);
    game_bindings_load();
    load_material_db();
    insert_console_window();
    insert_profiler_window();
    insert_pointers();
    insert_message_box_window();
    game_bindings_apply();
    engine_api_table.inp_set_active(true);
    // Only queues the line; it runs when the game's frame works through its queue, after start-up
    // has finished.
    queue_first_command();
    lang_pack_size_test(LANG_PACK_BOUND_THIRD);
}

bool game_proc_t::set_video_mode_up()
{
    gfx_mode_t requested;
    // Anything that does not begin with '0' asks for full screen, the empty text included.
    requested.parse(r_driver.get_string(), r_device.get_string(), r_mode.get_string(),
                    r_fullscreen.get_string()[0] != '0');
    return init_gfx2(requested, true);
}

void game_proc_t::mount_mods(const string& folder)
{
    is_mods_found_ = false;
    string_dyn_t path(folder);
    path.append("/mod");
    list_t<fs_direntry_t>* listing = fs_read_dir(path, false, FS_TYPE_NATIVE);
    // A folder that does not exist lists as empty.
    fs_stat_t status;
    // An empty listing alone does not tell an empty folder from a missing one, so the folder
    // itself is checked. A missing one is turned into a null listing and shares the error below;
    // an empty one passes without an error.
    if (listing && listing->is_empty() &&
        !(fs_stat(path, &status, FS_TYPE_NATIVE) && status.kind == FS_KIND_DIRECTORY)) {
        delete listing;
        listing = nullptr;
    }
    if (!listing) {
        error("Unable to find the mod directory...");
        return;
    }
    // Sorted, so that the priorities do not depend on the order the file system lists in.
    std::vector<std::string> names;
    for (const fs_direntry_t& entry : *listing) {
        // Every entry that is not a directory is tried, whatever its extension.
        if (entry.kind != FS_KIND_DIRECTORY) names.emplace_back(entry.name.c_str());
    }
    delete listing;
    // Compares by bytes, so capitals come before small letters: "B.zip" gets 100 and "a.zip" 101.
    std::sort(names.begin(), names.end());
    int32_t priority = GAME_MOD_PRIORITY;
    for (const std::string& name : names) {
        // Set before the mount is tried, so it stays true when every archive fails.
        is_mods_found_ = true;
        message("Trying to mount MOD archive: %s", name.c_str());
        string_dyn_t archive(path);
        archive.append("/");
        archive.append(name.c_str());
        ufs_device_t* device = ufs_mount(FS_DEVICE_ZIP, archive, string::EMPTY, true, priority);
        // A file that is no archive at all is not left in the tree as an empty device.
        if (device && !static_cast<zipfs_device_t*>(device)->is_archive()) {
            ufs_unmount(device);
            device = nullptr;
        }
        // A failed mount is recorded as null and still uses up its priority, so a broken archive
        // does not shift the priorities of those after it.
        mod_mounts_.append(device);
        ++priority;
    }
}

void game_proc_t::unmount_mods()
{
    for (unsigned i = 0; i < mod_mounts_.count; ++i) ufs_unmount(mod_mounts_.data[i]);
    // Emptied so that the destructor does not unmount the same devices again after the shutdown
    // work.
    mod_mounts_.clear();
}

void game_proc_t::load_material_db()
{
    set_substance_file(string(MATERIAL_DB_FILE));
    // The flag pairs one request with one release, however often the database is loaded again.
    if (!is_material_db_requested_) substance_db_request();
    is_material_db_requested_ = true;
    if (material_data_) engine_api_table.mem_sys_free(material_data_);
    material_data_ = nullptr;
    const unsigned count = get_used_substance_count();
    if (count == 0) return;
    material_data_ = static_cast<uint32_t*>(engine_api_table.mem_sys_calloc(count * sizeof(uint32_t)));
    if (!material_data_) return;
    unsigned next = 0;
    // index walks the whole substance table while next counts only the words filled. If slots 0, 2
    // and 5 are used and 2 has no definition, word 0 goes to slot 0 and word 1 to slot 5. The test
    // on next keeps the writes inside the array.
    for (unsigned index = 0; index < SUBSTANCE_COUNT && next < count; ++index) {
        const string& name = substance_idx2name(index);
        if (name.is_empty()) continue;
        char path[GAME_LINE_SIZE];
        const int length = std::snprintf(path, sizeof path, "/def/material/%s.def", name.c_str());
        // A path that would be cut off is skipped, since it would name another file.
        if (length <= 0 || static_cast<unsigned>(length) >= sizeof path) continue;
        c_item_t* item = engine_api_table._mm_obtain_resource(DEF_REQUEST, string(path), nullptr, 0);
        if (!item) continue;
        // Holds the item while its pool is read; the release below balances it on each path from
        // here.
        item->add_ref();
        if (c_item_lock(item)) {
            const def_pool_t* pool = def_u::pool_of(item);
            const def_obj_t* material = pool ? pool->find("material") : nullptr;
            if (material) {
                material_data_[next] = static_cast<uint32_t>(material->get_int("col_group"));
                // The substance keeps a pointer into the array, so the array must stay in place
                // while the database uses it.
                substance_set_data(index, &material_data_[next]);
                ++next;
            }
            c_item_unlock(item);
        }
        item->release();
    }
}

void game_proc_t::release_material_db()
{
    // The database goes before the array, because its substances point at words in it.
    if (is_material_db_requested_) substance_db_release();
    is_material_db_requested_ = false;
    if (material_data_) engine_api_table.mem_sys_free(material_data_);
    material_data_ = nullptr;
}

void game_proc_t::queue_first_command()
{
    // The default when neither option is usable; "exit" opens the main menu.
    char line[GAME_LINE_SIZE] = "exit";
    bool is_given = false;
    const char* option = nullptr;
    // A "-map" with a value wins over "-edit". Without a value it is passed over, and "-edit" is
    // looked for next.
    if (cdl_param("-map", 1) != CDL_NOT_FOUND && cdl_argc() >= 2) {
        option = "-map";
        is_given = format_command(line, "map", cdl_argv(1));
    } else if (cdl_param("-edit", 1) != CDL_NOT_FOUND) {
        option = "-edit";
        // The value is optional here: a lone "-edit" queues plain "edit".
        is_given =
            cdl_argc() >= 2 ? format_command(line, "edit", cdl_argv(1)) : std::snprintf(line, sizeof line, "edit") > 0;
    }
    if (option && !is_given) {
        error("The value of %s does not fit a command line of %u characters; the main menu opens instead.", option,
              GAME_LINE_SIZE - 1);
        // A failed format_command may have left a cut line in the buffer, so the default is
        // written again.
        std::snprintf(line, sizeof line, "exit");
    }
    engine_api_table._cmd_execute(string(line), GAME_QUEUE_ID);
}

bool game_proc_t::prepare_hookups()
{
    if (are_hookups_loaded_) return true;
    // A failed load leaves the flag false, so the next call tries again.
    are_hookups_loaded_ = load_unit_directory(&hookups_, unit_t::unit_descriptor, string(HOOKUP_DIRECTORY));
    return are_hookups_loaded_;
}

void game_proc_t::insert_profiler_window()
{
    // Topmost, and the impulses stay on while it is shown, so that the key of "profiler"
    // still reaches the command that hides it.
    profiler_window_.set(ui_winsert(PROFILER_WINDOW_CLASS, PROFILER_WINDOW_NAME,
                                    UI_WINDOW_TOPMOST | UI_WINDOW_NO_INPUT_LOCK, PROFILER_WINDOW_SCRIPT, true));
}

void game_proc_t::insert_console_window()
{
    // Only a leading '0' keeps the window out; an empty value inserts it.
    if (g_console.get_string()[0] == '0') return;
    console_window_.set(
        ui_winsert(CONSOLE_WINDOW_CLASS, CONSOLE_WINDOW_NAME, CONSOLE_WINDOW_FLAGS, CONSOLE_WINDOW_SCRIPT, true));
}

void game_proc_t::hide_console_window()
{
    if (c_item_t* window = console_window_.get()) ui_whide(window);
}

bool game_proc_t::toggle_profiler_window()
{
    c_item_t* window = profiler_window_.get();
    if (!window) return false;
    const ui_proc_t* ui = ui_proc();
    // Without a user interface process the window counts as hidden and is shown.
    if (ui && ui_proc_t::has(ui->visible, window))
        ui_whide(window);
    else
        ui_wshow(window, 0);
    return true;
}

void game_proc_t::shutdown_work()
{
    release_music();
    remove_message_box_window();
    show_loading_window(false);
    ui_premove(POINTER_SLOT_NORMAL);
    if (c_item_t* window = console_window_.get()) ui_wremove(window);
    console_window_.reset();
    if (c_item_t* window = profiler_window_.get()) ui_wremove(window);
    profiler_window_.reset();
    game_unregister_commands();
    engine_api_table.cmd_unregister_queue(this);
    release_controller();
    release_owned_units(&hookups_);
    // Keeps the flag true to the now empty list, so that prepare_hookups would load the units
    // again.
    are_hookups_loaded_ = false;
    engine_api_table.process_store_cfg(string(CONFIG_FILE));
    // Comes before the graphics devices go down, because it still destroys drawables and ends
    // effects on them.
    shutdown_gfx2();
    engine_api_table.gfx_shutdown_devices();
    engine_api_table.snd_device_shutdown();
    release_material_db();
    game_bindings_free();
    engine_api_table.oswindow_shutdown();
    withdraw_segment_packet_sets();
    destroy_global_packets();
    // The mods were mounted last, on top of the process's own mounts, and so go first.
    unmount_mods();
    mounts.unmount_directories();
}

}  // namespace zelvo
