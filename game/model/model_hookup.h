// What hangs on a model's locator.
//
// `model_hookup_u` is the abstract base of everything that can be attached at a locator
// of a model object: flares, particle sets, sign overlays, model objects and duplicates.
// A model object clones the hook-up unit named like each of its locators, attaches the
// clone under itself at the locator's placement and hands it the owner's state map
// (hookup_map.h), in which each hook-up class looks up its own class.
#pragma once

#include "zxcore/units/unit_declare.h"

namespace zelvo {
class placement_node_t;
class placement_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class hookup_map_t;

// Class "model_hookup", abstract and never registered; no attributes. Its clone logs "Can
// not clone instance of abstract class model_hookup_u." and yields null.
class model_hookup_u : public unit_t {
    ZX_UNIT(model_hookup_u, unit_t);

    // Hangs the hook-up under parent's placement node at placement (relative to it) and
    // applies states (may be null).
    virtual void attach(model_hookup_u* parent, const placement_t& placement, const hookup_map_t* states) = 0;
    // Takes the hook-up's state from the map: each class looks up its own descriptor.
    virtual void set_states(const hookup_map_t* states) = 0;
    // The per-frame update.
    virtual void update() = 0;
    // Puts its render protos into the render queues.
    virtual void queue_render() = 0;
    // The node under which children hang, or null.
    virtual placement_node_t* get_placement_node() = 0;
};

}  // namespace zelvo

#pragma GCC visibility pop
