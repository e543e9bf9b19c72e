// Where the map editor asks the user through the system's own windows: the yes/no
// question, the warning, the map file chooser and the launcher of the editor dialogs that
// belong to no item (Signs, Find, Select Stamp, Editor Settings).
//
// Each shows the cursor while it asks: the cursor's show count (platform/os/os_window.h)
// is raised until it is 0 or more, and lowered once afterwards. The shape is the system's
// own arrow; nothing here sets one. Boxes carry the caption "Editor". The modal windows
// block the editor's frame until they close.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/editor/dialogs/editor_dialog.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

// Shows the cursor while it lives: raises the cursor's show count until the cursor shows,
// lowers it once when it goes.
class cursor_shown_t {
public:
    cursor_shown_t();
    ~cursor_shown_t();
    cursor_shown_t(const cursor_shown_t&) = delete;
    cursor_shown_t& operator=(const cursor_shown_t&) = delete;
};

// Asks the question with Yes and No; true when the user answered Yes.
bool ask_yes_no(const char* text);
// Shows an OK-only warning.
void show_warning(const char* text);

// The native map folder, "base/map" beside the program, without a trailing '/'.
bool editor_map_folder(char* buffer, size_t size);

// The open (is_open) or save chooser for map files in the native map folder. True with the
// chosen file's name (without folder; ".mbd" added when it had no extension) in buffer,
// at most size - 2 characters and terminated; false, buffer empty, when cancelled, when
// size is under 2, or when the answer is not a plain name (a '/', '\', "." or "..",
// logged).
bool choose_map_file(char* buffer, size_t size, bool is_open);

// The editor dialogs run by number.
enum editor_dialog_which_t {
    EDITOR_DIALOG_SIGNS = 1,          // template 104, given the argument
    EDITOR_DIALOG_FIND = 2,           // template 108
    EDITOR_DIALOG_SELECT_STAMP = 3,   // template 107, given the argument
    EDITOR_DIALOG_SETTINGS = 4,       // template 111
};

// Makes the dialog object for an argument; deleted by the launcher after the run.
typedef editor_dialog_t* (*editor_dialog_maker_fn)(void* argument);

// Binds the maker of a dialog number (null unbinds); false, logged, for a number
// outside 1 to 4.
bool editor_dialog_bind(int which, editor_dialog_maker_fn maker);

// Makes the dialog for which, stores context in its context field, runs it modally and
// deletes it; answers its result, or -1 without showing anything when which is outside
// 1 to 4, its dialog is not bound or could not be made.
int32_t run_editor_dialog(void* argument, int which, uintptr_t context);

}  // namespace zelvo

#pragma GCC visibility pop
