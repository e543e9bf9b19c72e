/*
 * Shows 26 driving actions in a window of rows and lets the player bind a trigger to either of two
 * columns. The action being edited is never stored: it follows from scroll and row, so code that
 * changes either must redraw what depends on it. Choosing a cell sets waiting_for_key; from then
 * on handle keeps events from the rest of the page until waiting_code and assign accept one or
 * Escape comes. Bindings live in the engine's trigger table, which refresh_bindings reads back
 * into the cells. The per-frame handler pulses the current cell and waits for the answer to the
 * defaults question.
 */
#include "game/ui/menus/ui_handler_menu_options_controls_kbd.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/engine_api.h"
#include "game/game_bindings.h"
#include "game/game_proc.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_slider.h"
#include "game/ui/components/ui_held_view.h"
#include "game/ui/menus/ui_handler_menu_options_controls_joy.h"
#include "game/ui/menus/ui_options_controls.h"
#include "game/ui/ui_msgbox_box.h"
#include "zxshared/host_api/inp_record.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_rect_ops.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

// The order here is the order on the page, and scroll counts in it. An entry with a command is
// bound by that command and its impulse of -1 must not reach the engine; the others are bound by
// impulse.
const kbd_action_t kbd_actions[KBD_ACTION_COUNT] = {
    {"@@o_im_left@@", 102, nullptr},          {"@@o_im_right@@", 103, nullptr},
    {"@@o_im_throttle@@", 100, nullptr},      {"@@o_im_back_reverse@@", 101, nullptr},
    {"@@o_im_use@@", 106, nullptr},           {"@@o_im_gear_up@@", 150, nullptr},
    {"@@o_im_gear_down@@", 151, nullptr},     {"@@o_im_lights@@", 152, nullptr},
    {"@@o_im_camera_cycle@@", 142, nullptr},  {"@@o_im_world_map@@", 160, nullptr},
    {"@@o_im_screenshot@@", -1, "screenshot"}, {"@@o_im_attach@@", 155, nullptr},
    {"@@o_im_jakebrake@@", 126, nullptr},     {"@@o_im_cruise_ctrl@@", 157, nullptr},
    {"@@o_im_engine@@", 158, nullptr},        {"@@o_im_wipers@@", 166, nullptr},
    {"@@o_im_lblinker@@", 153, nullptr},      {"@@o_im_rblinker@@", 154, nullptr},
    {"@@o_im_4wflasher@@", 164, nullptr},     {"@@o_im_horn@@", 163, nullptr},
    {"@@o_im_handbrake@@", 125, nullptr},     {"@@o_im_insidecam@@", 130, nullptr},
    {"@@o_im_freecam@@", 131, nullptr},       {"@@o_im_bumpercam@@", 132, nullptr},
    {"@@o_im_topcam@@", 133, nullptr},        {"@@o_im_tvcam@@", 134, nullptr},
};

// Indexed by row. The first two are the page row and the active controllers; the other ten show
// actions and stay in place while the actions scroll through them.
const int32_t kbd_row_view_ids[KBD_ROW_COUNT] = {80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190};

namespace {

// The steering impulses, which a joystick takes over.
constexpr int32_t IMPULSE_STEER_LEFT = 102;
constexpr int32_t IMPULSE_STEER_RIGHT = 103;
// The highlight's place at a row's corner: row 0, the others.
constexpr float HIGHLIGHT_DX = -15.0f;
constexpr float HIGHLIGHT_DY_FIRST = -10.0f;
constexpr float HIGHLIGHT_DY = -14.0f;
// A cell's text, read and written whole.
constexpr unsigned CELL_TEXT_SIZE = 129;
constexpr const char COLOR_TAG[] = "<color value=";
// Less one for the terminating zero that sizeof counts.
constexpr size_t COLOR_TAG_LENGTH = sizeof COLOR_TAG - 1;
// Binding ids of the two columns.
constexpr int PRIMARY_SLOT = 1;
constexpr int SECONDARY_SLOT = 2;

std::string cell_text(const char* trigger_name)
{
    char text[CELL_TEXT_SIZE];
    // snprintf cuts a long name to 128 characters, which is also the most tint_cell can read back.
    std::snprintf(text, sizeof text, UI_KBD_CELL_FORMAT, trigger_name);
    return text;
}

inp_impulse_t* impulse_of(const kbd_action_t& action)
{
    // Meant for entries without a command: an impulse of -1 would turn into a huge unsigned code,
    // so callers test the command first.
    return engine_api_table._inp_get_impulse_code(static_cast<unsigned>(action.impulse));
}

// The index of the lowest set bit below limit, or -1.
int lowest_bit(uint32_t mask, unsigned limit)
{
    if (mask == 0) return -1;
    // A mask of 6 (binary 110) gives 1. A mask of 256 gives bit 8, which with a limit of 5 is
    // answered with -1.
    const int bit = std::countr_zero(mask);
    return static_cast<unsigned>(bit) < limit ? bit : -1;
}

}  // namespace

ui_handler_menu_options_controls_kbd_t::ui_handler_menu_options_controls_kbd_t()
{
    use_rows(kbd_row_view_ids, KBD_ROW_COUNT, HIGHLIGHT_DX, HIGHLIGHT_DY_FIRST);
}

ui_handler_menu_options_controls_kbd_t::~ui_handler_menu_options_controls_kbd_t() = default;

const char* ui_handler_menu_options_controls_kbd_t::get_class_name() const
{
    return "ui.handler.menu.options.controls.kbd";
}

bool ui_handler_menu_options_controls_kbd_t::is_from_own_window(const ui_view_t* source) const
{
    return source && window_item() && source->own_item == window_item();
}

// With scroll 3 and row 4 the action is 3 + 4 - 2 = 5, the gear-up entry. The two top rows give
// -1, which callers use to tell them from action rows.
int ui_handler_menu_options_controls_kbd_t::current_action() const
{
    if (row < KBD_FIRST_ACTION_ROW || row >= KBD_ROW_COUNT) return -1;
    const unsigned action = scroll + row - KBD_FIRST_ACTION_ROW;
    return action < KBD_ACTION_COUNT ? static_cast<int>(action) : -1;
}

bool ui_handler_menu_options_controls_kbd_t::is_locked(unsigned action)
{
    if (action >= KBD_ACTION_COUNT) return false;
    const int32_t impulse = kbd_actions[action].impulse;
    // Locked while i_joystick1 names a joystick, 0 or above: the two steering entries can then be
    // neither chosen nor assigned here.
    return ui_option_get_int("i_joystick1") >= 0 && (impulse == IMPULSE_STEER_LEFT || impulse == IMPULSE_STEER_RIGHT);
}

// One step of a walk over the triggers bound to an action: pass null to begin and the last result
// to go on, until null comes back.
inp_trigger_t* ui_handler_menu_options_controls_kbd_t::next_bound_trigger(unsigned action, inp_trigger_t* after)
{
    if (action >= KBD_ACTION_COUNT) return nullptr;
    const kbd_action_t& a = kbd_actions[action];
    // The command is tested first, so the impulse lookup is not made for a command entry.
    if (a.command) return engine_api_table._inp_search_trigger_command(a.command, after);
    return engine_api_table._inp_search_trigger_impulse(impulse_of(a), after);
}

void ui_handler_menu_options_controls_kbd_t::place_highlight()
{
    highlight_dy = row == 0 ? HIGHLIGHT_DY_FIRST : HIGHLIGHT_DY;
    move_highlight(row);
}

void ui_handler_menu_options_controls_kbd_t::set_scroll_position()
{
    ui_held_window_t window(window_item());
    // The view is held while its slider is used, and a scrollbar that is absent or of another type
    // is passed over.
    ui_held_view_t bar(window.get(), UI_OPTIONS_SCROLLBAR);
    // The position counts both parts, so row 11 with scroll 16 is 27, the end of the bar.
    if (auto* slider = dynamic_cast<ui_comp_slider_t*>(bar.get()))
        slider->set_value(row == 0 ? 0 : static_cast<int>(scroll + row), false);
}

void ui_handler_menu_options_controls_kbd_t::refresh_bindings()
{
    for (unsigned i = 0; i < KBD_ACTION_ROWS; ++i) {
        const int id = UI_KBD_FIRST_ACTION_ROW + 10 * static_cast<int>(i);
        const unsigned action = scroll + i;
        if (action >= KBD_ACTION_COUNT) break;
        set_view_text(id + UI_KBD_LABEL, kbd_actions[action].label);
        std::string primary = UI_KBD_CELL_NONE;
        std::string secondary = UI_KBD_CELL_NONE;
        const bool locked = is_locked(action);
        // Goes through the whole list of bound triggers, as the two slots may come in any order; a
        // trigger with another binding id is not shown.
        for (inp_trigger_t* t = next_bound_trigger(action, nullptr); t; t = next_bound_trigger(action, t)) {
            if (t->binding_id == PRIMARY_SLOT) primary = cell_text(t->name);
            if (t->binding_id == SECONDARY_SLOT) secondary = cell_text(t->name);
            if (locked) primary = secondary = UI_KBD_CELL_LOCKED;
        }
        set_view_text(id + UI_KBD_PRIMARY, primary.c_str());
        set_view_text(id + UI_KBD_SECONDARY, secondary.c_str());
    }
}

void ui_handler_menu_options_controls_kbd_t::refresh_controllers_label()
{
    set_view_text(UI_KBD_CONTROLLERS_LABEL, ui_controls_active_label().c_str());
}

void ui_handler_menu_options_controls_kbd_t::refresh_hint()
{
    const char* hint = "";
    // Waiting comes first, because it overrides whatever the row would say. A locked action falls
    // through to the empty hint.
    if (waiting_for_key)
        hint = "@@ui_press_key@@";
    else if (row == 0)
        hint = "@@ui_enter_to_defaults@@";
    else if (row == 1)
        hint = "@@ui_select_active_controllers@@";
    else if (const int action = current_action(); action >= 0 && !is_locked(static_cast<unsigned>(action)))
        hint = "@@ui_enter_to_assign@@";
    set_view_text(UI_OPTIONS_HINT, hint);
}

// Sets the opacity of the current cell, so a caller about to change row or primary_column first
// calls it with 1; otherwise the old cell would keep the faded level of the last frame.
void ui_handler_menu_options_controls_kbd_t::tint_cell(float level)
{
    if (current_action() < 0) return;
    const int id = kbd_row_view_ids[row] + (primary_column ? UI_KBD_PRIMARY : UI_KBD_SECONDARY);
    ui_held_window_t window(window_item());
    ui_held_view_t cell(window.get(), id);
    if (!cell) return;
    char text[CELL_TEXT_SIZE] = {};
    cell->get_value("value", 0, text, sizeof text);
    // Only the colour tag's first two digits are the alpha; any other text stays as it is.
    if (std::strncmp(text, COLOR_TAG, COLOR_TAG_LENGTH) != 0 || std::strlen(text) < COLOR_TAG_LENGTH + 2) return;
    // A level of 0.5 gives 127, written as 7f; the clamp keeps the result at two digits for a
    // level outside 0 to 1.
    const int alpha = std::clamp(static_cast<int>(level * 255.0f), 0, 255);
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", alpha);
    // This runs each frame, so the view is not written when the digits are the same.
    if (text[COLOR_TAG_LENGTH] == digits[0] && text[COLOR_TAG_LENGTH + 1] == digits[1]) return;
    text[COLOR_TAG_LENGTH] = digits[0];
    text[COLOR_TAG_LENGTH + 1] = digits[1];
    cell.set_member("value", text);
}

// False means the code was not taken, and handle then goes on waiting for another.
bool ui_handler_menu_options_controls_kbd_t::assign(unsigned code)
{
    const int action = current_action();
    if (action < 0) return false;
    inp_trigger_t* trigger = engine_api_table._inp_get_trigger_code(code);
    // A code past the table, or a trigger without a name, could be neither shown nor stored.
    if (!trigger || trigger->name[0] == '\0') return false;
    const kbd_action_t& a = kbd_actions[action];
    const int slot = primary_column ? PRIMARY_SLOT : SECONDARY_SLOT;
    // First clears the column, so that the old key does not stay bound beside the new one.
    // Triggers of the other column are passed over, and the walk goes on from t even after t has
    // lost its binding.
    for (inp_trigger_t* t = next_bound_trigger(static_cast<unsigned>(action), nullptr); t;
         t = next_bound_trigger(static_cast<unsigned>(action), t)) {
        if (t->binding_id != slot) continue;
        if (a.command)
            engine_api_table._inp_bind_command(t, nullptr, false, 0);
        else
            engine_api_table._inp_bind_impulse(t, nullptr, 0);
    }
    // The slot goes in as the binding id, by which refresh_bindings later finds the column.
    if (a.command)
        engine_api_table._inp_bind_command(trigger, a.command, false, slot);
    else
        engine_api_table._inp_bind_impulse(trigger, impulse_of(a), slot);
    return true;
}

void ui_handler_menu_options_controls_kbd_t::step_row(bool up)
{
    if (!up) {
        if (row < KBD_ROW_COUNT - 1) {
            // Done before the row changes, since tint_cell works on the current row.
            tint_cell(1.0f);
            ++row;
            place_highlight();
        } else if (row + scroll <= KBD_ACTION_COUNT) {
            ++scroll;
            refresh_bindings();
        }
    } else if (row > 0) {
        // The highlight goes up until it reaches the first action row; there the list scrolls back
        // to 0 before the two top rows can be reached.
        if (scroll == 0 || row != KBD_FIRST_ACTION_ROW) {
            tint_cell(1.0f);
            --row;
            place_highlight();
        } else {
            --scroll;
            refresh_bindings();
        }
    }
    set_scroll_position();
}

void ui_handler_menu_options_controls_kbd_t::scroll_to(int position)
{
    tint_cell(1.0f);
    // Positions 0 and 1 are the two top rows, and 2 to 27 are the actions 0 to 25.
    const int p = std::clamp(position, 0, KBD_LAST_POSITION);
    const uint32_t old_scroll = scroll;
    if (p < static_cast<int>(KBD_FIRST_ACTION_ROW)) {
        row = static_cast<uint32_t>(p);
        scroll = 0;
    } else {
        // The rows that can show action p - 2 with scroll = p - row within 0 … 16; the
        // current row when it is one of them, else the nearest.
        const int lowest = std::max(static_cast<int>(KBD_FIRST_ACTION_ROW), p - static_cast<int>(KBD_MAX_SCROLL));
        const int highest = std::min(static_cast<int>(KBD_ROW_COUNT) - 1, p);
        // For position 20 with row 11 the range is 4 to 11, so the row stays and scroll becomes 9:
        // action 9 + 11 - 2 = 18. For position 27 the range is just 11, which gives scroll 16 and
        // the last action.
        row = static_cast<uint32_t>(std::clamp(static_cast<int>(row), lowest, highest));
        scroll = static_cast<uint32_t>(p) - row;
    }
    place_highlight();
    // The texts depend on scroll alone here, so a move within the same ten actions needs no
    // redraw.
    if (scroll != old_scroll) refresh_bindings();
    refresh_hint();
}

void ui_handler_menu_options_controls_kbd_t::step_active_joystick(bool up)
{
    ui_controls_step_active_joystick(up);
    // The steering cells depend on i_joystick1, so they are redrawn along with the label.
    refresh_bindings();
    refresh_controllers_label();
}

void ui_handler_menu_options_controls_kbd_t::open_joystick_page()
{
    // Without a joystick the keyboard page simply stays.
    if (!engine_api_table.inp_joy_get_count || engine_api_table.inp_joy_get_count() == 0) return;
    c_item_t* page = ui_wget("options", "controls_joy", false);
    if (!page) {
        error("There is no joystick page to open.");
        return;
    }
    {
        // The block ends the hold on the window and the handler's lock before the page is shown.
        ui_held_window_t window(page);
        if (!window.get()) return;
        c_item_lock_t handler_lock(window.get()->get_handler());
        // Set before the show, because the page fills its views from this index as it appears, and
        // leaving it by its previous button has left the index at -1.
        if (auto* joy = dynamic_cast<ui_handler_menu_options_controls_joy_t*>(ui_entity_of(handler_lock.get_data())))
            joy->joystick = 0;
    }
    ui_wshow(page, 0);
    if (c_item_t* own = window_item()) ui_whide(own);
}

void ui_handler_menu_options_controls_kbd_t::ask_defaults()
{
    game_proc_t* game = game_proc();
    if (game && game->show_message_box(" ", "@@ui_set_defaults@@", UI_MSGBOX_YES_NO, int(UI_MSGBOX_ANSWER_NO)))
        defaults_asked = true;
}

void ui_handler_menu_options_controls_kbd_t::activate_focused()
{
    ask_defaults();
}

void ui_handler_menu_options_controls_kbd_t::select_cell(bool primary)
{
    // The old column's cell is made opaque before primary_column changes which cell is meant.
    tint_cell(1.0f);
    primary_column = primary;
    const int action = current_action();
    // A press on a locked steering cell moves the column but does not wait for a key.
    waiting_for_key = action >= 0 && !is_locked(static_cast<unsigned>(action));
    refresh_hint();
}

// Turns an input event into one trigger code. False means the event carries none, and *code is
// then not to be used.
bool ui_handler_menu_options_controls_kbd_t::waiting_code(ui_action_type type, const ui_act_param_t* param,
                                                            unsigned* code)
{
    if (!param) return false;
    switch (static_cast<int>(type)) {
    // A key's code is used as its trigger code unchanged, unlike the buttons, which are offset
    // into their own ranges.
    case UI_ACTION_KEY_PRESSED: *code = param->key.code; return true;
    case UI_ACTION_MOUSE_PRESSED: {
        // With several buttons down at once the lowest one is taken; a press with no button inside
        // the range gives no code.
        const int bit = lowest_bit(param->mouse.buttons, INP_MOUSE_BUTTONS);
        if (bit < 0) return false;
        *code = INP_TRIGGER_MOUSE_BUTTON + static_cast<unsigned>(bit);
        return true;
    }
    case UI_ACTION_JOY_PRESSED: {
        const int bit = lowest_bit(param->buttons, INP_JS_BUTTON_TRIGGERS);
        if (bit < 0) return false;
        *code = INP_TRIGGER_JS_BUTTON + static_cast<unsigned>(bit);
        return true;
    }
    case UI_ACTION_JOY_DIRECTION: {
        bool found = false;
        // The loop does not stop at the first hit, so with directions 0 and 2 both set the code is
        // that of 2.
        for (unsigned i = 0; i < 4; ++i) {
            if (!param->directions[i]) continue;
            *code = INP_TRIGGER_JS_LEFT + i;
            found = true;
        }
        return found;
    }
    default: return false;
    }
}

bool ui_handler_menu_options_controls_kbd_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    if (waiting_for_key) {
        unsigned code = 0;
        // The order matters: Escape is tested before assign, so it ends the waiting and can never
        // be bound. When assign refuses the code, the page keeps waiting.
        if (waiting_code(type, param, &code) && (code == UI_KEY_ESCAPE || assign(code))) {
            waiting_for_key = false;
            refresh_hint();
            refresh_bindings();
        }
        // Events are used up while waiting, even those that give no code, so that a key meant for
        // a binding does not also move the row or leave the menu.
        return true;
    }

    const bool is_own_key = type == UI_ACTION_KEY_PRESSED && param && is_from_own_window(source);
    const bool is_enter = is_own_key && (param->key.code == UI_KEY_ENTER || param->key.code == UI_KEY_PAD_ENTER);
    // The menu base would take Enter for the defaults question on every row.
    if (!is_enter) ui_menu_handler_t::handle(source, type, param);

    switch (static_cast<int>(type)) {
    case UI_ACTION_ACTIVATED:
        if (!source) return false;
        switch (static_cast<int>(source->id)) {
        case UI_OPTIONS_UP:
            step_row(true);
            refresh_hint();
            break;
        case UI_OPTIONS_DOWN:
            step_row(false);
            refresh_hint();
            break;
        case UI_OPTIONS_SCROLLBAR: scroll_to(slider_value(UI_OPTIONS_SCROLLBAR, static_cast<int>(scroll + row))); break;
        case UI_KBD_PAGE_RIGHT: open_joystick_page(); break;
        case UI_KBD_CONTROLLERS_PREVIOUS: step_active_joystick(false); break;
        case UI_KBD_CONTROLLERS_NEXT: step_active_joystick(true); break;
        default: break;
        }
        return false;
    case UI_ACTION_KEY_PRESSED:
        // The page's own keys do nothing while pressed_id is not -1.
        if (!is_own_key || pressed_id != -1) return false;
        switch (param->key.code) {
        case UI_KEY_ENTER:
        case UI_KEY_PAD_ENTER:
            // On the two top rows Enter asks about the defaults; on an action row it starts the
            // waiting, unless the action is locked.
            if (current_action() < 0) {
                waiting_for_key = false;
                ask_defaults();
            } else {
                waiting_for_key = !is_locked(static_cast<unsigned>(current_action()));
            }
            refresh_hint();
            return true;
        case UI_KEY_UP: press_button(UI_OPTIONS_UP, false); return true;
        case UI_KEY_DOWN: press_button(UI_OPTIONS_DOWN, false); return true;
        case UI_KEY_LEFT:
        case UI_KEY_RIGHT: {
            const bool left = param->key.code == UI_KEY_LEFT;
            if (row == 0) {
                press_button(left ? UI_KBD_PAGE_LEFT : UI_KBD_PAGE_RIGHT, true);
            } else if (row == 1) {
                press_button(left ? UI_KBD_CONTROLLERS_PREVIOUS : UI_KBD_CONTROLLERS_NEXT, true);
            } else {
                // Left and right choose the column and do not start the waiting. The cell being
                // left is made opaque first.
                tint_cell(1.0f);
                primary_column = left;
            }
            return true;
        }
        default: return false;
        }
    case UI_ACTION_MOUSE_PRESSED: {
        // The press decides the column alone; the row is the one already current, normally set by
        // the pointer moving over it.
        if (!source || row < KBD_FIRST_ACTION_ROW) return false;
        const int id = static_cast<int>(source->id);
        for (unsigned r = KBD_FIRST_ACTION_ROW; r < KBD_ROW_COUNT; ++r) {
            if (id == kbd_row_view_ids[r] + UI_KBD_PRIMARY || id == kbd_row_view_ids[r] + UI_KBD_SECONDARY) {
                select_cell(id == kbd_row_view_ids[r] + UI_KBD_PRIMARY);
                break;
            }
        }
        return false;
    }
    case UI_ACTION_MOUSE_MOVED: {
        if (!param) return false;
        ui_held_window_t window(window_item());
        for (unsigned r = 0; r < KBD_ROW_COUNT; ++r) {
            ui_held_view_t row_view(window.get(), kbd_row_view_ids[r]);
            if (!row_view || !ui_rect_contains(row_view->coords, param->mouse.x, param->mouse.y)) continue;
            // Movement inside the current row is ignored, so the highlight, scrollbar and hint are
            // not set again for each small move.
            if (r != row) {
                tint_cell(1.0f);
                row = r;
                place_highlight();
                set_scroll_position();
                refresh_hint();
            }
            break;
        }
        return false;
    }
    default: return false;
    }
}

void ui_handler_menu_options_controls_kbd_t::handler()
{
    ui_options_submenu_t::handler();
    // Gives the selected cell the current pulse level, after the base has had its frame.
    tint_cell(pulse);
    if (!defaults_asked) return;
    const game_proc_t* game = game_proc();
    const uint32_t result = game ? game->message_box_result() : 0;
    // Still open: defaults_asked stays set and the next frame looks again.
    if (result & UI_MSGBOX_OPEN) return;
    if (result & UI_MSGBOX_ANSWER_YES) {
        // Without the built-in bindings there is nothing to restore from, so the error is reported
        // and the question still ends.
        if (def_pool_t* driving = game_driving_bindings())
            engine_api_table._inp_restore_bindings(driving, nullptr, nullptr);
        else
            error("The built-in driving bindings are not loaded; the bindings stay as they are.");
        refresh_bindings();
        refresh_hint();
    }
    defaults_asked = false;
}

void ui_handler_menu_options_controls_kbd_t::on_wshow()
{
    ui_options_show_conventions("@@ui_defaults@@");
    ui_options_submenu_t::on_wshow();
    // Both are reset before the calls below, which read them; position 1 on the scrollbar is
    // scroll 0 plus row 1.
    scroll = 0;
    row = 1;
    place_highlight();
    set_slider(UI_OPTIONS_SCROLLBAR, 0, KBD_LAST_POSITION, 1);
    refresh_controllers_label();
    refresh_bindings();
    refresh_hint();
}

void ui_handler_menu_options_controls_kbd_t::on_whide()
{
    // Bindings go into the engine as soon as they are assigned; leaving the page, also for the
    // joystick page, is what saves them.
    game_bindings_save();
    hide_screen();
}

}  // namespace zelvo
