/*
 * Runs console commands, scrolls the log view and swaps the console with its small companion
 * window. Key events in handle do not move the log themselves: they set scroll_step and
 * is_repeating, and the per-frame handler applies the step through move_log. The log view then
 * clamps the new offset when it lays out its page. Showing the console hides the companion and
 * returns the log to the newest message; hiding it brings the companion back if the variable
 * allows.
 */
#include "game/ui/system/ui_handler_system_console.h"

#include <cstdio>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_input.h"
#include "game/ui/components/ui_find_view.h"
#include "game/ui/system/ui_comp_logview.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// The views of the window.
enum : int {
    VIEW_COMMAND_LINE = 1,
    VIEW_LOG = 2,
    VIEW_VERSION = 99,
};

enum : uint16_t {
    KEY_PAGE_UP = 201,
    KEY_PAGE_DOWN = 209,
};

constexpr uint8_t MODIFIER_SHIFT = 0x03;
constexpr uint8_t MODIFIER_CONTROL = 0x30;
constexpr unsigned VERSION_LINE_SIZE = 256;

// Messages a step of Page Up with these modifiers; Page Down goes the other way.
int32_t step_of(uint8_t modifiers)
{
    // Control is tested first, so Control with Shift moves by the whole history. The masks accept
    // either of their two bits.
    if (modifiers & MODIFIER_CONTROL) return engine_api_table.message_history_count();
    if (modifiers & MODIFIER_SHIFT) return 5;
    return 2;
}

}  // namespace

bool minicon_allowed()
{
    // The first character alone decides: "0" and "0.5" forbid the window, "10" allows it.
    return g_minicon.get_string()[0] != '0';
}

c_item_t* minicon_window()
{
    // Looking the window up first keeps repeated calls from inserting a second one.
    if (c_item_t* window = ui_wget(MINICON_WINDOW_CLASS, MINICON_WINDOW_NAME, false)) return window;
    return ui_winsert(MINICON_WINDOW_CLASS, MINICON_WINDOW_NAME, MINICON_WINDOW_FLAGS, MINICON_WINDOW_SCRIPT, true);
}

void minicon_show()
{
    c_item_t* item = minicon_window();
    if (!item) return;
    bool is_visible = false;
    {
        // The hold covers just the visibility query and has ended by the time the window is shown.
        ui_hold_t hold(item);
        ui_view_t* window = hold.view();
        if (!window) return;
        is_visible = window->is_visible();
    }
    if (!is_visible) ui_wshow(item, 0);
}

ui_handler_system_console_t::ui_handler_system_console_t() = default;

ui_handler_system_console_t::~ui_handler_system_console_t() = default;

void ui_handler_system_console_t::move_log(ui_window_t* window, int32_t delta, bool from_newest)
{
    ui_hold_t hold(ui_find_view(window, VIEW_LOG, true));
    auto* log = dynamic_cast<ui_comp_logview_t*>(hold.view());
    if (!log) return;
    // The sum may leave the history's range: 0 with a step of -2 gives -2, which the view turns
    // back into 0 at its next layout.
    log->message_offset = (from_newest ? 0 : log->message_offset) + delta;
}

void ui_handler_system_console_t::handler()
{
    ui_handler_t::handler();
    repeat_timer -= float(engine_api_table.sys_get_lastdelta());
    if (!is_repeating || repeat_timer > 0.0f) return;
    ui_hold_t hold(window_item());
    move_log(hold.window(), scroll_step, false);
    // The timer is set, not added to, so a frame of 0.2 seconds makes one step and not four.
    repeat_timer = CONSOLE_REPEAT_TIME;
}

bool ui_handler_system_console_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    if (type == UI_ACTION_ACTIVATED && source && source->id == VIEW_COMMAND_LINE) {
        // There is no return in this branch, so the activation also reaches ui_handler_t::handle
        // below. A source of another type runs an empty command.
        const auto* line = dynamic_cast<const ui_comp_inputline_t*>(source);
        engine_api_table._cmd_execute(string(line ? line->get_text() : ""), GAME_QUEUE_ID);
    }
    const bool is_own = source && param && window_item() && source->own_item == window_item();
    const bool is_paging_key = is_own && (param->key.code == KEY_PAGE_UP || param->key.code == KEY_PAGE_DOWN);
    if (is_paging_key && type == UI_ACTION_KEY_RELEASED) {
        is_repeating = false;
        return true;
    }
    if (is_paging_key && type == UI_ACTION_KEY_PRESSED) {
        is_repeating = true;
        // A zero timer makes the first step due at the next handler call, without the repeat
        // delay.
        repeat_timer = 0.0f;
        scroll_step = step_of(param->key.modifiers);
        // Larger offsets lie further back, so Shift with Page Down gives -5 and moves towards the
        // newest message.
        if (param->key.code == KEY_PAGE_DOWN) scroll_step = -scroll_step;
        return true;
    }
    return ui_handler_t::handle(source, type, param);
}

void ui_handler_system_console_t::on_wcreate()
{
    ui_handler_t::on_wcreate();
    char version[VERSION_LINE_SIZE];
    std::snprintf(version, sizeof version, CONSOLE_VERSION_FORMAT, GAME_VERSION, GAME_REVISION);
    {
        ui_hold_t window(window_item());
        ui_hold_t text(ui_find_view(window.window(), VIEW_VERSION, true));
        if (entity_t* view = text.entity()) view->set_value("text", version);
    }
    // The small window is inserted even when it may not be shown yet.
    minicon_window();
    if (minicon_allowed()) minicon_show();
}

void ui_handler_system_console_t::on_wshow()
{
    ui_handler_t::on_wshow();
    // This lookup does not insert, so without a small window there is nothing to hide.
    if (c_item_t* minicon = ui_wget(MINICON_WINDOW_CLASS, MINICON_WINDOW_NAME, true)) ui_whide(minicon);
    ui_hold_t hold(window_item());
    ui_window_t* window = hold.window();
    if (!window) return;
    move_log(window, 0, true);
    if (c_item_t* line = ui_find_view(window, VIEW_COMMAND_LINE, true)) window->focus(line);
}

void ui_handler_system_console_t::on_whide()
{
    ui_handler_t::on_whide();
    // The variable is read again at each hiding, so a change made in the console takes effect when
    // it closes.
    if (minicon_allowed()) minicon_show();
}

}  // namespace zelvo
