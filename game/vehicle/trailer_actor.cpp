/*
 * Runs the trailer the player's truck can couple, from offering itself and hitching to damage,
 * drag and a projected shadow. Each frame update offers an unhitched trailer to the truck, while
 * hitch and unhitch keep the truck's HUD in step. Contacts reach on_contact through the listener
 * that setup puts on the collision shapes, and they raise the damage shared with the HUD. The
 * shadow's box and scale are fixed in create_shadow; render_extra then has update_shadow refresh
 * the receivers, matrix and screen rectangle before it draws. The truck is looked up anew at each
 * use and may be null.
 */
#include "game/vehicle/trailer_actor.h"

#include <algorithm>
#include <cmath>

#include "game/actors/game_actor.h"
#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/model/model_format.h"
#include "game/model/model_geom.h"
#include "game/model/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/render/kdop/kdop.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/packets/global_packets.h"
#include "game/render/projected/projected_texture.h"
#include "game/render/shaderlib/shaderlib.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
#include "game/world/items/kdop_item.h"
#include "game/world/segments/segment.h"
#include "soundbase/sound_unit.h"
#include "zxcore/geometry/sphere.h"
#include "zxcore/log/message.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"
#include "zxcore/math/rotation.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/render/viewport.h"

namespace zelvo {

namespace {

// The sound tag of the user interface's one-shot sounds.
constexpr int APPLAUSE_TAG = 10;
// The shadow's box: 30 below the trailer to 1.5 above, scaled by its width and model.
constexpr float SHADOW_BELOW = -30.0f;
constexpr float SHADOW_ABOVE = 1.5f;
constexpr float SHADOW_WIDTH_SCALE = 1.3f;
constexpr float SHADOW_LENGTH_SCALE = 2.35f;
// A trailer whose up direction is flatter than this draws no shadow.
constexpr float SHADOW_UPRIGHT = 0.5f;

// The cast gives null when the current controller is of another kind, so callers test the result.
base_ctrl_u* world() { return dynamic_cast<base_ctrl_u*>(current_controller()); }

// The angle between two directions, radians.
float angle_between(const vec3_t& a, const vec3_t& b)
{
    const float la = length(a);
    const float lb = length(b);
    // Written as a negation so that a NaN length also ends here; a direction without length counts
    // as angle 0.
    if (!(la > 0.0f && lb > 0.0f)) return 0.0f;
    // Rounding can push the quotient just past 1, where acos would give NaN, hence the clamp.
    return std::acos(std::clamp(dot(a, b) / (la * lb), -1.0f, 1.0f));
}

// A missing shape, or one without an actor, counts as standing still, so a hit against it is
// measured by the other side's speed alone. The scene's scale turns the physics velocity into the
// units the damage formula expects.
vec3_t velocity_of(physics_shape_t* shape)
{
    physics_actor_t* actor = shape ? shape->get_actor() : nullptr;
    if (!actor) return vec3_t(0, 0, 0);
    physics_scene_t* scene = actor->get_scene();
    return actor->get_linear_velocity() * (scene ? scene->get_scale() : 1.0f);
}

}  // namespace

ZX_UNIT_DEFINE_OWN_DESTROY(trailer_actor_u);

float trailer_drag_of(float s, bool overweight, float mass)
{
    // The factor drops to 0 only when the overweight mark and the mass add up to exactly 0. A
    // loaded trailer at s = 25 gets 1000 x 5 x 0.1 = 500, and at s = -25 it gets -500.
    const float k = ((overweight ? 1.0f : 0.0f) + mass == 0.0f) ? 0.0f : TRAILER_DRAG;
    const float sign = s > 0.0f ? 1.0f : s < 0.0f ? -1.0f : 0.0f;
    return k * sign * std::sqrt(std::fabs(s)) * 0.1f;
}

float trailer_damage_after(float damage, float fragility, float relative_speed)
{
    // With fragility 1 and a relative speed of 20, one contact adds 2 x 20 x 0.0001 = 0.004, so
    // 250 such contacts wreck an undamaged load.
    return std::min(1.0f, damage + (fragility + 1.0f) * relative_speed * TRAILER_DAMAGE_PER_SPEED);
}

trailer_actor_u::~trailer_actor_u()
{
    // Repeats the first steps of destroy for a trailer that is deleted without it; after destroy
    // the shadow pointer is already null.
    leave_truck();
    release_shadow();
}

void trailer_actor_u::destroy()
{
    leave_truck();
    release_shadow();
    trailer_u::destroy();
}

void trailer_actor_u::release_shadow()
{
    // The member is cleared before the release, so code reached from the release finds no
    // half-gone shadow.
    projected_texture_u* held = shadow;
    shadow = nullptr;
    unit_base_t::release_owned(held);
}

game_actor_u* trailer_actor_u::player_truck()
{
    base_ctrl_u* controller = world();
    return controller ? controller->get_game_actor() : nullptr;
}

void trailer_actor_u::show_message(const char* text, float seconds)
{
    game_actor_u* truck = player_truck();
    if (truck && truck->has_hud()) truck->show_hud_message(string(text), seconds);
}

void trailer_actor_u::leave_truck()
{
    game_actor_u* truck = player_truck();
    if (!truck) return;
    truck->drop_trailer(this);
    truck->show_hud_trailer_icon(false);
}

// --- set-up and the frame ---

bool trailer_actor_u::setup(physics_scene_t* into, unit_base_t* data_unit, unit_base_t* second_data)
{
    if (!trailer_u::setup(into, data_unit, second_data)) return false;
    // The listener is a member of this trailer and the shapes get its address, so they must not
    // report contacts once the trailer is gone.
    for (physics_shape_t* shape : collision_shapes) shape->set_listener(&contact_listener_);
    create_shadow();
    return true;
}

void trailer_actor_u::update()
{
    trailer_u::update();
    if (base_ctrl_u* controller = world(); controller && body)
        controller->query_box(get_world_placement().position, TRAILER_QUERY_HALF);
    if (!is_hitched()) offer_coupling();
}

void trailer_actor_u::offer_coupling()
{
    game_actor_u* truck = player_truck();
    if (!truck || !truck->get_vehicle() || !body) return;
    vec3_t hook;
    truck->get_hook_position(&hook);
    // Squared lengths are compared to spare the root: a reach of 1.2 becomes 1.44.
    const float reach = TRAILER_COUPLING_REACH * TRAILER_COUPLING_REACH;
    if (length_squared(hook - get_kingpin_position()) <= reach) truck->set_attach_candidate(this);
}

// --- hitching ---

void trailer_actor_u::hitch(physics_actor_t* tractor, const vec3_t& hook)
{
    // Measured before the base class couples the trailer, so it is the gap the driver actually
    // left.
    const float distance = length(hook - get_kingpin_position());
    if (first_hitch && distance < TRAILER_PERFECT_DISTANCE) {
        show_message(TRAILER_PERFECT_TEXT, TRAILER_PERFECT_SECONDS);
        if (engine_api_table._snd_create_oneshot)
            if (sound_u* sound = engine_api_table._snd_create_oneshot(string(TRAILER_APPLAUSE), 0, APPLAUSE_TAG))
                sound->play();
    }
    trailer_u::hitch(tractor, hook);
    if (game_actor_u* truck = player_truck()) {
        truck->show_hud_trailer_icon(true);
        // Contacts while unhitched raise the damage without touching the HUD, so the current value
        // has to be shown at coupling.
        truck->set_hud_trailer_damage(damage);
    }
    first_hitch = false;
}

void trailer_actor_u::unhitch()
{
    trailer_u::unhitch();
    leave_truck();
}

// Compares the trailer's heading with the truck's. It does not test is_hitched itself, so that is
// left to the caller.
void trailer_actor_u::check_lost()
{
    game_actor_u* truck = player_truck();
    if (!truck || !truck->get_vehicle() || !body) return;
    const vec3_t a = get_forward();
    const vec3_t b = normal_rotate(vec3_t(0, 0, -1), truck->get_vehicle_orientation());
    // The roll test compares cosines: cos(50 degrees) is about 0.643, and an up direction with a
    // smaller y leans further than that. Pitch lowers y as well and so counts towards the same
    // limit.
    static const float roll_limit = std::cos(TRAILER_ROLL_ANGLE);
    const bool is_lost = std::fabs(angle_between(a, b)) > TRAILER_JACKKNIFE_ANGLE || get_up().y < roll_limit;
    if (!is_lost) return;
    unhitch();
    show_message(TRAILER_LOST_TEXT, TRAILER_LOST_SECONDS);
}

// --- the physics step ---

void trailer_actor_u::wheel_step(physics_actor_t* wheel)
{
    // The drag is added once per call, whichever wheel is stepped, so a step that covers four
    // wheels applies it four times.
    trailer_u::wheel_step(wheel);
    apply_drag();
}

void trailer_actor_u::apply_drag()
{
    const trailer_vehicle_data_u* own = get_data();
    if (!body || !scene || !own) return;
    vec3_t v;
    body->get_local_velocity(&v);
    // Forward is -z, so the sign is turned to make s positive when driving ahead. The resulting
    // force along +z then points backwards.
    const float s = -v.z * scene->get_scale();
    vec3_t force = normal_rotate(vec3_t(0, 0, trailer_drag_of(s, overweight, own->mass)), body->get_current_rotation());
    // Driving uphill, backwards also points down; that part is removed so the drag does not press
    // the trailer into the road. An upward part stays.
    if (force.y < 0.0f) force.y = 0.0f;
    body->add_force_world(force);
}

void trailer_actor_u::on_contact(physics_shape_t* a, physics_shape_t* b, const vec3_t& position)
{
    const trailer_vehicle_data_u* own = get_data();
    const float fragility = own ? own->fragility : 0.0f;
    // Damage grows whether or not the trailer is hitched; only the sound and the HUD below need a
    // truck towing it.
    damage = trailer_damage_after(damage, fragility, length(velocity_of(b) - velocity_of(a)));
    if (!is_hitched()) return;
    game_actor_u* truck = player_truck();
    if (!truck) return;
    // The sound goes by what was hit, so the shape that is not on the trailer's body is picked. If
    // a is null there is no other shape and no sound.
    const physics_shape_t* other = a && a->get_actor() == body ? b : a;
    if (other && other->get_material() != TRAILER_SILENT_MATERIAL) truck->play_crash_sound(other, position);
    truck->set_hud_trailer_damage(damage);
}

// --- the shadow ---

void trailer_actor_u::create_shadow()
{
    // Setting up again replaces the old shadow instead of leaking it. If no new unit can be made,
    // the pointer stays null and update_shadow returns false.
    release_shadow();
    unit_base_t* unit = unit_system_t::create_unit(unit_system_t::get_default(), projected_texture_u::unit_descriptor);
    if (!unit) return;
    unit->add_ref();
    unit->set_owned(true);
    shadow = static_cast<projected_texture_u*>(unit);
    shadow->set_material(string(TRAILER_SHADOW_MATERIAL));
    shadow_offset = vec3_t(0, 0, 0);
    const float w = get_size().x;
    sphere_t sphere;
    model_geom_u* geom = model ? model->get_geom() : nullptr;
    // Without geometry or a bounding sphere the radius is 0, which leaves a box without length.
    const float r = geom && geom->get_bounding_sphere(PMG_WHOLE_MODEL, &sphere) ? sphere.radius : 0.0f;
    // For a width of 2.5 and a radius of 6 the box spans x -1.25 to 1.25 and z -6 to 6, with
    // scales 1 / 3.25 and 1 / 14.1.
    shadow_min = vec3_t(-w * 0.5f, SHADOW_BELOW, -r);
    shadow_max = vec3_t(w * 0.5f, SHADOW_ABOVE, r);
    // A box without width or length projects nothing (rather than an infinite scale).
    shadow_scale = vec3_t(w > 0.0f ? 1.0f / (SHADOW_WIDTH_SCALE * w) : 0.0f, 1.0f,
                          r > 0.0f ? 1.0f / (SHADOW_LENGTH_SCALE * r) : 0.0f);
}

void trailer_actor_u::shadow_hull(kdop_t* out, vec3_t corners[8]) const
{
    const placement_t at = get_world_placement();
    const vec3_t centre = at.position + normal_rotate(shadow_offset, at.rotation);
    out->clear();
    for (unsigned i = 0; i < 8; ++i) {
        // The bits of i pick the corner: i = 5 takes the largest x, the smallest y and the largest
        // z.
        const vec3_t local((i & 1) ? shadow_max.x : shadow_min.x, (i & 2) ? shadow_max.y : shadow_min.y,
                           (i & 4) ? shadow_max.z : shadow_min.z);
        // Only x and z turn with the trailer; the height is added along the world's y, so the box
        // hangs straight down even when the trailer leans.
        corners[i] = centre + normal_rotate(vec3_t(local.x, 0, local.z), at.rotation) + vec3_t(0, local.y, 0);
        out->extend(corners[i]);
    }
}

bool trailer_actor_u::update_shadow(float dt)
{
    base_ctrl_u* controller = world();
    if (!shadow || !body || !controller || !controller->active_camera || !controller->active_camera->is_alive())
        return false;
    kdop_t hull;
    vec3_t corners[8];
    shadow_hull(&hull, corners);
    // Has to come before the bounds and the receiver count are read, since the rectangle below is
    // built from what the shadow has gathered.
    controller->query_tree(hull, shadow);
    shadow->update(dt);

    // The screen rectangle of the receivers' bounds, seen by the main camera.
    const kdop_t& bounds = shadow->update_bounds();
    viewport_t view;
    if (const game_proc_t* process = game_proc()) process->get_view_desc(&view);
    const float width = std::fabs(view.rect.right - view.rect.left);
    const float height = std::fabs(view.rect.bottom - view.rect.top);
    mat4_t projection;
    matrix_set_identity(&projection);
    if (pp_global_camera) projection = pp_global_camera->projection;
    mat4_t to_screen;
    mult_matrix_matrix(&to_screen, main_camera_matrix(), projection);
    // Starts inside out so that the first corner replaces all four limits; without receivers it
    // stays that way.
    float left = width, right = 0.0f, bottom = height, top = 0.0f;
    for (unsigned i = 0; i < 8 && shadow->get_receiver_count() > 0; ++i) {
        const vec3_t corner((i & 1) ? bounds.max[0] : bounds.min[0], (i & 2) ? bounds.max[1] : bounds.min[1],
                            (i & 4) ? bounds.max[2] : bounds.min[2]);
        vec3_t projected;
        _mult_point_matrix(&projected, &corner, to_screen, 1, sizeof(vec3_t), sizeof(vec3_t));
        // Maps -1..1 to pixels: at a width of 1920, 0.5 becomes 1440. The clamp keeps corners
        // outside the view on its edge.
        const float x = std::clamp((projected.x + 1.0f) * width * 0.5f, 0.0f, width);
        const float y = std::clamp((projected.y + 1.0f) * height * 0.5f, 0.0f, height);
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    shadow_rect[0] = left;
    shadow_rect[1] = right;
    shadow_rect[2] = bottom;
    shadow_rect[3] = top;

    // World to texture: into the trailer's frame, scaled to the box, centred, then y and z
    // exchanged so that the texture falls downwards.
    const placement_t at = get_world_placement();
    const placement_t projector(at.position + normal_rotate(shadow_offset, at.rotation), at.rotation);
    projector.compute_inverse_matrix(&shadow_matrix);
    // Scaling comes before the shift by 0.5, so the box's centre lands in the middle of the
    // texture. The box's width then fills 1 / 1.3, about 77 percent, of it, leaving a margin.
    matrix_scale_right(&shadow_matrix, shadow_scale);
    matrix_translate_right(&shadow_matrix, vec3_t(0.5f, 0.5f, 0.5f));
    for (unsigned c = 0; c < 4; ++c) std::swap(shadow_matrix[4 + c], shadow_matrix[8 + c]);
    return true;
}

void trailer_actor_u::render_extra()
{
    // A y below 0.5 means a tilt of more than 60 degrees from upright. The absolute value lets a
    // trailer lying on its roof keep its shadow.
    if (!body || std::fabs(get_up().y) < SHADOW_UPRIGHT) return;
    if (!update_shadow(game_frame_seconds())) return;
    game_proc_t* process = game_proc();
    r_context_t* context = process ? process->context : nullptr;
    if (!context) return;
    viewport_t view;
    process->get_view_desc(&view);
    // The array keeps bottom before top, so the last two are exchanged here.
    view.set_scissor(rect_t{shadow_rect[0], shadow_rect[1], shadow_rect[3], shadow_rect[2]});
    gfx_view_push(&view);
    set_projection_packets(&view, context);
    shadow->queue_render(shadow_matrix);
    // The queue must be flushed before the view is popped, or the shadow would be drawn without
    // its scissor rectangle.
    shaderlib_queue_render_and_flush(context);
    gfx_view_pop();
    // Fetches the full view again and sends its projection, so later passes do not inherit the
    // shadow's view.
    process->get_view_desc(&view);
    set_projection_packets(&view, context);
}

void trailer_actor_u::remove_decal_receiver(const void* receiver)
{
    if (shadow && receiver) shadow->remove_receiver(static_cast<segment_t*>(const_cast<void*>(receiver)));
}

}  // namespace zelvo
