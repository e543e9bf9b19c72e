/*
 * Hands a set's attach, update, render and packet calls on to its generators. The loops reach them
 * through get_generator, so an empty entry or one of another class is skipped. The generators hang
 * under the set's node, which attach places before it attaches them, and one update gives them all
 * the same frame length.
 */
#include "game/render/particles/particle_set.h"

#include "game/engine_api.h"
#include "game/render/particles/particle_gen.h"

namespace zelvo {

namespace {

const unit_attr_t<UNIT_ATTR_OWNED_UNIT_ARRAY> gen_domain = {&particle_gen_u::unit_descriptor, true};

}  // namespace

ZX_UNIT_DEFINE_OWN_DESTROY(particle_set_u, ZX_UNIT_ATTR(gen_array, OWNED_UNIT_ARRAY, &gen_domain));

void particle_set_u::destroy()
{
    // The owned generators go first, while the node that theirs hang under still has its parent.
    _destroy_attributes(unit_descriptor);
    node_.set_parent(nullptr);
    unit_parent_t::destroy();
}

particle_gen_u* particle_set_u::get_generator(unsigned i) const
{
    if (i >= gen_array.count || !gen_array[i] ||
        !unit_system_t::inherits_from(gen_array[i]->get_descriptor(), &particle_gen_u::unit_descriptor))
        return nullptr;
    return static_cast<particle_gen_u*>(gen_array[i]);
}

void particle_set_u::attach(model_hookup_u* parent, const placement_t& placement, const hookup_map_t* states)
{
    if (parent) node_.set_parent(parent->get_placement_node());
    node_.set_relative(placement);
    for (unsigned i = 0; i < gen_array.count; ++i)
        if (particle_gen_u* gen = get_generator(i)) gen->attach(this);
    // States come before sizing, so generator settings that a subclass changes here still count
    // for the geometry block.
    set_states(states);
    for (unsigned i = 0; i < gen_array.count; ++i)
        if (particle_gen_u* gen = get_generator(i)) gen->prepare_buffers();
}

void particle_set_u::update()
{
    // Without the host's function dt is 0 and nothing ages.
    const float dt = engine_api_table.sys_get_lastdelta ? float(engine_api_table.sys_get_lastdelta()) : 0.0f;
    for (unsigned i = 0; i < gen_array.count; ++i)
        if (particle_gen_u* gen = get_generator(i)) gen->update(dt, emit);
}

void particle_set_u::queue_render()
{
    for (unsigned i = 0; i < gen_array.count; ++i)
        if (particle_gen_u* gen = get_generator(i)) gen->render();
}

void particle_set_u::set_packets(pp_array_t* packets)
{
    packets_ = packets;
    for (unsigned i = 0; i < gen_array.count; ++i)
        if (particle_gen_u* gen = get_generator(i)) gen->set_packets(packets);
}

}  // namespace zelvo
