/*
 * Runs a dialog whose list changes with page. fill_list builds the rows of the current page, and
 * show_answer reads the selected row's data back to switch the page, open the statistics, make the
 * emergency call or pass a driver to act_on_driver. say only prepares secretary_text, so it has to
 * run before the start_typing that displays it. handle brings both Enter and a chosen row to
 * show_answer, and Escape leads back through the greeting to the pause menu.
 */
#include "game/ui/dialogs/ui_handler_secretary.h"

#include <algorithm>
#include <vector>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/world_data_units.h"
#include "game/ui/components/format_thousands.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_list.h"
#include "game/ui/components/ui_held_view.h"
#include "game/ui/dialogs/secretary_truck_link.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/world/points/mission_item.h"
#include "zxcore/runtime/random.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {

namespace {

constexpr int NORMAL_POINTER = 0;
constexpr int NO_POINTER = -1;
constexpr const char* MENU_LOOK = "12";
constexpr const char* DRIVERS_LOOK = "13";
constexpr const char* GREETINGS[] = {"@@ui_secretary1@@", "@@ui_secretary2@@", "@@ui_secretary3@@"};
constexpr ui_submenu_row_t STATISTICS_ROW = {"secretary", "statistics", MISSION_WINDOW_LAYER, UI_STATISTICS_FILE};

// key is shown as the row's markup; data is what show_answer switches on when the row is chosen.
struct menu_row_t {
    const char* key;
    uint32_t data;
};
constexpr menu_row_t MENU_ROWS[] = {
    {"@@ui_call911@@", UI_SECRETARY_ROW_CALL},      {"@@ui_statistics@@", UI_SECRETARY_ROW_STATISTICS},
    {"@@ui_hire_driver@@", UI_SECRETARY_ROW_HIRE},  {"@@ui_fire_driver@@", UI_SECRETARY_ROW_FIRE},
    {"@@ui_show_drivers@@", UI_SECRETARY_ROW_DRIVERS},
};
constexpr menu_row_t CALL_ROWS[] = {{"@@ui_yes@@", UI_SECRETARY_ROW_YES}, {"@@ui_no@@", UI_SECRETARY_ROW_NO}};

// The common list of the window, held for one scope.
struct held_list_t {
    // view is built from window, so window must stay declared first. Destruction runs in reverse
    // and lets go of the view before its window.
    explicit held_list_t(c_item_t* window_item) : window(window_item), view(window.get(), UI_MISSION_ANSWER_VIEW) {}
    // The type bits are checked before the static_cast, so a missing view or one that is no list
    // gives null, which callers must test.
    ui_comp_list_t* get() const
    {
        return view && (view->user_type_bits & UI_TYPE_LIST) ? static_cast<ui_comp_list_t*>(view.get()) : nullptr;
    }
    ui_held_window_t window;
    ui_held_view_t view;
};

// A driver's row: "name|points", the unit's name as its text.
ui_list_entry_t driver_entry(const driver_data_u* driver, uint32_t row)
{
    ui_list_entry_t entry;
    string_dyn_t markup;
    markup.printf("%s|%d", driver->driver_name.c_str(), ui_truncated_int(driver->game_points));
    entry.pml.set(markup.c_str());
    string_dyn_t name;
    driver->get_name(&name);
    // The text holds the unit's name because act_on_driver looks the driver up by it.
    entry.text.set(name.c_str());
    // Row 3 gets 1003. These values lie above the fixed rows' 400 to 440, so show_answer's switch
    // sends them to its default case.
    entry.data = UI_SECRETARY_ROW_DRIVER + row;
    entry.mask = UI_LIST_PML | UI_LIST_TEXT | UI_LIST_DATA;
    return entry;
}

bool is_hired(const secretary_truck_t* truck, const driver_data_u* driver)
{
    const std::vector<driver_data_u*>& hired = truck->get_hired_drivers();
    return std::find(hired.begin(), hired.end(), driver) != hired.end();
}

}  // namespace

// Null without a game, or when its actor does not implement secretary_truck_t; the methods here
// test for it before use.
secretary_truck_t* secretary_truck()
{
    auto* game = current_game();
    return game ? dynamic_cast<secretary_truck_t*>(game->game_actor.get()) : nullptr;
}

ui_handler_secretary_t::ui_handler_secretary_t() = default;

ui_handler_secretary_t::~ui_handler_secretary_t() = default;

void ui_handler_secretary_t::say(const char* key, const char* placeholder, const char* with)
{
    const char* translated = lcl_translate(key, nullptr, 0);
    secretary_text = translated ? translated : "";
    if (placeholder && with) mission_replace(secretary_text, placeholder, with);
}

void ui_handler_secretary_t::on_wshow()
{
    ui_pshow(NORMAL_POINTER);
    ui_mission_dialog_t::on_wshow();
    show_greeting();
}

void ui_handler_secretary_t::on_whide()
{
    ui_mission_dialog_t::on_whide();
    ui_pshow(NO_POINTER);
}

void ui_handler_secretary_t::on_wdestroy()
{
    ui_menu_remove_window(&statistics_window);
    ui_mission_dialog_t::on_wdestroy();
}

void ui_handler_secretary_t::show_greeting()
{
    // The 3 must match the number of entries in GREETINGS.
    say(GREETINGS[v_rand_u(3)]);
    start_typing(&secretary_text, UI_MISSION_MESSAGE_VIEW);
    page = UI_SECRETARY_MENU;
    // The menu page sets no text of its own in fill_list, so the greeting just started stays.
    fill_list();
}

// The rows are gathered in a local vector first, because the hire and fire pages choose their text
// by whether any driver was found. The list view is emptied and refilled last.
void ui_handler_secretary_t::fill_list()
{
    std::vector<ui_list_entry_t> rows;
    const menu_row_t* fixed = nullptr;
    size_t fixed_count = 0;
    if (page == UI_SECRETARY_MENU) {
        fixed = MENU_ROWS;
        fixed_count = std::size(MENU_ROWS);
    } else if (page == UI_SECRETARY_CALL) {
        fixed = CALL_ROWS;
        fixed_count = std::size(CALL_ROWS);
    }
    for (size_t i = 0; i < fixed_count; ++i) {
        ui_list_entry_t entry;
        entry.pml.set(fixed[i].key);
        entry.data = fixed[i].data;
        entry.mask = UI_LIST_PML | UI_LIST_DATA;
        rows.push_back(entry);
    }
    secretary_truck_t* truck = secretary_truck();
    if (truck && page == UI_SECRETARY_HIRE) {
        auto* game = dynamic_cast<base_ctrl_u*>(current_controller());
        const float points = truck->get_points();
        if (game) {
            for (unit_base_t* unit : game->drivers) {
                auto* driver = dynamic_cast<driver_data_u*>(unit);
                // A driver whose points equal the truck's is still offered: at 500 points, one
                // with 500 is listed and one with 501 is not.
                if (!driver || !driver->is_alive() || driver->game_points > points || is_hired(truck, driver)) continue;
                // The number is taken from the rows kept so far, so skipped drivers leave no gap:
                // if the first is skipped, the second gets 1000.
                rows.push_back(driver_entry(driver, static_cast<uint32_t>(rows.size())));
            }
        }
    } else if (truck && (page == UI_SECRETARY_HIRED || page == UI_SECRETARY_FIRE)) {
        for (driver_data_u* driver : truck->get_hired_drivers())
            rows.push_back(driver_entry(driver, static_cast<uint32_t>(rows.size())));
    }
    if (page == UI_SECRETARY_HIRE) say(rows.empty() ? "@@ui_no_driver_hire@@" : "@@ui_select_driver_hire@@");
    if (page == UI_SECRETARY_FIRE) say(rows.empty() ? "@@ui_no_driver_fire@@" : "@@ui_select_driver_fire@@");
    // Relies on the driver pages being numbered after the menu and the call page. The page of
    // hired drivers gets no text above, so its caller must have called say already; the menu and
    // call texts are typed by their callers.
    if (page >= UI_SECRETARY_HIRE) start_typing(&secretary_text, UI_MISSION_MESSAGE_VIEW);

    held_list_t held(window_item());
    ui_comp_list_t* list = held.get();
    // Without a list the page and the text have still changed; just the rows are missing.
    if (!list) return;
    list->clear_items();
    held.view.set_member("look", page <= UI_SECRETARY_CALL ? MENU_LOOK : DRIVERS_LOOK);
    // Inserting at the current count appends, which keeps the order of rows.
    for (const ui_list_entry_t& entry : rows) list->insert_item(entry, list->entry_count());
    list->select_item(0, false);
}

// The new window is inserted before the earlier one is removed, so a failed insertion leaves the
// earlier window and statistics_window untouched.
void ui_handler_secretary_t::open_statistics()
{
    c_item_ptr_t window;
    ui_menu_insert_window(STATISTICS_ROW, &window);
    if (!window.get()) return;
    ui_menu_remove_window(&statistics_window);
    statistics_window = window;
    ui_wshow(window.get(), 0);
}

// The call leads straight back to the game and not to the pause menu, so the sound tag and the
// paused updates are restored here.
void ui_handler_secretary_t::close_after_call()
{
    if (c_item_t* window = window_item()) ui_whide(window);
    engine_api_table.snd_set_current_tag(UI_SOUND_TAG_GAME);
    if (game_proc_t* game = game_proc()) game->set_update_paused(false);
    ui_pshow(NO_POINTER);
}

// The page decides between hiring and firing. On the page of hired drivers the call returns at
// once, which makes that page a plain display.
void ui_handler_secretary_t::act_on_driver(unsigned row, const char* unit_name)
{
    secretary_truck_t* truck = secretary_truck();
    if (!truck || (page != UI_SECRETARY_HIRE && page != UI_SECRETARY_FIRE)) return;
    unit_ref_t<driver_data_u> driver;
    // A row names a unit; only a driver is hired or fired.
    driver.set(dynamic_cast<driver_data_u*>(unit_system_t::find_unit(string(unit_name))));
    driver_data_u* found = driver.get();
    // Null when no unit has that name or the unit is not a driver; the text and the list then stay
    // as they are.
    if (!found) return;
    if (page == UI_SECRETARY_HIRE) {
        say("@@ui_driver_hired@@", "$driver$", found->driver_name.c_str());
        truck->hire_driver(found);
    } else {
        // Checked before say, so a driver who is no longer hired changes neither the text nor the
        // list.
        if (!is_hired(truck, found)) return;
        say("@@ui_driver_fired@@", "$driver$", found->driver_name.c_str());
        truck->fire_driver(found);
    }
    start_typing(&secretary_text, UI_MISSION_MESSAGE_VIEW);
    held_list_t held(window_item());
    // Just this row is taken out, without a refill. Nothing here renumbers the data of the rest:
    // once row 0 is gone, the row with 1001 stands first. That is why show_answer passes the
    // selected position and not data less 1000.
    if (ui_comp_list_t* list = held.get()) list->remove_item(row, false);
}

bool ui_handler_secretary_t::show_answer()
{
    ui_list_entry_t entry;
    entry.mask = UI_LIST_TEXT | UI_LIST_DATA;
    int32_t row = -1;
    {
        // The entry is copied out and the list let go before the switch, whose cases may rebuild
        // the list or hide the window.
        held_list_t held(window_item());
        ui_comp_list_t* list = held.get();
        if (!list || list->selected == -1 || !list->get_item(static_cast<unsigned>(list->selected), &entry))
            return false;
        row = list->selected;
    }
    secretary_truck_t* truck = secretary_truck();
    switch (entry.data) {
    case UI_SECRETARY_ROW_CALL:
        // Without a truck there is no price to name, so the old text stays, but the question's two
        // rows still appear.
        if (truck) {
            string_dyn_t money;
            format_thousands(&money, "$", truck->get_service_cost());
            say("@@ui_want_call_911@@", "$money$", money.c_str());
            start_typing(&secretary_text, UI_MISSION_MESSAGE_VIEW);
        }
        page = UI_SECRETARY_CALL;
        fill_list();
        break;
    case UI_SECRETARY_ROW_YES:
        if (truck) truck->call_911();
        close_after_call();
        break;
    case UI_SECRETARY_ROW_NO: show_greeting(); break;
    case UI_SECRETARY_ROW_STATISTICS: open_statistics(); break;
    case UI_SECRETARY_ROW_HIRE:
        page = UI_SECRETARY_HIRE;
        fill_list();
        break;
    case UI_SECRETARY_ROW_FIRE:
        page = UI_SECRETARY_FIRE;
        fill_list();
        break;
    case UI_SECRETARY_ROW_DRIVERS:
        // Must come before fill_list, which types the text for this page but does not choose it.
        say("@@ui_hired_drivers@@");
        page = UI_SECRETARY_HIRED;
        fill_list();
        break;
    default: act_on_driver(static_cast<unsigned>(row), entry.text.c_str()); break;
    }
    return false;
}

void ui_handler_secretary_t::handler()
{
    ui_mission_dialog_t::handler();
    // Carries on the arrow press that handle starts, by the time since the last frame.
    arrows.step(window_item(), static_cast<float>(engine_api_table.sys_get_lastdelta()));
}

bool ui_handler_secretary_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_handler_t::handle(source, type, param);
    if (type == UI_ACTION_KEY_PRESSED && param) {
        // Keys that come from another window are left alone.
        if (!is_own_window(source)) return false;
        const uint16_t key = param->key.code;
        if (key == UI_KEY_UP || key == UI_KEY_DOWN) {
            ui_held_window_t window(window_item());
            return arrows.press(window.get(), key);
        }
        if (key == UI_KEY_ENTER || key == UI_KEY_PAD_ENTER) {
            advance();
            return true;
        }
        if (key != UI_KEY_ESCAPE) return false;
        // Escape goes back one level at a time: from a subpage to the greeting, and from there to
        // the pause menu.
        if (page != UI_SECRETARY_MENU) {
            show_greeting();
            return true;
        }
        if (c_item_t* window = window_item()) ui_whide(window);
        if (c_item_t* pause = ui_wget("menu", "pause", false)) ui_wshow(pause, 0);
        return true;
    }
    if (type == UI_ACTION_ACTIVATED && source) {
        ui_held_window_t window(window_item());
        ui_dialog_arrows_t::move_list(window.get(), UI_MISSION_ANSWER_VIEW, static_cast<int>(source->id));
        return false;
    }
    // Choosing a row acts at once, while Enter goes through advance, which completes the text
    // being typed first.
    if (type == UI_ACTION_ENTRY_CHOSEN) show_answer();
    return false;
}

}  // namespace zelvo
