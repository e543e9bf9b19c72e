// The harness itself: windows from scripts, input through the real routing, the clocks,
// and a clean memory manager after the window goes.
#include <gtest/gtest.h>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/testing/ui_harness.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

using harness = ui_harness;

// Input goes in through the harness one event a frame, and what the views send back is read from
// the recorded actions. The pointer stays at 150, 210 for both events, so the press and the
// release must carry the same position.
TEST_F(harness, a_press_and_release_over_a_button_reach_the_handler_with_the_pointer_position)
{
    c_item_t* window = insert("/ui/harness.esc");
    ASSERT_NE(window, nullptr);
    show(window);
    step();
    // Showing the window and its first frame can record actions of their own. Taking them empties
    // the record, so what is read below starts with the pointer's move.
    take_actions();
    move_pointer(150.0f, 210.0f);
    step();
    pointer_button(0, true);
    step();
    pointer_button(0, false);
    step();
    std::vector<recorded_action_t> pressed_and_released;
    // The record is not limited to one view, so the source and the type are both checked here.
    // Moves and reports from other sources would otherwise upset the count of two.
    for (const recorded_action_t& action : take_actions())
        if (action.source_id == 12 && (action.type == UI_ACTION_MOUSE_PRESSED || action.type == UI_ACTION_MOUSE_RELEASED))
            pressed_and_released.push_back(action);
    ASSERT_EQ(pressed_and_released.size(), 2u);
    for (const recorded_action_t& action : pressed_and_released) {
        // Words 2 and 3 of a mouse action hold the pointer's x and y as floats, in the coordinates
        // given to move_pointer.
        EXPECT_FLOAT_EQ(action.word_as_float(2), 150.0f);
        EXPECT_FLOAT_EQ(action.word_as_float(3), 210.0f);
    }
    EXPECT_EQ(pressed_and_released[0].type, UI_ACTION_MOUSE_PRESSED);
    EXPECT_EQ(pressed_and_released[1].type, UI_ACTION_MOUSE_RELEASED);
    remove(window);
}

TEST_F(harness, keys_reach_the_focused_view)
{
    c_item_t* window = insert("/ui/harness.esc");
    ASSERT_NE(window, nullptr);
    show(window);
    step();  // the pointer's first position is reported, before the focus is given
    as<ui_window_t>(window)->focus(view(window, 13));
    step();
    take_actions();
    key(30, true, 'a', 0x30);
    step();
    key(30, false, 'a');
    step();
    std::vector<std::pair<uint32_t, int>> keys;
    for (const recorded_action_t& action : take_actions()) {
        if (action.source_id == 0) continue;  // the window reports the keys it sees as well
        if (action.type != UI_ACTION_KEY_PRESSED && action.type != UI_ACTION_KEY_RELEASED) continue;
        keys.push_back({action.source_id, action.type});
        EXPECT_EQ(action.words[0] & 0xFFFF, 30u) << "the key code in the first 16-bit word";
    }
    // The lists are compared whole and in order: one press, then one release, both from view 13. A
    // repeated key or a second view reporting it fails the test.
    EXPECT_EQ(keys, (std::vector<std::pair<uint32_t, int>>{{13, UI_ACTION_KEY_PRESSED}, {13, UI_ACTION_KEY_RELEASED}}));
    remove(window);
}

TEST_F(harness, the_wheel_and_joystick_buttons_reach_the_views)
{
    c_item_t* window = insert("/ui/harness.esc");
    ASSERT_NE(window, nullptr);
    show(window);
    step();
    move_pointer(150.0f, 120.0f);
    step();
    as<ui_window_t>(window)->focus(view(window, 11));
    step();
    take_actions();
    wheel(true);
    step();
    joystick_button(3, true);
    step();
    joystick_button(3, false);
    step();
    std::vector<std::pair<uint32_t, int>> seen;
    for (const recorded_action_t& action : take_actions()) {
        if (action.source_id != 11) continue;
        if (action.type == UI_ACTION_WHEEL || action.type == UI_ACTION_WHEEL_PRESSED ||
            action.type == UI_ACTION_JOY_PRESSED || action.type == UI_ACTION_JOY_RELEASED)
            seen.push_back({action.type, action.type >= UI_ACTION_WHEEL ? 0 : int(action.words[0])});
    }
    // UI_ACTION_WHEEL passes the filter but is not expected, so view 11 must answer the wheel with
    // the pressed action alone.
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, int>>{{UI_ACTION_WHEEL_PRESSED, 0},
                                                            {UI_ACTION_JOY_PRESSED, 1 << 3},
                                                            {UI_ACTION_JOY_RELEASED, 1 << 3}}));
    remove(window);
}

TEST_F(harness, a_step_advances_both_clocks_and_the_frame_time_exactly)
{
    // Steps of 1.0 and 0.25 are exact in binary floating point, so the differences can be compared
    // with EXPECT_EQ and no tolerance.
    step(1.0);
    const double game_before = engine_api_table.sys_get_time();
    const double library_before = host_api::sys_get_time();
    step(0.25);
    EXPECT_EQ(engine_api_table.sys_get_time() - game_before, 0.25);
    EXPECT_EQ(host_api::sys_get_time() - library_before, 0.25);
    EXPECT_EQ(engine_api_table.sys_get_lastdelta(), 0.25);
    EXPECT_EQ(host_api::sys_get_lastdelta(), 0.25);
    ASSERT_NE(game_proc(), nullptr);
    EXPECT_EQ(game_proc()->last_delta, 0.25);
    run(1.0, 0.25);
    // The clock has counted each step since the test began: 1.0 + 0.25 + 1.0 from the run = 2.25.
    EXPECT_EQ(clock(), 2.25);
}

TEST_F(harness, queue_lines_and_members_are_read_back)
{
    c_item_t* window = insert("/ui/harness.esc");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(member(view(window, 11), "n_pml"), "First");
    EXPECT_EQ(member(view(window, 10), "name"), "row");
    // An unknown member reads as an empty string, so a misspelt name in a test looks like an empty
    // member.
    EXPECT_EQ(member(view(window, 11), "no_such_member"), "");
    engine_api_table._cmd_execute(string("exit"), GAME_QUEUE_ID);
    engine_api_table._cmd_execute(string("map america2"), GAME_QUEUE_ID);
    EXPECT_EQ(take_queue_lines(), (std::vector<std::string>{"exit", "map america2"}));
    // Taking the lines also clears them, so a second take finds none.
    EXPECT_EQ(take_queue_lines(), std::vector<std::string>{});
    remove(window);
}

TEST_F(harness, a_removed_window_leaves_no_lock_and_a_sound_memory_manager)
{
    c_item_t* window = insert("/ui/harness.esc");
    ASSERT_NE(window, nullptr);
    show(window);
    run(0.5);
    // This makes the check after the removal meaningful: there were locks to give back.
    EXPECT_FALSE(locked_items().empty()) << "the shown window holds its views";
    remove(window);
    EXPECT_EQ(locked_items(), std::vector<std::string>{});
    EXPECT_TRUE(mm_check());
}

}  // namespace
}  // namespace zelvo
