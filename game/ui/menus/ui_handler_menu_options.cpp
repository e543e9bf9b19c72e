/*
 * Offers the options screens in a carousel and opens the chosen one as a submenu. The submenu
 * windows are inserted and removed together with this menu's window. The same menu serves the
 * start screen and a running game: before each show it checks the game mode and, over a game,
 * shrinks a full-height window to a band. The main menu's window is hidden while this one is shown
 * and comes back when it is hidden.
 */
#include "game/ui/menus/ui_handler_menu_options.h"

#include "game/game_proc.h"
#include "game/management/menu_ctrl_unit.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_held_view.h"
#include "game/ui/menus/ui_menu_game.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// These arrays are matched by position: position 1 is UI_OPTIONS_CONTROLS, true and
// "@@ui_controls@@". A new item needs an entry at the same place in all three, and a case in
// item_activated, or choosing it does nothing.
const int32_t ITEM_IDS[] = {UI_OPTIONS_DISPLAY, UI_OPTIONS_CONTROLS, UI_OPTIONS_AUDIO, UI_OPTIONS_GAMEPLAY};
const bool ITEM_ENABLED[] = {true, true, true, true};
const char* const ITEM_KEYS[] = {"@@ui_display@@", "@@ui_controls@@", "@@ui_audio@@", "@@ui_gameplay@@"};
constexpr unsigned ITEM_COUNT = sizeof ITEM_IDS / sizeof ITEM_IDS[0];

constexpr ui_submenu_row_t DISPLAY_ROW = {"options", "display", 0, "/ui/options/display_menu.esc"};
constexpr ui_submenu_row_t CONTROLS_KBD_ROW = {"options", "controls_kbd", 0, "/ui/options/controls_kbd_menu.esc"};
constexpr ui_submenu_row_t CONTROLS_JOY_ROW = {"options", "controls_joy", 0, "/ui/options/controls_joy_menu.esc"};
constexpr ui_submenu_row_t AUDIO_ROW = {"options", "audio", 0, "/ui/options/audio_menu.esc"};
constexpr ui_submenu_row_t GAMEPLAY_ROW = {"options", "gameplay", 0, "/ui/options/gameplay_menu.esc"};

// Over a driving game a window whose upper edge reaches past this is moved into the band.
constexpr float FULL_SCREEN_EDGE = 760.0f;
constexpr float BAND_X = 0.0f;
constexpr float BAND_Y = 347.0f;
// The band: left, right, top, bottom.
constexpr ui_rect_t BAND = {0.0f, 1024.0f, 548.0f, 292.0f};

// Gives the view one rectangle for both its area and its coords, 1024 wide and 548 - 292 = 256
// high, and reports the change after each write.
void set_band(ui_view_t* view)
{
    view->area = BAND;
    view->changed(UI_CHANGED_COORDS | UI_CHANGED_AREA);
    view->coords = BAND;
    view->changed(UI_CHANGED_COORDS | UI_CHANGED_AREA);
}

}  // namespace

ui_handler_menu_options_t::ui_handler_menu_options_t() = default;

ui_handler_menu_options_t::~ui_handler_menu_options_t() = default;

const char* ui_handler_menu_options_t::get_class_name() const
{
    return "ui.handler.menu.options";
}

void ui_handler_menu_options_t::on_wcreate()
{
    ui_menu_handler_t::on_wcreate();
    ui_menu_insert_window(DISPLAY_ROW, &display_window);
    ui_menu_insert_window(CONTROLS_KBD_ROW, &controls_kbd_window);
    ui_menu_insert_window(CONTROLS_JOY_ROW, &controls_joy_window);
    ui_menu_insert_window(AUDIO_ROW, &audio_window);
    ui_menu_insert_window(GAMEPLAY_ROW, &gameplay_window);
    // Chosen before setup_items, so that the carousel is set up with the display item in focus.
    focused_id = UI_OPTIONS_DISPLAY;
    setup_items(ITEM_IDS, ITEM_ENABLED, ITEM_COUNT, 200, 210, 220, 150.0f, 874.0f, true);
}

void ui_handler_menu_options_t::on_wdestroy()
{
    ui_menu_remove_window(&display_window);
    ui_menu_remove_window(&controls_kbd_window);
    ui_menu_remove_window(&controls_joy_window);
    ui_menu_remove_window(&audio_window);
    ui_menu_remove_window(&gameplay_window);
    ui_menu_handler_t::on_wdestroy();
}

// Outside the game mode, or without a window, the layout stays as it is.
void ui_handler_menu_options_t::place_over_the_road()
{
    const game_proc_t* game = game_proc();
    if (!game || game->get_game_mode() != GAME_MODE_GAME) return;
    ui_held_window_t window(window_item());
    ui_window_t* own = window.get();
    // A window with its top at 768 is moved, one at exactly 760 is not. Once placed, its top is
    // 548, so later shows stop here and the placement is not repeated.
    if (!own || own->coords.top <= FULL_SCREEN_EDGE) return;
    own->move_to(BAND_X, BAND_Y);
    set_band(own);
    // The view inside gets the same rectangle as the window, so that the two keep matching; a
    // window without that view is still placed.
    ui_held_view_t band(own, UI_OPTIONS_BAND_VIEW);
    if (band) set_band(band.get());
}

void ui_handler_menu_options_t::on_wshow()
{
    // Placed before the base's showing step, so that the window is already in the band when that
    // step runs.
    place_over_the_road();
    if (menu_ctrl_u* menu = ui_menu_controller()) menu->set_menu_visible(false);
    ui_menu_handler_t::on_wshow();
}

void ui_handler_menu_options_t::on_whide()
{
    // As in the other submenus, the call goes straight to ui_handler_t and passes over
    // ui_menu_handler_t.
    ui_handler_t::on_whide();
    if (menu_ctrl_u* menu = ui_menu_controller()) menu->set_menu_visible(true);
}

// The cases just pick a window; the link and the fade are shared below. An unknown id, or a window
// that could not be made, leaves target null and the menu stays open.
void ui_handler_menu_options_t::item_activated(int id)
{
    c_item_t* target = nullptr;
    switch (id) {
    case UI_OPTIONS_DISPLAY: target = display_window.get(); break;
    case UI_OPTIONS_AUDIO: target = audio_window.get(); break;
    case UI_OPTIONS_GAMEPLAY: target = gameplay_window.get(); break;
    case UI_OPTIONS_CONTROLS:
        // Controls have two windows. Both are linked to this menu, but the keyboard one is opened;
        // a missing joystick window does not prevent that.
        if (controls_joy_window.get()) link_submenu(controls_joy_window.get());
        target = controls_kbd_window.get();
        break;
    default: break;
    }
    if (!target) return;
    link_submenu(target);
    fade_out_to(target);
}

// The old id is not needed: the label is found by looking up the new id in ITEM_IDS and taking the
// key at the same position.
void ui_handler_menu_options_t::focus_changed(int, int new_id)
{
    ui_menu_show_item_label(window_item(), ITEM_IDS, ITEM_KEYS, ITEM_COUNT, new_id);
}

bool ui_handler_menu_options_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_menu_handler_t::handle(source, type, param);
    if (type != UI_ACTION_ACTIVATED || !source) return false;
    // Without a parent menu the back button matches neither branch and nothing happens.
    if (static_cast<int>(source->id) == UI_MENU_BACK_BUTTON && parent_window)
        fade_out_to(parent_window);
    else if (static_cast<int>(source->id) == UI_MENU_ACTIVATE_BUTTON)
        activate_focused();
    return false;
}

}  // namespace zelvo
