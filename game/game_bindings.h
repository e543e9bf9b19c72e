// The game's key bindings.
//
// The host's input front end maps triggers to commands and numbered impulses in three
// layers (system, user, modal). The game names its impulses (game_impulse_names, handed
// to inp_init_input), and keeps four binding pools: three built-in sets parsed from texts
// compiled into the module — the driving set (the system layer of the menu and of games),
// the editor set and the editor-camera set (the editor's only layer) — and the user's set,
// read from "/home/controls.def" and laid over the driving set.
//
// A pool holds the objects "commands" and "impulses" with one child per trigger, named by
// the trigger ("command", "privileged", "id"; "impulse", "id"). The built-in texts are
// ".def" texts with CR LF line ends. Impulse 90 "bugreport" is named so that the editor
// set's "f11" binding resolves (without it the editor's set would be refused as a whole).
#pragma once

#include "zxshared/host_api/inp_record.h"

namespace zelvo {
class def_pool_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The user's bindings file.
inline constexpr char GAME_BINDINGS_FILE[] = "/home/controls.def";
// Named impulses of the table below.
inline constexpr unsigned GAME_IMPULSE_NAME_COUNT = 77;

// The game's impulse names, ending with an entry whose name is null.
extern const inp_impulse_name_t game_impulse_names[GAME_IMPULSE_NAME_COUNT + 1];

// The built-in texts (exact lengths by strlen).
extern const char game_driving_bindings_text[];
extern const char game_editor_bindings_text[];
extern const char game_editor_camera_bindings_text[];

// Parses the three built-in sets and reads the user's set from GAME_BINDINGS_FILE; a file
// that cannot be read logs "[inp] Can not read game bindings '%s'" and leaves the user's
// set empty. Pools of an earlier load are freed first (without writing).
void game_bindings_load();
// Restores the driving set as system layer and the user's set as user layer; whether the
// host restored them.
bool game_bindings_apply();
// Restores the editor-camera set (is_camera_set) or the editor set as the only layer and
// switches mouse-look (the mouse reporting deltas) on or off; whether it restored.
bool game_bindings_apply_editor(bool is_camera_set, bool is_mouse_look);
// Stores the current bindings into the user's set and writes it to GAME_BINDINGS_FILE;
// "[inp] Cannot save '%s'" when that fails.
bool game_bindings_save();
// Whether the impulse of code was activated this frame; false before the host's input is
// bound.
bool game_impulse_activated(int code);
// Frees the built-in sets, writes the user's set unchanged to GAME_BINDINGS_FILE (the same
// error when that fails) and frees it. Nothing without a load.
void game_bindings_free();

// The pools, null before the load and after the free.
def_pool_t* game_driving_bindings();
def_pool_t* game_editor_bindings();
def_pool_t* game_editor_camera_bindings();
def_pool_t* game_user_bindings();

}  // namespace zelvo

#pragma GCC visibility pop
