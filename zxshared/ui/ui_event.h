// Input events of the user interface and the actions with which views report them.
//
// The UI process turns the host's input queue into ui_event_t records and hands them to
// windows, which route them to their views (ui_window.h). A view that reacts reports an
// action: a ui_action_type code with a parameter block, passed up its parents' action
// chain to the window and from there to the window's handler (ui_handler.h). Positions
// are UI reference coordinates (ui_rect.h). Key codes are keyboard scan codes (set 1, the
// extended keys + 128).
//
// The control callback maps an event to navigation control bits (Tab to "next", Enter to
// "activate" and so on); views use it for focus navigation with Tab. The UI starts with
// ui_default_ctrlcallback in place.
#pragma once

#include <cstdint>

namespace zelvo {

// The kind of an event; a consumed event has kind UI_EVENT_NONE.
enum ui_event_kind_t : int32_t {
    UI_EVENT_NONE = 0,
    UI_EVENT_MOUSE = 1,
    UI_EVENT_KEY = 2,
    UI_EVENT_JOYSTICK = 3,
};

// Key codes the library itself looks at.
enum ui_key_code_t : uint16_t {
    UI_KEY_ESCAPE = 1,
    UI_KEY_TAB = 15,
    UI_KEY_ENTER = 28,
    UI_KEY_PAD_ENTER = 156,
    UI_KEY_UP = 200,
    UI_KEY_LEFT = 203,
    UI_KEY_RIGHT = 205,
    UI_KEY_DOWN = 208,
};

inline constexpr uint8_t UI_MODIFIER_SHIFT = 0x3;  // either shift key

struct ui_mouse_event_t {
    float x;           // reference coordinates
    float y;
    uint32_t buttons;  // bit 0 the left button; 0 for a pure movement
    uint8_t pressed;
    uint8_t wheel;     // a wheel event
    uint8_t extra;     // passed on in the action parameter
};

struct ui_key_event_t {
    uint8_t pressed;
    uint16_t code;       // a ui_key_code_t or any other scan code
    uint8_t character;
    uint8_t modifiers;   // bits 0 and 1: a shift key held
};

struct ui_joystick_event_t {
    uint8_t directions[4];  // left, right, up, down: 1 when just pressed
    uint8_t pressed;
    uint32_t buttons;
};

// One input event as the UI routes it.
struct ui_event_t {
    int32_t kind;      // a ui_event_kind_t
    uint8_t captured;  // routed by a capture: a view treats a mouse event as inside it
    union {
        ui_mouse_event_t mouse;
        ui_key_event_t key;
        ui_joystick_event_t joystick;
    };

    // Marks the event as taken: nobody else gets it.
    void consume()
    {
        kind = UI_EVENT_NONE;
        captured = 0;
    }
};

// What a view reports to its action chain. Components define codes of their own.
enum ui_action_type : int32_t {
    UI_ACTION_FOCUS_GAINED = 0,     // no parameter
    UI_ACTION_FOCUS_LOST = 1,       // no parameter
    UI_ACTION_KEY_PRESSED = 7,      // key block
    UI_ACTION_KEY_RELEASED = 8,     // key block
    UI_ACTION_JOY_PRESSED = 9,      // button mask
    UI_ACTION_JOY_RELEASED = 10,    // button mask
    UI_ACTION_JOY_DIRECTION = 11,   // four direction bytes
    UI_ACTION_MOUSE_PRESSED = 12,   // mouse block
    UI_ACTION_MOUSE_RELEASED = 13,  // mouse block
    UI_ACTION_DOUBLE_CLICK = 14,    // mouse block, extra byte 0
    UI_ACTION_MOUSE_MOVED = 15,     // mouse block, x and y only
    UI_ACTION_MOUSE_ENTERED = 16,   // no parameter
    UI_ACTION_MOUSE_LEFT = 17,      // no parameter
    UI_ACTION_WHEEL = 18,           // one byte (the extra byte); with the pressed flag set
    UI_ACTION_WHEEL_PRESSED = 19,   // the same
    UI_ACTION_CHANGED = 25,         // a window to itself: its contents changed
    UI_ACTION_HANDLER_ATTACHED = 26,
    UI_ACTION_HANDLER_DETACHED = 27,
    UI_ACTION_WINDOW_SHOWN = 28,
    UI_ACTION_WINDOW_HIDDEN = 29,
    UI_ACTION_WINDOW_FOCUSED = 30,
    UI_ACTION_WINDOW_UNFOCUSED = 31,
};

// The parameter block of an action; which member is meant follows from the action code.
union ui_act_param_t {
    struct {
        uint16_t code;
        uint8_t modifiers;
    } key;
    struct {
        uint32_t buttons;
        uint8_t extra;
        float x;
        float y;
        uint32_t zero;
    } mouse;
    uint32_t buttons;
    uint8_t directions[4];  // left, right, up, down
    uint8_t byte;
};

// Navigation control bits of the control callback.
enum ui_control_bits_t : int {
    UI_CONTROL_ACTIVATE_PRESSED = 1,
    UI_CONTROL_ACTIVATE_RELEASED = 2,
    UI_CONTROL_LEFT = 4,
    UI_CONTROL_RIGHT = 8,
    UI_CONTROL_UP = 16,
    UI_CONTROL_DOWN = 32,
    UI_CONTROL_NEXT = 64,
    UI_CONTROL_PREVIOUS = 128,
    UI_CONTROL_BACK = 256,
};

typedef int (*ui_ctrlcallback_fn)(ui_event_t* event);

// The default control callback: Tab next and shift+Tab previous on press; Enter and keypad
// Enter activate on press and release; arrows and Escape on release; any other modifier
// blocks a key. The left mouse button activates; the wheel without buttons is up (pressed
// flag 0) or down. Joystick button 0 activates, 1 and 2 pressed are next and previous,
// else the first set direction. 0 for every other event.
int ui_default_ctrlcallback(ui_event_t* event);

}  // namespace zelvo
