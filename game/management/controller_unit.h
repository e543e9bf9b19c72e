// The controller base.
//
// Exactly one controller is active at a time (the main menu, a game in progress or the map
// editor); the game process owns it and drives it through the five operations declared
// here: start once after it was made current, then every frame update, prepare_frame and
// render, and stop as the first step of a switch to another controller. The busy count
// holds a switch back while user-interface components still use the controller's world:
// each such component adds 1 when it is set up and takes 1 away when it is destroyed.
//
// controller_u is unit class "controller" with an empty attribute table; it has a create
// function but is not registered with the class bank (the concrete controllers are).
#pragma once

#include <cstdint>

#include "zxcore/units/unit_declare.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Created by the game process in the default unit system, released through the garbage
// list. The derived controllers override start, update and render; calling one of these on
// a plain controller_u logs "Pure method called!" through the core's assertion report and
// does nothing else.
class controller_u : public unit_t {
    ZX_UNIT(controller_u, unit_t);

    // Sets the controller's world up; called once, right after it was made current.
    virtual void start();
    // Advances the controller by the frame's time (read from the game process).
    virtual void update();
    // Draws the controller's frame inside the view the game frame pushed.
    virtual void render();
    // Work before the frame's view is pushed (reflection cube maps); nothing here.
    virtual void prepare_frame() {}
    // First step of a controller switch; nothing here.
    virtual void stop() {}

    // User-interface components that use this controller's world; 0 after construction and
    // in a clone.
    uint32_t busy_count = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop
