/*
 * Runs a shop window in which the player buys parts, accessories and paint for the current truck.
 * A category page leads to pages of goods; set_page switches the page and rebuild_pending makes
 * the next handler() call build its items. Item i has the id UI_SHOWROOM_FIRST_ITEM + i and the
 * same index i in the parallel lists of items, ids, prices and texts, which focus_changed and
 * ask_purchase rely on. A purchase is asked in the message box, remembered in asked, polled by
 * handler() and carried out by install_item. Accessory previews touch only the turntable's copy,
 * but paint job previews change the player's real truck, so saved_paint keeps the look to go back
 * to.
 */
#include "game/ui/showroom/ui_handler_service_truck_stop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/actors/game_actor.h"
#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl_unit.h"
#include "game/model/model_desc.h"
#include "game/model/model_geom.h"
#include "game/model/model_object.h"
#include "game/ui/components/format_thousands.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_list.h"
#include "game/ui/components/ui_held_view.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/ui/showroom/ui_comp_vehicle.h"
#include "game/ui/showroom/ui_handler_menu_showroom.h"
#include "game/ui/ui_msgbox_box.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_parts.h"
#include "game/world/items/current_world.h"
#include "game/world/points/services_item.h"
#include "zxcore/log/message.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/text/name_token.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_group.h"
#include "zxshared/ui/ui_hold.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

// The position in this table is what a list row stores as its data, and the value is what ends up
// in truck_color. select_current_colour finds the row by exact comparison, so a truck whose colour
// is not listed here has no selected row.
const uint32_t ui_stop_paint_colours[UI_STOP_COLOUR_COUNT] = {
    0xff8b7f7f, 0xff93855b, 0xff9f3c08, 0xff0ac7cf, 0xff0b0b8b, 0xff3e3e3e, 0xff101010,
    0xff0e4aa3, 0xff6b0e04, 0xffa07924, 0xff2a9d5f, 0xff99a1a1, 0xff9b6334, 0xff289393,
    0xff18186d, 0xff361e6c, 0xff62300d, 0xff0b3a0f, 0xff304048, 0xff3a2e1a, 0xff025d83,
    0xff1c0e4a, 0xff4b4432, 0xff4415a7, 0xff44571a, 0xff262a14, 0xff605c42, 0xff3e1944,
};

namespace {

// The memory manager's request type of a texture object.
constexpr unsigned TEXTURE_REQUEST = 3;
constexpr unsigned CATEGORY_COUNT = 6;
constexpr unsigned VERSION_COUNT = 3;

// Indexed by the page value itself in set_page, so the entries have to stay in the order of the
// page values.
const char* const page_titles[] = {"@@ui_truck_stop@@",    "@@ui_engine@@", "@@ui_transmission@@", "@@ui_tires@@",
                                   "@@ui_brakes@@",        "@@ui_accessories@@", "@@ui_color@@"};
// The icon of each category; page p's is icon_names[p - 1].
const char* const icon_names[CATEGORY_COUNT] = {"engine", "trans", "tires", "brakes", "acc", "color"};
// Indexed by item on the category page. item_activated adds the same index to UI_STOP_ENGINE, so
// these texts, the icons and the page values must share one order.
const char* const category_texts[CATEGORY_COUNT] = {"@@ui_engine@@", "@@ui_transmission@@", "@@ui_tires@@",
                                                    "@@ui_brakes@@", "@@ui_accessories@@", "@@ui_color@@"};
const char* const version_texts[VERSION_COUNT] = {"@@ui_advanced_ver@@", "@@ui_pro_ver@@", "@@ui_ultra_ver@@"};

// The image tag is left open on purpose: the second %s takes one of the endings below, which adds
// a colour or nothing and then closes the tag. The locked and owned endings also lay a second,
// centred image over the icon.
constexpr const char* ICON_MARKUP = "<img src=/material/ui/shop/%s.mat%s";
constexpr const char* AVAILABLE_END = ">";
constexpr const char* LOCKED_END =
    " color=40606060><ret><align hstyle=center vstyle=center><img src=/material/ui/menu/lock.mat "
    "color=FF3030FF></align><ret>";
constexpr const char* OWNED_END =
    " color=FFFFFFFF><ret><align hstyle=center vstyle=center><img src=/material/ui/menu/owned.mat "
    "color=FF30FF30></align><ret>";
constexpr const char* INSTALLED_TEXT = "@@ui_upgrade_installed@@";
constexpr const char* PLAIN_COLOUR_TEXT = "@@ui_plain_color@@";
constexpr const char* WANT_UPGRADE = "@@ui_want_upgrade@@";
constexpr const char* NOT_ENOUGH_MONEY = "@@ui_not_enough_money@@";

bool is_version_page(int32_t page)
{
    // Relies on the four part pages having consecutive values from engine to brakes; a page put
    // between them would be treated as one with three versions.
    return page >= UI_STOP_ENGINE && page <= UI_STOP_BRAKES;
}

game_actor_u* player_truck()
{
    base_ctrl_u* world = current_world();
    return world ? world->get_game_actor() : nullptr;
}

model_object_u* truck_model(const game_actor_u* truck)
{
    vehicle_4wheel_u* vehicle = truck ? truck->get_vehicle() : nullptr;
    return vehicle ? vehicle->get_model() : nullptr;
}

// The slot of the truck's data that links the part a version page sells.
unit_base_t** part_slot(driveable_vehicle_data_u* data, int32_t page)
{
    if (!data) return nullptr;
    switch (page) {
    case UI_STOP_ENGINE: return &data->engine_data;
    case UI_STOP_TRANSMISSION: return &data->transmission_data;
    case UI_STOP_TIRES: return &data->wheel_data;
    case UI_STOP_BRAKES: return &data->brakes_data;
    default: return nullptr;
    }
}

// The installed part of a version page; null without one.
unit_base_t* installed_part(int32_t page)
{
    game_actor_u* truck = player_truck();
    unit_base_t** slot = part_slot(truck ? truck->get_truck_data() : nullptr, page);
    // A slot that is empty or links a unit that is no longer alive counts as no part, and then the
    // page offers no version at all.
    return slot && *slot && (*slot)->is_alive() ? *slot : nullptr;
}

std::string unit_name(const unit_base_t* unit)
{
    string_dyn_t name;
    if (!unit || !unit->get_name(&name)) return std::string();
    return name.c_str();
}

// Version index of the installed part: its name with the last character replaced by the
// digit index + 1; a live unit of the installed part's class, or null.
unit_base_t* version_unit(int32_t page, unsigned index)
{
    unit_base_t* installed = installed_part(page);
    std::string name = unit_name(installed);
    if (name.empty() || index >= VERSION_COUNT) return nullptr;
    name.back() = static_cast<char>('1' + index);
    unit_base_t* unit = unit_system_t::find_unit(string(name.c_str()));
    // The descriptor check keeps out a unit of another class that happens to have the wanted name.
    return unit && unit->is_alive() && unit->get_descriptor() == installed->get_descriptor() ? unit : nullptr;
}

// The price and game points of a part or accessory unit; false for another unit.
bool unit_price(const unit_base_t* unit, float* price, float* game_points)
{
    if (auto* u = dynamic_cast<const engine_data_u*>(unit)) return *price = u->price, *game_points = u->game_points, true;
    if (auto* u = dynamic_cast<const transmission_data_u*>(unit))
        return *price = u->price, *game_points = u->game_points, true;
    if (auto* u = dynamic_cast<const wheel_data_u*>(unit)) return *price = u->price, *game_points = u->game_points, true;
    if (auto* u = dynamic_cast<const brakes_data_u*>(unit)) return *price = u->price, *game_points = u->game_points, true;
    if (auto* u = dynamic_cast<const accessory_data_u*>(unit))
        return *price = u->price, *game_points = u->game_points, true;
    return false;
}

const accessory_data_u* accessory_unit(const std::string& name)
{
    if (name.empty()) return nullptr;
    unit_base_t* unit = unit_system_t::find_unit(string(name.c_str()));
    return unit && unit->is_alive() ? dynamic_cast<const accessory_data_u*>(unit) : nullptr;
}

std::string paint_name(unsigned item)
{
    // Item 0 is the plain colour, so the numbering is shifted by one: item 1 is "paint0" and item
    // 3 is "paint2". The callers pass 1 or more, as 0 would wrap around to a huge unsigned number.
    char name[32];
    std::snprintf(name, sizeof name, "paint%u", item - 1);
    return name;
}

std::string look_name(const model_object_u* model)
{
    string_dyn_t name;
    // A model without a readable look gives an empty name, which restore_paint takes as nothing to
    // restore when it was saved on show.
    if (!model || !token_to_string(&name, model->look)) return std::string();
    return name.c_str();
}

int find_part(model_object_u* model, const char* name)
{
    model_geom_u* geom = model ? model->get_geom() : nullptr;
    // Without a model or geometry the answer is -1, the value callers treat as a missing part, so
    // they need no null checks of their own before testing it.
    return geom ? geom->find_part(string(name)) : -1;
}

std::string markup(const char* icon, const char* end)
{
    char text[512];
    std::snprintf(text, sizeof text, ICON_MARKUP, icon, end);
    return text;
}

std::string money_text(double amount)
{
    string_dyn_t text;
    format_thousands(&text, "$ ", amount);
    return text.c_str();
}

ui_comp_list_t* colour_list_of(const ui_held_view_t& view)
{
    ui_view_t* v = view.get();
    // The type bit is tested before the static cast, so a view with this id that is not a list
    // yields null. The pointer is borrowed from the held view and is used only while the caller
    // keeps that view.
    return v && (v->user_type_bits & UI_TYPE_LIST) ? static_cast<ui_comp_list_t*>(v) : nullptr;
}

}  // namespace

ui_handler_service_truck_stop_t::ui_handler_service_truck_stop_t() = default;

ui_handler_service_truck_stop_t::~ui_handler_service_truck_stop_t()
{
    showroom_texture.reset();
    background_window.reset();
}

// --- showing and hiding ---

void ui_handler_service_truck_stop_t::on_wshow()
{
    engine_api_table.snd_set_current_tag(UI_SOUND_TAG_MENU);
    fill_colour_list();
    // Forgets the category of an earlier visit, so the carousel opens on its first item.
    saved_category = -1;
    ui_pshow(UI_POINTER_NORMAL);
    rebuild_pending = true;
    shop_page = UI_STOP_CATEGORIES;  // a page left earlier has been given back already
    set_page(UI_STOP_CATEGORIES);
    // Emptied first, so that without a truck no look from an earlier visit can be put back.
    saved_paint.set("");
    if (game_actor_u* truck = player_truck()) {
        show_truck_copy();
        // Taken before any preview can run: this is the look the truck owns, and it moves on only
        // when install_item sells another one.
        saved_paint.set(look_name(truck_model(truck)).c_str());
    }
    update_money();
    show_price("");
    background_window.set(ui_winsert(UI_SHOWROOM_BACKGROUND_CLASS, UI_SHOWROOM_BACKGROUND_NAME,
                                     UI_SHOWROOM_BACKGROUND_FLAGS, UI_SHOWROOM_BACKGROUND_FILE, true));
    if (background_window) ui_wshow(background_window.get(), 0);
    showroom_texture.set(
        engine_api_table._mm_obtain_resource(TEXTURE_REQUEST, string(UI_SHOWROOM_REFLECTION), nullptr, 0));
    if (game_proc_t* game = game_proc()) game->bind_vehicle_reflection(showroom_texture.get());
    ui_menu_handler_t::on_wshow();
    // The names are needed only when a page is built, which happens in handler() after this, so
    // collecting them last is early enough.
    collect_accessory_names();
}

void ui_handler_service_truck_stop_t::on_whide()
{
    engine_api_table.snd_set_current_tag(UI_SOUND_TAG_GAME);
    if (background_window) {
        ui_whide(background_window.get());
        ui_wremove(background_window.get());
        background_window.reset();
    }
    // Leaving during a paint job's preview gives the truck back the paint it has paid for.
    if (shop_page == UI_STOP_COLOUR) restore_paint();
    // Calls the basic handler's version by name, passing over the menu handler's, although
    // on_wshow goes through the menu handler.
    ui_handler_t::on_whide();
    // The player's reflection setting is applied before the showroom's texture is dropped, so the
    // texture bound on show is replaced first.
    apply_reflection_cvar();
    showroom_texture.reset();
    if (game_actor_u* truck = player_truck()) truck->update_truck_light_packet();
    ui_pshow(UI_POINTER_NONE);
}

void ui_handler_service_truck_stop_t::leave()
{
    if (service_point)
        service_point->finish_service();
    else if (window_item())
        ui_whide(window_item());
}

// --- the pages ---

void ui_handler_service_truck_stop_t::set_page(int32_t page)
{
    const int32_t left = shop_page;
    shop_page = page;
    if (left != page) {
        // The previews of the page left go: the paint job from the player's truck, the
        // accessory from the copy.
        if (left == UI_STOP_COLOUR)
            restore_paint();
        else if (left == UI_STOP_ACCESSORIES && player_truck())
            show_truck_copy();
    }
    ui_held_window_t window(window_item());
    {
        ui_held_view_t panel(window.get(), UI_STOP_COLOUR_PANEL);
        if (panel) panel->show(page == UI_STOP_COLOUR);
    }
    // Done after the panel is shown, and after restore_paint when there was one, so the list
    // starts from the colour the truck really has.
    if (page == UI_STOP_COLOUR) select_current_colour();
    ui_held_view_t title(window.get(), UI_STOP_TITLE);
    if (title && page >= 0 && page <= UI_STOP_COLOUR) title.set_member("value", page_titles[page]);
}

void ui_handler_service_truck_stop_t::show_price(const char* text)
{
    ui_held_window_t window(window_item());
    ui_held_view_t panel(window.get(), UI_STOP_PRICE_PANEL);
    // Null and empty text both mean no price, and the whole panel is hidden instead of showing an
    // empty field.
    if (!text || !*text) {
        if (panel) panel->show(false);
        return;
    }
    ui_held_view_t price(window.get(), UI_STOP_PRICE);
    if (price) price.set_member("value", text);
    if (panel) panel->show(true);
}

void ui_handler_service_truck_stop_t::update_money()
{
    const game_actor_u* truck = player_truck();
    if (!truck) return;
    ui_held_window_t window(window_item());
    ui_held_view_t money(window.get(), UI_STOP_MONEY);
    if (money) money.set_member("value", money_text(truck->get_money()).c_str());
}

// Every part of the truck's model except the one named "truck" is taken as an accessory. The part
// name doubles as the unit name for accessory_unit and as the key for find_part, so model parts
// and accessory units must be named alike.
void ui_handler_service_truck_stop_t::collect_accessory_names()
{
    accessory_names.clear();
    model_object_u* model = truck_model(player_truck());
    model_geom_u* geom = model ? model->get_geom() : nullptr;
    if (!geom) return;
    for (uint32_t part = 0; part < model->get_part_count(); ++part) {
        string_dyn_t name;
        if (!token_to_string(&name, geom->get_part_name(part))) continue;
        if (std::strcmp(name.c_str(), "truck") != 0) accessory_names.emplace_back(name.c_str());
    }
    // Sorted by plain byte order, which fixes the order of the items. An index into this list is
    // also the item index and the index kept in asked, so the list must not change while the
    // accessory page or its question is open.
    std::sort(accessory_names.begin(), accessory_names.end(),
              [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
}

// Names the model part or look behind an item, and gives an empty name for the plain colour, for
// an accessory index past the end and for pages without named goods.
std::string ui_handler_service_truck_stop_t::goods_name(unsigned index) const
{
    if (shop_page == UI_STOP_ACCESSORIES) return index < accessory_names.size() ? accessory_names[index] : std::string();
    if (shop_page == UI_STOP_COLOUR && index >= 1) return paint_name(index);
    return std::string();
}

bool ui_handler_service_truck_stop_t::is_owned(unsigned index) const
{
    if (is_version_page(shop_page)) {
        const std::string name = unit_name(installed_part(shop_page));
        if (name.empty()) return false;
        // The last character of the name is the installed version. A name ending in 2 makes
        // indices 0 and 1 owned, so lower versions count as owned too, and leaves index 2 for
        // sale. A last character that is not a digit reads as 0, and nothing is owned.
        const long installed = std::strtol(name.c_str() + name.size() - 1, nullptr, 10);
        return static_cast<long>(index) < installed;
    }
    model_object_u* model = truck_model(player_truck());
    if (shop_page == UI_STOP_ACCESSORIES) {
        const int part = index < accessory_names.size() ? find_part(model, accessory_names[index].c_str()) : -1;
        // Ownership of an accessory is not stored separately here: a visible part on the player's
        // own model is an owned one. Previews therefore go to the copy and not to this model.
        return part >= 0 && model->is_part_visible(static_cast<uint32_t>(part));
    }
    // Reads the real model, whose look a preview may have changed. The result is settled when the
    // items are built, after set_page has put the paid look back.
    if (shop_page == UI_STOP_COLOUR && index >= 1) return model && look_name(model) == paint_name(index);
    return false;
}

bool ui_handler_service_truck_stop_t::get_upgrade_price(unsigned index, int32_t* price, float* game_points) const
{
    float unit_cost = 0.0f;
    float points = 0.0f;
    if (shop_page == UI_STOP_COLOUR && index == 0) {
        // The plain colour has a fixed price and no unit behind it, and its needed points stay 0.
        unit_cost = static_cast<float>(UI_STOP_PLAIN_PRICE);
    } else {
        const unit_base_t* unit =
            is_version_page(shop_page) ? version_unit(shop_page, index) : accessory_unit(goods_name(index));
        // Covers a missing unit as well as one of a class without a price; price and points are
        // then left as the caller set them. On success the price loses its fraction, so 149.9
        // becomes 149.
        if (!unit || !unit_price(unit, &unit_cost, &points)) return false;
    }
    *price = static_cast<int32_t>(unit_cost);
    *game_points = points;
    return true;
}

// Takes the items out of the window and the strip while the list still holds them, then empties
// all parallel lists together. The base class keeps raw pointers into shop_ids and shop_enabled
// from setup_items, so those are cleared here too and are set again only by rebuild().
void ui_handler_service_truck_stop_t::remove_items()
{
    ui_held_window_t window(window_item());
    ui_held_view_t strip(window.get(), UI_SHOWROOM_STRIP);
    for (unsigned i = 0; i < shop_items.get_count(); ++i) {
        c_item_t* item = shop_items[i].get();
        if (window.get()) window.get()->kill_view(item);
        if (strip) strip->remove_child(item);
    }
    shop_items.clear();
    shop_ids.clear();
    shop_enabled.clear();
    item_prices.clear();
    item_texts.clear();
    // The base must not look at the emptied lists.
    item_ids = nullptr;
    item_enabled = nullptr;
    item_count = 0;
}

// Adds one entry to every list or to none. On false the lists are unchanged, and the caller still
// has to take the spawned item out of the window and strip.
bool ui_handler_service_truck_stop_t::append_item(c_item_t* item, int32_t id, int32_t price, const char* text)
{
    const unsigned count = shop_items.get_count();
    // Room in every list first: the appends after these cannot fail, so the lists stay in step.
    shop_items.reserve(count + 1);
    shop_ids.reserve(count + 1);
    shop_enabled.reserve(count + 1);
    item_prices.reserve(count + 1);
    if (shop_items.get_capacity() <= count || shop_ids.get_capacity() <= count ||
        shop_enabled.get_capacity() <= count || item_prices.get_capacity() <= count)
        return false;
    shop_items.append(c_item_ptr_t(item));
    shop_ids.append(id);
    shop_enabled.append(true);
    item_prices.append(price);
    item_texts.emplace_back(text);
    return true;
}

c_item_t* ui_handler_service_truck_stop_t::make_item(ui_view_t* strip, unsigned index, const char* look)
{
    return showroom_spawn_item(window_item(), strip, index, UI_STOP_ITEM_WIDTH, look, true);
}

// Replaces the strip's items with those of shop_page. The price stored for each item also carries
// its state: a positive price can be bought, while UI_STOP_OWNED and UI_STOP_UNAVAILABLE tell
// focus_changed what to show instead. Ownership is tested before the price, so an owned item is
// never offered again.
void ui_handler_service_truck_stop_t::build_items()
{
    remove_items();
    ui_held_window_t window(window_item());
    ui_held_view_t strip(window.get(), UI_SHOWROOM_STRIP);
    if (!strip) return;
    game_actor_u* truck = player_truck();
    const float points = truck ? truck->get_points() : 0.0f;
    unsigned count = 0;
    if (shop_page == UI_STOP_CATEGORIES)
        count = CATEGORY_COUNT;
    else if (is_version_page(shop_page))
        count = VERSION_COUNT;
    else if (shop_page == UI_STOP_ACCESSORIES)
        count = static_cast<unsigned>(accessory_names.size());
    else if (shop_page == UI_STOP_COLOUR) {
        model_object_u* model = truck_model(truck);
        model_desc_u* desc = model ? model->get_desc() : nullptr;
        // One item for each look of the model, with the plain colour taking the first place: a
        // model with five looks gives the plain item and "paint0" to "paint3".
        count = desc ? desc->get_look_count() : 0;
    }
    const char* icon = shop_page > UI_STOP_CATEGORIES && shop_page <= UI_STOP_COLOUR ? icon_names[shop_page - 1] : "";
    for (unsigned i = 0; i < count; ++i) {
        std::string look;
        std::string text;
        // Stays in place for the categories, for goods without a unit and when there is no truck,
        // so none of these gets a price.
        int32_t price = UI_STOP_UNAVAILABLE;
        if (shop_page == UI_STOP_CATEGORIES) {
            look = markup(icon_names[i], AVAILABLE_END);
        } else if (shop_page == UI_STOP_COLOUR && i == 0) {
            look = markup(icon, AVAILABLE_END);
            text = PLAIN_COLOUR_TEXT;
            price = UI_STOP_PLAIN_PRICE;
        } else {
            const std::string name = goods_name(i);
            int32_t cost = 0;
            float needed = 0.0f;
            if (truck && is_owned(i)) {
                look = markup(icon, OWNED_END);
                price = UI_STOP_OWNED;
                text = name;
            } else if (truck && get_upgrade_price(i, &cost, &needed)) {
                // Points equal to the need are enough: with 500 needed, 500 unlocks the item and
                // 499 leaves it locked. A locked item keeps its icon and text but not its cost, so
                // its price is not shown.
                const bool locked = points < needed;
                look = markup(icon, locked ? LOCKED_END : AVAILABLE_END);
                price = locked ? UI_STOP_UNAVAILABLE : cost;
                if (const accessory_data_u* unit = accessory_unit(name)) text = unit->ui_name.c_str();
            } else {
                look = markup(icon, AVAILABLE_END);
                text = name;
            }
        }
        c_item_t* item = make_item(strip.get(), i, look.c_str());
        if (!item) continue;
        const int32_t id = UI_SHOWROOM_FIRST_ITEM + static_cast<int32_t>(i);
        if (!append_item(item, id, price, text.c_str())) {
            // Without list entries the item could not be priced or bought, so it is taken out
            // again rather than left dead in the strip.
            error("[ui] the truck stop has no room for item %d: it is left out", id);
            if (window.get()) window.get()->kill_view(item);
            strip->remove_child(item);
        }
        // Run for each item, also after one was taken out again, so the group has caught up before
        // the next item is spawned.
        if (auto* group = dynamic_cast<ui_group_t*>(strip.get())) {
            group->group_changed();
            group->handler();
        }
    }
}

// Builds the items and hands the lists to the base class, which goes on reading them in place. The
// lists may therefore only be changed through remove_items, which withdraws those pointers.
void ui_handler_service_truck_stop_t::rebuild()
{
    build_items();
    const unsigned count = shop_ids.get_count();
    focused_id = count ? UI_SHOWROOM_FIRST_ITEM : -1;
    setup_items(shop_ids.get_data(), shop_enabled.get_data(), count, UI_SHOWROOM_STRIP, UI_SHOWROOM_PREV_ARROW,
                UI_SHOWROOM_NEXT_ARROW, UI_SHOWROOM_BAND_MIN_X, UI_SHOWROOM_BAND_MAX_X, true);
    // Coming back from a page puts the focus on the category it was entered from instead of the
    // first one.
    if (shop_page == UI_STOP_CATEGORIES && saved_category >= 0) select_item(saved_category, true);
}

// --- previews and paint ---

vehicle_u* ui_handler_service_truck_stop_t::shown_copy() const
{
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), UI_SHOWROOM_VEHICLE);
    auto* turntable = dynamic_cast<ui_comp_vehicle_t*>(view.get());
    return turntable ? turntable->truck.get() : nullptr;
}

// Puts a fresh copy of the player's truck on the turntable. This is also how previews are dropped:
// an accessory or colour shown only on the old copy does not come along.
void ui_handler_service_truck_stop_t::show_truck_copy()
{
    game_actor_u* truck = player_truck();
    vehicle_4wheel_u* vehicle = truck ? truck->get_vehicle() : nullptr;
    if (!vehicle) return;
    {
        ui_held_window_t window(window_item());
        ui_held_view_t view(window.get(), UI_SHOWROOM_VEHICLE);
        auto* turntable = dynamic_cast<ui_comp_vehicle_t*>(view.get());
        if (!turntable || !turntable->show_vehicle_copy(vehicle)) return;
    }
    // A copy is built from the model file: the accessories the truck has bought show on it.
    model_object_u* own = vehicle->get_model();
    vehicle_u* copy = shown_copy();
    model_object_u* copied = copy ? copy->get_model() : nullptr;
    if (!own || !copied) return;
    // The two models are matched by part number, and the smaller count bounds the loop, so neither
    // is asked for a part it does not have.
    const uint32_t parts = std::min(own->get_part_count(), copied->get_part_count());
    for (uint32_t part = 0; part < parts; ++part) copied->set_part_visible(part, own->is_part_visible(part));
}

// Changes the turntable's copy only, so the player's truck is not touched and is_owned does not
// take a preview for a purchase.
void ui_handler_service_truck_stop_t::show_accessory(const char* name, bool shown)
{
    vehicle_u* copy = shown_copy();
    model_object_u* model = copy ? copy->get_model() : nullptr;
    const int part = find_part(model, name);
    if (part >= 0) model->set_part_visible(static_cast<uint32_t>(part), shown);
}

void ui_handler_service_truck_stop_t::fill_colour_list()
{
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), UI_STOP_COLOUR_LIST);
    ui_comp_list_t* list = colour_list_of(view);
    if (!list) return;
    list->clear_items();
    ui_list_entry_t entry;
    entry.mask = UI_LIST_PML | UI_LIST_DATA;
    for (unsigned i = 0; i < UI_STOP_COLOUR_COUNT; ++i) {
        char text[16];
        // The row's text is the colour in hex, such as "ff8b7f7f" for the first row: eight digits
        // and the terminator fit well within the buffer. The row's data holds the table index
        // instead, which selected_colour turns back into the colour.
        std::snprintf(text, sizeof text, "%x", ui_stop_paint_colours[i]);
        entry.pml = text;
        entry.data = i;
        list->insert_item(entry, list->entry_count());
    }
    list->select_item(0, false);
}

void ui_handler_service_truck_stop_t::select_current_colour()
{
    const game_actor_u* truck = player_truck();
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), UI_STOP_COLOUR_LIST);
    ui_comp_list_t* list = colour_list_of(view);
    if (!list || !truck) return;
    int row = -1;
    for (unsigned i = 0; i < UI_STOP_COLOUR_COUNT && i < list->entry_count(); ++i)
        if (ui_stop_paint_colours[i] == truck->truck_color) {
            row = static_cast<int>(i);
            break;
        }
    // Row -1 leaves nothing selected. selected_colour then fails, so the plain colour cannot be
    // bought until the player picks a row.
    list->select_item(row, false);
}

namespace {

// The colour of the list's selected row; false without a selected row.
bool selected_colour(ui_comp_list_t* list, uint32_t* colour)
{
    // Only the data is asked for. It is checked against the table's size before it is used as an
    // index.
    ui_list_entry_t entry;
    entry.mask = UI_LIST_DATA;
    if (!list || list->selected < 0 || !list->get_item(static_cast<unsigned>(list->selected), &entry) ||
        entry.data >= UI_STOP_COLOUR_COUNT)
        return false;
    *colour = ui_stop_paint_colours[entry.data];
    return true;
}

}  // namespace

// Makes the selected colour the truck's own, both in the actor and on its vehicle. Part of a
// purchase only; browsing the list goes through preview_colour.
void ui_handler_service_truck_stop_t::apply_chosen_colour()
{
    game_actor_u* truck = player_truck();
    uint32_t colour = 0;
    {
        ui_held_window_t window(window_item());
        ui_held_view_t view(window.get(), UI_STOP_COLOUR_LIST);
        if (!truck || !selected_colour(colour_list_of(view), &colour)) return;
    }
    truck->truck_color = colour;
    if (vehicle_4wheel_u* vehicle = truck->get_vehicle()) vehicle->set_paint_rgba(colour);
    show_truck_copy();
}

void ui_handler_service_truck_stop_t::preview_colour()
{
    uint32_t colour = 0;
    {
        ui_held_window_t window(window_item());
        ui_held_view_t view(window.get(), UI_STOP_COLOUR_LIST);
        if (!selected_colour(colour_list_of(view), &colour)) return;
    }
    // Paints the copy and leaves truck_color alone, so a fresh copy is enough to undo it.
    if (vehicle_u* copy = shown_copy()) copy->set_paint_rgba(colour);
}

void ui_handler_service_truck_stop_t::step_colour(bool up)
{
    ui_held_window_t window(window_item());
    ui_held_view_t view(window.get(), UI_STOP_COLOUR_LIST);
    ui_comp_list_t* list = colour_list_of(view);
    if (!list) return;
    const int selected = list->selected;
    // Stops at both ends instead of wrapping. With no row selected the index is -1, so down goes
    // to row 0 and up does nothing.
    if (up && selected > 0)
        list->select_item(selected - 1, true);
    else if (!up && selected + 1 < static_cast<int>(list->entry_count()))
        list->select_item(selected + 1, true);
}

// Puts a look on the player's real model, paints it in the truck's stored colour and refreshes the
// copy from it. Previews and purchases both come through here; what makes a look permanent is that
// install_item also writes it to saved_paint.
void ui_handler_service_truck_stop_t::apply_paint(const char* look)
{
    game_actor_u* truck = player_truck();
    vehicle_4wheel_u* vehicle = truck ? truck->get_vehicle() : nullptr;
    if (!vehicle) return;
    model_object_u* model = vehicle->get_model();
    model_desc_u* desc = model ? model->get_desc() : nullptr;
    if (desc && look && *look) {
        const int index = desc->find_look(string(look));
        if (index >= 0) model->set_look(static_cast<uint32_t>(index), desc->get_directory());
        truck->set_hood_look(string(look));  // the cab's bonnet wears the same job
    }
    vehicle->set_paint_rgba(truck->truck_color);
    show_truck_copy();
}

// Goes back to the look last paid for. If the model already wears it, the copy is still rebuilt,
// because preview_colour may have painted only the copy. An empty saved_paint means no look was
// known on show, and the model is left as it is.
void ui_handler_service_truck_stop_t::restore_paint()
{
    if (!saved_paint.is_empty() && look_name(truck_model(player_truck())) != saved_paint.c_str())
        apply_paint(saved_paint.c_str());
    else if (player_truck()) show_truck_copy();
}

// --- actions ---

void ui_handler_service_truck_stop_t::item_activated(int id)
{
    if (!player_truck()) return;
    if (shop_page == UI_STOP_CATEGORIES) {
        // Keeps the focused id, not the activated one, for rebuild() to select on the way back.
        saved_category = focused_id;
        const int category = id - UI_SHOWROOM_FIRST_ITEM;
        if (category >= 0 && category < static_cast<int>(CATEGORY_COUNT)) set_page(UI_STOP_ENGINE + category);
        rebuild_pending = true;
        return;
    }
    const int index = id - UI_SHOWROOM_FIRST_ITEM;
    if (index < 0 || static_cast<unsigned>(index) >= item_prices.get_count()) return;
    ask_purchase(static_cast<unsigned>(index));
}

// Opens the message box for one item and records what was asked. Prices below 1 are refused here,
// and so is a second question while one is open, since asked holds a single purchase.
void ui_handler_service_truck_stop_t::ask_purchase(unsigned index)
{
    const game_actor_u* truck = player_truck();
    if (!truck || index >= item_prices.get_count() || item_prices[index] < 1 || waiting_for_answer) return;
    const int32_t price = item_prices[index];
    game_proc_t* game = game_proc();
    if (!game) return;
    // Money equal to the price is not enough.
    const bool affordable = truck->get_money() > static_cast<float>(price);
    const bool shown = affordable
                           ? game->show_message_box(" ", WANT_UPGRADE, UI_MSGBOX_YES_NO, int(UI_MSGBOX_ANSWER_NO))
                           : game->show_message_box(" ", NOT_ENOUGH_MONEY, UI_MSGBOX_CLOSE, int(UI_MSGBOX_ANSWER_CLOSE));
    // Only a box that was shown is waited for; only the question can be answered yes.
    if (!shown) return;
    waiting_for_answer = true;
    // The refusal is waited for as well, with -1 as its page, so no other purchase can be asked
    // until it has closed and handler() installs nothing for it.
    asked.page = affordable ? shop_page : -1;
    asked.index = index;
    asked.price = price;
}

// Carries out an answered purchase in two steps: everything that can fail is checked first, then
// the money is taken and the goods are applied with no way out in between. A new kind of goods
// needs its checks before add_money, or the player could pay for nothing.
void ui_handler_service_truck_stop_t::install_item(const ui_stop_purchase_t& purchase)
{
    game_actor_u* truck = player_truck();
    vehicle_4wheel_u* vehicle = truck ? truck->get_vehicle() : nullptr;
    driveable_vehicle_data_u* data = truck ? truck->get_truck_data() : nullptr;
    if (!vehicle || !data || !current_world()) return;
    // The money may have gone elsewhere while the question was open.
    if (!(truck->get_money() > static_cast<float>(purchase.price))) return;
    const int32_t page = purchase.page;
    const unsigned index = purchase.index;
    // Looked up again from the page and index, as asked keeps no unit pointer that could go stale
    // while the question was open.
    unit_base_t* version = is_version_page(page) ? version_unit(page, index) : nullptr;
    std::string look;
    if (is_version_page(page)) {
        if (!version) return;  // a missing unit is not sold
    } else if (page == UI_STOP_ACCESSORIES) {
        // Also guarantees that the second find_part after the payment returns a valid part number
        // for the cast to unsigned.
        if (index >= accessory_names.size() || find_part(vehicle->get_model(), accessory_names[index].c_str()) < 0)
            return;
    } else if (page == UI_STOP_COLOUR) {
        if (index == 0) {
            uint32_t colour = 0;
            ui_held_window_t window(window_item());
            ui_held_view_t view(window.get(), UI_STOP_COLOUR_LIST);
            if (!selected_colour(colour_list_of(view), &colour)) return;  // no colour chosen
            look = UI_STOP_PLAIN_LOOK;
        } else {
            look = paint_name(index);
        }
    } else {
        return;
    }

    truck->add_money(-static_cast<float>(purchase.price));
    update_money();
    if (version) {
        unit_base_t** slot = part_slot(data, page);
        // The new part gains its reference before the old one is released, so the order holds even
        // if both are the same unit.
        version->add_ref();
        unit_base_t* old = *slot;
        *slot = version;
        unit_base_t::release_link(old);
    } else if (page == UI_STOP_ACCESSORIES) {
        model_object_u* model = vehicle->get_model();
        model->set_part_visible(static_cast<uint32_t>(find_part(model, accessory_names[index].c_str())), true);
        if (shop_page == page && index < item_prices.get_count()) item_prices[index] = UI_STOP_OWNED;
    } else {
        // The colour has to be set before apply_paint, which paints the vehicle from truck_color.
        if (index == 0) apply_chosen_colour();
        apply_paint(look.c_str());
        // Must be written before set_page below, which calls restore_paint when leaving the colour
        // page; with the old look still saved, it would take the bought paint off again.
        saved_paint.set(look.c_str());
    }
    // Told last, once the part, accessory or paint is in place, so the truck reacts to its final
    // state.
    truck->on_vehicle_changed();
    set_page(UI_STOP_CATEGORIES);
    rebuild_pending = true;
}

// Runs the delayed work before the menu handler's own frame: first a requested rebuild, then the
// answer of the message box. A purchase made here asks for its rebuild after that step has passed,
// so the new items appear with the next call.
void ui_handler_service_truck_stop_t::handler()
{
    if (rebuild_pending) {
        rebuild();
        rebuild_pending = false;
    }
    if (waiting_for_answer) {
        const game_proc_t* game = game_proc();
        const uint32_t result = game ? game->message_box_result() : 0;
        if (!(result & UI_MSGBOX_OPEN)) {
            // Cleared before installing, so one answer is used once. Without a game process the
            // result is 0, which ends the wait with no purchase.
            waiting_for_answer = false;
            if ((result & UI_MSGBOX_ANSWER_YES) && asked.page > UI_STOP_CATEGORIES) install_item(asked);
            asked = ui_stop_purchase_t();
        }
    }
    ui_menu_handler_t::handler();
}

// Shows the description, price and preview of the newly focused item and takes back the preview of
// the previous one. The index comes from the id, and both ids are checked against the lists,
// because they may lie outside the current items.
void ui_handler_service_truck_stop_t::focus_changed(int old_id, int new_id)
{
    ui_held_window_t window(window_item());
    ui_held_view_t description(window.get(), UI_STOP_DESCRIPTION);
    const int index = new_id - UI_SHOWROOM_FIRST_ITEM;
    if (index < 0) return;
    const unsigned i = static_cast<unsigned>(index);
    if (shop_page == UI_STOP_CATEGORIES) {
        if (description && i < CATEGORY_COUNT) description.set_member("value", category_texts[i]);
        show_price("");
        return;
    }
    // Passing this check also covers item_texts, which append_item grows in step with the prices.
    if (i >= item_prices.get_count()) return;
    const int32_t price = item_prices[i];
    auto price_text = [&] {
        if (price > 0)
            show_price(money_text(price).c_str());
        else if (price == UI_STOP_OWNED)
            show_price(INSTALLED_TEXT);
        else
            show_price("");
    };
    if (is_version_page(shop_page)) {
        if (description && i < VERSION_COUNT) description.set_member("value", version_texts[i]);
        price_text();
        return;
    }
    if (description) description.set_member("value", item_texts[i].c_str());
    {
        ui_held_view_t panel(window.get(), UI_STOP_COLOUR_PANEL);
        // set_page opens the colour panel for the whole page; here it is narrowed to the plain
        // item, the only one sold with a chosen colour.
        if (panel) panel->show(shop_page == UI_STOP_COLOUR && i == 0);
    }
    if (shop_page == UI_STOP_ACCESSORIES) {
        // The previous item's preview goes; one the truck owns was never a preview.
        const int old_index = old_id - UI_SHOWROOM_FIRST_ITEM;
        if (old_index >= 0 && static_cast<unsigned>(old_index) < item_prices.get_count() &&
            static_cast<unsigned>(old_index) < accessory_names.size() && item_prices[old_index] > 0)
            show_accessory(accessory_names[old_index].c_str(), false);
        // An owned accessory is left alone, as the copy already shows it. A positive price
        // switches the preview on, and an unavailable one makes sure the part is hidden.
        if (i < accessory_names.size() && price != UI_STOP_OWNED) show_accessory(accessory_names[i].c_str(), price > 0);
    } else if (shop_page == UI_STOP_COLOUR) {
        if (price > 0 && i == 0) {
            apply_paint(UI_STOP_PLAIN_LOOK);
            // The copy was just rebuilt in the truck's stored colour, so the list is put back on
            // that colour to match it.
            select_current_colour();
        } else if (price > 0) {
            apply_paint(paint_name(i).c_str());
        } else {
            // An owned or locked paint job is not previewed; the truck goes back to the look it
            // has paid for.
            restore_paint();
        }
    }
    price_text();
}

// The menu handler sees each action first and its answer is not used. The return value is true for
// the Escape, Up and Down keys taken here, and false for button presses, list choices and
// everything else.
bool ui_handler_service_truck_stop_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_menu_handler_t::handle(source, type, param);
    if (type == UI_ACTION_ACTIVATED && source) {
        if (source->id == UI_STOP_BUY_BUTTON)
            item_activated(focused_id);
        else if (source->id == UI_STOP_LEAVE_BUTTON)
            leave();
        return false;
    }
    if (type == UI_ACTION_ENTRY_CHOSEN) {
        preview_colour();
        return false;
    }
    // Keys from the window only: the focused view reports the same key.
    if (type != UI_ACTION_KEY_PRESSED || !param || !source || source->own_item != window_item()) return false;
    switch (param->key.code) {
    case UI_KEY_ESCAPE:
        if (shop_page == UI_STOP_CATEGORIES) {
            leave();
        } else {
            set_page(UI_STOP_CATEGORIES);  // takes a paint job's preview back
            rebuild_pending = true;
        }
        return true;
    case UI_KEY_UP:
        if (shop_page == UI_STOP_COLOUR) step_colour(true);
        // Up and Down count as handled on every page, though they move the colour list only on the
        // colour page.
        return true;
    case UI_KEY_DOWN:
        if (shop_page == UI_STOP_COLOUR) step_colour(false);
        return true;
    default: return false;
    }
}

}  // namespace zelvo
