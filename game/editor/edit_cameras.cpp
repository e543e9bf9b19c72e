/*
 * Turns the frame's input into camera moves and editor commands, and maps world points to view
 * coordinates and back. tick runs the repeat timer down and calls handle_input, which reads
 * edit_input() and calls the editor controller. In the top camera a new position or zoom goes
 * through apply_height, which sets view_changed; prepare_render then rebuilds the screen matrix
 * that screen_to_world reads, so a mapping made between the two still uses the old matrix.
 * switch_step hands the position from one camera to the other.
 */
#include "game/editor/edit_cameras.h"

#include <algorithm>
#include <cmath>

#include "game/editor/edit_ctrl_unit.h"
#include "game/editor/edit_input.h"
#include "game/game_proc.h"
#include "game/management/current_controller.h"
#include "game/render/packets/global_packets.h"
#include "zxcore/math/matrix_ops.h"
#include "zxcore/math/rotation.h"
#include "zxcore/units/unit_bank.h"
#include "zxshared/render/parameter_packet.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

ZX_UNIT_DEFINE(edit_camera_u);
ZX_UNIT_DEFINE(top_camera_u);
ZX_UNIT_DEFINE(free_camera_u);

namespace {

constexpr int POINTER_DEFAULT = 0;

bool project(const mat4_t& m, const vec3_t& p, float* x, float* y)
{
    vec3_t out;
    if (!edit_project(m, p, &out)) return false;
    *x = out.x;
    *y = out.y;
    return true;
}

mat4_t identity_matrix()
{
    mat4_t m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

}  // namespace

bool edit_project(const mat4_t& m, const vec3_t& p, vec3_t* out)
{
    // The matrix is read by rows, with the translation in elements 3, 7 and 11 and the divisor's
    // row last. A negative w is accepted; only 0 and non-finite values are refused.
    const float w = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
    if (!std::isfinite(w) || w == 0.0f) return false;
    const vec3_t point((m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]) / w,
                       (m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7]) / w,
                       (m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]) / w);
    // A w close to 0 passes the first test but can still overflow the quotients.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return false;
    *out = point;
    return true;
}

// --- edit_camera_u -----------------------------------------------------------------------

edit_ctrl_u* edit_camera_u::editor()
{
    // The cast gives null when the current controller is not the editor. The run_*_rows methods
    // use the result unchecked because run_key_commands tests it before calling them.
    return dynamic_cast<edit_ctrl_u*>(current_controller());
}

void edit_camera_u::set_position(const vec3_t& position)
{
    placement.position.x = position.x;
    placement.position.z = position.z;
    view_changed = true;
}

bool edit_camera_u::screen_to_world(float, float, float, vec3_t*) const
{
    return false;
}

void edit_camera_u::tick()
{
    // The timer falls before the input is handled, so a command may act in the very frame its
    // delay ends. After a step sets 0.1 s, frames of 0.05 s let the next one act in the second
    // frame.
    if (repeat_timer > 0.0f) repeat_timer -= game_frame_seconds();
    handle_input();
}

void edit_camera_u::switch_step(uint32_t kind)
{
    // The frame that brings the delay to 0 or below still returns; the switch comes in the next
    // one. Each camera has its own delay, and this one keeps what it is given below until it
    // handles input again, so a key held through a switch does not switch straight back.
    if (switch_delay > 0.0f) {
        switch_delay -= game_frame_seconds();
        return;
    }
    if (edit_ctrl_u* world = editor()) {
        world->switch_camera(kind);
        // get_camera is asked after the switch, so the position goes to the new camera. The call
        // is virtual: the top camera takes x and z and derives y from its zoom, the free camera
        // keeps its own y.
        if (edit_camera_u* now = world->get_camera()) now->set_position(get_position());
        world->view_drag = false;
    }
    switch_delay = EDIT_SWITCH_DELAY;
}

// --- top_camera_u ------------------------------------------------------------------------

top_camera_u::top_camera_u(unit_system_t* system) : edit_camera_u(system), screen_matrix(identity_matrix())
{
    camera_kind = EDIT_CAMERA_TOP;
}

void top_camera_u::set_position(const vec3_t& position)
{
    edit_camera_u::set_position(position);
    apply_height(placement.position);
}

void top_camera_u::apply_height(const vec3_t& position)
{
    // position may be placement.position itself, as in set_position; the new vector is complete
    // before it is assigned. At zoom 0.05 the height is 0.05 x 10250 - 250 = 262.5 m and the far
    // distance below 302.5 m.
    placement.position = vec3_t(position.x, zoom * EDIT_HEIGHT_RANGE + EDIT_HEIGHT_LOW, position.z);
    view_changed = true;
    game_proc_t* process = game_proc();
    if (!process) return;
    viewport_t view;
    // The current description is read first so that only its far distance changes.
    process->get_view_desc(&view);
    view.far_distance = std::fabs(placement.position.y) + EDIT_FAR_MARGIN;
    process->set_view_desc(view);
}

void top_camera_u::reset_view()
{
    // The zoom is kept, so a reset returns to the middle of the map at the height the zoom already
    // gives.
    const vec3_t position(0.0f, zoom * 10000.0f, 0.0f);
    placement.position = position;
    placement.rotation.set(vec3_t(-1.0f, 0.0f, 0.0f), 90.0f);
    apply_height(position);
}

void top_camera_u::set_screen_matrix(const mat4_t& camera, const mat4_t& projection)
{
    mat4_t flip = identity_matrix();
    // Negates y after the projection: a point at 1, the top, becomes -1 as pointer positions have
    // it.
    flip.m[5] = -1.0f;
    mat4_t product;
    mult_matrix_matrix(&product, camera, projection);
    mult_matrix_matrix(&screen_matrix, product, flip);
}

void top_camera_u::prepare_render()
{
    if (!view_changed) return;
    // Without the main camera packet view_changed stays set, so the rebuild is tried again in the
    // next frame.
    const pp_camera_u* main = pp_global_camera.get();
    if (!main) return;
    set_screen_matrix(main->matrix, main->projection);
    view_changed = false;
}

// Measures how far one move_step along x and along z shifts the image, then scales the pointer
// position by it. If 1 m along x shifts the image by 0.01, sx = 0.5 lies 50 m from p.x. This
// relies on the camera looking straight down with its own position at view point (0, 0), so that x
// moves the image only sideways and z only up or down.
bool top_camera_u::screen_to_world(float sx, float sy, float height, vec3_t* out) const
{
    const vec3_t& p = placement.position;
    const float s = move_step;
    float centre_x = 0.0f, centre_y = 0.0f, q1x = 0.0f, q1y = 0.0f, q2x = 0.0f, q2y = 0.0f;
    // The probes' offsets from the centre's image: the matrix's translation drops out.
    if (!project(screen_matrix, vec3_t(p.x, height, p.z), &centre_x, &centre_y) ||
        !project(screen_matrix, vec3_t(p.x + s, height, p.z), &q1x, &q1y) ||
        !project(screen_matrix, vec3_t(p.x, height, p.z + s), &q2x, &q2y))
        return false;
    const float dx = q1x - centre_x;
    const float dy = q2y - centre_y;
    // A probe that does not move the image gives no scale and would divide by 0.
    if (dx == 0.0f || dy == 0.0f) return false;
    const vec3_t point(p.x + sx * s / dx, height, p.z + sy * s / dy);
    if (!std::isfinite(point.x) || !std::isfinite(point.z)) return false;
    *out = point;
    return true;
}

void top_camera_u::handle_input()
{
    edit_input_t& input = edit_input();
    // This copy supplies x and z to apply_height after the key commands, so in a frame that zooms,
    // a camera move made by those commands does not last.
    const vec3_t before = placement.position;
    const float dt = game_frame_seconds();
    bool is_zoomed = true;
    if (input.is_held(EDIT_IMPULSE_DOWN)) {
        // The keys scale with the frame time: the whole range from 0 to 1 takes 1 / 0.16 = 6.25 s.
        // The wheel step below is fixed per frame, 0.0002 x 10250 = 2.05 m of height.
        zoom = std::max(zoom - dt * EDIT_ZOOM_RATE, 0.0f);
    } else if (input.is_held(EDIT_IMPULSE_UP)) {
        zoom = std::min(zoom + dt * EDIT_ZOOM_RATE, 1.0f);
    } else if (input.is_held(EDIT_IMPULSE_WHEEL_UP)) {
        zoom = std::max(zoom - EDIT_ZOOM_WHEEL_STEP, 0.0f);
    } else if (input.is_held(EDIT_IMPULSE_WHEEL_DOWN)) {
        zoom = std::min(zoom + EDIT_ZOOM_WHEEL_STEP, 1.0f);
    } else {
        is_zoomed = false;
    }
    run_key_commands();
    if (is_zoomed) apply_height(before);
}

bool top_camera_u::run_control_commands()
{
    edit_input_t& input = edit_input();
    if (!input.is_control_down() || repeat_timer > 0.0f) return false;
    edit_ctrl_u* world = editor();
    if (!world) return false;
    if (input.key_down(EDIT_KEY_C)) {
        world->copy_selection();
    } else if (input.key_down(EDIT_KEY_V)) {
        world->begin_paste();
    } else if (input.key_down(EDIT_KEY_E)) {
        world->export_selection_as();
    } else if (input.key_down(EDIT_KEY_Z)) {
        world->undo();
    } else {
        // With no combination matched, the remaining rows still run; the template key in
        // run_tool_rows depends on this, since it reads Control itself.
        return false;
    }
    repeat_timer = EDIT_COMMAND_REPEAT;
    return true;
}

void top_camera_u::run_key_commands()
{
    edit_ctrl_u* world = editor();
    if (!world) return;
    if (run_control_commands()) return;
    // Delete ends the frame's commands, so no tool or step row works on the selection just
    // deleted.
    if (edit_input().key_down(EDIT_KEY_DELETE)) {
        world->delete_selected_items();
        repeat_timer = EDIT_COMMAND_REPEAT;
        return;
    }
    run_tool_rows();
    run_step_rows();
    run_place_rows();
    run_command_rows();
}

void top_camera_u::run_tool_rows()
{
    edit_input_t& input = edit_input();
    edit_ctrl_u* world = editor();
    // Tool number t is read from impulse EDIT_IMPULSE_1 + t - 1, so the tools and their impulses
    // must be numbered in the same order. The comparison with world->tool keeps a held key from
    // setting the same tool again every frame.
    for (uint32_t tool = EDIT_TOOL_NEW_ITEM; tool <= EDIT_TOOL_NODE_PROPERTIES; ++tool)
        if (input.is_held(EDIT_IMPULSE_1 + int(tool) - 1) && world->tool != tool) world->set_tool(tool);
    if (input.is_held(EDIT_IMPULSE_SWITCH)) {
        // With Control held the key does nothing: neither a switch step nor a reset.
        if (!input.is_control_down()) switch_step(EDIT_CAMERA_FREE);
    } else {
        // Releasing the key clears the delay, so the next press switches at once.
        switch_delay = 0.0f;
    }
    if (input.impulse_pressed(EDIT_IMPULSE_FIND)) {
        world->open_find_dialog();
        // In this camera the timer holds back the Control combinations and the selection steps;
        // the other rows set it without testing it.
        repeat_timer = EDIT_COMMAND_REPEAT;
    }
    if (input.impulse_pressed(EDIT_IMPULSE_ESCAPE)) {
        // One step back at a time: Escape leaves paste mode first and keeps the tool, which a
        // further Escape then drops.
        if (world->paste_mode) {
            world->paste_mode = false;
            ui_pshow(POINTER_DEFAULT);
        } else if (world->tool != EDIT_TOOL_NONE) {
            world->set_tool(EDIT_TOOL_NONE);
        }
    }
    if (input.is_held(EDIT_IMPULSE_TEMPLATE)) world->edit_template(input.is_control_down());
    if (input.is_held(EDIT_IMPULSE_START) && world->tool != EDIT_TOOL_PLACE_START) world->set_tool(EDIT_TOOL_PLACE_START);
    input.is_held(EDIT_IMPULSE_HELP);
    if (input.is_held(EDIT_IMPULSE_HEIGHT) && world->tool != EDIT_TOOL_HEIGHT) world->set_tool(EDIT_TOOL_HEIGHT);
    if (input.impulse_pressed(EDIT_IMPULSE_PREVIOUS)) {
        world->cycle_template_model(false);
        repeat_timer = EDIT_COMMAND_REPEAT;
    }
    if (input.impulse_pressed(EDIT_IMPULSE_NEXT)) {
        world->cycle_template_model(true);
        repeat_timer = EDIT_COMMAND_REPEAT;
    }
}

void top_camera_u::run_step_rows()
{
    edit_input_t& input = edit_input();
    edit_ctrl_u* world = editor();
    struct step_row_t {
        int impulse;
        int dx, dz;
    };
    static constexpr step_row_t rows[] = {{EDIT_IMPULSE_LEFT, -1, 0},
                                          {EDIT_IMPULSE_RIGHT, 1, 0},
                                          {EDIT_IMPULSE_FORWARD, 0, -1},
                                          {EDIT_IMPULSE_BACKWARD, 0, 1}};
    for (const step_row_t& row : rows) {
        // The rows share one timer, so the first held direction in the table wins: with left and
        // forward held, only left steps, and there are no diagonal steps.
        if (!input.is_held(row.impulse) || repeat_timer > 0.0f) continue;
        world->step_selection(row.dx, row.dz);
        repeat_timer = EDIT_STEP_REPEAT;
    }
    if (input.impulse_pressed(EDIT_IMPULSE_TURN)) {
        // When turn_selection returns false, the key picks a rotation tool instead, going X, Y, Z
        // and back to X; any other tool starts at X.
        if (!world->turn_selection()) {
            const uint32_t next = world->tool == EDIT_TOOL_ROTATE_X   ? EDIT_TOOL_ROTATE_Y
                                  : world->tool == EDIT_TOOL_ROTATE_Y ? EDIT_TOOL_ROTATE_Z
                                                                      : EDIT_TOOL_ROTATE_X;
            world->set_tool(next);
        }
        repeat_timer = EDIT_COMMAND_REPEAT;
    }
    if (input.is_held(EDIT_IMPULSE_IMPORT) && world->tool != EDIT_TOOL_IMPORT) world->set_tool(EDIT_TOOL_IMPORT);
    if (input.impulse_pressed(EDIT_IMPULSE_BRUSH)) {
        world->set_tool(EDIT_TOOL_BRUSH);
        repeat_timer = EDIT_COMMAND_REPEAT;
    }
}

void top_camera_u::run_place_rows()
{
    edit_input_t& input = edit_input();
    edit_ctrl_u* world = editor();
    // "edit_18" to "edit_25", then "edit_28" and "edit_29".
    static constexpr int types[] = {2, 3, 1, 4, 5, 6, 7, 8};
    for (int i = 0; i < 8; ++i)
        if (input.is_held(EDIT_IMPULSE_ROAD + i) && world->place_type != types[i]) world->set_place_type(types[i]);
    if (input.is_held(EDIT_IMPULSE_CITY) && world->place_type != 11) world->set_place_type(11);
    if (input.is_held(EDIT_IMPULSE_QUEST) && world->place_type != 13) world->set_place_type(13);
}

void top_camera_u::run_command_rows()
{
    edit_input_t& input = edit_input();
    edit_ctrl_u* world = editor();
    if (input.is_held(EDIT_IMPULSE_SIGN) && world->tool != EDIT_TOOL_SIGN_ADD) world->set_tool(EDIT_TOOL_SIGN_ADD);
    if (input.impulse_pressed(EDIT_IMPULSE_BACKGROUND)) {
        world->show_background = !world->show_background;
        repeat_timer = EDIT_COMMAND_REPEAT;
    }
    if (input.impulse_pressed(EDIT_IMPULSE_REFRESH)) {
        world->refresh_map();
        repeat_timer = EDIT_COMMAND_REPEAT;
    }
    if (input.impulse_pressed(EDIT_IMPULSE_BUG)) {
        world->go_to_next_bug();
        repeat_timer = EDIT_COMMAND_REPEAT;
    }
}

// --- free_camera_u -----------------------------------------------------------------------

free_camera_u::free_camera_u(unit_system_t* system) : edit_camera_u(system)
{
    camera_kind = EDIT_CAMERA_FREE;
}

void free_camera_u::handle_input()
{
    edit_input_t& input = edit_input();
    vec3_t angles = placement.rotation.get_ypr();
    angles.x += input.impulse_value(EDIT_IMPULSE_MLOOKUP) - input.impulse_value(EDIT_IMPULSE_MLOOKDOWN);
    angles.y += input.impulse_value(EDIT_IMPULSE_MLEFT) - input.impulse_value(EDIT_IMPULSE_MRIGHT);
    // The turn is stored before the move, so the flight below already follows this frame's
    // direction.
    placement.rotation.set_ypr(angles);

    const float f = game_frame_seconds() * EDIT_FLY_SPEED;
    // Forward is -z in the camera's own axes: full forward in a 0.05 s frame gives (0, 0, -3).
    // Opposite keys cancel. The vector is not normalized, so forward and right together fly about
    // 1.41 times as fast.
    const vec3_t local((input.impulse_value(EDIT_IMPULSE_RIGHT) - input.impulse_value(EDIT_IMPULSE_LEFT)) * f, 0.0f,
                       (input.impulse_value(EDIT_IMPULSE_BACKWARD) - input.impulse_value(EDIT_IMPULSE_FORWARD)) * f);
    placement.position += normal_rotate(local, placement.rotation);

    if (input.is_held(EDIT_IMPULSE_SWITCH)) {
        switch_step(EDIT_CAMERA_TOP);
    } else {
        switch_delay = 0.0f;
    }
    edit_ctrl_u* world = editor();
    // Turning and flying need no editor; only the selection commands below do.
    if (!world) return;
    // Raising sets the timer that lowering tests, so with both keys held only raising acts.
    if (input.is_held(EDIT_IMPULSE_UP) && repeat_timer <= 0.0f) {
        repeat_timer = EDIT_RAISE_REPEAT;
        world->raise_selection(true);
    }
    if (input.is_held(EDIT_IMPULSE_DOWN) && repeat_timer <= 0.0f) {
        repeat_timer = EDIT_RAISE_REPEAT;
        world->raise_selection(false);
    }
}

// Replaces the whole view description, including the far distance that the top camera's
// apply_height put there.
void free_camera_u::use_default_view()
{
    // The default view is the window's; without a video mode there is none.
    game_proc_t* process = game_proc();
    if (!process || !process->context) return;
    viewport_t view;
    process->get_default_view(&view);
    process->set_view_desc(view);
}

bool edit_cameras_register_top(unit_bank_t& bank)
{
    const bool is_base = edit_camera_u::register_class(bank);
    // The registration stands left of the &&, so top_camera_u is registered even when the base
    // failed; the result is true only if both succeeded.
    return top_camera_u::register_class(bank) && is_base;
}

bool edit_cameras_register_free(unit_bank_t& bank)
{
    // The shared base is not registered here; edit_cameras_register_top does that.
    return free_camera_u::register_class(bank);
}

}  // namespace zelvo
