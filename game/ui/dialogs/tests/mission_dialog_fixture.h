// The conversation windows' and the secretary's fixtures, over the UI harness or the
// screen harness: a unit system with the point, conversation, cargo, trailer and driver
// classes, a game controller whose mission manager holds the truck stand-in, a quest point
// stand-in and helpers that make conversation steps and units; and a mission point with
// offers to a destination in "Rivertown". The windows are the sample data's.
#pragma once

#include <string>
#include <vector>

#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/mission_manager.h"
#include "game/management/world_data_units.h"
#include "game/ui/components/ui_comp_list.h"
#include "game/ui/dialogs/ui_mission_dialog.h"
#include "game/ui/testing/ui_harness.h"
#include "game/vehicle/vehicle_data.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "game/world/points/mission_point_item.h"
#include "game/world/testing/mission_doubles.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/ui/ui_window.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

template <class harness_t>
class mission_dialog_base : public harness_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // A conversation step with a message and the two answers' texts.
    chat_data_u* chat_step(int32_t type, const char* message, const char* positive = "", const char* negative = "");
    // A step of type whose positive and negative answers lead to plain steps with the
    // messages "after yes" and "after no".
    chat_data_u* branching(int32_t type, const char* message, const char* positive = "", const char* negative = "");
    // A unit of class T, held by the test until its end.
    template <class T>
    T* make()
    {
        T* unit = static_cast<T*>(T::create_instance(system_));
        unit->add_ref();
        units_.push_back(unit);
        return unit;
    }
    // item's conversation shown at step; the open window's dialog, or null.
    ui_mission_dialog_t* open(mission_item_u* item, chat_data_u* at);
    static ui_mission_dialog_t* dialog();
    c_item_t* window() const;
    std::string value(int id) const;
    bool is_shown(int id) const;
    bool is_focused(int id) const;
    void press(uint16_t code);
    void click(int id);

    test_quest_item_u* quest = nullptr;
    mission_journal_t journal;
    test_mission_truck_t player{&journal};
    game_ctrl_u* game = nullptr;
    bool in_game = true;  // false before SetUp: no game controller, as in the editor
    unit_system_t* system_ = nullptr;
    unit_bank_t bank_;

private:
    unit_system_t* previous_ = nullptr;
    node_item_u* node_ = nullptr;
    std::vector<chat_data_u*> steps_;
    std::vector<unit_base_t*> units_;
};

template <class harness_t>
void mission_dialog_base<harness_t>::SetUp()
{
    harness_t::SetUp();
    if (this->HasFatalFailure() || this->IsSkipped()) return;
    previous_ = unit_system_t::get_default();
    system_ = new unit_system_t(bank_);
    system_->set_default();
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
    if (in_game) {
        game = static_cast<game_ctrl_u*>(game_ctrl_u::create_instance(system_));
        game->add_ref();
        set_current_controller(game);
        auto* missions = static_cast<mission_manager_u*>(mission_manager_u::create_instance(system_));
        game->mission_manager = missions;
        missions->truck = &player;
    }
    // The pointer stays off the windows, so that it focuses none of their views.
    this->move_pointer(1.0f, 1.0f);
    this->step(0.0);
}

template <class harness_t>
void mission_dialog_base<harness_t>::TearDown()
{
    if (system_) {
        mission_item_u::close_window();
        this->run(0.1);
        if (game) {
            unit_base_t::release_owned(game);
            set_current_controller(nullptr);
        }
        for (chat_data_u* chat : steps_) {
            chat->positive_nexts.clear();
            chat->negative_nexts.clear();
            chat->destroy();
            unit_base_t::release_link(chat);
        }
        for (unit_base_t* unit : units_) {
            if (unit->is_alive()) unit->destroy();
            unit_base_t::release_link(unit);
        }
        if (quest->is_alive()) quest->destroy();
        unit_base_t::release_link(quest);
        node_->destroy();
        unit_base_t::release_link(node_);
        unit_system_t::clean_garbage();
        delete system_;
        if (previous_) previous_->set_default();
    }
    harness_t::TearDown();
}

template <class harness_t>
chat_data_u* mission_dialog_base<harness_t>::chat_step(int32_t type, const char* message, const char* positive, const char* negative)
{
    auto* chat = static_cast<chat_data_u*>(chat_data_u::create_instance(system_));
    chat->add_ref();
    chat->message_type = type;
    chat->message = message;
    chat->positive_answer = positive;
    chat->negative_answer = negative;
    steps_.push_back(chat);
    return chat;
}

template <class harness_t>
chat_data_u* mission_dialog_base<harness_t>::branching(int32_t type, const char* message, const char* positive,
                                            const char* negative)
{
    chat_data_u* chat = chat_step(type, message, positive, negative);
    chat->positive_nexts.append(chat_step(CHAT_PLAIN, "after yes"));
    chat->negative_nexts.append(chat_step(CHAT_PLAIN, "after no"));
    return chat;
}

template <class harness_t>
ui_mission_dialog_t* mission_dialog_base<harness_t>::open(mission_item_u* item, chat_data_u* at)
{
    item->chat.set(at);
    item->show_chat();
    return dialog();
}

template <class harness_t>
ui_mission_dialog_t* mission_dialog_base<harness_t>::dialog()
{
    c_item_t* window = mission_item_u::get_window();
    if (!window) return nullptr;
    c_item_t* handler = ui_harness::as<ui_window_t>(window)->get_handler();
    return handler ? dynamic_cast<ui_mission_dialog_t*>(ui_harness::as<entity_base_t>(handler)) : nullptr;
}

template <class harness_t>
c_item_t* mission_dialog_base<harness_t>::window() const
{
    return mission_item_u::get_window();
}

template <class harness_t>
std::string mission_dialog_base<harness_t>::value(int id) const
{
    return ui_harness::member(ui_harness::view(window(), id), "value");
}

template <class harness_t>
bool mission_dialog_base<harness_t>::is_shown(int id) const
{
    return ui_harness::as<ui_view_t>(ui_harness::view(window(), id))->shown != 0;
}

template <class harness_t>
bool mission_dialog_base<harness_t>::is_focused(int id) const
{
    return ui_harness::as<ui_view_t>(ui_harness::view(window(), id))->focused != 0;
}

template <class harness_t>
void mission_dialog_base<harness_t>::press(uint16_t code)
{
    this->key(code, true);
    this->step(0.0);
    this->key(code, false);
    this->step(0.0);
}

template <class harness_t>
void mission_dialog_base<harness_t>::click(int id)
{
    ui_view_t* v = ui_harness::as<ui_view_t>(ui_harness::view(window(), id));
    ASSERT_NE(v, nullptr);
    this->move_pointer(0.5f * (v->coords.left + v->coords.right), 0.5f * (v->coords.top + v->coords.bottom));
    this->step(0.0);
    this->pointer_button(0, true);
    this->step(0.0);
    this->pointer_button(0, false);
    this->step(0.0);
}

using mission_dialog_test = mission_dialog_base<ui_harness>;

// A mission point with its face, a destination in "Rivertown" and cargos of box trailers.
template <class harness_t>
class mission_select_base : public mission_dialog_base<harness_t> {
protected:
    void SetUp() override
    {
        mission_dialog_base<harness_t>::SetUp();
        if (this->HasFatalFailure() || this->IsSkipped()) return;
        point = this->template make<mission_point_item_u>();
        point->face_text = "company";
        destination = this->template make<mission_point_item_u>();
        destination->city_name = "Rivertown";
    }
    cargo_data_u* cargo(const char* name, float mass, float fragility)
    {
        auto* trailer = this->template make<trailer_vehicle_data_u>();
        trailer->name = "Box";
        trailer->mass = mass;
        trailer->fragility = fragility;
        auto* unit = this->template make<cargo_data_u>();
        unit->name = name;
        unit->trailer = trailer;
        return unit;
    }
    ui_comp_list_t* list() const { return ui_harness::as<ui_comp_list_t>(ui_harness::view(this->window(), UI_MISSION_ANSWER_VIEW)); }
    std::vector<std::string> rows() const
    {
        std::vector<std::string> out;
        ui_comp_list_t* offers = list();
        for (unsigned i = 0; i < offers->entry_count(); ++i) {
            ui_list_entry_t entry;
            entry.mask = UI_LIST_PML | UI_LIST_DATA;
            offers->get_item(i, &entry);
            out.push_back(std::string(entry.pml.c_str()) + " #" + std::to_string(entry.data));
        }
        return out;
    }
    // Three offers: 1000 kg, 4100 kg and 7200 kg with fragility 0, 0.5 and 2.
    void three_offers()
    {
        point->offers.emplace_back(cargo("Milk", 1000.0f, 0.0f), destination, 1234.9f, 10.0f);
        point->offers.emplace_back(cargo("Glass", 4100.0f, 0.5f), destination, 800.0f, 10.0f);
        point->offers.emplace_back(cargo("Steel", 7200.0f, 2.0f), destination, 99.99f, 10.0f);
    }

    mission_point_item_u* point = nullptr;
    mission_point_item_u* destination = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop
