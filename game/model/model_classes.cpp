/*
 * Enters the model object and template classes in one bank.
 */
#include "game/model/model_classes.h"

#include "game/model/model_object.h"
#include "zxcore/log/message.h"

namespace zelvo {

bool models_register_classes()
{
    unit_system_t* system = unit_system_t::get_default();
    if (!system) {
        error("There is no default unit system.");
        return false;
    }
    // Both registrations run before their results are combined, so one refusal does not prevent
    // the other attempt.
    const bool objects = model_object_u::register_class(system->get_bank());
    const bool templates = model_template_u::register_class(system->get_bank());
    return objects && templates;
}

}  // namespace zelvo
