// Modal runs of dialogs: the one dispatcher, the messages a dialog procedure receives and
// the user's actions that become them.
//
// dlg_run_modal builds the template's control model (dlg_window.h), hands the procedure
// DLG_MSG_INIT, then lets the backend (dlg_backend.h) turn the user's actions into
// notifications until the procedure ends the run with dlg_end; the run answers that
// result. A run started from inside a procedure is nested: until it ends, the outer
// dialog takes no user actions; afterwards the outer one is raised again.
//
// Messages and their parameters:
//   DLG_MSG_INIT     wparam 0, lparam 0; the procedure's answer is not used
//   DLG_MSG_COMMAND  wparam notification << 16 | control id, lparam 0
//   DLG_MSG_HSCROLL, DLG_MSG_VSCROLL  wparam position << 16 | scroll code, lparam the bar
//
// What each user action sends, in order (a disabled control refuses every action; a
// read-only edit, combo or list refuses typing and choosing; each refusal is logged):
//   typing into an edit      the text is set, then COMMAND (DLG_EN_CHANGE, id)
//   choosing a combo entry   the selection is set, then COMMAND (DLG_SEL_CHANGE, id),
//                            then COMMAND (DLG_SEL_END, id)
//   choosing a list entry    the selection is set, then COMMAND (DLG_SEL_CHANGE, id)
//   clicking a radio         it is checked and the other radios of its group unchecked,
//                            then COMMAND (0, id)
//   clicking a check         its check toggles, then COMMAND (0, id)
//   clicking a button        COMMAND (0, id)
//   Enter                    COMMAND (0, 1) when the dialog has a control 1
//   Escape, the close box    COMMAND (0, 2)
// Nothing reaches the procedure once the run has ended, also inside one action.
// Single-threaded.
#pragma once

#include <cstdint>

#include "platform/dialog/dlg_window.h"

namespace zelvo {

enum dlg_message_t : unsigned {
    DLG_MSG_INIT = 272,
    DLG_MSG_COMMAND = 273,
    DLG_MSG_HSCROLL = 276,
    DLG_MSG_VSCROLL = 277,
};

// Notification codes in the high word of a command.
enum dlg_notification_t : unsigned {
    DLG_CLICKED = 0,       // a button, radio or check was clicked
    DLG_SEL_CHANGE = 1,    // a combo's or list's selection changed
    DLG_SEL_END = 9,       // a combo's choice was confirmed
    DLG_EN_CHANGE = 768,   // an edit's text changed
};

// Result ids of the standard buttons.
inline constexpr int DLG_ID_OK = 1;
inline constexpr int DLG_ID_CANCEL = 2;

// A dialog procedure; user is the value given to dlg_run_modal.
typedef intptr_t (*dlg_proc_fn)(dlg_window_t* window, unsigned message, uintptr_t wparam, intptr_t lparam,
                                void* user);

// Runs the template of that number modally and answers the result that the procedure
// gave dlg_end; -1, logged, for a template not registered or a null procedure.
intptr_t dlg_run_modal(int template_id, dlg_proc_fn proc, void* user);
// Runs a template that the caller keeps (it must outlive the run); as dlg_run_modal.
intptr_t dlg_run_modal_template(const dlg_template_t& dialog, dlg_proc_fn proc, void* user);

// The number of modal runs under way, and the innermost one's window (null for none).
int dlg_run_depth();
dlg_window_t* dlg_run_top();

// The user's actions, as a backend reports them. Each answers false, logged, when the
// window is not the innermost run, the control is missing, disabled, read-only or of a
// kind the action does not fit, or (choose) no entry carries the data.
enum dlg_key_t {
    DLG_KEY_ENTER,
    DLG_KEY_ESCAPE,
    DLG_KEY_CLOSE,  // the window frame's close box
};
bool dlg_user_type(dlg_window_t* window, int id, const char* text);
bool dlg_user_choose(dlg_window_t* window, int id, uint32_t data);
bool dlg_user_click(dlg_window_t* window, int id);
bool dlg_user_key(dlg_window_t* window, dlg_key_t key);
// A scroll bar was moved (code and position as the message carries them).
bool dlg_user_scroll(dlg_window_t* window, bool is_vertical, unsigned code, unsigned position, intptr_t bar);

}  // namespace zelvo
