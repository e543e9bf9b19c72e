// Message boxes: a modal box with a text, a caption and one or two buttons.
//
// Headless (os_window.h) nothing is shown: the caption and the text are logged as
// "[sys] message box '<caption>': <text>" and the box answers with its first button. While
// a box is shown the application keeps the focus that the box takes from its windows.
// Texts are Latin-1.
#pragma once

namespace zelvo {

enum os_message_box_style_t {
    OS_MESSAGE_BOX_ERROR,        // error icon, OK
    OS_MESSAGE_BOX_QUESTION,     // question, Yes and No
    OS_MESSAGE_BOX_EXCLAMATION,  // warning icon, OK
};

// The button that closed a box.
enum os_message_box_answer_t {
    OS_ANSWER_OK = 1,
    OS_ANSWER_YES = 6,
    OS_ANSWER_NO = 7,
};

// Shows the box until the user answers; returns the answer. Closing the box without a
// button (Escape, the frame) answers No for a question and OK otherwise. A box that
// cannot be shown is logged as a headless one, with the reason, and answers its first
// button.
int os_message_box(const char* text, const char* caption, os_message_box_style_t style);

}  // namespace zelvo
