/*
 * Builds a unit system of its own, one effect with a render queue and a material of that effect,
 * then makes the models, generators and sets of the particle tests inside that system. Sets and
 * loose generators go into held_, which teardown releases while the unit system still exists.
 * Protos that a test queues are read back from the one shared queue, so setup has to finish before
 * the builders are used.
 */
#include "game/render/particles/tests/particle_world.h"

#include <gtest/gtest.h>

#include "game/engine_api.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "zxshared/render/parameter_packet.h"
#include "platform/os/os_library.h"
#include "zxshared/effect/effect.h"
#include "zxshared/render/material_unit.h"

namespace zelvo {

// A failed ASSERT returns from here at once and gtest still runs TearDown, so members set late may
// be null there.
void particle_world::SetUp()
{
    render_world::SetUp();
    engine_api_bind(os_library_open_program());
    // set_default replaces the current default, so the old one is kept for TearDown to put back.
    previous_ = unit_system_t::get_default();
    system = new unit_system_t(bank);
    ASSERT_TRUE(system->is_usable());
    system->set_default();
    for (auto registration : {&particle_gen_u::register_class, &particle_set_u::register_class,
                              &model_particle_u::register_class, &model_template_u::register_class,
                              &piece_model_u::register_class})
        ASSERT_TRUE(registration(bank));
    ASSERT_TRUE(parameter_packet_register_classes(bank));
    ASSERT_TRUE(vek4_packet_classes_register(bank));
    ASSERT_TRUE(create_global_packets());
    effect = make_effect("qe", 1);
    ASSERT_NE(effect, nullptr);
    queue = gfx_queue_alloc();
    effect->queue = queue;
    write("/m/a.mat", "material : \"qe\" { }");
    material = get_material("/m/a.mat");
    ASSERT_TRUE(material);
}

void particle_world::TearDown()
{
    for (unit_base_t* unit : held_) unit_base_t::release_owned(unit);
    held_.clear();
    // Null when setup stopped before the allocation; once the queue exists, effect is set too. The
    // effect lets go of the queue before it is freed and keeps no dangling pointer.
    if (queue) {
        gfx_queue_flush(queue);
        effect->queue = nullptr;
        gfx_queue_free(queue);
    }
    material.reset();
    destroy_global_packets();
    unit_system_t::clean_garbage();
    delete system;
    if (previous_) previous_->set_default();
    render_world::TearDown();
}

piece_model_u* particle_world::new_model(const std::vector<float>& xyz, const std::vector<uint16_t>& indices,
                                         material_u* m)
{
    auto* model = static_cast<piece_model_u*>(piece_model_u::create_instance(system));
    model->add_ref();
    model->set_owned(true);
    model->set_geometry(xyz, indices, m ? m : material.get());
    return model;
}

particle_gen_u* particle_world::new_generator()
{
    auto* gen = static_cast<particle_gen_u*>(particle_gen_u::create_instance(system));
    gen->add_ref();
    gen->set_owned(true);
    gen->model = new_model();
    return gen;
}

particle_gen_u* particle_world::loose_generator()
{
    particle_gen_u* gen = new_generator();
    held_.push_back(gen);
    return gen;
}

particle_set_u* particle_world::new_set(const std::vector<particle_gen_u*>& generators, const placement_t& at,
                                        bool is_model_particle)
{
    auto* set = static_cast<particle_set_u*>(is_model_particle ? model_particle_u::create_instance(system)
                                                               : particle_set_u::create_instance(system));
    set->add_ref();
    set->set_owned(true);
    // Filled before attach, so the set is attached with its full list.
    for (particle_gen_u* gen : generators) set->gen_array.append(gen);
    set->attach(nullptr, at, nullptr);
    held_.push_back(set);
    return set;
}

std::vector<particle_t> particle_world::particles(const particle_gen_u* gen)
{
    std::vector<particle_t> list;
    // Records are copied by value, so the result keeps its numbers when the generator updates
    // later.
    for (const vdatalist_node_t* node = gen->get_particles().get_head(); node; node = node->next)
        list.push_back(*static_cast<const particle_t*>(node->data()));
    return list;
}

std::vector<r_proto_t*> particle_world::take_queued()
{
    // The pointers are copied out before the flush; a second call with nothing queued in between
    // returns an empty list.
    std::vector<r_proto_t*> protos(queue->data, queue->data + queue->count);
    gfx_queue_flush(queue);
    return protos;
}

}  // namespace zelvo
