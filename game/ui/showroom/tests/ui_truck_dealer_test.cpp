// The truck dealer over the sample window: the trucks unlocked against the player's
// points, the question and its answers, leaving by button and Escape (never by a click),
// what leaving gives back, and a dealer without a service point or a player's truck.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/actors/game_actor.h"
#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/missions/mission_manager.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/dialogs/ui_handler_msgbox.h"
#include "game/ui/showroom/tests/showroom_world.h"
#include "game/ui/showroom/ui_handler_service_truck_dealer.h"
#include "game/ui/ui_msgbox_box.h"
#include "game/vehicle/vehicle_storage.h"
#include "game/world/network/node_item.h"
#include "game/world/points/services_item.h"
#include "game/world/testing/mission_doubles.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// Runs the truck dealer's window against an actor, a mission manager and a service point that the
// fixture wires up by hand. A test opens the dealer, asks for a truck by key, button or direct
// call, answers in the message box and gives the dealer a frame to act on it. Exchanges and HUD
// changes are then read as text from the journal, and sound tags from this vector, which a hook in
// the engine table fills. That hook and the translation callback are process-wide, so TearDown
// takes both out again.
std::vector<int> sound_tags;

const char* translate(const char* key)
{
    // The placeholder stands twice, so the question is right only if both places are filled in.
    if (!std::strcmp(key, "ui_get_truck")) return "Take the $truck$? The $truck$ is free.";
    if (!std::strcmp(key, "truck_beta")) return "Beta Hauler";
    // Keys other than these two have no translation here.
    return nullptr;
}
// The showroom's lamp in the global truck light; the player's truck (head lights off)
// puts its own dark values back when the dealer closes.
void light_the_showroom()
{
    // Any value other than 0 in x and y would do, as those are what truck_light_restored looks at.
    if (pp_global_truck_light) pp_global_truck_light->diffuse = vec4_t(1.4f, 1.4f, 1.4f, 0.0f);
}
bool truck_light_restored()
{
    // A missing light counts as not restored, so the check cannot pass by accident.
    return pp_global_truck_light && pp_global_truck_light->diffuse.x == 0.0f && pp_global_truck_light->diffuse.y == 0.0f;
}

class truck_dealer : public showroom_world {
protected:
    void SetUp() override
    {
        showroom_world::SetUp();
        if (HasFatalFailure()) return;
        // The second name is a translation key between @@ marks, so the question must show its
        // translated text and not the stored name.
        showroom_set_trucks(controller, {{"alpha", 0.0f}, {"@@truck_beta@@", 10.0f}, {"gamma", 50.0f}});
        if (HasFatalFailure()) return;
        lcl_api_request();
        lcl_callback(translate);
        game = static_cast<game_ctrl_u*>(controller);
        unit_system_t* system = unit_system_t::get_default();
        actor = static_cast<game_actor_u*>(unit_system_t::create_unit(system, game_actor_u::unit_descriptor));
        ASSERT_NE(actor, nullptr);
        // The dealer's locks follow the actor's points, not the g_points variable.
        actor->points = 10.0f;
        game->game_actor = actor;
        missions = static_cast<mission_manager_u*>(mission_manager_u::create_instance(system));
        game->mission_manager = missions;
        // Only borrowed: player is a member of the fixture, so TearDown clears this pointer before
        // the world goes down.
        missions->truck = &player;
        point = static_cast<services_item_u*>(services_item_u::create_instance(system));
        // The fixture's own reference, given back in TearDown, so point stays valid after the
        // service ends.
        point->add_ref();
        point->kind = SERVICE_DEALER;

        // The vector outlives each test, so earlier tags have to go.
        sound_tags.clear();
        saved_tag_ = engine_api_table.snd_set_current_tag;
        // A lambda without captures converts to the plain function pointer the table needs, which
        // is why the tags are kept at namespace scope.
        engine_api_table.snd_set_current_tag = [](int tag) { sound_tags.push_back(tag); };
        ASSERT_NE(pp_global_truck_light.get(), nullptr);
        game_process_->insert_pointers();
        game_process_->insert_message_box_window();
        ASSERT_NE(game_process_->get_message_box_window(), nullptr);

        window = insert("/ui/service/truck_dealer.esc", "truck", "menu");
        ASSERT_NE(window, nullptr);
        windows.push_back(window);
        ui_hold_t hold(as<ui_window_t>(window)->get_handler());
        dealer = dynamic_cast<ui_handler_service_truck_dealer_t*>(hold.entity());
        ASSERT_NE(dealer, nullptr);
        // Leaving ends the service through this point; without one the dealer can only hide
        // itself.
        dealer->set_service_point(point);
    }
    void TearDown() override
    {
        // SetUp may have stopped before there was a process, and then there is no box or pointer
        // to remove.
        if (game_process_) {
            game_process_->remove_message_box_window();
            ui_premove(0);
            ui_premove(1);
        }
        engine_api_table.snd_set_current_tag = saved_tag_;
        lcl_callback(nullptr);
        if (missions) missions->truck = nullptr;
        if (point) unit_base_t::release_link(point);
        showroom_world::TearDown();
    }

    void open_dealer()
    {
        // Some tests have the window showing already, either from their own show or from an
        // earlier pass of a loop, and it is then left as it is.
        if (!is_open()) show(window);
        step();
        step();
        run(0.3);
        // Drops what opening wrote, so a test reads only what its own steps caused.
        journal.take();
    }
    void press(uint16_t code)
    {
        key(code, true);
        step();
        key(code, false);
        step();
    }
    std::vector<bool> enabled() const
    {
        std::vector<bool> out;
        for (unsigned i = 0; i < dealer->item_enabled_list.get_count(); ++i)
            out.push_back(dealer->item_enabled_list[i]);
        return out;
    }
    // The result is a set of flags, so the open bit is masked out instead of comparing the whole
    // value.
    bool is_box_open() const { return (game_process_->message_box_result() & UI_MSGBOX_OPEN) != 0; }
    // Clicks Yes or No in the box; the box's handler ends it at once.
    void answer(bool yes)
    {
        c_item_t* button = view(game_process_->get_message_box_window(), yes ? UI_MSGBOX_FIRST_BUTTON : UI_MSGBOX_SECOND_BUTTON);
        ASSERT_NE(button, nullptr);
        as<ui_comp_button_t>(button)->click();
    }
    bool is_open() const { return as<ui_view_t>(window)->is_visible(); }

    c_item_t* window = nullptr;
    ui_handler_service_truck_dealer_t* dealer = nullptr;
    game_ctrl_u* game = nullptr;
    game_actor_u* actor = nullptr;
    mission_manager_u* missions = nullptr;
    mission_journal_t journal;
    // Declared after the journal whose address it takes, so it is built later and destroyed
    // sooner.
    test_mission_truck_t player{&journal};
    services_item_u* point = nullptr;

private:
    void (*saved_tag_)(int) = nullptr;
};

TEST_F(truck_dealer, trucks_above_the_players_points_are_locked_and_the_leave_button_is_focused)
{
    // Shown here and not through open_dealer, because the focus has to be read before a frame
    // passes. open_dealer then finds the window open and only runs it on.
    show(window);
    // Until the pointer's next report, which focuses what it hovers.
    EXPECT_TRUE(as<ui_view_t>(view(window, UI_DEALER_LEAVE_BUTTON))->focused);
    open_dealer();
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(dealer->focused_id, 2000);
    EXPECT_TRUE(dealer->show_trucks);
    // One tag in all since SetUp, so opening sets it once and the frames after that do not repeat
    // it.
    EXPECT_EQ(sound_tags, std::vector<int>{20});
    EXPECT_EQ(ui_pindex(), 0);
    EXPECT_TRUE(game_process_->is_update_paused());
    EXPECT_TRUE(game_process_->is_render_paused());
    // Two backgrounds of one class: showing the showroom's hid the dealer's copy.
    ASSERT_NE(dealer->dealer_background.get(), nullptr);
    ASSERT_NE(dealer->background_window.get(), nullptr);
    EXPECT_NE(dealer->dealer_background.get(), dealer->background_window.get());
    EXPECT_TRUE(as<ui_view_t>(dealer->background_window.get())->is_visible());
}

TEST_F(truck_dealer, without_a_players_truck_every_truck_above_0_points_is_locked)
{
    // Without an actor the points count as 0: alpha asks 0 and stays open, while beta, open at 10
    // points, is now locked.
    game->game_actor.reset();
    open_dealer();
    EXPECT_EQ(enabled(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(dealer->get_points(), 0.0f);
}

TEST_F(truck_dealer, enter_asks_for_the_focused_truck_by_its_translated_name)
{
    open_dealer();
    press(UI_KEY_RIGHT);
    run(0.5);
    ASSERT_EQ(dealer->focused_id, 2001);
    press(UI_KEY_ENTER);
    ASSERT_TRUE(is_box_open());
    EXPECT_TRUE(dealer->awaiting_answer);
    EXPECT_EQ(member(view(game_process_->get_message_box_window(), UI_MSGBOX_TEXT_VIEW), "value"), "Take the Beta Hauler? The Beta Hauler is free.");
    EXPECT_TRUE(dealer->show_trucks) << "Enter never switches to trailers here";
}

TEST_F(truck_dealer, yes_exchanges_the_truck_and_ends_the_service_in_the_same_frame)
{
    open_dealer();
    press(UI_KEY_RIGHT);
    run(0.5);
    as<ui_comp_button_t>(view(window, UI_DEALER_TAKE_BUTTON))->click();
    step();
    ASSERT_TRUE(dealer->awaiting_answer);
    answer(true);
    step();
    // The order counts: the truck is exchanged first and the HUD comes back after it.
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"replace at origin", "hud 1"}));
    // Item 2001 less the first id, 2000, gives storage entry 1.
    EXPECT_EQ(player.replaced_by, controller->truck_storage->get_vehicle(1));
    EXPECT_FALSE(game_process_->is_update_paused());
}

TEST_F(truck_dealer, no_returns_to_the_dealer_with_the_same_focus)
{
    open_dealer();
    press(UI_KEY_RIGHT);
    run(0.5);
    press(UI_KEY_ENTER);
    ASSERT_TRUE(dealer->awaiting_answer);
    answer(false);
    step();
    EXPECT_FALSE(dealer->awaiting_answer);
    EXPECT_TRUE(is_open());
    EXPECT_EQ(dealer->focused_id, 2001);
    // No must leave no trace at all, neither an exchange nor a returned HUD.
    EXPECT_EQ(journal.take(), std::vector<std::string>{});
    EXPECT_EQ(player.replaced_by, nullptr);
}

TEST_F(truck_dealer, a_question_the_box_does_not_take_is_not_waited_for)
{
    open_dealer();
    // The box is busy with another text, so it refuses the dealer's question. If the flag were set
    // all the same, the dealer would wait for an answer to a question nobody was asked.
    ASSERT_TRUE(game_process_->show_message_box(" ", "another", UI_MSGBOX_CLOSE, 0));
    dealer->ask_take_truck();
    EXPECT_FALSE(dealer->awaiting_answer);
}

TEST_F(truck_dealer, leaving_by_button_or_escape_ends_the_service_and_a_click_never_counts_as_escape)
{
    struct leave_case_t {
        const char* how;
        bool ends;
    };
    // The click comes first and must leave the dealer open; the other two cases close it, and the
    // next pass shows it again.
    const leave_case_t cases[] = {{"click on the take button", false}, {"button 510", true}, {"escape", true}};
    for (const leave_case_t& c : cases) {
        SCOPED_TRACE(c.how);
        open_dealer();
        // Cleared after opening, so the tag found at the end comes from leaving.
        sound_tags.clear();
        // Made bright on each pass, so dark values afterwards can only come from the dealer
        // putting them back.
        light_the_showroom();
        const std::string how = c.how;
        if (how == "button 510") {
            as<ui_comp_button_t>(view(window, UI_DEALER_LEAVE_BUTTON))->click();
            step();
        } else if (how == "escape") {
            press(UI_KEY_ESCAPE);
        } else {
            // A pointer press whose first word is 1, as Escape's key code.
            ui_act_param_t param{};
            param.mouse.buttons = 1;
            dealer->handle(as<ui_view_t>(view(window, UI_DEALER_TAKE_BUTTON)), UI_ACTION_MOUSE_PRESSED, &param);
            step();
            // If the click raised the question, it is answered with No, so the next case does not
            // start behind an open box.
            if (dealer->awaiting_answer) answer(false);
            step();
        }
        EXPECT_EQ(journal.take(), c.ends ? std::vector<std::string>{"hud 1"} : std::vector<std::string>{});
        EXPECT_EQ(player.replaced_by, nullptr);
        if (!c.ends) continue;
        // The point's window is not this one in the test: the dealer hides it as closing does.
        ui_whide(window);
        step();
        EXPECT_EQ(sound_tags, std::vector<int>{10});
        EXPECT_EQ(ui_pindex(), -1);
        EXPECT_TRUE(truck_light_restored());
        EXPECT_FALSE(game_process_->is_update_paused());
        EXPECT_FALSE(as<ui_view_t>(dealer->background_window.get())->is_visible());
    }
}

TEST_F(truck_dealer, without_a_service_point_leaving_only_hides_and_yes_exchanges_nothing)
{
    dealer->set_service_point(nullptr);
    open_dealer();
    press(UI_KEY_ENTER);
    ASSERT_TRUE(dealer->awaiting_answer);
    // With no service point even Yes changes nothing: no truck is exchanged and the dealer stays
    // open.
    answer(true);
    step();
    EXPECT_EQ(player.replaced_by, nullptr);
    EXPECT_TRUE(is_open());
    press(UI_KEY_ESCAPE);
    // Hidden within the key press itself, with no "hud 1" in the journal because there was no
    // service to end.
    EXPECT_FALSE(is_open());
    EXPECT_EQ(journal.take(), std::vector<std::string>{});
}

TEST_F(truck_dealer, a_service_point_opens_the_dealer_from_the_data_and_yes_closes_it_with_the_new_truck)
{
    ASSERT_TRUE(point->on_activate());
    c_item_t* opened = services_item_u::get_window();
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened, window) << "the point's own copy of the window";
    ui_handler_service_truck_dealer_t* opened_dealer = nullptr;
    {
        ui_hold_t hold(as<ui_window_t>(opened)->get_handler());
        opened_dealer = dynamic_cast<ui_handler_service_truck_dealer_t*>(hold.entity());
    }
    ASSERT_NE(opened_dealer, nullptr);
    // Activating hands the point to the handler of the window it opens, so no set_service_point
    // call is needed here.
    EXPECT_EQ(opened_dealer->service_point, point);
    run(0.3);
    EXPECT_TRUE(game_process_->is_render_paused());
    ASSERT_EQ(opened_dealer->focused_id, 2000);
    journal.take();
    light_the_showroom();

    // Calls the handler with the focused item's id, which asks the same question as Enter.
    opened_dealer->item_activated(2000);
    ASSERT_TRUE(opened_dealer->awaiting_answer);
    answer(true);
    step();
    EXPECT_EQ(player.replaced_by, controller->truck_storage->get_vehicle(0));
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"replace at origin", "hud 1"}));
    EXPECT_EQ(services_item_u::get_window(), nullptr) << "the service is over";
    // No ui_whide is needed on this path: ending the service closes the point's own window, and
    // that alone lifts both pauses and restores the light.
    EXPECT_FALSE(game_process_->is_update_paused());
    EXPECT_FALSE(game_process_->is_render_paused());
    EXPECT_TRUE(truck_light_restored());
    run(0.1);
}

}  // namespace
}  // namespace zelvo
