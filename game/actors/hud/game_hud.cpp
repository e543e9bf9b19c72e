/*
 * Makes the drive's HUD, map and pause windows, writes the HUD's elements by number and animates
 * them every frame. The setters reach an element through element() and do nothing when the window
 * or the element is absent, so callers need not check. Several of them only set state, such as
 * brake_warning, attach_hint, hint_point or the message times, and update() turns that state into
 * blinking and fading. open() must run before anything can be shown, and close() gives back the
 * windows, the views and the held units. Opening a menu from handle_input() hides the HUD until
 * the next update().
 */
#include "game/actors/hud/game_hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/actors/game_actor.h"
#include "game/actors/mission_camera.h"
#include "game/engine_api.h"
#include "game/game_bindings.h"
#include "game/game_proc.h"
#include "game/management/game_ctrl_unit.h"
#include "game/ui/components/format_thousands.h"
#include "game/ui/components/ui_comp_text.h"
#include "game/ui/components/ui_find_view.h"
#include "game/ui/map/ui_comp_map.h"
#include "game/ui/map/ui_comp_map_overlay.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/world/items/kdop_item.h"
#include "zxcore/log/message.h"
#include "zxshared/console/cvar.h"
#include "zxshared/host_api/inp_record.h"
#include "zxshared/pml/pml.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_proc.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

constexpr const char* CLOCK_FORMAT = "<color value=96714A46>%02u : %02u";
constexpr const char* CLOCK_AM = "<color value=96714A46>@@ui_am@@";
constexpr const char* CLOCK_PM = "<color value=96714A46>@@ui_pm@@";
constexpr const char* GROUP_MARKUP = "<align hstyle=center><img src=/material/ui/hud/trekla.mat right=%u></align>";
constexpr const char* GROUP_TEXT = "<color value=%02XFFFFFF>%s";
constexpr const char* HIGHLIGHT_FORMAT = "<color value=FF00FF00>%u";
// The key hints' looks: a joystick or mouse trigger, a short key name, a longer one.
constexpr const char* LOOK_DEVICE = "8";
constexpr const char* LOOK_SHORT = "7";
constexpr const char* LOOK_KEY = "6";
constexpr uint32_t FIRST_DEVICE_TRIGGER = 280;

// Null outside a game drive: no process, or a controller that is not a game_ctrl_u.
game_ctrl_u* game_world() { return dynamic_cast<game_ctrl_u*>(game_proc() ? game_proc()->get_controller() : nullptr); }

// A variable that does not exist reads as 0, so options kept in one count as switched off.
int variable_int(const char* name)
{
    const cvar_t* v = engine_api_table.cvar_get ? engine_api_table.cvar_get(name) : nullptr;
    return v ? v->get_int() : 0;
}

// A held reference keeps the unit's memory but not its life, so held units are tested with this
// before use.
bool is_alive(const unit_base_t* unit) { return unit && unit->is_alive(); }

}  // namespace

ui_options_hud_t* game_hud_of(game_ctrl_u* game)
{
    game_actor_u* actor = game ? game->get_game_actor() : nullptr;
    return actor ? actor->hud : nullptr;
}

game_hud_t::game_hud_t() = default;

game_hud_t::~game_hud_t() { close(); }

// Swaps the reference a slot owns. The new unit is referenced before the old one is released, so
// storing the same unit again cannot drop its last reference; the slot is written first, so it
// never points to a released unit.
void game_hud_t::hold(unit_base_t** slot, unit_base_t* unit)
{
    if (unit) unit->add_ref();
    unit_base_t* old = *slot;
    *slot = unit;
    unit_base_t::release_link(old);
}

// Finds an element in the HUD window, or returns null. The missing_ set limits the error to one
// for each id, since many setters run every frame.
c_item_t* game_hud_t::element(int id)
{
    c_item_t* window = hud_window.get();
    if (!window) return nullptr;
    ui_hold_t hold_window(window);
    c_item_t* item = ui_find_view(hold_window.group(), id, false);
    if (!item && missing_.insert(id).second) error("[hud] The HUD window has no element %d; it is not written.", id);
    return item;
}

void game_hud_t::set_member(int id, const char* member, const char* text)
{
    c_item_t* item = element(id);
    if (!item) return;
    ui_hold_t view(item);
    entity_t* entity = view.entity();
    if (!entity || !entity->set_value(member, text)) {
        // The negated id keeps refused values apart from missing elements in the same set. One
        // report is made per element, whichever member was refused first.
        if (missing_.insert(-id).second) error("[hud] HUD element %d takes no %s '%s'.", id, member, text);
    }
}

// Makes the windows and brings every element to its starting state. The hints and the brake
// warning are hidden before the window is shown, so they do not flash up at the start.
void game_hud_t::open()
{
    // A drive without the UI (a headless run) has no HUD to show.
    if (!ui_proc()) return;
    hud_window.set(ui_winsert("game", "hud", HUD_WINDOW_FLAGS, HUD_SCRIPT, true));
    map_window.set(ui_winsert("menu", "map", 0, HUD_MAP_SCRIPT, true));
    pause_window.set(ui_winsert("menu", "pause", 0, HUD_PAUSE_SCRIPT, true));
    // Without the HUD window the rest is skipped, but the map and pause windows already made stay
    // until close().
    if (!hud_window.get()) {
        error("[hud] The HUD window '%s' cannot be made; the drive has no HUD.", HUD_SCRIPT);
        return;
    }
    set_element_visible(false, HUD_ACTION_HINT);
    set_element_visible(false, HUD_ATTACH_HINT);
    set_element_visible(false, HUD_BRAKE_WARNING);
    ui_wshow(hud_window.get(), 0);
    map_view.set(element(HUD_MAP_VIEW));
    map_source.set(element(HUD_MAP_SOURCE));
    set_element_visible(false, HUD_GAME_PANEL);
    show_mission_time(false);
    show_minimap(variable_int("g_show_map") != 0);
    set_speed_unit();
    show_trailer_icon(false);
    set_element_visible(false, HUD_MESSAGE);
    read_clock_mode();
    adjust_to_aspect_ratio();
}

// Lets go of the two map views before the windows that contain them are removed. Empty slots are
// skipped, so the destructor may call this again after an explicit close.
void game_hud_t::close()
{
    map_view.reset();
    map_source.reset();
    for (c_item_ptr_t* window : {&hud_window, &map_window, &pause_window}) {
        if (!window->get()) continue;
        ui_wremove(window->get());
        window->reset();
    }
    hold(&hint_point, nullptr);
    hold(&mission_camera, nullptr);
}

void game_hud_t::set_visible(bool is_shown)
{
    if (!hud_window.get()) return;
    if (is_shown)
        ui_wshow(hud_window.get(), 0);
    else
        ui_whide(hud_window.get());
}

bool game_hud_t::is_visible() const
{
    if (!hud_window.get()) return false;
    ui_hold_t window(hud_window.get());
    ui_view_t* view = window.view();
    return view && view->is_visible();
}

void game_hud_t::set_element_visible(bool is_shown, int id)
{
    c_item_t* item = element(id);
    if (!item) return;
    ui_hold_t view(item);
    if (ui_view_t* v = view.view()) v->show(is_shown);
}

bool game_hud_t::is_element_shown(int id)
{
    c_item_t* item = element(id);
    if (!item) return false;
    ui_hold_t view(item);
    const ui_view_t* v = view.view();
    return v && v->shown != 0;
}

void game_hud_t::set_mission_time(float seconds)
{
    char text[32];
    // A time run out (below 0) shows 00 : 00.
    const float left = seconds > 0.0f ? seconds : 0.0f;
    // 125.7 seconds give "02 : 05". The factor lies a hair above 1/60, so that whole minutes do
    // not fall just short and lose one.
    std::snprintf(text, sizeof text, "%02u : %02u", unsigned(left * 0.016666668f), unsigned(left) % 60u);
    set_member(HUD_MISSION_TIME, "value", text);
}

void game_hud_t::set_money(float amount)
{
    string_dyn_t text;
    format_thousands(&text, nullptr, double(amount));
    set_member(HUD_MONEY, "value", text.c_str());
}

// The element's value is a material name, a bar and the lamp constant in hex. When the lights are
// off, is_low_beam has no effect.
void game_hud_t::set_light_lamp(bool is_on, bool is_low_beam)
{
    char text[32];
    std::snprintf(text, sizeof text, "hud_lights|%x",
                  unsigned(!is_on ? HUD_LAMP_OFF : is_low_beam ? HUD_LAMP_LOW_BEAM : HUD_LAMP_HIGH_BEAM));
    set_member(HUD_LIGHTS_LAMP, "value", text);
}

// Switching on only sets the flag, and update_blinking() then shows the warning. Switching off has
// to hide it here, because the blinking no longer touches it once the flag is false.
void game_hud_t::set_brake_lamp(bool is_on)
{
    char text[32];
    std::snprintf(text, sizeof text, "hud_brakes|%x", unsigned(is_on ? HUD_LAMP_BRAKE_ON : HUD_LAMP_OFF));
    set_member(HUD_BRAKE_LAMP, "value", text);
    brake_warning = is_on;
    if (!is_on) set_element_visible(false, HUD_BRAKE_WARNING);
}

void game_hud_t::set_motor_brake_lamp(bool is_on)
{
    char text[32];
    std::snprintf(text, sizeof text, "hud_motor|%x", unsigned(is_on ? HUD_LAMP_BRAKE_ON : HUD_LAMP_OFF));
    set_member(HUD_MOTOR_BRAKE_LAMP, "value", text);
}

// Reads g_mph only when called, so a change of the option shows after the next call. The factor is
// applied in set_vehicle_state().
void game_hud_t::set_speed_unit()
{
    const bool is_mph = variable_int("g_mph") != 0;
    speed_factor = is_mph ? HUD_MPH_FACTOR : 1.0f;
    set_member(HUD_SPEED_SCALE, "value", is_mph ? "0.52" : "0.0");
}

void game_hud_t::set_bar(int id, float full_length, float fraction)
{
    c_item_t* item = element(id);
    if (!item) return;
    ui_hold_t hold_view(item);
    ui_view_t* view = hold_view.view();
    if (!view) return;
    const float width = full_length * fraction;
    // Most frames change nothing, and an equal width saves writing the coordinates again.
    if (width == view->coords.right - view->coords.left) return;
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g %g", double(view->coords.left), double(view->coords.bottom),
                  double(view->coords.left + width), double(view->coords.top));
    view->set_value("coords", text);
}

void game_hud_t::set_vehicle_state(float speed_kmh, float gauge, float fuel, float damage, float offence, int gear,
                                   bool is_highlighted)
{
    const float shown = speed_kmh * speed_factor;
    // Cuts off the decimals and holds negative speeds at 0, as converting a negative float to
    // unsigned is undefined.
    const unsigned n = shown > 0.0f ? unsigned(shown) : 0u;
    const char* format = is_highlighted ? HIGHLIGHT_FORMAT : "%u";
    char text[48];
    // The speed is split over two elements: 87 gives "7" here and "8" in the other, 123 gives "3"
    // and "12".
    std::snprintf(text, sizeof text, format, n % 10u);
    set_member(HUD_SPEED_LAST_DIGIT, "value", text);
    // Below 10 the tens are written as a blank, or the old digit would stay on screen.
    if (n < 10)
        std::snprintf(text, sizeof text, " ");
    else
        std::snprintf(text, sizeof text, format, n / 10u);
    set_member(HUD_SPEED_TENS, "value", text);
    // Gears above 0 show their number, 0 shows N and anything below shows R.
    if (gear > 0)
        std::snprintf(text, sizeof text, "%u", unsigned(gear));
    else
        std::snprintf(text, sizeof text, "%s", gear == 0 ? "N" : "R");
    set_member(HUD_GEAR, "value", text);
    std::snprintf(text, sizeof text, "%g", double(gauge));
    set_member(HUD_RPM_GAUGE, "value", text);
    set_bar(HUD_FUEL_BAR, HUD_FUEL_BAR_LENGTH, fuel);
    set_bar(HUD_DAMAGE_BAR, HUD_BAR_LENGTH, damage);
    // The offence comes as a percentage while set_bar() takes a fraction: 37 becomes 0.37.
    set_bar(HUD_OFFENCE_BAR, HUD_BAR_LENGTH, offence * 0.01f);
}

// Shows the time of day in steps of 15 minutes, and days beyond the first wrap round. Minute 1000
// is 16:40 and shows 16 : 30, or 04 : 30 with the pm mark on the 12-hour clock.
void game_hud_t::set_clock(unsigned minute)
{
    // The cache is the hour with the quarter, so that a clock moved by whole hours redraws.
    const int hour = int((minute / 60u) % 24u);
    const int quarter = int(((minute % 60u) / 15u) * 15u);
    if (quarter == clock_quarter && hour == clock_hour) return;
    clock_quarter = quarter;
    clock_hour = hour;
    char text[64];
    if (clock_24) {
        std::snprintf(text, sizeof text, CLOCK_FORMAT, unsigned(hour), unsigned(quarter));
        set_member(HUD_CLOCK, "value", text);
        set_element_visible(false, HUD_CLOCK_MARK);
        return;
    }
    // Hours 0 and 12 both read 12 on the 12-hour clock; the mark beside it tells them apart.
    const unsigned shown = hour % 12 == 0 ? 12u : unsigned(hour % 12);
    std::snprintf(text, sizeof text, CLOCK_FORMAT, shown, unsigned(quarter));
    set_member(HUD_CLOCK, "value", text);
    set_element_visible(true, HUD_CLOCK_MARK);
    set_member(HUD_CLOCK_MARK, "value", hour < 12 ? CLOCK_AM : CLOCK_PM);
}

// The -1 matches no real hour or quarter, so the next set_clock() redraws in the new mode even if
// the time has not moved.
void game_hud_t::read_clock_mode()
{
    clock_24 = variable_int("g_clock_24") != 0;
    clock_quarter = -1;
    clock_hour = -1;
}

// Starts a message and replaces one still running, with its time back at 0. It is first drawn
// fully transparent, and update_message() fades it in from there; a time of 0 hides it at the next
// update.
void game_hud_t::show_message(const char* text, float seconds)
{
    message_active = true;
    message_elapsed = 0.0f;
    set_element_visible(true, HUD_MESSAGE);
    set_member(HUD_MESSAGE, "value", text ? text : "");
    draw_element_faded(HUD_MESSAGE, 0.0f);
    message_time = seconds;
}

void game_hud_t::draw_element_faded(int id, float opacity)
{
    message_opacity = opacity;
    c_item_t* item = element(id);
    if (!item) return;
    ui_hold_t hold_view(item);
    auto* text = dynamic_cast<ui_comp_text_t*>(hold_view.view());
    if (!text) return;
    // The layout takes the modulation as it is laid out: lay the text out again under it.
    const unsigned alpha = unsigned(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
    // The opacity goes into the top byte over white, so 0.5 gives 7F and leaves the text's own
    // colours alone.
    pml_colormod((alpha << 24) | 0x00FFFFFFu);
    r_context_t* context = ui_context();
    // Outside the UI's own drawing there may be no current context, so the process's one is used
    // instead.
    if (!context && game_proc()) context = game_proc()->context;
    text->rendered = 0;
    text->render(context);
    // The modulation is global: left in place, it would fade whatever is laid out next.
    pml_colormod(0xFFFFFFFFu);
}

void game_hud_t::show_key_hint(int impulse, int id)
{
    inp_impulse_t* code = engine_api_table._inp_get_impulse_code
                              ? engine_api_table._inp_get_impulse_code(unsigned(impulse))
                              : nullptr;
    const inp_trigger_t* trigger = nullptr;
    if (code && engine_api_table._inp_search_trigger_impulse) {
        inp_trigger_t* first = engine_api_table._inp_search_trigger_impulse(code, nullptr);
        trigger = first;
        // A first trigger whose binding_id is not 1 is passed over for the next one bound to the
        // impulse.
        if (first && first->binding_id != 1) trigger = engine_api_table._inp_search_trigger_impulse(code, first);
    }
    if (!trigger) {
        set_member(id, "look", LOOK_KEY);
        set_member(id, "value", "???");
        return;
    }
    const size_t length = std::strlen(trigger->name);
    set_member(id, "look", trigger->code >= FIRST_DEVICE_TRIGGER ? LOOK_DEVICE : length < 3 ? LOOK_SHORT : LOOK_KEY);
    set_member(id, "value", length < 7 ? trigger->name : "???");
}

void game_hud_t::show_action_hint(kdop_item_u* point)
{
    // A repeated call for the same point changes nothing, so it does not disturb the blinking.
    if (point == hint_point) return;
    hold(&hint_point, point);
    show_key_hint(HUD_IMPULSE_USE, HUD_ACTION_HINT);
    set_element_visible(true, HUD_ACTION_HINT);
}

// Only the point that owns the hint can hide it; leaving one point does not remove the hint of
// another entered since.
void game_hud_t::hide_action_hint(kdop_item_u* point)
{
    if (!point || point != hint_point) return;
    hold(&hint_point, nullptr);
    set_element_visible(false, HUD_ACTION_HINT);
    // Back to 0, so that the next hint begins in its visible half.
    blink_time = 0.0f;
}

// Showing only fills in the key; update_blinking() makes the element visible. Hiding is immediate.
void game_hud_t::show_attach_hint(bool is_shown)
{
    attach_hint = is_shown;
    if (is_shown)
        show_key_hint(HUD_IMPULSE_ATTACH, HUD_ATTACH_HINT);
    else
        set_element_visible(false, HUD_ATTACH_HINT);
}

void game_hud_t::set_mission_camera(unit_base_t* camera) { hold(&mission_camera, camera); }

void game_hud_t::clear_mission_camera(unit_base_t* camera)
{
    // A camera that ends late cannot clear a newer one that has taken its place.
    if (camera == mission_camera) hold(&mission_camera, nullptr);
}

// Moves the icon's opacity towards the target without overshooting, then writes it into the text's
// colour. The text is therefore rewritten every frame while the icon shows, but its inner markup
// only when the count changes.
void game_hud_t::update_group_icon(float target, unsigned count, float dt)
{
    const float step = dt * HUD_GROUP_FADE_RATE;
    group_alpha = group_alpha < target ? std::min(group_alpha + step, target) : std::max(group_alpha - step, target);
    if (group_alpha <= 0.0f) {
        if (group_shown_count != 0) {
            set_element_visible(false, HUD_GROUP_ICON);
            // The 0 goes in as the icon is hidden, so that a later group of one or more differs
            // from it and makes the icon visible again.
            group_shown_count = 0;
        }
        return;
    }
    if (group_shown_count != int(count)) {
        char markup[160];
        std::snprintf(markup, sizeof markup, GROUP_MARKUP, count + 1u);
        group_markup = markup;
        set_element_visible(true, HUD_GROUP_ICON);
        group_shown_count = int(count);
    }
    // The opacity becomes a two-digit hex byte: 0.5 gives 127, written 7F.
    std::snprintf(group_text_, sizeof group_text_, GROUP_TEXT, unsigned(group_alpha * 255.0f) & 0xFFu,
                  group_markup.c_str());
    set_member(HUD_GROUP_ICON, "text", group_text_);
}

// Rebuilds nothing itself: it only overwrites the centre both maps remember having been built
// around. Either map may be absent.
void game_hud_t::invalidate_maps()
{
    const vec3_t never(HUD_MAP_NEVER_BUILT, HUD_MAP_NEVER_BUILT, HUD_MAP_NEVER_BUILT);
    if (map_view.get()) {
        ui_hold_t view(map_view.get());
        if (auto* map = dynamic_cast<ui_comp_map_t*>(view.view())) map->built_centre = never;
    }
    if (map_source.get()) {
        ui_hold_t view(map_source.get());
        if (auto* overlay = dynamic_cast<ui_comp_map_overlay_t*>(view.view())) overlay->built_centre = never;
    }
}

void game_hud_t::adjust_to_aspect_ratio()
{
    const game_proc_t* process = game_proc();
    if (!process) return;
    const float aspect = process->aspect_ratio;
    float x = 0.0f, y = 0.0f;
    // Moves the map only for 4:3 and 5:4 screens, with a tolerance of 0.01 that lets 1.3333 match
    // 1.33. At other ratios it stays where the script put it.
    if (std::fabs(aspect - 1.33f) <= 0.01f) {
        x = 8.0f, y = 264.0f;
    } else if (std::fabs(aspect - 1.25f) <= 0.01f) {
        x = 4.0f, y = 268.0f;
    } else {
        return;
    }
    c_item_t* item = element(HUD_MAP_SOURCE);
    if (!item) return;
    ui_hold_t view(item);
    if (ui_view_t* v = view.view()) v->move_to(x, y);
}

void game_hud_t::update(float dt)
{
    // Brings back the HUD that a menu hid. This stands before handle_input(), so a menu opened in
    // this update keeps the HUD hidden at least until the next.
    if (menu_opened) {
        menu_opened = false;
        set_visible(true);
    }
    update_minimap(dt);
    handle_input();
    update_blinking(dt);
    update_message(dt);
}

void game_hud_t::update_minimap(float dt)
{
    if (!map_view.get() || !map_active) return;
    game_ctrl_u* game = game_world();
    game_actor_u* actor = game ? game->get_game_actor() : nullptr;
    vehicle_4wheel_u* truck = actor ? actor->get_vehicle() : nullptr;
    bool is_changed = false;
    // Above the far speed the range widens step by step, otherwise it narrows again; min and max
    // stop it exactly at the two limits.
    if (truck && truck->get_speed_kmh() > HUD_MAP_FAR_SPEED) {
        if (map_range < HUD_MAP_RANGE_FAR) {
            map_range = std::min(map_range + dt * HUD_MAP_RANGE_RATE, HUD_MAP_RANGE_FAR);
            is_changed = true;
        }
    } else if (map_range > HUD_MAP_RANGE_NEAR) {
        map_range = std::max(map_range - dt * HUD_MAP_RANGE_RATE, HUD_MAP_RANGE_NEAR);
        is_changed = true;
    }
    ui_hold_t hold_map(map_view.get());
    ui_hold_t hold_source(map_source.get());
    auto* map = dynamic_cast<ui_comp_map_t*>(hold_map.view());
    auto* overlay = dynamic_cast<ui_comp_map_overlay_t*>(hold_source.view());
    if (map) map->zoom = map_range;
    if (overlay) {
        overlay->zoom = map_range;
        if (actor) overlay->set_position(actor->get_vehicle_placement().position, actor->get_vehicle_orientation(),
                                         is_changed, 1.0f);
        // The map copies the overlay's centre and heading, so the overlay has to be placed first.
        if (map) map->set_position(overlay->centre, overlay->heading);
    }
}

void game_hud_t::handle_input()
{
    if (game_impulse_activated(HUD_IMPULSE_USE)) {
        if (is_alive(hint_point)) {
            set_visible(false);
            // The HUD is hidden before the point acts and comes back at once if the point refuses.
            // After a success it stays hidden, and menu_opened is not set here.
            auto* point = dynamic_cast<kdop_item_u*>(hint_point);
            if (!point || !point->on_activate()) set_visible(true);
        }
        // The same key press also ends a running mission camera.
        if (is_alive(mission_camera)) {
            if (auto* intro = dynamic_cast<mission_camera_u*>(mission_camera)) intro->finish();
        }
    }
    // While a mission camera is alive, neither the map nor the pause menu can be opened.
    if (is_alive(mission_camera)) return;
    if (game_impulse_activated(HUD_IMPULSE_WORLD_MAP) && map_window.get()) {
        menu_opened = true;
        set_visible(false);
        ui_wshow(map_window.get(), 0);
    }
    const game_proc_t* process = game_proc();
    if (game_impulse_activated(HUD_IMPULSE_CANCEL) && !(process && process->get_game_mode() == GAME_MODE_EDITOR) &&
        pause_window.get()) {
        menu_opened = true;
        set_visible(false);
        ui_hold_t window(pause_window.get());
        if (ui_handler_t* handler = window.handler())
            ui_handler_show_window(handler);
        else
            ui_wshow(pause_window.get(), 0);
    }
}

void game_hud_t::update_blinking(float dt)
{
    const bool is_hinting = is_alive(hint_point);
    if (!is_hinting && !brake_warning && !attach_hint) return;
    blink_time += dt;
    const bool first_half = std::fmod(blink_time, 1.0f) < 0.5f;
    if (is_hinting) set_element_visible(first_half, HUD_ACTION_HINT);
    if (brake_warning) set_element_visible(!first_half, HUD_BRAKE_WARNING);
    if (attach_hint) set_element_visible(first_half, HUD_ATTACH_HINT);
}

// Fades in over the first quarter of the time and out over the last. In a message of 8 seconds the
// opacity rises until 2, falls from 6 and is 0.5 at 7. Between them nothing is redrawn, and the
// text keeps its last opacity.
void game_hud_t::update_message(float dt)
{
    if (!message_active) return;
    message_elapsed += dt;
    const float total = message_time;
    const float quarter = total * 0.25f;
    if (message_elapsed < quarter)
        draw_element_faded(HUD_MESSAGE, message_elapsed / quarter);
    else if (message_elapsed >= total - quarter)
        draw_element_faded(HUD_MESSAGE, std::max(0.0f, 1.0f - (message_elapsed - (total - quarter)) / quarter));
    if (message_elapsed >= total) {
        set_element_visible(false, HUD_MESSAGE);
        message_active = false;
    }
}

}  // namespace zelvo
