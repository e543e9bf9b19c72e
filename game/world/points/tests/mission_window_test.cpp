// The conversation windows of a mission item over the UI harness: the window each step
// type opens with what its handler is given, the window before dropped, the answers
// closing it, and the handler's hide clearing in_chat.
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/mission_data_units.h"
#include "game/management/missions/mission_manager.h"
#include "game/ui/testing/ui_harness.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "game/world/testing/mission_dialog_doubles.h"
#include "game/world/testing/mission_doubles.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// Each test gets a unit system of its own next to the running UI, with one quest item on a node
// and a game whose manager holds the truck. The dialog doubles note their calls in a shared
// journal, and step() keeps every chat step so that TearDown can let go of it.
class mission_window : public ui_harness {
protected:
    void SetUp() override
    {
        ui_harness::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for before anything here relies on the harness.
        if (HasFatalFailure()) return;
        test_mission_dialog_t::register_classes();
        // The default system is remembered because the new one replaces it, and TearDown has to
        // put it back.
        previous_ = unit_system_t::get_default();
        system_ = new unit_system_t(bank_);
        system_->set_default();
        // The classes must be in the bank before the first instance of them is created below.
        for (auto reg : {&kdop_item_u::register_class, &node_item_u::register_class,
                         &test_quest_item_u::register_class, &chat_data_u::register_class})
            ASSERT_TRUE(reg(bank_));
        node_ = static_cast<node_item_u*>(node_item_u::create_instance(system_));
        node_->add_ref();
        quest = static_cast<test_quest_item_u*>(test_quest_item_u::create_instance(system_));
        quest->add_ref();
        quest->set_node(0, node_);
        // A game whose mission manager holds the truck.
        game_ = static_cast<game_ctrl_u*>(game_ctrl_u::create_instance(system_));
        game_->add_ref();
        set_current_controller(game_);
        auto* missions = static_cast<mission_manager_u*>(mission_manager_u::create_instance(system_));
        game_->mission_manager = missions;
        missions->truck = &player;
        // Notes left by an earlier test or by the setup are dropped, since the journal is not a
        // member of the fixture.
        test_mission_dialog_t::take_journal();
    }
    void TearDown() override
    {
        // The window goes first and the UI runs on for a moment, because a handler is only gone
        // after a later frame and holds a pointer to the quest item until then.
        mission_item_u::close_window();
        run(0.1);
        unit_base_t::release_owned(game_);
        set_current_controller(nullptr);
        for (chat_data_u* step : steps_) {
            // Steps can point at one another, even in a circle, so the links are cut before each
            // step is destroyed and released.
            step->positive_nexts.clear();
            step->negative_nexts.clear();
            step->destroy();
            unit_base_t::release_link(step);
        }
        quest->destroy();
        unit_base_t::release_link(quest);
        node_->destroy();
        unit_base_t::release_link(node_);
        // The destroyed units are cleared away while their system still exists; only then can it
        // be deleted and the former default restored.
        unit_system_t::clean_garbage();
        delete system_;
        if (previous_) previous_->set_default();
        ui_harness::TearDown();
    }
    chat_data_u* step(int32_t type)
    {
        auto* chat = static_cast<chat_data_u*>(chat_data_u::create_instance(system_));
        // This reference is the fixture's own and keeps the step alive while the quest item moves
        // on to others; TearDown releases it.
        chat->add_ref();
        chat->message_type = type;
        steps_.push_back(chat);
        return chat;
    }
    // The handler of the open conversation window, or null.
    static test_mission_dialog_t* dialog()
    {
        c_item_t* window = mission_item_u::get_window();
        if (!window) return nullptr;
        c_item_t* handler = as<ui_window_t>(window)->get_handler();
        // The cast yields null if the handler is some other class, so callers have to check the
        // result before using it.
        return handler ? dynamic_cast<test_mission_dialog_t*>(as<entity_base_t>(handler)) : nullptr;
    }
    static bool is_visible(c_item_t* window)
    {
        return window && ui_wget(MISSION_WINDOW_GROUP, nullptr, true) == window;
    }

    test_quest_item_u* quest = nullptr;
    mission_journal_t journal;
    test_mission_truck_t player{&journal};

private:
    unit_bank_t bank_;
    unit_system_t* system_ = nullptr;
    unit_system_t* previous_ = nullptr;
    node_item_u* node_ = nullptr;
    std::vector<chat_data_u*> steps_;
    game_ctrl_u* game_ = nullptr;
};

TEST_F(mission_window, each_step_type_opens_its_window_with_the_item_and_the_special_look)
{
    struct window_case_t {
        int32_t type;
        const char* name;  // null: no window
        std::vector<std::string> journal;
    };
    // Start, end and plain steps share one window. Timed and overweight steps reuse the question
    // window and differ from a question only by the special look, which is set after the data and
    // before the window is shown.
    const window_case_t cases[] = {
        {CHAT_START, "mission_plain", {"plain data", "plain shown"}},
        {CHAT_END, "mission_plain", {"plain data", "plain shown"}},
        {CHAT_PLAIN, "mission_plain", {"plain data", "plain shown"}},
        {CHAT_QUESTION, "mission_question", {"question data", "question special 0", "question shown"}},
        {CHAT_MSELECT, "mission_select", {"select data", "select shown"}},
        {CHAT_TIMED, "mission_question", {"question data", "question special 1", "question shown"}},
        {CHAT_OVERWEIGHT, "mission_question", {"question data", "question special 1", "question shown"}},
        {7, nullptr, {}},
    };
    for (const window_case_t& c : cases) {
        SCOPED_TRACE(c.type);
        mission_item_u::close_window();
        // The closed window's last notes only arrive when the UI runs, so it runs before the
        // journal is emptied; otherwise they would turn up in the next case.
        run(0.05);
        test_mission_dialog_t::take_journal();
        quest->chat.set(step(c.type));
        quest->in_chat = false;
        player.parking_brake = false;
        quest->show_chat();
        EXPECT_EQ(test_mission_dialog_t::take_journal(), c.journal);
        EXPECT_TRUE(quest->in_chat);
        EXPECT_TRUE(player.parking_brake);
        c_item_t* window = mission_item_u::get_window();
        // An unknown type opens nothing, but by now in_chat and the parking brake have been
        // checked and are set all the same.
        if (!c.name) {
            EXPECT_EQ(window, nullptr);
            continue;
        }
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(ui_wget(MISSION_WINDOW_GROUP, c.name, true), window);
        // The low byte of the window's flags holds its layer, so the other flags are masked off
        // before the comparison.
        EXPECT_EQ(as<ui_window_t>(window)->flags & 0xFF, MISSION_WINDOW_LAYER) << "modal and topmost";
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->item, quest);
    }
}

TEST_F(mission_window, the_window_before_goes_first_and_answers_close_theirs)
{
    chat_data_u* question = step(CHAT_QUESTION);
    chat_data_u* plain = step(CHAT_PLAIN);
    chat_data_u* end = step(CHAT_END);
    question->positive_nexts.append(plain);
    plain->positive_nexts.append(end);

    quest->chat.set(plain);
    quest->show_chat();
    c_item_t* first = mission_item_u::get_window();
    quest->chat.set(question);
    // Nothing is closed by hand here: show_chat itself hides the first window before it fills the
    // second. The old handler is gone only once the UI has run, which is why "plain gone" comes
    // last.
    quest->show_chat();
    run(0.05);
    EXPECT_EQ(test_mission_dialog_t::take_journal(),
              (std::vector<std::string>{"plain data", "plain shown", "plain hidden", "question data",
                                        "question special 0", "question shown", "plain gone"}));
    EXPECT_NE(mission_item_u::get_window(), first);
    EXPECT_EQ(ui_wget(MISSION_WINDOW_GROUP, "mission_plain", false), nullptr) << "the first window is removed";

    // The positive answer closes the question, then the plain step opens; its hide on the
    // way cleared in_chat, the new step set it again.
    quest->on_positive_answer();
    run(0.05);
    EXPECT_EQ(test_mission_dialog_t::take_journal(),
              (std::vector<std::string>{"question hidden", "plain data", "plain shown", "question gone"}));
    EXPECT_TRUE(quest->in_chat);
    // The first answer moves from the plain step to the end step, the second is given on the end
    // step, which has no next one, and starts the mission.
    quest->on_positive_answer();
    quest->on_positive_answer();  // the end step: the conversation ends
    run(0.05);
    EXPECT_EQ(quest->missions_started, 1);
    EXPECT_EQ(mission_item_u::get_window(), nullptr);
    EXPECT_FALSE(quest->in_chat);
    EXPECT_TRUE(player.hud_visible);
    // No name is given, so this finds no window at all left in the group, neither the last one nor
    // one from an earlier step.
    EXPECT_EQ(ui_wget(MISSION_WINDOW_GROUP, nullptr, false), nullptr);
}

}  // namespace
}  // namespace zelvo
