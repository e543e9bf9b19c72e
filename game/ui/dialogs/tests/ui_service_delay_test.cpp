// The delay services' window of the sample data, opened by service points over a game with
// a truck, an environment and recorded one-shot sounds: each kind's texts, wait, sound,
// result and clock, the timing of the wait and its bar, the confirmation, the sound holder,
// and a window without a point.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/model/model_classes.h"
#include "game/ui/dialogs/oneshot_sound.h"
#include "game/ui/dialogs/tests/career_truck.h"
#include "game/ui/dialogs/tests/mission_dialog_fixture.h"
#include "game/ui/dialogs/ui_service_dialog.h"
#include "game/world/environment/environment.h"
#include "game/world/environment/rain.h"
#include "game/world/environment/snow.h"
#include "game/world/points/point_window.h"
#include "game/world/points/services_item.h"
#include "soundbase/sound_unit.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {
namespace {

// The one-shots asked of the host, "path flags tag", and the sounds made, each with the
// front end's reference, which the test gives back.
std::vector<std::string> created_sounds;
// Holds one reference to each sound, so the tests can still read its state and count after the
// window has closed.
std::vector<sound_u*> made_sounds;
// Makes the host answer with no sound; TearDown resets it, since it would otherwise carry over
// into the next test.
bool is_sound_refused = false;
// The tags set, in order: the tests expect 20 when a service window opens and 10 when it closes.
std::vector<int> sound_tags;

// Stands in for the engine's one-shot call. The request is written down before the refusal is
// checked, so a test can see that a sound was asked for even when none was made.
sound_u* record_oneshot(const string& name, unsigned flags, int tag)
{
    created_sounds.push_back(std::string(name.c_str()) + " " + std::to_string(flags) + " " + std::to_string(tag));
    if (is_sound_refused) return nullptr;
    auto* sound = static_cast<sound_u*>(sound_u::create_instance(host_api::get_engine_usystem()));
    // Starts from zero so that the bits found later were set by the code under test.
    sound->state = 0;
    sound->add_ref();
    made_sounds.push_back(sound);
    return sound;
}

// Translates one key only; for the others it returns null and the tests see the key between its @@
// marks. The fine stands in the text twice to show that every occurrence is filled in.
const char* translate(const char* key)
{
    return std::strcmp(key, "ui_scales_failed") == 0 ? "Overweight: $fine$ ($fine$)" : nullptr;
}

// The engine's function table is shared by the whole process, so SetUp saves the two entries it
// replaces and TearDown puts them back. The flag is raised only when the replacements are in
// place; a set-up that stopped early is not undone with values that were never saved.
class service_delay : public mission_dialog_test {
protected:
    void SetUp() override
    {
        mission_dialog_test::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(models_register_classes());
        // The classes have to be registered before the instances below are created.
        for (auto reg : {&services_item_u::register_class, &game_actor_u::register_class,
                         &career_test_truck_u::register_class, &environment_u::register_class,
                         &rain_u::register_class, &snow_u::register_class})
            ASSERT_TRUE(reg(bank_));
        truck = static_cast<career_test_truck_u*>(career_test_truck_u::create_instance(system_));
        game->game_actor = truck;
        environment = static_cast<environment_u*>(environment_u::create_instance(system_));
        // Owned by the game, as the game's own environment is.
        environment->set_owned(true);
        environment->add_ref();
        game->environment = environment;
        // Noon is minute 720 of the day, the base from which the clock checks count.
        environment->set_time_hours(12);
        player.money = 1000.0f;
        player.damage = 0.5f;
        saved_oneshot_ = engine_api_table._snd_create_oneshot;
        engine_api_table._snd_create_oneshot = record_oneshot;
        saved_tag_ = engine_api_table.snd_set_current_tag;
        // The table takes a plain function pointer, so the lambda cannot capture and writes to a
        // global list.
        engine_api_table.snd_set_current_tag = [](int tag) { sound_tags.push_back(tag); };
        lcl_api_request();
        lcl_callback(translate);
        game_process_->insert_pointers();
        is_set_up_ = true;
        forget();
    }
    void TearDown() override
    {
        if (is_set_up_) {
            // The window is closed and given some frames to go while the recorders and the
            // translation are still installed.
            services_item_u::close_window();
            run(0.1);
            lcl_callback(nullptr);
            lcl_api_release();
            ui_premove(0);
            ui_premove(1);
            engine_api_table._snd_create_oneshot = saved_oneshot_;
            engine_api_table.snd_set_current_tag = saved_tag_;
            // Gives back the reference taken in record_oneshot, after the window that asked for
            // the sound has gone.
            for (sound_u* sound : made_sounds) unit_base_t::release_link(sound);
            made_sounds.clear();
            is_sound_refused = false;
        }
        mission_dialog_test::TearDown();
    }
    // Clears what has been recorded so far, so that a check sees only what follows.
    void forget()
    {
        created_sounds.clear();
        sound_tags.clear();
        journal.take();
    }
    services_item_u* point_of(uint32_t kind)
    {
        auto* point = make<services_item_u>();
        point->kind = kind;
        point->set_node(0, make<node_item_u>());
        return point;
    }
    // The point's window opened; its handler, or null.
    ui_handler_service_delay_t* open(uint32_t kind)
    {
        services_item_u* point = point_of(kind);
        // An EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
        // function that returns one. Callers check the handler for null themselves.
        EXPECT_TRUE(point->on_activate());
        return delay();
    }
    static ui_handler_service_delay_t* delay()
    {
        // The cast gives null for a handler of another type.
        return dynamic_cast<ui_handler_service_delay_t*>(point_window_handler(services_item_u::get_window()));
    }
    std::string text(int id) const { return member(view(services_item_u::get_window(), id), "value"); }
    static ui_view_t* view_of(int id) { return as<ui_view_t>(view(services_item_u::get_window(), id)); }
    bool is_shown(int id) const { return view_of(id)->shown != 0; }
    uint32_t clock() const { return environment->get_day_minutes(); }
    // Presses and releases a key, each in a frame of zero length, so that a key press does not
    // shorten the wait.
    void press(uint16_t code)
    {
        key(code, true);
        step(0.0);
        key(code, false);
        step(0.0);
    }

    career_test_truck_u* truck = nullptr;
    environment_u* environment = nullptr;

private:
    decltype(engine_api_table._snd_create_oneshot) saved_oneshot_ = nullptr;
    void (*saved_tag_)(int) = nullptr;
    bool is_set_up_ = false;
};

// Takes every kind through one whole service: the texts and the clock when shown, the result when
// the wait is over, and what the truck is asked to do on confirmation.
TEST_F(service_delay, each_kind_shows_its_texts_waits_plays_and_moves_the_clock)
{
    struct kind_case_t {
        const char* name;
        uint32_t kind;
        uint32_t fine;
        bool has_truck;
        const char* title;
        const char* text;
        float seconds;
        const char* sound;  // null: none
        const char* result;
        uint32_t minutes_at_show;
        uint32_t minutes_at_end;
        const char* operation;  // what finish_service asked of the truck; null: nothing
    };
    // The clock moves one minute for each second waited, at the end: gas goes from 720 to 723. The
    // hotel also adds 360 as soon as it is shown, so it stands at 1080 during the wait and at 1104
    // after it. A fine of 10000 is written as 10.000; with no truck there is no fine to read and
    // the result is the good one.
    const kind_case_t cases[] = {
        {"gas", SERVICE_GAS, 0, true, "@@ui_gas_title@@", "@@ui_gas_perform@@", 3, "/sound/ui/fuel.ogg",
         "@@ui_gas_ok@@", 0, 3, "refuel"},
        {"service", SERVICE_REPAIR, 0, true, "@@ui_service_title@@", "@@ui_service_perform@@", 12,
         "/sound/ui/service.ogg", "@@ui_service_ok@@", 0, 12, "repair"},
        {"scales, overweight", SERVICE_SCALES, 10000, true, "@@ui_scales_title@@", "@@ui_scales_perform@@", 6,
         "/sound/ui/scales.ogg", "Overweight: $10.000 ($10.000)", 0, 6, nullptr},
        {"scales, fine", SERVICE_SCALES, 0, true, "@@ui_scales_title@@", "@@ui_scales_perform@@", 6,
         "/sound/ui/scales.ogg", "@@ui_scales_ok@@", 0, 6, nullptr},
        {"scales, no truck", SERVICE_SCALES, 10000, false, "@@ui_scales_title@@", "@@ui_scales_perform@@", 6,
         "/sound/ui/scales.ogg", "@@ui_scales_ok@@", 0, 6, nullptr},
        {"hotel", SERVICE_HOTEL, 0, true, "@@ui_hotel_title@@", "@@ui_hotel_perform@@", 24, "/sound/ui/hotel.ogg",
         "@@ui_hotel_ok@@", 360, 384, "hotel"},
        {"custom check", SERVICE_CUSTOMS, 0, true, "@@ui_custom_title@@", "@@ui_custom_perform@@", 18,
         "/sound/ui/customs.ogg", "@@ui_custom_ok@@", 0, 18, nullptr},
    };
    for (const kind_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        truck->scales_fine = c.fine;
        game->game_actor = c.has_truck ? truck : nullptr;
        // The game has let go of the truck, so the fixture's pointer is dropped with it; a new
        // truck is made at the end of the pass, because the next one writes the fine into it.
        if (!c.has_truck) truck = nullptr;
        // The case before has moved the clock on.
        environment->set_time_hours(12);
        forget();
        ui_handler_service_delay_t* handler = open(c.kind);
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(text(UI_DELAY_TITLE_VIEW), c.title);
        EXPECT_EQ(text(UI_DELAY_TEXT_VIEW), c.text);
        EXPECT_FLOAT_EQ(handler->remaining_time, c.seconds);
        // The rate is the share of the bar filled in a second, for example a third for the 3 s of
        // gas.
        EXPECT_FLOAT_EQ(handler->progress_rate, 1.0f / c.seconds);
        EXPECT_EQ(created_sounds, (std::vector<std::string>{std::string(c.sound) + " 0 -1"}));
        EXPECT_EQ(clock(), 720u + c.minutes_at_show);
        EXPECT_FALSE(is_shown(UI_DELAY_OK_BUTTON));

        run(c.seconds + 0.1, 0.05);
        // The run goes 0.1 s past the end, and the rest is held at exactly zero instead of going
        // negative.
        EXPECT_EQ(handler->remaining_time, 0.0f);
        EXPECT_EQ(text(UI_DELAY_TEXT_VIEW), c.result);
        EXPECT_EQ(clock(), 720u + c.minutes_at_end);
        // Only what the confirmation causes is left for the check below.
        journal.take();
        press(UI_KEY_ENTER);
        EXPECT_EQ(services_item_u::get_window(), nullptr) << "the point closed the window";
        // The HUD comes back first, then the service is applied.
        std::vector<std::string> asked = {"hud 1"};
        if (c.operation) asked.push_back(c.operation);
        // The scales' fine is taken by finish_service from the mission manager's truck (the
        // stand-in, without one); the dialog only shows it.
        EXPECT_EQ(journal.take(), asked);
        run(0.05);
        if (!c.has_truck) {
            truck = static_cast<career_test_truck_u*>(career_test_truck_u::create_instance(system_));
            game->game_actor = truck;
        }
    }
}

// Uses a number past the known kinds. The window is inserted by hand and gets its point before it
// is shown, so the handler knows the kind when it sets up the wait.
TEST_F(service_delay, any_other_kind_waits_a_tenth_of_a_second_without_a_sound)
{
    c_item_t* window = insert(SERVICE_DELAY_FILE, "other", SERVICE_DELAY_GROUP);
    ASSERT_NE(window, nullptr);
    auto* handler = dynamic_cast<ui_handler_service_delay_t*>(point_window_handler(window));
    ASSERT_NE(handler, nullptr);
    handler->set_service_point(point_of(SERVICE_KINDS + 1));
    show(window);
    EXPECT_FLOAT_EQ(handler->remaining_time, UI_DELAY_OTHER_SECONDS);
    EXPECT_TRUE(created_sounds.empty());
    EXPECT_EQ(member(view(window, UI_DELAY_TITLE_VIEW), "value"), "");
    run(0.2);
    EXPECT_EQ(handler->remaining_time, 0.0f);
    EXPECT_EQ(member(view(window, UI_DELAY_TEXT_VIEW), "value"), "");
    // Unlike the known kinds, this one leaves the clock alone.
    EXPECT_EQ(clock(), 720u);
    EXPECT_NE(as<ui_view_t>(view(window, UI_DELAY_OK_BUTTON))->shown, 0);
    remove(window);
}

TEST_F(service_delay, the_gas_station_waits_three_seconds_before_it_can_be_confirmed)
{
    ui_handler_service_delay_t* handler = open(SERVICE_GAS);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(sound_tags, (std::vector<int>{20}));
    EXPECT_EQ(ui_pindex(), 0);
    press(UI_KEY_ESCAPE);
    EXPECT_NE(services_item_u::get_window(), nullptr) << "a service cannot be cancelled";
    // Two of the three seconds leave the bar at 0.666, which is cut to 66 %. The key presses
    // around it add no time.
    run(2.0);
    press(UI_KEY_ENTER);
    press(UI_KEY_PAD_ENTER);
    EXPECT_NE(services_item_u::get_window(), nullptr) << "Enter before the end does nothing";
    EXPECT_FALSE(is_shown(UI_DELAY_OK_BUTTON));
    for (int id : {UI_DELAY_BAR_VIEW, UI_DELAY_FILL_VIEW, UI_DELAY_PERCENT_VIEW}) EXPECT_TRUE(is_shown(id)) << id;
    EXPECT_EQ(text(UI_DELAY_PERCENT_VIEW), "66 %");

    // Brings the total to 3.1 s; the bar and the percentage then give way to the focused OK
    // button.
    run(1.1);
    EXPECT_TRUE(is_shown(UI_DELAY_OK_BUTTON));
    EXPECT_NE(view_of(UI_DELAY_OK_BUTTON)->focused, 0);
    for (int id : {UI_DELAY_BAR_VIEW, UI_DELAY_FILL_VIEW, UI_DELAY_PERCENT_VIEW}) EXPECT_FALSE(is_shown(id)) << id;
    journal.take();
    // Leaves only the tag that closing the window sets.
    sound_tags.clear();
    press(UI_KEY_PAD_ENTER);
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"hud 1", "refuel"}));
    EXPECT_EQ(services_item_u::get_window(), nullptr);
    EXPECT_EQ(sound_tags, (std::vector<int>{10}));
    EXPECT_EQ(ui_pindex(), -1);
}

// The fill keeps its own left edge and takes its full width from the bar's frame, so after 1.5 of
// 3 s its right edge is half a frame width further on.
TEST_F(service_delay, the_bar_grows_from_the_frames_left_edge_and_its_percentage_is_truncated)
{
    ui_handler_service_delay_t* handler = open(SERVICE_GAS);
    ASSERT_NE(handler, nullptr);
    const ui_rect_t bar = view_of(UI_DELAY_BAR_VIEW)->coords;
    const float left = view_of(UI_DELAY_FILL_VIEW)->coords.left;
    step(1.5);
    EXPECT_FLOAT_EQ(view_of(UI_DELAY_FILL_VIEW)->coords.right, left + 0.5f * (bar.right - bar.left));
    EXPECT_EQ(text(UI_DELAY_PERCENT_VIEW), "50 %");
    // Rounding would give 100 % here while the service is still going on.
    handler->set_progress(0.999f);
    EXPECT_EQ(text(UI_DELAY_PERCENT_VIEW), "99 %");

    // One frame longer than the rest of the wait ends it in that frame, the bar full.
    step(5.0);
    EXPECT_EQ(handler->remaining_time, 0.0f);
    EXPECT_FLOAT_EQ(view_of(UI_DELAY_FILL_VIEW)->coords.right, left + (bar.right - bar.left));
    EXPECT_EQ(text(UI_DELAY_PERCENT_VIEW), "100 %");
    EXPECT_EQ(text(UI_DELAY_TEXT_VIEW), "@@ui_gas_ok@@");
    // Only the service's three minutes are added, although the two frames together lasted 6.5 s.
    EXPECT_EQ(clock(), 723u);
}

TEST_F(service_delay, the_sound_is_asked_for_started_or_done_without)
{
    ASSERT_NE(open(SERVICE_GAS), nullptr);
    ASSERT_EQ(made_sounds.size(), 1u);
    // Both bits were set by the dialog, as the sound was made with a state of zero.
    EXPECT_EQ(made_sounds[0]->state, uint32_t(SOUND_REQUESTED | SOUND_CHANGED));
    EXPECT_EQ(made_sounds[0]->get_ref_count(), 1u) << "the dialog keeps no reference";
    // The first service is closed before the next point opens its own window.
    services_item_u::close_window();
    run(0.05);

    is_sound_refused = true;
    forget();
    ui_handler_service_delay_t* handler = open(SERVICE_HOTEL);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(created_sounds, (std::vector<std::string>{"/sound/ui/hotel.ogg 0 -1"}));
    EXPECT_FLOAT_EQ(handler->remaining_time, 24.0f) << "the service goes on without its sound";
}

// Follows the counts: 1 for the front end and 1 for the holder make 2, and a sound that is
// replaced drops back to 1.
TEST_F(service_delay, a_holder_lets_go_of_the_sound_it_held_before)
{
    unit_ref_t<sound_u> holder;
    sound_u* first = create_oneshot_sound(holder, string("/sound/ui/fuel.ogg"), 0, 10);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(holder.get(), first);
    EXPECT_EQ(first->get_ref_count(), 2u) << "the front end's and the holder's";
    sound_u* second = create_oneshot_sound(holder, string("/sound/ui/hotel.ogg"), 0, 10);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->get_ref_count(), 1u) << "the old sound's reference given back";
    EXPECT_EQ(holder.get(), second);
    // A refused request empties the holder as well; it does not keep the sound from before.
    is_sound_refused = true;
    EXPECT_EQ(create_oneshot_sound(holder, string("/sound/ui/scales.ogg"), 0, 10), nullptr);
    EXPECT_EQ(holder.get(), nullptr);
    EXPECT_EQ(second->get_ref_count(), 1u);
    EXPECT_EQ(created_sounds, (std::vector<std::string>{"/sound/ui/fuel.ogg 0 10", "/sound/ui/hotel.ogg 0 10",
                                                        "/sound/ui/scales.ogg 0 10"}));
}

// The wait counts only while the window is visible: a second hidden leaves 18 s, and a second
// shown leaves 17.
TEST_F(service_delay, a_hidden_window_waits_and_a_point_destroyed_meanwhile_is_not_reached)
{
    services_item_u* point = point_of(SERVICE_CUSTOMS);
    ASSERT_TRUE(point->on_activate());
    ui_handler_service_delay_t* handler = delay();
    ASSERT_NE(handler, nullptr);
    ui_whide(services_item_u::get_window());
    run(1.0, 0.1);
    EXPECT_FLOAT_EQ(handler->remaining_time, 18.0f);
    ui_wshow(services_item_u::get_window(), 0);
    run(1.0, 0.1);
    // Ten steps of 0.1 s add up small rounding errors, hence the tolerance.
    EXPECT_NEAR(handler->remaining_time, 17.0f, 1e-3f);

    services_item_u::close_window();
    run(0.1);

    // The point takes its window with it just before the wait ends; the frames until the
    // window is gone neither end the wait nor reach the point.
    services_item_u* gas = point_of(SERVICE_GAS);
    ASSERT_TRUE(gas->on_activate());
    // Leaves 0.05 s of the wait, so a single 0.5 s frame would end it if the handler were still
    // counting.
    run(2.95);
    gas->destroy();
    EXPECT_EQ(services_item_u::get_window(), nullptr);
    run(1.0, 0.5);
    // Neither service reached its end, so the clock has not moved from noon.
    EXPECT_EQ(clock(), 720u);
}

// A window that no point opened has nothing to close it or to apply, so OK can only hide it.
TEST_F(service_delay, without_a_point_ok_only_hides_the_window)
{
    c_item_t* window = insert(SERVICE_DELAY_FILE, "alone", SERVICE_DELAY_GROUP);
    ASSERT_NE(window, nullptr);
    show(window);
    run(0.2);
    ui_view_t* ok = as<ui_view_t>(view(window, UI_DELAY_OK_BUTTON));
    ASSERT_NE(ok->shown, 0);
    // Clicks the middle of the button, with a frame after the move, the press and the release so
    // that each is handled in turn.
    move_pointer(0.5f * (ok->coords.left + ok->coords.right), 0.5f * (ok->coords.top + ok->coords.bottom));
    step(0.0);
    pointer_button(0, true);
    step(0.0);
    pointer_button(0, false);
    step(0.0);
    // With true only a shown window is found; with false a hidden one is found too.
    EXPECT_EQ(ui_wget(SERVICE_DELAY_GROUP, "alone", true), nullptr) << "hidden";
    EXPECT_EQ(ui_wget(SERVICE_DELAY_GROUP, "alone", false), window) << "and still there";
    EXPECT_TRUE(journal.take().empty()) << "no service applied";
    remove(window);
}

}  // namespace
}  // namespace zelvo
