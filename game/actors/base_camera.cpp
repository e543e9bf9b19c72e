/*
 * Shared camera code: finding a unit's live camera, handing over the controller's current camera,
 * small rotation and length helpers, and registering the camera classes.
 */
#include "game/actors/base_camera.h"

#include <cmath>

#include "game/actors/menu_camera.h"
#include "game/actors/mission_camera.h"
#include "game/actors/truck_cameras.h"
#include "game/management/base_ctrl_unit.h"
#include "zxcore/units/unit_bank.h"

namespace zelvo {

ZX_UNIT_DEFINE(base_camera_u);

base_camera_u* camera_of(unit_base_t* unit)
{
    return unit && unit->is_alive() ? dynamic_cast<base_camera_u*>(unit) : nullptr;
}

void camera_set_current(base_ctrl_u* world, unit_base_t* camera)
{
    if (!world) return;
    // The new reference is taken before the old one is released, so setting the same camera again
    // cannot drop its last reference.
    if (camera) camera->add_ref();
    unit_base_t* old = world->active_camera;
    world->active_camera = camera;
    unit_base_t::release_link(old);
}

quat_t camera_look_along(const vec3_t& dir)
{
    quat_t q;
    q.set_cartes(dir);
    return q;
}

quat_t camera_turn_y(float degrees)
{
    quat_t q;
    q.set(vec3_t(0, 1, 0), degrees);
    return q;
}

bool vec3_normalize_checked(vec3_t& v)
{
    const float squared = length_squared(v);
    // Written as a negated test so that a NaN length is refused too.
    if (!(squared > vec_traits_t<float>::EPSILON)) return false;
    v = v / std::sqrt(squared);
    return true;
}

bool cameras_register_classes(unit_bank_t& bank)
{
    bool is_done = base_camera_u::register_class(bank);
    // Each call stands left of the &&, so a refused class does not keep the later ones from being
    // registered.
    is_done = actor_camera_u::register_class(bank) && is_done;
    is_done = mirror_camera_u::register_class(bank) && is_done;
    is_done = menu_camera_u::register_class(bank) && is_done;
    return mission_camera_u::register_class(bank) && is_done;
}

}  // namespace zelvo
