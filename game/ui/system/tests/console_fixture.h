// The console's and the bug report's tests' world: the UI harness with a message history
// of the test's own in place of the host's, and the game's console, mini console and bug
// report windows of the sample data.
//
// The recorded history is a list of (text, log type), newest first, that the module's
// table answers instead of the host's message history while the fixture lives, so that
// the messages the test itself logs never reach the log view.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "game/ui/system/ui_comp_logview.h"
#include "game/ui/system/ui_handler_system_bugreport.h"
#include "game/ui/system/ui_handler_system_console.h"
#include "game/ui/testing/ui_harness.h"

#pragma GCC visibility push(hidden)

namespace zelvo {

struct recorded_message_t {
    std::string text;
    int type;  // message_t::type_t
};

// The module's table answers the recorded history (console_world::history) instead of the
// host's; the screen tests, which derive from ui_screen_harness, use it too.
void install_recorded_history();

class console_world : public ui_harness {
public:
    // The history the log views read, newest first.
    static std::vector<recorded_message_t> history;

protected:
    void SetUp() override;
    void TearDown() override;

    // count messages "message <i>" (i from 1, the oldest, to count, the newest) with the
    // types 0, 1, 2, 3 in turn, oldest first.
    static void record_messages(int count);

    // Inserts the console window as the game process does (hidden), then shows it and
    // runs one frame; null when it cannot be had.
    c_item_t* open_console();
    ui_handler_system_console_t* console_handler() const;
    ui_comp_logview_t* log_view() const;
    // The mini console window, or null.
    static c_item_t* minicon();
    // Whether the window is in the UI's visible list.
    static bool is_visible(c_item_t* window);

    // The bug report window, inserted hidden as the game controller does.
    c_item_t* insert_bugreport();
    ui_handler_system_bugreport_t* bugreport_handler() const;

    c_item_t* console_ = nullptr;
    c_item_t* bugreport_ = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop
