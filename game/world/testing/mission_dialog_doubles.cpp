/*
 * Records what happens to the test dialogs in one journal shared by the whole module. The three
 * concrete classes differ only in the kind that starts their lines, and the base class writes a
 * line for each call and for its own destruction. Call register_classes before a window asks for
 * one of these classes, and take_journal between steps to see only the new lines.
 */
#include "game/world/testing/mission_dialog_doubles.h"

#include "game/game_classes.h"
#include "game/world/points/mission_item.h"
#include "zxshared/entity/entity_reg.h"

namespace zelvo {

namespace {

// Made on first use, so it does not depend on the order in which globals are initialised.
std::vector<std::string>& journal()
{
    static std::vector<std::string> lines;
    return lines;
}

class plain_dialog_t : public test_mission_dialog_t {
public:
    plain_dialog_t() : test_mission_dialog_t("plain") {}
};
class question_dialog_t : public test_mission_dialog_t {
public:
    question_dialog_t() : test_mission_dialog_t("question") {}
};
class select_dialog_t : public test_mission_dialog_t {
public:
    select_dialog_t() : test_mission_dialog_t("select") {}
};

const entity_reg_t plain_class = game_entity_reg_of<plain_dialog_t>("test.handler.mission.plain");
const entity_reg_t question_class = game_entity_reg_of<question_dialog_t>("test.handler.mission.question");
const entity_reg_t select_class = game_entity_reg_of<select_dialog_t>("test.handler.mission.select");

}  // namespace

test_mission_dialog_t::~test_mission_dialog_t()
{
    journal().push_back(note("gone"));
}

void test_mission_dialog_t::set_data(mission_item_u* to)
{
    item = to;
    journal().push_back(note("data"));
}

void test_mission_dialog_t::set_special(bool special)
{
    is_special = special;
    journal().push_back(note(special ? "special 1" : "special 0"));
}

void test_mission_dialog_t::on_wshow()
{
    ui_handler_t::on_wshow();
    journal().push_back(note("shown"));
}

void test_mission_dialog_t::on_whide()
{
    // The item is null if the window is hidden before set_data was called.
    if (item) item->in_chat = false;
    journal().push_back(note("hidden"));
    ui_handler_t::on_whide();
}

std::vector<std::string> test_mission_dialog_t::take_journal()
{
    std::vector<std::string> out;
    // The swap hands over the lines and leaves the journal empty for the next step.
    out.swap(journal());
    return out;
}

void test_mission_dialog_t::register_classes()
{
    entity_register(&plain_class);
    entity_register(&question_class);
    entity_register(&select_class);
}

}  // namespace zelvo
