// What the game process asks of the message box's handler ("ui.handler.msgbox").
//
// The game has one in-game message box, a window whose handler shows a caption, a text
// and one of three button sets, and keeps which button ended it. Callers never wait: they
// show the box through game_proc_t::show_message_box and poll
// game_proc_t::message_box_result each frame until the open bit clears. The process
// reaches the handler through this interface only: four values in, a result out.
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The button sets of setup.
inline constexpr int UI_MSGBOX_OK_CANCEL = 1;
inline constexpr int UI_MSGBOX_CLOSE = 2;
inline constexpr int UI_MSGBOX_YES_NO = 3;

// The bits of the result.
inline constexpr uint32_t UI_MSGBOX_OPEN = 0x1;        // the box is shown
inline constexpr uint32_t UI_MSGBOX_ANSWER_YES = 0x2;  // ended with OK or Yes
inline constexpr uint32_t UI_MSGBOX_ANSWER_NO = 0x4;   // ended with Cancel or No
inline constexpr uint32_t UI_MSGBOX_ANSWER_CLOSE = 0x8;

class ui_msgbox_box_t {
public:
    virtual ~ui_msgbox_box_t() = default;

    // Fills the box: the caption, the text, the button set (UI_MSGBOX_OK_CANCEL ...) and
    // the answer bit of the button that takes the focus.
    virtual void setup(const char* caption, const char* text, int buttons, int default_button) = 0;
    // The result bits: UI_MSGBOX_OPEN while shown, then the answer of the button that
    // ended it, kept until the box is shown again.
    virtual uint32_t get_result() const = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop
