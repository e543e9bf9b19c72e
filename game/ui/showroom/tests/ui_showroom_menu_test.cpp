// The showroom menu over the sample window: the carousel against the points (locks, focus,
// geometry), the name and the delayed vehicle, the look controls, the switch between trucks
// and trailers, what showing and hiding change around the menu, and the three item lists
// kept in step when one cannot grow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/menu_ctrl_unit.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_slider.h"
#include "game/ui/menus/ui_handler_menu_main.h"
#include "game/ui/menus/ui_handler_menu_mouse.h"
#include "game/ui/showroom/tests/showroom_world.h"
#include "game/ui/showroom/ui_comp_vehicle.h"
#include "game/ui/showroom/ui_handler_menu_showroom.h"
#include "game/vehicle/vehicle_storage.h"
#include "zxcore/log/message.h"
#include "zxcore/system/alloc.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// Drives the showroom menu in a fixture that lists three trucks asking 0, 10 and 50 points against
// a score of 10. SetUp inserts the menu window without showing it, so a test can still change the
// points or the trucks before open_menu builds the carousel from them. Tests then send keys,
// clicks or direct handler calls, let frames pass, and read the handler's lists, the focus and the
// turntable. The points and the mouse menu's label are globals that outlive a test, so SetUp sets
// both.
class showroom_menu : public showroom_world {
protected:
    void SetUp() override
    {
        // Set ahead of the base SetUp, which builds the world. The virtual call reaches a derived
        // fixture's answer because SetUp runs on a fully constructed object.
        parts.is_menu = is_menu_controller();
        showroom_world::SetUp();
        // A fatal assertion leaves just the function it stands in, so a failed base SetUp has to
        // be noticed here before the controller is used.
        if (HasFatalFailure()) return;
        showroom_set_trucks(controller, {{"alpha", 0.0f}, {"beta", 10.0f}, {"gamma", 50.0f}});
        if (HasFatalFailure()) return;
        // Exactly what beta asks for, so the equal case is covered: 10 against 10 is open, 50
        // against 10 is locked.
        ASSERT_TRUE(g_points.set("10"));
        mouse_menu_label = "";
        mouse_menu_label_changed = false;
        window = insert("/ui/showroom_menu.esc", "showroom", "menu");
        ASSERT_NE(window, nullptr);
        windows.push_back(window);
        ui_window_t* w = as<ui_window_t>(window);
        // The hold ends with SetUp while the raw menu pointer stays in use, so menu is valid only
        // as long as the window keeps its handler.
        ui_hold_t hold(w->get_handler());
        menu = dynamic_cast<ui_handler_menu_showroom_t*>(hold.entity());
        ASSERT_NE(menu, nullptr);
        v = turntable(window);
        ASSERT_NE(v, nullptr);
    }
    void TearDown() override
    {
        g_points.set_default();
        showroom_world::TearDown();
    }
    virtual bool is_menu_controller() const { return false; }

    // Shown, the carousel built in the first frame and the first vehicle shown in the next.
    void open_menu()
    {
        show(window);
        step();
        step();
    }
    void press(uint16_t code)
    {
        // The key is down for one frame and up for the next. A button pressed this way clicks
        // about 0.1 s later, so callers run on before they check the effect.
        key(code, true);
        step();
        key(code, false);
        step();
    }
    std::vector<int32_t> ids() const
    {
        // Copied into a standard vector so that one comparison covers the count, the order and the
        // values.
        std::vector<int32_t> out;
        for (unsigned i = 0; i < menu->item_id_list.get_count(); ++i) out.push_back(menu->item_id_list[i]);
        return out;
    }
    std::vector<bool> enabled() const
    {
        std::vector<bool> out;
        for (unsigned i = 0; i < menu->item_enabled_list.get_count(); ++i) out.push_back(menu->item_enabled_list[i]);
        return out;
    }
    // The storage entry the shown (or waiting) truck came from.
    unit_base_t* shown_truck() const
    {
        // During an exchange both sources can be set; the waiting truck wins because it is the
        // latest choice. With neither set the result is null.
        if (unit_base_t* next = v->next_truck_source.get()) return next;
        return v->truck_source.get();
    }
    unit_base_t* truck_entry(unsigned i) const { return controller->truck_storage->get_vehicle(i); }
    ui_comp_slider_t* slider() const { return dynamic_cast<ui_comp_slider_t*>(as<ui_view_t>(view(window, 40))); }

    c_item_t* window = nullptr;
    ui_handler_menu_showroom_t* menu = nullptr;
    ui_comp_vehicle_t* v = nullptr;
};

TEST_F(showroom_menu, the_first_show_lists_the_trucks_and_locks_those_above_the_points)
{
    open_menu();
    EXPECT_TRUE(menu->show_trucks);
    EXPECT_EQ(mouse_menu_label, "@@ui_show_trailer@@");
    EXPECT_TRUE(mouse_menu_label_changed);
    // Ids count up from 2000 in storage order, so an item's index is its id less 2000.
    EXPECT_EQ(ids(), (std::vector<int32_t>{2000, 2001, 2002}));
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false})) << "equal points unlock";
    EXPECT_EQ(menu->focused_id, 2000);
    EXPECT_EQ(member(view(window, 300), "value"), "alpha");
    EXPECT_EQ(shown_truck(), truck_entry(0));

    const std::string open_end = member(view(window, 2001), "n_pml");
    const std::string locked = member(view(window, 2002), "n_pml");
    EXPECT_EQ(open_end, "<img src=/material/ui/truck/t1.mat>");
    // All three sample trucks use the same picture, so the two strings share their start and
    // differ only in the end: a plain ">" when open, the lock's ending when not.
    EXPECT_EQ(locked, std::string("<img src=/material/ui/truck/t1.mat") + UI_SHOWROOM_LOCKED_END);
    for (const char* look : {"s_pml", "p_pml", "d_pml"}) EXPECT_EQ(member(view(window, 2002), look), locked) << look;

    // Built afresh, before the strip slides to the focus: item i at 95 + 289 i.
    menu->rebuild_items();
    const float lefts[] = {95.0f, 384.0f, 673.0f};
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ui_view_t* item = as<ui_view_t>(view(window, 2000 + int(i)));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->coords.left, lefts[i]);
        // Items are 256 wide and start 289 apart, which leaves 33 between them: the first ends at
        // 351 and the second begins at 384.
        EXPECT_EQ(item->coords.right, lefts[i] + 256.0f);
        EXPECT_EQ(item->coords.bottom, 599.0f);
        EXPECT_EQ(item->coords.top, 727.0f);
        EXPECT_EQ(item->layer, 1u);
    }
}

TEST_F(showroom_menu, keys_and_arrows_skip_the_locked_truck)
{
    open_menu();
    struct nav_case_t {
        const char* how;
        uint16_t key;  // 0: the arrow button
        int arrow;
        int32_t focus;
    };
    // The cases form a chain, each starting from the focus the last one left. With 2002 locked the
    // path is 2000, 2001, 2000, 2001, 2000; reordering the rows changes the expected values.
    const nav_case_t cases[] = {
        {"right", UI_KEY_RIGHT, 0, 2001},
        {"right past the lock wraps", UI_KEY_RIGHT, 0, 2000},
        {"left wraps past the lock", UI_KEY_LEFT, 0, 2001},
        {"next arrow", 0, 220, 2000},
    };
    for (const nav_case_t& c : cases) {
        SCOPED_TRACE(c.how);
        if (c.key) {
            press(c.key);
        } else {
            as<ui_comp_button_t>(view(window, c.arrow))->click();
            step();
        }
        // Long enough for the key's delayed click to happen, so the focus read below is the new
        // one.
        run(0.5);
        EXPECT_EQ(menu->focused_id, c.focus);
    }
    EXPECT_EQ(member(view(window, 300), "value"), "alpha");
}

TEST_F(showroom_menu, the_vehicle_follows_only_after_the_focus_rests_for_0_8_s)
{
    // Unlocks gamma too, and must come before open_menu, where the locks are worked out.
    ASSERT_TRUE(g_points.set("50"));
    open_menu();
    run(0.4);  // the strip settles on the first truck
    ASSERT_EQ(shown_truck(), truck_entry(0));
    // The arrow steps when it releases itself, 0.1 s after the key.
    press(UI_KEY_RIGHT);
    run(0.15);
    EXPECT_EQ(member(view(window, 300), "value"), "beta") << "the name at once";
    run(0.25);
    press(UI_KEY_RIGHT);
    run(0.15);
    EXPECT_EQ(member(view(window, 300), "value"), "gamma");
    // About 0.65 s after gamma got the focus, so its wait is still running. Beta got the focus
    // more than 1 s ago and would be on the turntable by now if the second step had not restarted
    // the wait.
    run(0.6);
    EXPECT_EQ(shown_truck(), truck_entry(0)) << "nothing shown in between";
    // Brings the rest on gamma to about 0.85 s, just past the 0.8 s limit.
    run(0.2);
    EXPECT_EQ(shown_truck(), truck_entry(2));
}

TEST_F(showroom_menu, up_and_down_step_the_look_within_the_slider_range_for_trucks_only)
{
    open_menu();
    ui_comp_slider_t* s = slider();
    ASSERT_NE(s, nullptr);
    const unsigned looks = v->get_look_count();
    ASSERT_GT(looks, 0u);
    EXPECT_EQ(s->min, 0);
    // The slider's value is a look index, so its top is one less than the count.
    EXPECT_EQ(s->max, int(looks) - 1);
    EXPECT_EQ(s->get_value(), 0);

    // A range of three looks: Down steps up to the top, Up back down to 0, neither past.
    s->max = 2;
    // Each step starts from the value the last one left; the third Down and the third Up are the
    // ones that test the limits.
    const std::pair<uint16_t, int> steps[] = {{UI_KEY_DOWN, 1}, {UI_KEY_DOWN, 2}, {UI_KEY_DOWN, 2},
                                              {UI_KEY_UP, 1},   {UI_KEY_UP, 0},   {UI_KEY_UP, 0}};
    for (const auto& [code, value] : steps) {
        press(code);
        run(0.2);  // the pressed button clicks after 0.1 s
        EXPECT_EQ(s->get_value(), value) << code;
    }

    // Switches the carousel to trailers, which hides the look controls; the slider still holds the
    // 0 reached above, so the Down below must not move it.
    menu->activate_focused();
    run(0.1);
    EXPECT_FALSE(as<ui_view_t>(view(window, 50))->is_visible()) << "no looks for trailers";
    press(UI_KEY_DOWN);
    run(0.2);
    EXPECT_EQ(s->get_value(), 0);
}

TEST_F(showroom_menu, the_switch_lists_the_trailers_and_the_kind_survives_hiding)
{
    open_menu();
    const unsigned trailers = controller->trailer_storage->get_count();
    ASSERT_GT(trailers, 0u);
    // As the mouse menu's activate button does.
    ASSERT_EQ(ui_menu_handler_t::current, menu);
    ui_menu_handler_t::current->activate_focused();
    EXPECT_FALSE(menu->show_trucks);
    EXPECT_EQ(mouse_menu_label, "@@ui_show_truck@@");
    EXPECT_EQ(menu->item_views.get_count(), trailers);
    // The id just past the last trailer. With fewer trailers than the three trucks, a truck button
    // left behind would be found here.
    EXPECT_EQ(view(window, 2000 + int(trailers)), nullptr) << "the old buttons are gone";
    EXPECT_EQ(member(view(window, 2000), "n_pml"), "<img src=/material/ui/trailer/waste.mat>");
    step();
    // One frame after the switch the trailer may be on the turntable already or still waiting, and
    // either is accepted.
    EXPECT_NE(v->trailer.get() != nullptr || v->next_trailer.get() != nullptr, false);

    // The chosen kind has to outlast a hide and a show, and the label, which hiding may change,
    // must match it again.
    ui_whide(window);
    step();
    show(window);
    step();
    EXPECT_FALSE(menu->show_trucks);
    EXPECT_EQ(mouse_menu_label, "@@ui_show_truck@@");
    EXPECT_EQ(menu->item_views.get_count(), trailers);
}

TEST_F(showroom_menu, the_first_focus_is_the_first_unlocked_truck)
{
    // Replaces the list from SetUp before the first show. Gamma now comes first and is locked at
    // 10 points, so the first open item is index 1, id 2001.
    showroom_set_trucks(controller, {{"gamma", 50.0f}, {"beta", 10.0f}, {"alpha", 0.0f}});
    ASSERT_FALSE(HasFatalFailure());
    open_menu();
    run(0.2);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(menu->focused_id, 2001);
    EXPECT_EQ(member(view(window, 300), "value"), "beta");
    EXPECT_EQ(shown_truck(), truck_entry(1));
}

TEST_F(showroom_menu, with_every_vehicle_locked_the_focus_rests_on_no_item)
{
    // Below even alpha's 0, so no truck is open.
    ASSERT_TRUE(g_points.set("-1"));
    open_menu();
    // Longer than the 0.8 s a vehicle waits, so an empty turntable afterwards is not just a
    // pending one.
    run(1.0);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
    // 2000 plus the three items: one past the last id, which no button carries.
    EXPECT_EQ(menu->focused_id, 2003);
    EXPECT_EQ(shown_truck(), nullptr);
    EXPECT_EQ(v->truck.get(), nullptr);
}

// Fails the vector allocations of one size, once armed.
size_t failing_size = 0;
// Lets the test prove that the failing allocation was really reached.
int failures = 0;
zxcore_alloc_fn real_new_vector = nullptr;

void* failing_new_vector(size_t size)
{
    // Failure is reported as null, not by an exception. Other sizes go through to the real
    // function, so the rest of the rebuild can succeed.
    if (size == failing_size) {
        ++failures;
        return nullptr;
    }
    return real_new_vector(size);
}

TEST_F(showroom_menu, an_item_that_one_list_cannot_take_is_dropped_from_all_three)
{
    ASSERT_TRUE(g_points.set("50"));
    open_menu();
    // Fresh id and flag lists (the item list still holds the buttons to kill): the id list
    // grows from 2 to 6 elements at the third item, a block of 24 bytes.
    menu->item_id_list = array_dyn_t<int32_t>();
    menu->item_enabled_list = array_dyn_t<bool>();
    // Saved before the hook goes in, since the hook calls through this pointer.
    real_new_vector = zxcore_system_new_vector;
    failing_size = 6 * sizeof(int32_t);
    failures = 0;
    zxcore_system_new_vector = failing_new_vector;
    menu->rebuild_items();
    // Put back before any check, so the failing size affects nothing but the rebuild.
    zxcore_system_new_vector = real_new_vector;
    EXPECT_GT(failures, 0);
    // All three lists must stop at two, or one index would name different items in different
    // lists.
    EXPECT_EQ(menu->item_views.get_count(), 2u);
    EXPECT_EQ(menu->item_id_list.get_count(), 2u);
    EXPECT_EQ(menu->item_enabled_list.get_count(), 2u);
    EXPECT_EQ(view(window, 2002), nullptr) << "the dropped item's button is killed";
    EXPECT_TRUE(log_.contains("no room for item 2002", message_t::TYPE_ERROR));
}

// The world of the main menu: its controller, and the vehicle reflection obtained.
class showroom_in_main_menu : public showroom_menu {
protected:
    bool is_menu_controller() const override { return true; }
};

TEST_F(showroom_in_main_menu, showing_pauses_the_world_and_binds_the_room_as_reflection_and_hiding_undoes_it)
{
    auto* main = static_cast<menu_ctrl_u*>(controller);
    // Gives showing the window something to hide, and hiding it something to bring back.
    main->set_menu_visible(true);
    // Taken before the menu opens, because the menu redirects this texture to its own map. The
    // release at the end of the test pairs with it.
    game_process_->obtain_reflection_textures();
    c_item_t* reflection = game_process_->get_reflection_texture(game_proc_t::REFLECTION_VEHICLE);
    ASSERT_NE(reflection, nullptr);

    open_menu();
    EXPECT_TRUE(game_process_->is_update_paused());
    EXPECT_TRUE(game_process_->is_render_paused());
    ASSERT_NE(menu->reflection_map.get(), nullptr);
    EXPECT_EQ(reflection->resolve_alias(), menu->reflection_map.get());
    EXPECT_FALSE(main->is_menu_shown);
    ASSERT_NE(menu->background_window.get(), nullptr);
    EXPECT_TRUE(as<ui_view_t>(menu->background_window.get())->is_visible());

    ui_whide(window);
    step();
    EXPECT_FALSE(game_process_->is_update_paused());
    EXPECT_FALSE(game_process_->is_render_paused());
    // Resolving to itself means the redirection to the room's map is gone.
    EXPECT_EQ(reflection->resolve_alias(), reflection) << "the procedural cube, none here";
    EXPECT_EQ(menu->reflection_map.get(), nullptr);
    EXPECT_TRUE(main->is_menu_shown);
    EXPECT_EQ(mouse_menu_label, "@@ui_continue@@");
    // Hiding keeps the background window and only makes it invisible, so its pointer can still be
    // used.
    EXPECT_FALSE(as<ui_view_t>(menu->background_window.get())->is_visible());
    game_process_->release_reflection_textures();
}

TEST_F(showroom_in_main_menu, the_main_menu_opens_the_showroom_of_the_data_and_escape_returns_to_it)
{
    auto* main_controller = static_cast<menu_ctrl_u*>(controller);
    c_item_t* main = insert("/ui/main_menu.esc", "main", "menu");
    ASSERT_NE(main, nullptr);
    windows.push_back(main);
    show(main);
    run(0.3);
    ui_handler_menu_main_t* main_menu = nullptr;
    {
        ui_hold_t hold(as<ui_window_t>(main)->get_handler());
        main_menu = dynamic_cast<ui_handler_menu_main_t*>(hold.entity());
    }
    ASSERT_NE(main_menu, nullptr);
    // Taken from the main menu's handler, not from the fixture's own window, because the test is
    // about the one the main menu opens.
    c_item_t* showroom = main_menu->showroom_window.get();
    ASSERT_NE(showroom, nullptr);
    // Activated by id with no key involved; the 0.6 s after it give the change of menus time to
    // finish.
    main_menu->item_activated(UI_MAIN_SHOWROOM);
    run(0.6);
    ASSERT_TRUE(as<ui_view_t>(showroom)->is_visible());
    auto* opened = dynamic_cast<ui_handler_menu_showroom_t*>(ui_menu_handler_t::current);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->item_views.get_count(), 3u);
    EXPECT_FALSE(main_controller->is_menu_shown);

    press(UI_KEY_ESCAPE);
    run(0.6);
    EXPECT_FALSE(as<ui_view_t>(showroom)->is_visible());
    EXPECT_TRUE(as<ui_view_t>(main)->is_visible());
    EXPECT_TRUE(main_controller->is_menu_shown);
    EXPECT_FALSE(game_process_->is_update_paused());
}

}  // namespace
}  // namespace zelvo
