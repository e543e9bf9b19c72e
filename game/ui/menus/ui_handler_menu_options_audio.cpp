/*
 * Keeps the five sound variables and the views of the audio page in step. A button press or a
 * slider drag enters handle, which finds its row in one of two tables, writes the variable and has
 * the engine apply the sound attributes; a button change then redraws the rows from the variables.
 * The left and right row calls press those same buttons, so a key takes the same path. The class
 * holds no copy of a value: the variables are the state.
 */
#include "game/ui/menus/ui_handler_menu_options_audio.h"

#include "game/engine_api.h"
#include "game/ui/components/ui_comp_button.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {

namespace {

const int32_t ROW_IDS[] = {100, 200, 300, 400, 500};
constexpr unsigned ROW_COUNT = sizeof ROW_IDS / sizeof ROW_IDS[0];

// The volume rows: the row, its slider, its variable.
struct volume_row_t {
    int32_t row_id;
    int32_t slider_id;
    const char* variable;
};
// handle derives the ids of a row's two buttons from the row id, so a new volume row needs an
// entry here, in ROW_IDS and in DEFAULTED, but no code of its own.
const volume_row_t VOLUME_ROWS[] = {{100, 130, "s_sfx_volume"}, {200, 230, "s_music_volume"}};

// The switch rows: the row and its variable.
struct switch_row_t {
    int32_t row_id;
    const char* variable;
};
const switch_row_t SWITCH_ROWS[] = {{300, "s_reverse_stereo"}, {400, "s_sfx_enabled"}, {500, "s_music_enabled"}};

const char* const DEFAULTED[] = {"s_sfx_enabled", "s_music_enabled", "s_reverse_stereo", "s_sfx_volume",
                                 "s_music_volume"};

}  // namespace

ui_handler_menu_options_audio_t::ui_handler_menu_options_audio_t()
{
    use_rows(ROW_IDS, ROW_COUNT, -17.0f, -8.0f);
}

ui_handler_menu_options_audio_t::~ui_handler_menu_options_audio_t() = default;

const char* ui_handler_menu_options_audio_t::get_class_name() const
{
    return "ui.handler.menu.options.audio";
}

void ui_handler_menu_options_audio_t::refresh_audio_views()
{
    for (const switch_row_t& r : SWITCH_ROWS)
        set_view_text(r.row_id + UI_OPTIONS_VALUE, ui_option_get_int(r.variable) != 0 ? "@@ui_on@@" : "@@ui_off@@");
    // The cast drops the fraction: a stored volume of 0.256 shows as 25.
    for (const volume_row_t& r : VOLUME_ROWS)
        set_slider(r.slider_id, 0, 100, static_cast<int>(ui_option_get_float(r.variable) * 100.0f));
}

void ui_handler_menu_options_audio_t::step_volume(const char* variable, bool up)
{
    // From 0.95 a step up gives 1.05 and is cut to 1; from 0.05 a step down ends at 0.
    float v = ui_option_get_float(variable) + (up ? 0.1f : -0.1f);
    if (v > 1.0f)
        v = 1.0f;
    else if (v < 0.0f)
        v = 0.0f;
    ui_option_set_float(variable, v);
    engine_api_table.snd_enforce_attributes();
    refresh_audio_views();
}

bool ui_handler_menu_options_audio_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_options_submenu_t::handle(source, type, param);
    if (type != UI_ACTION_ACTIVATED || !source) return false;
    const int id = static_cast<int>(source->id);
    for (const volume_row_t& r : VOLUME_ROWS) {
        if (id == r.row_id + UI_OPTIONS_LEFT || id == r.row_id + UI_OPTIONS_RIGHT) {
            step_volume(r.variable, id == r.row_id + UI_OPTIONS_RIGHT);
            return true;
        }
        if (id == r.slider_id) {
            // The slider already stands at its new place, so the views are not refreshed; position
            // 37 stores 0.37.
            ui_option_set_float(r.variable, static_cast<float>(slider_value(r.slider_id, 0) * 0.01));
            engine_api_table.snd_enforce_attributes();
            return true;
        }
    }
    for (const switch_row_t& r : SWITCH_ROWS) {
        const bool is_off = id == r.row_id + UI_OPTIONS_LEFT;
        if (!is_off && id != r.row_id + UI_OPTIONS_RIGHT) continue;
        const int value = ui_option_get_int(r.variable);
        // A variable holding 2 shows as on, yet the right button still writes 1 over it. When
        // nothing changes, the write and the sound call are skipped but the event still counts as
        // handled.
        if (is_off ? value != 0 : value != 1) {
            ui_option_set_text(r.variable, is_off ? "0" : "1");
            engine_api_table.snd_enforce_attributes();
            refresh_audio_views();
        }
        return true;
    }
    return false;
}

void ui_handler_menu_options_audio_t::activate_focused()
{
    // The variables are all reset before the restart, so one restart covers the five.
    for (const char* name : DEFAULTED) ui_option_set_default(name);
    engine_api_table.snd_restart();
    refresh_audio_views();
}

void ui_handler_menu_options_audio_t::on_wshow()
{
    ui_options_show_conventions("@@ui_defaults@@");
    ui_options_submenu_t::on_wshow();
    refresh_audio_views();
}

void ui_handler_menu_options_audio_t::on_whide()
{
    hide_screen();
}

void ui_handler_menu_options_audio_t::row_left(int row_id)
{
    press_button(row_id + UI_OPTIONS_LEFT, false);
}

void ui_handler_menu_options_audio_t::row_right(int row_id)
{
    press_button(row_id + UI_OPTIONS_RIGHT, false);
}

}  // namespace zelvo
