/*
 * Runs modal dialogs as nested calls and turns simulated or real user actions into messages for a
 * dialog's procedure. A run creates the window, puts it on a shared stack, sends the init message,
 * hands control to the current backend and returns the result once the dialog has ended. The
 * user-action functions accept only the window on top of that stack, change the control model
 * first and then notify the procedure, which therefore reads the new state. Their true result
 * means that the action was carried out, not that the procedure did anything with it.
 */
#include "platform/dialog/dlg_run.h"

#include <string>
#include <vector>

#include "platform/dialog/dlg_backend.h"
#include "platform/dialog/dlg_detail.h"
#include "platform/os/os_log.h"

namespace zelvo {
namespace {

// The runs under way, outermost first.
std::vector<dlg_window_t*>& run_stack()
{
    // Built on first use and kept for the whole process. The pointers don't own their windows: the
    // run that pushed a window also pops and destroys it.
    static std::vector<dlg_window_t*> stack;
    return stack;
}

void send(dlg_window_t* window, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    // Tested for every message, so once a procedure has ended its dialog, the rest of a sequence
    // is silently dropped.
    if (window->is_ended || !window->proc) return;
    window->proc(window, message, wparam, lparam, window->user);
}

// Packs the notification into the high 16 bits and the id into the low 16: notification 3 for
// control 5 gives 0x00030005. The mask keeps a negative id from spilling into the notification, so
// -1 arrives as 0xFFFF.
void send_command(dlg_window_t* window, unsigned notification, int id)
{
    send(window, DLG_MSG_COMMAND, (static_cast<uintptr_t>(notification) << 16) | (static_cast<uint32_t>(id) & 0xFFFFu),
         0);
}

// The innermost running window with the control, ready for a user action; null, logged,
// when the action cannot happen.
dlg_control_t* action_target(dlg_window_t* window, int id, const char* action)
{
    // A dialog that has opened a nested one is refused here until the nested run has popped
    // itself.
    if (!window || window != dlg_run_top() || window->is_ended) {
        os_log(OS_LOG_ERROR, "[dlg] %s %d refused: dialog %d is not the active dialog", action, id,
               dlg_window_template_id(window));
        return nullptr;
    }
    dlg_control_t* control = dlg_find_control(window, id);
    if (!control) {
        os_log(OS_LOG_ERROR, "[dlg] %s %d refused: dialog %d has no control %d", action, id, window->template_id, id);
        return nullptr;
    }
    if (!control->is_enabled) {
        os_log(OS_LOG_ERROR, "[dlg] %s %d refused: control %d of dialog %d is disabled", action, id, id,
               window->template_id);
        return nullptr;
    }
    return control;
}

// Always false, so that callers can log and refuse in one return statement.
bool refuse_kind(const dlg_window_t* window, const dlg_control_t* control, const char* action)
{
    os_log(OS_LOG_ERROR, "[dlg] %s %d refused: control %d of dialog %d is a %s", action, control->id, control->id,
           window->template_id, dlg_control_kind_name(control->kind));
    return false;
}

bool refuse_read_only(const dlg_window_t* window, const dlg_control_t* control, const char* action)
{
    os_log(OS_LOG_ERROR, "[dlg] %s %d refused: control %d of dialog %d is read-only", action, control->id,
           control->id, window->template_id);
    return false;
}

}  // namespace

void dlg_log_controls(const dlg_window_t* window)
{
    for (const dlg_control_t& control : window->controls) {
        std::string state;
        if (control.kind == DLG_RADIO || control.kind == DLG_CHECK) {
            state = control.is_checked ? " checked" : " unchecked";
        } else if (control.kind == DLG_COMBO || control.kind == DLG_LIST) {
            // A negative selection means that nothing is chosen; any other value must index an
            // existing entry, whose text is read here.
            state = control.selection < 0 ? " selection none"
                                          : " selection " + std::to_string(control.selection) + " \"" +
                                                control.entries[control.selection].text + "\"";
        }
        if (!control.is_enabled) state += " disabled";
        os_log(OS_LOG_MESSAGE, "[dlg]   %d %s \"%s\"%s", control.id, dlg_control_kind_name(control.kind),
               control.text.c_str(), state.c_str());
    }
}

intptr_t dlg_run_modal(int template_id, dlg_proc_fn proc, void* user)
{
    const dlg_template_t* dialog = dlg_template_find(template_id);
    if (!dialog) {
        os_log(OS_LOG_ERROR, "[dlg] dialog template %d is not registered", template_id);
        return -1;
    }
    return dlg_run_modal_template(*dialog, proc, user);
}

// Blocks until the dialog has ended and returns its result, or -1 when there is no procedure. The
// window lives only within this call, so a pointer to it must not be kept afterwards.
intptr_t dlg_run_modal_template(const dlg_template_t& dialog, dlg_proc_fn proc, void* user)
{
    if (!proc) {
        os_log(OS_LOG_ERROR, "[dlg] dialog %d has no procedure", dialog.id);
        return -1;
    }
    dlg_window_t* window = dlg_window_create(dialog);
    window->proc = proc;
    window->user = user;
    window->is_running = true;
    // Pushed before the init message, so that the procedure already finds its dialog on top and a
    // dialog opened from there nests above it.
    run_stack().push_back(window);

    send(window, DLG_MSG_INIT, 0, 0);
    os_log(OS_LOG_MESSAGE, "[dlg] dialog %d \"%s\" opened", window->template_id, window->title.c_str());
    dlg_log_controls(window);
    // The procedure may end the dialog while handling init; the backend then never shows it, but
    // both log entries are still written.
    if (!window->is_ended) dlg_backend_current()->run_dialog(window);
    if (!window->is_ended) {
        os_log(OS_LOG_ERROR, "[dlg] dialog %d was left open by its backend; cancelled", window->template_id);
        dlg_end(window, 0);
    }
    os_log(OS_LOG_MESSAGE, "[dlg] dialog %d \"%s\" ended with %ld", window->template_id, window->title.c_str(),
           static_cast<long>(window->result));
    dlg_log_controls(window);

    // Nested runs have popped themselves by now, so the last element is this window.
    run_stack().pop_back();
    // Copied out because the next call destroys the window that holds it.
    const intptr_t result = window->result;
    dlg_window_destroy(window);
    // The dialog underneath comes forward only after this one has left the stack and been
    // destroyed.
    if (!run_stack().empty()) dlg_backend_current()->raise_dialog(run_stack().back());
    return result;
}

int dlg_run_depth()
{
    return static_cast<int>(run_stack().size());
}

dlg_window_t* dlg_run_top()
{
    return run_stack().empty() ? nullptr : run_stack().back();
}

bool dlg_user_type(dlg_window_t* window, int id, const char* text)
{
    dlg_control_t* control = action_target(window, id, "typing into");
    if (!control) return false;
    if (control->kind != DLG_EDIT) return refuse_kind(window, control, "typing into");
    if (control->is_read_only) return refuse_read_only(window, control, "typing into");
    // Replaces the whole text rather than appending; null counts as empty. The change is notified
    // even when the text stays the same.
    control->text = text ? text : "";
    send_command(window, DLG_EN_CHANGE, id);
    return true;
}

// Picks the entry by its attached data, not by its position or text. An unknown value leaves the
// selection as it was.
bool dlg_user_choose(dlg_window_t* window, int id, uint32_t data)
{
    dlg_control_t* control = action_target(window, id, "choosing in");
    if (!control) return false;
    if (control->kind != DLG_COMBO && control->kind != DLG_LIST) return refuse_kind(window, control, "choosing in");
    if (control->is_read_only) return refuse_read_only(window, control, "choosing in");
    const int index = dlg_entry_find_data(window, id, data);
    if (index < 0) {
        os_log(OS_LOG_ERROR, "[dlg] choosing in %d refused: no entry of control %d of dialog %d has data %u", id, id,
               window->template_id, data);
        return false;
    }
    control->selection = index;
    // Read before the first message, so the control isn't touched again after the procedure has
    // run. If that message ends the dialog, the second one is not delivered.
    const bool is_combo = control->kind == DLG_COMBO;
    send_command(window, DLG_SEL_CHANGE, id);
    if (is_combo) send_command(window, DLG_SEL_END, id);
    return true;
}

bool dlg_user_click(dlg_window_t* window, int id)
{
    dlg_control_t* control = action_target(window, id, "clicking");
    if (!control) return false;
    switch (control->kind) {
    case DLG_RADIO:
        // Clears every radio button of the group, including the clicked one, so exactly one is
        // checked afterwards, even if none or several were before.
        for (dlg_control_t& other : window->controls) {
            if (other.kind == DLG_RADIO && other.radio_group == control->radio_group) other.is_checked = false;
        }
        control->is_checked = true;
        break;
    case DLG_CHECK: control->is_checked = !control->is_checked; break;
    case DLG_BUTTON: break;
    default: return refuse_kind(window, control, "clicking");
    }
    send_command(window, DLG_CLICKED, id);
    return true;
}

bool dlg_user_key(dlg_window_t* window, dlg_key_t key)
{
    const int id = key == DLG_KEY_ENTER ? DLG_ID_OK : DLG_ID_CANCEL;
    // Enter needs an OK control that exists and is enabled. Escape needs only the active dialog:
    // the cancel command goes out even when there is no such control or it is disabled.
    if (key == DLG_KEY_ENTER) {
        if (!action_target(window, id, "enter on")) return false;
    } else if (!window || window != dlg_run_top() || window->is_ended) {
        os_log(OS_LOG_ERROR, "[dlg] escape refused: dialog %d is not the active dialog", dlg_window_template_id(window));
        return false;
    }
    send_command(window, DLG_CLICKED, id);
    return true;
}

bool dlg_user_scroll(dlg_window_t* window, bool is_vertical, unsigned code, unsigned position, intptr_t bar)
{
    if (!window || window != dlg_run_top() || window->is_ended) {
        os_log(OS_LOG_ERROR, "[dlg] scroll refused: dialog %d is not the active dialog", dlg_window_template_id(window));
        return false;
    }
    // Code and position are each cut to 16 bits, so a position of 70000 arrives as 4464. The bar
    // value is passed through unchanged, and no control is looked up.
    send(window, is_vertical ? DLG_MSG_VSCROLL : DLG_MSG_HSCROLL,
         (static_cast<uintptr_t>(position & 0xFFFFu) << 16) | (code & 0xFFFFu), bar);
    return true;
}

}  // namespace zelvo
