// The conversation windows' and the secretary's fixture over the UI harness: a unit system
// with the point, conversation and cargo classes, a game controller whose mission manager
// holds the truck stand-in, a quest point stand-in and helpers that make conversation
// steps and cargos. The windows are the sample data's.
#pragma once

#include <string>
#include <vector>

#include "game/management/mission_data_units.h"
#include "game/ui/dialogs/ui_mission_dialog.h"
#include "game/ui/testing/ui_harness.h"
#include "game/world/network/node_item.h"
#include "game/world/testing/mission_doubles.h"
#include "zxcore/units/unit_bank.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

class game_ctrl_u;
class node_item_u;

class mission_dialog_test : public ui_harness {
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
    unit_system_t* system_ = nullptr;
    unit_bank_t bank_;

private:
    unit_system_t* previous_ = nullptr;
    node_item_u* node_ = nullptr;
    std::vector<chat_data_u*> steps_;
    std::vector<unit_base_t*> units_;
};

}  // namespace zelvo

#pragma GCC visibility pop
