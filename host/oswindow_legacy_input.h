// Input events from window messages, for when no input device is chosen.
//
// While the input is active and no input device feeds it, the window procedure hands
// every key and mouse message here and gets one input event per message
// (inputbase/inp_event.h): a key press with its code, repeat flag and the
// characters it types; a key release; a mouse move as a movement since the tracked cursor
// position (which then follows the cursor) while the mouse reports deltas, else as a
// position; a button (0 left, 1 right, 2 middle); a wheel turn. Every event carries the
// modifier state read at the last key message.
#pragma once

#include "host/oswindow_input.h"
#include "platform/os/os_window.h"
#include "zxshared/host_api/oswindow_record.h"

namespace zelvo {

// The cursor position the procedure tracks, in client pixels.
struct oswindow_cursor_t {
    int x = 0;
    int y = 0;
};

class oswindow_legacy_input_t {
public:
    // Whether the message is a key or mouse message.
    static bool is_input_message(const os_message_t& message);

    // Takes one key or mouse message: reads the modifier state at a key message, then,
    // when the input is bound, active and without a device, sends its event. window is
    // the record whose client area positions are scaled to (may be null); cursor is the
    // tracked position.
    void handle(const os_message_t& message, oswindow_input_t* input, const oswindow_t* window,
                oswindow_cursor_t* cursor);

private:
    void read_modifiers();
    bool make_event(const os_message_t& message, bool reports_delta, const oswindow_t* window,
                    oswindow_cursor_t* cursor, inp_event_t* event) const;

    uint8_t modifiers_ = 0;  // INP_MOD_ bits, read at the last key message
};

}  // namespace zelvo
