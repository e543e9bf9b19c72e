// The credits ("ui.handler.menu.credits", "/ui/credits_menu.esc"), opened by the main menu.
//
// The text view 10 scrolls across the screen at 50 reference units a second (y grows
// upwards: from the bottom edge to the top) and enters again from below once its lower
// edge has passed the top of the reference screen. Any key, or the
// pointer moving over a view, fades back to the parent menu. While the credits are shown
// both start-screen menus and the pointer are hidden; hiding the credits puts the text
// back below the screen and shows them again.
#pragma once

#include "game/ui/menus/ui_menu_handler.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The scrolling text and its speed, reference units a second.
inline constexpr int UI_CREDITS_TEXT_VIEW = 10;
inline constexpr float UI_CREDITS_SPEED = 50.0f;

// Created by the entity class registry when the main menu inserts the window; attached to
// it and destroyed with it.
class ui_handler_menu_credits_t : public ui_menu_handler_t {
public:
    ui_handler_menu_credits_t();
    ~ui_handler_menu_credits_t() override;

    // The base's, then the text's scroll.
    void handler() override;
    // The base's; a key or a pointer move fades back to the parent. Always false.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The base's, both menus and the pointer hidden.
    void on_wshow() override;
    // The text back above the screen, both menus and the pointer shown.
    void on_whide() override;

    virtual const char* get_class_name() const;

private:
    void place_text_below_the_screen();
};

}  // namespace zelvo

#pragma GCC visibility pop
