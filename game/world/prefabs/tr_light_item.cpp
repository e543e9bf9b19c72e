/*
 * Builds a traffic light from a world data record and draws it. build() looks up the record, makes
 * the model, points its flares at one word of a phase clock, then makes the physics actor and the
 * glow decal; render() reads that same word for the glow's colour. While the actor is awake its
 * placement drives the model's. clear() undoes a build, so it runs before a new one and again on
 * destruction.
 */
#include "game/world/prefabs/tr_light_item.h"

#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/render/decals/decal_mesh.h"
#include "game/render/flares/flares.h"
#include "game/render/kdop/kdop_tree.h"
#include "game/world/items/current_world.h"
#include "game/world/items/hookup_map.h"
#include "game/world/prefabs/traffic_light_timer.h"
#include "zxcore/geometry/sphere.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/view_stack.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(tr_light_item_u);

// render() compares against this variable and not the constant. A value below GLOW_DISTANCE_SQ
// shortens the glow's range too, because the glow is drawn only when the whole model was queued.
float tr_light_flares_only_distance_sq = TR_LIGHT_FLARES_ONLY_DISTANCE_SQ;

namespace {

// Squared camera distances: beyond the first no glow, and between the second and the
// first the glow fades.
constexpr float GLOW_DISTANCE_SQ = 40000.0f;         // 200 m
constexpr float GLOW_FULL_DISTANCE_SQ = 10000.0f;    // 100 m
constexpr float GLOW_LEVELS = 143.0f;                // 0x8F, the full colour's channel

const vec3_t MASS_OFFSET(2.0f, 7.0f, 2.0f);

// The glow of one lane count: offset before the light, half extents, material.
struct glow_shape_t {
    vec3_t offset;
    vec3_t half_extents;
    const char* material;
};
// Indexed by lane count minus one, which build() has checked to be 0 to 2.
const glow_shape_t GLOW_SHAPES[3] = {
    {vec3_t(7.5f, 0, 0), vec3_t(20, 2, 20), "/material/decal/trlight1.mat"},
    {vec3_t(12.0f, 0, 0), vec3_t(20, 2, 20), "/material/decal/trlight1.mat"},
    {vec3_t(12.0f, 0, 0), vec3_t(15, 2, 18), "/material/decal/trlight3.mat"},
};

// Both tables are indexed by the state word: red, green, amber. Amber puts the same level into the
// two low bytes, red and green into one.
const uint32_t FULL_COLOURS[3] = {0xFF00008Fu, 0xFF008F00u, 0xFF008F8Fu};
const uint32_t MULTIPLIERS[3] = {0x000001u, 0x000100u, 0x000101u};

// The clocks of the current world: four-phase, six-phase.
traffic_light_timer_u* world_timer(bool six_phase)
{
    base_ctrl_u* world = current_world();
    return world ? static_cast<traffic_light_timer_u*>(six_phase ? world->timer_b : world->timer_a) : nullptr;
}

}  // namespace

// The fade is linear in squared distance. At d2 = 25000 and red, 15000 / 30000 * 143 gives 71
// (0x47), so the colour is 0xFF000047. A level never passes 143, so the multiplication cannot
// carry into the next byte. The caller must keep d2 at or below GLOW_DISTANCE_SQ, or the level
// would be negative before its conversion to unsigned.
uint32_t tr_light_glow_colour(uint32_t state, float d2)
{
    if (state > TRAFFIC_LIGHT_AMBER) state = TRAFFIC_LIGHT_RED;
    if (d2 <= GLOW_FULL_DISTANCE_SQ) return FULL_COLOURS[state];
    const uint32_t level = uint32_t((GLOW_DISTANCE_SQ - d2) * (1.0f / 30000.0f) * GLOW_LEVELS);
    return 0xFF000000u + level * MULTIPLIERS[state];
}

tr_light_item_u::~tr_light_item_u()
{
    clear();
}

void tr_light_item_u::destroy()
{
    clear();
    unit_parent_t::destroy();
}

void tr_light_item_u::build(uint32_t type, const placement_t& placement, uint32_t exit, uint32_t exit_count,
                            uint32_t lane_count, kdop_tree_t* tree)
{
    base_ctrl_u* world = current_world();
    const auto* server = world ? static_cast<const resource_server_u*>(world->resource_server) : nullptr;
    // This check and the lane check come before clear(), so a refused build leaves the earlier
    // light as it was.
    if (!server || type >= uint32_t(server->tr_lights.count)) {
        error("[tr_light] traffic light type %u is not in the world data's list: no light is made", type);
        return;
    }
    if (lane_count < 1 || lane_count > 3) {
        error("[tr_light] a traffic light for %u lanes cannot be made (1 to 3)", lane_count);
        return;
    }
    const tr_light_def_t& record = server->tr_lights[int32_t(type)];
    const uint32_t lane_index = lane_count - 1;
    clear();

    if (model_desc_u* desc = record.models[lane_index].get()) model = desc->create_object(0, 0, nullptr, false);
    if (model) {
        model->add_ref();
        model->set_owned(true);
    }
    traffic_light_timer_u* timer = world_timer(exit_count == 3);
    // With three exits, exit k takes word k of the six-phase clock. Otherwise exits 0 and 2 share
    // word 0 and exits 1 and 3 share word 1. The pointer is null without a clock or past its
    // words.
    state = timer ? timer->get_state(exit_count == 3 ? exit : exit % 2) : nullptr;
    if (model) {
        hookup_map_t states;
        // The flares receive the address of the word, not its value, so a change of phase reaches
        // them without a call from here.
        states.insert(&flare_traffic_u::unit_descriptor, state);
        model->create_hookups(&states);
        create_model_packet_array(model);
    }
    build_actor(record, lane_index, placement);
    if (model) model->get_node().set_relative(placement);

    // Without a tree the decal stays null after clear(), and render() then skips the glow.
    if (!tree) return;
    const glow_shape_t& glow = GLOW_SHAPES[lane_index];
    vec3_t offset;
    // The table's offset is in the light's own axes; turning it by the placement keeps the glow on
    // the same side of the light whichever way it faces.
    offset = normal_rotate(glow.offset, placement.rotation);
    decal = tree->project_decal(placement.position + offset, glow.half_extents, placement.rotation);
    if (decal && decal->get_proto()) {
        const resource_tie_t<material_u> material = get_material(string(glow.material));
        decal->get_proto()->set_material(material.get());
    }
}

void tr_light_item_u::build_actor(const tr_light_def_t& record, uint32_t lane_index, const placement_t& placement)
{
    base_ctrl_u* world = current_world();
    physics_scene_t* scene = world ? world->physics_scene : nullptr;
    if (!scene) return;
    if (record.flag)
        actor = scene->create_dynamic_actor();
    else
        actor = scene->create_static_actor();
    if (!actor) return;
    actor->set_mass_offset(MASS_OFFSET);
    if (model_coll_u* collision = record.collisions[lane_index].get()) {
        // The first shape's height sizes the box that the mass is spread over. A static actor, or
        // a collision without that height, gets no mass here.
        float h = 0.0f;
        const bool has_height = phys_first_shape_height(collision, scene, &h);
        phys_create_collision_shapes(collision, 0, 0, scene, actor, &shapes);
        for (physics_shape_t* shape : shapes) {
            shape->set_material(TR_LIGHT_SHAPE_MATERIAL);
            shape->set_surface_index(TR_LIGHT_SHAPE_SURFACE);
        }
        if (!actor->is_static() && has_height)
            actor->set_mass_world(TR_LIGHT_MASS, PHYSICS_SHAPE_BOX, vec3_t(5.0f, h, 5.0f));
    }
    actor->set_world_placement(placement);
}

void tr_light_item_u::render()
{
    if (!model) return;
    base_ctrl_u* world = current_world();
    if (actor && !actor->is_sleeping()) {
        // The flag makes the switch-off happen once; later frames only move the model. The map
        // uses the same key as build() but a null state, which parts the flares from the clock.
        if (!knocked) {
            knocked = 1;
            hookup_map_t off;
            off.insert(&flare_traffic_u::unit_descriptor, nullptr);
            model->set_hookup_states(&off);
        }
        model->get_node().set_relative(actor->get_world_placement());
    }
    vec3_t camera;
    gfx_get_camera(&camera);
    const vec3_t at = actor ? actor->get_world_placement().position : model->get_node().get_relative().position;
    const float d2 = length_squared(at - camera);
    bool queued = false;
    // On this branch queued stays false, so a light reduced to its flares never draws a glow.
    if (d2 > tr_light_flares_only_distance_sq) {
        if (model->is_visible()) model->queue_render_hookups(&flare_traffic_u::unit_descriptor);
    } else {
        model_geom_u* geom = model->get_geom();
        sphere_t sphere;
        if (geom && geom->get_bounding_sphere(PMG_WHOLE_MODEL, &sphere) &&
            gfx_sphere_visible(sphere.center, sphere.radius * 1.5f, &model->get_node().get_matrix())) {
            model->queue_render();
            queued = true;
        }
    }
    if (!queued || knocked || !decal || !world || !world->lamps_lit || d2 >= GLOW_DISTANCE_SQ) return;
    // Without a clock word the decal keeps the colour it already has.
    if (state) decal->color = tr_light_glow_colour(*state, d2);
    if (r_proto_t* proto = decal->get_proto()) gfx_queue_proto(proto);
}

void tr_light_item_u::update()
{
    if (model) model->update();
}

// Unlike clear(), this leaves the decal in place. The model pointer is nulled before the object is
// let go, so the member never points at a released model.
void tr_light_item_u::release()
{
    phys_delete_shapes(&shapes);
    delete actor;
    actor = nullptr;
    model_object_u* old = model;
    model = nullptr;
    unit_base_t::release_owned(old);
}

void tr_light_item_u::clear()
{
    delete actor;
    actor = nullptr;
    model_object_u* old = model;
    model = nullptr;
    unit_base_t::release_owned(old);
    phys_delete_shapes(&shapes);
    release_decal();
}

void tr_light_item_u::release_decal()
{
    delete decal;
    decal = nullptr;
}

}  // namespace zelvo
