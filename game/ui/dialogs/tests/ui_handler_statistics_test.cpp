// The statistics window of the sample data over a game whose truck is a game_actor_u: the
// time and distance formats, every figure from its attribute, the red fines, the hired
// drivers after a hire in the secretary, a game without a truck, and the ways out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/ui/dialogs/tests/career_truck.h"
#include "game/ui/dialogs/tests/mission_dialog_fixture.h"
#include "game/ui/dialogs/ui_handler_secretary.h"
#include "game/ui/dialogs/ui_handler_statistics.h"
#include "game/ui/components/ui_comp_list.h"
#include "zxcore/strings/mstring.h"
#include "zxshared/console/cvar.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {
namespace {

// Checks the statistics window and its two formatters against a truck whose attributes the tests
// set directly. The fixture makes that truck the game_actor, registers the game variables because
// distances follow g_mph, and inserts the window without showing it. The window fills its views
// when it is shown, so a test sets attributes, shows, steps and then reads, and has to hide and
// show again to see later values. Two tests also insert the secretary, for the way back and for a
// hire. TearDown() undoes the hires before it clears the drivers.
class statistics : public mission_dialog_test {
protected:
    void SetUp() override
    {
        mission_dialog_test::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // The base class is registered ahead of the truck class that builds on it.
        ASSERT_TRUE(game_actor_u::register_class(bank_));
        ASSERT_TRUE(career_test_truck_u::register_class(bank_));
        truck = static_cast<career_test_truck_u*>(career_test_truck_u::create_instance(system_));
        game->game_actor = truck;
        game_register_variables();
        // Has to follow game_register_variables(), since set_mph() uses the variable it looks up
        // without a check. It makes every test start in kilometres.
        set_mph("0");
        game_process_->insert_pointers();
        window_ = insert("/ui/game_statistics.esc", "statistics", "secretary");
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override
    {
        if (window_) {
            // The test without a truck sets this pointer to null.
            if (truck) truck->fire_all();
            remove(window_);
            ui_premove(0);
            ui_premove(1);
            game->drivers.clear();
            // Takes back what game_register_variables() registered, so that the next test can
            // register again.
            for (cvar_t* v : game_variables) engine_api_table.cvar_unregister_variable(v);
        }
        mission_dialog_test::TearDown();
    }
    static void set_mph(const char* value) { engine_api_table.cvar_get("g_mph")->set(value); }
    std::string figure(int id) const { return member(view(window_, id), "value"); }
    bool is_open() const { return ui_wget("secretary", "statistics", true) != nullptr; }
    void reopen()
    {
        // The figures are filled on showing, so a visible window is hidden first, with a step of
        // its own before it is shown again.
        ui_whide(window_);
        step(0.0);
        show(window_);
        step(0.0);
    }

    career_test_truck_u* truck = nullptr;
    c_item_t* window_ = nullptr;
};

TEST_F(statistics, durations_read_days_hours_minutes_and_seconds)
{
    // 3725 is 3600 + 2 * 60 + 5, which reads 1 : 02 : 05: minutes and seconds have two digits,
    // hours do not. 90061 is 86400 + 3600 + 60 + 1, so the day part appears only from a full day
    // on. 172801 shows that zero hours are still written after the days.
    const std::pair<float, const char*> cases[] = {
        {59.0f, "0 : 00 : 59"},
        {3725.0f, "1 : 02 : 05"},
        {90061.0f, "1@@ui_day_symbol@@  1 : 01 : 01"},
        {172801.0f, "2@@ui_day_symbol@@  0 : 00 : 01"},
    };
    for (const auto& [seconds, expected] : cases) {
        string_dyn_t out;
        // A null prefix adds nothing in front.
        format_duration(&out, nullptr, seconds);
        EXPECT_STREQ(out.c_str(), expected) << seconds;
    }
    string_dyn_t prefixed;
    format_duration(&prefixed, "Time: ", 61.0f);
    EXPECT_STREQ(prefixed.c_str(), "Time: 0 : 01 : 01");
}

TEST_F(statistics, distances_are_whole_kilometres_or_miles_by_the_speed_unit)
{
    struct distance_case_t {
        const char* mph;
        float metres;
        const char* expected;
    };
    // Parts of a unit are dropped, not rounded: 1500 metres are 1 km and 999 are 0. A mile is
    // reached between 1609 and 1610 metres. The value "2" gives miles just as "1" does.
    const distance_case_t cases[] = {
        {"0", 999.0f, "0 @@ui_km@@"},          {"0", 1500.0f, "1 @@ui_km@@"},
        {"0", 1234567.0f, "1.234 @@ui_km@@"},  {"1", 1609.0f, "0 @@ui_mil@@"},
        {"1", 1610.0f, "1 @@ui_mil@@"},        {"2", 16100.0f, "10 @@ui_mil@@"},
    };
    for (const distance_case_t& c : cases) {
        set_mph(c.mph);
        string_dyn_t out;
        format_distance(&out, c.metres);
        EXPECT_STREQ(out.c_str(), c.expected) << c.mph << " " << c.metres;
    }
}

TEST_F(statistics, every_figure_comes_from_its_attribute_each_time_the_window_shows)
{
    truck->total_game_time = 90061.0f;
    truck->hauled_distance = 1500.0f;
    truck->drive_distance = 1234567.0f;
    truck->trekla_distance = 999.0f;
    truck->trekla_time = 3725.0f;
    truck->max_trekla_size = 3;
    truck->total_job_income = 1234567.0f;
    truck->total_company_job_income = 5000.0f;
    truck->job_delivered = 42;
    truck->quest_passed = 7;
    // Just below 10000, to tell dropping the fraction from rounding: the figure is $9.999.
    truck->max_job_income = 9999.99f;
    truck->min_job_income = 100.0f;
    // A fine above 0 is written in red as $12, while the service amount of 0 next to it stays a
    // plain $0.
    truck->total_fine_amount = 12.5f;
    truck->total_service_amount = 0.0f;
    truck->call911_count = 2;
    truck->special_offer_income = 250.0f;
    show(window_);
    step(0.0);
    // Figures are in the views with even ids; the odd id looked at in a later test, 101, holds a
    // caption. View 116 counts the hired drivers, and nobody is hired here.
    const std::pair<int, std::string> figures[] = {
        {100, "1@@ui_day_symbol@@  1 : 01 : 01"}, {102, "1 @@ui_km@@"}, {104, "1.234 @@ui_km@@"},
        {106, "0 @@ui_km@@"}, {108, "1 : 02 : 05"}, {110, "3"}, {112, "$1.234.567"}, {114, "$5.000"},
        {116, "0"}, {118, "42"}, {120, "7"}, {122, "$9.999"}, {124, "$100"},
        {126, "<color value=FF0000FF>$12"}, {128, "$0"}, {130, "2"}, {132, "$250"},
    };
    for (const auto& [id, expected] : figures) EXPECT_EQ(figure(id), expected) << "view " << id;

    // The figures of the moment the window is shown: the red goes with the amount.
    truck->total_fine_amount = 0.0f;
    // The colour is decided on the amount before its fraction is dropped, so half a unit reads $0
    // and is still red.
    truck->total_service_amount = 0.5f;
    truck->call911_count = 3;
    reopen();
    EXPECT_EQ(figure(126), "$0");
    EXPECT_EQ(figure(128), "<color value=FF0000FF>$0") << "any cost above 0 is red";
    EXPECT_EQ(figure(130), "3");
}

TEST_F(statistics, without_the_players_truck_the_window_keeps_its_texts)
{
    // The window finds the truck through game_actor; the fixture's own pointer is cleared too, so
    // that TearDown() does not use it.
    game->game_actor = nullptr;
    truck = nullptr;
    show(window_);
    step(0.0);
    // Covers the 17 figures from 100 to 132. The dash is the text they have before anything fills
    // them.
    for (int id = 100; id <= 132; id += 2) EXPECT_EQ(figure(id), "-") << "view " << id;
    EXPECT_EQ(figure(101), "@@ui_stat_game_time@@");
}

TEST_F(statistics, escape_hides_it_and_back_returns_to_the_secretary)
{
    // Inserted but not shown, so whether it is visible later tells Escape from the back button:
    // Escape leaves it hidden, back shows it.
    c_item_t* office = insert("/ui/mission/secretary.esc", "secretary", "menu");
    ASSERT_NE(office, nullptr);
    show(window_);
    step(0.0);
    key(UI_KEY_ESCAPE, true);
    step(0.0);
    key(UI_KEY_ESCAPE, false);
    step(0.0);
    EXPECT_FALSE(is_open());
    EXPECT_EQ(ui_wget("menu", "secretary", true), nullptr) << "Escape shows no other window";

    show(window_);
    step(0.0);
    ui_view_t* back = as<ui_view_t>(view(window_, UI_STATISTICS_BACK_BUTTON));
    ASSERT_NE(back, nullptr);
    // Aims at the middle of the button, and the pointer gets there one step before the press.
    move_pointer(0.5f * (back->coords.left + back->coords.right), 0.5f * (back->coords.top + back->coords.bottom));
    step(0.0);
    pointer_button(0, true);
    step(0.0);
    pointer_button(0, false);
    step(0.0);
    EXPECT_FALSE(is_open());
    EXPECT_NE(ui_wget("menu", "secretary", true), nullptr);
    // The fixture does not know this window, so the test has to remove it.
    remove(office);
}

TEST_F(statistics, the_hired_drivers_follow_the_secretary_at_the_next_showing)
{
    for (const char* name : {"anna", "bert"}) {
        auto* driver = make<driver_data_u>();
        driver->set_name(string((std::string("driver.") + name).c_str()));
        driver->driver_name = name;
        game->drivers.append(driver);
    }
    c_item_t* office = insert("/ui/mission/secretary.esc", "secretary", "menu");
    ASSERT_NE(office, nullptr);
    show(office);
    step(0.0);
    auto* secretary = dynamic_cast<ui_handler_secretary_t*>(
        as<entity_base_t>(as<ui_window_t>(office)->get_handler()));
    ASSERT_NE(secretary, nullptr);
    auto* list = as<ui_comp_list_t>(view(office, UI_MISSION_ANSWER_VIEW));
    ASSERT_NE(list, nullptr);
    // Enter on the row of a data value (the first Enter ends her typing).
    auto choose = [&](uint32_t data) {
        for (unsigned i = 0; i < list->entry_count(); ++i) {
            ui_list_entry_t entry;
            entry.mask = UI_LIST_DATA;
            list->get_item(i, &entry);
            if (entry.data != data) continue;
            // The list wants the index of the row, not its data value.
            list->select_item(static_cast<int>(i), false);
            key(UI_KEY_ENTER, true);
            step(0.0);
            key(UI_KEY_ENTER, false);
            step(0.0);
            return;
        }
        ADD_FAILURE() << "no row " << data;
    };
    // Long enough for the greeting to be typed out, so the Enter in choose() acts on the row
    // instead of ending the typing.
    run(4.0, 0.05);
    choose(UI_SECRETARY_ROW_STATISTICS);
    // Taken from the secretary's handler, as the reads below are about the window that she opened
    // and not the fixture's window_.
    c_item_t* opened = secretary->statistics_window.get();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(member(view(opened, 116), "value"), "0");
    ui_whide(opened);
    step(0.0);

    choose(UI_SECRETARY_ROW_HIRE);
    run(4.0, 0.05);
    // The data value of the first driver row; one hire is enough to turn the figure from 0 to 1.
    choose(UI_SECRETARY_ROW_DRIVER);
    ASSERT_EQ(truck->get_hired_drivers().size(), 1u);
    EXPECT_EQ(member(view(opened, 116), "value"), "0") << "filled when shown, not before";
    // Showing the same window again is what fills it anew, and only now does the hire appear.
    ui_wshow(opened, 0);
    step(0.0);
    EXPECT_EQ(member(view(opened, 116), "value"), "1");
    ui_whide(opened);
    step(0.0);
    remove(office);
}

}  // namespace
}  // namespace zelvo
