/*
 * Hands an application's effect start and stop straight to the effect registry, keeping no state.
 */
#include "zxshared/common/common_effects.h"

#include "zxshared/effect/effect_registry.h"

namespace zelvo {

void common_init_effects(r_context_t* context, gfx_path_t path)
{
    r_effect_init(context, path);
}

void common_shutdown_effects(r_context_t*, gfx_path_t)
{
    r_effect_shutdown();
}

}  // namespace zelvo
