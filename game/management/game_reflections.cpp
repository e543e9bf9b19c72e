// The game controller's reflection cube maps and its rear-view mirror.
#include <algorithm>
#include <cmath>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/police/police_ctrl.h"
#include "game/management/reflection_cubes.h"
#include "game/management/reflection_links.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/shaderlib/shaderlib.h"
#include "game/world/environment/environment.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"
#include "zxshared/render/view_stack.h"

namespace zelvo {

namespace {

// The starting values of the projected corners' smallest and largest coordinates.
constexpr float FAR_BELOW = -3.37e38f;
constexpr float FAR_ABOVE = 3.37e38f;

// A unit that exists but is no longer alive counts as no environment, so callers need only test
// the result for null.
environment_u* live_environment(environment_u* environment)
{
    return environment && environment->is_alive() ? environment : nullptr;
}

}  // namespace

// Null when there is no actor, when it is no longer alive, or when its class does not also
// implement reflection_truck_t, so each caller has to test the result.
reflection_truck_t* game_ctrl_u::get_reflection_truck() const
{
    unit_base_t* unit = game_actor.get();
    if (!unit || !unit->is_alive()) return nullptr;
    return dynamic_cast<reflection_truck_t*>(unit);
}

// The point the three cubes are drawn from; without a truck they are drawn from the world's origin
// instead of being skipped.
vec3_t game_ctrl_u::get_cube_centre() const
{
    const reflection_truck_t* truck = get_reflection_truck();
    return truck ? truck->get_focus_point() : vec3_t(0.0f, 0.0f, 0.0f);
}

// The rectangle set here is just a start: compute_mirror_rect replaces both rectangles before each
// mirror is drawn, while the distances and the field of view stay as set here.
void game_ctrl_u::init_mirror_view()
{
    mirror_view = viewport_t();
    mirror_view.rect = GAME_MIRROR_RECT;
    mirror_view.ortho_rect = GAME_MIRROR_RECT;
    mirror_view.near_distance = GAME_MIRROR_NEAR;
    mirror_view.far_distance = GAME_MIRROR_FAR;
    mirror_view.fov = GAME_MIRROR_FOV;
}

// Spreads one setting to three places: this controller, whose flag stops prepare_frame, the
// process and the environment. The last two store the inverse sense, so a value of 0 sets their
// flags.
void game_ctrl_u::apply_reflection_setting()
{
    const int value = g_reflection.get_int();
    is_reflections_on = value != 0;
    if (game_proc_t* process = game_proc()) process->set_reflections_off(value == 0);
    if (environment) environment->reflections_off = value == 0 ? 1 : 0;
    // A timer at zero makes the generic cube due at the next prepare_frame that runs with
    // reflections on, instead of after the rest of its period.
    generic_cube_timer = 0.0f;
}

// Draws the vehicle cube every frame and the two environment cubes by countdown. While reflections
// are off it returns before the timers are touched, so they stand still.
void game_ctrl_u::prepare_frame()
{
    if (!is_reflections_on) return;
    game_proc_t* process = game_proc();
    if (!process) return;
    const float dt = float(process->last_delta);
    bool is_sky_drawn = false;
    water_cube_timer -= dt;
    // With 0.01 s left and a frame of 0.02 s the timer reaches -0.01 and the cube is drawn. The
    // timer then restarts at the full period, and the overshoot is not carried over.
    if (water_cube_timer <= 0.0f) {
        render_environment_cube(process->get_reflection_drawable(game_proc_t::REFLECTION_WATER));
        water_cube_timer = GAME_WATER_CUBE_PERIOD;
        is_sky_drawn = true;
    }
    render_vehicle_cube();
    // The timer goes on falling while the cube waits, so it stays at or below zero and the cube is
    // drawn in the first frame that the water cube leaves free.
    generic_cube_timer -= dt;
    // A generic cube that falls due with the water cube waits for the next frame.
    if (generic_cube_timer <= 0.0f && !is_sky_drawn) {
        render_environment_cube(process->get_reflection_drawable(game_proc_t::REFLECTION_GENERIC));
        generic_cube_timer = GAME_GENERIC_CUBE_PERIOD;
    }
}

// The water and generic cubes differ only in the drawable they are drawn to; centre, render path
// and environment are the same for both.
void game_ctrl_u::render_environment_cube(r_drawable_t* drawable)
{
    const game_proc_t* process = game_proc();
    if (!process) return;
    reflection_draw_sky_cube(drawable, process->render_path, get_cube_centre(), live_environment(environment));
}

void game_ctrl_u::render_vehicle_cube()
{
    const game_proc_t* process = game_proc();
    if (!process) return;
    // The toggle is passed by address, so its state is kept in the controller from one frame to
    // the next. The traffic pointer is null while there is no traffic.
    reflection_draw_vehicle_cube(this, process->get_reflection_drawable(game_proc_t::REFLECTION_VEHICLE),
                                 process->render_path, get_cube_centre(), live_environment(environment),
                                 traffic_drawing, &reflection_game_toggle);
}

// Projects the mirror's four corners through the cab camera and stores their bounding box in
// mirror_view. On false mirror_view is left as it was, so its rectangle may be that of an earlier
// mirror.
bool game_ctrl_u::compute_mirror_rect(bool left)
{
    const game_proc_t* process = game_proc();
    const reflection_truck_t* truck = get_reflection_truck();
    if (!process || !truck) return false;
    viewport_t screen;
    process->get_view_desc(&screen);
    const float width = std::fabs(screen.rect.left - screen.rect.right);
    const float height = std::fabs(screen.rect.bottom - screen.rect.top);
    mat4_t view;
    mat4_t projection;
    truck->get_cab_camera_matrices(&view, &projection);
    mat4_t transform;
    mult_matrix_matrix(&transform, view, projection);
    vec3_t corners[4];
    truck->get_mirror_corners(left, corners);
    // The minima start far above and the maxima far below, so that the first corner replaces all
    // four.
    float min_x = FAR_ABOVE;
    float min_y = FAR_ABOVE;
    float max_x = FAR_BELOW;
    float max_y = FAR_BELOW;
    for (const vec3_t& corner : corners) {
        vec3_t projected;
        _mult_point_matrix(&projected, &corner, transform, 1, sizeof(vec3_t), sizeof(vec3_t));
        // Maps -1..1 to 0..width: on a screen 1280 wide, -1 gives 0, 0 gives 640 and 1 gives 1280.
        const float x = (projected.x + 1.0f) * width * 0.5f;
        const float y = (projected.y + 1.0f) * height * 0.5f;
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
    }
    // Only a box wholly to the left or right is refused: on a width of 1280, -200..-10 is dropped
    // while -50..100 is kept with its negative edge. The vertical range is not tested.
    if (max_x < 0.0f || min_x > width) return false;
    mirror_view.rect = rect_t{min_x, max_x, max_y, min_y};
    mirror_view.ortho_rect = mirror_view.rect;
    return true;
}

// Works in two passes, the mirror's own area and then the world behind it. Both use the rectangle
// that compute_mirror_rect has just stored, so nothing is drawn when it answers false.
void game_ctrl_u::render_mirror(r_context_t* context, bool left)
{
    game_proc_t* process = game_proc();
    reflection_truck_t* truck = get_reflection_truck();
    if (!context || !process || !truck || !compute_mirror_rect(left)) return;
    // The mirror's area of the screen lies at the nearest depth, under the cab's mirror
    // models drawn just behind it.
    viewport_t screen;
    process->get_view_desc(&screen);
    screen.set_scissor(mirror_view.rect);
    set_projection_packets(&screen, context);
    gfx_view_push(&screen);
    engine_api_table.gfx_clear_depth(context, 0.0f);
    engine_api_table.gfx_clear(context, false, true, true);
    // The clear depth is state that outlasts the call, so it goes back to 1 for the clears that
    // follow.
    engine_api_table.gfx_clear_depth(context, 1.0f);
    // The depth range is changed on the view at the top of the stack, after the clear, and has to
    // be sent again before the interior mirrors are drawn.
    viewport_t& pushed = gfx_view_get();
    pushed.set_depth_range(GAME_MIRROR_DEPTH_NEAR, 1.0f);
    set_projection_packets(&pushed, context);
    truck->render_interior_mirrors(context);
    gfx_view_pop();

    // The world behind, seen by the mirrored camera inside the mirror's rectangle.
    mirror_view.driver_flag = true;
    set_projection_packets(&mirror_view, context);
    gfx_view_push(&mirror_view);
    const placement_t camera = truck->update_mirror_camera();
    apply_camera(camera, context, false, true, false);
    environment_u* environment_now = live_environment(environment);
    if (environment_now) environment_now->render_sun(context, true, false);
    draw_near_view();
    truck->update_model_placement(context);
    if (traffic_drawing) traffic_drawing->render_traffic(1, false);
    if (mission_manager_u* missions = get_mission_manager()) missions->render_mission();
    if (police_ctrl_u* police_now = get_police()) police_now->place_models();
    draw_vegetation_batches();
    flush_batch(true);
    if (environment_now) environment_now->render_precipitation(true);
    // The queue is emptied while the mirror's view is still on the stack; left until after the
    // pop, its contents would meet the screen's view.
    shaderlib_queue_render_and_flush(context);
    engine_api_table.gfx_cache_sweep();
    gfx_view_pop();
    // The description is read afresh because this local copy was given the mirror's scissor above;
    // sending it puts the full screen back for whatever is drawn next.
    process->get_view_desc(&screen);
    set_projection_packets(&screen, context);
}

}  // namespace zelvo
