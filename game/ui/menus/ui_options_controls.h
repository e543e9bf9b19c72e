// What the two controls pages share: the active controllers row and the player's truck
// reading its controls again.
//
// The active controllers are the keyboard alone ("i_joystick1" -1) or the keyboard with the
// joystick "i_joystick1" names (0 to the joystick count - 1). Stepping down from a joystick
// selects the one before it, from 0 the keyboard alone; stepping up selects the next one
// while there is one. Every step writes the variable and lets the player's truck, when the
// active controller has one, read its controls again.
#pragma once

#include <string>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The joystick's name as the host gives it ("" when it gives none), by joystick index.
std::string ui_controls_joystick_name(int joystick);
// "@@ui_keyboard_only@@" with "i_joystick1" at -1, else "@@ui_keyboard@@ + <name>".
std::string ui_controls_active_label();
// The player's truck of the active controller reads its controls again; nothing without one.
void ui_controls_changed();
// One step of "i_joystick1" as above, then ui_controls_changed.
void ui_controls_step_active_joystick(bool up);

}  // namespace zelvo

#pragma GCC visibility pop
