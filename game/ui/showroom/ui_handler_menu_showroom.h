// The showroom of the main menu ("ui.handler.menu.showroom", "/ui/showroom_menu.esc").
//
// A carousel of buttons, one for each truck (or, after a switch, each trailer) of the
// current controller's storages, each showing the vehicle's preview picture. Vehicles whose
// game points exceed get_points (the best points reached, "g_points") are dimmed under a
// lock and cannot be focused. The focused vehicle's name shows in view 300 at once; the
// vehicle itself (view 100, ui_comp_vehicle.h) follows 0.8 s after the focus rests, so
// that running along the carousel shows nothing in between. For trucks the panel 50 holds
// the look controls: the slider 40 (0 .. looks - 1) and the buttons 20 and 30, which Up
// and Down press. The mouse menu's activate button (and Enter) switches between trucks and
// trailers; the kind survives hiding and showing.
//
// While shown the world neither updates nor renders, the room's own cube map is the
// vehicles' reflection and the main menu behind is hidden; hiding undoes all three, resets
// the menu's environment and gives the mouse menu back its "@@ui_continue@@".
//
// The window's file must provide the views of ui_showroom_view_t; the item buttons are
// made by rebuild_items. The truck dealer (ui_handler_service_truck_dealer.h) derives
// from this class.
#pragma once

#include <cstdint>

#include "game/ui/menus/ui_menu_handler.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxshared/resource/c_item_ptr.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_vehicle_data_u;

// The views of the showroom's window.
enum ui_showroom_view_t : int {
    UI_SHOWROOM_PREV_LOOK = 20,
    UI_SHOWROOM_NEXT_LOOK = 30,
    UI_SHOWROOM_LOOK_SLIDER = 40,
    UI_SHOWROOM_LOOK_PANEL = 50,
    UI_SHOWROOM_VEHICLE = 100,
    UI_SHOWROOM_STRIP = 200,
    UI_SHOWROOM_PREV_ARROW = 210,
    UI_SHOWROOM_NEXT_ARROW = 220,
    UI_SHOWROOM_NAME = 300,
};

// The carousel: item i has the id UI_SHOWROOM_FIRST_ITEM + i and spans
// UI_SHOWROOM_ITEM_LEFT + UI_SHOWROOM_ITEM_PITCH × i, UI_SHOWROOM_ITEM_WIDTH wide, between
// the y values below (UI reference coordinates), on layer 1.
inline constexpr int UI_SHOWROOM_FIRST_ITEM = 2000;
inline constexpr float UI_SHOWROOM_ITEM_LEFT = 95.0f;
inline constexpr float UI_SHOWROOM_ITEM_WIDTH = 256.0f;
inline constexpr float UI_SHOWROOM_ITEM_PITCH = 289.0f;
inline constexpr float UI_SHOWROOM_ITEM_LOW_Y = 599.0f;
inline constexpr float UI_SHOWROOM_ITEM_HIGH_Y = 727.0f;
inline constexpr int UI_SHOWROOM_ITEM_LAYER = 1;
inline constexpr float UI_SHOWROOM_BAND_MIN_X = 150.0f;
inline constexpr float UI_SHOWROOM_BAND_MAX_X = 874.0f;
// Seconds from a change of focus to the vehicle shown, and from a rebuild.
inline constexpr float UI_SHOWROOM_SHOW_DELAY = 0.8f;
inline constexpr float UI_SHOWROOM_REBUILD_DELAY = 0.001f;
// The background window: class, name, window flags and file.
inline constexpr const char* UI_SHOWROOM_BACKGROUND_CLASS = "bcg";
inline constexpr const char* UI_SHOWROOM_BACKGROUND_NAME = "bcg";
inline constexpr unsigned UI_SHOWROOM_BACKGROUND_FLAGS = 52;
inline constexpr const char* UI_SHOWROOM_BACKGROUND_FILE = "/ui/showroom_background.esc";
// The texture object the vehicles reflect while the showroom is shown.
inline constexpr const char* UI_SHOWROOM_REFLECTION = "/material/environment/showroom.tobj";
// The mouse menu's activate label while trucks, or trailers, are listed.
inline constexpr const char* UI_SHOWROOM_SHOW_TRAILERS = "@@ui_show_trailer@@";
inline constexpr const char* UI_SHOWROOM_SHOW_TRUCKS = "@@ui_show_truck@@";
// The markup of an item: the kind's preview material (formatted with the preview name)
// and its end, plain or under the lock.
inline constexpr const char* UI_SHOWROOM_TRUCK_MARKUP = "<img src=/material/ui/truck/%s.mat%s";
inline constexpr const char* UI_SHOWROOM_TRAILER_MARKUP = "<img src=/material/ui/trailer/%s.mat%s";
inline constexpr const char* UI_SHOWROOM_UNLOCKED_END = ">";
inline constexpr const char* UI_SHOWROOM_LOCKED_END =
    " color=40606060><ret><align hstyle=center vstyle=center><img src=/material/ui/menu/lock.mat "
    "color=A0FFFFFF></align><ret>";

// A carousel button spawned into strip of the window: at x = 95 + 289 index, width wide
// over the band, markup as its four looks, on the buttons' layer with id 2000 + index (a
// check button when asked), inserted, set up and shown. Null when it cannot be spawned.
c_item_t* showroom_spawn_item(c_item_t* window, ui_view_t* strip, unsigned index, float width, const char* markup,
                              bool is_check);

// Created by the entity class registry when the main menu inserts the window; attached to
// it and destroyed with it. Holds its item buttons, its background window and, while
// shown, the reflection texture.
class ui_handler_menu_showroom_t : public ui_menu_handler_t {
public:
    ui_handler_menu_showroom_t();
    ~ui_handler_menu_showroom_t() override;

    // A pending rebuild (of the kind listed last), the base's frame, then the delayed
    // vehicle once its delay has run out.
    void handler() override;
    // The base's (its answer unused); Up and Down from the window press 20 and 30; the
    // activations of 20, 30 and 40 step or set the look. True for those, else false.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The background window inserted (held), then the base's.
    void on_wcreate() override;
    // The item buttons and the background window removed, then the base's.
    void on_wdestroy() override;
    // The label, the pauses, the rebuild for the next frame, the background, the
    // reflection bound, the base's, the main menu hidden.
    void on_wshow() override;
    // The background hidden, the label "@@ui_continue@@", the pauses lifted and the
    // procedural reflections bound again, the texture released, then the main menu's
    // environment reset and the main menu shown.
    void on_whide() override;
    // Nothing: an item is only looked at.
    void item_activated(int id) override;
    // The name of the vehicle new_id shows in 300, and the vehicle follows after 0.8 s.
    void focus_changed(int old_id, int new_id) override;
    // The switch between trucks and trailers (switch_kind).
    void activate_focused() override;

    virtual const char* get_class_name() const;
    // The points against which vehicles are unlocked: "g_points" read with strtod.
    virtual float get_points() const;

    // The storage index of the focused vehicle (focused_id - 2000).
    unsigned selected_index() const;
    // Lists the other kind: the label, the carousel rebuilt, the first unlocked item
    // focused (2000 + the count when none is) and the vehicle shown in the next frame.
    void switch_kind();
    // The carousel of the kind listed: the old buttons killed, one button per vehicle of
    // the storage. An item whose entry cannot be added to all three lists is killed, so the
    // lists stay in step.
    void rebuild_items();
    // The look controls (trucks only): a step of the slider within its range, the look of
    // the vehicle view, and the panel fitted to the shown truck.
    void step_look(bool forward);
    void set_look(int look);
    void update_look_controls();

    array_dyn_t<c_item_ptr_t> item_views;  // the spawned item buttons, in strip order
    array_dyn_t<int32_t> item_id_list;     // their ids; the base's item_ids points into it
    array_dyn_t<bool> item_enabled_list;   // true for an unlocked vehicle
    bool rebuild_pending = false;          // rebuild the carousel in the next frame
    bool show_trucks = true;               // trucks (true) or trailers are listed
    float show_delay = 0.0f;               // seconds until the focused vehicle is shown; 0: none
    c_item_ptr_t background_window;
    c_item_ptr_t reflection_map;  // the texture object the vehicles reflect while shown

protected:
    // The storage entry index of the kind listed, or null (no controller, storage or index).
    base_vehicle_data_u* listed_vehicle(unsigned index) const;

private:
    // Kills every item button and empties the three lists.
    void remove_items();
    // Makes item index of the vehicle, unlocked or not; null when it cannot be had.
    c_item_t* make_item(ui_view_t* strip, unsigned index, const base_vehicle_data_u& vehicle, bool unlocked);
    // Appends the item to all three lists, or to none (false).
    bool append_item(c_item_t* item, int32_t id, bool unlocked);
    void kill_item(c_item_t* item);
    // Writes the mouse menu's label for the kind listed.
    void write_kind_label() const;
};

}  // namespace zelvo

#pragma GCC visibility pop
