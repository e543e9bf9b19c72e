// The truck stop ("ui.handler.service.truck.stop", "/ui/service/truck_stop.esc").
//
// The shop of the player's truck, opened by a service point: the truck (a copy of it, view
// 100) on its turntable, the player's money, and a carousel of six categories. Each
// category opens a page of goods: the three versions of the engine, the transmission, the
// tires and the brakes (page 1 to 4), the accessories (page 5: the optional parts of the
// truck's model) and the colour (page 6: the plain colour with its list of 28 colours, then
// the paint jobs). Each item is locked (the player's points are below its unit's), owned,
// not available (no unit) or for sale. Moving over a buyable accessory or colour previews
// it on the copy; a paint job is previewed on the player's truck itself and taken back
// whenever the colour page or the shop is left without a purchase. Buying asks first and
// pays only when the money is still above the price asked about; the item asked about is
// installed at once on the player's truck, and the shop returns to the categories.
//
// While shown the menus' sound tag, the normal pointer, the showroom background and the
// room's reflection are on; hiding gives back the driving game's tag, the player's
// reflection setting and the truck's head light, and hides the pointer. Without a service
// point leaving only hides the window; without a player's truck nothing is listed that
// depends on it and activations do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/menus/ui_menu_handler.h"
#include "game/world/points/service_window_link.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxshared/memory/dstring.h"
#include "zxshared/resource/c_item_ptr.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class game_actor_u;
class model_object_u;
class vehicle_u;

// The truck stop's own views (the carousel's strip and arrows are the showroom's 200, 210
// and 220, the truck 100).
enum ui_truck_stop_view_t : int {
    UI_STOP_TITLE = 110,
    UI_STOP_MONEY = 120,
    UI_STOP_PRICE_PANEL = 130,
    UI_STOP_PRICE = 140,
    UI_STOP_DESCRIPTION = 300,
    UI_STOP_COLOUR_PANEL = 400,
    UI_STOP_COLOUR_LIST = 410,
    UI_STOP_BUY_BUTTON = 500,
    UI_STOP_LEAVE_BUTTON = 510,
};

// The pages: the categories, then the goods of each category.
enum ui_truck_stop_page_t : int32_t {
    UI_STOP_CATEGORIES = 0,
    UI_STOP_ENGINE = 1,
    UI_STOP_TRANSMISSION = 2,
    UI_STOP_TIRES = 3,
    UI_STOP_BRAKES = 4,
    UI_STOP_ACCESSORIES = 5,
    UI_STOP_COLOUR = 6,
};

// An item's button: 128 wide, at 95 + 289 i.
inline constexpr float UI_STOP_ITEM_WIDTH = 128.0f;
// The plain colour: its look and its price.
inline constexpr const char* UI_STOP_PLAIN_LOOK = "default";
inline constexpr int32_t UI_STOP_PLAIN_PRICE = 350;
inline constexpr unsigned UI_STOP_COLOUR_COUNT = 28;
// The plain colours of the list, in list order (packed as the truck's colour).
extern const uint32_t ui_stop_paint_colours[UI_STOP_COLOUR_COUNT];

// An item's price: 0 owned, -1 not to be had (locked or no unit), else what it costs.
inline constexpr int32_t UI_STOP_OWNED = 0;
inline constexpr int32_t UI_STOP_UNAVAILABLE = -1;

// The purchase a question asks about.
struct ui_stop_purchase_t {
    int32_t page = 0;
    unsigned index = 0;
    int32_t price = 0;
};

// Created by the entity class registry when a service point inserts the window; attached
// to it and destroyed with it. The point hands itself over (not referenced: the point
// closes the window before it goes).
class ui_handler_service_truck_stop_t : public ui_menu_handler_t, public service_window_link_t {
public:
    ui_handler_service_truck_stop_t();
    ~ui_handler_service_truck_stop_t() override;

    void set_service_point(services_item_u* point) override { service_point = point; }

    // A pending rebuild, the answer of an open question, then the base's frame.
    void handler() override;
    // The base's (its answer unused); 500 activates the focused item, 510 leaves, a chosen
    // colour row previews; from the window Escape leaves (page 0) or returns to the
    // categories, Up and Down step the colour list on page 6.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    void on_wcreate() override {}
    void on_wshow() override;
    void on_whide() override;
    // Page 0 opens the category; pages 1 to 6 ask about buying the item.
    void item_activated(int id) override;
    // The description, the price and the previews of the newly focused item.
    void focus_changed(int old_id, int new_id) override;
    const char* get_class_name() const { return "ui.handler.service.truck.stop"; }

    // --- the pages ---
    void set_page(int32_t page);
    // Empty: the price panel hidden; else its text.
    void show_price(const char* text);
    void update_money();
    // The item buttons of the page anew, the first focused (on page 0 the category last
    // opened, when there is one).
    void rebuild();
    void build_items();
    void collect_accessory_names();
    // Whether item index of the current page is owned; its price (truncated) and points.
    // False when its unit cannot be found.
    bool is_owned(unsigned index) const;
    bool get_upgrade_price(unsigned index, int32_t* price, float* game_points) const;

    // --- previews and paint ---
    // Sets or clears the shown flag of the copy's part of that name.
    void show_accessory(const char* name, bool shown);
    void fill_colour_list();
    void select_current_colour();
    void apply_chosen_colour();
    void preview_colour();
    void step_colour(bool up);
    // The player's truck takes the look (a name its model lacks changes nothing), is
    // painted truck_color, and the copy is made anew.
    void apply_paint(const char* look);
    // A paint job previewed on the player's truck is taken back (saved_paint again).
    void restore_paint();

    // --- buying ---
    // Asks about buying item index of the current page at its price.
    void ask_purchase(unsigned index);
    // Pays for and installs the purchase; nothing when the money is no longer above its
    // price or the truck is gone.
    void install_item(const ui_stop_purchase_t& purchase);

    services_item_u* service_point = nullptr;
    bool waiting_for_answer = false;
    array_dyn_t<c_item_ptr_t> shop_items;
    array_dyn_t<int32_t> shop_ids;
    array_dyn_t<bool> shop_enabled;
    array_dyn_t<int32_t> item_prices;
    std::vector<std::string> item_texts;
    std::vector<std::string> accessory_names;
    c_item_ptr_t background_window;
    c_item_ptr_t showroom_texture;
    int32_t shop_page = UI_STOP_CATEGORIES;
    bool rebuild_pending = false;
    int32_t saved_category = -1;
    dstring_t saved_paint;  // (not std::string: the entity block may be moved)
    ui_stop_purchase_t asked;  // what the open question is about

private:
    // Ends the service through the point; without one hides the window.
    void leave();
    // The copy view 100 shows made anew from the player's truck, with its accessories.
    void show_truck_copy();
    // The vehicle the turntable shows, or null.
    vehicle_u* shown_copy() const;
    // The name of item index of pages 5 and 6; empty past the names.
    std::string goods_name(unsigned index) const;
    void remove_items();
    bool append_item(c_item_t* item, int32_t id, int32_t price, const char* text);
    c_item_t* make_item(ui_view_t* strip, unsigned index, const char* markup);
};

}  // namespace zelvo

#pragma GCC visibility pop
