// The options menu ("ui.handler.menu.options", "/ui/options_menu.esc"), opened by the main
// and the pause menus.
//
// Its carousel holds display (100), controls (110), audio (120) and gameplay (130), each
// opening its options screen as a submenu (controls links the keyboard and the joystick
// screens and opens the keyboard one); a screen whose file is not in the data does
// nothing. 500 activates the focused item, 510 goes back to the parent menu. Over a
// driving game a layout that reaches the top of the screen is moved into a band in the
// middle of it (window and view 310 at x 0..1024, y 292..548), so that the road stays
// visible. While shown it hides the main menu.
#pragma once

#include "game/ui/menus/ui_menu_handler.h"
#include "zxshared/resource/c_item_ptr.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The options menu's items and views.
enum ui_options_menu_view_t : int32_t {
    UI_OPTIONS_DISPLAY = 100,
    UI_OPTIONS_CONTROLS = 110,
    UI_OPTIONS_AUDIO = 120,
    UI_OPTIONS_GAMEPLAY = 130,
    UI_OPTIONS_BAND_VIEW = 310,
    UI_MENU_ACTIVATE_BUTTON = 500,
    UI_MENU_BACK_BUTTON = 510,
};

// Created by the entity class registry when a menu inserts the window; attached to it and
// destroyed with it.
class ui_handler_menu_options_t : public ui_menu_handler_t {
public:
    ui_handler_menu_options_t();
    ~ui_handler_menu_options_t() override;

    // The base's; 510 back to the parent, 500 activates. Always false.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The five options windows made, the carousel set up on display.
    void on_wcreate() override;
    // The five options windows removed, then the base's.
    void on_wdestroy() override;
    // The band over a driving game, the main menu hidden, then the base's.
    void on_wshow() override;
    // The main menu shown again.
    void on_whide() override;
    void item_activated(int id) override;
    void focus_changed(int old_id, int new_id) override;

    virtual const char* get_class_name() const;

    c_item_ptr_t audio_window;
    c_item_ptr_t display_window;
    c_item_ptr_t controls_kbd_window;
    c_item_ptr_t controls_joy_window;
    c_item_ptr_t gameplay_window;

private:
    void place_over_the_road();
};

}  // namespace zelvo

#pragma GCC visibility pop
