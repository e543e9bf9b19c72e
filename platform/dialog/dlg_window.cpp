/*
 * Holds a dialog's state as a plain model that code reads and changes by control id. Most calls
 * look the control up, check that its kind fits, and answer a failure value instead of acting when
 * it does not. Setters store the new state first and then tell the current backend, but only while
 * the window is running. Ending a dialog merely marks it: the window and its contents stay
 * readable until dlg_window_destroy.
 */
#include "platform/dialog/dlg_window.h"

#include "platform/dialog/dlg_backend.h"
#include "platform/dialog/dlg_detail.h"
#include "platform/os/os_log.h"

namespace zelvo {
namespace {

// A null control answers false, so callers can pass a lookup's result straight in and need no test
// of their own.
bool has_entries(const dlg_control_t* control)
{
    return control && (control->kind == DLG_COMBO || control->kind == DLG_LIST);
}

bool has_check(const dlg_control_t* control)
{
    return control && (control->kind == DLG_RADIO || control->kind == DLG_CHECK);
}

// A running window's backend hears of every change code makes.
void tell_backend(dlg_window_t* window, int id)
{
    // Callers store the change before calling this, so a backend that reads the control back sees
    // the new value.
    if (window->is_running) dlg_backend_current()->control_changed(window, id);
}

}  // namespace

// The first control with the id wins; dlg_template_register refuses duplicates, but a template run
// without registration does not pass that check. A null window gives null, which makes the
// functions below tolerate one too.
dlg_control_t* dlg_find_control(dlg_window_t* window, int id)
{
    if (!window) return nullptr;
    for (dlg_control_t& control : window->controls) {
        if (control.id == id) return &control;
    }
    return nullptr;
}

const dlg_control_t* dlg_find_control(const dlg_window_t* window, int id)
{
    // Casting const away is sound because the lookup writes nothing and the result is const again.
    return dlg_find_control(const_cast<dlg_window_t*>(window), id);
}

// The caller owns the result and releases it with dlg_window_destroy. Only what the template
// states is set here; checks, entries and selections are filled in later through the setters.
dlg_window_t* dlg_window_create(const dlg_template_t& dialog)
{
    dlg_window_t* window = new dlg_window;
    window->template_id = dialog.id;
    window->title = dialog.title;
    for (const dlg_control_template_t& t : dialog.controls) {
        dlg_control_t control;
        control.id = t.id;
        control.kind = t.kind;
        control.radio_group = t.radio_group;
        control.text = t.text;
        control.is_enabled = !t.is_disabled;
        control.is_read_only = t.is_read_only;
        control.row = t.row;
        control.column = t.column;
        control.group_id = t.group_id;
        window->controls.push_back(control);
    }
    return window;
}

void dlg_window_destroy(dlg_window_t* window)
{
    delete window;
}

int dlg_window_template_id(const dlg_window_t* window)
{
    return window ? window->template_id : 0;
}

const char* dlg_window_title(const dlg_window_t* window)
{
    return window ? window->title.c_str() : nullptr;
}

// The first result stands: after dlg_end(window, 1), a later dlg_end(window, 0) answers false and
// the result stays 1. Nothing is closed here; the backend's loop notices through dlg_is_ended.
bool dlg_end(dlg_window_t* window, intptr_t result)
{
    if (!window || window->is_ended) return false;
    window->is_ended = true;
    window->result = result;
    return true;
}

bool dlg_is_ended(const dlg_window_t* window)
{
    return window && window->is_ended;
}

intptr_t dlg_result(const dlg_window_t* window)
{
    return window ? window->result : 0;
}

bool dlg_has_control(const dlg_window_t* window, int id)
{
    return dlg_find_control(window, id) != nullptr;
}

bool dlg_control_kind(const dlg_window_t* window, int id, dlg_control_kind_t* kind)
{
    const dlg_control_t* control = dlg_find_control(window, id);
    if (!control) return false;
    // kind may be null when only the control's presence matters.
    if (kind) *kind = control->kind;
    return true;
}

// The backend is told even when the state does not change.
bool dlg_enable(dlg_window_t* window, int id, bool is_enabled)
{
    dlg_control_t* control = dlg_find_control(window, id);
    if (!control) return false;
    control->is_enabled = is_enabled;
    tell_backend(window, id);
    return true;
}

// A missing control reads as disabled.
bool dlg_is_enabled(const dlg_window_t* window, int id)
{
    const dlg_control_t* control = dlg_find_control(window, id);
    return control && control->is_enabled;
}

bool dlg_is_read_only(const dlg_window_t* window, int id)
{
    const dlg_control_t* control = dlg_find_control(window, id);
    return control && control->is_read_only;
}

// No command is sent from here, so a procedure can set an edit's text while handling DLG_EN_CHANGE
// without calling itself again. Null text is stored as empty.
bool dlg_set_text(dlg_window_t* window, int id, const char* text)
{
    dlg_control_t* control = dlg_find_control(window, id);
    if (!control) return false;
    control->text = text ? text : "";
    tell_backend(window, id);
    return true;
}

// The pointer refers to the control's own text; copy it before setting that text again or
// destroying the window.
const char* dlg_text(const dlg_window_t* window, int id)
{
    const dlg_control_t* control = dlg_find_control(window, id);
    return control ? control->text.c_str() : nullptr;
}

bool dlg_set_check(dlg_window_t* window, int id, bool is_checked)
{
    dlg_control_t* control = dlg_find_control(window, id);
    if (!has_check(control)) return false;
    // Only this control changes. Checking a radio here does not uncheck the others of its group,
    // as a user's click does, so code that moves the choice must uncheck the old one itself.
    control->is_checked = is_checked;
    tell_backend(window, id);
    return true;
}

bool dlg_is_checked(const dlg_window_t* window, int id)
{
    const dlg_control_t* control = dlg_find_control(window, id);
    return has_check(control) && control->is_checked;
}

bool dlg_entries_clear(dlg_window_t* window, int id)
{
    dlg_control_t* control = dlg_find_control(window, id);
    if (!has_entries(control)) return false;
    control->entries.clear();
    // The old index would refer to an entry that no longer exists.
    control->selection = -1;
    tell_backend(window, id);
    return true;
}

// Appends and answers the new entry's index, 0 for the first; the selection stays as it is. Equal
// data values are not refused.
int dlg_entry_add(dlg_window_t* window, int id, const char* text, uint32_t data)
{
    dlg_control_t* control = dlg_find_control(window, id);
    if (!has_entries(control)) return -1;
    control->entries.push_back({text ? text : "", data});
    tell_backend(window, id);
    return static_cast<int>(control->entries.size()) - 1;
}

// -1 means no such combo or list, while 0 means an empty one.
int dlg_entry_count(const dlg_window_t* window, int id)
{
    const dlg_control_t* control = dlg_find_control(window, id);
    return has_entries(control) ? static_cast<int>(control->entries.size()) : -1;
}

bool dlg_entry_data(const dlg_window_t* window, int id, int index, uint32_t* data)
{
    const dlg_control_t* control = dlg_find_control(window, id);
    // The kind is tested first because control may be null; only then is the index compared with
    // the size.
    if (!has_entries(control) || index < 0 || index >= static_cast<int>(control->entries.size())) return false;
    if (data) *data = control->entries[index].data;
    return true;
}

// Copy the text before changing the entries, since the pointer refers into them.
const char* dlg_entry_text(const dlg_window_t* window, int id, int index)
{
    const dlg_control_t* control = dlg_find_control(window, id);
    if (!has_entries(control) || index < 0 || index >= static_cast<int>(control->entries.size())) return nullptr;
    return control->entries[index].text.c_str();
}

int dlg_entry_find_data(const dlg_window_t* window, int id, uint32_t data)
{
    const dlg_control_t* control = dlg_find_control(window, id);
    if (!has_entries(control)) return -1;
    for (size_t i = 0; i < control->entries.size(); ++i) {
        // With duplicate data the lowest index is returned.
        if (control->entries[i].data == data) return static_cast<int>(i);
    }
    return -1;
}

bool dlg_select(dlg_window_t* window, int id, int index)
{
    dlg_control_t* control = dlg_find_control(window, id);
    // -1 is accepted and clears the selection; with three entries the valid range is -1 to 2.
    if (!has_entries(control) || index < -1 || index >= static_cast<int>(control->entries.size())) return false;
    control->selection = index;
    tell_backend(window, id);
    return true;
}

// -1 stands both for nothing selected and for a control without entries.
int dlg_selection(const dlg_window_t* window, int id)
{
    const dlg_control_t* control = dlg_find_control(window, id);
    return has_entries(control) ? control->selection : -1;
}

}  // namespace zelvo
