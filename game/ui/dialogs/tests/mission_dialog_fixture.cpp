/*
 * Builds a small game world around the UI harness and drives conversation windows in it. SetUp
 * makes a unit system the default, registers the unit classes, then creates a node, a quest point
 * and a controller whose mission manager uses the test's truck. Tests build conversation steps,
 * open them on a point and act through keys and the pointer, stepping the UI after each input.
 * TearDown closes the window first, then takes the units down before their system.
 */
#include "game/ui/dialogs/tests/mission_dialog_fixture.h"

#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/world_data_units.h"
#include "game/vehicle/vehicle_data.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "game/world/points/mission_point_item.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

void mission_dialog_test::SetUp()
{
    ui_harness::SetUp();
    // Returning here leaves system_ null, which tells TearDown that there is no world to take
    // down.
    if (HasFatalFailure() || IsSkipped()) return;
    previous_ = unit_system_t::get_default();
    system_ = new unit_system_t(bank_);
    system_->set_default();
    // The classes go into the bank before any of their instances are created below.
    for (auto reg : {&kdop_item_u::register_class, &node_item_u::register_class, &test_quest_item_u::register_class,
                     &chat_data_u::register_class, &mission_point_item_u::register_class,
                     &cargo_data_u::register_class, &trailer_vehicle_data_u::register_class,
                     &driver_data_u::register_class})
        ASSERT_TRUE(reg(bank_));
    node_ = static_cast<node_item_u*>(node_item_u::create_instance(system_));
    node_->add_ref();
    quest = static_cast<test_quest_item_u*>(test_quest_item_u::create_instance(system_));
    quest->add_ref();
    quest->set_node(0, node_);
    quest->face_text = "company";
    game = static_cast<game_ctrl_u*>(game_ctrl_u::create_instance(system_));
    game->add_ref();
    set_current_controller(game);
    auto* missions = static_cast<mission_manager_u*>(mission_manager_u::create_instance(system_));
    game->mission_manager = missions;
    missions->truck = &player;
    // The pointer stays off the windows, so that it focuses none of their views.
    move_pointer(1.0f, 1.0f);
    step(0.0);
}

void mission_dialog_test::TearDown()
{
    if (system_) {
        mission_item_u::close_window();
        // Gives the UI time to run after the close, before the conversation units are destroyed.
        run(0.1);
        unit_base_t::release_owned(game);
        set_current_controller(nullptr);
        for (chat_data_u* chat : steps_) {
            // Steps refer to each other through these lists. A branching step stands in steps_
            // ahead of its two answers, so its links to them are cut before they are destroyed.
            chat->positive_nexts.clear();
            chat->negative_nexts.clear();
            chat->destroy();
            unit_base_t::release_link(chat);
        }
        for (unit_base_t* unit : units_) {
            // A test may have destroyed the unit already; the test's own reference still has to be
            // given back.
            if (unit->is_alive()) unit->destroy();
            unit_base_t::release_link(unit);
        }
        if (quest->is_alive()) quest->destroy();
        unit_base_t::release_link(quest);
        node_->destroy();
        unit_base_t::release_link(node_);
        // Destroyed units are collected while their system still exists.
        unit_system_t::clean_garbage();
        delete system_;
        if (previous_) previous_->set_default();
    }
    ui_harness::TearDown();
}

chat_data_u* mission_dialog_test::chat_step(int32_t type, const char* message, const char* positive, const char* negative)
{
    auto* chat = static_cast<chat_data_u*>(chat_data_u::create_instance(system_));
    // This reference is the one TearDown releases through steps_.
    chat->add_ref();
    chat->message_type = type;
    chat->message = message;
    chat->positive_answer = positive;
    chat->negative_answer = negative;
    steps_.push_back(chat);
    return chat;
}

chat_data_u* mission_dialog_test::branching(int32_t type, const char* message, const char* positive,
                                            const char* negative)
{
    chat_data_u* chat = chat_step(type, message, positive, negative);
    chat->positive_nexts.append(chat_step(CHAT_PLAIN, "after yes"));
    chat->negative_nexts.append(chat_step(CHAT_PLAIN, "after no"));
    return chat;
}

ui_mission_dialog_t* mission_dialog_test::open(mission_item_u* item, chat_data_u* at)
{
    // show_chat takes no step, so the point's current step must be set before the call.
    item->chat.set(at);
    item->show_chat();
    return dialog();
}

ui_mission_dialog_t* mission_dialog_test::dialog()
{
    c_item_t* window = mission_item_u::get_window();
    if (!window) return nullptr;
    c_item_t* handler = as<ui_window_t>(window)->get_handler();
    // A handler of another class gives null, just as a missing one does.
    return handler ? dynamic_cast<ui_mission_dialog_t*>(as<entity_base_t>(handler)) : nullptr;
}

c_item_t* mission_dialog_test::window() const
{
    return mission_item_u::get_window();
}

std::string mission_dialog_test::value(int id) const
{
    return member(view(window(), id), "value");
}

bool mission_dialog_test::is_shown(int id) const
{
    return as<ui_view_t>(view(window(), id))->shown != 0;
}

bool mission_dialog_test::is_focused(int id) const
{
    return as<ui_view_t>(view(window(), id))->focused != 0;
}

void mission_dialog_test::press(uint16_t code)
{
    // Press and release each get their own step, so that the UI handles them in separate updates.
    key(code, true);
    step(0.0);
    key(code, false);
    step(0.0);
}

void mission_dialog_test::click(int id)
{
    ui_view_t* v = as<ui_view_t>(view(window(), id));
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_NE(v, nullptr);
    // Aims at the middle of the view: edges at 100 and 300 give 200, whichever of the two comes
    // first.
    move_pointer(0.5f * (v->coords.left + v->coords.right), 0.5f * (v->coords.top + v->coords.bottom));
    // The pointer's move is processed before the button goes down, so that the press meets the
    // view under the new position.
    step(0.0);
    pointer_button(0, true);
    step(0.0);
    pointer_button(0, false);
    step(0.0);
}

}  // namespace zelvo
