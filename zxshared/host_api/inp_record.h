// The input front end's records, as the host's inp_ functions hand them out.
//
// The host keeps two fixed tables for the application's input. Impulses are the
// application's named actions (steer left, brake, open the map), 255 of them, codes 0 to
// 254, each with the value it has in this frame. Triggers are whatever the user can press
// or move, 333 of them, codes 0 to 332, each with a fixed name: the keyboard's keys by
// scan code (1 to 255), the cursor's position (256, 257), the mouse's four directions
// (258 to 261), its buttons (262 to 269) and wheel (270, 271), the buttons and hat
// directions of the first and second joystick (280 to 296, 300 to 316) and one trigger
// per joystick (323 to 332) that carries its axes, hat, buttons and name. A trigger can be
// bound to an impulse, to a console command or to both. Callers get pointers into the
// tables, valid for the whole run, and read them; they change bindings and names only
// through the host's functions.
//
// The key-code record is one entry of the frame's queue of what was typed and clicked,
// which text input reads with inp_fetch_keycode.
#pragma once

#include <cstdint>

namespace zelvo {

constexpr unsigned INP_IMPULSE_COUNT = 255;
constexpr unsigned INP_TRIGGER_COUNT = 333;
constexpr unsigned INP_NAME_SIZE = 16;           // name characters of impulses and triggers, terminator included
constexpr unsigned INP_JOYSTICK_NAME_SIZE = 32;  // characters of a joystick's name, terminator included
constexpr unsigned INP_JOYSTICK_AXES = 7;
constexpr unsigned INP_JOYSTICK_BUTTONS = 32;
constexpr unsigned INP_MAX_JOYSTICKS = 10;
constexpr int INP_HAT_CENTRED = -1;

// Trigger codes beyond the keyboard's.
enum inp_trigger_code_t : unsigned {
    INP_TRIGGER_CURSOR_X = 256,
    INP_TRIGGER_CURSOR_Y = 257,
    INP_TRIGGER_MOUSE_LEFT = 258,
    INP_TRIGGER_MOUSE_RIGHT = 259,
    INP_TRIGGER_MOUSE_UP = 260,
    INP_TRIGGER_MOUSE_DOWN = 261,
    INP_TRIGGER_MOUSE_BUTTON = 262,  // "mouse1", then one per button up to "mouse8"
    INP_TRIGGER_WHEEL_UP = 270,
    INP_TRIGGER_WHEEL_DOWN = 271,
    INP_TRIGGER_JS_BUTTON = 280,   // "js_b1" to "js_b13": the first joystick's buttons
    INP_TRIGGER_JS_LEFT = 293,     // then "js_left", "js_right", "js_up", "js_down"
    INP_TRIGGER_JS2_BUTTON = 300,  // the same for the second joystick
    INP_TRIGGER_JS2_LEFT = 313,
    INP_TRIGGER_JOYSTICK = 323,  // "js1" to "js10": joystick 0 to 9
};
constexpr unsigned INP_MOUSE_BUTTONS = 8;
constexpr unsigned INP_JS_BUTTON_TRIGGERS = 13;  // joystick buttons 0 to 12 have triggers

// One impulse.
struct inp_impulse_t {
    float value;               // this frame's sum of what its triggers feed
    char name[INP_NAME_SIZE];  // given by the application; "" when it has none
    bool is_activated;         // a trigger bound to it was pressed since inp_impulse_is_activated last asked
};

// One trigger. The joystick fields are used by the joystick triggers 323 to 332 only.
struct inp_trigger_t {
    uint32_t code;
    char name[INP_NAME_SIZE];                    // fixed; "" for the unused codes
    char joystick_name[INP_JOYSTICK_NAME_SIZE];  // the device's name of the joystick
    float value;           // 1.0 while held; the amount moved for a mouse direction; -1..1 for the cursor
    uint32_t press_stamp;  // the input frame of the last press
    bool is_down;
    bool is_handled;                        // the press has been acted on
    bool is_rebound;                        // the binding changed while held: the hold no longer feeds its impulse
    bool is_release_pending;                // released in the frame of its press; cleared at the next frame's start
    bool is_privileged;                     // the bound command runs even while impulse handling is off
    const char* command;                    // the bound console command (the host's copy), or null
    int32_t binding_id;                     // given with the binding; 0 when none
    inp_impulse_t* impulse;                 // the bound impulse, or null
    float axes[INP_JOYSTICK_AXES];          // the axis positions, raw value / 65535
    int32_t hat;                            // hundredths of degrees clockwise from up; INP_HAT_CENTRED
    uint8_t buttons[INP_JOYSTICK_BUTTONS];  // 1 while held
    uint8_t capabilities;                   // the device's capability byte of the joystick

    // An axis position; 0 for an index outside 0 to INP_JOYSTICK_AXES - 1.
    float axis(int index) const
    {
        return index >= 0 && index < static_cast<int>(INP_JOYSTICK_AXES) ? axes[index] : 0.0f;
    }
};

// One entry of the table that names the application's impulses: the list ends with an
// entry whose name is null.
struct inp_impulse_name_t {
    int code;
    const char* name;
};

// Kinds of key-code record.
enum inp_keycode_kind_t : int32_t {
    INP_KEYCODE_KEY = 0,
    INP_KEYCODE_MOUSE = 1,
    INP_KEYCODE_JOYSTICK = 2,
};

// Hat directions of a joystick record, in this order.
enum inp_hat_direction_t : unsigned {
    INP_HAT_LEFT = 0,
    INP_HAT_RIGHT = 1,
    INP_HAT_UP = 2,
    INP_HAT_DOWN = 3,
};

// One key-code record. A wheel turn is a mouse record with the wheel flag set, pressed 1
// for up and 0 for down.
struct inp_keycode_t {
    int32_t kind;     // an inp_keycode_kind_t
    uint8_t pressed;  // 1 pressed, 0 released
    union {
        struct {
            uint16_t code;      // the keyboard code (the trigger code)
            uint8_t character;  // the Latin-1 character the key types, 0 when none
            uint8_t modifiers;  // the INP_MOD_ bits of the event (inputbase/inp_event.h)
        } key;
        struct {
            uint8_t wheel;     // 1 for a wheel turn
            uint32_t buttons;  // 1 << button; 0 for a wheel turn
            uint8_t extra;     // the INP_MOD_ bits of the event
        } mouse;
        struct {
            uint32_t buttons;  // 1 << button; 0 for the hat
            uint8_t hat[4];    // 1 for each held direction, by inp_hat_direction_t
        } joystick;
    };
    uint32_t time_ms;  // the event's time stamp
};

}  // namespace zelvo
