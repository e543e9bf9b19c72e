/*
 * Shows a truck's career figures as text. on_wshow finds the truck through the current controller
 * and hands it to fill, which sends each figure to a helper for its kind: duration, distance,
 * money or count. The helpers format into a local string and end in set_text, which writes the
 * view's "value". Nothing is cached, so the figures are those of the moment of showing and do not
 * change while the window stays open. handle covers the two ways out, Escape and the back button.
 */
#include "game/ui/dialogs/ui_handler_statistics.h"

#include <cmath>
#include <cstdint>

#include "game/actors/game_actor.h"
#include "game/engine_api.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/ui/components/format_thousands.h"
#include "game/ui/components/ui_held_view.h"
#include "zxcore/strings/mstring.h"
#include "zxshared/console/cvar.h"
#include "zxshared/ui/ui_api.h"
#include "game/ui/components/ui_comp_button.h"
#include "zxshared/ui/ui_event.h"

namespace zelvo {

namespace {

// The single-precision steps of a day, an hour and a minute.
constexpr float PER_DAY = 1.1574074e-5f;
constexpr float PER_HOUR = 0.00027777778f;
constexpr float PER_MINUTE = 0.016666668f;
// One of these two factors is chosen in format_distance by "g_mph".
constexpr float MILES_PER_METRE = 0.00062137126f;
constexpr float KILOMETRES_PER_METRE = 0.001f;

// The ids must match the views of the window's file; an id without a view is skipped by set_text.
enum statistics_view_t : int {
    VIEW_GAME_TIME = 100,
    VIEW_HAULED_DISTANCE = 102,
    VIEW_DRIVE_DISTANCE = 104,
    VIEW_TREKLA_DISTANCE = 106,
    VIEW_TREKLA_TIME = 108,
    VIEW_MAX_TREKLA_SIZE = 110,
    VIEW_JOB_INCOME = 112,
    VIEW_COMPANY_JOB_INCOME = 114,
    VIEW_HIRED_DRIVERS = 116,
    VIEW_JOBS_DELIVERED = 118,
    VIEW_QUESTS_PASSED = 120,
    VIEW_MAX_JOB_INCOME = 122,
    VIEW_MIN_JOB_INCOME = 124,
    VIEW_FINES = 126,
    VIEW_SERVICE_COSTS = 128,
    VIEW_CALLS_911 = 130,
    VIEW_SPECIAL_OFFER_INCOME = 132,
};

// The statistics window's back button brings the secretary's window.
constexpr const char* SECRETARY_GROUP = "menu";
constexpr const char* SECRETARY_NAME = "secretary";

// Drops the fraction: 2.9 gives 2. The step through int64_t keeps a negative value defined, as
// converting a negative double straight to unsigned is not; -1.5 becomes -1 and then wraps to
// 4294967295.
unsigned whole(double value)
{
    return static_cast<unsigned>(static_cast<int64_t>(value));
}

void set_text(ui_window_t* window, int id, const mstring_t& text)
{
    ui_held_view_t view(window, id);
    if (view) view.set_member("value", text.c_str());
}

void set_count(ui_window_t* window, int id, unsigned count)
{
    string_dyn_t text;
    text.printf("%u", count);
    set_text(window, id, text);
}

// With the flag set, an amount of exactly 0 still gets the plain "$"; the red prefix starts above
// it.
void set_money(ui_window_t* window, int id, float amount, bool is_red_above_zero = false)
{
    string_dyn_t text;
    format_thousands(&text, is_red_above_zero && amount > 0.0f ? UI_STATISTICS_RED_MONEY : "$", amount);
    set_text(window, id, text);
}

void set_duration(ui_window_t* window, int id, float seconds)
{
    string_dyn_t text;
    format_duration(&text, nullptr, seconds);
    set_text(window, id, text);
}

void set_distance(ui_window_t* window, int id, float metres)
{
    string_dyn_t text;
    format_distance(&text, metres);
    set_text(window, id, text);
}

}  // namespace

// Every part is computed from the full seconds, with fmod cutting off what belongs to the next
// larger unit. For 93784 seconds: 1.09 days give 1, 26.05 hours leave 2, 1563.07 minutes leave 3,
// and 4 seconds remain, so the text is "1@@ui_day_symbol@@  2 : 03 : 04".
void format_duration(mstring_t* out, const char* prefix, float seconds)
{
    const double s = seconds;
    const unsigned days = whole(s * double(PER_DAY));
    const unsigned hours = whole(std::fmod(s * double(PER_HOUR), 24.0));
    const unsigned minutes = whole(std::fmod(s * double(PER_MINUTE), 60.0));
    const unsigned rest = whole(std::fmod(s, 60.0));
    *out = prefix ? prefix : "";
    string_dyn_t part;
    // Below one day the part is left out, so the text starts with the hours: 59 seconds give "0 :
    // 00 : 59".
    if (days > 0) {
        part.printf("%u@@ui_day_symbol@@  ", days);
        out->append(part);
    }
    part.printf("%u : %02u : %02u", hours, minutes, rest);
    out->append(part);
}

void format_distance(mstring_t* out, float metres)
{
    // Kilometres are the fallback when the engine offers no cvar_get, when "g_mph" does not exist
    // and when it is 0.
    const cvar_t* mph = engine_api_table.cvar_get ? engine_api_table.cvar_get("g_mph") : nullptr;
    const bool is_miles = mph && mph->get_int() != 0;
    // 12000 metres come to 12 kilometres, or to 7.46 miles, shown as 7.
    format_thousands(out, "", double(metres) * double(is_miles ? MILES_PER_METRE : KILOMETRES_PER_METRE));
    out->append(string(is_miles ? " @@ui_mil@@" : " @@ui_km@@"));
}

void ui_handler_statistics_t::on_wshow()
{
    ui_handler_t::on_wshow();
    auto* game = dynamic_cast<base_ctrl_u*>(current_controller());
    // game is null when there is no controller or it is not a base_ctrl_u. fill is then not
    // called, and the views keep what they last held.
    if (const game_actor_u* truck = game ? game->get_game_actor() : nullptr) fill(*truck);
}

void ui_handler_statistics_t::fill(const game_actor_u& truck)
{
    // Holds the window for the whole of fill, since the helpers below take the plain pointer.
    ui_held_window_t held(window_item());
    ui_window_t* window = held.get();
    if (!window) return;
    set_duration(window, VIEW_GAME_TIME, truck.total_game_time);
    set_distance(window, VIEW_HAULED_DISTANCE, truck.hauled_distance);
    set_distance(window, VIEW_DRIVE_DISTANCE, truck.drive_distance);
    set_distance(window, VIEW_TREKLA_DISTANCE, truck.trekla_distance);
    set_duration(window, VIEW_TREKLA_TIME, truck.trekla_time);
    set_count(window, VIEW_MAX_TREKLA_SIZE, truck.max_trekla_size);
    set_money(window, VIEW_JOB_INCOME, truck.total_job_income);
    set_money(window, VIEW_COMPANY_JOB_INCOME, truck.total_company_job_income);
    {
        string_dyn_t text;
        // The count is printed as a size_t here, while set_count takes an unsigned.
        text.printf("%zu", static_cast<size_t>(truck.hired_drivers.get_count()));
        set_text(window, VIEW_HIRED_DRIVERS, text);
    }
    set_count(window, VIEW_JOBS_DELIVERED, truck.job_delivered);
    set_count(window, VIEW_QUESTS_PASSED, truck.quest_passed);
    set_money(window, VIEW_MAX_JOB_INCOME, truck.max_job_income);
    set_money(window, VIEW_MIN_JOB_INCOME, truck.min_job_income);
    // The flag marks fines, and the service costs below, as money lost; the incomes keep the plain
    // prefix.
    set_money(window, VIEW_FINES, truck.total_fine_amount, true);
    set_money(window, VIEW_SERVICE_COSTS, truck.total_service_amount, true);
    set_count(window, VIEW_CALLS_911, truck.call911_count);
    set_money(window, VIEW_SPECIAL_OFFER_INCOME, truck.special_offer_income);
}

// True for Escape and for the back button, the two inputs that close the window; the rest returns
// false after the base has seen it.
bool ui_handler_statistics_t::handle(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_handler_t::handle(source, type, param);
    if (type == UI_ACTION_KEY_PRESSED && param && param->key.code == UI_KEY_ESCAPE) {
        // Escape hides this window without showing the secretary's; that is left to the back
        // button.
        if (c_item_t* window = window_item()) ui_whide(window);
        return true;
    }
    if (type == UI_ACTION_ACTIVATED && source && static_cast<int>(source->id) == UI_STATISTICS_BACK_BUTTON) {
        if (c_item_t* window = window_item()) ui_whide(window);
        // If the secretary's window is not found, the statistics are hidden all the same and
        // nothing takes their place.
        if (c_item_t* secretary = ui_wget(SECRETARY_GROUP, SECRETARY_NAME, false)) ui_wshow(secretary, 0);
        return true;
    }
    return false;
}

}  // namespace zelvo
