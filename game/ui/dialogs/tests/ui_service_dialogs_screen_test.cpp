// The statistics window and the delay services' window of the sample data as the "gl"
// driver draws them.
#include <gtest/gtest.h>

#include "game/engine_api.h"
#include "game/lang_pack.h"
#include "game/ui/dialogs/tests/career_truck.h"
#include "game/ui/dialogs/tests/mission_dialog_fixture.h"
#include "game/world/points/services_item.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/ui/ui_api.h"

namespace zelvo {
namespace {

// Prepares both windows for pictures on the screenshot harness. The truck supplies the statistics
// and the language pack supplies the texts. As with other shared state, the replaced sound entries
// are saved first and put back in TearDown, which undoes the set-up only if it ran to its end.
class service_dialogs_screen : public mission_dialog_base<ui_screen_harness> {
protected:
    void SetUp() override
    {
        mission_dialog_base<ui_screen_harness>::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // Registration comes first, because the truck and the points are created from these
        // classes.
        for (auto reg : {&services_item_u::register_class, &game_actor_u::register_class,
                         &career_test_truck_u::register_class})
            ASSERT_TRUE(reg(bank_));
        truck = static_cast<career_test_truck_u*>(career_test_truck_u::create_instance(system_));
        game->game_actor = truck;
        // The HUD hides itself while a point's window is open; these pictures are the windows'.
        truck->set_hud_visible(false);
        ASSERT_TRUE(lang_pack_load("en"));
        lcl_api_request();
        lcl_callback(lang_pack_translate);
        // No sounds and no sound tags: the pictures only.
        saved_oneshot_ = engine_api_table._snd_create_oneshot;
        // A null sound is an answer the delay dialog accepts; it goes on with its wait.
        engine_api_table._snd_create_oneshot = [](const string&, unsigned, int) -> sound_u* { return nullptr; };
        saved_tag_ = engine_api_table.snd_set_current_tag;
        engine_api_table.snd_set_current_tag = [](int) {};
        is_set_up_ = true;
    }
    void TearDown() override
    {
        if (is_set_up_) {
            // The point's window goes before the sound entries and the texts it uses are put back
            // or released.
            services_item_u::close_window();
            run(0.1);
            engine_api_table._snd_create_oneshot = saved_oneshot_;
            engine_api_table.snd_set_current_tag = saved_tag_;
            // The callback is cleared before the pack it reads from is released.
            lcl_callback(nullptr);
            lcl_api_release();
            lang_pack_release();
        }
        mission_dialog_base<ui_screen_harness>::TearDown();
    }

    career_test_truck_u* truck = nullptr;

private:
    decltype(engine_api_table._snd_create_oneshot) saved_oneshot_ = nullptr;
    void (*saved_tag_)(int) = nullptr;
    bool is_set_up_ = false;
};

// Fills the truck's totals with fixed values before the window is shown, so the picture comes out
// the same each time. The sums range from zero for the services to over a million, which shows how
// both ends are written and fit their rows.
TEST_F(service_dialogs_screen, statistics)
{
    truck->total_game_time = 90061.0f;
    truck->hauled_distance = 1234567.0f;
    truck->drive_distance = 2345678.0f;
    truck->trekla_distance = 45000.0f;
    truck->trekla_time = 3725.0f;
    truck->max_trekla_size = 3;
    truck->total_job_income = 1234567.0f;
    truck->total_company_job_income = 56000.0f;
    truck->job_delivered = 42;
    truck->quest_passed = 7;
    truck->max_job_income = 9999.0f;
    truck->min_job_income = 120.0f;
    truck->total_fine_amount = 350.0f;
    truck->total_service_amount = 0.0f;
    truck->call911_count = 2;
    truck->special_offer_income = 2500.0f;
    c_item_t* window = insert("/ui/game_statistics.esc", "statistics", "secretary");
    ASSERT_NE(window, nullptr);
    show(window);
    run(0.5, 0.05);
    expect_screenshot("statistics");
    remove(window);
}

// Opens the window the way the game does, by activating a service point.
TEST_F(service_dialogs_screen, delay_service)
{
    player.money = 1000.0f;
    auto* point = make<services_item_u>();
    point->kind = SERVICE_GAS;
    point->set_node(0, make<node_item_u>());
    ASSERT_TRUE(point->on_activate());
    // Stops halfway through the 3 s of the gas service, so the picture has a half-filled bar and
    // no OK button yet. TearDown closes the window.
    run(1.5, 0.05);
    expect_screenshot("delay_service");
}

}  // namespace
}  // namespace zelvo
