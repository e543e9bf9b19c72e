/*
 * Turns button, slider and Enter events on the gameplay settings into writes of game variables,
 * then redraws the views by reading those variables back. The handler lets the base act first,
 * then sends the view's id to the language steps, the view distance or the two-state rows, which
 * share one table of variables and labels. The language list is rebuilt whenever the screen is
 * shown, and its index has to match the current language for the steps to start from the right
 * place. In a running game the HUD and the controller are told after the variable is written.
 */
#include "game/ui/menus/ui_handler_menu_options_gameplay.h"

#include <algorithm>

#include "game/game_proc.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/ui/ui_msgbox_box.h"
#include "zxcore/collections/list.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/fs_direntry.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {

ui_options_hud_t* (*ui_options_game_hud)(game_ctrl_u* game) = nullptr;

namespace {

const int32_t ROW_IDS[] = {100, 200, 300, 400, 500, 600};
constexpr unsigned ROW_COUNT = sizeof ROW_IDS / sizeof ROW_IDS[0];
// An index into ROW_IDS, not a row id: entry 4 is row 500. It has to change with the table if a
// row is put before that one.
constexpr unsigned VIEW_DISTANCE_ROW = 4;
constexpr int VIEW_DISTANCE_MIN = 50;
constexpr int VIEW_DISTANCE_MAX = 200;
constexpr int VIEW_DISTANCE_STEP = 10;
// The display screen's quality preset for settings of the user's own.
constexpr int QUALITY_USER = -1;

// A two-state row: its variable and the labels of 0 and of any other value.
struct state_row_t {
    int32_t row_id;
    const char* variable;
    const char* labels[2];
};

// A row listed here gets its buttons, label and refresh from the shared code; its HUD notice is
// chosen separately in set_state.
const state_row_t STATE_ROWS[] = {
    {UI_GAMEPLAY_MINIMAP, "g_show_map", {"@@ui_off@@", "@@ui_on@@"}},
    {UI_GAMEPLAY_SPEED_UNIT, "g_mph", {"KM/H", "MPH"}},
    {UI_GAMEPLAY_GEARBOX, "g_atrans", {"@@ui_manual@@", "@@ui_auto@@"}},
    {UI_GAMEPLAY_CLOCK, "g_clock_24", {"12", "24"}},
};

// Null for the language and view distance rows, which is how handle tells the two-state rows from
// the others.
const state_row_t* state_row(int row_id)
{
    for (const state_row_t& r : STATE_ROWS)
        if (r.row_id == row_id) return &r;
    return nullptr;
}

// The HUD of the running game's player, or null.
ui_options_hud_t* game_hud()
{
    game_ctrl_u* game = ui_game_controller();
    return game && ui_options_game_hud ? ui_options_game_hud(game) : nullptr;
}

void update_view_distance()
{
    // The cast gives null both when there is no controller and when it is of another type; the new
    // distance then stays in the variable alone.
    if (base_ctrl_u* controller = dynamic_cast<base_ctrl_u*>(current_controller())) controller->update_view_distance();
}

}  // namespace

ui_handler_menu_options_gameplay_t::ui_handler_menu_options_gameplay_t()
{
    use_rows(ROW_IDS, ROW_COUNT, -17.0f, -8.0f);
}

ui_handler_menu_options_gameplay_t::~ui_handler_menu_options_gameplay_t() = default;

const char* ui_handler_menu_options_gameplay_t::get_class_name() const
{
    return "ui.handler.menu.options.gameplay";
}

// With the folders "de", "en" and "fr" and "en" as the current language, the index becomes 1. A
// listing that cannot be read leaves an empty list, and a current language without a folder leaves
// the index at 0.
void ui_handler_menu_options_gameplay_t::build_language_list()
{
    languages.clear();
    language = 0;
    list_t<fs_direntry_t>* listing = fs_read_dir(string("/script"), false, FS_TYPE_TREE);
    if (!listing) return;
    for (auto node = listing->begin(); node != listing->end(); ++node)
        if (node->kind == FS_KIND_DIRECTORY) languages.emplace_back(node->name.c_str());
    // The listing is owned here; the names were copied into strings of their own, so they outlive
    // it.
    delete listing;
    // The tree's listings come in no fixed order; name order keeps the steps the same on
    // every machine.
    std::sort(languages.begin(), languages.end());
    const std::string current = ui_option_get_text("g_lang");
    for (unsigned i = 0; i < languages.size(); ++i) {
        if (languages[i] == current) {
            language = i;
            break;
        }
    }
}

void ui_handler_menu_options_gameplay_t::step_language(int direction)
{
    if (in_game()) {
        if (game_proc_t* game = game_proc())
            game->show_message_box("@@ui_warning@@", "@@ui_in_main_menu_only@@", UI_MSGBOX_CLOSE,
                                   int(UI_MSGBOX_ANSWER_CLOSE));
        return;
    }
    // The new index is tried in a local first. With three languages and index 2 a step forward
    // returns before the variable is touched, and an empty list fails both tests.
    unsigned next = language;
    if (direction > 0 && language + 1 < languages.size())
        ++next;
    else if (direction < 0 && language > 0 && language - 1 < languages.size())
        --next;
    else
        return;
    // Set through the variable: its change callback refuses a folder name that is no
    // language name, and a name never becomes part of a command line. A refused name
    // leaves the language where it was.
    if (ui_option_set_text("g_lang", languages[next].c_str())) language = next;
}

void ui_handler_menu_options_gameplay_t::refresh_state_view(int row_id)
{
    const state_row_t* r = state_row(row_id);
    if (!r) return;
    // Any value but 0 becomes index 1, so a variable holding 5 shows the second label and cannot
    // reach past the two.
    set_view_text(row_id + UI_OPTIONS_VALUE, r->labels[ui_option_get_int(r->variable) != 0 ? 1 : 0]);
}

void ui_handler_menu_options_gameplay_t::set_state(int row_id, int state)
{
    const state_row_t* r = state_row(row_id);
    if (!r) return;
    // The variable is written before the HUD is told, because the speed unit and clock calls carry
    // no value and make the HUD read the variable again.
    ui_option_set_int(r->variable, state);
    refresh_state_view(row_id);
    ui_options_hud_t* hud = game_hud();
    if (!hud) return;
    switch (row_id) {
    case UI_GAMEPLAY_MINIMAP: hud->show_minimap(state != 0); break;
    case UI_GAMEPLAY_SPEED_UNIT: hud->set_speed_unit(); break;
    case UI_GAMEPLAY_CLOCK: hud->read_clock_mode(); break;
    // The gearbox row ends here: its variable is set, but the HUD has nothing to show for it.
    default: break;
    }
}

void ui_handler_menu_options_gameplay_t::refresh_view_distance()
{
    // The slider counts in hundredths of the variable: 1.2 is shown as 120.
    set_slider(UI_GAMEPLAY_VIEW_DISTANCE_SLIDER, VIEW_DISTANCE_MIN, VIEW_DISTANCE_MAX,
               static_cast<int>(ui_option_get_float("g_view_dist") * 100.0f));
}

// Shared by the slider, its buttons and Enter, and called once the variable is written, since the
// slider is set from it. The view distance is part of the quality presets, so a distance set by
// hand makes the quality user-defined.
void ui_handler_menu_options_gameplay_t::view_distance_changed()
{
    refresh_view_distance();
    update_view_distance();
    ui_option_set_int("g_quality", QUALITY_USER);
}

void ui_handler_menu_options_gameplay_t::set_view_distance(int v)
{
    // Refused, not clamped: from 195 a step up asks for 205 and the distance stays 195.
    if (v < VIEW_DISTANCE_MIN || v > VIEW_DISTANCE_MAX) return;
    ui_option_set_float("g_view_dist", static_cast<float>(v * 0.01));
    view_distance_changed();
}

void ui_handler_menu_options_gameplay_t::refresh_views()
{
    for (const state_row_t& r : STATE_ROWS) refresh_state_view(r.row_id);
    refresh_view_distance();
}

void ui_handler_menu_options_gameplay_t::refresh_hint()
{
    // A blank, not the empty text: a common text shows its template's placeholder for that.
    set_view_text(UI_OPTIONS_HINT, row == VIEW_DISTANCE_ROW ? "@@ui_enter_to_default@@" : " ");
}

bool ui_handler_menu_options_gameplay_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    // The base's answer is dropped; the result tells only whether one of this screen's own
    // controls was used.
    ui_options_submenu_t::handle(source, type, param);
    if (type == UI_ACTION_KEY_PRESSED && param && row == VIEW_DISTANCE_ROW &&
        (param->key.code == UI_KEY_ENTER || param->key.code == UI_KEY_PAD_ENTER)) {
        // Written directly, without set_view_distance; 1.0 is 100 on the slider. The key press is
        // answered with false although it was acted on.
        ui_option_set_float("g_view_dist", 1.0f);
        view_distance_changed();
        return false;
    }
    if (type != UI_ACTION_ACTIVATED || !source) return false;
    const int id = static_cast<int>(source->id);
    switch (id) {
    case UI_GAMEPLAY_LANGUAGE_NEXT: step_language(1); return true;
    case UI_GAMEPLAY_LANGUAGE_PREVIOUS: step_language(-1); return true;
    case UI_GAMEPLAY_VIEW_DISTANCE + UI_OPTIONS_LEFT:
        set_view_distance(slider_value(UI_GAMEPLAY_VIEW_DISTANCE_SLIDER, 0) - VIEW_DISTANCE_STEP);
        return true;
    case UI_GAMEPLAY_VIEW_DISTANCE + UI_OPTIONS_RIGHT:
        set_view_distance(slider_value(UI_GAMEPLAY_VIEW_DISTANCE_SLIDER, 0) + VIEW_DISTANCE_STEP);
        return true;
    case UI_GAMEPLAY_VIEW_DISTANCE_SLIDER:
        set_view_distance(slider_value(UI_GAMEPLAY_VIEW_DISTANCE_SLIDER, 0));
        return true;
    default: break;
    }
    // Ids are a row in hundreds plus a button offset: 310 splits into row 300 and button 10. The
    // language and view distance buttons have returned above.
    const int row_id = id - id % 100;
    const int button = id % 100;
    if (state_row(row_id) && (button == UI_OPTIONS_LEFT || button == UI_OPTIONS_RIGHT)) {
        set_state(row_id, button == UI_OPTIONS_LEFT ? 0 : 1);
        return true;
    }
    return false;
}

void ui_handler_menu_options_gameplay_t::activate_focused()
{
    // In a game the language stays: the language row refuses to change it there too.
    if (!in_game()) {
        ui_option_set_text("g_lang", "en");
        for (unsigned i = 0; i < languages.size(); ++i) {
            if (languages[i] == "en") {
                // The index follows the variable, so that the next step starts from "en" and not
                // from the language before the reset.
                language = i;
                break;
            }
        }
    }
    ui_option_set_default("g_show_map");
    ui_option_set_default("g_mph");
    ui_option_set_default("g_atrans");
    ui_option_set_float("g_view_dist", 1.0f);
    refresh_view_distance();
    update_view_distance();
    ui_option_set_int("g_quality", QUALITY_USER);
    // The clock row is left out because its variable was not reset.
    for (int row_id : {UI_GAMEPLAY_MINIMAP, UI_GAMEPLAY_SPEED_UNIT, UI_GAMEPLAY_GEARBOX}) refresh_state_view(row_id);
}

void ui_handler_menu_options_gameplay_t::on_wshow()
{
    // The list has to be built before a language step can be taken; building it on each show also
    // picks up a language changed elsewhere.
    build_language_list();
    refresh_views();
    refresh_hint();
    ui_options_show_conventions("@@ui_defaults@@");
    ui_options_submenu_t::on_wshow();
}

void ui_handler_menu_options_gameplay_t::on_whide()
{
    hide_screen();
}

void ui_handler_menu_options_gameplay_t::step_row(bool up)
{
    // The base moves the row first; the hint is chosen from the row it arrives at.
    ui_options_submenu_t::step_row(up);
    refresh_hint();
}

void ui_handler_menu_options_gameplay_t::row_changed()
{
    refresh_hint();
}

void ui_handler_menu_options_gameplay_t::row_left(int row_id)
{
    press_button(row_id + UI_OPTIONS_LEFT, false);
}

void ui_handler_menu_options_gameplay_t::row_right(int row_id)
{
    press_button(row_id + UI_OPTIONS_RIGHT, false);
}

}  // namespace zelvo
