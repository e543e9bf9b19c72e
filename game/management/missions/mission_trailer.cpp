/*
 * Makes a mission's trailer, puts it down and judges its arrival. Making one yields a unit the
 * caller owns; placing and judging work on its mission_trailer_link_t, which mission_live_trailer
 * fetches again as long as the unit lives. Making and placing both ask mission_world() for the
 * current world, but a missing world stops only the making.
 */
#include "game/management/missions/mission_trailer.h"

#include <cmath>

#include "game/management/base_ctrl_unit.h"
#include "game/management/missions/mission_links.h"
#include "game/management/missions/mission_manager.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

unit_base_t* mission_make_trailer(unit_system_t* system, const char* class_name, unit_base_t* data,
                                  unit_base_t* second_data)
{
    base_ctrl_u* world = mission_world();
    physics_scene_t* scene = world ? world->physics_scene : nullptr;
    if (!scene) {
        error("[mission] No physics scene to put the trailer in.");
        return nullptr;
    }
    unit_base_t* unit = system && system->find_unit_type(string(class_name)) ? system->create_unit(string(class_name))
                                                                             : nullptr;
    if (!unit) {
        error("[mission] The trailer class '%s' is not available.", class_name);
        return nullptr;
    }
    // The reference and the owned flag are taken before the checks below, so each failure path can
    // give both back through release_owned.
    unit->add_ref();
    unit->set_owned(true);
    mission_trailer_link_t* link = dynamic_cast<mission_trailer_link_t*>(unit);
    if (!link) {
        error("[mission] The units of class '%s' are no trailers.", class_name);
        unit_base_t::release_owned(unit);
        return nullptr;
    }
    if (!link->setup(scene, data, second_data)) {
        error("[mission] The trailer of class '%s' could not be set up.", class_name);
        unit_base_t::release_owned(unit);
        return nullptr;
    }
    return unit;
}

void mission_place_trailer(mission_trailer_link_t* trailer, const placement_t& place, bool is_single)
{
    if (!trailer) return;
    const vec3_t size = trailer->get_size();
    placement_t placement = place;
    // The shift is along the trailer's own z axis: one 12 m long moves 6 m back.
    placement.translate_local(vec3_t(0.0f, 0.0f, -0.5f * size.z));
    // The lift comes after the local shift and along the world's y, so a sloping place does not
    // tilt it.
    if (is_single) placement.position.y += MISSION_TRAILER_LIFT;
    trailer->set_world_placement(placement);
    if (!is_single) return;
    // Without a world no surroundings are loaded, yet the trailer is still dropped.
    if (base_ctrl_u* world = mission_world()) {
        const float half = MISSION_TRAILER_QUERY_HALF;
        world->query_box(placement.position, vec3_t(half, half, half));
    }
    trailer->drop_to_ground();
}

mission_trailer_link_t* mission_live_trailer(unit_base_t* trailer)
{
    if (!trailer || !trailer->is_alive()) return nullptr;
    return dynamic_cast<mission_trailer_link_t*>(trailer);
}

// No root is taken, so compare the result with a squared limit.
float mission_horizontal_distance2(const vec3_t& a, const vec3_t& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

bool mission_trailer_delivered(const mission_trailer_link_t& trailer, const placement_t& target, bool* backing_bonus)
{
    const placement_t axle = trailer.get_axle_placement();
    const float limit = MISSION_ARRIVAL_DISTANCE * MISSION_ARRIVAL_DISTANCE;
    // Exactly 3 m is still too far, and the negated test also turns down a distance that is not a
    // number.
    if (!(mission_horizontal_distance2(axle.position, target.position) < limit)) return false;
    const vec3_t forward = trailer.get_world_placement().rotation.get_cartes();
    const vec3_t target_forward = target.rotation.get_cartes();
    const float dot = forward.x * target_forward.x + forward.y * target_forward.y + forward.z * target_forward.z;
    // For directions of length one the dot product is the cosine of their angle. The limit is
    // about 0.9962: 4 degrees (0.9976) earns the bonus, 6 degrees (0.9945) does not. Height takes
    // part, so a pitched trailer loses alignment too.
    if (dot > std::cos(MISSION_BACKING_DEGREES * float(M_PI) / 180.0f)) *backing_bonus = true;
    return true;
}

}  // namespace zelvo
