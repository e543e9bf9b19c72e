/*
 * Puts a message history of the test's own in place of the host's and opens the console windows
 * over it. SetUp points two entries of the engine's function table at lookups into the static
 * list; a test fills that list, opens the console and reaches its handler and log view through the
 * window. TearDown removes the windows and empties the list before the base harness goes down.
 */
#include "console_fixture.h"

#include "game/engine_api.h"
#include "game/game_vars.h"
#include "game/management/game_ctrl_unit.h"
#include "host/host_log.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// The entries handed out: entry i is filled from the recorded history when it is asked for.
message_history_entry_t entries[MESSAGE_HISTORY_SIZE];

int recorded_count()
{
    return int(console_world::history.size());
}

// Null for an index outside the list or the entries array. The pointer leads into a shared slot,
// so a later request for the same index overwrites what an earlier caller still holds.
const message_history_entry_t* recorded_get(int i)
{
    const std::vector<recorded_message_t>& history = console_world::history;
    if (i < 0 || i >= int(history.size()) || i >= int(MESSAGE_HISTORY_SIZE)) return nullptr;
    entries[i].text.assign(history[size_t(i)].text.c_str());
    entries[i].type = message_t::type_t(history[size_t(i)].type);
    return &entries[i];
}

}  // namespace

std::vector<recorded_message_t> console_world::history;

void install_recorded_history()
{
    engine_api_table.message_history_count = recorded_count;
    engine_api_table.message_history_get = recorded_get;
}

void console_world::SetUp()
{
    ui_harness::SetUp();
    // When the base SetUp failed or skipped, the table and the variable stay untouched.
    if (HasFatalFailure() || IsSkipped()) return;
    history.clear();
    install_recorded_history();
    g_minicon.set("0");
}

void console_world::TearDown()
{
    remove(console_);
    remove(bugreport_);
    remove(minicon());
    console_ = bugreport_ = nullptr;
    g_minicon.set_default();
    history.clear();
    ui_harness::TearDown();
}

// Counts down so that the newest message lands at index 0: with count 6 the list starts with
// "message 6" of type (6 - 1) % 4 = 1 and ends with "message 1" of type 0.
void console_world::record_messages(int count)
{
    history.clear();
    for (int i = count; i >= 1; --i) history.push_back({"message " + std::to_string(i), (i - 1) % 4});
}

c_item_t* console_world::open_console()
{
    console_ = ui_winsert(CONSOLE_WINDOW_CLASS, CONSOLE_WINDOW_NAME, CONSOLE_WINDOW_FLAGS, CONSOLE_WINDOW_SCRIPT, true);
    if (!console_) return nullptr;
    show(console_);
    step();
    return console_;
}

ui_handler_system_console_t* console_world::console_handler() const
{
    ui_window_t* window = as<ui_window_t>(console_);
    return window ? dynamic_cast<ui_handler_system_console_t*>(as<ui_handler_t>(window->get_handler())) : nullptr;
}

ui_comp_logview_t* console_world::log_view() const
{
    return dynamic_cast<ui_comp_logview_t*>(as<ui_view_t>(view(console_, 2)));
}

c_item_t* console_world::minicon()
{
    return ui_wget(MINICON_WINDOW_CLASS, MINICON_WINDOW_NAME, false);
}

bool console_world::is_visible(c_item_t* window)
{
    return window && ui_proc() && ui_proc_t::has(ui_proc()->visible, window);
}

c_item_t* console_world::insert_bugreport()
{
    bugreport_ = ui_winsert(GAME_BUGREPORT_CLASS, GAME_BUGREPORT_NAME, GAME_BUGREPORT_FLAGS, GAME_BUGREPORT_SCRIPT, true);
    return bugreport_;
}

ui_handler_system_bugreport_t* console_world::bugreport_handler() const
{
    ui_window_t* window = as<ui_window_t>(bugreport_);
    return window ? dynamic_cast<ui_handler_system_bugreport_t*>(as<ui_handler_t>(window->get_handler())) : nullptr;
}

}  // namespace zelvo
