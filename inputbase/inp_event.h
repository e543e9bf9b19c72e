// The input event record.
//
// Every input event reaches the host's input front end as one record of 28 bytes through
// inp_event: the input driver fills it from its devices, the host's window procedure from
// keyboard and mouse messages when no input device is chosen. The type tells how the four
// value fields read:
//
//   0 key released, 1 key pressed   a: keyboard code (os_keymap.h); b: the characters the
//                                   press types (up to 3 Latin-1 bytes in memory order,
//                                   then 0; see inp_event_chars)
//   2 button released, 3 pressed    a: mouse button, 0 left, 1 right, 2 middle
//   4 cursor position               a, b: client pixels; c, d: the position scaled to
//                                   -1..1, x rightwards, y upwards (floats, inp_event_float)
//   5 mouse movement                a, b: x and y movement in pixels, y upwards (floats)
//   6 wheel up, 7 wheel down        a: the turn, 120 a notch (negative for down)
//   8 joystick button pressed,      a: joystick, b: button
//   9 released
//   10 joystick axis or hat         a: joystick, b: axis, or -1 for the hat, c: value
//
// Every record carries the time it happened, the modifier keys held (INP_MOD_ bits) and,
// for a key press, whether the key repeats.
#pragma once

#include <cstdint>
#include <cstring>

namespace zelvo {

enum inp_event_type_t : int32_t {
    INP_EVENT_KEY_UP = 0,
    INP_EVENT_KEY_DOWN = 1,
    INP_EVENT_BUTTON_UP = 2,
    INP_EVENT_BUTTON_DOWN = 3,
    INP_EVENT_CURSOR = 4,
    INP_EVENT_MOTION = 5,
    INP_EVENT_WHEEL_UP = 6,
    INP_EVENT_WHEEL_DOWN = 7,
    INP_EVENT_JOY_BUTTON_DOWN = 8,
    INP_EVENT_JOY_BUTTON_UP = 9,
    INP_EVENT_JOY_AXIS = 10,
};

// Mouse buttons of events of types 2 and 3.
enum inp_button_t : int32_t {
    INP_BUTTON_LEFT = 0,
    INP_BUTTON_RIGHT = 1,
    INP_BUTTON_MIDDLE = 2,
};

// Modifier bits of the mods field.
enum inp_modifier_t : uint8_t {
    INP_MOD_SHIFT = 0x03,     // either shift key
    INP_MOD_LEFT_ALT = 0x0C,  // the left alt key
    INP_MOD_CONTROL = 0x30,   // either control key
};

struct inp_event_t {
    int32_t type;
    int32_t a;
    int32_t b;
    int32_t c;
    int32_t d;
    uint32_t time_ms;  // when it happened, in milliseconds of the driver's clock
    uint8_t mods;      // INP_MOD_ bits
    uint8_t repeat;    // 1: a key press sent again because the key is held
    uint8_t pad[2];
};
static_assert(sizeof(inp_event_t) == 28, "the event record has 28 bytes");

// A float carried in a value field, and the field for a float.
inline float inp_event_float(int32_t field)
{
    float value;
    std::memcpy(&value, &field, sizeof value);
    return value;
}
inline int32_t inp_event_field(float value)
{
    int32_t field;
    std::memcpy(&field, &value, sizeof field);
    return field;
}

// The characters of a key press (the field b), terminated: chars must hold 5 bytes.
inline void inp_event_chars(const inp_event_t& event, char chars[5])
{
    std::memcpy(chars, &event.b, 4);
    chars[4] = '\0';
}

}  // namespace zelvo
