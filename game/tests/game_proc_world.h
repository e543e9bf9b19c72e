// The game process tests' world: the host's scheduler with the "mm" process and the
// shared library running, the module's entry registered, the working directory a folder
// with the base and patch archives, the documents folder a fresh one, the host's input
// front end with its triggers named, and recording front ends: the host calls that the
// start-up and shutdown make through the module's table are recorded, in order, as short
// texts (those that the tests need to see working still go on to the host).
//
// Recorded texts:
//   "cvar <name>"                     _cvar_register_variable
//   "queue <id>", "unqueue"           cmd_register_queue, cmd_unregister_queue
//   "command <name> <queue>", "uncommand <name>"  _cmd_register_command, cmd_unregister_command
//   "execute <queue> <line>"          _cmd_execute
//   "window <title>|<module>|<icon>"  oswindow_init
//   "activate", "window down"         oswindow_activate_main_window, oswindow_shutdown
//   "gfx up", "gfx down"              gfx_init_devices, gfx_shutdown_devices
//   "input up", "sound up", "sound down"  inp_init_devices, snd_init_devices, snd_device_shutdown
//   "distance <f>", "distances <min> <max>"  snd_distance_factor, snd_def_mm_distances (%.1f)
//   "store <path>"                    process_store_cfg
//   "terminate"                       process_terminate_all
//   "box <text>|<caption>|<style>"    the game's message box (style as %#x)
//
// Base archive ("base.qar" of the working directory; tree names):
//   /script/en/local.def   game_name "Sample Hauler", sys_no_graphics "No graphics!"
//   /autoexec.cfg          "g_fps 1"
//   /material/material.db  asphalt, grass, ice at 0, 1, 2
//   /def/material/asphalt.def  def material { col_group: "3" }
//   /def/material/ice.def      def other { col_group: "7" }
//   /system/console/profiler.esc  profiler_script: the profiler window with its frame label
//   /system/console/console.esc   console_script: the console window with its three views
//   /ui/bugreport.esc             bugreport_script: the bug report window with its position
//   /ui/dialog/msgbox.esc         msgbox_script: the message box with its caption and text
//   /ui/loading.esc, /system/ui/pointer/main.esc, /material/editor/pointer/main.esc
//                                 pointer_script: a plain small window
// Patch archive: /patch.txt.
#pragma once

#include <string>
#include <vector>

#include "host/tests/console_test_util.h"
#include "zxcore/testing/process_env.h"

namespace zelvo {

class game_proc_t;

class game_proc_world : public console_test {
public:
    // The recorded calls, in order.
    static std::vector<std::string> events;
    // The base archive's profiler window.
    static const char* const profiler_script;
    // The base archive's console window.
    static const char* const console_script;
    // The base archive's bug report window.
    static const char* const bugreport_script;
    // The base archive's message box and its plain small window (the loading window and
    // both pointers).
    static const char* const msgbox_script;
    static const char* const pointer_script;
    // The base archive as SetUp writes it; without the profiler window when told, with
    // another "/autoexec.cfg" when given.
    static std::string base_archive(bool with_profiler_window = true, const char* autoexec = "g_fps 1\r\n");

protected:
    void SetUp() override;
    void TearDown() override;

    // dl_execute with mode 0: the game process, or null.
    game_proc_t* start();
    // Asks every process to shut down and runs frames until none is left (once).
    void run_to_the_end();

    // The native home folder "<documents>/Sample Hauler".
    std::string home() const { return documents_.path() + "/Sample Hauler"; }
    // Replaces the command line the game reads (argument 0 is added).
    static void set_command_line(const std::vector<std::string>& arguments);

    temp_folder_t work_;
    temp_folder_t documents_;

private:
    test::cwd_override_t* cwd_ = nullptr;
    test::env_override_t* documents_env_ = nullptr;
    bool is_finished_ = false;
};

}  // namespace zelvo
