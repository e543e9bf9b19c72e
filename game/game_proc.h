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
// the twelve console commands in queue 1 (game_commands.h); "/autoexec.cfg"; the global
// parameter packets (game/render/packets/global_packets.h); the main window titled with
// the game name; the graphics devices; the six graphics variables; the reflection
// textures; the video mode of "r_driver", "r_device", "r_mode" and "r_fullscreen" (a
// failure shows the no-graphics box and start-up goes on); the aspect ratio; the main
// window activated, the input and sound devices; then, when the user has a documents
// folder, the mod archives of "<home>/mod", the language pack again (a mod may supply it),
// the game's impulse names, the sound distances, the key bindings, the material database,
// the console window (unless "g_console" begins with "0"), the profiler window, the mouse
// pointers of slots 0 and 1, the message box window, the driving and user bindings applied with the
// input on, and the first command line ("map <name>", "edit [<name>]" or "exit") queued
// for the frame. Without a documents folder the error says so and the program ends. The
// language pack file's size is tested three times on the way.
//
// Shutdown, when the host asks the processes to end (in the process's next system step):
// the music released; the message box and loading windows and pointer slot 0 removed, then
// the console and profiler windows; the
// console commands, then queue 1, unregistered; the controller and the hookup units released; the
// variables stored in "/home/config.cfg"; the video, the graphics and the sound devices
// down; the material database released; the user's bindings written to
// "/home/controls.def"; the main window closed; the global parameter packets destroyed;
// the mod archives unmounted, then the process's own mounts.
#pragma once

#include <cstdint>

#include "game/unit_directory.h"
#include "zxshared/common/common_proc.h"
#include "zxshared/console/cmd_queue.h"
#include "zxshared/console/cmd_record.h"
#include "zxshared/render/gfx_path.h"
#include "zxshared/render/viewport.h"
#include "zxshared/resource/c_item_ptr.h"

namespace zelvo {

class controller_u;
class unit_system_t;
class r_drawable_t;
class sound_u;
class ufs_device_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class pp_scene_light_u;

// The game's version and revision, as start-up logs them and the console shows them.
inline constexpr const char* GAME_VERSION = "1.02";
inline constexpr const char* GAME_REVISION = "14663";
// The id of the game's command queue.
inline constexpr int GAME_QUEUE_ID = 1;
// A command's answer that runs its line again in the next frame.
inline constexpr int GAME_CMD_AGAIN = 1;
// Characters of a command line that start-up builds, terminator included.
inline constexpr unsigned GAME_LINE_SIZE = 256;
// The profiler window that "profiler" shows and hides: its class, name and script.
inline constexpr const char* PROFILER_WINDOW_CLASS = "system_05";
inline constexpr const char* PROFILER_WINDOW_NAME = "profiler";
inline constexpr const char* PROFILER_WINDOW_SCRIPT = "/system/console/profiler.esc";
// The message box window that start-up inserts, and the loading window.
inline constexpr const char* MSGBOX_WINDOW_CLASS = "dialog";
inline constexpr const char* MSGBOX_WINDOW_NAME = "msgbox";
inline constexpr const char* MSGBOX_WINDOW_SCRIPT = "/ui/dialog/msgbox.esc";
inline constexpr const char* LOADING_WINDOW_CLASS = "start";
inline constexpr const char* LOADING_WINDOW_NAME = "loading";
inline constexpr const char* LOADING_WINDOW_SCRIPT = "/ui/loading.esc";
// The mouse pointers that start-up inserts: the normal one and the editor's, by slot.
inline constexpr int POINTER_SLOT_NORMAL = 0;
inline constexpr int POINTER_SLOT_EDITOR = 1;
inline constexpr const char* POINTER_NORMAL_SCRIPT = "/system/ui/pointer/main.esc";
inline constexpr const char* POINTER_EDITOR_SCRIPT = "/material/editor/pointer/main.esc";
// The priority of the first mod archive; each further one is one higher.
inline constexpr int32_t GAME_MOD_PRIORITY = 100;

// What the last controller switch made current: nothing yet, the main menu, the editor, a
// game started by "map", a test drive started by "preview".
enum game_mode_t : unsigned {
    GAME_MODE_NONE = 0,
    GAME_MODE_MENU = 1,
    GAME_MODE_EDITOR = 3,
    GAME_MODE_GAME = 4,
    GAME_MODE_TEST_DRIVE = 5,
};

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
    // The game frame (game_frame.cpp): the music fade, the controller's update, the frame
    // drawn when the graphics are active and the video is set up (the controller's
    // prepare_frame and render, or a black clear, then the UI), the focus, the queued
    // commands of queue 1, left Alt with F4 queueing "quit", the sound update and the
    // profiler's frame.
    void handler() override;

    // The video around a mode (game_gfx.cpp). init_gfx2 sets the mode up (with the window
    // flag always set), then builds the reflection cube maps, resets the view description
    // to the default view, chooses the render path and starts its effects. shutdown_gfx2
    // and freeze_gfx2 unbind and release the reflection textures, end the effects and drop
    // the cubes before the mode goes (freeze_gfx2 freezes the input first). thaw_gfx2
    // rebuilds all of it, obtains the reflection textures again, applies "g_reflection" and
    // answers what thawing the input answers.
    bool init_gfx2(const gfx_mode_t& requested, bool is_window_flag) override;
    void shutdown_gfx2() override;
    bool thaw_gfx2(const gfx_mode_t& requested) override;
    void freeze_gfx2() override;

    // The default view: the window's rectangle 0, width, height, 0, near 1, far 3500, field
    // of view 57, the driver flag clear, not orthographic with the same rectangle.
    void get_default_view(viewport_t* out) const;
    void get_view_desc(viewport_t* out) const { *out = view_desc_; }
    void set_view_desc(const viewport_t& view) { view_desc_ = view; }
    void set_view_fov(float fov) { view_desc_.fov = fov; }
    void set_view_near(float near_distance) { view_desc_.near_distance = near_distance; }
    // The render path for the device at hand from "r_path": a path the game cannot draw
    // with becomes 3, one the device lacks 3, or 1 when it lacks 3 too.
    gfx_path_t choose_render_path() const;

    // Obtains the three reflection textures (aliases cleared), releasing earlier ones.
    void obtain_reflection_textures();
    // Clears their aliases and releases them.
    void release_reflection_textures();
    // Off unbinds the three reflection textures; on binds each to its cube (null when the
    // cube does not exist). A texture not obtained is skipped.
    void set_reflections_off(bool is_off);
    // Binds the water reflection texture to the water cube, or unbinds it.
    void set_water_reflection(bool is_on);
    // Binds the vehicle reflection texture to texture (a texture object item; null unbinds
    // it), which the vehicles' paint then reflects until set_reflections_off binds the cube
    // again. Nothing while that texture is not obtained.
    void bind_vehicle_reflection(c_item_t* texture);
    // The reflection textures and cube maps (vehicle, generic, water); empty when absent.
    enum reflection_t { REFLECTION_VEHICLE = 0, REFLECTION_GENERIC = 1, REFLECTION_WATER = 2, REFLECTION_COUNT = 3 };
    c_item_t* get_reflection_texture(reflection_t which) const { return reflection_textures_[which].get(); }
    c_item_t* get_reflection_cube(reflection_t which) const { return reflection_cubes_[which].get(); }
    r_drawable_t* get_reflection_drawable(reflection_t which) const { return reflection_drawables_[which]; }

    // The mode change behind "g_mode": the new mode of the driver, device and mode texts,
    // full screen exactly when full_screen is "1"; freezes, then thaws with it. A refused
    // mode logs "Failed to switch\tvideo mode." and thaws the old mode again; when that is
    // refused too, "Failed to switch\tback to\tprevious video mode." and the no-graphics
    // box. Whether the new mode was set.
    bool change_video_mode(const char* driver, const char* device, const char* mode_text, const char* full_screen);
    // The render path change behind "g_path": ends the effects, sets "r_path" (which may
    // refuse), chooses the path again (0 without a device) and starts its effects.
    void change_render_path(const char* path);

    // The profiler window (held by the process), or null when start-up made none or
    // shutdown removed it. toggle_profiler_window hides it when it is shown and shows it
    // when it is hidden; false without the window.
    c_item_t* get_profiler_window() const { return profiler_window_.get(); }
    bool toggle_profiler_window();
    // The console window (held by the process; ui_handler_system_console.h), or null when
    // "g_console" kept start-up from inserting it or shutdown removed it.
    c_item_t* get_console_window() const { return console_window_.get(); }

    // The message box (game_windows.cpp, ui/ui_msgbox_box.h). insert_message_box_window
    // inserts its window (MSGBOX_WINDOW_*, modal and topmost, its handler attached),
    // replacing one inserted before; remove_message_box_window removes it. show_message_box
    // fills the hidden box through its handler and shows it: true; false while the box is
    // shown (the open box stays as it is), and false with an error when there is no box
    // window with a box handler. message_box_result is the handler's result bits
    // (UI_MSGBOX_OPEN while shown), 0 without the box.
    void insert_message_box_window();
    void remove_message_box_window();
    // Fills pointer slots 0 and 1 (POINTER_*_SCRIPT); shutdown removes slot 0.
    void insert_pointers();
    bool show_message_box(const char* caption, const char* text, int buttons, int default_button);
    uint32_t message_box_result() const;
    c_item_t* get_message_box_window() const { return msgbox_window_.get(); }
    // true inserts and shows the loading window (LOADING_WINDOW_*, modal and topmost, its
    // handler attached) when there is none; false removes the one there is.
    void show_loading_window(bool is_shown);
    c_item_t* get_loading_window() const { return loading_window_.get(); }

    // The current controller (held by the process), or null. set_controller releases the
    // former one (destroy, reference dropped) and holds the new one; the current one again
    // changes nothing.
    controller_u* get_controller() const { return controller_; }
    void set_controller(controller_u* controller);
    // What "map" and "preview" make: the game controller in the given unit system. The
    // command tests that watch the controller switch alone set it to null, and then no
    // controller is made.
    controller_u* (*make_game_controller)(unit_system_t* system) = nullptr;
    // What "exit" makes: the menu controller, with the splash on the first controller since
    // start-up. Null as above.
    controller_u* (*make_menu_controller)(unit_system_t* system, bool is_first_start) = nullptr;
    // What "edit" makes: the editor controller. Null as above.
    controller_u* (*make_edit_controller)(unit_system_t* system) = nullptr;

    // The menu music (game_frame.cpp). play_music makes the music sound of the path when
    // none exists and marks it to play; with a music sound it does nothing. update_music
    // starts the fade of a playing music sound, or, once the fade has run, stops and
    // releases it.
    void play_music(const string& path);
    void update_music();
    sound_u* get_music() const { return music_; }
    bool is_music_fading() const { return is_music_fading_; }
    float get_music_fade_time() const { return music_fade_time_; }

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
    // The map path from a map name: a name that begins with "/" with its extension
    // replaced by ".mbd", another name as "/map/<name>.mbd", the empty name as the empty
    // path; the second map argument becomes argument in each case.
    void set_map_path(const string& name, const string& argument);
    game_mode_t get_game_mode() const { return game_mode_; }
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

    // The console commands (game_commands.cpp), reached through the dispatch of their
    // records in queue 1. Each answers CMD_DONE, CMD_FAILED or GAME_CMD_AGAIN (run the line
    // again in the next frame).
    int cmd_quit(cmd_call_t* call);
    int cmd_map(cmd_call_t* call);
    int cmd_preview(cmd_call_t* call);
    int cmd_exit(cmd_call_t* call);
    int cmd_edit(cmd_call_t* call);
    int cmd_pause(cmd_call_t* call);
    int cmd_screenshot(cmd_call_t* call);
    int cmd_g_mode(cmd_call_t* call);
    int cmd_g_path(cmd_call_t* call);
    int cmd_g_ui_recache(cmd_call_t* call);
    int cmd_cheat(cmd_call_t* call);
    int cmd_profiler(cmd_call_t* call);

    float aspect_ratio = 1.0f;  // width over height of the current video mode

private:
    // The controller switch of the commands that replace the controller: on the line's
    // first run (step -1) the current controller's stop; true once it is not busy.
    bool is_controller_stopped(int step);
    // The above, then the controller released; true once the garbage collection has also
    // cleared the module's current controller, so that the next one can be made.
    bool is_controller_switched(int step);
    // Makes the controller of make_game_controller current and starts it on the map path.
    void start_game();
    // Makes the controller of make_menu_controller current and starts it.
    void start_menu(bool is_first_start);
    // Makes the controller of make_edit_controller current and starts it on the map path.
    void start_editor();
    // Start-up up to the language file's second size test; the window and the devices;
    // what needs the documents folder.
    void start_basics();
    void start_devices();
    void start_user_data(mstring_t* documents);
    void shutdown_work();
    void insert_profiler_window();
    void insert_console_window();
    // Hides the console window, when there is one: the last step of "map", "preview",
    // "exit" and "edit".
    void hide_console_window();
    bool set_video_mode_up();
    void release_material_db();
    void unmount_mods();
    void create_cubes();
    void destroy_cubes();
    void start_render_path();
    void release_controller();
    void release_music();
    void draw_frame();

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
    viewport_t view_desc_;
    c_item_ptr_t reflection_textures_[REFLECTION_COUNT];
    c_item_ptr_t reflection_cubes_[REFLECTION_COUNT];
    r_drawable_t* reflection_drawables_[REFLECTION_COUNT] = {};
    controller_u* controller_ = nullptr;
    c_item_ptr_t profiler_window_;
    c_item_ptr_t console_window_;
    c_item_ptr_t msgbox_window_;
    c_item_ptr_t loading_window_;
    game_mode_t game_mode_ = GAME_MODE_NONE;
    sound_u* music_ = nullptr;
    bool is_music_fading_ = false;
    float music_fade_time_ = 0.0f;  // seconds
};

// The colour's bytes, lowest first, as red, green, blue and alpha, each over 255.
void color_to_float4(float* out, uint32_t color);
// Makes light a free light (no master, no blend, intensity 1) lit by the packed colour:
// ambient half the colour, diffuse 0, specular (0.5, 0.5, 0.5, 1), environment 1, the
// direction straight down. For the lights of previews and markers; nothing for null.
void scene_light_set_color(pp_scene_light_u* light, uint32_t color);
// set_reflections_off of the game process with ("g_reflection" is 0); nothing without one.
void apply_reflection_cvar();
// The no-graphics box (the translated "@@sys_no_graphics@@" under the game name) and the
// same text as a failed check.
void game_report_no_graphics();

// The running game process, or null.
game_proc_t* game_proc();
// The game process's latest frame time, seconds; 0 without one.
float game_frame_seconds();

}  // namespace zelvo

#pragma GCC visibility pop
