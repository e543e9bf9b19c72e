// The head-up display of a drive.
//
// game_hud_t is a plain object that owns three UI windows: the HUD itself (layer "game",
// name "hud", "/ui/ghud.esc"), the world map ("menu", "map", "/ui/worldmap.esc") and the
// pause menu ("menu", "pause", "/ui/pause_menu.esc"). It writes the drive's values into the
// HUD window's elements, found by their numeric ids (game_hud_element_t): their "value" or
// "text" members, their visibility and the width of the bars. The player's truck creates
// and opens it and feeds it every frame; missions, services, the clock, traffic, trailers
// and the options screens write into it through the operations below.
//
// The clock redraws only when its (hour, quarter) changes, the group icon's markup only
// when its count does and a bar only when its width does; speed, gear, money and lamps are
// written on every call. A message stays its time with a quarter of it fading in and a
// quarter fading out. The key hints and the parking-brake warning blink once a second in
// opposite halves. "use" activates the hinted point (or ends the intro cut scene),
// "world_map" opens the world map and "cancel" the pause menu (not in the editor); either
// hides the HUD until the next update after the menu.
//
// A window that is missing makes every operation a silent no-op; an element that the HUD
// file lacks is skipped, reported once with its id.
#pragma once

#include <cstdint>
#include <set>

#include "game/ui/menus/ui_handler_menu_options_gameplay.h"
#include "zxcore/strings/mstring.h"
#include "zxshared/resource/c_item_ptr.h"

namespace zelvo {
class unit_base_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_item_u;

// The elements of the HUD window.
enum game_hud_element_t : int {
    HUD_ACTION_HINT = 100,
    HUD_ATTACH_HINT = 101,
    HUD_BRAKE_WARNING = 105,
    HUD_DAMAGE_BAR = 110,
    HUD_OFFENCE_BAR = 120,
    HUD_TRAILER_DAMAGE_BAR = 130,
    HUD_TRAILER_ICON = 140,
    HUD_GROUP_ICON = 150,
    HUD_CLOCK = 160,
    HUD_CLOCK_MARK = 161,
    HUD_SPEED_LAST_DIGIT = 200,
    HUD_SPEED_TENS = 201,
    HUD_RPM_GAUGE = 210,
    HUD_GEAR = 220,
    HUD_FUEL_BAR = 230,
    HUD_SPEED_SCALE = 240,
    HUD_LIGHTS_LAMP = 250,
    HUD_BRAKE_LAMP = 260,
    HUD_MOTOR_BRAKE_LAMP = 270,
    HUD_MESSAGE = 300,
    HUD_MONEY = 400,
    HUD_MISSION_TIME = 410,
    HUD_MAP_VIEW = 1000,
    HUD_MAP_SOURCE = 1001,
    HUD_MINIMAP_PANEL = 1010,
    HUD_GAME_PANEL = 1020,
};

inline constexpr const char* HUD_SCRIPT = "/ui/ghud.esc";
inline constexpr const char* HUD_MAP_SCRIPT = "/ui/worldmap.esc";
inline constexpr const char* HUD_PAUSE_SCRIPT = "/ui/pause_menu.esc";
inline constexpr unsigned HUD_WINDOW_FLAGS = 4;
// The impulses the HUD reads and shows.
inline constexpr int HUD_IMPULSE_USE = 106;
inline constexpr int HUD_IMPULSE_CANCEL = 107;
inline constexpr int HUD_IMPULSE_ATTACH = 155;
inline constexpr int HUD_IMPULSE_WORLD_MAP = 160;
// The bars' full lengths.
inline constexpr float HUD_BAR_LENGTH = 92.0f;
inline constexpr float HUD_FUEL_BAR_LENGTH = 82.0f;
inline constexpr float HUD_MPH_FACTOR = 0.6213712f;
inline constexpr float HUD_MAP_RANGE_NEAR = 2000.0f;
inline constexpr float HUD_MAP_RANGE_FAR = 2500.0f;
inline constexpr float HUD_MAP_RANGE_RATE = 60.0f;   // range units a second
inline constexpr float HUD_MAP_FAR_SPEED = 40.0f;    // km/h above which the range widens
inline constexpr float HUD_GROUP_FADE_RATE = 0.15f;  // opacity a second
inline constexpr float HUD_MAP_NEVER_BUILT = 666666.625f;
// The lamps' colours (ARGB).
inline constexpr uint32_t HUD_LAMP_OFF = 0xFFBBA94Bu;
inline constexpr uint32_t HUD_LAMP_LOW_BEAM = 0xFF33FF33u;
inline constexpr uint32_t HUD_LAMP_HIGH_BEAM = 0xFFFACE94u;
inline constexpr uint32_t HUD_LAMP_BRAKE_ON = 0xFF635BE2u;

class game_hud_t : public ui_options_hud_t {
public:
    game_hud_t();
    // Closes what is still open.
    ~game_hud_t() override;

    // The three windows inserted and the HUD's first state (see the top of this file).
    void open();
    // Lets go of the map components, removes the three windows and drops the references.
    void close();

    void set_visible(bool is_visible);
    bool is_visible() const;
    void set_element_visible(bool is_visible, int id);
    // Whether the element of the id is shown (false when the window lacks it).
    bool is_element_shown(int id);
    void show_minimap(bool is_shown) override { set_element_visible(is_shown, HUD_MINIMAP_PANEL); }
    void show_mission_time(bool is_shown) { set_element_visible(is_shown, HUD_MISSION_TIME); }
    void show_trailer_icon(bool is_shown) { set_element_visible(is_shown, HUD_TRAILER_ICON); }
    void show_game_panel(bool is_shown) { set_element_visible(is_shown, HUD_GAME_PANEL); }

    // "mm : ss" of whole minutes and seconds.
    void set_mission_time(float seconds);
    void set_money(float amount);
    void set_light_lamp(bool is_on, bool is_low_beam);
    void set_brake_lamp(bool is_on);
    void set_motor_brake_lamp(bool is_on);
    // Reads "g_mph": the speed factor and the speedometer's scale.
    void set_speed_unit() override;
    // The bar element id keeps its left edge and becomes full_length x fraction wide; it is
    // written only when that width differs from its width now.
    void set_bar(int id, float full_length, float fraction);
    void set_trailer_damage(float damage) { set_bar(HUD_TRAILER_DAMAGE_BAR, HUD_BAR_LENGTH, damage); }
    // Speed (km/h, shown in the speed unit), the engine-speed gauge value, fuel and damage
    // fractions, the police offence total (0..100), the gear and the highlight of the
    // speed figures.
    void set_vehicle_state(float speed_kmh, float gauge, float fuel, float damage, float offence, int gear,
                           bool is_highlighted);
    // The minute of the game day, shown in quarter hours.
    void set_clock(unsigned minute);
    // Reads "g_clock_24"; the next set_clock redraws.
    void read_clock_mode() override;
    // The message line shows text for seconds.
    void show_message(const char* text, float seconds);
    void show_action_hint(kdop_item_u* point);
    void hide_action_hint(kdop_item_u* point);
    void show_attach_hint(bool is_shown);
    void set_mission_camera(unit_base_t* camera);
    void clear_mission_camera(unit_base_t* camera);
    // The group-of-trucks icon fades towards target at HUD_GROUP_FADE_RATE and shows
    // count + 1 trucks.
    void update_group_icon(float target, unsigned count, float dt);
    // Both map components rebuild at their next position.
    void invalidate_maps();
    // The mini map's overlay placed for the aspect ratio of the game view.
    void adjust_to_aspect_ratio();
    // Once a frame (see the top of this file).
    void update(float dt);

    // The key of the first trigger bound to impulse (its binding id 1, else the next one)
    // into the element: its look and its name.
    void show_key_hint(int impulse, int id);

    c_item_t* get_window() const { return hud_window.get(); }
    c_item_t* get_map_window() const { return map_window.get(); }
    c_item_t* get_pause_window() const { return pause_window.get(); }

    bool attach_hint = false;
    c_item_ptr_t hud_window;
    c_item_ptr_t map_window;
    c_item_ptr_t pause_window;
    bool menu_opened = false;
    float speed_factor = 1.0f;
    int group_shown_count = -1;
    string_dyn_t group_markup;
    bool map_active = true;
    c_item_ptr_t map_view;
    c_item_ptr_t map_source;
    unit_base_t* hint_point = nullptr;      // counted
    unit_base_t* mission_camera = nullptr;  // counted
    float blink_time = 0.0f;
    bool message_active = false;
    float message_elapsed = 0.0f;
    float map_range = HUD_MAP_RANGE_NEAR;
    bool brake_warning = false;
    float message_time = 0.0f;
    float group_alpha = 0.0f;
    bool clock_24 = false;
    int clock_hour = -1;     // the hour last drawn by the clock
    int clock_quarter = -1;  // the minute value last drawn; -1 forces a redraw
    float message_opacity = 0.0f;  // the opacity the message line was drawn with last

private:
    // The element's item, or null (reported once for each id while the window exists).
    c_item_t* element(int id);
    void set_member(int id, const char* member, const char* text);
    void handle_input();
    void update_minimap(float dt);
    void update_blinking(float dt);
    void update_message(float dt);
    void draw_element_faded(int id, float opacity);
    void hold(unit_base_t** slot, unit_base_t* unit);

    char group_text_[256] = {};
    std::set<int> missing_;
};

// The HUD of the game controller's player truck, or null (what the gameplay options
// screen tells).
ui_options_hud_t* game_hud_of(game_ctrl_u* game);

}  // namespace zelvo

#pragma GCC visibility pop
