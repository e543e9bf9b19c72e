// The map editor's cameras.
//
// The editor looks at the world through one of two cameras, both owned by the editor
// controller (edit_ctrl_unit.h), which keeps one current and ticks it once a frame:
//   - the top camera looks straight down from a height set by its zoom (0 to 1: -250 m to
//     10000 m), maps the pointer to world points on a horizontal plane and runs the
//     editor's key commands;
//   - the free camera flies through the world, turned by the mouse and moved by the arrow
//     keys (60 m/s at full impulse).
// A held switch key ("edit_6") switches between them at once, then every 0.2 s. Both read
// their input through edit_input() (edit_input.h) and the frame time of the game process.
//
// Pointer positions are view coordinates: x -1 at the left to 1 at the right, y -1 at the
// top to 1 at the bottom. The top camera's screen matrix maps world points to them.
//
// Unit classes "edit_camera", "top_camera" and "free_camera", without attributes.
#pragma once

#include <cstdint>

#include "game/actors/base_camera.h"
#include "zxcore/math/mat_sq.h"

// A class of the core, visible beyond the module.
namespace zelvo {
class unit_bank_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class edit_ctrl_u;

// Which camera a camera is.
enum edit_camera_kind_t : uint32_t {
    EDIT_CAMERA_NONE = 0,  // the base class
    EDIT_CAMERA_TOP = 1,
    EDIT_CAMERA_FREE = 2,
};

// Seconds between two switches while the switch key is held.
inline constexpr float EDIT_SWITCH_DELAY = 0.2f;
// The key repeat of commands, tool keys and the selection's steps, seconds.
inline constexpr float EDIT_COMMAND_REPEAT = 0.2f;
inline constexpr float EDIT_STEP_REPEAT = 0.1f;
inline constexpr float EDIT_RAISE_REPEAT = 0.05f;
// The top camera: its zoom at construction, the zoom speed of the keys (per second) and
// of a wheel notch, and the height over the zoom: zoom x 10250 - 250 metres. The far
// distance is the height's magnitude plus 40 m.
inline constexpr float EDIT_TOP_ZOOM = 0.05f;
inline constexpr float EDIT_ZOOM_RATE = 0.16f;
inline constexpr float EDIT_ZOOM_WHEEL_STEP = 0.0002f;
inline constexpr float EDIT_HEIGHT_RANGE = 10250.0f;
inline constexpr float EDIT_HEIGHT_LOW = -250.0f;
inline constexpr float EDIT_FAR_MARGIN = 40.0f;
// The free camera's speed at full impulse, metres per second.
inline constexpr float EDIT_FLY_SPEED = 60.0f;

// The base of both cameras: made by the editor controller in the default unit system,
// owned by it, destroyed with it. Its own operations do nothing; the classes below give
// them their meaning.
class edit_camera_u : public base_camera_u {
    ZX_UNIT(edit_camera_u, base_camera_u);

    // Stores x and z of position (y stays) and marks the view changed.
    virtual void set_position(const vec3_t& position);
    virtual vec3_t get_position() const { return placement.position; }
    // The world point under the view point (sx, sy) on the plane at height into out; false,
    // out unchanged, where the camera cannot map (the base class and the free camera).
    virtual bool screen_to_world(float sx, float sy, float height, vec3_t* out) const;
    virtual float get_zoom() const { return 0.0f; }
    // The matrix from the world to view coordinates; null where there is none.
    virtual const mat4_t* get_screen_matrix() const { return nullptr; }
    virtual void reset_view() {}
    // Once a frame for the current camera: the repeat timer runs down by the frame time,
    // then handle_input.
    virtual void tick();
    virtual void prepare_render() {}
    virtual void handle_input() {}

    // One frame with the switch key held: the delay runs down first; once it has run out,
    // the editor switches to the camera of kind, which takes this camera's position, the
    // view drag ends and the delay starts again.
    void switch_step(uint32_t kind);
    // The editor controller that is current, or null.
    static edit_ctrl_u* editor();

    bool view_changed = true;             // the position changed since the screen matrix was made
    float switch_delay = EDIT_SWITCH_DELAY;  // seconds before the switch key acts again
    uint32_t camera_kind = EDIT_CAMERA_NONE;
    float repeat_timer = 0.0f;            // seconds; a repeating command acts at 0 or less
};

// The editing view, looking straight down.
class top_camera_u : public edit_camera_u {
    ZX_UNIT(top_camera_u, edit_camera_u);

    explicit top_camera_u(unit_system_t* system);

    // x and z as the base, then apply_height.
    void set_position(const vec3_t& position) override;
    // (p.x + sx s / q1.x, height, p.z + sy s / q2.y), with s the move step, p the
    // position, and q1 and q2 the view offsets of the probes (p.x + s, height, p.z) and
    // (p.x, height, p.z + s). False, out unchanged, when a probe offset is 0 or the result
    // is no finite point (a matrix that cannot be inverted there).
    bool screen_to_world(float sx, float sy, float height, vec3_t* out) const override;
    float get_zoom() const override { return zoom; }
    const mat4_t* get_screen_matrix() const override { return &screen_matrix; }
    // Position (0, zoom x 10000, 0), looking straight down, then apply_height.
    void reset_view() override;
    // With the view changed: the screen matrix from the main camera packet's matrix and
    // projection.
    void prepare_render() override;
    // The zoom (only the first of "down", "up", the wheel up and down acts in a frame),
    // the key commands, and the height when the zoom changed.
    void handle_input() override;

    // x and z from position, y from the zoom; the view changed; the game process's view
    // description gets the far distance |y| + 40.
    void apply_height(const vec3_t& position);
    // The screen matrix: the world-to-eye matrix, then the projection, then the flip from
    // the projection's y up to the view coordinates' y down.
    void set_screen_matrix(const mat4_t& camera, const mat4_t& projection);
    // The key commands of one frame (Control combinations, Delete, then the table).
    void run_key_commands();

    float zoom = EDIT_TOP_ZOOM;
    float move_step = 1.0f;          // metres: the editor's grid step and the probe distance
    float move_step_inverse = 1.0f;  // 1 / move_step
    mat4_t screen_matrix;            // identity at construction

private:
    // The Control combinations; true when one acted (the frame's commands end).
    bool run_control_commands();
    // The impulse table in its order: the tool and template keys ("edit_1" to "edit_14"),
    // the selection's steps and the turn, import and brush keys, the place types, then
    // the sign tool, the background, the refresh and the bug walk.
    void run_tool_rows();
    void run_step_rows();
    void run_place_rows();
    void run_command_rows();
};

// The fly-through view.
class free_camera_u : public edit_camera_u {
    ZX_UNIT(free_camera_u, edit_camera_u);

    explicit free_camera_u(unit_system_t* system);

    // The turn by the mouse impulses (no time factor), the flight by the arrows, the
    // switch key and the raise and lowering of the editor's selection.
    void handle_input() override;
    // The game process's default view becomes its current one.
    static void use_default_view();
};

// The view point (x, y) and depth (z) of a world point under m, all divided by w; false
// when w is 0 or the result no number.
bool edit_project(const mat4_t& m, const vec3_t& point, vec3_t* out);

// Registers edit_camera_u and then top_camera_u; free_camera_u alone.
bool edit_cameras_register_top(unit_bank_t& bank);
bool edit_cameras_register_free(unit_bank_t& bank);

}  // namespace zelvo

#pragma GCC visibility pop
