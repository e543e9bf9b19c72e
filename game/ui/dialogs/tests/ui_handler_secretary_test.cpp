// The secretary of the sample data over a truck stand-in: the greeting, the pages and their
// rows, the emergency call, hiring and firing, and the ways back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/world_data_units.h"
#include "game/ui/components/ui_comp_list.h"
#include "game/ui/dialogs/secretary_truck_link.h"
#include "game/ui/dialogs/tests/mission_dialog_fixture.h"
#include "game/ui/dialogs/ui_handler_secretary.h"
#include "zxcore/runtime/random.h"
#include "zxcore/units/unit_declare.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// The player's truck as the secretary sees it; the calls are counted.
class secretary_test_truck_u : public unit_t, public secretary_truck_t {
    ZX_UNIT(secretary_test_truck_u, unit_t);

    float get_points() const override { return points; }
    float get_service_cost() const override { return cost; }
    void call_911() override { ++calls; }
    const std::vector<driver_data_u*>& get_hired_drivers() const override { return hired; }
    // Appends without looking for duplicates, so the list keeps the order of hiring that the tests
    // compare.
    void hire_driver(driver_data_u* driver) override { hired.push_back(driver); }
    void fire_driver(driver_data_u* driver) override
    {
        // The driver has to be in the list, because erase() needs an iterator to an element. The
        // drivers after it move up and keep their order.
        hired.erase(std::find(hired.begin(), hired.end(), driver));
    }

    // Splits the drivers of SetUp(): 80 lies above it, 50 equals it, 10 and 0 lie below, so both
    // sides and the limit itself are covered.
    float points = 50.0f;
    // Has thousands and a fraction, so the price text shows both the grouping dot and the dropped
    // half: $2.100.
    float cost = 2100.5f;
    int calls = 0;
    std::vector<driver_data_u*> hired;
};

ZX_UNIT_DEFINE(secretary_test_truck_u);

// Compares the key with each entry and returns nullptr for one that is not in the table. The call
// question holds $money$ twice, so a replacement of only the first would be noticed.
const char* translate(const char* key)
{
    static const char* const texts[][2] = {
        {"ui_secretary1", "Hello one"},       {"ui_secretary2", "Hello two"},
        {"ui_secretary3", "Hello three"},     {"ui_want_call_911", "Call for $money$? ($money$)"},
        {"ui_driver_hired", "Hired $driver$"}, {"ui_driver_fired", "Fired $driver$"},
        {"ui_no_driver_hire", "Nobody"},       {"ui_select_driver_hire", "Pick a driver"},
        {"ui_hired_drivers", "Yours"},         {"ui_select_driver_fire", "Whom to fire"},
    };
    for (const auto& text : texts)
        if (!std::strcmp(key, text[0])) return text[1];
    return nullptr;
}

// Written by the hook that SetUp() puts into the engine table; -1 stands for no tag set yet.
int sound_tag = -1;

class secretary : public mission_dialog_test {
protected:
    void SetUp() override
    {
        mission_dialog_test::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(secretary_test_truck_u::register_class(bank_));
        // Paired with lcl_api_release() in TearDown(), which also takes the translate callback out
        // again.
        lcl_api_request();
        lcl_callback(translate);
        truck = static_cast<secretary_test_truck_u*>(secretary_test_truck_u::create_instance(system_));
        game->game_actor = truck;
        // The unit name carries the prefix "driver." and driver_name does not. Rows and messages
        // show the bare name, while a row's text names the unit.
        for (auto [name, points] : {std::pair{"anna", 10.0f}, {"bert", 50.0f}, {"carl", 80.0f}, {"dora", 0.0f}}) {
            auto* driver = make<driver_data_u>();
            driver->set_name(string((std::string("driver.") + name).c_str()));
            driver->driver_name = name;
            driver->game_points = points;
            game->drivers.append(driver);
        }
        // A cargo unit whose name looks like a driver's, for the test that a row's unit is checked
        // for its class and not just found by name.
        other = make<cargo_data_u>();
        other->set_name(string("driver.impostor"));
        // Stands in for the pause menu, so that Escape on the main menu has a window to go back
        // to.
        pause_ = insert("/ui/pause_stub.esc", "pause", "menu");
        office_ = insert("/ui/mission/secretary.esc", "secretary", "menu");
        ASSERT_NE(office_, nullptr);
        ui_hold_t hold(as<ui_window_t>(office_)->get_handler());
        office = dynamic_cast<ui_handler_secretary_t*>(hold.entity());
        ASSERT_NE(office, nullptr);
        // Kept for TearDown(), because the engine table outlives the test.
        saved_tag_ = engine_api_table.snd_set_current_tag;
        engine_api_table.snd_set_current_tag = [](int tag) { sound_tag = tag; };
        game_process_->insert_pointers();
    }
    void TearDown() override
    {
        // When the base SetUp() failed or skipped, office_ is still null and nothing below was set
        // up.
        if (office_) {
            engine_api_table.snd_set_current_tag = saved_tag_;
            remove(office_);
            remove(pause_);
            ui_premove(0);
            ui_premove(1);
            game->drivers.clear();
            lcl_callback(nullptr);
            lcl_api_release();
        }
        mission_dialog_test::TearDown();
    }

    ui_comp_list_t* list() const { return as<ui_comp_list_t>(view(office_, UI_MISSION_ANSWER_VIEW)); }
    std::vector<std::string> rows() const
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < list()->entry_count(); ++i) {
            ui_list_entry_t entry;
            // The mask has to be set before get_item(), as it names the fields to fill. A row
            // comes out as its markup text and data value, such as "bert|50 #1001".
            entry.mask = UI_LIST_PML | UI_LIST_DATA;
            list()->get_item(i, &entry);
            out.push_back(std::string(entry.pml.c_str()) + " #" + std::to_string(entry.data));
        }
        return out;
    }
    std::string words() const { return member(view(office_, UI_MISSION_MESSAGE_VIEW), "value"); }
    std::string look() const { return member(view(office_, UI_MISSION_ANSWER_VIEW), "look"); }
    void open()
    {
        // The fixed seed makes the choice of greeting repeatable. The step of 0.0 shows the window
        // without letting time pass, so the greeting has not been typed yet.
        v_seed(7);
        show(office_);
        step(0.0);
    }
    // Selects the row with that data value and presses Enter on it.
    void choose(uint32_t data)
    {
        // Searches by data value because it is not the index: once Bert is hired, Dora's row is at
        // index 1 but still has 1002.
        for (unsigned i = 0; i < list()->entry_count(); ++i) {
            ui_list_entry_t entry;
            entry.mask = UI_LIST_DATA;
            list()->get_item(i, &entry);
            if (entry.data == data) {
                list()->select_item(static_cast<int>(i), false);
                key(UI_KEY_ENTER, true);
                step(0.0);
                key(UI_KEY_ENTER, false);
                step(0.0);
                // Enter may have refilled the list, so the loop must not go on over the old rows.
                return;
            }
        }
        // Does not stop the test; the expectations after the call still run.
        ADD_FAILURE() << "no row " << data;
    }
    // Enter while the greeting types shows it whole.
    void finish_greeting()
    {
        key(UI_KEY_ENTER, true);
        step(0.0);
        key(UI_KEY_ENTER, false);
        step(0.0);
    }
    void escape()
    {
        key(UI_KEY_ESCAPE, true);
        step(0.0);
        key(UI_KEY_ESCAPE, false);
        step(0.0);
    }
    std::vector<std::string> hired_names() const
    {
        std::vector<std::string> out;
        for (driver_data_u* driver : truck->hired) out.push_back(driver->driver_name.c_str());
        return out;
    }

    secretary_test_truck_u* truck = nullptr;
    cargo_data_u* other = nullptr;
    ui_handler_secretary_t* office = nullptr;

private:
    c_item_t* office_ = nullptr;
    c_item_t* pause_ = nullptr;
    void (*saved_tag_)(int) = nullptr;
};

const std::vector<std::string> MENU_ROWS = {"@@ui_call911@@ #400", "@@ui_statistics@@ #410", "@@ui_hire_driver@@ #420",
                                            "@@ui_fire_driver@@ #430", "@@ui_show_drivers@@ #440"};

TEST_F(secretary, she_greets_with_a_seeded_text_over_the_main_menu)
{
    // Draws with the seed that open() sets again, so this draw foretells hers: a number from 0 to
    // 2 that picks the greeting.
    v_seed(7);
    const unsigned drawn = v_rand_u(3);
    const char* greetings[] = {"Hello one", "Hello two", "Hello three"};
    open();
    // No time has passed, so nothing is typed; the run after this gives the text time to finish.
    EXPECT_EQ(words(), " ");
    run(1.0, 0.05);
    EXPECT_EQ(words(), greetings[drawn]);
    EXPECT_EQ(rows(), MENU_ROWS);
    EXPECT_EQ(look(), "12");
    EXPECT_EQ(list()->selected, 0);
    EXPECT_EQ(office->page, UI_SECRETARY_MENU);
    EXPECT_EQ(office->get_class_name(), std::string("ui.handler.secretary"));
}

TEST_F(secretary, the_emergency_call_asks_its_price_and_resumes_the_game)
{
    open();
    // Without this the Enter sent by choose() would only end the typing of the greeting and select
    // nothing.
    finish_greeting();
    choose(UI_SECRETARY_ROW_CALL);
    EXPECT_EQ(office->page, UI_SECRETARY_CALL);
    EXPECT_EQ(rows(), (std::vector<std::string>{"@@ui_yes@@ #401", "@@ui_no@@ #402"}));
    EXPECT_EQ(look(), "12");
    run(3.0, 0.05);
    // The cost of 2100.5 loses its fraction, gets a dot after the thousands and replaces both
    // placeholders.
    EXPECT_EQ(words(), "Call for $2.100? ($2.100)");

    choose(UI_SECRETARY_ROW_NO);
    EXPECT_EQ(office->page, UI_SECRETARY_MENU);
    EXPECT_EQ(rows(), MENU_ROWS);

    choose(UI_SECRETARY_ROW_CALL);
    // Pauses the game and clears the tag by hand, so that the resumed game and the tag 10 below
    // are known to come from Yes.
    game_process_->set_update_paused(true);
    sound_tag = -1;
    choose(UI_SECRETARY_ROW_YES);
    EXPECT_EQ(truck->calls, 1);
    EXPECT_FALSE(ui_proc_t::has(ui_proc()->visible, office->window_item()));
    EXPECT_EQ(sound_tag, 10);
    EXPECT_FALSE(game_process_->is_update_paused());
    EXPECT_EQ(ui_pindex(), -1);
}

TEST_F(secretary, drivers_are_hired_by_points_listed_and_fired_in_order)
{
    open();
    finish_greeting();
    choose(UI_SECRETARY_ROW_HIRE);
    EXPECT_EQ(office->page, UI_SECRETARY_HIRE);
    EXPECT_EQ(look(), "13");
    // Carl's 80 points are above the player's 50; Bert's equal them.
    EXPECT_EQ(rows(), (std::vector<std::string>{"anna|10 #1000", "bert|50 #1001", "dora|0 #1002"}));
    run(3.0, 0.05);
    EXPECT_EQ(words(), "Pick a driver");

    choose(1001);
    EXPECT_EQ(hired_names(), (std::vector<std::string>{"bert"}));
    // A hired driver's row goes, and the others keep their numbers; 1001 is now a gap.
    EXPECT_EQ(rows(), (std::vector<std::string>{"anna|10 #1000", "dora|0 #1002"}));
    run(3.0, 0.05);
    EXPECT_EQ(words(), "Hired bert");
    choose(1000);
    choose(1002);
    EXPECT_EQ(hired_names(), (std::vector<std::string>{"bert", "anna", "dora"}));

    // A row that names a unit of another class hires nobody.
    ui_list_entry_t impostor;
    impostor.pml.set("impostor|0");
    impostor.text.set("driver.impostor");
    // Anna's row is gone by now, so 1000 is free and choose() can find only this row.
    impostor.data = 1000;
    impostor.mask = UI_LIST_ALL;
    list()->insert_item(impostor, 0);
    choose(1000);
    EXPECT_EQ(hired_names(), (std::vector<std::string>{"bert", "anna", "dora"}));
    // The rows of all three drivers went as they were hired, which leaves the impostor's alone.
    EXPECT_EQ(list()->entry_count(), 1u) << "the row stays";

    escape();
    EXPECT_EQ(office->page, UI_SECRETARY_MENU) << "Escape on a page goes back to the greeting";
    choose(UI_SECRETARY_ROW_HIRE);
    // Three drivers are hired already and Carl has too many points, so the page has nobody to
    // offer.
    EXPECT_TRUE(rows().empty());
    run(3.0, 0.05);
    EXPECT_EQ(words(), "Nobody");

    escape();
    choose(UI_SECRETARY_ROW_DRIVERS);
    EXPECT_EQ(office->page, UI_SECRETARY_HIRED);
    // Hired drivers are listed in the order of hiring and numbered from 1000 again, so Bert, 1001
    // on the hire page, is 1000 here.
    EXPECT_EQ(rows(), (std::vector<std::string>{"bert|50 #1000", "anna|10 #1001", "dora|0 #1002"}));
    run(3.0, 0.05);
    EXPECT_EQ(words(), "Yours");

    escape();
    choose(UI_SECRETARY_ROW_FIRE);
    EXPECT_EQ(office->page, UI_SECRETARY_FIRE);
    // 1001 is Anna on this page, the second one hired.
    choose(1001);
    EXPECT_EQ(hired_names(), (std::vector<std::string>{"bert", "dora"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"bert|50 #1000", "dora|0 #1002"}));
    run(3.0, 0.05);
    EXPECT_EQ(words(), "Fired anna");
}

TEST_F(secretary, escape_on_the_main_menu_goes_back_to_the_pause_menu)
{
    open();
    // Sent while the greeting is still being typed: unlike Enter, Escape is not used up by the
    // typing.
    escape();
    EXPECT_FALSE(ui_proc_t::has(ui_proc()->visible, office->window_item()));
    // The test never shows the pause window itself, so finding it visible means that Escape did.
    EXPECT_NE(ui_wget("menu", "pause", true), nullptr);
}

}  // namespace
}  // namespace zelvo
