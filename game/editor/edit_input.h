// What the map editor reads of the input each frame.
//
// The editor's cameras read the impulses of the current binding set (held: a value that is
// not 0; pressed: activated in this frame) and a few keys directly by their scan codes
// (held while their trigger is down). They read them through one small source so that a
// test can play the keys frame by frame; the default source asks the host's input front
// end.
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The editor's impulses (game_bindings.h names them).
enum edit_impulse_t : int {
    EDIT_IMPULSE_1 = 50,        // "edit_1" .. "edit_5": tools 1 to 5
    EDIT_IMPULSE_SWITCH = 55,   // "edit_6": the camera switch
    EDIT_IMPULSE_FIND = 56,     // "edit_7"
    EDIT_IMPULSE_ESCAPE = 57,   // "edit_8"
    EDIT_IMPULSE_TEMPLATE = 58, // "edit_9"
    EDIT_IMPULSE_START = 59,    // "edit_10": tool 6
    EDIT_IMPULSE_HELP = 60,     // "edit_11": read, no action
    EDIT_IMPULSE_HEIGHT = 61,   // "edit_12": tool 9
    EDIT_IMPULSE_PREVIOUS = 62, // "edit_13": the template's previous model
    EDIT_IMPULSE_NEXT = 63,     // "edit_14": its next model
    EDIT_IMPULSE_TURN = 64,     // "edit_15"
    EDIT_IMPULSE_IMPORT = 65,   // "edit_16": tool 7
    EDIT_IMPULSE_BRUSH = 66,    // "edit_17": tool 8
    EDIT_IMPULSE_ROAD = 67,     // "edit_18" .. "edit_25": place types 2, 3, 1, 4, 5, 6, 7, 8
    EDIT_IMPULSE_BACKGROUND = 75, // "edit_26"
    EDIT_IMPULSE_REFRESH = 76,  // "edit_27"
    EDIT_IMPULSE_CITY = 77,     // "edit_28": place type 11
    EDIT_IMPULSE_QUEST = 78,    // "edit_29": place type 13
    EDIT_IMPULSE_SIGN = 79,     // "edit_30": tool 13
    EDIT_IMPULSE_BUG = 90,      // "bugreport"
    EDIT_IMPULSE_FORWARD = 100,
    EDIT_IMPULSE_BACKWARD = 101,
    EDIT_IMPULSE_LEFT = 102,
    EDIT_IMPULSE_RIGHT = 103,
    EDIT_IMPULSE_UP = 104,
    EDIT_IMPULSE_DOWN = 105,
    EDIT_IMPULSE_MLEFT = 110,
    EDIT_IMPULSE_MRIGHT = 111,
    EDIT_IMPULSE_MLOOKUP = 112,
    EDIT_IMPULSE_MLOOKDOWN = 113,
    EDIT_IMPULSE_WHEEL_UP = 116,
    EDIT_IMPULSE_WHEEL_DOWN = 117,
};

// The keys the editor reads by scan code.
enum edit_key_t : uint32_t {
    EDIT_KEY_LCONTROL = 0x1D,
    EDIT_KEY_RCONTROL = 0x9D,
    EDIT_KEY_C = 0x2E,
    EDIT_KEY_E = 0x12,
    EDIT_KEY_V = 0x2F,
    EDIT_KEY_Z = 0x2C,
    EDIT_KEY_DELETE = 0xD3,
};

// A source of the editor's input. Not owned by the editor.
class edit_input_t {
public:
    virtual ~edit_input_t() = default;
    // The impulse's value in the current binding set; 0 without input.
    virtual float impulse_value(int impulse);
    // Whether the impulse was activated in this frame.
    virtual bool impulse_pressed(int impulse);
    // Whether the key's trigger is down.
    virtual bool key_down(uint32_t code);

    // The pointer in view coordinates (y downwards; the input layer's cursor has y
    // upwards), and moving it there.
    virtual void cursor(float* x, float* y);
    virtual void set_cursor(float x, float y);

    bool is_held(int impulse) { return impulse_value(impulse) != 0.0f; }
    bool is_control_down() { return key_down(EDIT_KEY_LCONTROL) || key_down(EDIT_KEY_RCONTROL); }
};

// The source the editor reads: the host's input unless one was set.
edit_input_t& edit_input();
// Sets the source (null: the host's input again); the caller keeps it alive while set.
void edit_input_set(edit_input_t* source);

}  // namespace zelvo

#pragma GCC visibility pop
