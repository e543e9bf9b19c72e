/*
 * Keeps a list screen's current row, highlight and scroll bar in step, and turns settings into
 * console variable texts and back. The shared state is row: clicks, slider changes and pointer
 * moves reach handle, which changes it and moves the highlight, while an arrow key only presses a
 * button whose later click comes back through handle. A leaf calls use_rows before on_wcreate,
 * because the scroll bar's range is taken from the row count there. Showing and hiding a screen
 * also drives the background window and the main menu.
 */
#include "game/ui/menus/ui_options_submenu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "game/engine_api.h"
#include "game/management/menu_ctrl_unit.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_slider.h"
#include "game/ui/components/ui_held_view.h"
#include "game/ui/menus/ui_handler_menu_mouse.h"
#include "game/ui/menus/ui_menu_game.h"
#include "zxshared/console/cvar.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_rect_ops.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// The background window: bottommost, unfocusable, the game's impulses left on.
constexpr unsigned BACKGROUND_FLAGS = UI_WINDOW_NO_INPUT_LOCK | UI_WINDOW_BOTTOMMOST | UI_WINDOW_NO_FOCUS;
// Ample for both formats: "%d" gives at most 11 characters (-2147483648) and "%g" of a float about
// a dozen, so snprintf does not cut a number short.
constexpr unsigned NUMBER_TEXT_SIZE = 128;

// Null when the engine table has no cvar_get or the lookup finds nothing, so each caller tests the
// result before using it.
cvar_t* variable(const char* name)
{
    return engine_api_table.cvar_get ? engine_api_table.cvar_get(name) : nullptr;
}

}  // namespace

void ui_options_show_conventions(const char* activate_label)
{
    mouse_menu_label = activate_label;
    mouse_menu_label_changed = true;
    if (menu_ctrl_u* menu = ui_menu_controller()) menu->set_menu_visible(false);
}

void ui_options_hide_conventions()
{
    mouse_menu_label = "@@ui_continue@@";
    mouse_menu_label_changed = true;
    engine_api_table.process_store_cfg(string(UI_OPTIONS_CONFIG_FILE));
    if (menu_ctrl_u* menu = ui_menu_controller()) menu->set_menu_visible(true);
}

const char* ui_option_get_text(const char* name)
{
    const cvar_t* v = variable(name);
    return v ? v->get_string() : "";
}

int ui_option_get_int(const char* name)
{
    const cvar_t* v = variable(name);
    // Base 0 lets the text choose its base: "0x10" reads as 16, "010" as 8. Reading stops at the
    // first character that does not fit, so "1.7" gives 1 and "on" gives 0.
    return v ? static_cast<int>(std::strtol(v->get_string(), nullptr, 0)) : 0;
}

float ui_option_get_float(const char* name)
{
    const cvar_t* v = variable(name);
    return v ? static_cast<float>(std::strtod(v->get_string(), nullptr)) : 0.0f;
}

bool ui_option_set_text(const char* name, const char* text)
{
    cvar_t* v = variable(name);
    return v && v->set(text);
}

bool ui_option_set_int(const char* name, int value)
{
    char text[NUMBER_TEXT_SIZE];
    std::snprintf(text, sizeof text, "%d", value);
    return ui_option_set_text(name, text);
}

bool ui_option_set_float(const char* name, float value)
{
    char text[NUMBER_TEXT_SIZE];
    // Six significant digits hide the float's rounding, so 0.1f is stored as "0.1", but larger
    // values lose digits: 1234567 becomes "1.23457e+06".
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return ui_option_set_text(name, text);
}

bool ui_option_set_default(const char* name)
{
    cvar_t* v = variable(name);
    return v && v->set_default();
}

ui_options_submenu_t::ui_options_submenu_t() = default;

ui_options_submenu_t::~ui_options_submenu_t() = default;

// Keeps the pointer and does not copy the ids, so the array must outlive the screen's use of it.
// The current row is left as it is.
void ui_options_submenu_t::use_rows(const int32_t* ids, uint32_t count, float dx, float dy)
{
    row_ids = ids;
    row_count = count;
    highlight_id = UI_OPTIONS_HIGHLIGHT;
    highlight_dx = dx;
    highlight_dy = dy;
    up_id = UI_OPTIONS_UP;
    down_id = UI_OPTIONS_DOWN;
    scrollbar_id = UI_OPTIONS_SCROLLBAR;
}

bool ui_options_submenu_t::in_game()
{
    return ui_game_controller() != nullptr;
}

void ui_options_submenu_t::move_highlight(unsigned r)
{
    if (r >= row_count || !row_ids) return;
    ui_held_window_t window(window_item());
    ui_held_view_t row_view(window.get(), row_ids[r]);
    ui_held_view_t highlight(window.get(), highlight_id);
    if (!row_view || !highlight) return;
    // The smaller edge is the row's left or top even if the rectangle is stored with its edges
    // swapped. A row at (100, 200) with offset (-5, -3) puts the highlight at (95, 197).
    const ui_rect_t& c = row_view->coords;
    highlight->move_to(std::min(c.left, c.right) + highlight_dx, std::min(c.top, c.bottom) + highlight_dy);
}

void ui_options_submenu_t::set_scrollbar()
{
    if (scrollbar_id == -1) return;
    ui_held_window_t window(window_item());
    ui_held_view_t bar(window.get(), scrollbar_id);
    if (auto* slider = dynamic_cast<ui_comp_slider_t*>(bar.get())) slider->set_value(static_cast<int>(row), false);
}

void ui_options_submenu_t::set_view_text(int id, const char* text)
{
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), id);
    view.set_member("value", text);
}

void ui_options_submenu_t::set_slider(int id, int min, int max, int value)
{
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), id);
    auto* slider = dynamic_cast<ui_comp_slider_t*>(view.get());
    if (!slider) return;
    slider->min = min;
    slider->max = max;
    slider->set_value(value, false);
}

int ui_options_submenu_t::slider_value(int id, int fallback)
{
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), id);
    auto* slider = dynamic_cast<ui_comp_slider_t*>(view.get());
    return slider ? slider->get_value() : fallback;
}

// With three rows, stepping down goes 0, 1, 2 and then stays at 2. The test for zero rows comes
// first because row_count - 1 is unsigned and would wrap to a huge limit. row_changed is not
// called here, so a leaf that must react to steps overrides this method.
void ui_options_submenu_t::step_row(bool up)
{
    if (up && row > 0) {
        --row;
        move_highlight(row);
    } else if (!up && row_count != 0 && row < row_count - 1) {
        ++row;
        move_highlight(row);
    }
    set_scrollbar();
}

void ui_options_submenu_t::row_changed() {}

void ui_options_submenu_t::row_left(int) {}

void ui_options_submenu_t::row_right(int row_id)
{
    focus_view(row_id);
}

int ui_options_submenu_t::row_at(float x, float y)
{
    if (!row_ids) return -1;
    ui_held_window_t window(window_item());
    for (unsigned r = 0; r < row_count; ++r) {
        ui_held_view_t row_view(window.get(), row_ids[r]);
        if (row_view && ui_rect_contains(row_view->coords, x, y)) return static_cast<int>(r);
    }
    return -1;
}

bool ui_options_submenu_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_menu_handler_t::handle(source, type, param);
    switch (static_cast<int>(type)) {
    case UI_ACTION_ACTIVATED: {
        if (!source) return false;
        const int id = static_cast<int>(source->id);
        // An unset button id is -1, so the second test keeps a view whose own id is -1 from being
        // taken for the button.
        if (id == up_id && up_id != -1) {
            step_row(true);
        } else if (id == down_id && down_id != -1) {
            step_row(false);
        } else if (id == scrollbar_id && scrollbar_id != -1) {
            const int v = slider_value(scrollbar_id, static_cast<int>(row));
            // The sign is tested before the cast, since -1 would turn into a huge unsigned index.
            // With five rows, values 0 to 4 are accepted and 7 is ignored. A missing slider falls
            // back to the current row and so changes nothing.
            if (v >= 0 && static_cast<unsigned>(v) < row_count && static_cast<unsigned>(v) != row) {
                row = static_cast<unsigned>(v);
                move_highlight(row);
            }
        }
        return false;
    }
    case UI_ACTION_KEY_PRESSED:
        // Keys are dropped while a button press is still pending, and the row check guards the
        // row_ids[row] reads below.
        if (!param || pressed_id != -1 || !row_ids || row >= row_count) return false;
        switch (param->key.code) {
        // The row does not change yet; it does when the button's activation arrives in the case
        // above.
        case UI_KEY_UP: press_button(up_id, false); break;
        case UI_KEY_DOWN: press_button(down_id, false); break;
        case UI_KEY_LEFT: row_left(row_ids[row]); break;
        case UI_KEY_RIGHT: row_right(row_ids[row]); break;
        default: break;
        }
        return false;
    case UI_ACTION_MOUSE_MOVED: {
        if (!param) return false;
        const int r = row_at(param->mouse.x, param->mouse.y);
        // Moving within the current row or off the rows ends here, so row_changed runs only when
        // the row really changes, and by then row already holds the new index.
        if (r < 0 || static_cast<unsigned>(r) == row) return false;
        row = static_cast<unsigned>(r);
        move_highlight(row);
        set_scrollbar();
        row_changed();
        return false;
    }
    default: return false;
    }
}

void ui_options_submenu_t::on_wcreate()
{
    ui_menu_handler_t::on_wcreate();
    background.set(ui_winsert("bcg", "bcg", BACKGROUND_FLAGS, "/ui/background.esc", true));
    // The highest value is the last index, so five rows give 0 to 4; an empty list gives 0 to 0
    // rather than -1.
    if (scrollbar_id != -1)
        set_slider(scrollbar_id, 0, row_count ? static_cast<int>(row_count) - 1 : 0, static_cast<int>(row));
}

void ui_options_submenu_t::on_wdestroy()
{
    if (c_item_t* window = background.get()) ui_wremove(window);
    ui_menu_handler_t::on_wdestroy();
    row = 0;
}

void ui_options_submenu_t::on_wshow()
{
    if (c_item_t* window = background.get()) ui_wshow(window, 0);
    ui_menu_handler_t::on_wshow();
    if (menu_ctrl_u* menu = ui_menu_controller()) menu->set_menu_visible(false);
}

void ui_options_submenu_t::on_whide()
{
    if (c_item_t* window = background.get()) ui_whide(window);
    ui_handler_t::on_whide();
    if (menu_ctrl_u* menu = ui_menu_controller()) menu->set_menu_visible(true);
}

// Does the window hiding of on_whide itself, so a leaf calls this in its place and not in
// addition. Unlike on_whide it also restores the mouse menu label and stores the variables; the
// main menu comes back through ui_options_hide_conventions.
void ui_options_submenu_t::hide_screen()
{
    if (c_item_t* window = background.get()) ui_whide(window);
    ui_handler_t::on_whide();
    ui_options_hide_conventions();
}

}  // namespace zelvo
