// The service and quest points' windows over the UI harness: each service kind's
// activation (its window, pauses, money and damage rules, the truck dealer during a quest
// mission and a cargo job), the end of a service with the truck's operation, the checks a
// delay window passes, a destroyed check closing the window, and the quest point's
// conversation.
#include <algorithm>

#include "game/game_proc.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/police/police_ctrl.h"
#include "game/ui/dialogs/ui_service_dialog.h"
#include "game/ui/showroom/ui_handler_service_truck_dealer.h"
#include "game/ui/showroom/ui_handler_service_truck_stop.h"
#include "game/ui/testing/ui_harness.h"
#include "game/world/network/node_item.h"
#include "game/world/points/point_window.h"
#include "game/world/points/quest_point_item.h"
#include "game/world/points/services_item.h"
#include "game/world/testing/mission_dialog_doubles.h"
#include "game/world/testing/mission_doubles.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/ui/ui_api.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

namespace service_testing {

// A company cargo job: the kind of mission during which the truck dealer stays open.
class generic_mission_ctrl_u : public base_mission_ctrl_u {
    // Adds nothing to the base; the class matters only through its own descriptor.
    ZX_UNIT(generic_mission_ctrl_u, base_mission_ctrl_u);
};
ZX_UNIT_DEFINE(generic_mission_ctrl_u);

}  // namespace service_testing

#pragma GCC visibility pop

namespace {

// Sets up a game controller with a mission manager, police and a journalling truck on top of the
// UI harness, all in a unit system of its own. Units made through held() stay referenced until
// TearDown, so a test may destroy one and still look at it.
class service_window : public ui_harness {
protected:
    void SetUp() override
    {
        ui_harness::SetUp();
        // A fatal failure in the harness only ends its own SetUp, so it is checked before anything
        // is built on it.
        if (HasFatalFailure()) return;
        test_mission_dialog_t::register_classes();
        // Remembered so that TearDown can put the earlier default system back.
        previous_ = unit_system_t::get_default();
        system_ = new unit_system_t(bank_);
        system_->set_default();
        // The classes must be in the bank before the create_instance calls below and in the tests.
        for (auto reg : {&kdop_item_u::register_class, &node_item_u::register_class, &services_item_u::register_class,
                         &quest_point_item_u::register_class, &chat_data_u::register_class,
                         &quest_data_u::register_class, &police_ctrl_u::register_class,
                         &mission_manager_u::register_class, &base_mission_ctrl_u::register_class,
                         &service_testing::generic_mission_ctrl_u::register_class})
            ASSERT_TRUE(reg(bank_));
        game_ = static_cast<game_ctrl_u*>(game_ctrl_u::create_instance(system_));
        // The fixture's own reference to the controller, given back by release_owned in TearDown.
        game_->add_ref();
        set_current_controller(game_);
        missions = static_cast<mission_manager_u*>(mission_manager_u::create_instance(system_));
        game_->mission_manager = missions;
        game_->police = police_ctrl_u::create_instance(system_);
        missions->truck = &player;
        // The dialog journal is static, so entries left from before are dropped here.
        test_mission_dialog_t::take_journal();
    }
    void TearDown() override
    {
        // Both windows close first, while the points their handlers refer to still exist, and
        // run() gives the UI time to finish closing them before any unit is destroyed.
        services_item_u::close_window();
        mission_item_u::close_window();
        run(0.1);
        missions->destroy_current_mission();
        for (unit_base_t* unit : units_) {
            // A quest comes before its chat steps in units_, so its links to them are cleared
            // before the steps themselves are destroyed.
            if (auto* quest = dynamic_cast<quest_data_u*>(unit)) quest->initial_chat.clear();
            // A test may have destroyed the unit already, as the customs check is below; the held
            // reference keeps the object readable for this question, and is released only
            // afterwards.
            if (unit->is_alive()) unit->destroy();
            unit_base_t::release_link(unit);
        }
        unit_base_t::release_owned(game_);
        set_current_controller(nullptr);
        // Garbage is collected while the system still exists; the system is deleted next, and its
        // bank, a member of the fixture, outlives it.
        unit_system_t::clean_garbage();
        delete system_;
        if (previous_) previous_->set_default();
        ui_harness::TearDown();
    }
    // A unit of class T held by the test.
    template <class T>
    T* held()
    {
        T* unit = static_cast<T*>(T::create_instance(system_));
        // Paired with the release_link in TearDown, which walks units_.
        unit->add_ref();
        units_.push_back(unit);
        return unit;
    }
    services_item_u* service_of(uint32_t kind)
    {
        auto* point = held<services_item_u>();
        point->kind = kind;
        point->set_node(0, held<node_item_u>());
        return point;
    }
    quest_point_item_u* quest_point()
    {
        auto* point = held<quest_point_item_u>();
        point->set_node(0, held<node_item_u>());
        return point;
    }
    chat_data_u* plain_step()
    {
        auto* step = held<chat_data_u>();
        step->message_type = CHAT_PLAIN;
        return step;
    }
    // The point the handler of the open service window was given (the delay services'
    // own handler, the truck stop's or the dealer's), or null.
    static services_item_u* window_point()
    {
        // dynamic_cast turns a null handler into null, so with no handler all three tests fail and
        // the result is null.
        entity_base_t* handler = point_window_handler(services_item_u::get_window());
        if (auto* delay = dynamic_cast<ui_service_dialog_t*>(handler)) return delay->service_point;
        if (auto* dealer = dynamic_cast<ui_handler_service_truck_dealer_t*>(handler)) return dealer->service_point;
        if (auto* stop = dynamic_cast<ui_handler_service_truck_stop_t*>(handler)) return stop->service_point;
        return nullptr;
    }
    // Brings a table-driven test back to a neutral state between cases. The pauses are cleared by
    // hand, whatever the last case left behind. The journal is taken after the window has closed,
    // which drops lines written by the closing; the tests take it again once their own preparation
    // is done.
    void reset_service()
    {
        services_item_u::close_window();
        run(0.05);
        game()->set_update_paused(false);
        game()->set_render_paused(false);
        journal.take();
        missions->destroy_current_mission();
    }
    police_ctrl_u* police() const { return static_cast<police_ctrl_u*>(game_->police.get()); }
    static game_proc_t* game() { return game_proc(); }

    // Declared before the truck, which is given its address, so the journal is constructed first
    // and destroyed last.
    mission_journal_t journal;
    test_mission_truck_t player{&journal};
    mission_manager_u* missions = nullptr;
    game_ctrl_u* game_ = nullptr;

private:
    unit_bank_t bank_;
    unit_system_t* system_ = nullptr;
    unit_system_t* previous_ = nullptr;
    std::vector<unit_base_t*> units_;
};

// The answer and the window are checked apart, since a photo point answers true and opens none.
// Gas and hotel refuse at 0.1 money and open at 0.11; repair refuses at 0.01 damage without a
// message, opens at 0.02, and with real damage still needs money.
TEST_F(service_window, each_kind_opens_its_window_with_its_pauses_or_refuses)
{
    enum mission_t { NO_MISSION, QUEST_MISSION, CARGO_JOB };
    struct activation_case_t {
        const char* name;
        uint32_t kind;
        float money;
        float damage;
        mission_t mission;
        bool is_window_open;  // another service's window is open already
        bool answer;
        const char* group;  // null: no window
        const char* window;
        bool is_render_paused;
        std::vector<std::string> truck;  // what the truck was asked
    };
    const std::vector<std::string> no_money = {"message @@ui_not_money_to_proceed@@ 10"};
    const activation_case_t cases[] = {
        {"gas, 0.1", SERVICE_GAS, 0.1f, 0, NO_MISSION, false, false, nullptr, nullptr, false, no_money},
        {"gas, 0.11", SERVICE_GAS, 0.11f, 0, NO_MISSION, false, true, "service", "delay", false, {}},
        {"hotel, 0.1", SERVICE_HOTEL, 0.1f, 0, NO_MISSION, false, false, nullptr, nullptr, false, no_money},
        {"hotel, 0.11", SERVICE_HOTEL, 0.11f, 0, NO_MISSION, false, true, "service", "delay", false, {}},
        {"repair, 0.01", SERVICE_REPAIR, 100, 0.01f, NO_MISSION, false, false, nullptr, nullptr, false, {}},
        {"repair, 0.02", SERVICE_REPAIR, 100, 0.02f, NO_MISSION, false, true, "service", "delay", false, {}},
        {"repair, no money", SERVICE_REPAIR, 0.1f, 0.5f, NO_MISSION, false, false, nullptr, nullptr, false, no_money},
        {"scales", SERVICE_SCALES, 0, 0, NO_MISSION, false, true, "service", "delay", false, {}},
        {"customs", SERVICE_CUSTOMS, 0, 0, NO_MISSION, false, true, "service", "delay", false, {}},
        {"truck stop", SERVICE_TRUCK_STOP, 0, 0, NO_MISSION, false, true, "menu", "stop", true, {}},
        {"dealer", SERVICE_DEALER, 0, 0, NO_MISSION, false, true, "menu", "truck", true, {}},
        {"dealer, quest", SERVICE_DEALER, 0, 0, QUEST_MISSION, false, false, nullptr, nullptr, false, {}},
        {"dealer, cargo job", SERVICE_DEALER, 0, 0, CARGO_JOB, false, true, "menu", "truck", true, {}},
        {"photo", SERVICE_PHOTO, 0, 0, NO_MISSION, false, true, nullptr, nullptr, false, {"hud 1"}},
        {"gas, window open", SERVICE_GAS, 100, 0, NO_MISSION, true, false, nullptr, nullptr, false, {}},
        {"scales, window open", SERVICE_SCALES, 0, 0, NO_MISSION, true, false, nullptr, nullptr, false, {}},
    };
    for (const activation_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        reset_service();
        if (c.mission == QUEST_MISSION) set_test_mission(missions, true);
        // The default system is the fixture's own, made default in SetUp, so the class is found in
        // its bank.
        if (c.mission == CARGO_JOB)
            missions->set_current_mission(static_cast<base_mission_ctrl_u*>(
                service_testing::generic_mission_ctrl_u::create_instance(unit_system_t::get_default())));
        c_item_t* open_before = nullptr;
        if (c.is_window_open) {
            player.money = 100;
            // Any service will do to occupy the window; the hotel opens because 100 is above its
            // money limit.
            ASSERT_TRUE(service_of(SERVICE_HOTEL)->on_activate());
            open_before = services_item_u::get_window();
            // With the hotel's pause lifted and 100 money for the gas case, the open window is
            // what remains to refuse the second activation.
            game()->set_update_paused(false);
            }
        // A customs check that the truck came near.
        services_item_u* check = service_of(SERVICE_CUSTOMS);
        // The check is put into the controller's list and flagged by hand, without building
        // segments. This happens after the hotel was opened, so check_done can only come from the
        // activation under test.
        game_->add_service_check(check);
        check->check_registered = true;
        player.money = c.money;
        player.damage = c.damage;
        // Drops lines written during preparation, so the comparison below sees only what the
        // activation asked of the truck.
        journal.take();

        services_item_u* point = service_of(c.kind);
        EXPECT_EQ(point->on_activate(), c.answer);
        EXPECT_EQ(journal.take(), c.truck);
        // can_use is narrower than on_activate: gas without money refuses to start yet remains
        // usable, and only the quest mission turns it off, whatever the kind.
        EXPECT_EQ(point->can_use(), c.mission != QUEST_MISSION);
        if (c.is_window_open) {
            EXPECT_EQ(services_item_u::get_window(), open_before) << "the open window stays";
        } else if (!c.group) {
            EXPECT_EQ(services_item_u::get_window(), nullptr);
            // Refusals and the photo alike must leave the game running, since no window would be
            // there to end a pause.
            EXPECT_FALSE(game()->is_update_paused());
        } else {
            c_item_t* window = services_item_u::get_window();
            ASSERT_NE(window, nullptr);
            // Looking the window up by group and name must give the same object that the points
            // report as open.
            EXPECT_EQ(ui_wget(c.group, c.window, true), window);
            EXPECT_EQ(window_point(), point);
            EXPECT_TRUE(game()->is_update_paused());
        }
        // Only the truck stop and the dealer stop rendering; the delay windows pause the update
        // alone.
        EXPECT_EQ(game()->is_render_paused(), c.is_render_paused);
        // The null test comes first because a std::string cannot be built from a null group.
        // Windows of the "menu" group leave the check undone.
        EXPECT_EQ(check->check_done, c.group && std::string(c.group) == "service") << "a delay window passes the checks";
        // The controller lives through the whole table, so without this the checks of earlier
        // cases would pile up in its list.
        game_->remove_service_check(check);
    }
}

// Activates each kind, ends the service at once and compares the truck's journal exactly. The
// scales appear twice: without a fine they ask nothing of the truck, with 10000 they charge "fine
// 10000".
TEST_F(service_window, the_end_of_a_service_applies_it_clears_the_pauses_and_closes_the_window)
{
    struct finish_case_t {
        uint32_t kind;
        uint32_t scales_fine;
        const char* operation;  // null: none
    };
    const finish_case_t cases[] = {
        {SERVICE_GAS, 0, "refuel"},     {SERVICE_REPAIR, 0, "repair"},   {SERVICE_SCALES, 0, nullptr},
        {SERVICE_SCALES, 10000, "fine 10000"}, {SERVICE_HOTEL, 0, "hotel"}, {SERVICE_TRUCK_STOP, 0, nullptr},
        {SERVICE_DEALER, 0, nullptr},   {SERVICE_CUSTOMS, 0, nullptr},
    };
    for (const finish_case_t& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " fine " + std::to_string(c.scales_fine));
        reset_service();
        // Above the limits for money and damage, so that all kinds in the table can be activated,
        // repair included.
        player.money = 1000;
        player.damage = 0.5f;
        player.scales_fine = c.scales_fine;
        services_item_u* point = service_of(c.kind);
        ASSERT_TRUE(point->on_activate());
        run(0.05);
        // Lines from the activation and the frames after it are dropped; what follows belongs to
        // finish_service.
        journal.take();

        point->finish_service();
        // The HUD comes back before the operation is applied, and comparing whole vectors also
        // rules out further lines.
        std::vector<std::string> expected = {"hud 1"};
        if (c.operation) expected.push_back(c.operation);
        EXPECT_EQ(journal.take(), expected);
        EXPECT_FALSE(game()->is_update_paused());
        EXPECT_FALSE(game()->is_render_paused());
        // The points forget the window at once, but the UI item is looked up by name only after
        // the run() below has let it close.
        EXPECT_EQ(services_item_u::get_window(), nullptr);
        run(0.05);
        if (c.kind == SERVICE_DEALER) {
            EXPECT_EQ(ui_wget(SERVICE_MENU_GROUP, SERVICE_DEALER_NAME, false), nullptr) << "the dealer's window is gone";
        } else if (c.kind == SERVICE_TRUCK_STOP) {
            EXPECT_EQ(ui_wget(SERVICE_MENU_GROUP, SERVICE_STOP_NAME, false), nullptr) << "the truck stop's window is gone";
        } else {
            EXPECT_EQ(ui_wget(SERVICE_DELAY_GROUP, SERVICE_DELAY_NAME, false), nullptr) << "the delay window is gone";
        }
    }
}

// Follows one customs check through two lives: first passed by a fuel stop and released, then
// registered again and destroyed unpassed while another service's window is open.
TEST_F(service_window, a_delay_service_passes_the_checks_and_a_destroyed_check_closes_the_window)
{
    services_item_u* customs = service_of(SERVICE_CUSTOMS);
    // At x = 199 building the segments registers the check; at x = 251, further down, the update
    // lets it go.
    player.placement = placement_t(vec3_t(199, 0, 0), quat_t::zero);
    customs->build_segments(false);
    ASSERT_EQ(game_->get_service_check_count(), 1u);

    // Fuel on the way: the check counts as passed and lets go without an offence.
    player.money = 50;
    services_item_u* gas = service_of(SERVICE_GAS);
    ASSERT_TRUE(gas->on_activate());
    gas->finish_service();
    journal.take();
    player.placement = placement_t(vec3_t(251, 0, 0), quat_t::zero);
    game_->update_service_checks();
    EXPECT_EQ(game_->get_service_check_count(), 0u);
    // No police total and no avoid-check message together mean that leaving counted as passed.
    // Other journal lines are allowed, so the message is searched for and the list not compared
    // whole.
    EXPECT_EQ(police()->total, 0.0f);
    const std::vector<std::string> lines = journal.take();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "message @@ui_avoid_check@@ 7"), lines.end());

    // A registered check that is not passed goes with its point, and so does the window.
    player.placement = placement_t(vec3_t(10, 0, 0), quat_t::zero);
    customs->build_segments(false);
    ASSERT_EQ(game_->get_service_check_count(), 1u);
    ASSERT_TRUE(service_of(SERVICE_TRUCK_STOP)->on_activate());
    // The fuel stop had set this flag, so false here also shows that it was cleared before the
    // check was registered again.
    EXPECT_FALSE(customs->check_done) << "the truck stop passes no check";
    // The test still holds a reference, so the point can be destroyed here and TearDown skips the
    // second destroy. No run() follows: the list, the window and both pauses must be settled by
    // the time destroy() returns.
    customs->destroy();
    EXPECT_EQ(game_->get_service_check_count(), 0u);
    EXPECT_EQ(services_item_u::get_window(), nullptr);
    EXPECT_FALSE(game()->is_update_paused()) << "no service is left to end the pause";
    EXPECT_FALSE(game()->is_render_paused());
}

// The first four cases each differ from the "cargo" case in one condition, so each refusal has a
// single cause. The tutorial differs in type only and shows that its quest skips the mission
// camera.
TEST_F(service_window, a_quest_point_opens_its_quests_conversation_when_it_can)
{
    struct quest_case_t {
        const char* name;
        bool is_enabled;
        bool is_window_open;
        bool has_quest;
        // Read only when there is a quest, since the chat is stored in it; for "no quest" it has
        // no effect.
        bool has_chat;
        int32_t type;
        bool answer;
        bool skips_camera;
    };
    const quest_case_t cases[] = {
        {"unavailable", false, false, true, true, QUEST_CARGO, false, false},
        {"a window open", true, true, true, true, QUEST_CARGO, false, false},
        {"no quest", true, false, false, true, QUEST_CARGO, false, false},
        {"no initial chat", true, false, true, false, QUEST_CARGO, false, false},
        {"cargo", true, false, true, true, QUEST_CARGO, true, false},
        {"tutorial", true, false, true, true, QUEST_TUTORIAL, true, true},
    };
    for (const quest_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is shared by all points, so one left open by "cargo" would make "tutorial"
        // refuse.
        mission_item_u::close_window();
        run(0.05);
        if (c.is_window_open) {
            quest_point_item_u* other = quest_point();
            other->chat.set(plain_step());
            // show_chat opens the window directly from the step set above, so this other point
            // needs no quest.
            other->show_chat();
            ASSERT_NE(mission_item_u::get_window(), nullptr);
        }
        quest_point_item_u* point = quest_point();
        point->enabled = c.is_enabled;
        if (c.has_quest) {
            auto* quest = held<quest_data_u>();
            quest->quest_type = c.type;
            quest->avatar = "boss";
            if (c.has_chat) quest->initial_chat.append(plain_step());
            point->set_quest_unit(quest);
        }
        // Null except in the case with a window open, so one comparison covers both: a refusal
        // neither opens a window nor closes one.
        c_item_t* before = mission_item_u::get_window();
        EXPECT_EQ(point->on_activate(), c.answer);
        EXPECT_EQ(point->skip_mission_camera, c.skips_camera);
        if (!c.answer) {
            EXPECT_EQ(mission_item_u::get_window(), before);
            EXPECT_FALSE(point->in_chat);
            continue;
        }
        // The name was written only into the quest, so finding it in the point shows that it was
        // carried over.
        EXPECT_STREQ(point->face_text.c_str(), "boss") << "the portrait is the quest's avatar";
        EXPECT_TRUE(point->in_chat);
        EXPECT_NE(mission_item_u::get_window(), nullptr);
    }
}

}  // namespace
}  // namespace zelvo
