/*
 * Translates one input event into navigation control bits without changing it: the public callback
 * picks a translator by the event's kind, and 0 means that the event has no navigation meaning.
 */
#include "zxshared/ui/ui_event.h"

namespace zelvo {

namespace {

int key_controls(const ui_key_event_t& key)
{
    // Modifiers are settled first, so a held modifier blocks all keys but a pressed Tab with
    // shift; further modifiers beside shift do not matter there.
    if (key.modifiers) {
        const bool is_shift_tab = key.pressed && key.code == UI_KEY_TAB && (key.modifiers & UI_MODIFIER_SHIFT);
        return is_shift_tab ? UI_CONTROL_PREVIOUS : 0;
    }
    const bool is_enter = key.code == UI_KEY_ENTER || key.code == UI_KEY_PAD_ENTER;
    if (key.pressed) {
        if (key.code == UI_KEY_TAB) return UI_CONTROL_NEXT;
        return is_enter ? UI_CONTROL_ACTIVATE_PRESSED : 0;
    }
    // Only releases get this far, so arrows and Escape act once per stroke, however often a press
    // repeats.
    if (is_enter) return UI_CONTROL_ACTIVATE_RELEASED;
    switch (key.code) {
    case UI_KEY_LEFT: return UI_CONTROL_LEFT;
    case UI_KEY_RIGHT: return UI_CONTROL_RIGHT;
    case UI_KEY_UP: return UI_CONTROL_UP;
    case UI_KEY_DOWN: return UI_CONTROL_DOWN;
    case UI_KEY_ESCAPE: return UI_CONTROL_BACK;
    default: return 0;
    }
}

int mouse_controls(const ui_mouse_event_t& mouse)
{
    // The left button is tested before the wheel, so a wheel event with that button held counts as
    // the button.
    if (mouse.buttons & 1) return mouse.pressed ? UI_CONTROL_ACTIVATE_PRESSED : UI_CONTROL_ACTIVATE_RELEASED;
    if (!mouse.buttons && mouse.wheel) return mouse.pressed == 1 ? UI_CONTROL_DOWN : UI_CONTROL_UP;
    return 0;
}

int joystick_controls(const ui_joystick_event_t& joystick)
{
    int bits = 0;
    if (joystick.buttons & 1)
        bits = joystick.pressed ? UI_CONTROL_ACTIVATE_PRESSED : UI_CONTROL_ACTIVATE_RELEASED;
    else if ((joystick.buttons & 2) && joystick.pressed)
        bits = UI_CONTROL_NEXT;
    else if ((joystick.buttons & 4) && joystick.pressed)
        bits = UI_CONTROL_PREVIOUS;
    static const int direction_bits[4] = {UI_CONTROL_LEFT, UI_CONTROL_RIGHT, UI_CONTROL_UP, UI_CONTROL_DOWN};
    for (int i = 0; i < 4; ++i) {
        // The first set direction is added to the button's bit: button 0 pressed with left and up
        // gives 1 | 4 = 5.
        if (joystick.directions[i]) return bits | direction_bits[i];
    }
    return bits;
}

}  // namespace

int ui_default_ctrlcallback(ui_event_t* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case UI_EVENT_KEY: return key_controls(event->key);
    case UI_EVENT_MOUSE: return mouse_controls(event->mouse);
    case UI_EVENT_JOYSTICK: return joystick_controls(event->joystick);
    default: return 0;
    }
}

}  // namespace zelvo
