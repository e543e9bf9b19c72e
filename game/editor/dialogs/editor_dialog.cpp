/*
 * Runs modal dialogs up to two deep and gives dialog classes typed access to their controls.
 * do_modal enters the dialog in the slot of its level before the window runs, and the window
 * procedure finds the object again through that slot and calls its handlers. The field helpers
 * work on hwnd, so they need a running window. The getters report failure by returning false and
 * leave the caller's value untouched.
 */
#include "game/editor/dialogs/editor_dialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dialog/dlg_run.h"
#include "zxcore/log/message.h"

namespace zelvo {
namespace {

// Indexed by nesting level; a slot is filled just while do_modal runs its dialog.
editor_dialog_t* active_dialogs[2] = {nullptr, nullptr};
// Kept outside the dialog so that it can still be asked for after the dialog object is gone.
bool last_changed_target = false;

// Longer text is cut here, not refused.
constexpr size_t FLOAT_TEXT_MAX = 127;  // characters of a float field that are read

// There is one procedure per level, so the function itself tells which slot a message belongs to.
intptr_t level_0_proc(dlg_window_t* window, unsigned message, uintptr_t wparam, intptr_t lparam, void*)
{
    return editor_dialog_procedure(window, message, wparam, lparam, 0);
}

intptr_t level_1_proc(dlg_window_t* window, unsigned message, uintptr_t wparam, intptr_t lparam, void*)
{
    return editor_dialog_procedure(window, message, wparam, lparam, 1);
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// A whole decimal number with blanks around it, inside lo..hi.
bool parse_whole(const char* text, bool is_signed, int64_t lo, int64_t hi, int64_t* value)
{
    if (!text) return false;
    while (is_blank(*text)) ++text;
    // A minus counts for signed fields alone; otherwise it fails the digit test below, as a plus
    // does in both cases.
    const bool is_negative = is_signed && *text == '-';
    if (is_negative) ++text;
    if (*text < '0' || *text > '9') return false;
    int64_t v = 0;
    while (*text >= '0' && *text <= '9') {
        v = v * 10 + (*text - '0');
        // Tested after each digit, so v stays below 10 * 2^33 + 10 and cannot overflow its 64 bits
        // however long the text is.
        if (v > (int64_t{1} << 33)) return false;  // far outside every target already
        ++text;
    }
    while (is_blank(*text)) ++text;
    if (*text != '\0') return false;
    if (is_negative) v = -v;
    // The range is checked after the sign is applied: -32768 fits 16 bits, 32768 does not.
    if (v < lo || v > hi) return false;
    *value = v;
    return true;
}

bool get_selected_data(const dlg_window_t* window, int id, uint32_t* data)
{
    const int selection = dlg_selection(window, id);
    return selection >= 0 && dlg_entry_data(window, id, selection, data);
}

bool select_data(dlg_window_t* window, int id, uint32_t data)
{
    // Without an entry of this data dlg_select is not called and the result is false.
    const int index = dlg_entry_find_data(window, id, data);
    return index >= 0 && dlg_select(window, id, index);
}

bool add_entry(dlg_window_t* window, int id, const char* text, uint32_t data)
{
    return dlg_entry_add(window, id, text, data) >= 0;
}

bool has_kind(const dlg_window_t* window, int id, dlg_control_kind_t wanted)
{
    dlg_control_kind_t kind;
    // The order matters: kind has no value until dlg_control_kind succeeds.
    return dlg_control_kind(window, id, &kind) && kind == wanted;
}

}  // namespace

editor_dialog_t* editor_dialog_active(uint32_t level)
{
    return level < 2 ? active_dialogs[level] : nullptr;
}

bool editor_dialog_last_changed_target()
{
    return last_changed_target;
}

void editor_dialog_set_last_changed_target(bool is_changed)
{
    last_changed_target = is_changed;
}

int32_t editor_dialog_t::do_modal()
{
    if (active_dialogs[0] && active_dialogs[1]) {
        error("[edit] dialog %u cannot open: two dialogs are open already", get_template_id());
        return EDITOR_DIALOG_FAILED;
    }
    // A dialog opened from inside another one gets level 1.
    level = active_dialogs[0] ? 1 : 0;
    active_dialogs[level] = this;
    // An object that is run again must not report the change of its earlier run.
    is_target_changed = false;
    // Blocks until dlg_end. The init message arrives during this call, so the slot above has to be
    // filled first.
    const intptr_t result = dlg_run_modal(static_cast<int>(get_template_id()), level == 0 ? level_0_proc : level_1_proc,
                                          nullptr);
    active_dialogs[level] = nullptr;
    hwnd = nullptr;  // the window ended with the run
    // A dialog refused above never gets here, so the value of the one before it stays.
    last_changed_target = is_target_changed;
    return static_cast<int32_t>(result);
}

intptr_t editor_dialog_procedure(dlg_window_t* window, unsigned message, uintptr_t wparam, intptr_t lparam,
                                 uint32_t level)
{
    // COMMAND and HSCROLL reach the switch only because their codes lie between these two.
    if (message < DLG_MSG_INIT || message > DLG_MSG_VSCROLL) return 0;
    editor_dialog_t* dialog = editor_dialog_active(level);
    if (!dialog) return 0;
    // For a command the low 16 bits are the control's id and the next 16 the notification:
    // 0x0001040F is id 1039 with code 1.
    const unsigned low = static_cast<unsigned>(wparam & 0xFFFFu);
    const unsigned high = static_cast<unsigned>((wparam >> 16) & 0xFFFFu);
    switch (message) {
    case DLG_MSG_INIT:
        // Set before the handler runs, since the helpers that fill the controls use it.
        dialog->hwnd = window;
        dialog->on_init_dialog();
        return 1;
    case DLG_MSG_COMMAND: {
        const int id = static_cast<int>(low);
        if (high == DLG_SEL_CHANGE) dialog->on_select_change(id);
        else if (high == DLG_SEL_END) dialog->on_select_end(id);
        else if (high == DLG_EN_CHANGE) dialog->on_edit_change(id);
        // From here the id alone decides, whatever the notification code was.
        switch (id) {
        case 1:
        case 890:
        case 891:
            dialog->hwnd = window;
            // The values are read before dlg_end closes the window. The three ids store alike and
            // differ in the result that do_modal returns.
            dialog->on_store();
            dlg_end(window, id == 1 ? EDITOR_DIALOG_CONFIRMED : id == 890 ? EDITOR_DIALOG_DEFAULTS
                                                                          : EDITOR_DIALOG_EDIT_SIGNS);
            return 0;
        // Cancelling skips on_store, so the controls are not read back.
        case 2: dlg_end(window, EDITOR_DIALOG_CANCELLED); return 0;
        default: break;
        }
        // The upper bounds are exclusive: 1069 goes to on_button_a, 1070 to no handler.
        if (id >= 1050 && id < 1070) dialog->on_button_a(id);
        else if (id >= 1090 && id < 1110) dialog->on_button_b(id);
        else if (id >= 1130 && id < 1140) dialog->on_button_c(id);
        return 0;
    }
    case DLG_MSG_HSCROLL: dialog->on_hscroll(low, high, lparam); return 0;
    case DLG_MSG_VSCROLL: dialog->on_vscroll(low, high, lparam); return 0;
    default: return 0;
    }
}

bool editor_dialog_t::enable_control(int id, bool is_on)
{
    return dlg_enable(hwnd, id, is_on);
}

bool editor_dialog_t::set_control_text(int id, const char* text)
{
    return dlg_set_text(hwnd, id, text);
}

bool editor_dialog_t::set_text(int id, const char* text)
{
    return dlg_set_text(hwnd, id, text);
}

bool editor_dialog_t::set_int(int id, int32_t value)
{
    // The longest value, -2147483648, takes 11 characters and the terminator.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    return dlg_set_text(hwnd, id, text);
}

bool editor_dialog_t::set_float(int id, float value)
{
    char text[64];
    // Five decimals, so 1.5 becomes 1.50000. The largest float has 39 digits before the point and
    // still fits.
    snprintf(text, sizeof text, "%#.5f", static_cast<double>(value));
    return dlg_set_text(hwnd, id, text);
}

bool editor_dialog_t::get_int(int id, int32_t* out)
{
    int64_t v = 0;
    if (!parse_whole(dlg_text(hwnd, id), true, INT32_MIN, INT32_MAX, &v)) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

bool editor_dialog_t::get_int16(int id, int16_t* out)
{
    int64_t v = 0;
    // 40000 is refused here, not wrapped to a negative number.
    if (!parse_whole(dlg_text(hwnd, id), true, INT16_MIN, INT16_MAX, &v)) return false;
    *out = static_cast<int16_t>(v);
    return true;
}

bool editor_dialog_t::get_uint(int id, uint32_t* out)
{
    int64_t v = 0;
    // Refuses -1; a caller that shows its bits as signed has to try get_int first.
    if (!parse_whole(dlg_text(hwnd, id), false, 0, UINT32_MAX, &v)) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

bool editor_dialog_t::get_float(int id, float* out)
{
    const char* full = dlg_text(hwnd, id);
    if (!full) return false;
    char text[FLOAT_TEXT_MAX + 1];
    const size_t n = strnlen(full, FLOAT_TEXT_MAX);
    memcpy(text, full, n);
    text[n] = '\0';
    const char* start = text;
    while (is_blank(*start)) ++start;
    if (*start == '\0') return false;
    char* end = nullptr;
    const double v = strtod(start, &end);
    // No number at the start. Unlike the whole-number fields, this one takes what strtod takes, so
    // 1e3 reads as 1000.
    if (end == start) return false;
    while (is_blank(*end)) ++end;
    if (*end != '\0') return false;
    const float f = static_cast<float>(v);
    // strtod also accepts inf and nan, which are refused here. 1e39 is finite as a double but not
    // as a float, so the narrowed value is tested too.
    if (!std::isfinite(v) || !std::isfinite(f)) return false;
    *out = f;
    return true;
}

bool editor_dialog_t::set_check(int id, bool is_on)
{
    return dlg_set_check(hwnd, id, is_on);
}

bool editor_dialog_t::get_check(int id)
{
    return dlg_is_checked(hwnd, id);
}

bool editor_dialog_t::combo_clear(int id)
{
    // Lists and combo boxes share the entry functions, so the kind test is what keeps a combo call
    // from changing a list.
    return has_kind(hwnd, id, DLG_COMBO) && dlg_entries_clear(hwnd, id);
}

bool editor_dialog_t::combo_add(int id, const char* text, uint32_t data)
{
    return has_kind(hwnd, id, DLG_COMBO) && add_entry(hwnd, id, text, data);
}

bool editor_dialog_t::combo_select_data(int id, uint32_t data)
{
    return has_kind(hwnd, id, DLG_COMBO) && select_data(hwnd, id, data);
}

// Keeps the low 8 bits, so entries read this way need data up to 255; 258 would come out as 2.
bool editor_dialog_t::combo_get_data(int id, uint8_t* out)
{
    uint32_t data = 0;
    if (!has_kind(hwnd, id, DLG_COMBO) || !get_selected_data(hwnd, id, &data)) return false;
    *out = static_cast<uint8_t>(data);
    return true;
}

bool editor_dialog_t::combo_get_data(int id, uint16_t* out)
{
    uint32_t data = 0;
    if (!has_kind(hwnd, id, DLG_COMBO) || !get_selected_data(hwnd, id, &data)) return false;
    *out = static_cast<uint16_t>(data);
    return true;
}

bool editor_dialog_t::combo_get_data(int id, uint32_t* out)
{
    uint32_t data = 0;
    if (!has_kind(hwnd, id, DLG_COMBO) || !get_selected_data(hwnd, id, &data)) return false;
    *out = data;
    return true;
}

bool editor_dialog_t::list_clear(int id)
{
    return has_kind(hwnd, id, DLG_LIST) && dlg_entries_clear(hwnd, id);
}

bool editor_dialog_t::list_add(int id, const char* text, uint32_t data)
{
    return has_kind(hwnd, id, DLG_LIST) && add_entry(hwnd, id, text, data);
}

bool editor_dialog_t::list_select_data(int id, uint32_t data)
{
    return has_kind(hwnd, id, DLG_LIST) && select_data(hwnd, id, data);
}

bool editor_dialog_t::list_get_data(int id, uint32_t* out)
{
    uint32_t data = 0;
    if (!has_kind(hwnd, id, DLG_LIST) || !get_selected_data(hwnd, id, &data)) return false;
    *out = data;
    return true;
}

bool editor_dialog_t::fill_distance_types(int id)
{
    static const char* const names[] = {"Default", "Close", "Middle", "Far", "Farest"};
    if (!has_kind(hwnd, id, DLG_COMBO)) return false;
    // Each entry's data is its index, from 0 for Default to 4 for Farest, so the order of the
    // names fixes the stored numbers.
    for (uint32_t i = 0; i < 5; ++i) combo_add(id, names[i], i);
    return true;
}

}  // namespace zelvo
