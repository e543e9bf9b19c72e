// What the world effects' sources share: making a pass for an accepted pass name, and the
// render path tests of their tables.
#pragma once

#include "game/render/effects/vek4_effect.h"
#include "zxshared/effect/effect_registry.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// What an accepted pass name sets on the new pass.
struct world_pass_setup_t {
    int32_t part = 0;
    bool no_specular = false;
    bool fog_to_black = false;
    bool dim_specular = false;
};

// A new pass of class P for effect with the setup; null when it cannot be made.
template <class P>
effect_pass_u* world_make_pass(const effect_u& effect, const world_pass_setup_t& setup)
{
    effect_pass_u* made = effect.create_pass_unit(P::unit_descriptor);
    if (!made) return nullptr;
    P* pass = static_cast<P*>(made);
    if constexpr (requires { pass->part; }) pass->part = setup.part;
    pass->no_specular = setup.no_specular;
    pass->fog_to_black = setup.fog_to_black;
    pass->dim_specular = setup.dim_specular;
    return pass;
}

// A pass of class P for "default" alone.
template <class P>
effect_pass_u* world_make_default_pass(const effect_u& effect, const string& pass_name)
{
    return pass_name == string("default") ? world_make_pass<P>(effect, world_pass_setup_t()) : nullptr;
}

inline bool world_is_path(gfx_path_t path)
{
    return r_effect_get_path() == path;
}

}  // namespace zelvo

#pragma GCC visibility pop
