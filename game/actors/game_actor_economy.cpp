// The player's money, points and fuel, and the prices of the services.
//
// Every change of money plays the coin sound and shows the new amount on the HUD; money
// below 0 ends the game through the message box and the game controller's game-over flag.
// A points award counts at most GAME_ACTOR_POINTS_CAP and "g_points" keeps the best total
// reached. The capped charges (repair, fuel, hotel) never take more than the money held and
// never credit money that is already below 0; the emergency call's flat fee and the fines
// are charged in full.
#include "game/actors/game_actor.h"

#include <algorithm>
#include <cstdio>

#include "game/actors/hud/game_hud.h"
#include "game/engine_api.h"
#include "game/management/current_controller.h"
#include "game/management/game_ctrl_unit.h"
#include "game/management/missions/mission_links.h"
#include "game/management/missions/mission_manager.h"
#include "game/traffic/traffic_unit.h"
#include "game/ui/dialogs/oneshot_sound.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "zxshared/console/cvar.h"

namespace zelvo {

namespace {

// Starts the coin sound; the front end keeps a one-shot until it has played.
void play_coin()
{
    unit_ref_t<sound_u> coin;
    if (sound_u* sound = create_oneshot_sound(coin, string(GAME_ACTOR_COIN_SOUND), 0, GAME_ACTOR_COIN_TAG))
        sound->play();
}

}  // namespace

void game_actor_u::add_money(float amount)
{
    play_coin();
    money += amount;
    if (hud) hud->set_money(money);
    if (money >= 0.0f) return;
    // The box is shown once: later charges of the same call find the game already over.
    auto* game = current_game();
    if (game && game->is_game_over) return;
    mission_message_box_show(string("@@game_name@@"), string("@@ui_money_game_over@@"), GAME_ACTOR_GAME_OVER_BUTTONS,
                             GAME_ACTOR_GAME_OVER_DEFAULT);
    if (game) game->is_game_over = true;
}

void game_actor_u::add_points(float amount)
{
    points += std::min(amount, GAME_ACTOR_POINTS_CAP);
    if (cvar_t* best = engine_api_table.cvar_get ? engine_api_table.cvar_get("g_points") : nullptr) {
        if (best->get_float() < points) {
            // "%.1f" of the largest float needs 41 characters with its terminator.
            char text[48];
            std::snprintf(text, sizeof text, "%.1f", double(points));
            best->set(text);
        }
    }
    if (mission_manager_u* missions = game_mission_manager()) missions->update_quest_points();
}

float game_actor_u::affordable(float cost) const { return std::min(cost, std::max(money, 0.0f)); }

float game_actor_u::get_service_cost() const
{
    return get_damage() * GAME_ACTOR_REPAIR_PRICE + (1.0f - tank) * GAME_ACTOR_FUEL_PRICE + GAME_ACTOR_SERVICE_FEE;
}

void game_actor_u::refuel()
{
    add_money(-affordable((1.0f - tank) * GAME_ACTOR_FUEL_PRICE));
    tank = 1.0f;
}

void game_actor_u::pay_damage()
{
    const float charged = affordable(get_damage() * GAME_ACTOR_REPAIR_PRICE);
    add_money(-charged);
    set_vehicle_damage(0.0f);
    total_service_amount += charged;
}

void game_actor_u::pay_hotel() { add_money(-affordable(GAME_ACTOR_HOTEL_PRICE)); }

void game_actor_u::pay_fine(uint32_t amount)
{
    add_money(-float(amount));
    total_fine_amount += float(amount);
}

void game_actor_u::pay_police_fine() { pay_fine(GAME_ACTOR_POLICE_FINE); }

uint32_t game_actor_u::get_scales_fine() const
{
    const trailer_u* towed = get_trailer();
    return towed && towed->overweight ? GAME_ACTOR_SCALES_FINE : 0;
}

void game_actor_u::call_911()
{
    ++call911_count;
    add_money(-GAME_ACTOR_SERVICE_FEE);
    refuel();
    pay_damage();
    if (vehicle_4wheel_u* truck = get_vehicle()) truck->set_placement(safe_truck_placement);
    if (trailer_u* towed = get_trailer()) towed->set_placement(safe_trailer_placement);
    auto* game = current_game();
    if (traffic_u* traffic = game ? game->get_traffic() : nullptr) traffic->flag_all_for_removal();
}

void game_actor_u::update_fuel(float dt)
{
    if (!engine_on) return;
    const vehicle_4wheel_u* truck = get_vehicle();
    if (truck && truck->get_throttle() > ACTOR_PEDAL_THRESHOLD)
        tank = std::max(tank - dt * GAME_ACTOR_FUEL_UNDER_LOAD, 0.0f);
    tank = std::max(tank - dt * GAME_ACTOR_FUEL_RUNNING, 0.0f);
    if (tank > 0.0f) return;
    set_engine(false);
    show_hud_message(string("@@ui_out_of_fuel@@"), GAME_ACTOR_OUT_OF_FUEL_TIME);
}

}  // namespace zelvo
