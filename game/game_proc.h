// The game process.
//
// The game's one process in the host's scheduler ("game", priority -100), created by the
// module's dl_execute with mode 0, which runs its start-up at once. It is the game's
// common application process (its video, its mounts) and the command queue of id 1 in
// which the game's console lines wait for the game's frame. Every part of the game
// reaches it through game_proc().
//
// Start-up, in this order: the base archive, then the patch archive; the 27 game
// variables; queue 1 registered; the language pack of "g_lang"; the game name (the
// translated "@@game_name@@") and the init line "<name> init ver.1.02\t(rev. 14663)"; the
// home tree "<documents>/<name>" with "/home/screenshot", "/home/save" and "/home/mod";
// "/autoexec.cfg"; the main window titled with the game name; the graphics devices; the
// six graphics variables; the video mode of "r_driver", "r_device", "r_mode" and
// "r_fullscreen" (a failure shows the no-graphics box and start-up goes on); the aspect
// ratio; the main window activated, the input and sound devices; then, when the user has
// a documents folder, the mod archives of "<home>/mod", the language pack again (a mod
// may supply it), the sound distances, the material database and the first command line
// ("map <name>", "edit [<name>]" or "exit") queued for the frame. Without a documents
// folder the error says so and the program ends. The language pack file's size is
// tested three times on the way.
//
// Shutdown, when the host asks the processes to end (in the process's next system
// step): queue 1 unregistered; the hookup units released; the variables stored in
// "/home/config.cfg"; the video, the graphics and the sound devices down; the material
// database released; the main window closed; the mod archives unmounted, then the
// process's own mounts.
#pragma once

#include <cstdint>

#include "game/unit_directory.h"
#include "zxshared/common/common_proc.h"
#include "zxshared/console/cmd_queue.h"

namespace zelvo {
class ufs_device_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The id of the game's command queue.
inline constexpr int GAME_QUEUE_ID = 1;
// Characters of a command line that start-up builds, terminator included.
inline constexpr unsigned GAME_LINE_SIZE = 256;
// The priority of the first mod archive; each further one is one higher.
inline constexpr int32_t GAME_MOD_PRIORITY = 100;

// The game process. Created with new by dl_execute and handed to the scheduler, which
// deletes it once it has died; one exists at a time.
class game_proc_t : public common_proc_t, public cmd_queue_t {
public:
    // Every field zero or empty (aspect ratio 1.0), named "game", the view stack reset;
    // becomes game_proc().
    game_proc_t();
    // Releases what the shutdown work did not (the hookup units, the material database,
    // the mounts), empties and (when still registered) unregisters the queue; game_proc()
    // becomes null.
    ~game_proc_t() override;

    // In life state 1 the shutdown work (above), then the base system.
    void system() override;

    // The start-up (above). Run once, by dl_execute, after the process was added.
    void startup();

    // The pause flags of the game's frame.
    void set_update_paused(bool is_paused) { is_update_paused_ = is_paused; }
    bool is_update_paused() const { return is_update_paused_; }
    void set_render_paused(bool is_paused) { is_render_paused_ = is_paused; }
    bool is_render_paused() const { return is_render_paused_; }
    // The ".mbd" path of the map to load (or empty) and the second map argument (the saved
    // game to load, or empty).
    const string& get_map_path() const { return map_path_; }
    const string& get_map_argument() const { return map_argument_; }
    // The translated game name, or empty.
    const string& get_game_name() const { return game_name_; }
    // Whether start-up found at least one entry to mount in the mod folder.
    bool mods_loaded() const { return is_mods_found_; }
    // Loads every unit of "/unit/hookup" (any class derived from unit_t) once per process;
    // true when they are loaded, false when the directory did not load.
    bool prepare_hookups();
    const owned_units_t& get_hookups() const { return hookups_; }
    // The devices of the attempted mod mounts in priority order; null for one that failed.
    const array_dyn_t<ufs_device_t*>& get_mod_mounts() const { return mod_mounts_; }
    // The collision groups of the material database, one word per used substance; null
    // when none was loaded. Each substance with a group points at its word.
    const uint32_t* get_material_data() const { return material_data_; }

    // Mounts the archives of "<folder>/mod" (a native folder) in name order, with the
    // priorities GAME_MOD_PRIORITY and up; "Unable to find the mod directory..." when the
    // folder cannot be listed.
    void mount_mods(const string& folder);
    // Reads "/material/material.db" and the collision group of each of its substances
    // from the object "material" of "/def/material/<name>.def".
    void load_material_db();
    // Queues the first command line for queue 1 from the command line's "-map" and
    // "-edit" (their values as one argument each); "exit" when neither is given or a
    // value does not fit the line.
    void queue_first_command();

    float aspect_ratio = 1.0f;  // width over height of the current video mode

private:
    // Start-up up to the language file's second size test; the window and the devices;
    // what needs the documents folder.
    void start_basics();
    void start_devices();
    void start_user_data(mstring_t* documents);
    void shutdown_work();
    bool set_video_mode_up();
    void release_material_db();
    void unmount_mods();

    string_dyn_t map_path_;
    string_dyn_t map_argument_;
    string_fixed_t<256> game_name_;
    uint32_t* material_data_ = nullptr;
    bool is_material_db_requested_ = false;
    bool is_mods_found_ = false;
    bool is_update_paused_ = false;
    bool is_render_paused_ = false;
    bool are_hookups_loaded_ = false;
    owned_units_t hookups_;
    array_dyn_t<ufs_device_t*> mod_mounts_;
};

// The running game process, or null.
game_proc_t* game_proc();

}  // namespace zelvo

#pragma GCC visibility pop
