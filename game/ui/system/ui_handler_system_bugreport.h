// The bug report window: a tester's one-line remark, with the date and the camera's
// position, appended to BUGREPORT_FILE.
//
// The game controller inserts the window hidden when a game starts (GAME_BUGREPORT_* of
// game/management/game_ctrl_unit.h) and, on the impulse "bugreport", stores the active
// camera's position here (bugreport_window_set_position) and shows the window centred. While it is
// shown the game's updates are paused and the mouse pointer is visible. Its handler
// ("ui.handler.system.bugreport") writes the report when the send button (130) is
// pressed or Enter is released in the remark line (110), and hides the window; the cancel
// button (120) and Escape released at the window hide it without writing.
//
// A report is one line: " <remark> ; [<dd/mm/yyyy  hh:mm>] ;<x>;<y>;<z>\r\n", the
// coordinates in "%g" form and the date in local time. Earlier lines are never touched.
// When the file cannot be opened or written the error is logged and the window stays
// open with the remark, so that nothing typed is lost.
//
// The views of the window, by id: 100 the position (a common text), 110 the remark (an
// input line), 120 cancel and 130 send (buttons). A view that is missing is skipped.
#pragma once

#include <ctime>

#include "zxshared/ui/ui_handler.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The file the reports go to.
inline constexpr const char* BUGREPORT_FILE = "/home/bugs.txt";

// The clock of the report's date; std::time unless a test fixes it.
extern std::time_t (*bugreport_clock)();

// Created by the entity class registry when the window is inserted; attached to it and
// destroyed with it.
class ui_handler_system_bugreport_t : public ui_handler_t {
public:
    // At the origin until set_position.
    ui_handler_system_bugreport_t();
    ~ui_handler_system_bugreport_t() override;

    // Copies the three values of the position the next report states.
    void set_position(const vec3_t& p);

    // Send and Enter write the report and hide the window (it stays open when the report
    // cannot be written), cancel and Escape hide it; true for those, false for the rest.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The pointer shown, the game's updates paused, the position shown, the remark line
    // emptied and focused.
    void on_wshow() override;
    // The pointer hidden, the game's updates resumed.
    void on_whide() override;

    // Appends the report of remark to BUGREPORT_FILE; false, with the error logged, when
    // the file cannot be opened or written.
    bool write_report(const char* remark);

    vec3_t position;  // the camera's position when the window was shown

private:
    void hide();
};

// set_position of the window's handler, when the window holds a bug report handler;
// nothing otherwise (a null window included).
void bugreport_window_set_position(c_item_t* window, const vec3_t& p);

}  // namespace zelvo

#pragma GCC visibility pop
