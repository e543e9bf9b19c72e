// The input front end's state, shared by its source files.
//
// One instance lives for the whole program (inp_state()); inp_register fills it at the
// host's start-up. The exported inp_ functions (inp_frontend.h, inp_bindings.h) read and
// change it; nothing outside the front end includes this header.
#pragma once

#include "inputbase/inp_device.h"
#include "inputbase/inp_event.h"
#include "zxshared/console/cvar.h"
#include "zxshared/host_api/inp_record.h"

namespace zelvo {

class vprocess_t;

constexpr unsigned INP_EVENT_QUEUE_SIZE = 255;    // events a frame
constexpr unsigned INP_KEYCODE_QUEUE_SIZE = 256;  // key-code records a frame
constexpr int INP_NO_JOYSTICK = -1;               // no joystick selected

struct inp_state_t {
    inp_impulse_t impulses[INP_IMPULSE_COUNT];
    inp_trigger_t triggers[INP_TRIGGER_COUNT];

    inp_device_t* device = nullptr;  // the chosen input device; null: window messages (legacy)
    bool is_active = false;
    bool reports_delta = false;            // mouse movements (cursor captured) rather than positions
    bool is_mouse_change_waiting = false;  // the mouse mode changed while inactive
    bool is_cursor_captured = false;       // the front end holds one capture of the cursor
    float cursor_x = 0.0f;                 // the cursor in client pixels
    float cursor_y = 0.0f;
    int handling_count = 1;  // commands of unprivileged bindings and impulses act while above 0
    uint32_t frame = 0;      // the input frame, never 0 once counting

    inp_event_t events[INP_EVENT_QUEUE_SIZE];
    unsigned event_count = 0;
    inp_keycode_t keycodes[INP_KEYCODE_QUEUE_SIZE];
    unsigned keycode_count = 0;
    unsigned keycode_read = 0;

    int joystick_first = INP_NO_JOYSTICK;  // trigger codes of the selected joysticks
    int joystick_second = INP_NO_JOYSTICK;
    int joystick_count = 0;  // the last chosen device's joysticks; kept after it shuts down

    float sensitivity = 0.33f;
    bool is_inverted = false;
    bool is_filtered = false;
    float filter_dx = 0.0f;  // the previous movement, for the filter
    float filter_dy = 0.0f;

    bool frozen_reports_delta = false;  // what inp_freeze_input remembered
    bool frozen_is_active = false;

    vprocess_t* process = nullptr;  // "__inp_proc" while it exists
    bool is_process_locked = false;
    bool are_joystick_settings_held = false;  // i_joystick1 and 2 change without switching
};

inp_state_t& inp_state();

// The front end's variables (inp_console.cpp).
struct inp_variables_t {
    cvar_t filter;
    cvar_t sensitivity;
    cvar_t invert;
    cvar_t device;
    cvar_t dead_zone;
    cvar_t joystick1;
    cvar_t joystick2;
    cvar_t feedback;
    cvar_t force_gain;
};
inp_variables_t& inp_variables();
// The trigger code a joystick setting names: 323 + the index, or INP_NO_JOYSTICK for a
// negative one.
int inp_joystick_code(int index);

// Empties the records and queues: every trigger with its name and without bindings, every
// impulse without a name, no device, no joysticks, no capture, the cursor at 0, 0.
void inp_state_clear();

// The trigger of a code, or null above 332.
inline inp_trigger_t* inp_trigger(unsigned code)
{
    return code < INP_TRIGGER_COUNT ? &inp_state().triggers[code] : nullptr;
}

// Whether the code is the trigger of one of the device's joysticks (323 to 322 + count).
inline bool inp_is_joystick_trigger(int code)
{
    return code >= static_cast<int>(INP_TRIGGER_JOYSTICK) &&
           code < static_cast<int>(INP_TRIGGER_JOYSTICK) + inp_state().joystick_count;
}

// Releases a trigger at once: not down, not handled, not rebound, no value, nothing pending.
void inp_trigger_clear(inp_trigger_t* trigger);

// Appends a key-code record to this frame's queue; beyond 256 a frame it is dropped.
void inp_queue_keycode(const inp_keycode_t& record);

// The frame's event processing (inp_events.cpp).
void inp_process_event(const inp_event_t& event);
// The frame of the input process's handler.
void inp_frame();

// Binds the front end to the window procedure, or unbinds it (inp_devices.cpp).
void inp_bind_window_seam(bool is_bound);

// The binding texts (inp_bindings.cpp): frees every command copy.
void inp_free_commands();

}  // namespace zelvo
