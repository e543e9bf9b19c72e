// The shared library's own unit system.
//
// An application that has no unit system of its own (a tool, or the game before the host
// gives it one) asks the library for one: common_create_usystem makes a class bank with the
// library's parameter packet classes (parameter_packet.h) and a unit system over it, and
// makes that system the default one. Uses are counted: every create is matched by a
// destroy, and the last destroy deletes the system and its bank. When another default unit
// system is set, the library makes none and leaves that one in place.
#pragma once

namespace zelvo {

// The first call, while no default unit system is set, creates the bank and the system,
// registers the parameter packet classes, makes the system the default and counts one use;
// later calls count one use more. Nothing when another default system is set. True, or
// false with an error when the bank or the system cannot be made (nothing is left then).
bool common_create_usystem();
// Counts one use less; the last use gone deletes the system and its bank. Nothing while
// the library has no system (its creates found another default).
void common_destroy_usystem();

}  // namespace zelvo
