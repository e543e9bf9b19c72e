// The game's one message box ("ui.handler.msgbox").
//
// The game process inserts the box's window at start-up and fills and shows it through
// game_proc_t::show_message_box (ui_msgbox_box.h); callers never wait, they poll the result
// each frame until its open bit clears. The box shows a caption (view 100), a text (view
// 110) and one of three button sets: OK (10) and Cancel (30), Close (20) alone, Yes (10)
// and No (30). A button, or Enter on the focused one, ends it with the answer bit of that
// button (2 OK or Yes, 4 Cancel or No, 8 Close) and hides the window; Left and Right move
// the focus between the two buttons of a pair. Escape does not close the box. The last
// answer stays readable until the box is shown again.
//
// Texts go into the views' "value" member (the common text's and common button's text).
// A view that is missing is skipped.
#pragma once

#include <cstdint>

#include "game/ui/ui_msgbox_box.h"
#include "zxshared/ui/ui_handler.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The views of "/ui/dialog/msgbox.esc".
inline constexpr int UI_MSGBOX_CAPTION_VIEW = 100;
inline constexpr int UI_MSGBOX_TEXT_VIEW = 110;
inline constexpr int UI_MSGBOX_FIRST_BUTTON = 10;   // OK or Yes
inline constexpr int UI_MSGBOX_SINGLE_BUTTON = 20;  // Close
inline constexpr int UI_MSGBOX_SECOND_BUTTON = 30;  // Cancel or No

// Created by the entity class registry when the box's window is inserted; attached to it
// and destroyed with it.
class ui_handler_msgbox_t : public ui_handler_t, public ui_msgbox_box_t {
public:
    ui_handler_msgbox_t();
    ~ui_handler_msgbox_t() override;

    // The caption and the text into views 100 and 110; the button set's texts, shown and
    // hidden buttons (any other set leaves the buttons alone and focuses none); the focus
    // on Close, or on the first button when default_button is UI_MSGBOX_ANSWER_YES, else
    // on the second.
    void setup(const char* caption, const char* text, int buttons, int default_button) override;
    uint32_t get_result() const override { return result; }

    // The buttons end the box; Enter ends it with the focused button, Left and Right move
    // the focus. True for Enter only.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The buttons keep the focus when the pointer leaves them.
    void on_wcreate() override;
    // Empties the host's key-code queue, shows the normal pointer; the box is open and the
    // button that setup chose has the focus.
    void on_wshow() override;
    // The open bit cleared; the answer stays.
    void on_whide() override;

    // The registered class name.
    virtual const char* get_class_name() const;

    uint32_t result = 0;

private:
    // Ends the box with the answer: result becomes it and the window is hidden.
    void answer(uint32_t bits);

    int focus_id_ = -1;  // the button setup chose for the focus, or -1
};

}  // namespace zelvo

#pragma GCC visibility pop
