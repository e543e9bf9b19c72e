/*
 * Extends the player's trailer with a second one towed behind it. setup builds the second trailer
 * and hitches it to the first one's body; drawing and placement are then passed on to it, and
 * check_lost adds a folding test between the two. The methods reach it through get_second, so the
 * first trailer carries on alone when there is none.
 */
#include "game/vehicle/trailer_double.h"

#include <algorithm>
#include <cmath>

#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/physics/physics_actor.h"
#include "game/vehicle/vehicle_data.h"
#include "game/world/items/kdop_item.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(trailer_double_actor_u);

namespace {

float angle_between(const vec3_t& a, const vec3_t& b)
{
    const float la = length(a);
    const float lb = length(b);
    // A direction without length, or a NaN, gives 0 and so never counts as folded.
    if (!(la > 0.0f && lb > 0.0f)) return 0.0f;
    return std::acos(std::clamp(dot(a, b) / (la * lb), -1.0f, 1.0f));
}

}  // namespace

trailer_double_actor_u::~trailer_double_actor_u()
{
    release_second();
}

void trailer_double_actor_u::destroy()
{
    release_second();
    trailer_actor_u::destroy();
}

void trailer_double_actor_u::release_second()
{
    trailer_actor_u* held = second;
    second = nullptr;
    unit_base_t::release_owned(held);
}

trailer_actor_u* trailer_double_actor_u::get_second() const
{
    // The pointer can outlast the unit's life, so a dead second trailer is reported as null.
    return second && second->is_alive() ? second : nullptr;
}

bool trailer_double_actor_u::setup(physics_scene_t* into, unit_base_t* data_unit, unit_base_t* second_data)
{
    if (!trailer_actor_u::setup(into, data_unit, second_data)) return false;
    release_second();
    second_lost = false;
    unit_base_t* unit = unit_system_t::create_unit(unit_system_t::get_default(), trailer_actor_u::unit_descriptor);
    // From here on a failure still returns true: the first trailer is ready and works as a single
    // one.
    if (!unit) return true;
    unit->add_ref();
    unit->set_owned(true);
    second = static_cast<trailer_actor_u*>(unit);
    base_ctrl_u* controller = dynamic_cast<base_ctrl_u*>(current_controller());
    // The controller's scene is preferred, and the scene passed in is used only when there is
    // none.
    physics_scene_t* second_scene = controller && controller->physics_scene ? controller->physics_scene : into;
    // The second trailer takes second_data as its own data and gets none for a further trailer.
    if (!second->setup(second_scene, second_data, nullptr)) {
        error("[trailer] The double trailer's second trailer cannot be set up; it tows none.");
        release_second();
        return true;
    }
    // The tractor here is the first trailer's body, not the truck, so that body must already
    // exist.
    second->hitch(body, get_rear_hook_position());
    return true;
}

void trailer_double_actor_u::update() { trailer_actor_u::update(); }

void trailer_double_actor_u::render(bool full)
{
    trailer_u::render(full);
    if (trailer_actor_u* other = get_second()) other->render(full);
}

void trailer_double_actor_u::render_extra()
{
    trailer_actor_u::render_extra();
    if (trailer_actor_u* other = get_second()) other->render_extra();
}

void trailer_double_actor_u::set_placement(const placement_t& placement)
{
    trailer_u::set_placement(placement);
    trailer_actor_u* other = get_second();
    const trailer_vehicle_data_u* own = get_data();
    if (!other || !own) return;
    // Lines the second trailer up straight behind: a hook at z 5 and a kingpin at z -4 put it 9
    // further back. The first trailer's kingpin stands in for the second's, so the fit relies on
    // both lying at the same z.
    const vec3_t behind(0.0f, 0.0f, own->thook_position.z - kingpin.z);
    other->set_placement({placement.position + normal_rotate(behind, placement.rotation), placement.rotation});
}

void trailer_double_actor_u::set_position(const vec3_t& position)
{
    // Read before the move, because the second trailer is shifted by exactly the distance the rear
    // hook travels and keeps its own rotation.
    const vec3_t before = get_rear_hook_position();
    trailer_u::set_position(position);
    trailer_actor_u* other = get_second();
    if (!other) return;
    const vec3_t after = get_rear_hook_position();
    other->set_position(other->get_world_placement().position + (after - before));
}

vec3_t trailer_double_actor_u::get_size() const
{
    vec3_t size = trailer_u::get_size();
    // Counts both trailers as equally long, so 12 becomes 24; the width, which create_shadow uses,
    // is unchanged.
    size.z *= 2.0f;
    return size;
}

void trailer_double_actor_u::check_lost()
{
    trailer_actor_u::check_lost();
    trailer_actor_u* other = get_second();
    // The flag lets the loss be reported once; only a new setup clears it.
    if (second_lost || !other) return;
    // Only the angle between the trailers is tested here, not the second one's roll.
    if (!(angle_between(get_forward(), other->get_forward()) > TRAILER_JACKKNIFE_ANGLE)) return;
    other->unhitch();
    second_lost = true;
    show_message(TRAILER_LOST_TEXT, TRAILER_LOST_SECONDS);
}

}  // namespace zelvo
