/*
 * Translates the window system's key and mouse messages into input events. A message passes
 * through handle, which refreshes the modifier bits, checks that the input front end wants events,
 * lets make_event fill in the type and the values, and adds the time and the modifiers before
 * sending. The tracked cursor belongs to the caller and is updated here in delta mode, so messages
 * must arrive in the order they happened.
 */
#include "host/oswindow_legacy_input.h"

#include <cstring>

namespace zelvo {

namespace {

// A code that is neither right nor middle counts as the left button.
int32_t button_of(int32_t os_button)
{
    switch (os_button) {
    case OS_MOUSE_RIGHT:
        return INP_BUTTON_RIGHT;
    case OS_MOUSE_MIDDLE:
        return INP_BUTTON_MIDDLE;
    default:
        return INP_BUTTON_LEFT;
    }
}

// The position scaled to -1..1, x rightwards and y upwards; 0 across a side of no size.
float scaled(int position, unsigned size, bool is_vertical)
{
    if (size == 0) return 0.0f;
    // At position 200 of 800 the unit is 0.5, which gives -0.5 across and 0.5 upwards, because the
    // window's y grows downwards.
    const float unit = 2.0f * static_cast<float>(position) / static_cast<float>(size);
    return is_vertical ? 1.0f - unit : unit - 1.0f;
}

}  // namespace

bool oswindow_legacy_input_t::is_input_message(const os_message_t& message)
{
    switch (message.type) {
    case OS_MSG_KEY_DOWN:
    case OS_MSG_KEY_UP:
    case OS_MSG_MOUSE_MOVE:
    case OS_MSG_BUTTON_DOWN:
    case OS_MSG_BUTTON_UP:
    case OS_MSG_WHEEL:
        return true;
    default:
        return false;
    }
}

void oswindow_legacy_input_t::read_modifiers()
{
    const unsigned held = os_keyboard_modifiers();
    // The bits are rebuilt from zero, so a modifier released since the last key message drops out.
    // The right Alt key sets no bit.
    modifiers_ = 0;
    if (held & (OS_MOD_LSHIFT | OS_MOD_RSHIFT)) modifiers_ |= INP_MOD_SHIFT;
    if (held & (OS_MOD_LCTRL | OS_MOD_RCTRL)) modifiers_ |= INP_MOD_CONTROL;
    if (held & OS_MOD_LALT) modifiers_ |= INP_MOD_LEFT_ALT;
}

// Fills in what depends on the message type and answers false when there is nothing to send.
// Fields it does not set keep the zeros that handle put there.
bool oswindow_legacy_input_t::make_event(const os_message_t& message, bool reports_delta, const oswindow_t* window,
                                         oswindow_cursor_t* cursor, inp_event_t* event) const
{
    switch (message.type) {
    case OS_MSG_KEY_DOWN:
        event->type = INP_EVENT_KEY_DOWN;
        event->a = message.code;
        std::memcpy(&event->b, message.chars, sizeof event->b);
        event->repeat = message.repeat ? 1 : 0;
        return true;
    case OS_MSG_KEY_UP:
        event->type = INP_EVENT_KEY_UP;
        event->a = message.code;
        return true;
    case OS_MSG_MOUSE_MOVE:
        if (reports_delta) {
            // With the cursor tracked at 100, 100 a message at 103, 98 gives dx 3 and dy 2: the
            // subtraction for y is reversed so that upwards is positive.
            const int dx = message.a - cursor->x;
            const int dy = cursor->y - message.b;
            cursor->x = message.a;
            cursor->y = message.b;
            // Once the tracked position has been moved along with a re-centred cursor, the message
            // for that jump comes out as 0, 0 and ends here instead of turning into a movement.
            if (dx == 0 && dy == 0) return false;
            event->type = INP_EVENT_MOTION;
            event->a = inp_event_field(static_cast<float>(dx));
            event->b = inp_event_field(static_cast<float>(dy));
        } else {
            event->type = INP_EVENT_CURSOR;
            event->a = message.a;
            event->b = message.b;
            // Without a window the size passed is 0, for which scaled answers 0.
            event->c = inp_event_field(scaled(message.a, window ? window->width : 0, false));
            event->d = inp_event_field(scaled(message.b, window ? window->height : 0, true));
        }
        return true;
    case OS_MSG_BUTTON_DOWN:
    case OS_MSG_BUTTON_UP:
        event->type = message.type == OS_MSG_BUTTON_DOWN ? INP_EVENT_BUTTON_DOWN : INP_EVENT_BUTTON_UP;
        event->a = button_of(message.a);
        return true;
    case OS_MSG_WHEEL:
        if (message.a == 0) return false;
        event->type = message.a > 0 ? INP_EVENT_WHEEL_UP : INP_EVENT_WHEEL_DOWN;
        event->a = message.a;
        return true;
    default:
        return false;
    }
}

void oswindow_legacy_input_t::handle(const os_message_t& message, oswindow_input_t* input, const oswindow_t* window,
                                     oswindow_cursor_t* cursor)
{
    // This comes before the checks below, so the modifiers stay current even while the input is
    // inactive or a device feeds it.
    if (message.type == OS_MSG_KEY_DOWN || message.type == OS_MSG_KEY_UP) read_modifiers();
    if (!input || !input->is_active() || input->is_device_chosen()) return;
    inp_event_t event = {};
    if (!make_event(message, input->mouse_reports_delta(), window, cursor, &event)) return;
    event.time_ms = message.time_ms;
    event.mods = modifiers_;
    input->event(event);
}

}  // namespace zelvo
