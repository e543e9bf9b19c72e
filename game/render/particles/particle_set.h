// Particle sets: the particle effects that hang on a model's locators.
//
// `particle_set_u` is a model hook-up (model_hookup.h) that owns a list of generators
// (particle_gen.h): attached under its parent at the locator's placement, it places every
// generator relative to itself, updates them once a frame with the host's last frame
// length and renders them in array order. Its emit flag (on at first) lets subclasses
// stop the spawning while live particles age out. `model_particle_u` (model_particle.h) is
// the set a model places on a locator; the vehicles' emitters derive from it too.
#pragma once

#include "game/model/model_hookup.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/geometry/matrix_node.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class particle_gen_u;
class pp_array_t;

// Class "particle_set", registered by the game-support layer. Cloned and owned by the
// model object it hangs on; it owns its generators.
class particle_set_u : public model_hookup_u {
    ZX_UNIT(particle_set_u, model_hookup_u);

    // Hangs the node under parent's (when given) at placement, attaches every generator,
    // applies set_states and sizes every generator's geometry.
    void attach(model_hookup_u* parent, const placement_t& placement, const hookup_map_t* states) override;
    // Nothing here; subclasses take their state.
    void set_states(const hookup_map_t*) override {}
    // Every generator's update with sys_get_lastdelta and the emit flag.
    void update() override;
    // Every generator's render, in array order.
    void queue_render() override;
    placement_node_t* get_placement_node() override { return &node_; }

    // Stores the array (not owned) and hands it to every generator's proto.
    void set_packets(pp_array_t* packets);
    pp_array_t* get_packets() const { return packets_; }

    unsigned get_generator_count() const { return gen_array.count; }
    // Generator i, or null (outside the array, or not a generator).
    particle_gen_u* get_generator(unsigned i) const;
    matrix_node_t& get_node() { return node_; }

    array_dyn_t<unit_base_t*> gen_array;  // owned particle_gen_u
    bool emit = true;                     // spawning on; live particles age out either way

private:
    matrix_node_t node_;
    pp_array_t* packets_ = nullptr;  // not owned
};

}  // namespace zelvo

#pragma GCC visibility pop
