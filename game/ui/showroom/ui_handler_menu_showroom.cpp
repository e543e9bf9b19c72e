/*
 * Drives a carousel of truck or trailer buttons and keeps the turntable view in step with the
 * focused one. Showing the window only marks a rebuild; the next handler call runs it through
 * switch_kind, where rebuild_items fills three parallel lists whose storage is then handed to the
 * base by pointer. A focus change writes the name at once and restarts show_delay, which handler
 * counts down before it shows the vehicle and fits the look slider to it. The flag show_trucks
 * selects the storage, the markup and the label, so it must be flipped before any of these are
 * made.
 */
#include "game/ui/showroom/ui_handler_menu_showroom.h"

#include <cstdio>
#include <cstdlib>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/menu_ctrl_unit.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_slider.h"
#include "game/ui/components/ui_held_view.h"
#include "game/ui/menus/ui_handler_menu_mouse.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/ui/showroom/ui_comp_vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "game/world/items/current_world.h"
#include "zxcore/log/message.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_group.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// The memory manager's request type of a texture object.
constexpr unsigned TEXTURE_REQUEST = 3;

// The flag has to go with the text, since it is what marks the shared label as changed.
void write_label(const char* label)
{
    mouse_menu_label = label;
    mouse_menu_label_changed = true;
}

// Null both when the window has no such view and when the view is of another class, so callers
// need only one test.
ui_comp_vehicle_t* vehicle_view(const ui_held_view_t& view)
{
    return dynamic_cast<ui_comp_vehicle_t*>(view.get());
}

ui_comp_slider_t* slider_view(const ui_held_view_t& view)
{
    return dynamic_cast<ui_comp_slider_t*>(view.get());
}

}  // namespace

ui_handler_menu_showroom_t::ui_handler_menu_showroom_t() = default;

ui_handler_menu_showroom_t::~ui_handler_menu_showroom_t() = default;

const char* ui_handler_menu_showroom_t::get_class_name() const
{
    return "ui.handler.menu.showroom";
}

float ui_handler_menu_showroom_t::get_points() const
{
    // Text that does not start with a number reads as 0, which leaves only vehicles asking for 0
    // points or fewer unlocked.
    return static_cast<float>(std::strtod(g_points.get_string(), nullptr));
}

unsigned ui_handler_menu_showroom_t::selected_index() const
{
    // An id below 2000 wraps to a huge index: 1999 gives 4294967295. Such an index is past any
    // storage, so the vehicle view refuses it.
    return static_cast<unsigned>(focused_id - UI_SHOWROOM_FIRST_ITEM);
}

base_vehicle_data_u* ui_handler_menu_showroom_t::listed_vehicle(unsigned index) const
{
    base_ctrl_u* world = current_world();
    vehicle_storage_u* storage = world ? (show_trucks ? world->truck_storage : world->trailer_storage) : nullptr;
    // The cast also turns an entry of another type into null, so callers treat it like a missing
    // one.
    return storage ? dynamic_cast<base_vehicle_data_u*>(storage->get_vehicle(index)) : nullptr;
}

void ui_handler_menu_showroom_t::write_kind_label() const
{
    write_label(show_trucks ? UI_SHOWROOM_SHOW_TRAILERS : UI_SHOWROOM_SHOW_TRUCKS);
}

void ui_handler_menu_showroom_t::on_wcreate()
{
    background_window.set(ui_winsert(UI_SHOWROOM_BACKGROUND_CLASS, UI_SHOWROOM_BACKGROUND_NAME,
                                     UI_SHOWROOM_BACKGROUND_FLAGS, UI_SHOWROOM_BACKGROUND_FILE, true));
    ui_menu_handler_t::on_wcreate();
}

void ui_handler_menu_showroom_t::on_wdestroy()
{
    // The buttons are killed through the window, so this has to come before the base's part of the
    // teardown.
    remove_items();
    if (background_window) {
        ui_wremove(background_window.get());
        background_window.reset();
    }
    ui_menu_handler_t::on_wdestroy();
}

void ui_handler_menu_showroom_t::on_wshow()
{
    write_kind_label();
    game_proc_t* game = game_proc();
    if (game) {
        game->set_update_paused(true);
        game->set_render_paused(true);
    }
    // The carousel is not touched here; the next handler call sees the flag and lists the kind
    // that was listed last.
    rebuild_pending = true;
    if (background_window) ui_wshow(background_window.get(), 0);
    reflection_map.set(
        engine_api_table._mm_obtain_resource(TEXTURE_REQUEST, string(UI_SHOWROOM_REFLECTION), nullptr, 0));
    // Bound only after the texture has been obtained, because the game is given the reference held
    // in reflection_map.
    if (game) game->bind_vehicle_reflection(reflection_map.get());
    ui_menu_handler_t::on_wshow();
    if (menu_ctrl_u* menu = ui_menu_controller()) menu->set_menu_visible(false);
}

void ui_handler_menu_showroom_t::on_whide()
{
    if (background_window) ui_whide(background_window.get());
    write_label("@@ui_continue@@");
    if (game_proc_t* game = game_proc()) {
        game->set_update_paused(false);
        game->set_render_paused(false);
        // The game goes back to its own reflections before the showroom's texture is released, so
        // it is not left bound to a texture this handler has let go.
        game->set_reflections_off(false);
    }
    reflection_map.reset();
    ui_handler_t::on_whide();
    if (menu_ctrl_u* menu = ui_menu_controller()) {
        menu->reset_environment();
        menu->set_menu_visible(true);
    }
}

void ui_handler_menu_showroom_t::handler()
{
    if (rebuild_pending) {
        // The kind listed last is listed again: the switch flips it back.
        show_trucks = !show_trucks;
        // This also sets show_delay to 0.001, so at an ordinary frame time of about 0.016 s the
        // countdown below runs out within this same call.
        switch_kind();
        rebuild_pending = false;
        ui_held_window_t window(window_item());
        ui_held_view_t vehicle(window.get(), UI_SHOWROOM_VEHICLE);
        if (ui_comp_vehicle_t* v = vehicle_view(vehicle)) v->reset_placement();
    }
    ui_menu_handler_t::handler();
    // Zero means that nothing is waiting. Without this exit the vehicle would be shown again in
    // each frame.
    if (show_delay <= 0.0f) return;
    show_delay -= game_frame_seconds();
    if (show_delay > 0.0f) return;
    show_delay = 0.0f;
    {
        // The scope lets go of the window and the view before update_look_controls looks them up
        // for itself.
        ui_held_window_t window(window_item());
        ui_held_view_t vehicle(window.get(), UI_SHOWROOM_VEHICLE);
        if (ui_comp_vehicle_t* v = vehicle_view(vehicle)) {
            if (show_trucks)
                v->show_truck(selected_index());
            else
                v->show_trailer(selected_index());
        }
    }
    // Must follow show_truck: the look count is taken from the waiting truck first, so the slider
    // gets the new truck's range and not the old one's.
    update_look_controls();
}

void ui_handler_menu_showroom_t::activate_focused()
{
    switch_kind();
}

// The order matters: the flag decides which storage rebuild_items reads, and the list pointers may
// be passed to setup_items only once the lists are complete, since a later append could move their
// storage.
void ui_handler_menu_showroom_t::switch_kind()
{
    show_trucks = !show_trucks;
    write_kind_label();
    rebuild_items();
    const unsigned count = item_id_list.get_count();
    unsigned first = 0;
    while (first < count && !item_enabled_list[first]) ++first;
    focused_id = UI_SHOWROOM_FIRST_ITEM + static_cast<int32_t>(first);
    setup_items(item_id_list.get_data(), item_enabled_list.get_data(), count, UI_SHOWROOM_STRIP,
                UI_SHOWROOM_PREV_ARROW, UI_SHOWROOM_NEXT_ARROW, UI_SHOWROOM_BAND_MIN_X, UI_SHOWROOM_BAND_MAX_X, true);
    // Set last, so it replaces the longer delay a focus change may have left and the new kind
    // appears almost at once.
    show_delay = UI_SHOWROOM_REBUILD_DELAY;
}

void ui_handler_menu_showroom_t::kill_item(c_item_t* item)
{
    ui_held_window_t window(window_item());
    ui_held_view_t strip(window.get(), UI_SHOWROOM_STRIP);
    if (window.get()) window.get()->kill_view(item);
    if (strip) strip->remove_child(item);
}

// Kills each button while item_views still holds its reference, and only then drops the
// references. Calling it on empty lists is harmless.
void ui_handler_menu_showroom_t::remove_items()
{
    for (unsigned i = 0; i < item_views.get_count(); ++i) kill_item(item_views[i].get());
    item_views.clear();  // the references go from the last to the first
    item_id_list.clear();
    item_enabled_list.clear();
    // The base must not look at the emptied lists.
    item_ids = nullptr;
    item_enabled = nullptr;
    item_count = 0;
}

bool ui_handler_menu_showroom_t::append_item(c_item_t* item, int32_t id, bool unlocked)
{
    const unsigned count = item_views.get_count();
    // Room in all three first: an append after these cannot fail, so the lists stay in step.
    item_views.reserve(count + 1);
    item_id_list.reserve(count + 1);
    item_enabled_list.reserve(count + 1);
    // Capacity is checked instead of a result from reserve: with 4 items, each list must have room
    // for at least 5, or none of them is changed.
    if (item_views.get_capacity() <= count || item_id_list.get_capacity() <= count ||
        item_enabled_list.get_capacity() <= count)
        return false;
    item_views.append(c_item_ptr_t(item));
    item_id_list.append(id);
    item_enabled_list.append(unlocked);
    return true;
}

c_item_t* showroom_spawn_item(c_item_t* window_item, ui_view_t* strip, unsigned index, float width, const char* markup,
                              bool is_check)
{
    c_item_t* item = ui_spawn_ci("ui.comp.button");
    if (!item) return nullptr;
    // Index 2 starts at 95 + 289 × 2 = 673 and ends at 929 with the usual width of 256, which
    // leaves 33 units before the next button at 962.
    const float x = UI_SHOWROOM_ITEM_LEFT + UI_SHOWROOM_ITEM_PITCH * static_cast<float>(index);
    {
        // The coordinates, markup, type and id are written before ui_init_ci, so the button is
        // initialised with them in place. The hold ends with this scope, and a new one is taken
        // once the item is in the window.
        ui_hold_t hold(item);
        ui_view_t* view = hold.view();
        if (!view) return item;
        view->coords.left = x;
        view->coords.right = x + width;
        view->coords.bottom = UI_SHOWROOM_ITEM_LOW_Y;
        view->coords.top = UI_SHOWROOM_ITEM_HIGH_Y;
        for (const char* look : {"n_pml", "s_pml", "p_pml", "d_pml"}) view->set_value(look, markup);
        if (is_check) view->set_value("button_type", "check");
        view->layer = UI_SHOWROOM_ITEM_LAYER;
        view->id = static_cast<uint32_t>(UI_SHOWROOM_FIRST_ITEM + static_cast<int32_t>(index));
    }
    ui_init_ci(item);
    ui_held_window_t window(window_item);
    if (window.get()) window.get()->insert_view(item, strip->own_item);
    ui_hold_t hold(item);
    if (ui_view_t* view = hold.view()) {
        view->ui_setup();
        view->show(true);
    }
    return item;
}

c_item_t* ui_handler_menu_showroom_t::make_item(ui_view_t* strip, unsigned index, const base_vehicle_data_u& vehicle,
                                                bool unlocked)
{
    char markup[512];
    // Both formats take exactly two strings, the preview name and the ending. A result longer than
    // 511 characters is cut off, which would lose the end of the markup.
    std::snprintf(markup, sizeof markup, show_trucks ? UI_SHOWROOM_TRUCK_MARKUP : UI_SHOWROOM_TRAILER_MARKUP,
                  vehicle.preview.c_str(), unlocked ? UI_SHOWROOM_UNLOCKED_END : UI_SHOWROOM_LOCKED_END);
    return showroom_spawn_item(window_item(), strip, index, UI_SHOWROOM_ITEM_WIDTH, markup, false);
}

void ui_handler_menu_showroom_t::rebuild_items()
{
    remove_items();
    ui_held_window_t window(window_item());
    ui_held_view_t strip(window.get(), UI_SHOWROOM_STRIP);
    // Leaves the lists empty, so switch_kind then sets up a carousel of no items.
    if (!strip) return;
    base_ctrl_u* world = current_world();
    vehicle_storage_u* storage = world ? (show_trucks ? world->truck_storage : world->trailer_storage) : nullptr;
    const unsigned count = storage ? storage->get_count() : 0;
    const float points = get_points();
    for (unsigned i = 0; i < count; ++i) {
        auto* vehicle = dynamic_cast<base_vehicle_data_u*>(storage->get_vehicle(i));
        if (!vehicle) continue;
        // Reaching the exact number is enough: 500 points unlock a vehicle that asks for 500, but
        // not one that asks for 501.
        const bool unlocked = vehicle->game_points <= points;
        c_item_t* item = make_item(strip.get(), i, *vehicle, unlocked);
        if (!item) continue;
        // The id carries the storage index, which selected_index and focus_changed recover by
        // subtracting 2000.
        const int32_t id = UI_SHOWROOM_FIRST_ITEM + static_cast<int32_t>(i);
        if (!append_item(item, id, unlocked)) {
            error("[ui] the showroom has no room for item %d: it is left out", id);
            // The button is already in the strip at this point, so it must be taken out again;
            // otherwise it would be visible without an entry in the lists.
            kill_item(item);
        }
        if (auto* group = dynamic_cast<ui_group_t*>(strip.get())) {
            group->group_changed();
            group->handler();
        }
    }
}

void ui_handler_menu_showroom_t::item_activated(int) {}

// Each change starts the 0.8 s anew, so a vehicle is loaded only after the focus has rested. If
// the id has no storage entry, the previous name stays on screen.
void ui_handler_menu_showroom_t::focus_changed(int, int new_id)
{
    const base_vehicle_data_u* vehicle = listed_vehicle(static_cast<unsigned>(new_id - UI_SHOWROOM_FIRST_ITEM));
    if (vehicle) {
        ui_held_window_t window(window_item());
        ui_held_view_t name(window.get(), UI_SHOWROOM_NAME);
        if (name) name.set_member("value", vehicle->name.c_str());
    }
    show_delay = UI_SHOWROOM_SHOW_DELAY;
}

bool ui_handler_menu_showroom_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_menu_handler_t::handle(source, type, param);
    // Only keys that come from the window itself count; a key sent by a view inside it falls
    // through to the activation test and is answered with false.
    if (type == UI_ACTION_KEY_PRESSED && source && source->own_item == window_item() && param) {
        if (param->key.code == UI_KEY_UP) {
            press_button(UI_SHOWROOM_PREV_LOOK, false);
            return true;
        }
        if (param->key.code == UI_KEY_DOWN) {
            press_button(UI_SHOWROOM_NEXT_LOOK, false);
            return true;
        }
        return false;
    }
    if (type != UI_ACTION_ACTIVATED || !source) return false;
    switch (static_cast<int>(source->id)) {
    case UI_SHOWROOM_PREV_LOOK: step_look(false); return true;
    case UI_SHOWROOM_NEXT_LOOK: step_look(true); return true;
    case UI_SHOWROOM_LOOK_SLIDER: {
        auto* slider = dynamic_cast<ui_comp_slider_t*>(source);
        if (slider) set_look(slider->get_value());
        return true;
    }
    default: return false;
    }
}

// Moves only the slider. The truck's look changes in handle, when an activation of the slider
// arrives and its value is read. At either end of the range nothing happens: with max 4, a step
// forward from 4 is ignored.
void ui_handler_menu_showroom_t::step_look(bool forward)
{
    if (!show_trucks) return;
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), UI_SHOWROOM_LOOK_SLIDER);
    ui_comp_slider_t* slider = slider_view(view);
    if (!slider) return;
    const int value = slider->get_value();
    if (forward && value < slider->max)
        slider->set_value(value + 1, true);
    else if (!forward && value > slider->min)
        slider->set_value(value - 1, true);
}

void ui_handler_menu_showroom_t::set_look(int look)
{
    if (!show_trucks) return;
    ui_held_window_t window(window_item());
    ui_held_view_t vehicle(window.get(), UI_SHOWROOM_VEHICLE);
    if (ui_comp_vehicle_t* v = vehicle_view(vehicle)) v->set_look(look);
}

void ui_handler_menu_showroom_t::update_look_controls()
{
    ui_held_window_t window(window_item());
    ui_held_view_t panel(window.get(), UI_SHOWROOM_LOOK_PANEL);
    if (!panel) return;
    if (!show_trucks) {
        panel->show(false);
        return;
    }
    panel->show(true);
    ui_held_view_t vehicle(window.get(), UI_SHOWROOM_VEHICLE);
    ui_held_view_t view(window.get(), UI_SHOWROOM_LOOK_SLIDER);
    ui_comp_slider_t* slider = slider_view(view);
    if (!slider) return;
    const ui_comp_vehicle_t* v = vehicle_view(vehicle);
    const unsigned looks = v ? v->get_look_count() : 0;
    slider->min = 0;
    // Five looks give the range 0 to 4. With no looks the guard keeps the maximum at 0 instead of
    // -1, and step_look then has nowhere to go.
    slider->max = looks > 0 ? static_cast<int32_t>(looks) - 1 : 0;
    slider->set_value(0, false);
}

}  // namespace zelvo
