// The effects of an application's rendering context.
//
// Once its video is set up, an application starts the effect system (effect_registry.h)
// for the context and the render path it draws with, and stops it again before the video
// is taken down.
#pragma once

#include "zxshared/render/gfx_path.h"

namespace zelvo {

class r_context_t;

// Gives every loaded effect its passes for the context and path (r_effect_init).
void common_init_effects(r_context_t* context, gfx_path_t path);
// Takes every loaded effect's passes away (r_effect_shutdown); the arguments are not used.
void common_shutdown_effects(r_context_t* context, gfx_path_t path);

}  // namespace zelvo
