// The input process's frame: the events of the frame become trigger states, key-code
// records, cursor moves and mouse amounts, and the triggers run their commands and feed
// their impulses.
#include <cmath>

#include "host/cmd_registry.h"
#include "host/inp_frontend.h"
#include "host/inp_state.h"
#include "host/oswindow.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

constexpr float AXIS_RANGE = 65535.0f;

bool is_handling()
{
    return inp_state().handling_count > 0;
}

void press(inp_trigger_t* trigger)
{
    trigger->is_down = true;
    trigger->press_stamp = inp_state().frame;
}

// A release in the frame of the press waits for the next frame, so that the press acts.
void release(inp_trigger_t* trigger)
{
    if (trigger->is_down && trigger->press_stamp == inp_state().frame) {
        trigger->is_release_pending = true;
        return;
    }
    trigger->is_down = false;
    trigger->is_handled = false;
    trigger->is_rebound = false;
    trigger->value = 0.0f;
}

void press_or_release(inp_trigger_t* trigger, bool is_pressed)
{
    if (is_pressed)
        press(trigger);
    else
        release(trigger);
}

inp_keycode_t make_keycode(inp_keycode_kind_t kind, bool is_pressed, const inp_event_t& event)
{
    inp_keycode_t record = {};
    record.kind = kind;
    record.pressed = is_pressed ? 1 : 0;
    record.time_ms = event.time_ms;
    return record;
}

void on_key(const inp_event_t& event, bool is_pressed)
{
    if (event.a < 1 || event.a > 255) {
        verbose("[inp] key event with the code %d ignored", event.a);
        return;
    }
    inp_trigger_t* trigger = inp_trigger(static_cast<unsigned>(event.a));
    // A key that runs its command now does not also type.
    const bool runs_command = trigger->command && (trigger->is_privileged || is_handling());
    if (!runs_command) {
        inp_keycode_t record = make_keycode(INP_KEYCODE_KEY, is_pressed, event);
        record.key.code = static_cast<uint16_t>(event.a);
        record.key.character = static_cast<uint8_t>(event.b & 0xFF);
        record.key.modifiers = event.mods;
        inp_queue_keycode(record);
    }
    press_or_release(trigger, is_pressed);
}

void on_button(const inp_event_t& event, bool is_pressed)
{
    if (event.a < 0 || event.a >= static_cast<int>(INP_MOUSE_BUTTONS)) {
        verbose("[inp] event of the mouse button %d ignored", event.a);
        return;
    }
    press_or_release(inp_trigger(INP_TRIGGER_MOUSE_BUTTON + static_cast<unsigned>(event.a)), is_pressed);
    inp_keycode_t record = make_keycode(INP_KEYCODE_MOUSE, is_pressed, event);
    record.mouse.buttons = 1u << event.a;
    record.mouse.extra = event.mods;
    inp_queue_keycode(record);
}

void on_wheel(const inp_event_t& event, bool is_up)
{
    inp_trigger_t* trigger = inp_trigger(is_up ? INP_TRIGGER_WHEEL_UP : INP_TRIGGER_WHEEL_DOWN);
    press(trigger);
    trigger->is_release_pending = true;
    inp_keycode_t record = make_keycode(INP_KEYCODE_MOUSE, is_up, event);
    record.mouse.wheel = 1;
    record.mouse.extra = event.mods;
    inp_queue_keycode(record);
}

void on_cursor(const inp_event_t& event)
{
    inp_state_t& s = inp_state();
    s.cursor_x = static_cast<float>(event.a);
    s.cursor_y = static_cast<float>(event.b);
    s.triggers[INP_TRIGGER_CURSOR_X].value = inp_event_float(event.c);
    s.triggers[INP_TRIGGER_CURSOR_Y].value = inp_event_float(event.d);
}

// Moves the cursor inside the rendering window's client area. Without a client area
// (no window, or one of no size) the cursor and its triggers stay as they are.
void move_cursor(float dx, float dy)
{
    unsigned width = 0, height = 0;
    oswindow_get_properties(nullptr, &width, &height);
    if (width == 0 || height == 0) return;
    inp_state_t& s = inp_state();
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    s.cursor_x = std::fmin(std::fmax(s.cursor_x + dx, 0.0f), w);
    s.cursor_y = std::fmin(std::fmax(s.cursor_y - dy, 0.0f), h);  // dy counts upwards
    s.triggers[INP_TRIGGER_CURSOR_X].value = 2.0f * s.cursor_x / w - 1.0f;
    s.triggers[INP_TRIGGER_CURSOR_Y].value = 1.0f - 2.0f * s.cursor_y / h;
}

// Adds the amount to the direction trigger, which then feeds its impulse in this frame.
void move_direction(unsigned code, float amount)
{
    inp_trigger_t* trigger = inp_trigger(code);
    trigger->value += amount;
    trigger->is_down = false;
    trigger->is_handled = true;
}

void on_motion(const inp_event_t& event)
{
    inp_state_t& s = inp_state();
    float dx = inp_event_float(event.a);
    float dy = inp_event_float(event.b);
    move_cursor(dx, dy);
    if (s.is_filtered) {
        const float raw_dx = dx, raw_dy = dy;
        dx = (dx + s.filter_dx) * 0.5f;
        dy = (dy + s.filter_dy) * 0.5f;
        s.filter_dx = raw_dx;
        s.filter_dy = raw_dy;
    }
    const float sensitivity = s.sensitivity;
    if (dx > 0.0f) move_direction(INP_TRIGGER_MOUSE_RIGHT, sensitivity * dx);
    if (dx < 0.0f) move_direction(INP_TRIGGER_MOUSE_LEFT, -sensitivity * dx);
    const unsigned up = s.is_inverted ? INP_TRIGGER_MOUSE_DOWN : INP_TRIGGER_MOUSE_UP;
    const unsigned down = s.is_inverted ? INP_TRIGGER_MOUSE_UP : INP_TRIGGER_MOUSE_DOWN;
    if (dy > 0.0f) move_direction(up, sensitivity * dy);
    if (dy < 0.0f) move_direction(down, -sensitivity * dy);
}

// The first trigger of the joystick's buttons and hat directions: the first or second
// selected joystick's, else 0.
unsigned selected_base(int joystick_code, bool is_hat)
{
    const inp_state_t& s = inp_state();
    if (joystick_code == s.joystick_first) return is_hat ? INP_TRIGGER_JS_LEFT : INP_TRIGGER_JS_BUTTON;
    if (joystick_code == s.joystick_second) return is_hat ? INP_TRIGGER_JS2_LEFT : INP_TRIGGER_JS2_BUTTON;
    return 0;
}

inp_trigger_t* joystick_of(const inp_event_t& event)
{
    if (event.a < 0 || event.a >= static_cast<int>(INP_MAX_JOYSTICKS)) {
        verbose("[inp] event of the joystick %d ignored", event.a);
        return nullptr;
    }
    return inp_trigger(INP_TRIGGER_JOYSTICK + static_cast<unsigned>(event.a));
}

void on_joy_button(const inp_event_t& event, bool is_pressed)
{
    inp_trigger_t* joystick = joystick_of(event);
    if (!joystick) return;
    if (event.b < 0 || event.b >= static_cast<int>(INP_JOYSTICK_BUTTONS)) {
        verbose("[inp] event of the joystick button %d ignored", event.b);
        return;
    }
    joystick->buttons[event.b] = is_pressed ? 1 : 0;
    // Only the first 13 buttons have triggers; the trigger codes after them are other
    // triggers.
    const unsigned base = selected_base(static_cast<int>(joystick->code), false);
    if (!base || event.b >= static_cast<int>(INP_JS_BUTTON_TRIGGERS)) return;
    press_or_release(inp_trigger(base + static_cast<unsigned>(event.b)), is_pressed);
    inp_keycode_t record = make_keycode(INP_KEYCODE_JOYSTICK, is_pressed, event);
    record.joystick.buttons = 1u << event.b;
    inp_queue_keycode(record);
}

// The directions a hat position holds, by inp_hat_direction_t: each of the eight
// positions 45 degrees apart holds its direction, the diagonals both neighbours; a
// position between them counts as the nearest.
void hat_directions(int32_t position, bool held[4])
{
    held[INP_HAT_LEFT] = held[INP_HAT_RIGHT] = held[INP_HAT_UP] = held[INP_HAT_DOWN] = false;
    if (position < 0) return;
    const int octant = ((position % 36000) + 2250) / 4500 % 8;  // 0 up, 1 up-right, ... 7 up-left
    held[INP_HAT_UP] = octant == 7 || octant <= 1;
    held[INP_HAT_RIGHT] = octant >= 1 && octant <= 3;
    held[INP_HAT_DOWN] = octant >= 3 && octant <= 5;
    held[INP_HAT_LEFT] = octant >= 5 && octant <= 7;
}

void on_hat(inp_trigger_t* joystick, const inp_event_t& event)
{
    joystick->hat = event.c;
    const unsigned base = selected_base(static_cast<int>(joystick->code), true);
    if (!base) return;
    bool held[4];
    hat_directions(event.c, held);
    inp_keycode_t record = make_keycode(INP_KEYCODE_JOYSTICK, false, event);
    // A direction that stays held is left alone, so that it does not act again.
    for (unsigned direction = 0; direction < 4; ++direction) {
        inp_trigger_t* trigger = inp_trigger(base + direction);
        if (held[direction] && !trigger->is_down && inp_state().is_active) press(trigger);
        if (!held[direction] && trigger->is_down) release(trigger);
        record.joystick.hat[direction] = held[direction] ? 1 : 0;
        if (held[direction]) record.pressed = 1;
    }
    inp_queue_keycode(record);
}

void on_joy_axis(const inp_event_t& event)
{
    inp_trigger_t* joystick = joystick_of(event);
    if (!joystick) return;
    if (event.b == -1) {
        on_hat(joystick, event);
        return;
    }
    if (event.b < 0 || event.b >= static_cast<int>(INP_JOYSTICK_AXES)) {
        verbose("[inp] event of the joystick axis %d ignored", event.b);
        return;
    }
    joystick->axes[event.b] = static_cast<float>(event.c) / AXIS_RANGE;
}

bool is_press(int32_t type)
{
    return type == INP_EVENT_KEY_DOWN || type == INP_EVENT_BUTTON_DOWN || type == INP_EVENT_WHEEL_UP ||
           type == INP_EVENT_WHEEL_DOWN || type == INP_EVENT_JOY_BUTTON_DOWN;
}

// Step 1 of the frame.
void begin_frame()
{
    inp_state_t& s = inp_state();
    inp_reset_impulses();
    for (inp_trigger_t& t : s.triggers) {
        if (t.is_release_pending) inp_trigger_clear(&t);
    }
    for (unsigned code = INP_TRIGGER_MOUSE_LEFT; code <= INP_TRIGGER_MOUSE_DOWN; ++code)
        inp_trigger_clear(inp_trigger(code));
}

// Step 4: commands, activations and impulse values.
void act_on_triggers()
{
    inp_state_t& s = inp_state();
    for (inp_trigger_t& t : s.triggers) {
        const bool is_on = is_handling();
        if (t.is_down) {
            if (!t.is_handled) {
                if (t.command && (is_on || t.is_privileged)) _cmd_execute(t.command, CMD_NO_QUEUE);
                if (t.impulse && is_on) t.impulse->is_activated = true;
                t.is_handled = true;
            }
            t.value = 1.0f;
            if (is_on && !t.is_rebound && t.impulse) t.impulse->value += 1.0f;
        } else if (t.is_handled) {
            if (is_on && t.impulse) t.impulse->value += t.value;
            t.is_handled = false;
        }
    }
}

}  // namespace

void inp_process_event(const inp_event_t& event)
{
    // While input is inactive nothing is pressed; releases still count.
    if (is_press(event.type) && !inp_state().is_active) return;
    switch (event.type) {
    case INP_EVENT_KEY_UP:
    case INP_EVENT_KEY_DOWN:
        on_key(event, event.type == INP_EVENT_KEY_DOWN);
        break;
    case INP_EVENT_BUTTON_UP:
    case INP_EVENT_BUTTON_DOWN:
        on_button(event, event.type == INP_EVENT_BUTTON_DOWN);
        break;
    case INP_EVENT_WHEEL_UP:
    case INP_EVENT_WHEEL_DOWN:
        on_wheel(event, event.type == INP_EVENT_WHEEL_UP);
        break;
    case INP_EVENT_CURSOR:
        on_cursor(event);
        break;
    case INP_EVENT_MOTION:
        on_motion(event);
        break;
    case INP_EVENT_JOY_BUTTON_DOWN:
    case INP_EVENT_JOY_BUTTON_UP:
        on_joy_button(event, event.type == INP_EVENT_JOY_BUTTON_DOWN);
        break;
    case INP_EVENT_JOY_AXIS:
        on_joy_axis(event);
        break;
    default:
        verbose("[inp] event of the type %d ignored", event.type);
        break;
    }
}

void inp_frame()
{
    inp_state_t& s = inp_state();
    begin_frame();
    if (++s.frame == 0) s.frame = 1;
    inp_reset_keycode_queue();
    if (s.device) s.device->poll();
    for (unsigned i = 0; i < s.event_count; ++i) inp_process_event(s.events[i]);
    // Events that the commands below send wait for the next frame.
    s.event_count = 0;
    act_on_triggers();
}

}  // namespace zelvo
