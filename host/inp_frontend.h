// The input front end.
//
// Device events become two things the application reads: triggers, each key, mouse
// direction, button, wheel step, joystick button and hat direction with its fixed name,
// and impulses, the application's named actions with an analogue value
// (zxshared/host_api/inp_record.h). Triggers are bound to impulses and to console
// commands (inp_bindings.h). The input process "__inp_proc" runs first in every frame:
//
// 1. every impulse value goes to 0; triggers released in the frame of their press are
//    cleared now, so each press acts in at least one frame; the mouse directions go to 0;
// 2. the input frame number advances (skipping 0), the key-code queue empties and the
//    chosen input device polls, which hands its events to inp_event;
// 3. the frame's events are processed in order: keys, buttons and the wheel press and
//    release triggers and queue key-code records for text input; mouse movements move
//    the cursor inside the rendering window's client area and add sensitivity x distance
//    to the direction moved; joysticks keep their axes, hat and buttons in their trigger
//    and press the buttons and hat directions of the first and second joystick;
// 4. a trigger pressed and not yet handled runs its command (while impulse handling is on
//    or the binding is privileged) and activates its impulse; every held trigger feeds 1.0
//    into its impulse, a moved mouse direction its amount.
//
// Without an input device the host's window messages feed the events (legacy mode); the
// front end is bound to the window procedure at registration (host/oswindow_input.h).
// Impulse handling is a count that starts at 1: each window the UI shows lowers it.
//
// The exported functions are the host's C API of the front end. Codes outside the tables
// find nothing; a joystick trigger is one of 323 to 322 + the number of joysticks.
#pragma once

#include <cstdint>

#include "zxshared/host_api/inp_record.h"

namespace zelvo {

extern "C" {

// Creates the input process (priority -1500), adds it without a parent and locks it, so
// that it lives until inp_shutdown_devices. A second call while it exists does nothing.
void inp_init_devices();
// Shuts the chosen input device down and forgets it (back to legacy mode), and unlocks
// the input process. The process also does this itself in the frame it is asked to shut
// down.
void inp_shutdown_devices();
// Names the impulses from the table (every other name cleared), chooses the input device
// by the variable i_device ("" or "os": none), centres the cursor, switches the mouse to
// movements, learns the device's joysticks and selects those of i_joystick1 and
// i_joystick2. A device is the first input device of the table with that name (case
// ignored) whose init succeeds; without one the window messages feed the input.
void inp_init_input(const inp_impulse_name_t* names);
// Remembers the mouse mode and whether input is active, suspends the device, stops the
// mouse movements (releasing the cursor) and deactivates input.
void inp_freeze_input();
// Restores what inp_freeze_input remembered and revives the device. Returns true.
bool inp_thaw_input();

bool inp_is_active();
// Tells the device; when the state changed (or a mouse-mode change waits) while the mouse
// reports movements, captures and hides the cursor (active) or releases it. Every trigger
// is released, without acting.
void inp_set_active(bool is_active);
// Raises (true) or lowers (false) the impulse handling count by 1.
void inp_handle_impulses(bool is_on);

bool inp_mouse_reports_delta();
// Sets the mouse mode: movements with the cursor captured (true) or positions (false).
// The cursor is captured or released at once while input is active, else when it next
// becomes active. Returns the previous mode.
bool inp_set_mouse_reports_delta(bool reports_delta);
// Sets m_sensitivity to the value (as "%f"), which sets the sensitivity.
void inp_set_mouse_sensitivity(float sensitivity);
float inp_get_mouse_sensitivity();

// The trigger of that name (case ignored), or null (also for null and the empty name).
inp_trigger_t* _inp_get_trigger_name(const char* name);
// The trigger of the code, or null above 332.
inp_trigger_t* _inp_get_trigger_code(unsigned code);

// The impulse's value in this frame; 0 for a code outside 0 to 254.
float inp_impulse_value(int code);
// Whether the impulse was activated since the last call, which clears the flag.
bool inp_impulse_is_activated(int code);
// The impulse of that name (case ignored), or null (also for null and the empty name).
inp_impulse_t* _inp_get_impulse_name(const char* name);
// The impulse of the code, or null above 254.
inp_impulse_t* _inp_get_impulse_code(unsigned code);
// Sets the impulse's name, cut to 15 characters; null clears it.
void _inp_name_impulse(inp_impulse_t* impulse, const char* name);
// Sets every impulse value to 0.
void inp_reset_impulses();

// Selects the first and second joystick by trigger code (anything but a joystick trigger:
// none). The axes of the joysticks selected before get the dead zone 0.9, the new ones 0,
// and both hats' direction triggers are released.
void inp_joy_switch(int first, int second);
// The device's name of the joystick, or of one of its axes, into the buffer of size
// bytes; nothing is written for a trigger that is no joystick, "" without a device.
void inp_joy_get_name(int trigger, char* buffer, int size);
void inp_joy_get_axis_name(int trigger, int axis, char* buffer, int size);
// The number of joysticks.
int inp_joy_get_count();
// Sets the dead zone of one axis (-1: all) of the joystick.
void _inp_joy_set_dead_zone(int trigger, float value, int axis);
// The dead zone of the axis; -1.0 when it is not known.
float inp_joy_get_dead_zone(int trigger, int axis);

// The cursor's position as the triggers "cursorx" and "cursory" hold it: -1 to 1 from
// left to right and from bottom to top. Either pointer may be null.
void inp_cursor_info(float* x, float* y);
// Moves the cursor there: both triggers, and the pixel position inside the rendering
// window.
void inp_cursor_info_set(float x, float y);

// The next key-code record of this frame, or null when none is left.
const inp_keycode_t* inp_fetch_keycode();
// Empties the key-code queue.
void inp_reset_keycode_queue();
// Appends an event record (inputbase/inp_event.h) to this frame's queue; beyond
// 255 a frame it is dropped.
void inp_event(const void* event);

// Force effects on a joystick, by the device. inp_force_create: the handle; 0 for a
// trigger that is no joystick, -1 without a device or when the device cannot make it.
int inp_force_create(int trigger, int effect);
// A block of ten 32-bit values; false for a trigger that is no joystick or without a device.
bool inp_force_change(int trigger, int effect, const int32_t* parameters);
bool inp_force_play(int trigger, int effect, int iterations, int flags);
// False for a trigger that is no joystick; true without a device (nothing is left to stop).
bool inp_force_destroy(int trigger, int effect);
bool inp_force_stop(int trigger, int effect);

}  // extern "C"

// Start-up: registers the variables m_filter, m_sensitivity, m_invert, i_device,
// i_deadzone, i_joystick1, i_joystick2, i_feedback and i_force_gain, the commands
// imp_alias, bind_imp, unbind_imp, bind_cmd and unbind_cmd, empties every record and
// queue and binds the front end to the window procedure.
void inp_register();
// Shutdown: unbinds the front end from the window procedure and frees the bound commands.
void inp_unregister();

}  // namespace zelvo
