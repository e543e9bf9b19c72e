// The menu controller over the UI test harness with the sample data: the splash sequence
// frame by frame, the menus and their idle slide, the small logo's fade, and the
// background scene's map, environment, truck data and shadow quad.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/game_proc.h"
#include "game/management/menu_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "game/ui/testing/ui_harness.h"
#include "game/vehicle/vehicle_data.h"
#include "game/world/environment/environment.h"
#include "zxcore/math/quat.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {
namespace {

constexpr uint16_t KEY_ESC = 1;
constexpr uint16_t KEY_ENTER = 28;

// Fixture that keeps one menu controller at a time, current in the harness's game process, and
// drives it by hand with frames of a chosen length.
class menu_ctrl : public ui_harness {
protected:
    void SetUp() override
    {
        ui_harness::SetUp();
        // A fatal failure or a skip in the base SetUp returns only from that function, so it has
        // to be checked here before the harness is used.
        if (HasFatalFailure() || IsSkipped()) return;
        // The default pointer that the menus show and hide.
        ASSERT_NE(ui_pinsert(0, "/menu/pointer.esc"), nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that failed or was skipped, when there may be no game
        // process. The menu is stopped while it is still the controller, then detached and
        // collected, and the UI gets a tenth of a second of frames before the harness goes.
        if (game_process_) {
            ui_premove(0);
            if (menu_) menu_->stop();
            game_process_->set_controller(nullptr);
            unit_system_t::clean_garbage();
            run(0.1);
        }
        ui_harness::TearDown();
    }

    // A menu controller made current and started as "exit" does.
    menu_ctrl_u* start_menu(bool is_first_start, const char* truck_path = MENU_TRUCK_PATH,
                            const char* map_path = MENU_MAP_PATH)
    {
        // An earlier menu is stopped, detached and collected before the next is made, so a test
        // may start several in turn. Pointers from an earlier call must not be used afterwards.
        if (menu_) menu_->stop();
        game_process_->set_controller(nullptr);
        unit_system_t::clean_garbage();
        menu_ = static_cast<menu_ctrl_u*>(menu_ctrl_make(unit_system_t::get_default(), is_first_start));
        if (!menu_) return nullptr;
        // The paths have to be set before start(), because a later start reads the map and the
        // truck within that call.
        menu_->truck_path = truck_path;
        menu_->map_path = map_path;
        game_process_->set_controller(menu_);
        menu_->start();
        return menu_;
    }

    // One frame of dt: the harness's (input, processes, the UI), then the menu's update as
    // the game process runs it.
    void frame(double dt = 1.0 / 60.0)
    {
        step(dt);
        // The menu takes its time step from last_delta, not from the UI clock, so it is set by
        // hand before each update.
        game_process_->last_delta = dt;
        if (menu_) menu_->update();
    }
    void frames(double seconds, double dt)
    {
        // The half frame of slack keeps rounding in the clock from adding a frame: 0.1 s at 1/60
        // gives six frames, and 10 s at 0.125 gives 80.
        const double end = clock() + seconds;
        while (clock() + dt * 0.5 < end) frame(dt);
    }

    // The text of a window's view 100 (the splash and small logo images).
    static std::string image_of(c_item_t* window)
    {
        c_item_t* item = window ? view(window, MENU_SPLASH_VIEW_ID) : nullptr;
        return item ? member(item, "text") : "<none>";
    }
    // The window's bottom-left corner (its coords' first two numbers).
    static std::pair<float, float> corner(c_item_t* window)
    {
        // The start values are far outside any layout, so coords that cannot be parsed never pass
        // for a real corner.
        float x = -1e9f, y = -1e9f, r = 0, t = 0;
        std::sscanf(member(window, "coords").c_str(), "%f %f %f %f", &x, &y, &r, &t);
        return {x, y};
    }
    // Tells whether the window is in the UI's visible list, not whether it is on the screen: menus
    // that have slid away still count as shown. Null counts as not shown.
    static bool is_shown(c_item_t* window) { return window && ui_proc_t::has(ui_proc()->visible, window); }
    // Matches part of a line, so callers need not know what else the logger puts on it.
    bool log_has(const std::vector<std::string>& log, const std::string& text)
    {
        for (const std::string& line : log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    // The latest controller, valid until the next start_menu() or TearDown, since both detach it
    // and then clean the garbage.
    menu_ctrl_u* menu_ = nullptr;
};

using pos_t = std::pair<float, float>;

TEST_F(menu_ctrl, the_splash_fades_each_logo_while_the_world_is_set_up_behind_it)
{
    menu_ctrl_u* menu = start_menu(true);
    ASSERT_NE(menu, nullptr);
    c_item_t* splash = menu->splash_window.get();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(is_shown(splash));
    // The first logo is in place at opacity 0 before any frame has run.
    EXPECT_EQ(image_of(splash), "rating|0");
    EXPECT_FALSE(menu->is_scene_ready);

    // Frames of exact binary lengths; each row: the frame's length, then what holds after it.
    struct row_t {
        double dt;
        int state;
        int index;
        const char* image;  // null: not looked at
    };
    // The lengths add up without rounding, so the rows can sit right on a limit. At exactly 0.5 s
    // a fade-in is still on at full opacity and needs a further frame to reach the hold, while a
    // fade-out of 0.5 s has already moved to the next logo. Half opacity is 127.5, cut to 127,
    // which is 7f.
    const row_t rows[] = {
        {0.25, MENU_SPLASH_FADE_IN, 0, "rating|7f"},   // opacity 2t
        {0.25, MENU_SPLASH_FADE_IN, 0, "rating|ff"},
        {0.125, MENU_SPLASH_HOLD, 0, "rating|ff"},     // 0.625: the hold and index 0's work
        {2.0, MENU_SPLASH_FADE_OUT, 0, nullptr},
        {0.25, MENU_SPLASH_FADE_OUT, 0, "rating|7f"},  // 1 - 2t
        {0.25, MENU_SPLASH_FADE_IN, 1, "pemtaris|0"},  // the next logo at opacity 0
        {0.625, MENU_SPLASH_HOLD, 1, nullptr},
        {2.0, MENU_SPLASH_FADE_OUT, 1, nullptr},
        {0.5, MENU_SPLASH_FADE_IN, 2, "qar|0"},
        {0.25, MENU_SPLASH_FADE_IN, 2, "qar|7f"},
        {0.375, MENU_SPLASH_HOLD, 2, nullptr},         // index 2's work
        {2.0, MENU_SPLASH_FADE_OUT, 2, nullptr},
        {0.5, MENU_SPLASH_FADE_IN, 3, "vek|0"},
        {0.5, MENU_SPLASH_FADE_IN, 3, "vek|ff"},
        {0.125, MENU_SPLASH_HOLD, 3, nullptr},         // index 3's work: the scene
        {2.0, MENU_SPLASH_FADE_OUT, 3, "vek|ff"},      // not faded: t starts at 0.5
        {0.125, MENU_SPLASH_DONE, 4, nullptr},         // the menus replace it
    };
    unsigned n = 0;
    for (const row_t& row : rows) {
        SCOPED_TRACE(n++);
        frame(row.dt);
        EXPECT_EQ(menu->splash_state, row.state);
        EXPECT_EQ(menu->splash_index, row.index);
        // The window is gone once the splash is done, so the image is read only while there is
        // one.
        if (row.image && menu->splash_window.get()) {
            EXPECT_EQ(image_of(menu->splash_window.get()), row.image);
        }
        // Each index's load work runs in the frame its fade-in ends.
        const bool is_index0_done = row.index > 0 || row.state != MENU_SPLASH_FADE_IN;
        EXPECT_EQ(menu->truck_storage != nullptr, is_index0_done);
        // Index 2 must be tested together with the state: logo 1 on hold does not count, logo 2
        // fading in does not either, and logo 2 on hold does. Index 0 above needs no such test
        // because no logo comes before it.
        const bool is_index2_done = row.index > 2 || (row.index == 2 && row.state != MENU_SPLASH_FADE_IN);
        EXPECT_EQ(menu->resource_server != nullptr, is_index2_done);
        const bool is_index3_done = row.index > 3 || (row.index == 3 && row.state != MENU_SPLASH_FADE_IN);
        EXPECT_EQ(menu->is_scene_ready, is_index3_done) << "no scene before index 3";
        EXPECT_EQ(menu->environment != nullptr, is_index3_done);
    }
    EXPECT_EQ(menu->splash_window.get(), nullptr) << "the splash is removed";
    EXPECT_TRUE(is_shown(menu->mouse_menu_window.get()));
    EXPECT_TRUE(is_shown(menu->main_menu_window.get()));
    // The menus are visible to the UI but start off the screen, waiting for input to bring them
    // in.
    EXPECT_EQ(menu->slide_state, MENU_SLIDE_AWAY);
}

TEST_F(menu_ctrl, esc_held_passes_the_whole_splash_in_about_twelve_frames_with_all_its_work)
{
    menu_ctrl_u* menu = start_menu(true);
    ASSERT_NE(menu, nullptr);
    key(KEY_ESC, true);
    unsigned frames = 0;
    // Each logo passes through fade-in, hold and fade-out, so four logos make 12 steps, and the
    // held key lets about one step pass per frame. The limit of 100 ends the loop should the
    // splash never finish.
    while (menu->splash_state != MENU_SPLASH_DONE && frames < 100) {
        frame(1.0 / 60.0);
        ++frames;
    }
    key(KEY_ESC, false);
    frame();
    EXPECT_GE(frames, 11u);
    EXPECT_LE(frames, 14u);
    // Skipping must not skip the loading that is tied to the logos, so the results of index 0, 2
    // and 3 are all checked.
    EXPECT_NE(menu->truck_storage, nullptr);
    EXPECT_NE(menu->resource_server, nullptr);
    EXPECT_TRUE(menu->is_scene_ready);
    EXPECT_NE(menu->small_logo_window.get(), nullptr);
    EXPECT_NE(menu->main_menu_window.get(), nullptr);
}

TEST_F(menu_ctrl, a_later_start_builds_everything_at_once_and_opens_the_menus_off_the_screen)
{
    // Empties the log, so the check at the end sees only the lines of this start.
    take_log();
    menu_ctrl_u* menu = start_menu(false);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->splash_state, MENU_SPLASH_DONE);
    EXPECT_EQ(menu->splash_window.get(), nullptr) << "no splash";
    EXPECT_TRUE(menu->is_scene_ready);
    EXPECT_NE(menu->resource_server, nullptr);
    EXPECT_EQ(menu->segment_pool_capacity, 1022u) << "512 rounded up by the pool's steps";
    EXPECT_EQ(menu->query_budget, MENU_QUERY_BUDGET_MS);
    c_item_t* mouse = menu->mouse_menu_window.get();
    c_item_t* main = menu->main_menu_window.get();
    ASSERT_NE(mouse, nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(member(mouse, "wclass"), "mouse");
    EXPECT_EQ(member(main, "wclass"), "menu");
    EXPECT_EQ(member(view(mouse, MENU_VERSION_VIEW_ID), "text"), "1.02");
    // The mouse menu waits 140 units below its place and the main menu 200 units above. These are
    // also the end points of the idle slide.
    EXPECT_EQ(corner(mouse), pos_t(0, -140));
    EXPECT_EQ(corner(main), pos_t(0, 200));
    EXPECT_EQ(ui_pindex(), -1) << "the pointer hidden";
    EXPECT_EQ(image_of(menu->small_logo_window.get()), "vek|99") << "0.6 x 255 = 153";
    EXPECT_TRUE(is_shown(menu->small_logo_window.get()));
    for (const std::string& line : take_log()) EXPECT_EQ(line.find("[menu]"), std::string::npos) << line;
}

TEST_F(menu_ctrl, the_menus_slide_away_when_idle_and_come_back_on_a_listed_trigger)
{
    menu_ctrl_u* menu = start_menu(false);
    ASSERT_NE(menu, nullptr);
    c_item_t* mouse = menu->mouse_menu_window.get();
    c_item_t* main = menu->main_menu_window.get();
    ASSERT_NE(mouse, nullptr);

    // A listed trigger brings them back in the same frame.
    key(KEY_ENTER, true);
    frame(0.125);
    // The key is released after a single frame, so the idle time counts from that frame on.
    key(KEY_ENTER, false);
    EXPECT_EQ(menu->slide_state, MENU_SLIDE_SHOWN);
    EXPECT_EQ(corner(mouse), pos_t(0, 0));
    EXPECT_EQ(corner(main), pos_t(0, 0));
    EXPECT_EQ(ui_pindex(), 0) << "the pointer shown";

    // Ten seconds without input start the slide, which takes 0.78 s.
    frames(10.0, 0.125);
    EXPECT_EQ(menu->slide_state, MENU_SLIDE_SHOWN) << "exactly ten seconds are not yet idle";
    frame(0.125);
    EXPECT_EQ(menu->slide_state, MENU_SLIDE_SLIDING);
    EXPECT_EQ(ui_pindex(), -1);
    // Half way along the smoothstep.
    menu->slide_time = 0.39f;
    // With a zero step the direct call places the menus for the time set above without moving it
    // on.
    game_process_->last_delta = 0.0;
    menu->update_idle_slide();
    EXPECT_NEAR(corner(mouse).second, -70.0f, 0.01f);
    EXPECT_NEAR(corner(main).second, 100.0f, 0.01f);
    // One second is more than the 0.39 s that are left, so the slide must end exactly on its end
    // points and stay there.
    frames(1.0, 0.125);
    EXPECT_EQ(menu->slide_state, MENU_SLIDE_AWAY);
    EXPECT_EQ(corner(mouse), pos_t(0, -140));
    EXPECT_EQ(corner(main), pos_t(0, 200));

    // Without the idle slide nothing moves, not even on input.
    menu->is_idle_slide_enabled = false;
    key(KEY_ENTER, true);
    frame(0.125);
    key(KEY_ENTER, false);
    EXPECT_EQ(corner(main), pos_t(0, 200));
    menu->is_idle_slide_enabled = true;
    // Esc is a trigger as well as Enter, and it works again as soon as the slide is enabled.
    key(KEY_ESC, true);
    frame(0.125);
    key(KEY_ESC, false);
    EXPECT_EQ(corner(mouse), pos_t(0, 0));
    EXPECT_EQ(corner(main), pos_t(0, 0));
}

TEST_F(menu_ctrl, the_small_logo_follows_the_camera_stages_and_the_menu_shown_flag)
{
    menu_ctrl_u* menu = start_menu(false);
    ASSERT_NE(menu, nullptr);
    c_item_t* logo = menu->small_logo_window.get();
    ASSERT_NE(logo, nullptr);
    // The first stage after the menus opened is skipped: the logo is already at 0.6.
    menu->on_camera_stage(true);
    EXPECT_EQ(menu->logo_fade, MENU_LOGO_STILL);
    // The flag holds for one fade-in only; the next on_camera_stage(true) in this test does start
    // a fade.
    EXPECT_FALSE(menu->is_logo_fade_in_skipped);
    menu->on_camera_stage(false);
    EXPECT_EQ(menu->logo_fade, MENU_LOGO_FADING_OUT);
    frame(0.25);
    // The product is 76.5, cut to 76, which is 4c.
    EXPECT_EQ(image_of(logo), "vek|4c") << "(1 - 0.5) x 0.6 x 255";
    // The fade takes half a second, and 0.25 + 0.375 goes past it. A finished fade-out also hides
    // the window, not just its image.
    frame(0.375);
    EXPECT_FALSE(is_shown(logo)) << "faded out";
    EXPECT_EQ(menu->logo_fade, MENU_LOGO_STILL);
    menu->on_camera_stage(true);
    // The logo is shown again at opacity 0 within the call itself, before any frame, so it cannot
    // flash at its old opacity.
    EXPECT_TRUE(is_shown(logo));
    EXPECT_EQ(image_of(logo), "vek|0");
    frame(0.25);
    EXPECT_EQ(image_of(logo), "vek|4c");
    frame(0.375);
    EXPECT_EQ(image_of(logo), "vek|99") << "faded in to 0.6";
    EXPECT_TRUE(is_shown(logo));
    // While a menu covers the main menu the logo is hidden and the stages do nothing.
    menu->set_menu_visible(false);
    EXPECT_FALSE(is_shown(logo));
    menu->on_camera_stage(false);
    // A stage that arrives while the logo is hidden must not start a fade, or the logo would come
    // back over the covering menu.
    EXPECT_EQ(menu->logo_fade, MENU_LOGO_STILL);
    menu->set_menus_visible(true);
    EXPECT_TRUE(menu->is_menu_shown);
}

TEST_F(menu_ctrl, stop_removes_the_four_windows)
{
    menu_ctrl_u* menu = start_menu(true);
    ASSERT_NE(menu, nullptr);
    key(KEY_ESC, true);
    // Runs the splash to its end with Esc held, so that the windows that follow it exist before
    // the stop. Forty frames leave ample room for the twelve or so steps.
    for (int i = 0; i < 40 && menu->splash_state != MENU_SPLASH_DONE; ++i) frame();
    key(KEY_ESC, false);
    ASSERT_NE(menu->main_menu_window.get(), nullptr);
    // TearDown calls stop() on this same menu again, so a second call has to be harmless.
    menu->stop();
    // The windows are checked after a few UI frames, not straight after the call.
    frames(0.1, 1.0 / 60.0);
    EXPECT_EQ(menu->main_menu_window.get(), nullptr);
    EXPECT_EQ(menu->mouse_menu_window.get(), nullptr);
    EXPECT_EQ(menu->splash_window.get(), nullptr);
    EXPECT_EQ(menu->small_logo_window.get(), nullptr);
    // A lookup by name also finds a window that the menu no longer points to but that was left
    // open in the UI.
    for (const char* name : {"main", "menu", "splash1", "splash2"}) EXPECT_EQ(ui_wget(nullptr, name, false), nullptr) << name;
}

TEST_F(menu_ctrl, the_background_reads_its_map_and_truck_or_goes_on_without_them)
{
    // One row pairs a map with a truck file and names the single error expected. Only one of the
    // two is bad in a row, so the other must still load without complaint.
    struct case_t {
        const char* map;
        const char* truck;
        const char* error;  // null: none of the background's errors
        bool has_truck_data;
    };
    const case_t cases[] = {
        {MENU_MAP_PATH, MENU_TRUCK_PATH, nullptr, true},
        {"/map/none.mbd", MENU_TRUCK_PATH, "Map /map/none.mbd doesn't exist !", true},
        {"/home/old.mbd", MENU_TRUCK_PATH, "Error loading map /home/old.mbd", true},
        {MENU_MAP_PATH, "/menu/none.kvi", nullptr, false},  // no truck, quietly
        {MENU_MAP_PATH, "/menu/other_class.kvi", "Unable to find initial truck.", false},
        {MENU_MAP_PATH, "/menu/no_models.kvi", "Unable to find initial truck.", false},
    };
    // A map body of the version before ours: version, node and item counts, start position.
    std::string old_body;
    // Six words make the smallest body, 24 bytes. The three zero words at the end are also the
    // floats of a start position at the origin, so only the version is wrong.
    for (uint32_t word : {MAP_BODY_VERSION - 1, 0u, 0u, 0u, 0u, 0u}) old_body.append(reinterpret_cast<const char*>(&word), 4);
    // The menu reaches this folder of the documents as /home, which is where the third case looks
    // for the file.
    documents_.write("Sample Hauler/old.mbd", old_body);
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.map) + " " + c.truck);
        take_log();
        menu_ctrl_u* menu = start_menu(false, c.truck, c.map);
        ASSERT_NE(menu, nullptr);
        // Taken before any frame runs, so it holds what the start itself logged.
        const std::vector<std::string> log = take_log();
        EXPECT_TRUE(menu->is_scene_ready) << "the menu runs in an empty world";
        // The environment is set up even when the map fails, and with the same weather and hour in
        // each case.
        ASSERT_NE(menu->environment, nullptr);
        EXPECT_EQ(menu->environment->cloud_state, uint32_t(WEATHER_CLOUDY));
        EXPECT_EQ(menu->environment->get_day_minutes(), 300u) << "five o'clock";
        EXPECT_FALSE(menu->environment->skybox_transition_active) << "the fog reset";
        EXPECT_EQ(menu->truck_data != nullptr, c.has_truck_data);
        if (c.error) {
            EXPECT_TRUE(log_has(log, c.error)) << c.error;
        }
        for (const char* other : {"doesn't exist", "Error loading map", "Unable to find initial truck."}) {
            // Skips the error that this case expects. For /map/none.mbd the text contains "doesn't
            // exist", so that one is passed over and the other two must be absent; with no
            // expected error all three must be.
            if (!c.error || std::string(c.error).find(other) == std::string::npos) {
                EXPECT_FALSE(log_has(log, other)) << other;
            }
        }
        EXPECT_NE(menu->small_logo_window.get(), nullptr);
        // An update must also work without a map or a truck, not just the start.
        frame();
    }
}

TEST_F(menu_ctrl, the_shadow_quad_lies_under_the_truck_by_its_extents)
{
    vec3_t corners[4];
    menu_shadow_corners(placement_t(vec3_t(0, 0, 0), quat_t::zero), vec3_t(1.2f, 1.5f, 4.0f), corners);
    // The quad reaches 0.65 of the extents to each side: 0.65 x 1.2 = 0.78 and 0.65 x 4 = 2.6. It
    // lies 0.1 above the truck's origin, and the extent in y plays no part. The corners run left
    // to right, first at -z and then at +z.
    const vec3_t expected[4] = {{-0.78f, 0.1f, -2.6f}, {0.78f, 0.1f, -2.6f}, {-0.78f, 0.1f, 2.6f}, {0.78f, 0.1f, 2.6f}};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(corners[i].y, expected[i].y, 1e-5f) << i;
        EXPECT_NEAR(corners[i].z, expected[i].z, 1e-5f) << i;
    }
    // Turned -90 degrees about y at (10, 0, 5): the front points along +x.
    quat_t turn;
    turn.set(vec3_t(0, 1, 0), -90.0f);
    menu_shadow_corners(placement_t(vec3_t(10, 0, 5), turn), vec3_t(1.2f, 1.5f, 4.0f), corners);
    // Corner 0 is (-0.78, -2.6) in x and z before the turn and (2.6, -0.78) after it. Adding the
    // place (10, 5) gives 12.6 and 4.22. Corner 3 goes the opposite way, to 7.4 and 5.78.
    EXPECT_NEAR(corners[0].x, 12.6f, 1e-4f);
    EXPECT_NEAR(corners[0].z, 5.0f - 0.78f, 1e-4f);
    EXPECT_NEAR(corners[3].x, 7.4f, 1e-4f);
    EXPECT_NEAR(corners[3].z, 5.0f + 0.78f, 1e-4f);

    // Without a shadow proto the vertices are placed and nothing is queued.
    menu_ctrl_u* menu = start_menu(false);
    ASSERT_NE(menu, nullptr);
    // Colours, texture coordinates and indices are filled in by the start; placing the shadow
    // afterwards has only to move the positions.
    EXPECT_EQ(menu->shadow_vertices[1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(menu->shadow_vertices[1].v, 1.0f);
    EXPECT_EQ(menu->shadow_indices[3], 2u);
    EXPECT_EQ(menu->shadow_indices[5], 3u);
    // Fixed extents replace those of the sample truck, so the expected 2.6 does not depend on its
    // model.
    menu->truck_extents = vec3_t(1.2f, 1.5f, 4.0f);
    take_log();
    menu->place_truck_shadow(placement_t(vec3_t(0, 0, 0), quat_t::zero));
    EXPECT_NEAR(menu->shadow_vertices[3].position.z, 2.6f, 1e-5f);
    EXPECT_TRUE(take_log().empty()) << "no missing proto reported";
}

}  // namespace
}  // namespace zelvo
