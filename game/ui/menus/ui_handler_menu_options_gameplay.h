// The gameplay options screen ("ui.handler.menu.options.gameplay",
// "/ui/options/gameplay_menu.esc"): language, mini map, speed unit, gearbox, view distance
// and clock format, each change applied at once.
//
// Rows 100 … 600. The language row (110 next, 120 previous) steps through the folders of
// "/script" without wrapping and sets "g_lang" through the variable, whose change callback
// refuses a name that is no language name and reloads the pack; in a game the language is
// not changed and a box says so. The two-state rows set their variable to 0 with the left
// button and 1 with the right one and show the label of the value (0 the first label, any
// other value the second); in a game the HUD hears of the mini map, the speed unit and the
// clock. View distance (500) is a slider 50..200 of "g_view_dist" × 100, stepped by 10 with
// 510 and 520; a step that would leave the range does nothing; Enter on that row sets it
// back to 1, which the hint line 50 says there. Every view distance change makes the
// quality preset "g_quality" user-defined (-1). The mouse menu's "@@ui_defaults@@" resets
// all but the clock format (and the language in a game).
#pragma once

#include <string>
#include <vector>

#include "game/ui/menus/ui_options_submenu.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class game_ctrl_u;

// What the gameplay screen tells the game's HUD.
class ui_options_hud_t {
public:
    virtual ~ui_options_hud_t() = default;
    virtual void show_minimap(bool is_shown) = 0;
    // The speed unit and the clock format are read again from their variables.
    virtual void set_speed_unit() = 0;
    virtual void read_clock_mode() = 0;
};

// The HUD of the game's player (the actor get_game_actor answers), or null. Null until the
// game's HUD exists and sets it.
extern ui_options_hud_t* (*ui_options_game_hud)(game_ctrl_u* game);

// The rows and their views.
enum ui_gameplay_view_t : int32_t {
    UI_GAMEPLAY_LANGUAGE = 100,
    UI_GAMEPLAY_LANGUAGE_NEXT = 110,
    UI_GAMEPLAY_LANGUAGE_PREVIOUS = 120,
    UI_GAMEPLAY_MINIMAP = 200,
    UI_GAMEPLAY_SPEED_UNIT = 300,
    UI_GAMEPLAY_GEARBOX = 400,
    UI_GAMEPLAY_VIEW_DISTANCE = 500,
    UI_GAMEPLAY_VIEW_DISTANCE_SLIDER = 530,
    UI_GAMEPLAY_CLOCK = 600,
};

class ui_handler_menu_options_gameplay_t : public ui_options_submenu_t {
public:
    ui_handler_menu_options_gameplay_t();
    ~ui_handler_menu_options_gameplay_t() override;

    // The base's, then the rows' buttons, the slider and Enter on the view distance row.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The language list built, every view refreshed, the label set, the base's.
    void on_wshow() override;
    void on_whide() override;
    // Back to the defaults (see above).
    void activate_focused() override;
    void step_row(bool up) override;
    void row_changed() override;
    // Press the current row's left / right button.
    void row_left(int row_id) override;
    void row_right(int row_id) override;

    virtual const char* get_class_name() const;

    // The folders of "/script" and the index of "g_lang" among them.
    void build_language_list();
    void step_language(int direction);
    // Applies v (slider units) when it lies in 50..200.
    void set_view_distance(int v);
    void refresh_views();
    void refresh_hint();

    std::vector<std::string> languages;
    uint32_t language = 0;

private:
    void set_state(int row_id, int state);
    void refresh_state_view(int row_id);
    void refresh_view_distance();
    void view_distance_changed();
};

}  // namespace zelvo

#pragma GCC visibility pop
