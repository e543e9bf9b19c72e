// The audio options screen ("ui.handler.menu.options.audio", "/ui/options/audio_menu.esc"):
// the host's effect and music volumes, whether each plays, and swapped stereo.
//
// Rows 100 … 500. The volumes (rows 100 and 200) are sliders 0..100 of the variable × 100,
// stepped by 0.1 with the row's left and right buttons (clamped to 0..1) or dragged; the
// switches (300 swapped stereo, 400 effects, 500 music) set 0 with the left button and 1
// with the right one, only when the value differs, and show "@@ui_on@@" for any value
// other than 0. Every change re-applies the sound attributes at once so that it is heard;
// the mouse menu's "@@ui_defaults@@" sets the five variables back and restarts the sound
// device.
#pragma once

#include "game/ui/menus/ui_options_submenu.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class ui_handler_menu_options_audio_t : public ui_options_submenu_t {
public:
    ui_handler_menu_options_audio_t();
    ~ui_handler_menu_options_audio_t() override;

    // The base's, then the rows' buttons and sliders; true for those.
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    // The label set, the base's, every view refreshed.
    void on_wshow() override;
    void on_whide() override;
    // The five variables back to their defaults, the sound device restarted.
    void activate_focused() override;
    // Press the current row's left / right button.
    void row_left(int row_id) override;
    void row_right(int row_id) override;

    virtual const char* get_class_name() const;

    // Every value view set from the variables.
    void refresh_audio_views();
    // The volume one tenth up or down, clamped to 0..1.
    void step_volume(const char* variable, bool up);
};

}  // namespace zelvo

#pragma GCC visibility pop
