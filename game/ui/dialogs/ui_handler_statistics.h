// The statistics window ("ui.handler.statistics", "/ui/game_statistics.esc"): the career
// figures of the player's truck, opened by the secretary.
//
// Each time the window is shown its texts 100 to 132 (even ids) are filled anew from the
// truck's figures: times as days, hours, minutes and seconds, distances in whole
// kilometres or miles ("g_mph"), money in groups of three digits, fines and service costs
// above 0 in red, and counts. Without the player's truck the views keep the file's texts;
// a missing view is skipped. Escape hides the window; the back button (500) hides it and
// shows the secretary again.
#pragma once

#include "zxshared/ui/ui_handler.h"

namespace zelvo {
class mstring_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class game_actor_u;

inline constexpr int UI_STATISTICS_BACK_BUTTON = 500;
// The prefix of fines and service costs above 0.
inline constexpr const char* UI_STATISTICS_RED_MONEY = "<color value=FF0000FF>$";

class ui_handler_statistics_t : public ui_handler_t {
public:
    void on_wshow() override;
    bool handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;
    virtual const char* get_class_name() const { return "ui.handler.statistics"; }

    // The views of the window filled from the truck's figures.
    void fill(const game_actor_u& truck);
};

// out = prefix (null: none), then "<days>@@ui_day_symbol@@  " when there is a whole day,
// then "<hours> : <minutes> : <seconds>" with two-digit minutes and seconds, the hours
// within the day.
void format_duration(mstring_t* out, const char* prefix, float seconds);
// out = the whole kilometres of metres and " @@ui_km@@", or with "g_mph" not 0 the whole
// miles and " @@ui_mil@@", in groups of three digits.
void format_distance(mstring_t* out, float metres);

}  // namespace zelvo

#pragma GCC visibility pop
