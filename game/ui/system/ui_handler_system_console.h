// The console window: the host's log, a command line and the mini console beside it.
//
// The game process inserts the console window ("system_02", "console", from
// CONSOLE_WINDOW_SCRIPT) at start-up unless "g_console" begins with "0"; the key binding
// "ui t console:system_02" shows and hides it. Its handler ("ui.handler.system.console")
// runs the command line's text on the game's queue 1 when the line is confirmed, pages the
// log view with Page Up and Page Down (2 messages a step, 5 with Shift, the whole history
// with Control; held, a step at once and then every CONSOLE_REPEAT_TIME seconds) and puts
// the version line into view 99 when the window is created.
//
// The mini console ("system_03", "minicon", from MINICON_WINDOW_SCRIPT) is a small
// topmost log view that no key reaches. It is inserted with the console window and kept
// on screen while the console is hidden, when "g_minicon" does not begin with "0"; showing
// the console hides it.
//
// The views of the console window, by id: 1 the command line (a history line), 2 the log
// view, 99 the version text. A view that is missing is skipped.
#pragma once

#include <cstdint>

#include "zxshared/ui/ui_handler.h"

namespace zelvo {
class ui_window_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The console and mini console windows: class, name, flags and script of each.
inline constexpr const char* CONSOLE_WINDOW_CLASS = "system_02";
inline constexpr const char* CONSOLE_WINDOW_NAME = "console";
inline constexpr unsigned CONSOLE_WINDOW_FLAGS = 9;  // modal, topmost
inline constexpr const char* CONSOLE_WINDOW_SCRIPT = "/system/console/console.esc";
inline constexpr const char* MINICON_WINDOW_CLASS = "system_03";
inline constexpr const char* MINICON_WINDOW_NAME = "minicon";
inline constexpr unsigned MINICON_WINDOW_FLAGS = 44;  // topmost, never focused, impulses kept on
inline constexpr const char* MINICON_WINDOW_SCRIPT = "/system/console/minicon.esc";
// Seconds between two steps of a held Page Up or Page Down.
inline constexpr float CONSOLE_REPEAT_TIME = 0.05f;
// The version line of view 99, formatted with the game's version and revision.
inline constexpr const char* CONSOLE_VERSION_FORMAT = "<align hstyle=right>ver. %s (%s)</align>";

// Created by the entity class registry when the console window is inserted; attached to
// it and destroyed with it.
class ui_handler_system_console_t : public ui_handler_t {
public:
    // No key held.
    ui_handler_system_console_t();
    ~ui_handler_system_console_t() override;

    // While a paging key is held, a step at once and then one every CONSOLE_REPEAT_TIME.
    void handler() override;
    // The confirmed command line queued for queue 1; Page Up and Page Down of the window
    // itself (true); the rest to ui_handler_t.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The version line into view 99; the mini console inserted, and shown when "g_minicon"
    // allows.
    void on_wcreate() override;
    // The mini console hidden, the log view back at the newest message, the command line
    // focused.
    void on_wshow() override;
    // The mini console shown when "g_minicon" allows.
    void on_whide() override;

    float repeat_timer = 0.0f;  // seconds to the next step
    int32_t scroll_step = 0;    // messages a step; positive goes back in time
    bool is_repeating = false;  // a paging key is held

private:
    // The log view's offset moved by delta, from the newest message or from where it is.
    void move_log(ui_window_t* window, int32_t delta, bool from_newest);
};

// Whether "g_minicon" lets the mini console show: it does not begin with "0".
bool minicon_allowed();
// The mini console window, inserted when it does not exist yet; null when it cannot be had.
c_item_t* minicon_window();
// Shows the mini console (inserting it first when needed) unless it is visible already.
void minicon_show();

}  // namespace zelvo

#pragma GCC visibility pop
