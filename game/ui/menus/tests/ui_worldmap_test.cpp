// The world map window of the sample data over the UI harness and a game controller: the
// categories it starts with, the legend, pauses, pointer and sound tags of showing and
// hiding, the four zoom levels by button and key, the keys that close it and the legend's
// buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/render/packets/global_packets.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/map/ui_comp_map.h"
#include "game/ui/map/ui_comp_map_overlay.h"
#include "game/ui/map/world_map_zoom.h"
#include "game/ui/menus/ui_handler_menu_worldmap.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/ui/testing/ui_harness.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/host_api/inp_record.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {
namespace {

// Drives the world map window by sending actions straight to its handler and reads the outcome
// from the overlay, the map, the game process and the UI state. SetUp replaces three entries of
// engine_api_table: one collects sound tags in this list, the other two make the world map impulse
// look bound to a key. The cases then show the window and let a step pass before they check.
// zoom_level is a global that outlives the window, so it is reset on both sides of a case.
std::vector<int> sound_tags;
const uint16_t WORLD_MAP_KEY = 50;  // the "m" key the impulse is bound to here
// Knows a single impulse and answers null for other codes. The object is static because its
// address is used after the return.
inp_impulse_t* impulse_double(unsigned code)
{
    static inp_impulse_t impulse;
    return code == UI_WORLDMAP_IMPULSE ? &impulse : nullptr;
}
// Plays a search with exactly one hit: a null after yields the trigger, and passing that trigger
// back yields null, which ends a loop over the results.
inp_trigger_t* trigger_double(inp_impulse_t*, inp_trigger_t* after)
{
    static inp_trigger_t trigger;
    std::memset(&trigger, 0, sizeof trigger);
    trigger.code = WORLD_MAP_KEY;
    return after ? nullptr : &trigger;
}

class world_map : public ui_harness {
protected:
    void SetUp() override
    {
        ui_harness::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(create_global_packets());
        sound_tags.clear();
        saved_tag_ = engine_api_table.snd_set_current_tag;
        // A lambda without captures can stand in for a plain function, which is why the tags go to
        // a namespace level list and not to a member.
        engine_api_table.snd_set_current_tag = [](int tag) { sound_tags.push_back(tag); };
        saved_impulse_ = engine_api_table._inp_get_impulse_code;
        saved_search_ = engine_api_table._inp_search_trigger_impulse;
        engine_api_table._inp_get_impulse_code = impulse_double;
        engine_api_table._inp_search_trigger_impulse = trigger_double;
        game_process_->insert_pointers();
        game_process_->set_controller(game_ctrl_make(unit_system_t::get_default()));
        zoom_level = 0;
        window_ = ui_winsert("menu", "map", 0, "/ui/worldmap.esc", true);
        ASSERT_NE(window_, nullptr);
        ui_window_t* w = as<ui_window_t>(window_);
        ASSERT_NE(w->get_handler(), nullptr);
        ui_hold_t hold(w->get_handler());
        // The cast proves that the window's data named the expected handler class. menu_ is a
        // plain pointer that outlives the hold, so it is good only while the window keeps its
        // handler.
        menu_ = dynamic_cast<ui_handler_menu_worldmap_t*>(hold.entity());
        ASSERT_NE(menu_, nullptr);
        overlay_ = as<ui_comp_map_overlay_t>(view(window_, UI_WORLDMAP_OVERLAY));
        map_ = as<ui_comp_map_t>(view(window_, UI_WORLDMAP_MAP));
        ASSERT_NE(overlay_, nullptr);
        ASSERT_NE(map_, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that stopped early, so the process and the window may
        // be missing.
        if (game_process_) {
            if (window_) ui_wremove(window_);
            game_process_->set_controller(nullptr);
            set_current_controller(nullptr);
            ui_premove(0);
            ui_premove(1);
            run(0.1);
            unit_system_t::clean_garbage();
            // The engine entries go back only after the window is removed and the frames have run,
            // so calls made while closing still reach the doubles.
            engine_api_table.snd_set_current_tag = saved_tag_;
            engine_api_table._inp_get_impulse_code = saved_impulse_;
            engine_api_table._inp_search_trigger_impulse = saved_search_;
        }
        destroy_global_packets();
        zoom_level = 0;
        ui_harness::TearDown();
    }

    bool is_shown() const { return ui_proc_t::has(ui_proc()->visible, window_); }
    // Skips the pointer and hands the handler an activation as if the view had sent it. For the
    // legend's buttons byte carries the new state: 1 for pressed, 0 for released.
    bool act(int id, uint8_t byte = 0)
    {
        ui_act_param_t param = {};
        param.byte = byte;
        return menu_->handle(as<ui_view_t>(view(window_, id)), UI_ACTION_ACTIVATED, &param);
    }
    // Keys come without a source view. The result is the handler's own answer, which is not always
    // true when the key had an effect.
    bool key_event(uint16_t code, bool pressed)
    {
        ui_act_param_t param = {};
        param.key.code = code;
        return menu_->handle(nullptr, pressed ? UI_ACTION_KEY_PRESSED : UI_ACTION_KEY_RELEASED, &param);
    }
    bool is_pressed(int id) { return as<ui_comp_button_t>(view(window_, id))->pressed != 0; }

    c_item_t* window_ = nullptr;
    ui_handler_menu_worldmap_t* menu_ = nullptr;
    ui_comp_map_overlay_t* overlay_ = nullptr;
    ui_comp_map_t* map_ = nullptr;
    decltype(engine_api_t::snd_set_current_tag) saved_tag_ = nullptr;
    decltype(engine_api_t::_inp_get_impulse_code) saved_impulse_ = nullptr;
    decltype(engine_api_t::_inp_search_trigger_impulse) saved_search_ = nullptr;
};

TEST_F(world_map, showing_sets_the_legend_pauses_the_game_and_applies_the_kept_zoom_and_hiding_lifts_it)
{
    EXPECT_EQ(overlay_->category_mask, UI_WORLDMAP_INITIAL_MASK);
    // Set while the window is still hidden, so the 28500 checked below can only come from showing
    // it.
    zoom_level = 2;
    show(window_);
    step();
    struct row_t {
        int id;
        bool is_pressed;
    };
    // Pressed means hidden: 100, 160, 190 and 200 start out hidden, while 170 and 180 start
    // visible.
    const row_t rows[] = {{100, true}, {160, true}, {170, false}, {180, false}, {190, true}, {200, true}};
    for (const row_t& row : rows) EXPECT_EQ(is_pressed(row.id), row.is_pressed) << row.id;
    EXPECT_EQ(member(view(window_, 174), "value"), "@@ui_city@@");
    EXPECT_EQ(member(view(window_, 214), "value"), "@@ui_road_names@@");
    EXPECT_EQ(as<ui_view_t>(view(window_, 212))->shown, 0);
    EXPECT_EQ(ui_state().current_pointer, 0);
    EXPECT_EQ(sound_tags, std::vector<int>{UI_SOUND_TAG_MENU});
    EXPECT_TRUE(game_process_->is_update_paused() && game_process_->is_render_paused());
    EXPECT_EQ(overlay_->zoom, 28500.0f);
    EXPECT_TRUE(overlay_->world_map_mode && overlay_->follow_heading && map_->follow_centre);
    EXPECT_FALSE(map_->detailed);

    ui_whide(window_);
    step();
    EXPECT_FALSE(game_process_->is_update_paused() || game_process_->is_render_paused());
    EXPECT_EQ(ui_state().current_pointer, -1);
    EXPECT_EQ(sound_tags, (std::vector<int>{UI_SOUND_TAG_MENU, UI_SOUND_TAG_GAME}));
}

TEST_F(world_map, the_zoom_buttons_step_through_four_levels_and_answer_true_at_the_ends)
{
    show(window_);
    step();
    struct case_t {
        unsigned level;
        int button;
        unsigned after;
    };
    // Start level, button, expected level. The range is 0 to 3, so zooming out at 0 and in at 3
    // stay where they are.
    const case_t cases[] = {{0, UI_WORLDMAP_ZOOM_OUT, 0}, {0, UI_WORLDMAP_ZOOM_IN, 1}, {2, UI_WORLDMAP_ZOOM_IN, 3},
                            {3, UI_WORLDMAP_ZOOM_IN, 3},  {1, UI_WORLDMAP_ZOOM_OUT, 0}};
    for (const case_t& c : cases) {
        zoom_level = c.level;
        // A marker value: if it is still there after the click, the map was not built again.
        map_->built_centre = vec3_t(1, 2, 3);
        EXPECT_TRUE(act(c.button));
        EXPECT_EQ(zoom_level, c.after) << c.level << " " << c.button;
        // At either end nothing has to be applied, so the overlay may still hold the values of an
        // earlier row.
        if (c.after == c.level) continue;
        EXPECT_EQ(overlay_->zoom, ui_worldmap_levels[c.after].zoom);
        EXPECT_EQ(map_->zoom, ui_worldmap_levels[c.after].zoom);
        // Only the closest level, 3, is detailed, and only the widest, 0, stops following.
        EXPECT_EQ(map_->detailed, c.after == 3);
        EXPECT_EQ(overlay_->closest_zoom, c.after == 3);
        EXPECT_NE(map_->built_centre, vec3_t(1, 2, 3)) << "rebuilt";
        EXPECT_EQ(overlay_->follow_heading, c.after != 0);
        EXPECT_EQ(map_->follow_centre, c.after != 0);
    }
}

TEST_F(world_map, a_held_page_key_steps_once_until_a_page_key_is_released)
{
    show(window_);
    step();
    EXPECT_TRUE(key_event(209, true));
    // The repeated press is refused because no page key was released since the first one.
    EXPECT_FALSE(key_event(209, true));
    run(0.3);
    EXPECT_EQ(zoom_level, 1u) << "one step for the held key";
    // Releasing 201 is enough although 209 was the key held: the lock is shared by both keys. The
    // next press of 201 then steps back from 1 to 0.
    EXPECT_TRUE(key_event(201, false));
    EXPECT_TRUE(key_event(201, true));
    run(0.3);
    EXPECT_EQ(zoom_level, 0u);
}

TEST_F(world_map, the_world_map_key_and_escape_on_release_close_it)
{
    show(window_);
    step();
    EXPECT_FALSE(key_event(UI_KEY_ESCAPE, true));
    step();
    EXPECT_TRUE(is_shown()) << "Escape's press does nothing";
    EXPECT_TRUE(key_event(UI_KEY_ESCAPE, false));
    step();
    EXPECT_FALSE(is_shown());

    // Closing only hides the window, so the same one can be shown again.
    show(window_);
    step();
    // Unlike Escape this key closes on the press, and the answer is false even so.
    EXPECT_FALSE(key_event(WORLD_MAP_KEY, true));
    step();
    EXPECT_FALSE(is_shown());
    show(window_);
    step();
    EXPECT_TRUE(act(UI_WORLDMAP_CLOSE));
    step();
    EXPECT_FALSE(is_shown());
}

TEST_F(world_map, the_legend_buttons_hide_and_show_their_categories)
{
    show(window_);
    step();
    struct case_t {
        int id;
        uint32_t bit;
    };
    // From 100 to 160 the bit is (id - 100) / 10, so 130 gives 3. From 170 on it counts down from
    // 31, so 190 gives 29.
    const case_t cases[] = {{100, 1u << 0}, {130, 1u << 3}, {160, 1u << 6}, {170, 1u << 31},
                            {180, 1u << 30}, {190, 1u << 29}, {200, 1u << 28}, {210, 1u << 27}};
    for (const case_t& c : cases) {
        // Starting from a full mask shows that one bit alone changes: pressing 130 leaves
        // 0xFFFFFFF7, and releasing it restores the full mask.
        overlay_->category_mask = 0xFFFFFFFFu;
        EXPECT_FALSE(act(c.id, 1));
        EXPECT_EQ(overlay_->category_mask, ~c.bit) << c.id;
        EXPECT_FALSE(act(c.id, 0));
        EXPECT_EQ(overlay_->category_mask, 0xFFFFFFFFu) << c.id;
    }
}

}  // namespace
}  // namespace zelvo
