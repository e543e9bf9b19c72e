// The control model of a dialog: the dialog window and its controls as the program sees
// them.
//
// A window is built from a template (dlg_template.h): one control per template control,
// with its text, whether it is enabled, whether it is checked (radios and checks), its
// entries (combos and lists: a text and a 32-bit data word each, in the order they were
// added) and its selection (an entry index, -1 for none). The program reads and writes
// the controls by id; the functions here are what code does, and code changing a control
// sends no notification (only the user's actions do, dlg_run.h). Setting a radio's check
// leaves the other radios of its group as they are.
//
// Every function takes the window and the control id. A null window, an id the window
// does not hold or a control of a kind without that property does nothing and answers
// false, -1 or null, without a message: the program's helpers ask for controls that some
// of their templates lack.
// Single-threaded.
#pragma once

#include <cstdint>

#include "platform/dialog/dlg_template.h"

namespace zelvo {

// A dialog window: made by dlg_window_create or by a modal run (dlg_run.h), which owns it
// for the run's length.
typedef struct dlg_window dlg_window_t;

// Builds the model of the template, not running. Deleted with dlg_window_destroy.
dlg_window_t* dlg_window_create(const dlg_template_t& dialog);
void dlg_window_destroy(dlg_window_t* window);

// The template's number and title; 0 and null for a null window.
int dlg_window_template_id(const dlg_window_t* window);
const char* dlg_window_title(const dlg_window_t* window);

// Ends the window's run with that result: no message reaches its procedure afterwards,
// and the run returns the result. False for a null window or one already ended (the
// first result stays).
bool dlg_end(dlg_window_t* window, intptr_t result);
bool dlg_is_ended(const dlg_window_t* window);
// The result given to dlg_end (0 before).
intptr_t dlg_result(const dlg_window_t* window);

// Whether the window holds a control of that id, and its kind.
bool dlg_has_control(const dlg_window_t* window, int id);
bool dlg_control_kind(const dlg_window_t* window, int id, dlg_control_kind_t* kind);

bool dlg_enable(dlg_window_t* window, int id, bool is_enabled);
bool dlg_is_enabled(const dlg_window_t* window, int id);
bool dlg_is_read_only(const dlg_window_t* window, int id);

// The control's text (an edit's content, a label's or a button's caption). The pointer
// stays valid until the text changes; null for a missing control.
bool dlg_set_text(dlg_window_t* window, int id, const char* text);
const char* dlg_text(const dlg_window_t* window, int id);

// Radios and checks.
bool dlg_set_check(dlg_window_t* window, int id, bool is_checked);
bool dlg_is_checked(const dlg_window_t* window, int id);

// Entries of combos and lists. Adding appends and answers the new entry's index (-1 when
// the control has no entries); clearing also clears the selection.
bool dlg_entries_clear(dlg_window_t* window, int id);
int dlg_entry_add(dlg_window_t* window, int id, const char* text, uint32_t data);
// The number of entries, -1 for a control without entries.
int dlg_entry_count(const dlg_window_t* window, int id);
bool dlg_entry_data(const dlg_window_t* window, int id, int index, uint32_t* data);
const char* dlg_entry_text(const dlg_window_t* window, int id, int index);
// The first entry whose data is that value, or -1.
int dlg_entry_find_data(const dlg_window_t* window, int id, uint32_t data);
// Selects the entry (-1 selects none); false for an index outside the entries.
bool dlg_select(dlg_window_t* window, int id, int index);
// The selected entry's index, -1 for none or a control without entries.
int dlg_selection(const dlg_window_t* window, int id);

}  // namespace zelvo
