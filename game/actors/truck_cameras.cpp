/*
 * Moves the view camera and the mirror camera of the player's truck. Each update fetches the truck
 * anew from the current controller and, finding none, leaves the placement as it was. The view
 * camera copies the placement that the truck computes, while the mirror camera builds its own from
 * the truck's placement and front wheels.
 */
#include "game/actors/truck_cameras.h"

#include "game/actors/game_actor.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/vehicle/vehicle_data.h"
#include "zxcore/math/rotation.h"

namespace zelvo {

ZX_UNIT_DEFINE(actor_camera_u);
ZX_UNIT_DEFINE(mirror_camera_u);

game_actor_u* camera_player_truck()
{
    // The cast gives null both for a missing controller and for one of another class, so callers
    // test a single null.
    base_ctrl_u* world = dynamic_cast<base_ctrl_u*>(current_controller());
    return world ? world->get_game_actor() : nullptr;
}

void actor_camera_u::update()
{
    if (game_actor_u* truck = camera_player_truck()) follow(truck);
}

void actor_camera_u::follow(game_actor_u* truck) { placement = truck->get_camera_placement(); }

void mirror_camera_u::update()
{
    game_actor_u* truck = camera_player_truck();
    if (!truck) return;
    const driveable_vehicle_data_u* data = truck->get_truck_data();
    vec3_t left(0, 0, 0), right(0, 0, 0);
    if (data && data->fwheel_positions.count > 0) left = data->fwheel_positions.data[0];
    if (data && data->fwheel_positions.count > 1) right = data->fwheel_positions.data[1];
    place(truck->get_mirror_side(), truck->get_vehicle_placement(), left, right);
}

void mirror_camera_u::place(int side, const placement_t& truck, const vec3_t& left_wheel, const vec3_t& right_wheel)
{
    if (side != MIRROR_SIDE_LEFT && side != MIRROR_SIDE_RIGHT) return;
    placement.rotation = camera_look_along(normal_rotate(vec3_t(0, 0, 1), truck.rotation));
    // The offset is in truck space and turns with the truck: a left wheel at (-1, 0.5, -2) gives
    // (-2.5, 3.2, -2).
    const vec3_t at = side == MIRROR_SIDE_LEFT
                          ? left_wheel + vec3_t(-MIRROR_CAMERA_SIDE, MIRROR_CAMERA_HEIGHT, 0.0f)
                          : right_wheel + vec3_t(MIRROR_CAMERA_SIDE, MIRROR_CAMERA_HEIGHT, 0.0f);
    placement.position = truck.position + normal_rotate(at, truck.rotation);
}

}  // namespace zelvo
