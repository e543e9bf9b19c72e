// Views: moving, the hit test, double clicks on the driven clock, Tab without another
// focusable view, and hiding a view under the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ui_world.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {
namespace {

// A window (0, 0)-(1024, 768) with a handler and two views side by side.
const char VIEWS_ESC[] =
    "estruct { client { entities {\n"
    "  entity \"test.window\" { evalues { \"name\" : \"w\" \"coords\" : \"0 0 1024 768\" }\n"
    "    entities {\n"
    "      entity \"test.view\" { evalues { \"name\" : \"a\" \"coords\" : \"0 0 100 100\" \"tab\" : \"1\" } }\n"
    "      entity \"test.view\" { evalues { \"name\" : \"b\" \"coords\" : \"200 0 300 100\" } }\n"
    "    } }\n"
    "} } }";

class ui_views : public ui_world {
protected:
    void SetUp() override
    {
        ui_world::SetUp();
        open_world({{"ui/views.esc", VIEWS_ESC}});
        block = open("/ui/views.esc");
        // A fatal failure in SetUp() makes the test framework skip the test body, so the tests can
        // use these pointers without checking them again.
        ASSERT_NE(block, nullptr);
        window_item = block->first_child;
        window = as<ui_window_t>(window_item);
        ASSERT_TRUE(window->create_handler("test.handler"));
        // Log entries begin with the handler's name, then give the view and the action number, as
        // in "h a 16".
        as<entity_base_t>(window->get_handler())->set_name("h");
        a = find(block, "a");
        b = find(block, "b");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        window->show(true);
        // Discards what creating the handler and showing the window logged, so each test starts
        // with an empty log.
        take_log();
    }

    // Routes the event through the window; whether it was consumed.
    bool send(ui_event_t event)
    {
        // The window works on this function's own copy of the event and marks it consumed by
        // setting its kind to UI_EVENT_NONE.
        window->handle_event(&event);
        return event.kind == UI_EVENT_NONE;
    }
    // The handler's log entries about a's actions of that type.
    static size_t count_of(const std::vector<std::string>& log, const std::string& entry)
    {
        // Compares whole entries, so asking for "h a 1" would count neither "h a 16" nor "h a 1
        // visible".
        return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
    }

    c_item_t* block = nullptr;
    c_item_t* window_item = nullptr;
    ui_window_t* window = nullptr;
    c_item_t* a = nullptr;
    c_item_t* b = nullptr;
};

TEST(ui_view, move_to_puts_the_corner_and_moves_the_area_only_when_set)
{
    alignas(test_view_t) unsigned char storage[sizeof(test_view_t)];
    // Built in place in a local buffer, so nothing ends the view by itself: the test must call
    // pre_destructor() and then the destructor.
    test_view_t* view = ::new (storage) test_view_t();
    view->ui_setup();
    EXPECT_FALSE(view->has_area_set());
    // The point becomes the left bottom corner and the size stays. A new view is 128 by 128, so
    // right is 10 + 128 = 138 and top is 20 + 128 = 148.
    view->move_to(10, 20);
    EXPECT_EQ(view->coords.left, 10);
    EXPECT_EQ(view->coords.right, 138);
    EXPECT_EQ(view->coords.top, 148);
    EXPECT_EQ(view->coords.bottom, 20);
    EXPECT_EQ(view->area.left, UI_AREA_UNSET) << "an unset area stays where it is";

    ASSERT_TRUE(view->set_value("area", "0 0 50 50"));
    view->ui_setup();
    ASSERT_TRUE(view->has_area_set());
    // The area moves by the same distance as the corner, not to the point itself. From (10, 20) to
    // (0, 0) that is -10 and -20, which takes the area's right from 50 to 40 and its top from 50
    // to 30.
    view->move_to(0, 0);
    EXPECT_EQ(view->coords.left, 0);
    EXPECT_EQ(view->area.left, -10);
    EXPECT_EQ(view->area.right, 40);
    EXPECT_EQ(view->area.top, 30);
    EXPECT_EQ(view->area.bottom, -20);
    view->pre_destructor();
    view->~test_view_t();
}

TEST(ui_view, the_border_of_the_hit_rectangle_is_inside)
{
    alignas(test_view_t) unsigned char storage[sizeof(test_view_t)];
    test_view_t* view = ::new (storage) test_view_t();
    struct case_t {
        float x, y;
        bool is_inside;
    };
    // The view covers 0 to 128 both ways. Points exactly on an edge or corner count as inside;
    // half a unit beyond does not.
    const case_t cases[] = {{0, 0, true}, {128, 128, true}, {64, 128, true}, {128.5f, 64, false}, {64, -0.5f, false}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Clears the hover left by the case before. Without it the view would still be hovered
        // from (64, 128) when the first outside point is tried.
        view->reset_mouse();
        ui_event_t event = {};
        event.kind = UI_EVENT_MOUSE;
        event.mouse.x = c.x;
        event.mouse.y = c.y;
        view->handle_event(&event);
        EXPECT_EQ(view->hover != 0, c.is_inside);
    }
    view->pre_destructor();
    view->~test_view_t();
}

TEST(ui_view, each_kind_starts_with_its_own_bits_and_rectangles)
{
    struct rect_case_t {
        const char* what;
        ui_view_t* view;
        uint32_t type_bits;
        ui_rect_t coords;
        bool is_shown;
        uint16_t focus_mode;
        uint8_t draw_bits;
    };
    // All four buffers use the window's alignment, which is enough for the view too, since a
    // window is a ui_view_t.
    alignas(ui_window_t) unsigned char view_memory[sizeof(ui_view_t)];
    alignas(ui_window_t) unsigned char group_memory[sizeof(ui_group_t)];
    alignas(ui_window_t) unsigned char window_memory[sizeof(ui_window_t)];
    alignas(ui_window_t) unsigned char named_memory[sizeof(ui_window_t)];
    ui_window_t* named = ::new (named_memory) ui_window_t("menus", "main");
    // Rectangles are left, right, top, bottom. The type bits build up: a group has the view's 0x1
    // plus 0x80, and a window adds 0x400 to both. The window given a class and a name starts at 64
    // by 64 instead of 1024 by 768.
    const rect_case_t cases[] = {
        {"view", ::new (view_memory) ui_view_t(), 0x1, {0, 128, 128, 0}, true, 1, 3},
        {"group", ::new (group_memory) ui_group_t(), 0x81, {0, 64, 64, 0}, true, 0, 0},
        {"window", ::new (window_memory) ui_window_t(), 0x481, {0, 1024, 768, 0}, false, 0, 0},
        {"named window", named, 0x481, {0, 64, 64, 0}, false, 0, 0},
    };
    for (const rect_case_t& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.view->user_type_bits, c.type_bits);
        EXPECT_EQ(c.view->coords.left, c.coords.left);
        EXPECT_EQ(c.view->coords.right, c.coords.right);
        EXPECT_EQ(c.view->coords.top, c.coords.top);
        EXPECT_EQ(c.view->coords.bottom, c.coords.bottom);
        EXPECT_EQ(c.view->shown != 0, c.is_shown);
        EXPECT_EQ(c.view->focus_mode, c.focus_mode);
        EXPECT_EQ(c.view->draw_bits, c.draw_bits);
        EXPECT_TRUE(c.view->active);
    }
    uint32_t area_bits;
    // The bytes are copied into an integer so that the exact bit pattern is compared, without the
    // rounding of a decimal constant. A group's area starts at zero instead.
    std::memcpy(&area_bits, &static_cast<ui_view_t*>(cases[0].view)->area.left, sizeof area_bits);
    EXPECT_EQ(area_bits, 0xFF7D87D7u);
    EXPECT_EQ(static_cast<ui_group_t*>(cases[1].view)->area.left, 0.0f);
    EXPECT_STREQ(named->wclass, "menus");
    EXPECT_STREQ(named->get_name(), "main");
    EXPECT_TRUE(named->clip_children);
    for (const rect_case_t& c : cases) {
        c.view->pre_destructor();
        // The destructor is virtual, so calling it through the base pointer ends the group and the
        // windows properly. The memory belongs to the local buffers and is not freed.
        c.view->~ui_view_t();
    }
}

TEST_F(ui_views, quick_clicks_give_one_double_click_after_the_fourth_event_and_no_second_without_a_new_press)
{
    std::vector<int> double_clicks_after;
    const bool presses[] = {true, false, true, false, true, false};
    for (int i = 0; i < 6; ++i) {
        // Time moves only here, 0.1 seconds an event, which puts the presses 0.2 seconds apart.
        clock_seconds += 0.1;
        send(mouse(50, 50, 1, presses[i]));
        // take_log() empties the log after every event, so i + 1 names the very event that caused
        // the double click. The fourth is the second release; the third press and release add no
        // other.
        if (count_of(take_log(), "h a 14")) double_clicks_after.push_back(i + 1);
    }
    EXPECT_EQ(double_clicks_after, std::vector<int>{4});

    // Slow clicks give none.
    for (int i = 0; i < 4; ++i) {
        // Now the presses are a full second apart, too far for a double click.
        clock_seconds += 0.5;
        send(mouse(50, 50, 1, i % 2 == 0));
    }
    EXPECT_EQ(count_of(take_log(), "h a 14"), 0u);
}

TEST_F(ui_views, the_window_itself_fires_its_double_click_at_the_third_event)
{
    std::vector<int> double_clicks_after;
    for (int i = 0; i < 4; ++i) {
        clock_seconds += 0.1;
        // (500, 500) lies in the window but outside both views, so the window itself is clicked.
        // It reacts to the second press, the third event, where a view waits for the second
        // release.
        send(mouse(500, 500, 1, i % 2 == 0));
        if (count_of(take_log(), "h w 14")) double_clicks_after.push_back(i + 1);
    }
    EXPECT_EQ(double_clicks_after, std::vector<int>{3});
}

TEST_F(ui_views, tab_on_a_focused_view_without_another_focusable_view_is_consumed_and_changes_nothing)
{
    // The script gives only a a tab value, so Tab has nowhere else to take the focus.
    window->focus(a);
    ASSERT_TRUE(as(a)->focused);
    ASSERT_EQ(window->get_focus_grab(), a);
    take_log();
    EXPECT_TRUE(send(key(UI_KEY_TAB, true)));
    EXPECT_TRUE(as(a)->focused);
    EXPECT_FALSE(as(b)->focused);
    EXPECT_EQ(window->get_focus_grab(), a);
    // Every entry about a has its name between spaces, so this rules out a lost or regained focus
    // as well as a key action reported for a.
    for (const std::string& entry : take_log()) EXPECT_EQ(entry.find(" a "), std::string::npos) << entry;
}

TEST_F(ui_views, hiding_a_view_that_holds_the_mouse_grab_sends_it_action_17)
{
    // Moving over the view is enough to give it the mouse grab; no button is needed.
    send(mouse(50, 50));
    ASSERT_EQ(window->get_mouse_grab(), a);
    std::vector<std::string> log = take_log();
    EXPECT_EQ(count_of(log, "h a 16"), 1u);
    as(a)->show(false);
    log = take_log();
    EXPECT_EQ(count_of(log, "h a 17"), 1u);
    EXPECT_EQ(window->get_mouse_grab(), nullptr);
    EXPECT_FALSE(as(a)->hover);
    // Each list holds one lock on the view. A grab that was not given back would push the count
    // above two.
    EXPECT_EQ(a->lock_count, 2u) << "left in the focus and layer lists only";
}

TEST_F(ui_views, the_mouse_enters_moves_presses_and_leaves_in_order_and_the_focus_follows)
{
    send(mouse(50, 50));
    send(mouse(60, 50, 1, true));
    // The grab holder takes the event that leaves it; the next one finds the other view.
    send(mouse(250, 50));
    send(mouse(251, 50));
    const std::vector<std::string> log = take_log();
    // Actions 16 and 17 are the mouse entering and leaving, 0 and 1 the focus gained and lost, 12
    // a press. The window hears of the press before the view does. It gets no 17, because the
    // mouse never leaves its 1024 by 768 rectangle.
    const std::vector<std::string> expected = {"h w 16", "h a 16", "h a 0", "h w 12", "h a 12",
                                               "h a 17", "h a 1 visible",  "h b 16", "h b 0"};
    EXPECT_EQ(log, expected);
}

TEST_F(ui_views, a_pointer_shows_over_the_view_and_the_former_comes_back_when_it_leaves)
{
    // Two pointer windows in slots 0 and 3 (the views of the script stand for them).
    ui_state().pointers[0] = b;
    ui_state().pointers[3] = window_item;
    // Slot 0 is shown first so that there is a former pointer for a to save and bring back.
    ui_pshow(0);
    ASSERT_EQ(ui_pindex(), 0);
    as(a)->pointer = 3;
    send(mouse(50, 50));
    EXPECT_EQ(ui_pindex(), 3);
    EXPECT_EQ(as(a)->saved_pointer, 0);
    // x = 150 falls in the gap between a, which ends at 100, and b, which starts at 200, so the
    // mouse leaves a without entering another view. The saved pointer goes back to -1, meaning
    // none is saved.
    send(mouse(150, 50));
    EXPECT_EQ(ui_pindex(), 0);
    EXPECT_EQ(as(a)->saved_pointer, -1);
    // Hidden while its slot is still filled; then both slots are cleared, since they point at
    // items of the script's block.
    ui_pshow(-1);
    ui_state().pointers[0] = ui_state().pointers[3] = nullptr;
}

}  // namespace
}  // namespace zelvo
