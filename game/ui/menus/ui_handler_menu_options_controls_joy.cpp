/*
 * Edits the joystick variables through twelve rows, with the current row, the shown joystick and
 * two waiting states as its shared state. Events reach handle, which changes a variable, redraws
 * the views where needed and then calls ui_controls_changed. Two actions finish later, in the
 * per-frame handler: start_capture notes where the axes stand and handler looks for one that has
 * moved, and activate_focused opens a question whose answer handler picks up. The row in force
 * when a capture ends decides which variable gets the axis.
 */
#include "game/ui/menus/ui_handler_menu_options_controls_joy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/engine_api.h"
#include "game/game_bindings.h"
#include "game/game_proc.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_slider.h"
#include "game/ui/components/ui_held_view.h"
#include "game/ui/menus/ui_options_controls.h"
#include "game/ui/ui_msgbox_box.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_rect_ops.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

// The row field is an index into this table, not a view id: row 4 is the view 300. The scrollbar
// uses the same index as its position.
const int32_t joy_row_ids[JOY_ROW_COUNT] = {80, 90, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};

namespace {

// The rows of a setting in 0 … 1 and their variables.
struct setting_row_t {
    int32_t row_id;
    const char* variable;
};
// Rows 100, 500, 700 and 900 are left out because they hold a switch and three axis numbers, which
// the steps of 0.1 and the 0 to 100 sliders do not fit.
const setting_row_t SETTING_ROWS[] = {
    {200, "g_joy_ff_gain"},         {300, "g_joy_axis_steer_sens"},  {400, "g_steering_func_param"},
    {600, "g_joy_axis_steer_dz"},   {800, "g_joy_axis_throttle_dz"}, {1000, "g_joy_axis_brake_dz"},
};
const int32_t AXIS_ROWS[] = {UI_JOY_STEER_ROW, UI_JOY_THROTTLE_ROW, UI_JOY_BRAKE_ROW};

// What the defaults put back.
const char* const PAGE_VARIABLES[] = {
    "g_joy_axis_ff",       "g_joy_ff_gain",          "g_joy_axis_steer_sens", "g_steering_func_param",
    "g_joy_axis_steer",    "g_joy_axis_steer_dz",    "g_joy_axis_throttle",   "g_joy_axis_throttle_dz",
    "g_joy_axis_brake",    "g_joy_axis_brake_dz",    "g_joy_axis_combine",
};

constexpr const char* COMBINE_VARIABLE = "g_joy_axis_combine";
constexpr const char* FEEDBACK_VARIABLE = "g_joy_axis_ff";
constexpr const char* NO_AXIS_TEXT = "<color value=FF0000FF>@@ui_no_axis@@";
constexpr int AXIS_NAME_SIZE = 256;
constexpr float HIGHLIGHT_DX = -15.0f;
// The rows before this index, 80 and 90, have neither a value view at id + 30 nor the usual pair
// of buttons, so keys and focus treat them apart.
constexpr unsigned FIRST_SETTING_ROW = 2;

// A host that does not provide cvar_get counts as having no such variable.
bool is_registered(const char* name)
{
    return engine_api_table.cvar_get && engine_api_table.cvar_get(name);
}

}  // namespace

ui_handler_menu_options_controls_joy_t::ui_handler_menu_options_controls_joy_t()
{
    use_rows(joy_row_ids, JOY_ROW_COUNT, HIGHLIGHT_DX, 0.0f);
}

ui_handler_menu_options_controls_joy_t::~ui_handler_menu_options_controls_joy_t() = default;

const char* ui_handler_menu_options_controls_joy_t::get_class_name() const
{
    return "ui.handler.menu.options.controls.joy";
}

bool ui_handler_menu_options_controls_joy_t::is_from_own_window(const ui_view_t* source) const
{
    // The window_item test keeps a view without an owner from matching a page without a window, as
    // two nulls would compare equal.
    return source && window_item() && source->own_item == window_item();
}

const char* ui_handler_menu_options_controls_joy_t::axis_variable(int row_id)
{
    // Also serves as the test for an axis row: callers pass -1 or any view id less an offset and
    // take null as "not an axis row".
    switch (row_id) {
    case UI_JOY_STEER_ROW: return "g_joy_axis_steer";
    case UI_JOY_THROTTLE_ROW: return "g_joy_axis_throttle";
    case UI_JOY_BRAKE_ROW: return "g_joy_axis_brake";
    default: return nullptr;
    }
}

const inp_trigger_t* ui_handler_menu_options_controls_joy_t::joystick_record() const
{
    // The index is checked before it is added to the base code, since a joystick of -1 would
    // otherwise give the code just before the joystick range.
    if (joystick < 0 || joystick >= static_cast<int>(INP_MAX_JOYSTICKS) || !engine_api_table._inp_get_trigger_code)
        return nullptr;
    return engine_api_table._inp_get_trigger_code(INP_TRIGGER_JOYSTICK + static_cast<unsigned>(joystick));
}

std::string ui_handler_menu_options_controls_joy_t::axis_text(int axis) const
{
    // The variables start at 16, which names no axis either.
    if (joystick < 0 || axis < 0 || axis >= static_cast<int>(INP_JOYSTICK_AXES)) return NO_AXIS_TEXT;
    // Zero-filled so that a host without the name function yields an empty text and not stray
    // bytes.
    char name[AXIS_NAME_SIZE] = {};
    // The host expects the joystick's trigger code here, not its plain index.
    if (engine_api_table.inp_joy_get_axis_name)
        engine_api_table.inp_joy_get_axis_name(static_cast<int>(INP_TRIGGER_JOYSTICK) + joystick, axis, name,
                                               AXIS_NAME_SIZE);
    // Ends the text even if the host has filled the whole buffer.
    name[AXIS_NAME_SIZE - 1] = '\0';
    return name;
}

void ui_handler_menu_options_controls_joy_t::place_highlight()
{
    // The offset depends on the row, so it is set before the highlight is moved.
    highlight_dy = row == 0 ? -10.0f : row == 1 ? -14.0f : 6.0f;
    move_highlight(row);
}

void ui_handler_menu_options_controls_joy_t::refresh_joystick_views()
{
    std::string title = lcl_translate("@@ui_joy_config@@", nullptr, 0);
    const std::string name = ui_controls_joystick_name(joystick);
    // The search goes on behind the inserted name, so a device name that itself contains the mark
    // cannot keep the loop running for ever. The 5 is the length of the mark.
    for (size_t at = title.find("$JOY$"); at != std::string::npos; at = title.find("$JOY$", at + name.size()))
        title.replace(at, 5, name);
    set_view_text(UI_JOY_NAME, title.c_str());
    for (const setting_row_t& r : SETTING_ROWS)
        set_slider(r.row_id + UI_OPTIONS_VALUE, 0, 100, static_cast<int>(ui_option_get_float(r.variable) * 100.0f));
    for (int32_t row_id : AXIS_ROWS) {
        const char* variable = axis_variable(row_id);
        // The view keeps the text it had when the variable is not registered.
        if (!is_registered(variable)) continue;
        set_view_text(row_id + UI_OPTIONS_VALUE, axis_text(ui_option_get_int(variable)).c_str());
    }
    set_view_text(UI_JOY_FEEDBACK_TEXT, ui_option_get_int(FEEDBACK_VARIABLE) != 0 ? "@@ui_on@@" : "@@ui_off@@");
}

void ui_handler_menu_options_controls_joy_t::refresh_controllers_label()
{
    set_view_text(UI_JOY_CONTROLLERS_LABEL, ui_controls_active_label().c_str());
}

void ui_handler_menu_options_controls_joy_t::refresh_hint()
{
    // A row past the table becomes -1, which axis_variable answers with null, so the hint is then
    // empty unless a capture is running.
    const int32_t row_id = row < JOY_ROW_COUNT ? joy_row_ids[row] : -1;
    const char* hint = "";
    if (capturing_axis) {
        hint = row_id == UI_JOY_THROTTLE_ROW ? "@@mm_movejoydesired_acc@@"
               : row_id == UI_JOY_BRAKE_ROW  ? "@@mm_movejoydesired_brake@@"
                                             : "@@mm_movejoydesired_steer@@";
    } else if (axis_variable(row_id)) {
        hint = "@@ui_select_axis@@";
    }
    set_view_text(UI_OPTIONS_HINT, hint);
}

void ui_handler_menu_options_controls_joy_t::step_setting(const char* variable, bool up)
{
    // A value of 0.95 stepped up gives 1.05 and is stored as 1; the clamp also brings a value that
    // was set outside 0 to 1 back into it.
    float v = ui_option_get_float(variable) + (up ? 0.1f : -0.1f);
    if (v > 1.0f)
        v = 1.0f;
    else if (v < 0.0f)
        v = 0.0f;
    ui_option_set_float(variable, v);
    refresh_joystick_views();
    ui_controls_changed();
}

void ui_handler_menu_options_controls_joy_t::slider_setting(const char* variable, int slider_value)
{
    // No redraw here, unlike step_setting: the value came from the slider, which already shows it.
    // Position 45 stores 0.45.
    ui_option_set_float(variable, static_cast<float>(slider_value) * 0.01f);
    ui_controls_changed();
}

void ui_handler_menu_options_controls_joy_t::switch_setting(const char* variable, bool on)
{
    ui_option_set_text(variable, on ? "1" : "0");
    refresh_joystick_views();
    ui_controls_changed();
}

void ui_handler_menu_options_controls_joy_t::update_combine()
{
    // With both pedals on axis 2 this writes 1; with the brake on 2 and the accelerator on 3 it
    // writes 0. switch_setting then also redraws and reports the change.
    switch_setting(COMBINE_VARIABLE, ui_option_get_int("g_joy_axis_brake") == ui_option_get_int("g_joy_axis_throttle"));
}

void ui_handler_menu_options_controls_joy_t::start_capture()
{
    const inp_trigger_t* record = joystick_record();
    if (!record) return;
    // The positions are copied because the record is read again each frame and compared with them.
    // Starting again during a capture takes new positions.
    std::copy(record->axes, record->axes + INP_JOYSTICK_AXES, axis_snapshot);
    capturing_axis = true;
    refresh_hint();
}

void ui_handler_menu_options_controls_joy_t::end_capture(int axis)
{
    const int32_t row_id = row < JOY_ROW_COUNT ? joy_row_ids[row] : -1;
    // A current row that is not an axis row stores nothing, but the capture still ends below.
    if (const char* variable = axis_variable(row_id)) {
        ui_option_set_int(variable, axis);
        // Steering takes no part in the comparison, and choosing no axis skips it, as two rows
        // both on 7 would otherwise count as sharing an axis.
        if (row_id != UI_JOY_STEER_ROW && axis != JOY_NO_AXIS) update_combine();
    }
    refresh_joystick_views();
    ui_controls_changed();
    // The flag is cleared before the hint is rebuilt, because refresh_hint chooses its text by it.
    capturing_axis = false;
    refresh_hint();
}

void ui_handler_menu_options_controls_joy_t::step_row(bool up)
{
    // Leaving the row drops the capture without storing anything, so the old axis stays.
    if (capturing_axis) {
        capturing_axis = false;
        refresh_hint();
    }
    // The ends do not wrap: up on row 0 and down on row 11 keep the row, while the highlight and
    // the scrollbar are still set again.
    if (up && row > 0)
        --row;
    else if (!up && row < JOY_ROW_COUNT - 1)
        ++row;
    place_highlight();
    if (row >= FIRST_SETTING_ROW) focus_view(joy_row_ids[row] + UI_OPTIONS_VALUE);
    focus_view(UI_OPTIONS_HIGHLIGHT);
    set_scrollbar();
}

void ui_handler_menu_options_controls_joy_t::step_joystick(bool up)
{
    if (!up) {
        --joystick;
    } else {
        const int count = engine_api_table.inp_joy_get_count ? engine_api_table.inp_joy_get_count() : 0;
        // The check comes before the increment: with two joysticks, next on index 1 finds 2 >= 2
        // and returns with nothing changed or reported.
        if (joystick + 1 >= count) return;
        ++joystick;
    }
    if (joystick < 0) {
        // Index -1 stands for the keyboard page and has no trigger record, so a capture could not
        // go on. The keyboard page sets the index back to 0 when it opens this page again.
        capturing_axis = false;
        if (c_item_t* keyboard = ui_wget("options", "controls_kbd", false)) {
            ui_wshow(keyboard, 0);
            if (c_item_t* own = window_item()) ui_whide(own);
        } else {
            error("There is no keyboard page to go back to.");
        }
    } else {
        refresh_joystick_views();
    }
    ui_controls_changed();
}

void ui_handler_menu_options_controls_joy_t::step_active_joystick(bool up)
{
    ui_controls_step_active_joystick(up);
    refresh_controllers_label();
}

void ui_handler_menu_options_controls_joy_t::activate_focused()
{
    game_proc_t* game = game_proc();
    // The question counts as asked when the box could be shown; otherwise handler would read an
    // answer that belongs to no question of this page.
    if (game && game->show_message_box(" ", "@@ui_set_defaults@@", UI_MSGBOX_YES_NO, int(UI_MSGBOX_ANSWER_NO)))
        defaults_asked = true;
}

// Calls the menu base directly and not ui_options_submenu_t::handle, because the page works out
// its own row navigation below.
bool ui_handler_menu_options_controls_joy_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    // Tested before the menu base runs, so that this Escape ends the capture and has no other
    // effect.
    if (capturing_axis && type == UI_ACTION_KEY_PRESSED && param && param->key.code == UI_KEY_ESCAPE) {
        end_capture(JOY_NO_AXIS);
        return true;
    }

    const bool is_own_key = type == UI_ACTION_KEY_PRESSED && param && is_from_own_window(source);
    const bool is_enter = is_own_key && (param->key.code == UI_KEY_ENTER || param->key.code == UI_KEY_PAD_ENTER);
    // The menu base would take Enter for the defaults question on every row.
    if (!is_enter) ui_menu_handler_t::handle(source, type, param);

    const int32_t row_id = row < JOY_ROW_COUNT ? joy_row_ids[row] : -1;
    switch (static_cast<int>(type)) {
    case UI_ACTION_ACTIVATED: {
        if (!source) return false;
        const int id = static_cast<int>(source->id);
        switch (id) {
        case UI_OPTIONS_UP:
        case UI_OPTIONS_DOWN:
            step_row(id == UI_OPTIONS_UP);
            refresh_hint();
            return false;
        case UI_OPTIONS_SCROLLBAR: {
            const int v = slider_value(UI_OPTIONS_SCROLLBAR, static_cast<int>(row));
            // The position is clamped to 0 to 11 so that it can index joy_row_ids.
            row = static_cast<uint32_t>(std::clamp(v, 0, static_cast<int>(JOY_ROW_COUNT) - 1));
            place_highlight();
            return false;
        }
        case UI_JOY_PREVIOUS:
        case UI_JOY_NEXT: step_joystick(id == UI_JOY_NEXT); return false;
        case UI_JOY_CONTROLLERS_PREVIOUS:
        case UI_JOY_CONTROLLERS_NEXT: step_active_joystick(id == UI_JOY_CONTROLLERS_NEXT); return false;
        case UI_JOY_FEEDBACK_ON:
        case UI_JOY_FEEDBACK_OFF: switch_setting(FEEDBACK_VARIABLE, id == UI_JOY_FEEDBACK_ON); return false;
        default: break;
        }
        // For row 300, id 310 steps down, 320 steps up and 330 is the slider. The buttons of row
        // 100 never get here, as the switch above returns for them.
        for (const setting_row_t& r : SETTING_ROWS) {
            if (id == r.row_id + UI_OPTIONS_LEFT || id == r.row_id + UI_OPTIONS_RIGHT)
                step_setting(r.variable, id == r.row_id + UI_OPTIONS_RIGHT);
            else if (id == r.row_id + UI_OPTIONS_VALUE)
                slider_setting(r.variable, slider_value(id, 0));
        }
        return false;
    }
    case UI_ACTION_KEY_PRESSED:
        // Keys from another window, and keys that arrive while pressed_id is not -1, are left
        // alone by the page's own table.
        if (!is_own_key || pressed_id != -1) return false;
        switch (param->key.code) {
        case UI_KEY_ENTER:
        case UI_KEY_PAD_ENTER:
            // Enter on a row without an axis is used up and does nothing.
            if (axis_variable(row_id)) start_capture();
            return true;
        case UI_KEY_UP: press_button(UI_OPTIONS_UP, false); return true;
        case UI_KEY_DOWN: press_button(UI_OPTIONS_DOWN, false); return true;
        case UI_KEY_LEFT:
        case UI_KEY_RIGHT: {
            const bool left = param->key.code == UI_KEY_LEFT;
            if (row < FIRST_SETTING_ROW) {
                // Gives 84 or 86 on the first row and 94 or 96 on the second; the other rows use
                // the offsets in the branch below.
                press_button(row_id + (left ? 4 : 6), true);
            } else {
                press_button(row_id + (left ? UI_OPTIONS_LEFT : UI_OPTIONS_RIGHT), false);
                focus_view(row_id + UI_OPTIONS_VALUE);
            }
            return true;
        }
        default: return false;
        }
    case UI_ACTION_MOUSE_PRESSED:
        // Taking the offset off the view id gives the row: 730 becomes 700, the accelerator. A
        // view that is no axis name gives null and starts nothing.
        if (source && axis_variable(static_cast<int>(source->id) - UI_OPTIONS_VALUE)) start_capture();
        return false;
    case UI_ACTION_MOUSE_MOVED: {
        if (!param) return false;
        ui_held_window_t window(window_item());
        for (unsigned r = 0; r < JOY_ROW_COUNT; ++r) {
            ui_held_view_t row_view(window.get(), joy_row_ids[r]);
            // A row whose view is absent is skipped; the first row under the pointer wins and ends
            // the search.
            if (!row_view || !ui_rect_contains(row_view->coords, param->mouse.x, param->mouse.y)) continue;
            row = r;
            place_highlight();
            set_scrollbar();
            refresh_hint();
            break;
        }
        return false;
    }
    default: return false;
    }
}

void ui_handler_menu_options_controls_joy_t::handler()
{
    ui_options_submenu_t::handler();
    if (capturing_axis) {
        const inp_trigger_t* record = joystick_record();
        if (!record) {
            // The joystick went away during the capture.
            capturing_axis = false;
            refresh_hint();
        } else {
            for (unsigned i = 0; i < INP_JOYSTICK_AXES; ++i) {
                // An axis noted at -1 is taken at -0.4, a move of 0.6, but not at -0.6. Measuring
                // from the noted place lets a pedal rest at the end of its travel without being
                // chosen.
                if (std::fabs(record->axes[i] - axis_snapshot[i]) > JOY_CAPTURE_DISTANCE) {
                    end_capture(static_cast<int>(i));
                    // The capture is over after the first match, so the lowest axis number wins
                    // when two have moved.
                    break;
                }
            }
        }
    }
    if (!defaults_asked) return;
    const game_proc_t* game = game_proc();
    // Without a game the result is 0, which is neither open nor yes, so the question is dropped as
    // if answered no.
    const uint32_t result = game ? game->message_box_result() : 0;
    // The flag stays set while the box is open, and the answer is looked for again in the next
    // frame.
    if (result & UI_MSGBOX_OPEN) return;
    if (result & UI_MSGBOX_ANSWER_YES) {
        for (const char* variable : PAGE_VARIABLES) ui_option_set_default(variable);
        refresh_joystick_views();
        ui_controls_changed();
    }
    defaults_asked = false;
}

void ui_handler_menu_options_controls_joy_t::on_wshow()
{
    ui_options_show_conventions("@@ui_defaults@@");
    ui_options_submenu_t::on_wshow();
    // Opens on the row of active controllers; the scrollbar position 1 below has to match it. The
    // joystick index is not touched here, so the page that opens this one sets it beforehand.
    row = 1;
    place_highlight();
    set_slider(UI_OPTIONS_SCROLLBAR, 0, static_cast<int>(JOY_ROW_COUNT) - 1, 1);
    refresh_joystick_views();
    refresh_controllers_label();
    refresh_hint();
}

void ui_handler_menu_options_controls_joy_t::on_whide()
{
    // Runs on any hide, so moving over to the keyboard page stores the changes too.
    game_bindings_save();
    hide_screen();
}

}  // namespace zelvo
