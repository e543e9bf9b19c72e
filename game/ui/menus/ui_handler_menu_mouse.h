// The mouse menu ("ui.handler.menu.mouse", "/ui/mouse_menu.esc"): the start screen's
// second window, whose buttons act on whatever menu is current.
//
// 500 activates the current menu's focused item, 520 takes the current menu back to its
// parent (the button is shown only while the current menu has one), 510 asks to quit as
// the main menu does (a confirmed quit first lifts the game's update pause), 2000 and 2001
// open the game's and the publisher's web pages. A pointer state reset takes the focus off
// the window's views, so that keys keep going to the current menu. Other menus put the
// text of the activate button into mouse_menu_label and set mouse_menu_label_changed; the
// next frame shows it. View 10 holds the game's version (the menu controller fills it).
#pragma once

#include "game/ui/menus/ui_menu_handler.h"
#include "zxcore/strings/mstring.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The mouse menu's buttons.
enum ui_mouse_menu_view_t : int32_t {
    UI_MOUSE_ACTIVATE = 500,
    UI_MOUSE_QUIT = 510,
    UI_MOUSE_BACK = 520,
    UI_MOUSE_GAME_PAGE = 2000,
    UI_MOUSE_PUBLISHER_PAGE = 2001,
};

// The two web pages.
inline constexpr const char* UI_GAME_PAGE_URL = "https://example.org/hauler/";
inline constexpr const char* UI_PUBLISHER_PAGE_URL = "https://example.org/hauler/publisher/";

// The activate button's text and whether it changed since the mouse menu last showed it.
extern string_fixed_t<128> mouse_menu_label;
extern bool mouse_menu_label_changed;

// Created by the entity class registry when the menu controller inserts the window;
// attached to it and destroyed with it.
class ui_handler_menu_mouse_t : public ui_menu_handler_t {
public:
    ui_handler_menu_mouse_t();
    ~ui_handler_menu_mouse_t() override;

    // The base's; the pending quit question; the back button; a new activate label.
    void handler() override;
    // The buttons and the pointer state reset (above). Always false.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    void on_whide() override;

    virtual const char* get_class_name() const;

    bool quit_pending = false;
    bool back_shown = true;
};

}  // namespace zelvo

#pragma GCC visibility pop
