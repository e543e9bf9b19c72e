/*
 * Runs the waiting window of a roadside service: a progress bar fills for a time set by the
 * service, then a result and an OK button appear. service_point must be set before on_wshow, which
 * looks up the service in a table and derives the progress rate from its wait. handler counts the
 * time down each frame and calls finish_wait once, which shows the result and moves the game
 * clock. Confirming by the button or by Enter hands control to the point, or hides the window when
 * there is none. A service that is not in the table still waits, but has no texts or sound and
 * leaves the clock alone.
 */
#include "game/ui/dialogs/ui_service_dialog.h"

#include <cmath>

#include "game/actors/game_actor.h"
#include "game/engine_api.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/ui/components/format_thousands.h"
#include "game/ui/components/ui_comp_button.h"
#include "game/ui/components/ui_held_view.h"
#include "game/ui/dialogs/oneshot_sound.h"
#include "game/ui/menus/ui_menu_game.h"
#include "game/world/environment/environment.h"
#include "game/world/points/services_item.h"
#include "zxcore/strings/mstring.h"
#include "zxshared/localize/lcl.h"
#include "zxshared/ui/ui_api.h"
#include "zxshared/ui/ui_event.h"
#include "zxshared/ui/ui_state.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {

namespace {

constexpr int NORMAL_POINTER = 0;
constexpr int NO_POINTER = -1;
constexpr const char* SCALES_FAILED = "@@ui_scales_failed@@";
constexpr const char* SCALES_OK = "@@ui_scales_ok@@";
constexpr const char* FINE_PLACEHOLDER = "$fine$";
// The bit of a view's change byte that its frame takes as "set since the last frame".
constexpr uint8_t UI_VALUE_SET_MARK = 4;

// A delay service: its texts, its wait, its sound and the minutes the clock moves on.
struct delay_kind_t {
    uint32_t kind;
    const char* title;
    const char* text;
    const char* result;
    // Used twice: as the real seconds of the wait and as the minutes added to the game clock at
    // its end, so a repair waits 12 seconds and costs 12 minutes.
    float seconds;
    const char* sound;
};

constexpr delay_kind_t DELAY_KINDS[] = {
    {SERVICE_GAS, "@@ui_gas_title@@", "@@ui_gas_perform@@", "@@ui_gas_ok@@", 3.0f, "/sound/ui/fuel.ogg"},
    {SERVICE_REPAIR, "@@ui_service_title@@", "@@ui_service_perform@@", "@@ui_service_ok@@", 12.0f,
     "/sound/ui/service.ogg"},
    {SERVICE_SCALES, "@@ui_scales_title@@", "@@ui_scales_perform@@", SCALES_OK, 6.0f, "/sound/ui/scales.ogg"},
    {SERVICE_HOTEL, "@@ui_hotel_title@@", "@@ui_hotel_perform@@", "@@ui_hotel_ok@@", 24.0f, "/sound/ui/hotel.ogg"},
    {SERVICE_CUSTOMS, "@@ui_custom_title@@", "@@ui_custom_perform@@", "@@ui_custom_ok@@", 18.0f,
     "/sound/ui/customs.ogg"},
};

const delay_kind_t* delay_kind_of(const services_item_u* point)
{
    if (!point) return nullptr;
    for (const delay_kind_t& kind : DELAY_KINDS)
        if (kind.kind == point->kind) return &kind;
    // Null stands for both a missing point and a kind without an entry, and callers treat the two
    // alike.
    return nullptr;
}

game_ctrl_u* game_controller()
{
    return current_game();
}

environment_u* game_environment()
{
    game_ctrl_u* game = game_controller();
    // An environment that is no longer alive counts as none, so callers need only a null test.
    return game && game->environment && game->environment->is_alive() ? game->environment : nullptr;
}

void set_view_text(ui_window_t* window, int id, const char* text)
{
    ui_held_view_t view(window, id);
    if (view) view.set_member("value", text);
}

void show_view(ui_window_t* window, int id, bool is_shown)
{
    ui_held_view_t view(window, id);
    if (view) view->show(is_shown);
}

// The scales' verdict: the fine of the player's truck in the failed text, or the passed
// text without a fine or a truck.
void scales_result(string_dyn_t* out)
{
    game_ctrl_u* game = game_controller();
    const game_actor_u* truck = game ? game->get_game_actor() : nullptr;
    const uint32_t fine = truck ? truck->get_scales_fine() : 0;
    // No game, no truck and no fine all arrive here as 0 and give the passed text.
    if (fine == 0) {
        *out = SCALES_OK;
        return;
    }
    // Translated here, not left as a token like the passed text, because the placeholder can only
    // be replaced in the translated words. A null translation becomes an empty string.
    const char* translated = lcl_translate(SCALES_FAILED, nullptr, 0);
    const string_dyn_t failed(translated ? translated : "");
    string_dyn_t amount;
    format_thousands(&amount, "$", fine);
    failed.replace(out, string(FINE_PLACEHOLDER), amount);
}

}  // namespace

void ui_handler_service_delay_t::on_wshow()
{
    // Paired with on_whide, which sets the game tag again.
    engine_api_table.snd_set_current_tag(UI_SOUND_TAG_MENU);
    engine_api_table.inp_reset_keycode_queue();
    ui_pshow(NORMAL_POINTER);
    ui_handler_t::on_wshow();
    ui_held_window_t held(window_item());
    // The wait for a point that is missing or not in the table; a table entry replaces it below.
    remaining_time = UI_DELAY_OTHER_SECONDS;
    if (const delay_kind_t* kind = delay_kind_of(service_point)) {
        set_view_text(held.get(), UI_DELAY_TITLE_VIEW, kind->title);
        set_view_text(held.get(), UI_DELAY_TEXT_VIEW, kind->text);
        remaining_time = kind->seconds;
        // The hotel's six hours pass at the start of the wait; its 24 minutes are added separately
        // in finish_wait.
        if (kind->kind == SERVICE_HOTEL)
            if (environment_u* environment = game_environment()) environment->skip_six_hours();
        unit_ref_t<sound_u> sound;
        // The sound is optional: if it cannot be created, the service goes on in silence.
        if (create_oneshot_sound(sound, string(kind->sound), 0, ONESHOT_ANY_TAG)) sound.get_raw()->play();
    }
    // Hidden until finish_wait, so that the button cannot be used to cut the wait short.
    show_view(held.get(), UI_DELAY_OK_BUTTON, false);
    // Taken after remaining_time has its final value. For a 12 second wait with 3 seconds left, 1
    // - 3 / 12 gives a progress of 0.75.
    progress_rate = 1.0f / remaining_time;
}

void ui_handler_service_delay_t::on_whide()
{
    engine_api_table.snd_set_current_tag(UI_SOUND_TAG_GAME);
    ui_handler_t::on_whide();
    ui_pshow(NO_POINTER);
}

void ui_handler_service_delay_t::handler()
{
    ui_handler_t::handler();
    // finish_wait leaves the time at 0, so this return keeps it from running a second time.
    if (remaining_time <= 0.0f) return;
    remaining_time -= static_cast<float>(engine_api_table.sys_get_lastdelta());
    // Has to come before set_progress: a long last frame takes the time below zero, which would
    // put the progress above 1. finish_wait sets it to exactly 0, and the bar ends at 1.
    if (remaining_time <= 0.0f) finish_wait();
    set_progress(1.0f - progress_rate * remaining_time);
}

void ui_handler_service_delay_t::finish_wait()
{
    remaining_time = 0.0f;
    ui_held_window_t held(window_item());
    ui_window_t* window = held.get();
    {
        ui_held_view_t ok(window, UI_DELAY_OK_BUTTON);
        // The button is shown before it is given the focus, and its view is let go before the
        // other views are looked up.
        if (ok) {
            ok->show(true);
            ok->focus(true);
        }
    }
    for (int id : {UI_DELAY_BAR_VIEW, UI_DELAY_FILL_VIEW, UI_DELAY_PERCENT_VIEW}) show_view(window, id, false);
    const delay_kind_t* kind = delay_kind_of(service_point);
    if (!kind) return;
    if (kind->kind == SERVICE_SCALES) {
        string_dyn_t result;
        // The fine is read at the end of the wait, not when the window opens.
        scales_result(&result);
        set_view_text(window, UI_DELAY_TEXT_VIEW, result.c_str());
    } else {
        set_view_text(window, UI_DELAY_TEXT_VIEW, kind->result);
    }
    // Reached only for services in the table; the others returned above with the clock unchanged.
    if (environment_u* environment = game_environment()) environment->add_minutes(kind->seconds);
}

void ui_handler_service_delay_t::set_progress(float fraction)
{
    ui_held_window_t held(window_item());
    ui_window_t* window = held.get();
    {
        ui_held_view_t bar(window, UI_DELAY_BAR_VIEW);
        ui_held_view_t fill(window, UI_DELAY_FILL_VIEW);
        // The edge is marked as set, as a script's edit is, so that the fill's own frame
        // reports it and rebuilds the fill before it is drawn: reported from here, after the
        // views' frame, the change would keep the fill from being drawn at all.
        if (bar && fill) {
            // The fill grows from its own left edge by a share of the bar's width: a bar from 100
            // to 300 at 0.5 puts the right edge 100 past the left one. fabs keeps the width
            // positive whichever edge is larger.
            fill->coords.right = fill->coords.left + std::fabs(bar->coords.left - bar->coords.right) * fraction;
            fill->coords_changes |= UI_VALUE_SET_MARK;
        }
    }
    string_dyn_t percent;
    // The cast cuts off the fraction, so 0.759 shows 75 %, and 100 % appears only when the
    // progress reaches 1.
    percent.printf("%d %%", static_cast<int>(fraction * 100.0f));
    set_view_text(window, UI_DELAY_PERCENT_VIEW, percent.c_str());
}

bool ui_handler_service_delay_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_handler_t::handle(source, type, param);
    if (type == UI_ACTION_ACTIVATED && source && static_cast<int>(source->id) == UI_DELAY_OK_BUTTON) {
        // No time test is needed for the button, which stays hidden during the wait. Enter has no
        // such bar, so the branch below compares the time with 0, an exact test that works because
        // finish_wait stores that very value.
        confirm();
    } else if (type == UI_ACTION_KEY_PRESSED && param && remaining_time == 0.0f &&
               (param->key.code == UI_KEY_ENTER || param->key.code == UI_KEY_PAD_ENTER)) {
        confirm();
    }
    return false;
}

void ui_handler_service_delay_t::confirm()
{
    // The point removes this window: nothing of this handler is touched after the call.
    if (services_item_u* point = service_point) {
        point->finish_service();
        return;
    }
    // Without a point there is no finish_service to call, so the window is hidden from here.
    if (c_item_t* window = window_item()) ui_whide(window);
}

}  // namespace zelvo
