// The base of the map editor's property dialogs.
//
// editor_dialog_t runs one dialog template (platform/dialog) modally, routes the messages
// of the shared dialog procedure to its virtual operations and offers helpers that read
// and write the dialog's controls by id. A derived dialog gives its template number, fills
// the controls from the edited object in on_init_dialog, reacts to changes and writes the
// controls back in on_store, which runs before every confirming end (OK, "Use as
// defaults", "Edit Signs") and never on Cancel.
//
// Up to two dialogs run at once: the first takes level 0; one opened from a handler of
// the first takes level 1, and the first is the active dialog again when it ends. A run
// while both levels are held is refused. Each run also records whether the dialog changed
// its target at once (derived dialogs set is_target_changed from compared values); the
// module keeps that for the last finished run, for the openers.
//
// Control ids by convention: 1000-1019 edit fields, 1020-1049 combo boxes, 1050-1069 push
// buttons, 1070-1089 list boxes, 1090-1109 radio buttons, 1130-1139 check boxes, 900-905
// labels and group boxes whose text code sets. Created and deleted by its opener.
#pragma once

#include <cstdint>

#include "platform/dialog/dlg_window.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The results of a modal run.
enum editor_dialog_result_t : int32_t {
    EDITOR_DIALOG_FAILED = -1,    // the template could not be run
    EDITOR_DIALOG_CANCELLED = 0,  // Cancel (id 2), Escape or the close box
    EDITOR_DIALOG_CONFIRMED = 1,  // OK (id 1)
    EDITOR_DIALOG_DEFAULTS = 2,   // the button 890 ("Use as defaults")
    EDITOR_DIALOG_EDIT_SIGNS = 3, // the button 891 ("Edit Signs")
};

class editor_dialog_t {
public:
    editor_dialog_t() = default;
    virtual ~editor_dialog_t() = default;
    editor_dialog_t(const editor_dialog_t&) = delete;
    editor_dialog_t& operator=(const editor_dialog_t&) = delete;

    // Runs the template modally at the free level and answers the result
    // (editor_dialog_result_t); -1, logged, while both levels are held or when the
    // template cannot be run. hwnd is null again afterwards.
    virtual int32_t do_modal();
    virtual void on_init_dialog() {}
    virtual void on_store() {}
    virtual uint32_t get_template_id() { return 0; }
    // A combo's choice was confirmed.
    virtual void on_select_end(int) {}
    // A list's or combo's selection changed.
    virtual void on_select_change(int) {}
    // An edit field's text changed by the user's typing.
    virtual void on_edit_change(int) {}
    // A command from the push buttons 1050-1069, the radios 1090-1109, the checks 1130-1139.
    virtual void on_button_a(int) {}
    virtual void on_button_b(int) {}
    virtual void on_button_c(int) {}
    virtual void on_hscroll(unsigned /*code*/, unsigned /*position*/, intptr_t /*bar*/) {}
    virtual void on_vscroll(unsigned /*code*/, unsigned /*position*/, intptr_t /*bar*/) {}

    // The helpers. Each finds the control by id in hwnd; a missing control (or no window)
    // changes nothing and answers false (get_check: false).
    bool enable_control(int id, bool is_on);
    bool set_control_text(int id, const char* text);
    bool set_text(int id, const char* text);
    bool set_int(int id, int32_t value);
    // The value as "%#.5f" (1 shows "1.00000").
    bool set_float(int id, float value);
    // A whole decimal number (blanks around it allowed, a leading '-' for the signed
    // forms) inside the target's range; otherwise the target stays and the answer is false.
    bool get_int(int id, int32_t* out);
    bool get_int16(int id, int16_t* out);
    bool get_uint(int id, uint32_t* out);
    // A complete finite number (blanks around it allowed) from the first 127 characters;
    // otherwise the target stays and the answer is false.
    bool get_float(int id, float* out);
    bool set_check(int id, bool is_on);
    bool get_check(int id);
    bool combo_clear(int id);
    bool combo_add(int id, const char* text, uint32_t data);
    // Selects the first entry carrying the data; false for an empty box or no match, the
    // selection then unchanged.
    bool combo_select_data(int id, uint32_t data);
    // The selected entry's data, cut to the target's width; false when nothing is selected.
    bool combo_get_data(int id, uint8_t* out);
    bool combo_get_data(int id, uint16_t* out);
    bool combo_get_data(int id, uint32_t* out);
    bool list_clear(int id);
    bool list_add(int id, const char* text, uint32_t data);
    bool list_select_data(int id, uint32_t data);
    bool list_get_data(int id, uint32_t* out);
    // Adds the level-of-detail choices "Default" 0, "Close" 1, "Middle" 2, "Far" 3,
    // "Farest" 4 to a combo box.
    bool fill_distance_types(int id);

    dlg_window_t* hwnd = nullptr;  // the dialog's window while it runs
    uint32_t level = 0;            // 0 the first open dialog, 1 one opened from it
    uintptr_t context = 0;         // the opener's value; the base does not use it
    bool is_target_changed = false;  // set by a derived dialog that changed its target at once
};

// The dialog running at the level (0 or 1), or null.
editor_dialog_t* editor_dialog_active(uint32_t level);
// Whether the last finished run changed its target at once.
bool editor_dialog_last_changed_target();
// Sets that record: the editor clears it before a run, so that a call that ran no dialog
// does not answer for an earlier one.
void editor_dialog_set_last_changed_target(bool is_changed);

// The shared dialog procedure: routes one message of the level's dialog window to the
// dialog in that level's slot. Answers 1 for the initialisation, else 0.
intptr_t editor_dialog_procedure(dlg_window_t* window, unsigned message, uintptr_t wparam, intptr_t lparam,
                                 uint32_t level);

}  // namespace zelvo

#pragma GCC visibility pop
