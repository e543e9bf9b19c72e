// The editor's key commands as a player gives them: keys through the host's input front
// end with the editor's binding sets, frame after frame, and the operations they call.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/editor/edit_cameras.h"
#include "game/editor/tests/edit_world.h"
#include "game/engine_api.h"
#include "game/game_bindings.h"
#include "host/inp_bindings.h"
#include "host/inp_frontend.h"

namespace zelvo {
namespace {

// The host's functions the editor's bindings need, linked into the program so that the
// game binds them.
void* volatile host_functions[] = {
    reinterpret_cast<void*>(&_inp_restore_bindings), reinterpret_cast<void*>(&_inp_name_impulse),
    reinterpret_cast<void*>(&_inp_get_impulse_code), reinterpret_cast<void*>(&inp_set_mouse_reports_delta),
    reinterpret_cast<void*>(&inp_impulse_value),     reinterpret_cast<void*>(&inp_impulse_is_activated),
};

// Set-1 key codes (+128 for the extended keys).
enum key_code_t : uint16_t {
    K_ESC = 1,
    K_1 = 2,
    K_9 = 10,
    K_0 = 11,
    K_E = 18,
    K_R = 19,
    K_A = 30,
    K_M = 50,
    K_C = 46,
    K_LCTRL = 29,
    K_UP_ARROW = 200,
    K_PGUP = 201,
    K_LEFT_ARROW = 203,
    K_RIGHT_ARROW = 205,
    K_PGDN = 209,
    K_DELETE = 211,
};

// One frame: the keys pressed and released before it, and the calls it makes.
struct key_frame_t {
    std::vector<uint16_t> down;
    std::vector<uint16_t> up;
    std::vector<std::string> calls;
};

class edit_keys : public edit_world {
protected:
    void SetUp() override
    {
        edit_world::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // The harness starts input without the game's impulse names, which the sets name.
        for (const inp_impulse_name_t* n = game_impulse_names; n->name; ++n)
            engine_api_table._inp_name_impulse(engine_api_table._inp_get_impulse_code(n->code), n->name);
        is_named_ = true;
        game_bindings_load();
        ASSERT_NE(start_editor(), nullptr);
        const bool applied = game_bindings_apply_editor(false, false);
        if (!applied)
            for (const std::string& line : take_log()) ADD_FAILURE() << line;
        ASSERT_TRUE(applied);
        // The host's input, with the set the editor chose for its top camera.
        edit_input_set(nullptr);
        frame(0.1);
        take_calls();
    }

    void TearDown() override
    {
        if (game_process_) release_editor();
        if (is_named_)
            for (const inp_impulse_name_t* n = game_impulse_names; n->name; ++n)
                engine_api_table._inp_name_impulse(engine_api_table._inp_get_impulse_code(n->code), nullptr);
        edit_world::TearDown();
    }

    // Plays the frames at dt each; the keys still down are released after the last.
    void play(const std::vector<key_frame_t>& frames, double dt)
    {
        std::set<uint16_t> held;
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << i);
            for (uint16_t code : frames[i].up) {
                key(code, false);
                held.erase(code);
            }
            for (uint16_t code : frames[i].down) {
                key(code, true);
                held.insert(code);
            }
            frame(dt);
            EXPECT_EQ(take_calls(), frames[i].calls);
        }
        for (uint16_t code : held) key(code, false);
        frame(dt);
        take_calls();
    }

    bool is_named_ = false;
};

TEST_F(edit_keys, commands_act_in_their_order_with_their_repeat)
{
    struct case_t {
        const char* name;
        double dt;
        std::vector<key_frame_t> frames;
    };
    const std::vector<std::string> none;
    const case_t cases[] = {
        {"Ctrl+C held copies at 0, 0.2 and 0.4 s",
         0.1,
         {{{K_LCTRL, K_C}, {}, {"copy_selection"}}, {{}, {}, none}, {{}, {}, {"copy_selection"}}, {{}, {}, none},
          {{}, {}, {"copy_selection"}}}},
        {"Control with another key falls through to the table",
         0.1,
         {{{K_LCTRL, K_M}, {}, {"show_tool 2"}}}},
        {"Delete acts while the timer runs and ends the frame's commands",
         0.1,
         {{{K_LCTRL, K_C}, {}, {"copy_selection"}},
          {{K_DELETE, K_E}, {K_C, K_LCTRL}, {"delete_selected_items"}},
          {{}, {}, {"delete_selected_items"}},
          {{}, {K_DELETE}, {"show_tool 1"}}}},
        {"a held tool key sets its tool once", 0.1, {{{K_M}, {}, {"show_tool 2"}}, {{}, {}, none}, {{}, {}, none}}},
        {"arrows every 0.1 s, only the first of those held",
         0.05,
         {{{K_RIGHT_ARROW, K_LEFT_ARROW, K_UP_ARROW}, {}, {"step -1 0"}},
          {{}, {}, none},
          {{}, {}, {"step -1 0"}},
          {{}, {K_LEFT_ARROW}, none},
          {{}, {}, {"step 1 0"}},
          {{}, {K_RIGHT_ARROW}, none},
          {{}, {}, {"step 0 -1"}}}},
        {"edit_15 with fewer than two nodes cycles the rotate tools",
         0.1,
         {{{K_R}, {}, {"turn_selection", "show_tool 10"}},
          {{}, {K_R}, none},
          {{K_R}, {}, {"turn_selection", "show_tool 11"}},
          {{}, {K_R}, none},
          {{K_R}, {}, {"turn_selection", "show_tool 12"}},
          {{}, {K_R}, none},
          {{K_R}, {}, {"turn_selection", "show_tool 10"}}}},
        {"place-type keys set their type once",
         0.1,
         {{{K_1}, {}, none},
          {{K_9}, {K_1}, {"show_place_type 11"}},
          {{K_0}, {K_9}, {"show_place_type 13"}},
          {{}, {}, none}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        editor->set_tool(EDIT_TOOL_NONE);
        editor->set_place_type(2);
        editor->top_camera->repeat_timer = 0.0f;
        take_calls();
        play(c.frames, c.dt);
    }
}

TEST_F(edit_keys, control_holds_the_switch_key_and_escape_leaves_paste_mode_first)
{
    top_camera_u* top = editor->top_camera;
    // Ctrl+C copies; while its timer runs, the same keys fall through, and "edit_6" (c)
    // with Control neither steps the switch nor resets its delay.
    top->switch_delay = 0.15f;
    key(K_LCTRL, true);
    key(K_C, true);
    frame(0.1);
    frame(0.1);
    EXPECT_EQ(take_calls(), std::vector<std::string>{"copy_selection"});
    EXPECT_EQ(editor->get_camera(), static_cast<edit_camera_u*>(top));
    EXPECT_FLOAT_EQ(top->switch_delay, 0.15f);
    key(K_LCTRL, false);
    key(K_C, false);
    frame(0.1);

    // Escape in paste mode only leaves it and shows the default pointer; then ends the tool.
    editor->set_tool(EDIT_TOOL_MOVE_ITEM);
    editor->paste_mode = true;
    take_calls();
    key(K_ESC, true);
    frame(0.1);
    EXPECT_FALSE(editor->paste_mode);
    EXPECT_EQ(editor->tool, uint32_t(EDIT_TOOL_MOVE_ITEM));
    EXPECT_EQ(take_calls(), std::vector<std::string>{});
    key(K_ESC, false);
    frame(0.1);
    key(K_ESC, true);
    frame(0.1);
    EXPECT_EQ(take_calls(), std::vector<std::string>{"show_tool 0"});
    key(K_ESC, false);

    // "edit_26" toggles the background at each press.
    for (const bool expected : {true, false}) {
        key(K_A, true);
        frame(0.1);
        EXPECT_EQ(editor->show_background, expected);
        key(K_A, false);
        frame(0.1);
    }
}

TEST_F(edit_keys, the_switch_key_crosses_both_cameras_and_the_free_camera_raises)
{
    // c held: the top camera switches at once; each camera then counts its own delay down.
    key(K_C, true);
    const uint32_t kinds[] = {EDIT_CAMERA_FREE, EDIT_CAMERA_FREE, EDIT_CAMERA_FREE, EDIT_CAMERA_TOP,
                              EDIT_CAMERA_TOP,  EDIT_CAMERA_TOP,  EDIT_CAMERA_FREE};
    for (unsigned i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(i);
        frame(0.1);
        EXPECT_EQ(editor->get_camera()->camera_kind, kinds[i]);
    }
    key(K_C, false);
    frame(0.1);
    ASSERT_EQ(editor->get_camera(), static_cast<edit_camera_u*>(editor->free_camera));
    take_calls();

    // The free camera's set: "up" and "down" held raise only, every 0.05 s.
    key(K_PGUP, true);
    key(K_PGDN, true);
    frame(0.05);
    EXPECT_EQ(take_calls(), std::vector<std::string>{"raise up"});
    frame(0.025);
    EXPECT_EQ(take_calls(), std::vector<std::string>{});
    frame(0.025);
    EXPECT_EQ(take_calls(), std::vector<std::string>{"raise up"});
}

}  // namespace
}  // namespace zelvo
