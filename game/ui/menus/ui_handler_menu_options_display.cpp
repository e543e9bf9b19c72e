/*
 * Runs a settings page on which a screen mode is tried before it is kept, while the other settings
 * go to their variables at once. pending_mode is the text that steps edit and the views show;
 * applied_mode is the one to return to. handle sends button activations to step_mode, which picks
 * a neighbour from the device's list, and Enter to apply_mode, which issues g_mode and opens a
 * test dialog; gfx_test_done then keeps or reverts the trial. A quality preset writes the
 * reflection, texture and anisotropy variables, and changing one of those by hand turns the
 * quality to user.
 */
#include "game/ui/menus/ui_handler_menu_options_display.h"

#include <cstdio>
#include <cstdlib>

#include "game/actors/game_actor.h"
#include "game/actors/hud/game_hud.h"
#include "game/engine_api.h"
#include "game/game_commands.h"
#include "game/management/game_ctrl_unit.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_comp_slider.h"
#include "game/ui/components/ui_held_view.h"
#include "game/ui/menus/ui_handler_dialog_gfxtest.h"
#include "game/ui/menus/ui_menu_game.h"
#include "rendbase/r_device.h"
#include "zxshared/console/arg.h"
#include "zxshared/console/cvar.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_view.h"
#include "zxshared/ui/ui_window.h"

namespace zelvo {

namespace {

// The HUD of the game's truck, when there is one, takes the new aspect ratio.
void adapt_truck_hud(game_ctrl_u* game)
{
    game_actor_u* truck = game->get_game_actor();
    if (truck && truck->hud) truck->hud->adjust_to_aspect_ratio();
}

}  // namespace

// Called through a pointer, so the reaction to a kept mode can be replaced or, with null, left
// out. gfx_test_done checks both the pointer and the game first, which is why the function above
// uses the game unchecked.
void (*ui_options_adapt_hud_aspect)(game_ctrl_u* game) = adapt_truck_hud;

namespace {

// The order matters: RESOLUTION_ROW and REFRESH_ROW are positions in this table (0 is id 100, 1 is
// id 200), so reordering it means changing them too.
const int32_t ROW_IDS[] = {100, 200, 300, 400, 500, 600};
constexpr unsigned ROW_COUNT = sizeof ROW_IDS / sizeof ROW_IDS[0];
constexpr unsigned RESOLUTION_ROW = 0;
constexpr unsigned REFRESH_ROW = 1;
// Sizes of fewer lines are never offered.
constexpr int MIN_HEIGHT = 480;
constexpr int QUALITY_USER = -1;
constexpr int QUALITY_HIGH = 2;
constexpr int TEXTURE_DETAIL_LOWEST = 2;
constexpr unsigned ANISOTROPY_STEPS = 16;
// One sixteenth, tied to ANISOTROPY_STEPS; the two change together. It is exact in binary, so a
// stored step survives the truncation in refresh_anisotropy: 5 x 0.0625 = 0.3125, and 0.3125 x 16
// = 5.
constexpr double ANISOTROPY_STEP = 0.0625;

// Indexed by g_quality minus QUALITY_USER: user, -1, is entry 0 and high, 2, is entry 3.
const char* const QUALITY_LABELS[] = {"@@ui_user@@", "@@ui_low@@", "@@ui_medium@@", "@@ui_high@@"};
// By texture detail: 0 high, 1 medium, 2 low.
const char* const TEXTURE_DETAIL_LABELS[] = {"@@ui_high@@", "@@ui_medium@@", "@@ui_low@@"};

// A quality preset.
struct preset_t {
    float view_distance;
    int reflection;
    int texture_detail;
    float anisotropy;
};
// Indexed by g_quality 0 … 2. Texture detail counts the other way, so the low preset carries 2.
// The medium anisotropy 0.2 shows as slider step 3, cut down from 3.2.
const preset_t PRESETS[] = {{0.5f, 0, 2, 0.0f}, {1.0f, 0, 0, 0.2f}, {1.0f, 1, 0, 0.5f}};

// A mode text read: missing fields are 0.
struct mode_fields_t {
    int width = 0;
    int height = 0;
    int depth = 0;
    int refresh = 0;
};

// The mode text split at "x"; fields holds the four field texts ("0" for a missing one).
struct mode_text_t {
    arg_t args;
    // Borrowed from args once filled, so a field text must not be used after this object is gone.
    const char* fields[4] = {"0", "0", "0", "0"};
    mode_fields_t values;

    explicit mode_text_t(const char* text)
    {
        args.separate(text, 'x', -1, true, false);
        int* numbers[4] = {&values.width, &values.height, &values.depth, &values.refresh};
        // "1024x768" fills two entries and leaves depth and refresh at 0; parts after the fourth
        // are ignored.
        for (int i = 0; i < 4 && i < args.argc; ++i) {
            fields[i] = args.argv[i];
            *numbers[i] = static_cast<int>(std::strtol(args.argv[i], nullptr, 0));
        }
    }
};

cvar_t* variable(const char* name)
{
    return engine_api_table.cvar_get ? engine_api_table.cvar_get(name) : nullptr;
}

// The variable's value text, else its default text; "" when it is not registered.
const char* text_or_default(const char* name)
{
    const cvar_t* v = variable(name);
    if (!v) return "";
    const char* text = v->get_string();
    return *text ? text : v->get_effective()->default_text;
}

// Sorts by width, height, refresh, then depth, so that the entries of one size lie together with
// rising rates; the walk in step_mode relies on this. The keys are compared, not subtracted,
// because an unsigned difference would wrap.
int compare_modes(const void* a, const void* b)
{
    const gfx_mode_info_t& x = *static_cast<const gfx_mode_info_t*>(a);
    const gfx_mode_info_t& y = *static_cast<const gfx_mode_info_t*>(b);
    const uint32_t keys_x[] = {x.width, x.height, x.refresh, x.bits_per_pixel};
    const uint32_t keys_y[] = {y.width, y.height, y.refresh, y.bits_per_pixel};
    for (unsigned i = 0; i < 4; ++i)
        if (keys_x[i] != keys_y[i]) return keys_x[i] < keys_y[i] ? -1 : 1;
    return 0;
}

bool has_size(const gfx_mode_info_t& m, int width, int height)
{
    return static_cast<int>(m.width) == width && static_cast<int>(m.height) == height;
}

}  // namespace

ui_handler_menu_options_display_t::ui_handler_menu_options_display_t()
{
    use_rows(ROW_IDS, ROW_COUNT, -17.0f, -8.0f);
}

ui_handler_menu_options_display_t::~ui_handler_menu_options_display_t() = default;

const char* ui_handler_menu_options_display_t::get_class_name() const
{
    return "ui.handler.menu.options.display";
}

// Looks the device up anew from the names in r_driver and r_device. The result is null when a
// variable or the driver is missing, so callers must check it.
r_device_t* ui_handler_menu_options_display_t::current_device()
{
    const cvar_t* driver_variable = variable("r_driver");
    if (!driver_variable) return nullptr;
    r_driver_t* driver = engine_api_table.gfx_driver_enum(string(driver_variable->get_string()));
    if (!driver) return nullptr;
    const cvar_t* device_variable = variable("r_device");
    if (!device_variable) return nullptr;
    return engine_api_table.gfx_device_enum(driver, string(device_variable->get_string()));
}

// Moves pending_mode to the next fitting entry of the sorted list; the screen is not touched. A
// size step keeps depth and rate, a refresh step keeps size and depth, and neither wraps. With
// 800x600 and 1024x768 both listed at 60 and 75 Hz, a size step down from 1024x768 at 75 skips its
// own 60 Hz entry and lands on 800x600 at 75.
void ui_handler_menu_options_display_t::step_mode(bool up, bool refresh)
{
    r_device_t* device = current_device();
    if (!device) return;
    const mode_text_t pending(pending_mode.c_str());
    const int width = pending.values.width;
    const int height = pending.values.height;
    const int depth = pending.values.depth;
    int rate = pending.values.refresh;
    if (width == 0 || height == 0) return;

    const unsigned count = engine_api_table.gfx_mode_count(device);
    if (count == 0) return;
    auto* modes = static_cast<gfx_mode_info_t*>(engine_api_table.mem_sys_alloc(count * sizeof(gfx_mode_info_t)));
    if (!modes) return;
    for (unsigned i = 0; i < count; ++i) {
        // The block is raw memory; the default value gives the sort something defined to compare
        // even if the query fills nothing in.
        modes[i] = gfx_mode_info_t();
        engine_api_table.gfx_mode_get(device, i, &modes[i]);
    }
    std::qsort(modes, count, sizeof(gfx_mode_info_t), compare_modes);

    const auto has_rate = [](const gfx_mode_info_t& m, int r) { return r < 1 || static_cast<int>(m.refresh) == r; };
    const auto is_mode = [&](const gfx_mode_info_t& m) {
        return has_size(m, width, height) && static_cast<int>(m.bits_per_pixel) == depth && has_rate(m, rate);
    };
    if (rate >= 1) {
        bool is_listed = false;
        for (unsigned i = 0; i < count && !is_listed; ++i) is_listed = is_mode(modes[i]);
        // An unlisted rate becomes 0, which has_rate takes as any rate, so the search can still
        // begin at the size: 1024x768 at 61 begins at that size's lowest listed rate. If the size
        // and depth are not listed either, start stays -1 and pending_mode is kept.
        if (!is_listed) {
            error("Given resolution is not supported ! (%dx%dx%dx%d)", width, height, depth, rate);
            rate = 0;
        }
    }
    int start = -1;
    for (unsigned i = 0; i < count && start < 0; ++i)
        if (is_mode(modes[i])) start = static_cast<int>(i);

    const gfx_mode_info_t* found = nullptr;
    // Begins at the current entry itself. With a known rate it never qualifies, but with rate 0 a
    // refresh step can take that entry's own rate first, in either direction.
    for (int i = start; start >= 0 && i >= 0 && i < static_cast<int>(count); i += up ? 1 : -1) {
        const gfx_mode_info_t& m = modes[i];
        if (static_cast<int>(m.bits_per_pixel) != depth || static_cast<int>(m.height) < MIN_HEIGHT) continue;
        const bool qualifies = refresh ? has_size(m, width, height) && static_cast<int>(m.refresh) != rate
                                       : !has_size(m, width, height) && has_rate(m, rate);
        if (!qualifies) continue;
        found = &m;
        break;
    }
    if (found) {
        // A size step writes the old rate back, so an unknown rate stays 0 in the text.
        if (refresh) rate = static_cast<int>(found->refresh);
        pending_mode.printf("%dx%dx%dx%d", static_cast<int>(found->width), static_cast<int>(found->height), depth,
                            rate);
    }
    // found points into this block, so the new text must be written before the release. An early
    // return added after the allocation would have to free it as well.
    engine_api_table.mem_sys_free(modes);
}

// True means that the command was handed to the console, not that the screen took the mode; false
// means that nothing was sent.
bool ui_handler_menu_options_display_t::run_mode_command(const char* mode)
{
    const mode_text_t fields(mode);
    if (fields.values.width == 0 || fields.values.height == 0) {
        error("The screen mode '%s' has no size; it is not set.", mode);
        return false;
    }
    // Each text goes as one argument, quoted when it needs it, so that no variable's
    // text changes what the line does.
    string_dyn_t line;
    if (!line.printf("g_mode") || !game_append_argument(&line, text_or_default("r_driver")) ||
        !game_append_argument(&line, text_or_default("r_device")) || !game_append_argument(&line, mode) ||
        !game_append_argument(&line, text_or_default("r_fullscreen")))
        return false;
    engine_api_table._cmd_execute(line, -1);
    return true;
}

// A trial sends pending_mode and leaves applied_mode alone, so that there is a mode to go back to;
// an unchanged mode brings neither command nor dialog. A revert sends applied_mode and asks
// nothing.
void ui_handler_menu_options_display_t::apply_mode(bool revert)
{
    if (!revert) {
        if (pending_mode == applied_mode) return;
        if (!run_mode_command(pending_mode.c_str())) return;
        if (c_item_t* dialog = gfxtest_window.get()) ui_wshow(dialog, UI_SHOW_CENTRED);
        return;
    }
    run_mode_command(applied_mode.c_str());
    refresh_mode_view(UI_DISPLAY_RESOLUTION_VALUE);
    if (mode_text_t(applied_mode.c_str()).values.refresh > 0) refresh_mode_view(UI_DISPLAY_REFRESH_VALUE);
}

void ui_handler_menu_options_display_t::gfx_test_done(bool keep)
{
    if (keep) {
        applied_mode.assign(pending_mode);
        // r_mode is written only when it already has a value or a default text.
        if (*text_or_default("r_mode")) ui_option_set_text("r_mode", pending_mode.c_str());
        game_ctrl_u* game = ui_game_controller();
        if (game && ui_options_adapt_hud_aspect) ui_options_adapt_hud_aspect(game);
    } else {
        // Must come before apply_mode, whose view refreshes read pending_mode; otherwise they
        // would show the refused mode.
        pending_mode.assign(applied_mode);
        apply_mode(true);
    }
    refresh_hint();
}

// Shows the field texts of pending_mode, not of the applied mode; a text without a rate gives "0
// Hz". The hint follows because a step may have made the two modes differ or agree again.
void ui_handler_menu_options_display_t::refresh_mode_view(int id)
{
    const mode_text_t fields(pending_mode.c_str());
    char text[2 * MODE_SIZE + 8];
    if (id == UI_DISPLAY_RESOLUTION_VALUE)
        std::snprintf(text, sizeof text, "%s x %s", fields.fields[0], fields.fields[1]);
    else
        std::snprintf(text, sizeof text, "%s Hz", fields.fields[3]);
    set_view_text(id, text);
    refresh_hint();
}

void ui_handler_menu_options_display_t::refresh_hint()
{
    // A blank, not the empty text: a common text shows its template's placeholder for that.
    const bool differs = pending_mode != applied_mode;
    set_view_text(UI_OPTIONS_HINT, row == RESOLUTION_ROW && differs ? "@@ui_enter_to_apply@@" : " ");
}

void ui_handler_menu_options_display_t::refresh_quality()
{
    int quality = ui_option_get_int("g_quality");
    // Repairs the variable as well as the label: anything outside -1 … 2 is stored back as user,
    // which keeps the table index in range.
    if (quality > QUALITY_HIGH || quality < QUALITY_USER) {
        quality = QUALITY_USER;
        ui_option_set_int("g_quality", quality);
    }
    set_view_text(UI_DISPLAY_QUALITY_VALUE, QUALITY_LABELS[quality - QUALITY_USER]);
}

void ui_handler_menu_options_display_t::refresh_reflection()
{
    // Any value but 0 turns the reflections on, so any value but 0 shows as high.
    set_view_text(UI_DISPLAY_REFLECTION_VALUE, ui_option_get_int("g_reflection") != 0 ? "@@ui_high@@" : "@@ui_low@@");
}

void ui_handler_menu_options_display_t::refresh_texture_detail()
{
    int detail = ui_option_get_int("r_texture_detail");
    // Clamped for the label only; the variable keeps its value.
    if (detail < 0) detail = 0;
    if (detail > TEXTURE_DETAIL_LOWEST) detail = TEXTURE_DETAIL_LOWEST;
    set_view_text(UI_DISPLAY_TEXTURE_VALUE, TEXTURE_DETAIL_LABELS[detail]);
}

void ui_handler_menu_options_display_t::refresh_anisotropy()
{
    if (!variable("r_anisotropy_factor")) return;
    set_slider(UI_DISPLAY_ANISOTROPY_SLIDER, 0, static_cast<int>(ANISOTROPY_STEPS),
               static_cast<int>(ui_option_get_float("r_anisotropy_factor") * static_cast<float>(ANISOTROPY_STEPS)));
}

void ui_handler_menu_options_display_t::set_user_quality()
{
    ui_option_set_int("g_quality", QUALITY_USER);
    refresh_quality();
}

// Steps between low, medium and high without wrapping. User, -1, can only be left upwards, to low;
// down from 0 or -1 changes nothing.
void ui_handler_menu_options_display_t::step_quality(bool up)
{
    if (variable("g_quality")) {
        const int quality = ui_option_get_int("g_quality");
        int next = quality;
        if (!up && quality >= 1)
            next = quality - 1;
        else if (up && quality <= 1)
            next = quality + 1;
        if (next != quality) {
            ui_option_set_int("g_quality", next);
            // An out-of-range variable can step to a value without a preset, such as 7 to 6;
            // refresh_quality below then makes it user.
            if (next >= 0 && next <= QUALITY_HIGH) {
                // The view distance is not pushed to the controller here: the preset
                // changes only the variable.
                const preset_t& p = PRESETS[next];
                // Written directly, since set_reflection, step_texture_detail and set_anisotropy
                // end in set_user_quality and would undo the level just chosen.
                ui_option_set_float("g_view_dist", p.view_distance);
                ui_option_set_int("g_reflection", p.reflection);
                ui_option_set_int("r_texture_detail", p.texture_detail);
                ui_option_set_float("r_anisotropy_factor", p.anisotropy);
            }
        }
        refresh_quality();
        refresh_reflection();
        if (game_ctrl_u* game = ui_game_controller()) game->apply_reflection_setting();
        refresh_anisotropy();
        refresh_texture_detail();
    }
}

void ui_handler_menu_options_display_t::set_reflection(int value)
{
    // Stored before the controller applies the setting. The quality becomes user even when the
    // value was already the same.
    ui_option_set_int("g_reflection", value);
    refresh_reflection();
    if (game_ctrl_u* game = ui_game_controller()) game->apply_reflection_setting();
    set_user_quality();
}

void ui_handler_menu_options_display_t::step_texture_detail(bool lower)
{
    if (!current_device()) return;
    refresh_texture_detail();
    if (!variable("r_texture_detail")) return;
    const int detail = ui_option_get_int("r_texture_detail");
    int next = lower ? detail + 1 : detail - 1;
    if (next < 0) next = 0;
    if (next > TEXTURE_DETAIL_LOWEST) next = TEXTURE_DETAIL_LOWEST;
    // At an end the clamp brings next back, as 2 to 3 to 2, and a press that changes nothing
    // leaves the quality level alone.
    if (next == detail) return;
    ui_option_set_int("r_texture_detail", next);
    refresh_texture_detail();
    set_user_quality();
}

// Does not move the slider: a drag has already done so, and the buttons call refresh_anisotropy
// afterwards.
void ui_handler_menu_options_display_t::set_anisotropy(unsigned v)
{
    if (!variable("r_anisotropy_factor")) return;
    if (v > ANISOTROPY_STEPS) v = ANISOTROPY_STEPS;
    ui_option_set_float("r_anisotropy_factor", static_cast<float>(v * ANISOTROPY_STEP));
    set_user_quality();
}

// True only for Enter on a mode row or an activation of one of the controls listed here; the
// base's own result is dropped.
bool ui_handler_menu_options_display_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    const bool is_enter = type == UI_ACTION_KEY_PRESSED && param &&
                          (param->key.code == UI_KEY_ENTER || param->key.code == UI_KEY_PAD_ENTER);
    if (is_enter) {
        // Not handed to the base: the menu base's Enter runs activate_focused, which here
        // applies the mode, and only the two mode rows apply it.
        if (row != RESOLUTION_ROW && row != REFRESH_ROW) return false;
        apply_mode(false);
        return true;
    }
    ui_options_submenu_t::handle(source, type, param);
    if (type != UI_ACTION_ACTIVATED || !source) return false;
    switch (static_cast<int>(source->id)) {
    case UI_DISPLAY_RESOLUTION_DOWN:
    case UI_DISPLAY_RESOLUTION_UP:
        step_mode(source->id == UI_DISPLAY_RESOLUTION_UP, false);
        refresh_mode_view(UI_DISPLAY_RESOLUTION_VALUE);
        return true;
    case UI_DISPLAY_REFRESH_DOWN:
    case UI_DISPLAY_REFRESH_UP:
        step_mode(source->id == UI_DISPLAY_REFRESH_UP, true);
        refresh_mode_view(UI_DISPLAY_REFRESH_VALUE);
        return true;
    case UI_DISPLAY_QUALITY_DOWN:
        step_quality(false);
        return true;
    case UI_DISPLAY_QUALITY_UP:
        step_quality(true);
        return true;
    case UI_DISPLAY_REFLECTION_OFF:
        set_reflection(0);
        return true;
    case UI_DISPLAY_REFLECTION_ON:
        set_reflection(1);
        return true;
    case UI_DISPLAY_TEXTURE_LOWER:
        step_texture_detail(true);
        return true;
    case UI_DISPLAY_TEXTURE_HIGHER:
        step_texture_detail(false);
        return true;
    case UI_DISPLAY_ANISOTROPY_MINUS:
    case UI_DISPLAY_ANISOTROPY_PLUS: {
        ui_held_window_t window(window_item());
        ui_held_view_t view(window.get(), UI_DISPLAY_ANISOTROPY_SLIDER);
        auto* slider = dynamic_cast<ui_comp_slider_t*>(view.get());
        if (slider) {
            const int v = slider->get_value();
            // Steps from the slider's position, not from the variable. The limit tests come before
            // the casts, so v - 1 cannot fall below the slider's minimum.
            if (source->id == UI_DISPLAY_ANISOTROPY_MINUS && v > slider->min)
                set_anisotropy(static_cast<unsigned>(v - 1));
            if (source->id == UI_DISPLAY_ANISOTROPY_PLUS && v < slider->max)
                set_anisotropy(static_cast<unsigned>(v + 1));
        }
        refresh_anisotropy();
        return true;
    }
    case UI_DISPLAY_ANISOTROPY_SLIDER:
        set_anisotropy(static_cast<unsigned>(slider_value(UI_DISPLAY_ANISOTROPY_SLIDER, 0)));
        return true;
    default:
        return false;
    }
}

void ui_handler_menu_options_display_t::on_wcreate()
{
    ui_options_submenu_t::on_wcreate();
    gfxtest_window.set(ui_winsert(UI_GFXTEST_GROUP, UI_GFXTEST_NAME, UI_GFXTEST_FLAGS, UI_GFXTEST_SCRIPT, true));
    ui_gfxtest_set_owner(gfxtest_window.get(), window_item());
}

void ui_handler_menu_options_display_t::on_wdestroy()
{
    if (c_item_t* dialog_window = gfxtest_window.get()) {
        // The owner is cleared while the dialog still exists, so it keeps no link to this page's
        // window; the base is torn down last, the reverse of on_wcreate.
        ui_gfxtest_set_owner(dialog_window, nullptr);
        ui_wremove(dialog_window);
        gfxtest_window.reset();
    }
    ui_options_submenu_t::on_wdestroy();
}

void ui_handler_menu_options_display_t::on_wshow()
{
    ui_options_show_conventions("@@ui_apply@@");
    const char* mode = text_or_default("r_mode");
    // Without a mode text applied_mode keeps what it had. pending_mode is reset either way, which
    // drops a choice that was never applied.
    if (*mode) applied_mode.assign(string(mode));
    pending_mode.assign(applied_mode);
    refresh_mode_view(UI_DISPLAY_RESOLUTION_VALUE);
    refresh_mode_view(UI_DISPLAY_REFRESH_VALUE);
    refresh_reflection();
    refresh_quality();
    refresh_anisotropy();
    refresh_texture_detail();
    ui_options_submenu_t::on_wshow();
}

void ui_handler_menu_options_display_t::on_whide()
{
    hide_screen();
}

void ui_handler_menu_options_display_t::activate_focused()
{
    // Does not look at the row; handle keeps Enter on the other rows from getting here.
    apply_mode(false);
}

void ui_handler_menu_options_display_t::row_left(int row_id)
{
    // Goes through the row's own button instead of changing a value here, then puts the focus on
    // the row.
    press_button(row_id + UI_OPTIONS_LEFT, true);
    focus_view(row_id);
}

void ui_handler_menu_options_display_t::row_right(int row_id)
{
    press_button(row_id + UI_OPTIONS_RIGHT, true);
    focus_view(row_id);
}

}  // namespace zelvo
