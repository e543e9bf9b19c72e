/*
 * Answers by testing the current controller's unit descriptor at run time, and asks for the
 * controller afresh on each call.
 */
#include "game/world/items/current_world.h"

#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"

namespace zelvo {

base_ctrl_u* current_world()
{
    controller_u* controller = current_controller();
    // The descriptor test is what makes the static_cast below valid, and it needs a non-null
    // controller.
    if (!controller || !unit_system_t::inherits_from(controller->get_descriptor(), &base_ctrl_u::unit_descriptor))
        return nullptr;
    return static_cast<base_ctrl_u*>(controller);
}

}  // namespace zelvo
