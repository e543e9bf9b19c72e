/*
 * Holds one unowned controller pointer for the module; setting it replaces the pointer and touches
 * no reference count.
 */
#include "game/management/current_controller.h"

namespace zelvo {

namespace {

controller_u* the_current_controller = nullptr;

}  // namespace

controller_u* current_controller()
{
    return the_current_controller;
}

void set_current_controller(controller_u* controller)
{
    the_current_controller = controller;
}

}  // namespace zelvo
