// The HUD over the UI harness with the sample "/ui/ghud.esc".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/actors/game_actor.h"
#include "game/actors/hud/game_hud.h"
#include "game/actors/mission_camera.h"
#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/world/environment/environment.h"
#include "host/cvar_registry.h"
#include "game/ui/testing/ui_harness.h"
#include "game/world/items/kdop_item.h"
#include "host/inp_bindings.h"
#include "host/inp_frontend.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/console/cmd_record.h"
#include "zxshared/console/cvar.h"
#include "zxshared/host_api/inp_record.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"

namespace zelvo {
namespace {

// Fixture with an open HUD over the sample windows. Each test gets a new game_hud_t, while the
// game variables are global and have to be put back between tests.
class game_hud : public ui_harness {
protected:
    void SetUp() override
    {
        // The harness comes up first, then the variables that the HUD's reads such as
        // set_speed_unit() look up by name, then the windows.
        ui_harness::SetUp();
        game_register_variables();
        hud.open();
        ASSERT_NE(hud.get_window(), nullptr);
    }
    void TearDown() override
    {
        // The HUD is closed while the harness still runs. Some tests have already closed it, so
        // close() has to bear a second call.
        hud.close();
        // Values set by a test, such as "g_mph" = 1, go back to their defaults before the variable
        // is unregistered, so that the next test does not start with them.
        for (cvar_t* v : game_variables) {
            v->set_default();
            cvar_unregister_variable(v);
        }
        ui_harness::TearDown();
    }
    c_item_t* element(int id) const { return view(hud.get_window(), id); }
    std::string value(int id) const { return member(element(id), "value"); }
    bool shown(int id) const
    {
        // An element that the window lacks counts as hidden here, not as an error.
        ui_view_t* v = as(element(id));
        return v && v->shown;
    }
    void set_var(const char* name, const char* text)
    {
        cvar_t* v = cvar_get(name);
        // This assertion leaves only set_var() on failure; the calling test runs on with its
        // failure recorded.
        ASSERT_NE(v, nullptr) << name;
        v->set(text);
    }
    // The same check as shown(), for a HUD other than the fixture's, such as the truck's own.
    static bool shown_in(game_hud_t* other, int id)
    {
        ui_view_t* v = as(view(other->get_window(), id));
        return v && v->shown;
    }
    // Sets the impulse's flag directly, with no trigger pressed or bound; the following
    // hud.update() is what acts on it.
    static void activate(int impulse) { _inp_get_impulse_code(unsigned(impulse))->is_activated = true; }

    game_hud_t hud;
};

// The name of the first named trigger from code 280 on (a joystick's), shorter than 7.
std::string device_trigger()
{
    for (unsigned code = 280; code < INP_TRIGGER_COUNT; ++code) {
        // Codes may have no trigger or one without a name; both are passed over.
        const inp_trigger_t* t = _inp_get_trigger_code(code);
        if (t && t->name[0] && std::strlen(t->name) < 7) return t->name;
    }
    // No fitting trigger was found. The caller asserts that the name is not empty before it binds
    // anything.
    return "";
}

TEST_F(game_hud, opening_shows_the_hud_with_its_hidden_elements_and_takes_the_map_components)
{
    EXPECT_TRUE(hud.is_visible());
    // These start hidden because each waits for an event: a point in reach, a trailer, the brake,
    // a mission or a message.
    for (int id : {HUD_ACTION_HINT, HUD_ATTACH_HINT, HUD_BRAKE_WARNING, HUD_GAME_PANEL, HUD_MISSION_TIME,
                   HUD_TRAILER_ICON, HUD_MESSAGE})
        EXPECT_FALSE(shown(id)) << id;
    EXPECT_NE(hud.map_view.get(), nullptr);
    EXPECT_NE(hud.map_source.get(), nullptr);
    EXPECT_NE(hud.get_map_window(), nullptr) << "the sample world map";
    EXPECT_NE(hud.get_pause_window(), nullptr) << "the sample pause menu";
    // Opening must log nothing tagged "[hud]", so an element dropped from the sample file would
    // show up here.
    for (const std::string& line : take_log()) EXPECT_EQ(line.find("[hud]"), std::string::npos) << line;
    hud.set_visible(false);
    EXPECT_FALSE(hud.is_visible());
    hud.set_visible(true);
    EXPECT_TRUE(hud.is_visible());
}

TEST_F(game_hud, the_clock_in_12_and_24_hours_redraws_by_hour_and_quarter)
{
    struct row_t {
        bool is_24;
        unsigned minute;
        const char* clock;
        const char* mark;  // null: hidden
    };
    // The quarter is rounded down and the day wraps: 1439 is 23:59 and gives 11 : 45 pm, while
    // 1440 + 61 is 01:01 of the next day and gives 01 : 00. Hour 0 reads as 12 in the 12-hour
    // form.
    const row_t rows[] = {
        {false, 0, "<color value=96714A46>12 : 00", "<color value=96714A46>@@ui_am@@"},
        {false, 765, "<color value=96714A46>12 : 45", "<color value=96714A46>@@ui_pm@@"},
        {false, 1439, "<color value=96714A46>11 : 45", "<color value=96714A46>@@ui_pm@@"},
        {true, 765, "<color value=96714A46>12 : 45", nullptr},
        {true, 1440 + 61, "<color value=96714A46>01 : 00", nullptr},
    };
    for (const row_t& row : rows) {
        set_var("g_clock_24", row.is_24 ? "1" : "0");
        // A changed variable has no effect until it is read again; the read also forces the next
        // set_clock() to draw.
        hud.read_clock_mode();
        hud.set_clock(row.minute);
        EXPECT_EQ(value(HUD_CLOCK), row.clock) << row.minute;
        EXPECT_EQ(shown(HUD_CLOCK_MARK), row.mark != nullptr) << row.minute;
        if (row.mark) {
            EXPECT_EQ(value(HUD_CLOCK_MARK), row.mark) << row.minute;
        }
    }
    // The same quarter of another hour is drawn anew; the same quarter of the same hour is not.
    hud.set_clock(540);
    // Minutes 540 and 600 both lie in quarter 0, so only the hour, 9 against 10, can cause the
    // second redraw.
    EXPECT_EQ(value(HUD_CLOCK), "<color value=96714A46>09 : 00");
    hud.set_clock(600);
    EXPECT_EQ(value(HUD_CLOCK), "<color value=96714A46>10 : 00");
    // A marker text put in behind the HUD's back shows whether it writes: 614 is 10:14, still the
    // quarter drawn for 600, so the marker has to survive.
    set_member(element(HUD_CLOCK), "value", "kept");
    hud.set_clock(614);
    EXPECT_EQ(value(HUD_CLOCK), "kept");
}

TEST_F(game_hud, speed_gear_mission_time_money_and_lamps_are_written_as_text)
{
    set_var("g_mph", "0");
    // The factor and the scale are taken over only by this call, so it follows each change of
    // "g_mph".
    hud.set_speed_unit();
    EXPECT_EQ(value(HUD_SPEED_SCALE), "0.0");
    struct row_t {
        float speed;
        int gear;
        bool highlight;
        const char* digit;
        const char* tens;
        const char* gear_text;
    };
    // Speeds are cut, not rounded: 123.9 gives "12" and "3", and 9.99 gives "9". Below 10 the tens
    // are one blank, which stays without colour markup even when highlighted. Gear 0 is N and -1
    // is R.
    const row_t rows[] = {
        {7.0f, 0, false, "7", " ", "N"},
        {123.9f, -1, false, "3", "12", "R"},
        {88.0f, 5, true, "<color value=FF00FF00>8", "<color value=FF00FF00>8", "5"},
        {9.99f, 1, true, "<color value=FF00FF00>9", " ", "1"},
    };
    for (const row_t& row : rows) {
        hud.set_vehicle_state(row.speed, 0.0f, 1.0f, 0.0f, 0.0f, row.gear, row.highlight);
        EXPECT_EQ(value(HUD_SPEED_LAST_DIGIT), row.digit) << row.speed;
        EXPECT_EQ(value(HUD_SPEED_TENS), row.tens) << row.speed;
        EXPECT_EQ(value(HUD_GEAR), row.gear_text) << row.speed;
    }
    set_var("g_mph", "1");
    hud.set_speed_unit();
    EXPECT_EQ(value(HUD_SPEED_SCALE), "0.52");
    // 100 km/h x 0.6213712 = 62.137, cut to 62 and split over the two elements.
    hud.set_vehicle_state(100.0f, 0.0f, 1.0f, 0.0f, 0.0f, 3, false);
    EXPECT_EQ(value(HUD_SPEED_TENS) + value(HUD_SPEED_LAST_DIGIT), "62") << "miles an hour";

    // 3725.9 s is cut to 3725 = 62 x 60 + 5; the minutes run past 59 because there is no hour
    // field.
    hud.set_mission_time(3725.9f);
    EXPECT_EQ(value(HUD_MISSION_TIME), "62 : 05");
    // Negative time is held at zero, so no minus sign reaches the display.
    hud.set_mission_time(-75.0f);
    EXPECT_EQ(value(HUD_MISSION_TIME), "00 : 00") << "a time run out";
    hud.set_money(12345.0f);
    // A dot separates the thousands.
    EXPECT_EQ(value(HUD_MONEY), "12.345");

    // The lamp's value is a material name, a bar and the ARGB colour in lower-case hex. The second
    // argument matters only while the light is on: true takes the low-beam colour, false the
    // high-beam one.
    hud.set_light_lamp(true, true);
    EXPECT_EQ(value(HUD_LIGHTS_LAMP), "hud_lights|ff33ff33");
    hud.set_light_lamp(true, false);
    EXPECT_EQ(value(HUD_LIGHTS_LAMP), "hud_lights|ffface94");
    hud.set_light_lamp(false, false);
    EXPECT_EQ(value(HUD_LIGHTS_LAMP), "hud_lights|ffbba94b");
    hud.set_brake_lamp(true);
    EXPECT_EQ(value(HUD_BRAKE_LAMP), "hud_brakes|ff635be2");
    // The brake lamp also sets the flag behind the blinking warning, which the motor brake has no
    // part in.
    EXPECT_TRUE(hud.brake_warning);
    hud.set_brake_lamp(false);
    EXPECT_EQ(value(HUD_BRAKE_LAMP), "hud_brakes|ffbba94b");
    EXPECT_FALSE(shown(HUD_BRAKE_WARNING));
    hud.set_motor_brake_lamp(true);
    EXPECT_EQ(value(HUD_MOTOR_BRAKE_LAMP), "hud_motor|ff635be2");
}

TEST_F(game_hud, a_bar_keeps_its_left_edge_and_is_written_only_when_its_width_changes)
{
    ui_view_t* bar = as(element(HUD_DAMAGE_BAR));
    ASSERT_NE(bar, nullptr);
    // The left edge is taken from the window file, so the checks hold wherever the sample places
    // the bar.
    const float left = bar->coords.left;
    hud.set_bar(HUD_DAMAGE_BAR, HUD_BAR_LENGTH, 0.5f);
    EXPECT_FLOAT_EQ(bar->coords.left, left);
    // Half of the full length 92 is 46.
    EXPECT_FLOAT_EQ(bar->coords.right, left + 46.0f);
    // The view counts the writes to its coordinates; from zero, a repeated call with the same
    // width must leave it there.
    bar->coords_changes = 0;
    hud.set_bar(HUD_DAMAGE_BAR, HUD_BAR_LENGTH, 0.5f);
    EXPECT_EQ(bar->coords_changes, 0) << "the same width is not written";
    // Damage 0.25 x 92 = 23. The offence total runs to 100, so 50 gives half of 92 = 46, and fuel
    // has its own full length: 0.5 x 82 = 41.
    hud.set_vehicle_state(0.0f, 0.0f, 0.5f, 0.25f, 50.0f, 0, false);
    EXPECT_FLOAT_EQ(bar->coords.right, left + 23.0f);
    EXPECT_FLOAT_EQ(as(element(HUD_OFFENCE_BAR))->coords.right - as(element(HUD_OFFENCE_BAR))->coords.left, 46.0f);
    EXPECT_FLOAT_EQ(as(element(HUD_FUEL_BAR))->coords.right - as(element(HUD_FUEL_BAR))->coords.left, 41.0f);
    hud.set_trailer_damage(1.0f);
    EXPECT_FLOAT_EQ(as(element(HUD_TRAILER_DAMAGE_BAR))->coords.right - as(element(HUD_TRAILER_DAMAGE_BAR))->coords.left,
                    92.0f);
}

TEST_F(game_hud, a_message_fades_in_over_its_first_quarter_and_out_over_its_last)
{
    // With 8 s in all, each fade takes 2 s: 1 s in gives 0.5, and 0.5 s before the end gives 0.25.
    hud.show_message("Hello", 8.0f);
    EXPECT_TRUE(shown(HUD_MESSAGE));
    EXPECT_EQ(value(HUD_MESSAGE), "Hello");
    EXPECT_FLOAT_EQ(hud.message_opacity, 0.0f) << "drawn once unseen";
    struct row_t {
        float at;
        float opacity;
    };
    float elapsed = 0.0f;
    // The rows depend on their order: message_opacity keeps the value last drawn, so at 4 s,
    // between the fades, 0.75 from the 1.5 s row is expected. At 6.5 s the fade-out gives 1.5 / 2
    // = 0.75 itself.
    for (const row_t& row : {row_t{1.0f, 0.5f}, row_t{1.5f, 0.75f}, row_t{4.0f, 0.75f}, row_t{6.5f, 0.75f},
                             row_t{7.5f, 0.25f}}) {
        // The rows hold times since the message began, but update() takes a step, hence the
        // difference.
        hud.update(row.at - elapsed);
        elapsed = row.at;
        EXPECT_NEAR(hud.message_opacity, row.opacity, 1e-5f) << row.at;
        EXPECT_TRUE(hud.message_active) << row.at;
    }
    // 7.5 + 0.5 reaches exactly 8 s, and the message has to end at that moment, not one frame
    // later.
    hud.update(0.5f);
    EXPECT_FALSE(hud.message_active);
    EXPECT_FALSE(shown(HUD_MESSAGE));
    // A new message restarts the timing.
    hud.show_message("Again", 4.0f);
    // A 4 s message fades in over 1 s, so half a second gives 0.5; time left over from the first
    // message would change this.
    hud.update(0.5f);
    EXPECT_NEAR(hud.message_opacity, 0.5f, 1e-5f);
}

TEST_F(game_hud, the_group_icon_fades_at_0_15_a_second_and_writes_its_alpha_in_two_digits)
{
    // One second moves the alpha from 0 by 0.15 only, although the target is 1. 0.15 x 255 = 38.25
    // is cut to 38, hex 26, and a count of 3 is written as right=4.
    hud.update_group_icon(1.0f, 3, 1.0f);
    EXPECT_NEAR(hud.group_alpha, 0.15f, 1e-6f);
    EXPECT_TRUE(shown(HUD_GROUP_ICON));
    EXPECT_EQ(member(element(HUD_GROUP_ICON), "text"),
              "<color value=26FFFFFF><align hstyle=center><img src=/material/ui/hud/trekla.mat right=4></align>");
    // An alpha that comes out as 10 needs its leading zero, "0A"; with one digit the colour would
    // be a digit short. The target equals the present alpha, so the fade does not move it.
    hud.group_alpha = 10.5f / 255.0f;
    hud.update_group_icon(hud.group_alpha, 3, 0.1f);
    EXPECT_EQ(member(element(HUD_GROUP_ICON), "text").substr(0, 22), "<color value=0AFFFFFF>");
    // The step of 0.15 is larger than the 0.041 left, so the alpha must stop at 0 and not go below
    // it.
    hud.update_group_icon(0.0f, 3, 1.0f);
    EXPECT_FLOAT_EQ(hud.group_alpha, 0.0f);
    EXPECT_FALSE(shown(HUD_GROUP_ICON));
    // Hiding the icon resets the remembered count, so that the markup is built again when the icon
    // returns.
    EXPECT_EQ(hud.group_shown_count, 0);
    hud.update_group_icon(1.0f, 1, 1.0f);
    EXPECT_TRUE(shown(HUD_GROUP_ICON)) << "rebuilt when it comes back";
    // A count of 1 is written as right=2.
    EXPECT_NE(member(element(HUD_GROUP_ICON), "text").find("right=2>"), std::string::npos);
}

TEST_F(game_hud, key_hints_show_the_bound_trigger_by_its_code_and_name)
{
    inp_impulse_t* use = _inp_get_impulse_code(HUD_IMPULSE_USE);
    // The rows keep pointers into this string, so it has to outlive them.
    const std::string device = device_trigger();
    ASSERT_FALSE(device.empty());
    struct row_t {
        std::vector<std::pair<const char*, int>> bound;  // trigger name, binding id
        const char* look;
        const char* text;
    };
    const row_t rows[] = {
        {{{"e", 1}}, "7", "e"},
        {{{"enter", 1}}, "6", "enter"},
        {{{"numenter", 1}}, "6", "???"},
        {{{"mouse1", 1}}, "6", "mouse1"},
        {{{device.c_str(), 1}}, "8", device.c_str()},
        {{{"e", 2}, {"enter", 1}}, "6", "enter"},  // a binding id other than 1: the next trigger
        {{}, "6", "???"},
    };
    // Binding a trigger to null takes it off the impulse, so the search runs out and each row
    // starts with no binding from the row before.
    for (const row_t& row : rows) {
        while (inp_trigger_t* t = _inp_search_trigger_impulse(use, nullptr)) _inp_bind_impulse(t, nullptr, 0);
        for (const auto& [name, id] : row.bound) {
            inp_trigger_t* trigger = _inp_get_trigger_name(name);
            ASSERT_NE(trigger, nullptr) << name;
            _inp_bind_impulse(trigger, use, id);
        }
        hud.show_key_hint(HUD_IMPULSE_USE, HUD_ACTION_HINT);
        EXPECT_EQ(member(element(HUD_ACTION_HINT), "look"), row.look) << row.text;
        EXPECT_EQ(value(HUD_ACTION_HINT), row.text) << row.text;
    }
    while (inp_trigger_t* t = _inp_search_trigger_impulse(use, nullptr)) _inp_bind_impulse(t, nullptr, 0);
}

TEST_F(game_hud, the_hints_and_the_brake_warning_blink_in_opposite_halves_and_use_activates_the_point)
{
    unit_base_t* point = unit_system_t::create_unit(unit_system_t::get_default(), kdop_item_u::unit_descriptor);
    ASSERT_NE(point, nullptr);
    // The test's own reference, besides the one the HUD counts in hint_point, keeps the point
    // alive after the HUD lets go of it.
    point->add_ref();
    hud.show_action_hint(static_cast<kdop_item_u*>(point));
    EXPECT_TRUE(shown(HUD_ACTION_HINT));
    hud.set_brake_lamp(true);
    hud.show_attach_hint(true);
    struct row_t {
        float dt;
        bool first_half;
    };
    // The steps add up to 0.25, 0.75 and 1.25 s; the last is past one full second and so falls
    // into the first half again.
    for (const row_t& row : {row_t{0.25f, true}, row_t{0.5f, false}, row_t{0.5f, true}}) {
        hud.update(row.dt);
        EXPECT_EQ(shown(HUD_ACTION_HINT), row.first_half);
        EXPECT_EQ(shown(HUD_ATTACH_HINT), row.first_half);
        EXPECT_EQ(shown(HUD_BRAKE_WARNING), !row.first_half);
    }
    // The point answers false: the HUD comes back at once.
    activate(HUD_IMPULSE_USE);
    // A step of zero handles the input without moving the blink time.
    hud.update(0.0f);
    EXPECT_TRUE(hud.is_visible());
    hud.hide_action_hint(nullptr);
    EXPECT_EQ(hud.hint_point, point) << "only the hinted point hides its hint";
    hud.hide_action_hint(static_cast<kdop_item_u*>(point));
    EXPECT_EQ(hud.hint_point, nullptr);
    EXPECT_FALSE(shown(HUD_ACTION_HINT));
    // Dropping the hint resets the blink, so the next hint starts at the beginning of its visible
    // half.
    EXPECT_FLOAT_EQ(hud.blink_time, 0.0f);
    unit_base_t::release_owned(point);
}

TEST_F(game_hud, world_map_and_cancel_hide_the_hud_for_their_window_until_the_next_update)
{
    struct row_t {
        int impulse;
        c_item_t* window;
    };
    // Each impulse is paired with the window it has to open; both go through the same cycle.
    for (const row_t& row : {row_t{HUD_IMPULSE_WORLD_MAP, hud.get_map_window()},
                             row_t{HUD_IMPULSE_CANCEL, hud.get_pause_window()}}) {
        ASSERT_NE(row.window, nullptr);
        activate(row.impulse);
        hud.update(0.0f);
        EXPECT_TRUE(hud.menu_opened) << row.impulse;
        EXPECT_FALSE(hud.is_visible()) << row.impulse;
        ui_hold_t window(row.window);
        EXPECT_TRUE(window.view() && window.view()->is_visible()) << row.impulse;
        // Hiding the window ends the menu; the HUD itself comes back only with the update() that
        // follows.
        ui_whide(row.window);
        hud.update(0.0f);
        EXPECT_TRUE(hud.is_visible()) << "shown again after the menu";
        EXPECT_FALSE(hud.menu_opened);
        step();
    }
}

TEST_F(game_hud, the_overlay_moves_for_4_3_and_5_4_screens_and_stays_otherwise)
{
    struct row_t {
        float aspect;
        float x, y;
    };
    // The overlay moves diagonally: what x loses, y gains, as in 16 to 8 against 256 to 264, so x
    // + y stays 272 in all rows.
    for (const row_t& row : {row_t{1.6f, 16.0f, 256.0f}, row_t{1.333f, 8.0f, 264.0f}, row_t{1.25f, 4.0f, 268.0f}}) {
        game_process_->aspect_ratio = row.aspect;
        hud.adjust_to_aspect_ratio();
        ui_view_t* overlay = as(element(HUD_MAP_SOURCE));
        ASSERT_NE(overlay, nullptr);
        EXPECT_FLOAT_EQ(overlay->coords.left, row.x) << row.aspect;
        EXPECT_FLOAT_EQ(overlay->coords.bottom, row.y) << row.aspect;
    }
}

TEST_F(game_hud, an_element_the_hud_file_lacks_is_skipped_and_reported_once)
{
    hud.close();
    take_log();
    // Only the HUD window is put in place, without open(), so the map and pause windows stay
    // absent and the log holds just what the writes below report.
    hud.hud_window.set(insert("/ui/hud_lacking.esc", "hud", "game"));
    ASSERT_NE(hud.get_window(), nullptr);
    // A factor of 1 keeps 7 km/h at "7", whatever unit was read before.
    hud.speed_factor = 1.0f;
    hud.set_money(5.0f);
    hud.set_money(6.0f);
    hud.set_vehicle_state(7.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1, false);
    EXPECT_EQ(value(HUD_SPEED_LAST_DIGIT), "7") << "what is there is written";
    int reports = 0;
    // Two writes to the lacking element 400 may leave one line only, and element 200, which
    // exists, none at all.
    for (const std::string& line : take_log()) {
        if (line.find("no element 400") != std::string::npos) ++reports;
        EXPECT_EQ(line.find("element 200"), std::string::npos) << line;
    }
    EXPECT_EQ(reports, 1);
}

TEST_F(game_hud, a_cut_scene_window_without_its_text_view_is_reported_once)
{
    auto* intro = static_cast<mission_camera_u*>(
        unit_system_t::create_unit(unit_system_t::get_default(), mission_camera_u::unit_descriptor));
    ASSERT_NE(intro, nullptr);
    // Holds the unit for the whole test; release_link() at the end gives this reference back.
    intro->add_ref();
    // The camera's own window is removed before the reference to it is replaced by the one without
    // a text view.
    if (intro->window.get()) ui_wremove(intro->window.get());
    intro->window.set(insert("/ui/hud_lacking.esc", "cut_scene", "camera"));
    take_log();
    intro->text = string("typed");
    intro->type_timer = MISSION_CAMERA_TYPE_STEP;
    // Six steps for the five letters of "typed": the count has to stop at 5, and the view missing
    // at every step may be reported only once.
    for (int i = 0; i < 6; ++i) intro->type(MISSION_CAMERA_TYPE_STEP);
    EXPECT_EQ(intro->shown, 5u);
    int reports = 0;
    for (const std::string& line : take_log())
        if (line.find("has no text view") != std::string::npos) ++reports;
    EXPECT_EQ(reports, 1);
    unit_base_t::release_link(intro);
}

TEST_F(game_hud, the_environments_clock_shows_on_the_trucks_hud)
{
    // The truck brings a HUD of its own, so the fixture's windows are removed first.
    hud.close();
    auto* game = static_cast<game_ctrl_u*>(game_ctrl_u::create_instance(unit_system_t::get_default()));
    // The controller is made current before the truck and the environment are created, since the
    // clock has to find its way from the environment to the truck's HUD.
    game_process_->set_controller(game);
    set_current_controller(game);
    game->game_actor = unit_system_t::create_unit(unit_system_t::get_default(), game_actor_u::unit_descriptor);
    game_actor_u* actor = game->get_game_actor();
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->hud, nullptr);
    set_var("g_clock_24", "1");
    actor->hud->read_clock_mode();
    auto* environment =
        static_cast<environment_u*>(unit_system_t::create_unit(unit_system_t::get_default(), environment_u::unit_descriptor));
    ASSERT_NE(environment, nullptr);
    environment->add_ref();
    // 14 h and 47 min fall into the quarter that begins at 45.
    environment->set_time_hours(14);
    environment->add_minutes(47.0f);
    EXPECT_EQ(member(view(actor->hud->get_window(), HUD_CLOCK), "value"), "<color value=96714A46>14 : 45");
    unit_base_t::release_link(environment);
    // The global pointers to the controller are cleared before the units are collected, so neither
    // is left pointing at a freed one.
    set_current_controller(nullptr);
    game_process_->set_controller(nullptr);
    unit_system_t::clean_garbage();
}

TEST_F(game_hud, a_screenshot_is_taken_without_the_hud_and_shows_a_shown_hud_again)
{
    hud.close();
    auto* game = static_cast<game_ctrl_u*>(game_ctrl_u::create_instance(unit_system_t::get_default()));
    game_process_->set_controller(game);
    set_current_controller(game);
    game->game_actor = unit_system_t::create_unit(unit_system_t::get_default(), game_actor_u::unit_descriptor);
    game_actor_u* actor = game->get_game_actor();
    ASSERT_NE(actor, nullptr);
    game_hud_t* truck_hud = actor->hud;
    ASSERT_NE(truck_hud, nullptr);
    ASSERT_TRUE(truck_hud->is_visible());
    EXPECT_TRUE(shown_in(truck_hud, HUD_GAME_PANEL)) << "a game shows its panel";
    EXPECT_EQ(game->active_camera, actor->actor_camera) << "the truck's camera is current";
    struct row_t {
        bool is_shown_before;
    };
    // The second row guards against a capture that simply shows the HUD afterwards: one that was
    // hidden before must stay hidden.
    for (const row_t& row : {row_t{true}, row_t{false}}) {
        truck_hud->set_visible(row.is_shown_before);
        // The command only hides the HUD and asks for the picture; the capture comes later, at the
        // end of a frame.
        ASSERT_EQ(game_process_->cmd_screenshot(nullptr), CMD_DONE);
        EXPECT_FALSE(truck_hud->is_visible()) << "hidden for the capture";
        step();
        engine_api_table.gfx_try_capture(render_context());  // the frame's end takes the capture
        EXPECT_EQ(truck_hud->is_visible(), row.is_shown_before) << "as it was once the capture is taken";
    }
    set_current_controller(nullptr);
    game_process_->set_controller(nullptr);
    unit_system_t::clean_garbage();
}

}  // namespace
}  // namespace zelvo

namespace zelvo {
namespace {

// The HUD as the "gl" driver draws it.
class game_hud_screen : public ui_screen_harness {
protected:
    // No HUD is opened here; the test creates its own after it has set the variables.
    void SetUp() override
    {
        ui_screen_harness::SetUp();
        game_register_variables();
    }
    void TearDown() override
    {
        // Puts the variables back as the other fixture does, as they are shared by both.
        for (cvar_t* v : game_variables) {
            v->set_default();
            cvar_unregister_variable(v);
        }
        ui_screen_harness::TearDown();
    }
};

TEST_F(game_hud_screen, a_drive_at_88_kmh_in_fifth_with_money_the_clock_and_a_message_matches_its_reference)
{
    // Both variables are set before open(), because the test itself calls neither set_speed_unit()
    // nor read_clock_mode() afterwards.
    cvar_get("g_mph")->set("0");
    cvar_get("g_clock_24")->set("1");
    game_hud_t hud;
    hud.open();
    ASSERT_NE(hud.get_window(), nullptr);
    // The bars come out at 0.75 x 82 = 61.5 for fuel, 0.2 x 92 = 18.4 for damage and 10 / 100 x 92
    // = 9.2 for the offence total.
    hud.set_vehicle_state(88.0f, 900.0f, 0.75f, 0.2f, 10.0f, 5, false);
    hud.set_money(12345.0f);
    hud.set_clock(14 * 60 + 45);
    hud.set_light_lamp(true, true);
    hud.set_brake_lamp(false);
    hud.set_motor_brake_lamp(false);
    hud.show_message("Deliver the cargo", 8.0f);
    run(0.1);
    hud.update(4.0f);  // the message fully shown
    run(0.1);
    expect_screenshot("hud_drive");
    // Closed while the driver still runs, with one more run after the windows are gone.
    hud.close();
    run(0.1);
}

}  // namespace
}  // namespace zelvo
