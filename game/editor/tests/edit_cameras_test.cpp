// The editor's cameras: the switch key's timing, the zoom and its height and far
// distance, the mapping of view points to the ground, the free camera's flight and the
// top camera's key commands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/editor/edit_cameras.h"
#include "game/editor/tests/edit_world.h"
#include "game/game_proc.h"
#include "zxcore/math/quat.h"
#include "zxshared/render/viewport.h"

namespace zelvo {
namespace {

using edit_cameras = edit_world;

// Asks the game process for its view instead of reading the camera, so the check covers the value
// that the process hands on.
float far_distance(game_proc_t* process)
{
    viewport_t view;
    process->get_view_desc(&view);
    return view.far_distance;
}

TEST_F(edit_cameras, a_held_switch_key_switches_at_once_then_every_0_2_seconds)
{
    // A failed start has to end the test here, since the lines below go through the editor's
    // pointers.
    ASSERT_NE(start_editor(), nullptr);
    frame(0.125);  // the key up: the delay is over
    input.held[EDIT_IMPULSE_SWITCH] = 1.0f;
    // Frames of 0.125 s: each camera counts its own delay down (0.2 s, two frames) once it
    // has switched, then switches at the third.
    const uint32_t kinds[] = {EDIT_CAMERA_FREE, EDIT_CAMERA_FREE, EDIT_CAMERA_FREE, EDIT_CAMERA_TOP,
                              EDIT_CAMERA_TOP,  EDIT_CAMERA_TOP,  EDIT_CAMERA_FREE};
    // The top camera switches at frame 0 and gets its delay of 0.2 s, but the delay does not run
    // down while the free camera is current. Back at frame 3, it goes from 0.2 to 0.075 at frame
    // 4, runs out at frame 5 and lets the switch through at frame 6. Had it run on in the
    // background, frame 4 would already show the free camera.
    for (unsigned i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(i);
        frame(0.125);
        EXPECT_EQ(editor->get_camera()->camera_kind, kinds[i]);
    }
    // The key up for a frame resets the current camera's delay: the next press switches.
    input.held.erase(EDIT_IMPULSE_SWITCH);
    // The free camera took its delay anew at frame 3, and one frame of 0.125 s would leave 0.075 s
    // of it. The switch at the next press therefore shows a reset and not a countdown.
    frame(0.125);
    input.held[EDIT_IMPULSE_SWITCH] = 1.0f;
    frame(0.125);
    EXPECT_EQ(editor->get_camera()->camera_kind, uint32_t(EDIT_CAMERA_TOP));
    EXPECT_FALSE(editor->view_drag);
}

TEST_F(edit_cameras, a_switch_hands_the_position_over_and_control_holds_it_back)
{
    ASSERT_NE(start_editor(), nullptr);
    editor->top_camera->set_position(vec3_t(40, 0, -30));
    // With no delay left, Control is the one thing that can hold the switch back in the next
    // frame.
    editor->top_camera->switch_delay = 0.0f;
    input.held[EDIT_IMPULSE_SWITCH] = 1.0f;
    input.keys.insert(EDIT_KEY_LCONTROL);
    frame(0.125);
    EXPECT_EQ(editor->get_camera(), static_cast<edit_camera_u*>(editor->top_camera)) << "Control: no switch";
    EXPECT_EQ(editor->top_camera->switch_delay, 0.0f) << "nor a delay change";
    input.keys.clear();
    // Set by hand so that the check after the switch can see it cleared.
    editor->view_drag = true;
    frame(0.125);
    ASSERT_EQ(editor->get_camera(), static_cast<edit_camera_u*>(editor->free_camera));
    EXPECT_FLOAT_EQ(editor->free_camera->placement.position.x, 40.0f);
    EXPECT_FLOAT_EQ(editor->free_camera->placement.position.z, -30.0f);
    EXPECT_FALSE(editor->view_drag);
    // The delay goes to the camera that was left, not to the one that took over.
    EXPECT_FLOAT_EQ(editor->top_camera->switch_delay, EDIT_SWITCH_DELAY);
}

TEST_F(edit_cameras, zoom_sets_height_and_far_distance_and_stays_within_its_range)
{
    ASSERT_NE(start_editor(), nullptr);
    top_camera_u* top = editor->top_camera;
    struct case_t {
        float zoom, y, far;
    };
    // The height is zoom x 10250 - 250: 0.05 gives 512.5 - 250 = 262.5. In these rows the far
    // distance is the height without its sign plus 40, so the lowest position at -250 gives 290.
    const case_t cases[] = {{0.0f, -250.0f, 290.0f}, {0.05f, 262.5f, 302.5f}, {1.0f, 10000.0f, 10040.0f}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.zoom);
        top->zoom = c.zoom;
        // The 99 must not survive: the height comes from the zoom, and only x and z are taken from
        // the argument.
        top->apply_height(vec3_t(7, 99, 8));
        EXPECT_FLOAT_EQ(top->placement.position.x, 7.0f);
        EXPECT_FLOAT_EQ(top->placement.position.y, c.y);
        EXPECT_FLOAT_EQ(top->placement.position.z, 8.0f);
        EXPECT_FLOAT_EQ(far_distance(game_process_), c.far);
    }

    struct hold_t {
        const char* name;
        std::vector<int> impulses;
        float start, frames, expected;  // frames of 0.5 s
    };
    // One frame of 0.5 s moves the zoom by 0.08 for the up and down keys, and the wheel row moves
    // it by 0.0002. Where two impulses are held, just one may act: down with up gives 0.5 - 0.08 =
    // 0.42, whereas both together would give 0.5 again. The first two rows would overshoot by far
    // in four frames (0.32) and must stop at the ends of the range.
    const hold_t holds[] = {
        {"down below 0", {EDIT_IMPULSE_DOWN}, 0.05f, 4, 0.0f},
        {"up beyond 1", {EDIT_IMPULSE_UP}, 0.95f, 4, 1.0f},
        {"down acts before up", {EDIT_IMPULSE_UP, EDIT_IMPULSE_DOWN}, 0.5f, 1, 0.42f},
        {"up before the wheel", {EDIT_IMPULSE_UP, EDIT_IMPULSE_WHEEL_UP}, 0.5f, 1, 0.58f},
        {"the wheel up, by its notch", {EDIT_IMPULSE_WHEEL_UP, EDIT_IMPULSE_WHEEL_DOWN}, 0.5f, 1, 0.4998f},
        {"the wheel down", {EDIT_IMPULSE_WHEEL_DOWN}, 1.0f, 3, 1.0f},
    };
    for (const hold_t& h : holds) {
        SCOPED_TRACE(h.name);
        // Held impulses stay from frame to frame, so those of the row before have to go first.
        input.held.clear();
        for (int impulse : h.impulses) input.held[impulse] = 1.0f;
        top->zoom = h.start;
        for (int i = 0; i < h.frames; ++i) frame(0.5);
        EXPECT_NEAR(top->zoom, h.expected, 1e-6f);
        EXPECT_FLOAT_EQ(top->placement.position.y, top->zoom * 10250.0f - 250.0f);
    }
}

// The main camera of a top camera at placement for a view of 1024 x 768.
void set_view_matrix(top_camera_u* top)
{
    mat4_t camera;
    top->placement.compute_inverse_matrix(&camera);
    viewport_t view;
    view.rect = rect_t{0, 1024, 0, 768};
    view.near_distance = 1.0f;
    view.far_distance = 1000.0f;
    view.fov = 57.0f;
    mat4_t projection;
    gfx_view_projection(view, &projection);
    // Hands the matrix over directly, so the mapping can be tested without running a frame. It
    // belongs to the placement of this moment: after moving the camera, call this function again.
    top->set_screen_matrix(camera, projection);
}

// The view point of a world point under the camera's screen matrix.
void view_point(const top_camera_u* top, const vec3_t& p, float* x, float* y)
{
    // The matrix is used with column vectors: each group of four entries is a row, with the
    // translation in its last entry. The depth row (entries 8 to 11) is left out because only x
    // and y are compared.
    const float* m = top->screen_matrix.m;
    const float w = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
    *x = (m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]) / w;
    *y = (m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7]) / w;
}

// Each view point is taken to the ground and projected back with the same matrix, and must come
// out where it started.
TEST_F(edit_cameras, screen_to_world_maps_view_points_to_the_ground_and_keeps_the_point_without_a_mapping)
{
    ASSERT_NE(start_editor(), nullptr);
    top_camera_u* top = editor->top_camera;
    top->set_position(vec3_t(100, 0, -40));
    set_view_matrix(top);
    struct case_t {
        float sx, sy;
    };
    const case_t cases[] = {{0, 0}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}, {0.25f, -0.5f}};
    for (const float height : {0.0f, 12.0f}) {
        for (const case_t& c : cases) {
            SCOPED_TRACE(testing::Message() << c.sx << ", " << c.sy << " at " << height);
            vec3_t point(0, 0, 0);
            ASSERT_TRUE(top->screen_to_world(c.sx, c.sy, height, &point));
            EXPECT_FLOAT_EQ(point.y, height);
            float x = 0, y = 0;
            view_point(top, point, &x, &y);
            EXPECT_NEAR(x, c.sx, 1e-3f);
            EXPECT_NEAR(y, c.sy, 1e-3f);
            // The camera looks straight down, so the middle of the view lies right below it at
            // either ground height.
            if (c.sx == 0 && c.sy == 0) {
                EXPECT_FLOAT_EQ(point.x, 100.0f);
                EXPECT_FLOAT_EQ(point.z, -40.0f);
            }
        }
    }
    // The view's top (y -1) lies towards -z and its right (x 1) towards +x.
    vec3_t corner;
    // The round trip above would also pass with a mirrored view, as both directions use the same
    // matrix. These signs pin down which way the view faces.
    ASSERT_TRUE(top->screen_to_world(1, -1, 0, &corner));
    EXPECT_GT(corner.x, 100.0f);
    EXPECT_LT(corner.z, -40.0f);

    // Matrices that map the probes' offsets to 0 or to no number keep the point.
    mat4_t flat{};
    mat4_t broken{};
    broken.m[0] = broken.m[5] = broken.m[10] = 1.0f;
    // This makes w no number, and with it every quotient. Comparisons such as "smaller than" are
    // false for such a value, so a plain check against a small limit would not catch it.
    broken.m[15] = std::nanf("");
    for (const mat4_t& m : {flat, broken}) {
        // This overwrites the valid matrix for good; checks that need a working mapping belong
        // above this loop.
        top->screen_matrix = m;
        vec3_t kept(1, 2, 3);
        EXPECT_FALSE(top->screen_to_world(0.5f, 0.5f, 0.0f, &kept));
        EXPECT_EQ(kept.x, 1.0f);
        EXPECT_EQ(kept.z, 3.0f);
    }
    vec3_t untouched(4, 5, 6);
    EXPECT_FALSE(editor->free_camera->screen_to_world(0, 0, 0, &untouched)) << "the free camera maps nothing";
    EXPECT_EQ(untouched.x, 4.0f);
}

TEST_F(edit_cameras, the_free_camera_turns_without_a_time_factor_and_flies_60_m_per_s)
{
    ASSERT_NE(start_editor(), nullptr);
    editor->switch_camera(EDIT_CAMERA_FREE);
    free_camera_u* fly = editor->free_camera;
    // Two very different frame times must give the same 30 degrees: the impulse value is the angle
    // itself, not a speed.
    for (const double dt : {0.01, 0.5}) {
        SCOPED_TRACE(dt);
        // Set anew in each pass, or the second turn would add to the first.
        fly->placement = placement_t(vec3_t(0, 10, 0), quat_t::zero);
        input.held.clear();
        input.held[EDIT_IMPULSE_MLEFT] = 30.0f;
        frame(dt);
        const vec3_t angles = fly->placement.rotation.get_ypr();
        EXPECT_NEAR(angles.y, 30.0f, 1e-3f);
    }
    fly->placement = placement_t(vec3_t(0, 10, 0), quat_t::zero);
    input.held.clear();
    input.held[EDIT_IMPULSE_FORWARD] = 1.0f;
    frame(0.5);
    // 60 m/s x 0.5 s x impulse 1 = 30 m towards -z, with the height unchanged.
    EXPECT_NEAR(fly->placement.position.z, -30.0f, 1e-4f);
    EXPECT_NEAR(fly->placement.position.y, 10.0f, 1e-4f);
    // Turned a quarter to the left, forward is -x.
    fly->placement = placement_t(vec3_t(0, 0, 0), camera_turn_y(90.0f));
    // The impulse value scales the speed: 60 m/s x 0.5 x 1 s is again 30 m.
    input.held[EDIT_IMPULSE_FORWARD] = 0.5f;
    frame(1.0);
    EXPECT_NEAR(fly->placement.position.x, -30.0f, 1e-3f);

    // Up and down in one frame: the timer lets the raise through only.
    input.held.clear();
    input.held[EDIT_IMPULSE_UP] = 1.0f;
    input.held[EDIT_IMPULSE_DOWN] = 1.0f;
    // Drops the calls recorded so far, so that the comparison sees those of the one frame below.
    take_calls();
    fly->repeat_timer = 0.0f;
    frame(0.01);
    EXPECT_EQ(take_calls(), std::vector<std::string>{"raise up"});
}

TEST_F(edit_cameras, the_top_camera_runs_the_key_commands_in_their_order)
{
    ASSERT_NE(start_editor(), nullptr);
    top_camera_u* top = editor->top_camera;
    struct case_t {
        const char* name;
        std::vector<uint32_t> keys;
        std::vector<int> held;
        std::vector<int> pressed;
        float timer;
        std::vector<std::string> calls;
    };
    // The rows also fix which command wins. V and Z with Control give the paste alone; undo and
    // delete keep the held arrow or tool key from acting in the same run; of two arrows, only the
    // step to the right is made. Tool, place type and refresh do not exclude each other and run in
    // that order.
    const case_t cases[] = {
        {"Ctrl+C copies", {EDIT_KEY_LCONTROL, EDIT_KEY_C}, {}, {}, 0, {"copy_selection"}},
        {"Ctrl+C waits for the timer", {EDIT_KEY_RCONTROL, EDIT_KEY_C}, {}, {}, 0.1f, {}},
        {"Ctrl+V pastes", {EDIT_KEY_LCONTROL, EDIT_KEY_V, EDIT_KEY_Z}, {}, {}, 0, {"begin_paste"}},
        {"Ctrl+Z undoes and ends the frame", {EDIT_KEY_LCONTROL, EDIT_KEY_Z}, {EDIT_IMPULSE_LEFT}, {}, 0, {"undo"}},
        {"Delete ignores the timer and ends the frame", {EDIT_KEY_DELETE}, {EDIT_IMPULSE_1}, {}, 0.1f,
         {"delete_selected_items"}},
        {"the first arrow steps", {}, {EDIT_IMPULSE_RIGHT, EDIT_IMPULSE_BACKWARD}, {}, 0, {"step 1 0"}},
        {"arrows wait for the timer", {}, {EDIT_IMPULSE_FORWARD}, {}, 0.05f, {}},
        {"several rows in one frame", {}, {EDIT_IMPULSE_1 + 1, EDIT_IMPULSE_ROAD + 1}, {EDIT_IMPULSE_REFRESH}, 0,
         {"show_tool 2", "show_place_type 3", "refresh_map"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the same tool and place type, since a key for the value already set
        // might record nothing. Both calls come before take_calls, which throws away whatever they
        // record themselves.
        editor->set_tool(EDIT_TOOL_NONE);
        editor->set_place_type(2);
        input.keys = std::set<uint32_t>(c.keys.begin(), c.keys.end());
        input.held.clear();
        for (int impulse : c.held) input.held[impulse] = 1.0f;
        input.pressed = std::set<int>(c.pressed.begin(), c.pressed.end());
        take_calls();
        top->repeat_timer = c.timer;
        // No time passes in the run, so a timer of 0.05 or 0.1 cannot run out and let a command
        // through that should wait.
        game_process_->last_delta = 0.0;
        top->run_key_commands();
        input.pressed.clear();
        EXPECT_EQ(take_calls(), c.calls);
    }
    // The last row leaves a tool key and a place type key held, which would interfere with the
    // tools checked below.
    input.keys.clear();
    input.held.clear();

    // "edit_15" with fewer than two nodes selected steps through the rotate tools.
    const uint32_t rotations[] = {EDIT_TOOL_ROTATE_X, EDIT_TOOL_ROTATE_Y, EDIT_TOOL_ROTATE_Z, EDIT_TOOL_ROTATE_X};
    // The fourth press wraps from Z back to X. The loop thus ends with the X tool set, which the
    // Escape checks below rely on.
    for (uint32_t expected : rotations) {
        input.pressed = {EDIT_IMPULSE_TURN};
        top->run_key_commands();
        EXPECT_EQ(editor->tool, expected);
    }
    // Escape in paste mode only leaves it; otherwise it ends the tool.
    editor->paste_mode = true;
    input.pressed = {EDIT_IMPULSE_ESCAPE};
    top->run_key_commands();
    EXPECT_FALSE(editor->paste_mode);
    EXPECT_EQ(editor->tool, uint32_t(EDIT_TOOL_ROTATE_X));
    input.pressed = {EDIT_IMPULSE_ESCAPE};
    top->run_key_commands();
    EXPECT_EQ(editor->tool, uint32_t(EDIT_TOOL_NONE));
    // A held tool key sets its tool once.
    input.pressed.clear();
    input.held[EDIT_IMPULSE_HEIGHT] = 1.0f;
    // Clears the calls of the rotate and Escape steps. The tool is none at this point, so the
    // first run makes a change to record, and the second, with the key still held, must add
    // nothing.
    take_calls();
    top->run_key_commands();
    top->run_key_commands();
    EXPECT_EQ(take_calls(), std::vector<std::string>{"show_tool 9"});
}

}  // namespace
}  // namespace zelvo
