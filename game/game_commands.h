// The game's console commands.
//
// Twelve static records, each the host's command record followed by the operation of
// game_proc_t that runs the command. Their one handler, game_cmd_dispatch, calls that
// operation on the running game process with the call. The game process registers them in
// its queue 1 at start-up (after the home tree, before "/autoexec.cfg"; "quit" twice, the
// host keeps the first) and unregisters them at shutdown before the queue, so that a line
// typed, bound or executed with queue -1 waits in the game's queue and runs in the next
// game frame.
//
// "quit", "map", "preview", "exit" and "edit" replace the controller over frames (see
// game_proc_t::is_controller_switched); "pause" toggles the update pause; "screenshot"
// queues a capture of the next frame, written as the lowest free
// "/home/screenshot/trekla_%05d.png"; "g_mode" and "g_path" change the video mode and the
// render path; "cheat" (with a game in progress) adds money or points or moves the truck
// to a quest point, then updates the quest points; "profiler" hides the profiler window when
// it is shown and shows it when it is hidden, and fails without the window.
#pragma once

#include "game/game_proc.h"
#include "zxcore/image/hbmp.h"
#include "zxshared/console/cmd_record.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// A command record of the game: the host's part, then the process's operation.
struct game_cmd_record_t : cmd_record_t {
    int (game_proc_t::*operation)(cmd_call_t* call) = nullptr;
};

inline constexpr unsigned GAME_COMMAND_COUNT = 12;
// The records in registration order: quit, map, preview, exit, edit, pause, screenshot,
// g_mode, g_path, g_ui_recache, cheat, profiler.
extern game_cmd_record_t game_commands[GAME_COMMAND_COUNT];

// The handler of every record: the record's operation on the game process with the call;
// CMD_FAILED when no game process runs.
int game_cmd_dispatch(cmd_call_t* call);
// Registers the records in queue 1.
void game_register_commands();
// Unregisters each record that is the one registered under its name (the name of a
// refused record belongs to another module's command, which stays).
void game_unregister_commands();

// Appends a blank and the argument to the line, in double quotes (arg_t::quote) when it is
// empty or holds what splitting the line would change (blanks, quotes, "\" or "$"), so that
// the argument reaches the command as it is. False when it does not fit the line.
bool game_append_argument(mstring_t* line, const char* argument);

// The screenshot names and how many numbers are tried.
inline constexpr char GAME_SCREENSHOT_NAME[] = "/home/screenshot/trekla_%05d.png";
// What the "money" and "points" cheats add.
inline constexpr float GAME_CHEAT_MONEY = 500000.0f;
inline constexpr float GAME_CHEAT_POINTS = 100.0f;
inline constexpr unsigned GAME_SCREENSHOT_LIMIT = 100000;

// The capture callback of "screenshot": writes the frame as PNG under the lowest number
// whose name does not open and can be created, logging "screen shot: <name>". A file that
// cannot be written completely is reported and removed, so that its number stays free.
// "screenshot directory full!" when no number is left.
void game_screenshot_capture(const hbmp_t* image);

}  // namespace zelvo

#pragma GCC visibility pop
