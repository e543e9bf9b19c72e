/*
 * Drives the full-screen world map: its zoom level, its legend and the pause of the game behind
 * it. Showing the window sets the legend from the overlay's category mask, pauses the game and
 * applies the kept zoom level through set_zoom. Buttons and keys then arrive in handle, where the
 * page keys only press the zoom buttons and the level changes when the button's click comes back.
 * The overlay's mask is the one record of what is visible; the legend buttons mirror it inverted.
 * Hiding undoes the pauses, the pointer and the sound tag set on showing.
 */
#include "game/ui/menus/ui_handler_menu_worldmap.h"

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl_unit.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_held_view.h"
#include "game/ui/map/ui_comp_map.h"
#include "game/ui/map/ui_comp_map_overlay.h"
#include "game/ui/map/world_map_zoom.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/world/items/current_world.h"
#include "game/world/points/services_item.h"
#include "zxcore/text/format.h"
#include "zxshared/host_api/inp_record.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {

// Ordered from the farthest view to the closest and indexed by zoom_level. The range checks use
// WORLD_MAP_ZOOM_LEVELS, so that constant must not exceed the number of entries here.
const ui_worldmap_level_t ui_worldmap_levels[4] = {{81000.0f, 1.0f}, {48500.0f, 0.5f}, {28500.0f, 0.25f}, {8500.0f, 0.1f}};

namespace {

const uint16_t KEY_PAGE_UP = 201;
const uint16_t KEY_PAGE_DOWN = 209;
// The last index of ui_worldmap_levels; only this level turns on the closest and detailed drawing.
const int LEVEL_CLOSEST = 3;

// The legend rows with a point: label, category bit, colour (a service row takes its
// kind's), and whether the point sits in the right half.
struct legend_row_t {
    int id;
    const char* label;
    uint32_t bit;
    bool is_service;
    uint32_t colour;
    bool is_right;
};
// The service rows must come first and in this order, because setup_legend passes a row's position
// as the service kind. Each bit must agree with what legend_bit computes from the id, or a button
// would switch another category than the one it shows.
const legend_row_t LEGEND_ROWS[] = {
    {100, "@@ui_gas_station@@", 1u << 0, true, 0, false},
    {110, "@@ui_service@@", 1u << 1, true, 0, false},
    {120, "@@ui_truckstop@@", 1u << 2, true, 0, false},
    {130, "@@ui_scales@@", 1u << 3, true, 0, false},
    {140, "@@ui_truck_dealer@@", 1u << 4, true, 0, false},
    {150, "@@ui_hotel@@", 1u << 5, true, 0, false},
    {160, "@@ui_custom_check@@", 1u << 6, true, 0, false},
    {170, "@@ui_city@@", MAP_SHOW_CITY_LABELS, false, MAP_CITY_COLOUR, false},
    {180, "@@ui_target@@", MAP_SHOW_TARGET, false, MAP_TARGET_COLOUR, true},
    {190, "@@ui_mission@@", MAP_SHOW_MISSIONS, false, MAP_MISSION_COLOUR, true},
    {200, "@@ui_quest@@", MAP_SHOW_QUESTS, false, MAP_QUEST_COLOUR, true},
};
const char* const POINT_LEFT =
    "<img src=/material/ui/map/point.mat xscale=stretch yscale=stretch top=0.5 left=0.5 color=%x>";
const char* const POINT_RIGHT =
    "<img src=/material/ui/map/point.mat xscale=stretch yscale=stretch top=0.5 right=0.5 color=%x>";
const char* const ROAD_NAMES_LABEL = "@@ui_road_names@@";

bool is_editor()
{
    const game_proc_t* game = game_proc();
    return game && game->get_game_mode() == GAME_MODE_EDITOR;
}

// Update and render are switched together; without a game there is nothing to pause.
void set_paused(bool is_paused)
{
    if (game_proc_t* game = game_proc()) {
        game->set_update_paused(is_paused);
        game->set_render_paused(is_paused);
    }
}

template <class T>
T* view_as(const ui_held_view_t& view)
{
    return view ? dynamic_cast<T*>(view.get()) : nullptr;
}

// The key code of the first trigger bound to the world map impulse; false when none.
bool world_map_key(uint32_t* code)
{
    // Either engine entry may be absent, in which case no key counts as bound and code is left
    // unwritten.
    if (!engine_api_table._inp_get_impulse_code || !engine_api_table._inp_search_trigger_impulse) return false;
    inp_impulse_t* impulse = engine_api_table._inp_get_impulse_code(UI_WORLDMAP_IMPULSE);
    if (!impulse) return false;
    const inp_trigger_t* trigger = engine_api_table._inp_search_trigger_impulse(impulse, nullptr);
    if (!trigger) return false;
    *code = trigger->code;
    return true;
}

}  // namespace

ui_handler_menu_worldmap_t::ui_handler_menu_worldmap_t() = default;

const char* ui_handler_menu_worldmap_t::get_class_name() const
{
    return "ui.handler.menu.worldmap";
}

void ui_handler_menu_worldmap_t::handler()
{
    ui_menu_handler_t::handler();
    ui_held_window_t window(window_item());
    if (auto* overlay = view_as<ui_comp_map_overlay_t>(ui_held_view_t(window.get(), UI_WORLDMAP_OVERLAY)))
        overlay->animate_pulse();
}

void ui_handler_menu_worldmap_t::on_wcreate()
{
    ui_menu_handler_t::on_wcreate();
    ui_held_window_t window(window_item());
    // Set at creation and not on each showing, so the categories the player chose last until the
    // window is destroyed.
    if (auto* overlay = view_as<ui_comp_map_overlay_t>(ui_held_view_t(window.get(), UI_WORLDMAP_OVERLAY)))
        overlay->category_mask = UI_WORLDMAP_INITIAL_MASK;
}

void ui_handler_menu_worldmap_t::on_wshow()
{
    // The buttons are brought in line with the overlay's mask before the base shows the window.
    setup_legend();
    if (!is_editor()) {
        ui_pshow(UI_POINTER_NORMAL);
        engine_api_table.snd_set_current_tag(UI_SOUND_TAG_MENU);
    }
    ui_menu_handler_t::on_wshow();
    set_paused(true);
    // A level outside the table falls back to 0, here and at the other places that read it.
    set_zoom(ui_worldmap_levels[zoom_level < WORLD_MAP_ZOOM_LEVELS ? zoom_level : 0].zoom);
}

void ui_handler_menu_worldmap_t::on_whide()
{
    ui_handler_t::on_whide();
    set_paused(false);
    if (!is_editor()) {
        ui_pshow(UI_POINTER_NONE);
        engine_api_table.snd_set_current_tag(UI_SOUND_TAG_GAME);
    }
}

void ui_handler_menu_worldmap_t::hide()
{
    if (c_item_t* window = window_item()) ui_whide(window);
}

// The current zoom_level decides detail, arrow scale and following, while the argument gives only
// the height. Callers therefore set zoom_level first and pass that level's own zoom.
void ui_handler_menu_worldmap_t::set_zoom(float zoom)
{
    const unsigned level = zoom_level < WORLD_MAP_ZOOM_LEVELS ? zoom_level : 0;
    ui_held_window_t window(window_item());
    ui_held_view_t overlay_view(window.get(), UI_WORLDMAP_OVERLAY);
    ui_held_view_t map_view(window.get(), UI_WORLDMAP_MAP);
    auto* overlay = view_as<ui_comp_map_overlay_t>(overlay_view);
    auto* map = view_as<ui_comp_map_t>(map_view);
    if (overlay) {
        overlay->closest_zoom = level == LEVEL_CLOSEST;
        overlay->world_map_mode = true;
        overlay->zoom = zoom;
        // Following is off while both components are positioned and comes back at the end for
        // levels 1 to 3; level 0 stays fixed.
        overlay->follow_heading = false;
        const base_ctrl_u* world = current_world();
        // Without a world the map is centred on the origin with a default orientation.
        const vec3_t position = world ? world->get_observer_position() : vec3_t(0.0f, 0.0f, 0.0f);
        const quat_t orientation = world ? world->get_observer_orientation() : quat_t();
        overlay->set_position(position, orientation, true, ui_worldmap_levels[level].arrow_scale);
    }
    if (map) {
        map->world_map_mode = true;
        map->detailed = level == LEVEL_CLOSEST;
        // The centre of the last build is replaced by the never-built mark, since geometry made
        // for another zoom or detail cannot be kept.
        map->built_centre = vec3_t(MAP_NEVER_BUILT, MAP_NEVER_BUILT, MAP_NEVER_BUILT);
        map->zoom = zoom;
        map->follow_centre = false;
        // The map copies the centre and heading the overlay has just computed, so the overlay has
        // to be positioned first.
        if (overlay) map->set_position(overlay->centre, overlay->heading);
    }
    if (level != 0) {
        if (overlay) overlay->follow_heading = true;
        if (map) map->follow_centre = true;
    }
}

void ui_handler_menu_worldmap_t::setup_legend()
{
    ui_held_window_t window(window_item());
    ui_held_view_t overlay_view(window.get(), UI_WORLDMAP_OVERLAY);
    const auto* overlay = view_as<ui_comp_map_overlay_t>(overlay_view);
    // Without an overlay the legend shows the mask that on_wcreate would have given it.
    const uint32_t mask = overlay ? overlay->category_mask : UI_WORLDMAP_INITIAL_MASK;
    char markup[256];
    for (unsigned k = 0; k < sizeof LEGEND_ROWS / sizeof LEGEND_ROWS[0]; ++k) {
        const legend_row_t& row = LEGEND_ROWS[k];
        // k is the service kind only for the seven leading service rows; the others carry their
        // own colour.
        const uint32_t colour = row.is_service ? services_item_u::get_map_color(k) : row.colour;
        v_snprintf0(markup, sizeof markup, row.is_right ? POINT_RIGHT : POINT_LEFT, colour);
        // A row's views are found by offset from its button: button 130 has its point at 132 and
        // its label at 134.
        ui_held_view_t(window.get(), row.id + 2).set_member("text", markup);
        ui_held_view_t(window.get(), row.id + 4).set_member("value", row.label);
        // The state is inverted: a category present in the mask has its button released.
        if (ui_comp_button_t* button = ui_held_view_t(window.get(), row.id).button())
            button->set_pressed(!(mask & row.bit));
    }
    // Road names stand outside the table because the row has no coloured point; its point view is
    // hidden instead.
    const int road = UI_WORLDMAP_LEGEND_ROAD_NAMES;
    ui_held_view_t(window.get(), road + 4).set_member("value", ROAD_NAMES_LABEL);
    if (ui_held_view_t point(window.get(), road + 2); point) point->show(false);
    if (ui_held_view_t button(window.get(), road); button) button->show(true);
}

uint32_t ui_handler_menu_worldmap_t::legend_bit(int id)
{
    // Service ids count up from bit 0, so 130 gives (130 - 100) / 10 = bit 3.
    if (id >= 100 && id < 170) return 1u << unsigned((id - 100) / 10);
    // The other rows count down from bit 31: 170 gives bit 31 and 200 gives bit 28.
    if (id >= 170 && id < 210) return 1u << unsigned(31 - (id - 170) / 10);
    if (id == UI_WORLDMAP_LEGEND_ROAD_NAMES) return MAP_SHOW_ROAD_SIGNS;
    return 0;
}

bool ui_handler_menu_worldmap_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    // The base's answer is dropped; what this method returns depends on the world map's own cases
    // alone.
    ui_menu_handler_t::handle(source, type, param);
    if (type == UI_ACTION_ACTIVATED && source) {
        const int id = static_cast<int>(source->id);
        if (id == UI_WORLDMAP_CLOSE) {
            hide();
            return true;
        }
        if (id == UI_WORLDMAP_ZOOM_OUT || id == UI_WORLDMAP_ZOOM_IN) {
            const bool is_in = id == UI_WORLDMAP_ZOOM_IN;
            const unsigned level = zoom_level < WORLD_MAP_ZOOM_LEVELS ? zoom_level : 0;
            // At either end of the table the click is taken but changes nothing. From level 0,
            // zooming in goes to level 1 and a height of 48500.
            if (is_in ? level < unsigned(LEVEL_CLOSEST) : level > 0) {
                zoom_level = is_in ? level + 1 : level - 1;
                set_zoom(ui_worldmap_levels[zoom_level].zoom);
            }
            return true;
        }
        if (const uint32_t bit = legend_bit(id)) {
            ui_held_window_t window(window_item());
            ui_held_view_t overlay_view(window.get(), UI_WORLDMAP_OVERLAY);
            if (auto* overlay = view_as<ui_comp_map_overlay_t>(overlay_view)) {
                // A missing parameter counts as released and so shows the category.
                const bool is_pressed = param && param->byte != 0;
                // With the initial mask 0xC8000000, pressing the city button clears bit 31 and
                // leaves 0x48000000; releasing it sets the bit again.
                if (is_pressed)
                    overlay->category_mask &= ~bit;
                else
                    overlay->category_mask |= bit;
                // The changed mask shows up in the icons only once they are rebuilt.
                overlay->rebuild_icons();
            }
        }
        return false;
    }
    if (!param) return false;
    // The parameter is read as a key here, but the value is used only in the two key branches
    // below.
    const uint16_t key = param->key.code;
    if (type == UI_ACTION_KEY_RELEASED) {
        if (key == UI_KEY_ESCAPE) {
            hide();
            return true;
        }
        if (key == KEY_PAGE_UP || key == KEY_PAGE_DOWN) {
            key_armed = true;
            return true;
        }
        return false;
    }
    if (type == UI_ACTION_KEY_PRESSED) {
        // Key repeats arrive as further presses, so one step disarms the keys until a release arms
        // them again.
        if (key_armed && (key == KEY_PAGE_UP || key == KEY_PAGE_DOWN)) {
            key_armed = false;
            // The key only presses the button. The base's handler() clicks it a little later, and
            // that click comes back here as an activation that changes the level.
            press_button(key == KEY_PAGE_UP ? UI_WORLDMAP_ZOOM_OUT : UI_WORLDMAP_ZOOM_IN, false);
            return true;
        }
        key_armed = false;
        uint32_t code = 0;
        // Without a bound key code stays unused, so key code 0 cannot close the map by accident.
        if (world_map_key(&code) && code == key) hide();
        return false;
    }
    return false;
}

}  // namespace zelvo
