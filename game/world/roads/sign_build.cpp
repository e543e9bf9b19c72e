// Building, drawing and releasing what a sign owns in the world.
#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/model/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/render/decals/decal_mesh.h"
#include "game/render/kdop/kdop_tree.h"
#include "game/world/items/current_world.h"
#include "game/world/items/hookup_map.h"
#include "game/world/roads/sign_item.h"
#include "game/world/roads/sign_overlay.h"
#include "zxcore/geometry/sphere.h"
#include "zxcore/log/message.h"
#include "zxcore/signal/curves.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/view_stack.h"

namespace zelvo {

// A variable rather than a constant, so it can be changed while running. render compares it with a
// squared distance, so 100 m has to be given as 10000.
float sign_lamps_only_distance_sq = SIGN_LAMPS_ONLY_DISTANCE_SQ;

namespace {

// Squared camera distances: beyond the last no decal is drawn, and between the fade start
// and the last the decal fades from white to black.
constexpr float DECAL_FADE_START_SQ = 40000.0f;      // 200 m
constexpr float DECAL_DISTANCE_SQ = 90000.0f;        // 300 m

// The flare classes are found by their registered names, so that a sign needs nothing of
// the flare code; a class that is not registered gets no state.
const unit_descriptor_t* hookup_class(const unit_base_t* sign, const char* name)
{
    unit_system_t* system = sign->get_system();
    return system ? system->find_unit_type(string(name)) : nullptr;
}

void map_class(hookup_map_t* map, const unit_descriptor_t* cls, const void* value)
{
    // Only an unknown class is skipped. A null value for a known class is still inserted, which
    // render uses to clear the state of the flares.
    if (cls) map->insert(cls, value);
}

// Whether the model's whole sphere, radius times factor, meets the view.
bool sphere_in_view(model_object_u* model, float factor)
{
    model_geom_u* geom = model->get_geom();
    sphere_t sphere;
    // A model without geometry or without a sphere counts as out of view.
    if (!geom || !geom->get_bounding_sphere(PMG_WHOLE_MODEL, &sphere)) return false;
    return gfx_sphere_visible(sphere.center, sphere.radius * factor, &model->get_node().get_matrix());
}

// The decal's fading grey at squared distance d2 (between 200 m and 300 m).
uint32_t faded_colour(float d2)
{
    // Falls in a straight line: 255 at 40000, 127 at 65000, near 0 just below 90000. d2 must not
    // exceed the limit, since a negative value has no defined conversion to unsigned.
    const uint32_t level = uint32_t((DECAL_DISTANCE_SQ - d2) * (1.0f / 50000.0f) * 255.0f);
    return 0xFF000000u + level * 0x010101u;
}

}  // namespace

const sign_def_t* sign_item_u::get_model_record() const
{
    base_ctrl_u* world = current_world();
    const auto* server = world ? static_cast<const resource_server_u*>(world->resource_server) : nullptr;
    if (!server || model_index >= uint32_t(server->signs.count)) return nullptr;
    return &server->signs[int32_t(model_index)];
}

const sign_def_t* sign_item_u::checked_model_record()
{
    const sign_def_t* record = get_model_record();
    // The member remembers the report, so rebuilding a sign with a bad index logs it once.
    if (!record && !bad_index_reported_) {
        bad_index_reported_ = true;
        error("[sign] sign model %u is not in the world data's sign list: the sign is not built", model_index);
    }
    return record;
}

void sign_item_u::build(const vec3_t& p0, const vec3_t& t0, const vec3_t& p1, const vec3_t& t1, kdop_tree_t* tree,
                        uint32_t look)
{
    const sign_def_t* record = checked_model_record();
    // The old parts go before the record is tested, so a rebuild with a bad index leaves nothing
    // of the previous sign standing.
    release_decal();
    release();
    if (!record) return;
    // A record is found only through the current world, so world is not null from here on.
    base_ctrl_u* world = current_world();
    has_lamps = record->flag_b ? 1 : 0;

    if (model_desc_u* desc = record->model.get()) model = desc->create_object(look, 0, nullptr, false);
    if (model) {
        // This reference is the sign's own; release_model gives it up through release_owned.
        model->add_ref();
        model->set_owned(true);
        hookup_map_t states;
        // The lamps get the address of the world's flag, not its present value, while the blinking
        // flares and the overlay get the sign itself.
        map_class(&states, hookup_class(this, "flare_lamp"), &world->lamps_lit);
        map_class(&states, hookup_class(this, "flare_blink"), this);
        map_class(&states, &sign_overlay_u::unit_descriptor, this);
        model->create_hookups(&states);
        create_model_packet_array(model);
    }
    build_actor(*record);

    vec3_t p, g;
    smooth_curve(p0, t0, p1, t1, position, &p, &g);
    // The curve's direction turned by a quarter in the horizontal plane: g = (0, 0, -1) gives s =
    // (1, 0, 0). Positive offsets lie along s.
    const vec3_t s(-g.z, 0.0f, g.x);
    vec3_t at = p + s * side_offset;
    at.y += height;
    quat_t rotation;
    // A sign on the right is oriented along the curve and one on the left against it; an offset of
    // zero is treated as left.
    rotation.set_cartes(side_offset > 0.0f ? vec3_t(g.x, 0.0f, g.z) : vec3_t(-g.x, 0.0f, -g.z));
    const placement_t placement(at, rotation);
    // Actor and model get the same placement, so they agree until the actor moves and render
    // copies its placement to the model.
    if (actor) actor->set_world_placement(placement);
    if (model) model->get_node().set_relative(placement);
    build_decal(*record, tree, placement, g);
}

void sign_item_u::build_actor(const sign_def_t& record)
{
    base_ctrl_u* world = current_world();
    physics_scene_t* scene = world ? world->physics_scene : nullptr;
    if (!scene) return;
    if (record.flag_a)
        actor = scene->create_dynamic_actor();
    else
        actor = scene->create_static_actor();
    model_coll_u* collision = record.collision.get();
    float h = 0.0f;
    // The height of the first collision shape sets both the mass offset and the mass box. Without
    // it the actor stays, but has no shapes.
    if (!actor || !collision || !phys_first_shape_height(collision, scene, &h)) return;
    // The mass offset scales with the height: a shape 2 m high gives 1.2 m upwards.
    actor->set_mass_offset(vec3_t(0.0f, 0.6f * h, -0.5f));
    phys_create_collision_shapes(collision, 0, 0, scene, actor, &shapes);
    for (physics_shape_t* shape : shapes) {
        shape->set_material(SIGN_SHAPE_MATERIAL);
        shape->set_surface_index(SIGN_SHAPE_SURFACE);
    }
    // Mass is given to dynamic actors only; the box takes the shape's height and a fixed 4 by 4
    // base.
    if (!actor->is_static()) actor->set_mass_world(SIGN_MASS, PHYSICS_SHAPE_BOX, vec3_t(4.0f, h, 4.0f));
}

void sign_item_u::build_decal(const sign_def_t& record, kdop_tree_t* tree, const placement_t& placement,
                              const vec3_t& g)
{
    material_u* material = record.decal.get();
    // The decal is projected onto the ground held in the tree, so a build without a tree has none.
    if (!tree || !material) return;
    const vec3_t s(-g.z, 0.0f, g.x);
    const vec3_t forward(g.x, 0.0f, g.z);
    const vec3_t towards_road = s * record.offset[0];
    vec3_t centre = placement.position + forward * record.offset[2];
    // Moves the centre towards the curve from either side. With a unit direction and an offset of
    // 1, a sign at 5 m has its decal at 4 m, and one at -5 m at -4 m.
    centre = side_offset > 0.0f ? centre - towards_road : centre + towards_road;
    decal = tree->project_decal(centre, vec3_t(record.size[0], record.size[1], record.size[2]), placement.rotation);
    if (decal && decal->get_proto()) decal->get_proto()->set_material(material);
}

void sign_item_u::render()
{
    if (!model) return;
    base_ctrl_u* world = current_world();
    const unit_descriptor_t* lamp_class = hookup_class(this, "flare_lamp");
    // An awake actor means that the sign has been pushed. The flares are switched off only the
    // first time, but the model follows the actor in each frame until it sleeps again, then keeps
    // its last placement.
    if (actor && !actor->is_sleeping()) {
        if (!knocked) {
            knocked = 1;
            hookup_map_t off;
            map_class(&off, lamp_class, nullptr);
            map_class(&off, hookup_class(this, "flare_blink"), nullptr);
            model->set_hookup_states(&off);
        }
        model->get_node().set_relative(actor->get_world_placement());
    }

    bool wants_decal = world && world->lamps_lit && decal;
    vec3_t camera;
    gfx_get_camera(&camera);
    const vec3_t at = actor ? actor->get_world_placement().position : model->get_node().get_relative().position;
    const float d2 = length_squared(at - camera);
    // Far signs with lamps draw only their lamp flares and skip the model itself.
    if (has_lamps && d2 > sign_lamps_only_distance_sq) {
        if (!model->is_visible())
            wants_decal = false;
        else if (lamp_class)
            model->queue_render_hookups(lamp_class);
    } else if (sphere_in_view(model, wants_decal ? 2.0f : 1.0f)) {
        // The sphere was doubled while a decal is wanted, because the decal lies beside the sign
        // and can be in view when the model is not.
        model->queue_render();
    } else {
        wants_decal = false;
    }

    // The distance test must stay ahead of the fading, as faded_colour needs d2 below the limit. A
    // knocked sign loses its decal, which would stay behind at the old place.
    if (knocked || !wants_decal || d2 >= DECAL_DISTANCE_SQ) return;
    if (d2 > DECAL_FADE_START_SQ) decal->color = faded_colour(d2);
    if (r_proto_t* proto = decal->get_proto()) gfx_queue_proto(proto);
}

void sign_item_u::update()
{
    if (model) model->update();
}

// Leaves the decal alone; build calls release_decal separately.
void sign_item_u::release()
{
    release_actor();
    release_model();
}

placement_t sign_item_u::get_world_placement()
{
    return actor ? actor->get_world_placement() : placement_t();
}

void sign_item_u::release_actor()
{
    // The shapes are deleted while the actor they were created for still exists.
    phys_delete_shapes(&shapes);
    delete actor;
    actor = nullptr;
}

void sign_item_u::release_model()
{
    // The member is cleared before the reference is given up, so code that runs during the release
    // finds no model on the sign.
    model_object_u* old = model;
    model = nullptr;
    unit_base_t::release_owned(old);
}

void sign_item_u::release_decal()
{
    delete decal;
    decal = nullptr;
}

}  // namespace zelvo
