/*
 * Moves the menu's camera round the parked truck in an endless cycle of shots. Each frame update()
 * fetches the truck and its front wheel from the menu controller and advance() blends from the
 * last shot's target to the present one. Both ends are offsets from the truck, whose position is
 * added last. While shot 1 starts and runs, advance() also reports the menu stage, which update()
 * passes on to the controller.
 */
#include "game/actors/menu_camera.h"

#include <cmath>

#include "game/game_proc.h"
#include "game/management/current_controller.h"
#include "game/management/menu_ctrl_unit.h"
#include "game/vehicle/vehicle.h"
#include "zxcore/math/rotation.h"

namespace zelvo {

namespace {

constexpr float PI = 3.14159265358979f;

// The targets of shots 1 to 6: the offset (truck space) and the absolute rotation.
struct shot_row_t {
    vec3_t offset;
    quat_t rotation;
};
const shot_row_t shot_rows[MENU_CAMERA_SHOTS - 1] = {
    {{-1.945923f, 0.367414f, -4.812248f}, {0.381207f, 0.098729f, 0.889844f, -0.230461f}},
    {{2.224822f, 1.403702f, -6.278305f}, {0.844883f, -0.002433f, 0.534944f, 0.00154f}},
    {{2.198094f, 1.132182f, 0.033453f}, {-0.885010f, -0.071517f, 0.458552f, -0.037055f}},
    {{3.441144f, 2.251529f, 7.717371f}, {-0.836099f, 0.040965f, 0.546392f, 0.026771f}},
    {{-3.389054f, 10.265327f, 1.975797f}, {-0.308486f, 0.199072f, 0.781558f, 0.504355f}},
    {{-1.672800f, 1.980508f, -3.169587f}, {0.622691f, 0.010761f, 0.782277f, -0.013518f}},
};

}  // namespace

ZX_UNIT_DEFINE(menu_camera_u);

float menu_camera_u::blend_at(float t)
{
    // After the hold the sine eases from 0 through 0.5 at 1.5 s to 1 at 3 s. Later it would fall
    // again, so a shot should not last longer than the hold plus 3 s.
    if (t <= MENU_CAMERA_HOLD) return 0.0f;
    return (std::sin((t - MENU_CAMERA_HOLD) * PI / 3.0f - PI / 2.0f) + 1.0f) * 0.5f;
}

placement_t menu_camera_u::shot_target(unsigned index, const placement_t& truck, const vec3_t& front_wheel)
{
    // Shot 0, and any index outside the table, is computed: one unit along the truck's negative x
    // axis from the front wheel.
    if (index == 0 || index >= MENU_CAMERA_SHOTS)
        return placement_t(front_wheel - truck.position + normal_rotate(vec3_t(-1, 0, 0), truck.rotation),
                           camera_look_along(vec3_t(0, 0, 1)));
    const shot_row_t& row = shot_rows[index - 1];
    return placement_t(normal_rotate(row.offset, truck.rotation), row.rotation);
}

void menu_camera_u::update()
{
    menu_ctrl_u* menu = dynamic_cast<menu_ctrl_u*>(current_controller());
    vehicle_u* truck = menu && menu->truck && menu->truck->is_alive() ? dynamic_cast<vehicle_u*>(menu->truck) : nullptr;
    if (!truck) return;
    const placement_t at = truck->get_placement();
    // Starts as the truck's placement, so the position is defined even if the wheel call leaves it
    // alone.
    placement_t wheel = at;
    truck->get_wheel_placement(&wheel, 0);
    const menu_camera_stage_t stage = advance(game_frame_seconds(), at, wheel.position);
    if (stage != MENU_STAGE_NONE) menu->on_camera_stage(stage == MENU_STAGE_ENTERING);
}

menu_camera_stage_t menu_camera_u::advance(float dt, const placement_t& truck, const vec3_t& front_wheel)
{
    menu_camera_stage_t stage = MENU_STAGE_NONE;
    shot_time += dt;
    target = shot_target(shot_index, truck, front_wheel);
    // A start within 0.1 of the origin means none is set yet; the camera then begins at the
    // target.
    if (length_squared(from.position) < 0.01f) from = target;
    // The flag makes the leaving stage fire once per cycle.
    if (shot_index == 1 && shot_time > MENU_CAMERA_STAGE_END && is_menu_stage) {
        stage = MENU_STAGE_LEAVING;
        is_menu_stage = false;
    }
    const float b = blend_at(shot_time);
    placement.position = from.position * (1.0f - b) + target.position * b + truck.position;
    placement.rotation.slerp(from.rotation, target.rotation, b);
    if (shot_time > MENU_CAMERA_SHOT_LENGTH) {
        shot_index = (shot_index + 1) % MENU_CAMERA_SHOTS;
        shot_time = 0.0f;
        if (shot_index == 1 && !is_menu_stage) {
            stage = MENU_STAGE_ENTERING;
            is_menu_stage = true;
        }
        // The finished target becomes the next start, which avoids a jump.
        from = target;
    }
    return stage;
}

}  // namespace zelvo
