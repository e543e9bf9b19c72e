// Registration of the model classes.
#pragma once

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Registers model_object_u and model_template_u in the bank of the default unit system.
// False when there is no default system or the bank refuses one (the bank says why).
bool models_register_classes();

}  // namespace zelvo

#pragma GCC visibility pop
