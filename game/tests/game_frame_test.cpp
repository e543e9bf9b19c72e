// The game frame with a recording controller on the driver base's recording context: what
// it calls with and without a live controller, paused or not; the music fade; the
// statistics line; left Alt with F4; the focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/management/controller_unit.h"
#include "game/render/packets/global_packets.h"
#include "game_video_world.h"
#include "host/inp_state.h"
#include "soundbase/sound_unit.h"
#include "zxcore/geometry/projection.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/ui/ui_proc.h"

namespace zelvo {

// A controller that writes its calls into the context's call list, so that they show in
// order among the frame's drawing.
class recording_ctrl_u : public controller_u {
    ZX_UNIT(recording_ctrl_u, controller_u);

    void start() override { note("start"); }
    void update() override { note("update"); }
    void render() override { note("render"); }
    void prepare_frame() override { note("prepare_frame"); }

    // Static, as one game runs at a time and the tests build the unit through create_instance(),
    // which takes no context. SetUp sets it and TearDown nulls it; a test that shuts the video
    // down must null it first, since note() would otherwise write into a context that is gone.
    static inline fake_context_t* context = nullptr;
    // Kept beside the context's list so that a test without video can still see what the
    // controller was asked to do.
    static inline std::vector<std::string> calls;

private:
    // Writes the name to the static list in any case, and to the context's list only while there
    // is a context. The second entry puts the controller's steps among the drawing calls in the
    // order they happened; it reads back as "update()".
    void note(const char* name)
    {
        calls.push_back(name);
        if (context) context->calls.add(name);
    }
};

ZX_UNIT_DEFINE(recording_ctrl_u);

namespace {

// The frame's steps over the recording context, with a recording controller.
class game_frame : public game_video_world {
protected:
    void SetUp() override
    {
        game_video_world::SetUp();
        recording_ctrl_u::calls.clear();
        ASSERT_NE(start_game(), nullptr);
        ASSERT_TRUE(set_video_up());
        game_->reset();  // the first command line ("exit") would replace the test's controller
        recording_ctrl_u::context = context();
        controller_ = static_cast<recording_ctrl_u*>(recording_ctrl_u::create_instance(unit_system_t::get_default()));
        ASSERT_NE(controller_, nullptr);
        // With this reference the pointer stays usable after destroy() or after the game lets go
        // of the controller; TearDown gives it back.
        controller_->add_ref();  // the test's own look at it
        // Drops what starting the video recorded, so that a test sees only its own calls.
        context()->calls.clear();
    }
    void TearDown() override
    {
        // The test's reference and the static pointer go before the base takes the world down,
        // because the static outlives the fixture and would point into the old context in the next
        // test.
        unit_base_t::release_link(controller_);
        recording_ctrl_u::context = nullptr;
        game_video_world::TearDown();
    }

    // The context's calls of one frame that show its shape: the controller's, the begin and
    // end of the update, the clears and their colour.
    std::vector<std::string> frame_shape()
    {
        // Emptied before the frame, so the result holds exactly one run of handler().
        context()->calls.clear();
        game_->handler();
        std::vector<std::string> out;
        for (const fake_call_t& call : context()->calls.calls) {
            // The names are compared whole and differ from one another, so a call is taken at most
            // once and the order of the frame is kept. Calls not listed here, such as "viewport",
            // are left out, which lets the tests compare the full result.
            static const char* const shown[] = {"update", "prepare_frame", "render", "begin_update", "end_update",
                                                "clear_color", "clear", "matrix_identity"};
            for (const char* name : shown)
                if (call.name == name) out.push_back(call.to_string());
        }
        return out;
    }

    recording_ctrl_u* controller_ = nullptr;
};

TEST_F(game_frame, drives_the_controller_by_the_pause_flags)
{
    // The tail that each drawn frame has, whatever the controller does: the first argument 0 of
    // this clear leaves the colour buffer alone, so the scene stays under the UI.
    const std::vector<std::string> ui = {"matrix_identity(0)", "clear(0, 1, 1)", "end_update()"};
    // Takes the list by value and returns the extended copy, so each row of the table gets its
    // own.
    auto with_ui = [&](std::vector<std::string> calls) {
        calls.insert(calls.end(), ui.begin(), ui.end());
        return calls;
    };
    // Takes the place of render() whenever no controller draws; without it the window would keep
    // an old picture.
    const std::string black_clear[] = {"clear_color(0, 0, 0, 1)", "clear(1, 1, 1)"};
    const std::string begin = "begin_update(" + std::to_string(int(GFX_PATH_ARB2)) + ")";
    struct case_t {
        const char* name;
        bool is_update_paused;
        bool is_render_paused;
        // A destroyed controller can't be revived, so the dead case has to follow the ones that
        // need it alive.
        int controller;  // 0 none, 1 alive, 2 dead
        std::vector<std::string> calls;
    };
    // The two pauses are independent: paused updates drop only update(), while paused rendering
    // drops prepare_frame() and render() together, still calls update(), and clears to black
    // instead.
    const case_t cases[] = {
        {"running", false, false, 1, with_ui({"update()", "prepare_frame()", begin, "render()"})},
        {"updates paused", true, false, 1, with_ui({"prepare_frame()", begin, "render()"})},
        {"rendering paused", false, true, 1, with_ui({"update()", begin, black_clear[0], black_clear[1]})},
        {"dead controller", false, false, 2, with_ui({begin, black_clear[0], black_clear[1]})},
        {"no controller", false, false, 0, with_ui({begin, black_clear[0], black_clear[1]})},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags are written for each case, so none is inherited from the row before.
        game_->set_update_paused(c.is_update_paused);
        game_->set_render_paused(c.is_render_paused);
        if (c.controller == 2) controller_->destroy();
        game_->set_controller(c.controller ? controller_ : nullptr);
        EXPECT_EQ(frame_shape(), c.calls);
    }
}

TEST_F(game_frame, draws_the_ui_over_the_scene_once_the_ui_runs)
{
    ui_init();
    ASSERT_NE(ui_proc(), nullptr);
    // ui_init() may have used the context too; only the frame itself is of interest.
    context()->calls.clear();
    game_->handler();
    // The UI's frame between the clear that keeps the colour buffer and the end of the
    // update: its view (no windows to draw) and the streams it leaves unset.
    std::vector<std::string> ui_calls;
    // Raised after the push below, so the marking clear is not collected itself; the loop also
    // breaks on "end_update" before collecting it. What remains is strictly between the two.
    bool is_after_clear = false;
    for (const fake_call_t& call : context()->calls.calls) {
        if (call.name == "end_update") break;
        if (is_after_clear) ui_calls.push_back(call.to_string());
        if (call.to_string() == "clear(0, 1, 1)") is_after_clear = true;
    }
    const std::vector<std::string> expected = {"get_window_size()", "viewport()", "vertex_stream(null)",
                                               "index_stream(null)"};
    EXPECT_EQ(ui_calls, expected);
}

TEST_F(game_frame, sets_the_projection_packets_from_its_view_after_the_update_begins)
{
    game_->set_controller(controller_);
    context()->calls.clear();
    game_->handler();
    const std::vector<fake_call_t>& calls = context()->calls.calls;
    size_t begin = 0;
    while (begin < calls.size() && calls[begin].name != "begin_update") ++begin;
    // Covers two failures at once: no "begin_update" at all, which leaves begin at the size, and
    // one that is the last call. Either would make the index begin + 1 below run past the end.
    ASSERT_LT(begin + 1, calls.size());
    EXPECT_EQ(calls[begin + 1].name, "viewport");
    viewport_t view;
    game_->get_view_desc(&view);
    EXPECT_EQ(calls[begin + 1].record_as<viewport_t>().rect.right, view.rect.right);
    ASSERT_TRUE(pp_global_camera);
    mat4_t projection;
    // The expected matrix comes from the same function and the game's own view, which is why the
    // comparisons below can be exact and need no tolerance.
    r_frustum_projection_matrix(&projection, view.rect, view.near_distance, view.far_distance, view.fov);
    EXPECT_TRUE(pp_global_camera->projection == projection);
    EXPECT_TRUE(pp_global_eye_camera->projection == projection);
}

TEST_F(game_frame, without_active_graphics_draws_nothing_but_runs_the_other_steps)
{
    game_->set_controller(controller_);
    // Statistics are switched on so that the missing "fps" line below shows the step was skipped,
    // not merely turned off.
    ASSERT_TRUE(g_fps.set("1"));
    engine_api_table.gfx_is_active = [] { return false; };
    // Static because the table holds a plain function pointer, and a lambda that captures a local
    // can't convert to one. It therefore keeps its value between runs and is set to zero by hand.
    static unsigned sound_updates;
    sound_updates = 0;
    engine_api_table.snd_update_state = [] { ++sound_updates; };
    capture_log_t log;
    const unsigned swaps = device_.swaps;
    // The controller is updated, but prepare_frame() already belongs to the drawing and is left
    // out with it.
    EXPECT_EQ(frame_shape(), std::vector<std::string>{"update()"});
    EXPECT_EQ(device_.swaps, swaps);
    EXPECT_EQ(sound_updates, 1u);
    EXPECT_FALSE(log.contains("fps"));
}

TEST_F(game_frame, without_video_draws_nothing_and_runs_the_other_steps)
{
    game_->set_controller(controller_);
    recording_ctrl_u::context = nullptr;  // it goes with the video
    game_->shutdown_gfx2();
    ASSERT_EQ(game_->context, nullptr);
    static unsigned sound_updates;
    sound_updates = 0;
    engine_api_table.snd_update_state = [] { ++sound_updates; };
    const unsigned frames = device_.frames_begun;
    game_->handler();
    // The controller's own list is read here, as the context that would have held the calls no
    // longer exists.
    EXPECT_EQ(recording_ctrl_u::calls, std::vector<std::string>{"update"});
    EXPECT_EQ(device_.frames_begun, frames);
    EXPECT_EQ(sound_updates, 1u);
}

TEST_F(game_frame, a_drawn_frame_is_swapped_and_begun_and_ended_on_the_device)
{
    const unsigned swaps = device_.swaps;
    const unsigned begun = device_.frames_begun;
    game_->handler();
    EXPECT_EQ(device_.swaps, swaps + 1);
    EXPECT_EQ(device_.frames_begun, begun + 1);
    // Compares the totals since the device was made, so an unbalanced begin during start-up would
    // show here as well.
    EXPECT_EQ(device_.frames_ended, device_.frames_begun);
}

TEST_F(game_frame, logs_the_statistics_when_g_fps_begins_with_another_character_than_0)
{
    // A frame of 0.02 s gives the numbers of the expected line: 20.0 ms, 1 / 0.02 = 50.0 fps, and
    // 100000 triangles * 50 = 5000000 a second, printed as 5.0 M.
    engine_api_table.sys_get_lastdelta = [] { return 0.02; };
    context()->set_query_answer(19, uint32_t(100000));
    context()->set_query_answer(21, uint32_t(2000));
    context()->set_query_answer(23, uint32_t(30));
    // Only the first character counts: "0.5" logs nothing although its value isn't zero, and "yes"
    // logs although it is no number.
    const struct {
        const char* g_fps;
        unsigned lines;
    } cases[] = {{"0", 0}, {"0.5", 0}, {"1", 1}, {"yes", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.g_fps);
        ASSERT_TRUE(g_fps.set(c.g_fps));
        // A new capture for each case, so the lines of the previous one aren't counted again.
        capture_log_t log;
        game_->handler();
        unsigned lines = 0;
        for (const auto& entry : log.entries) {
            if (entry.text.find("fps") == std::string::npos) continue;
            ++lines;
            EXPECT_EQ(entry.type, message_t::TYPE_VERBOSE);
            EXPECT_EQ(entry.text, "[game] 20.0 \tms / 50.0  fps\t/ tc:100000\t/ vc:2000 / dc:30 / TPS: 5.0   M");
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(game_frame, left_alt_with_f4_queues_quit_each_frame_both_are_held)
{
    inp_trigger_t& alt = inp_state().triggers[0x38];
    inp_trigger_t& f4 = inp_state().triggers[0x3E];
    auto quits = [&] {
        // Cleared on each call, so the count is that of a single frame.
        events.clear();
        game_->handler();
        unsigned count = 0;
        for (const std::string& event : events) count += event == "execute -1 quit";
        return count;
    };
    alt.is_down = true;
    f4.is_down = true;
    EXPECT_EQ(quits(), 1u);
    // Still held, and queued again: the frame looks at the state of the keys, not at the moment
    // they go down.
    EXPECT_EQ(quits(), 1u);
    f4.is_down = false;
    EXPECT_EQ(quits(), 0u);
    alt.is_down = false;
    f4.is_down = true;
    EXPECT_EQ(quits(), 0u);
    // Leaves both triggers released in the input state that this test wrote to directly.
    f4.is_down = false;
}

TEST_F(game_frame, a_focus_change_reaches_the_process_and_a_failed_one_shows_the_box)
{
    static bool is_application_active;
    is_application_active = false;
    engine_api_table.oswindow_is_application_active = [] { return is_application_active; };
    events.clear();
    game_->handler();
    EXPECT_FALSE(game_->active);
    is_application_active = true;
    game_->handler();
    EXPECT_TRUE(game_->active);
    // The empty check has to come first, as front() on an empty list is undefined. rfind with
    // position 0 tests for the prefix "box".
    EXPECT_TRUE(events.empty() || events.front().rfind("box", 0) != 0);

    // In full screen the lost focus freezes the video; a thaw the device refuses fails.
    game_->shutdown_gfx2();
    ASSERT_TRUE(set_video_up(true));
    is_application_active = false;
    game_->handler();
    ASSERT_FALSE(game_->active);
    // Refuses the next eight attempts, counted from those already made: after 3 attempts, numbers
    // 4 to 11 fail. The thaw therefore fails even if it tries several modes.
    for (unsigned i = 1; i <= 8; ++i) device_.mode_init_refusals.insert(device_.mode_init_attempts + i);
    is_application_active = true;
    events.clear();
    game_->handler();
    unsigned boxes = 0;
    // Other events are allowed around the box; only an exact match adds 1.
    for (const std::string& event : events) boxes += event == "box No graphics!|Sample Hauler|0x2010";
    EXPECT_EQ(boxes, 1u);
}

// The music's sounds, made by the test in the host's unit system.
struct music_calls_t {
    static inline std::vector<std::string> creates;
};

sound_u* record_music_create(const string& name, unsigned flags, int tag)
{
    // One string for each call, as "name flags tag", so that a single comparison checks all three
    // arguments.
    music_calls_t::creates.push_back(std::string(name.c_str()) + " " + std::to_string(flags) + " " +
                                     std::to_string(tag));
    return static_cast<sound_u*>(sound_u::create_instance(host_api::get_engine_usystem()));
}

TEST_F(game_frame, plays_one_music_and_fades_it_out_over_three_seconds)
{
    music_calls_t::creates.clear();
    engine_api_table._snd_create = record_music_create;
    // A quarter of a second a frame makes the three seconds of the fade exactly 12 frames.
    engine_api_table.sys_get_lastdelta = [] { return 0.25; };
    game_->play_music(string("/music/menu.ogg"));
    // Ignored while a music is set: the list below holds one creation, that of the first file.
    game_->play_music(string("/music/other.ogg"));
    EXPECT_EQ(music_calls_t::creates, std::vector<std::string>{"/music/menu.ogg 6 -1"});
    sound_u* music = game_->get_music();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->state & (SOUND_REQUESTED | SOUND_CHANGED), SOUND_REQUESTED | SOUND_CHANGED);
    // The game releases the sound at the end of the fade; this reference lets the test read its
    // state and gain afterwards.
    music->add_ref();  // the test's own look at it

    game_->update_music();
    EXPECT_TRUE(game_->is_music_fading());
    for (int frame = 0; frame < 6; ++frame) game_->handler();
    // 6 frames * 0.25 s = 1.5 s of 3 s, so the gain is 1 - 1.5 / 3 = 0.5. Starting the fade took
    // no time of its own.
    EXPECT_FLOAT_EQ(music->gain, 0.5f);
    EXPECT_EQ(game_->get_music(), music);
    game_->play_music(string("/music/other.ogg"));
    EXPECT_EQ(music_calls_t::creates.size(), 1u) << "the fade goes on";
    for (int frame = 0; frame < 6; ++frame) game_->handler();
    EXPECT_EQ(game_->get_music(), nullptr) << "released at 3 s";
    EXPECT_FALSE(game_->is_music_fading());
    EXPECT_FALSE(music->is_alive());
    EXPECT_EQ(music->state & SOUND_REQUESTED, 0u);
    // The gain is back at full once the sound has been stopped, not left at the silent end of the
    // fade.
    EXPECT_FLOAT_EQ(music->gain, 1.0f);
    unit_base_t::release_link(music);
}

}  // namespace
}  // namespace zelvo
