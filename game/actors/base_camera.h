// The cameras: units that own one placement and recompute it once a frame.
//
// The active controller holds its current camera (base_ctrl_u::active_camera), calls its
// update at the start of its render pass and draws the view from get_placement. The
// family: base_camera_u (the placement; update does nothing), actor_camera_u and
// mirror_camera_u (the player's truck, truck_cameras.h), menu_camera_u (the main menu's
// tour, menu_camera.h) and mission_camera_u (a quest's introduction, mission_camera.h).
// The map editor's cameras derive from base_camera_u too. No camera has attributes.
#pragma once

#include "zxcore/math/placement.h"
#include "zxcore/units/unit.h"
#include "zxcore/units/unit_declare.h"

namespace zelvo {
class unit_bank_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_camera_u : public unit_t {
    ZX_UNIT(base_camera_u, unit_t);

    // Recomputes the placement for this frame; the base keeps it.
    virtual void update() {}
    placement_t* get_placement() { return &placement; }
    const placement_t* get_placement() const { return &placement; }

    placement_t placement;  // position zero, rotation identity
};

// The live camera of a unit, or null (a unit that is dead or no camera).
base_camera_u* camera_of(unit_base_t* unit);

class base_ctrl_u;

// Makes camera (counted; null: none) the controller's current camera, dropping the one
// held before.
void camera_set_current(base_ctrl_u* world, unit_base_t* camera);

// The rotation that turns the forward axis (0, 0, -1) into the direction dir.
quat_t camera_look_along(const vec3_t& dir);
// The turn by degrees about the up axis (0, 1, 0).
quat_t camera_turn_y(float degrees);

// Divides v by its length when its squared length is above the vector epsilon (true);
// otherwise v stays as it is (false).
bool vec3_normalize_checked(vec3_t& v);

// Registers the five camera classes under their names; false when one is refused.
bool cameras_register_classes(unit_bank_t& bank);

}  // namespace zelvo

#pragma GCC visibility pop
