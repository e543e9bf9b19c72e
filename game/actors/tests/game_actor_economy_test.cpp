// The player's money, points, fuel and payments, the emergency call and the cheats, with
// the sample truck in the real scene.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/actors/game_actor.h"
#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/traffic/traffic_unit.h"
#include "game/vehicle/trailer_actor.h"
#include "host/cvar_registry.h"
#include "truck_economy_fixture.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

// This is the entry expected in boxes when money ends the game. The @@ names are compared as they
// stand, without translation.
const char* const GAME_OVER_BOX = "@@game_name@@|@@ui_money_game_over@@|2|2";

// The best total lives in a console variable, apart from the truck's own points, and can therefore
// stay higher than they are.
float best_points() { return cvar_get("g_points")->get_float(); }

using truck_money = truck_economy_test;

TEST_F(truck_money, every_change_plays_the_coin_and_money_below_0_ends_the_game)
{
    // The balance after the change decides, not the direction of the change: -50 + 20 = -30 ends
    // the game although money came in.
    const struct {
        float money, amount, after;
        bool is_over;
    } cases[] = {
        {400.0f, -500.0f, -100.0f, true},
        {400.0f, 100.0f, 500.0f, false},
        {200.0f, -200.0f, 0.0f, false},  // 0 is not below 0
        {-50.0f, 20.0f, -30.0f, true},   // still below 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        truck->money = c.money;
        // A game over from the row before would otherwise remain set, and its box would be counted
        // again.
        boxes.clear();
        game()->is_game_over = false;
        truck->add_money(c.amount);
        EXPECT_EQ(truck->money, c.after);
        // Gains and losses play the coin alike. Taking the count also clears it, so each row can
        // expect exactly one.
        EXPECT_EQ(take_coins(), 1);
        EXPECT_EQ(game()->is_game_over, c.is_over);
        EXPECT_EQ(boxes, c.is_over ? std::vector<std::string>{GAME_OVER_BOX} : std::vector<std::string>{});
    }
}

TEST_F(truck_money, an_award_adds_at_most_100_points_and_the_best_total_is_kept_in_full)
{
    recorded_quest_point_u* quest = add_quest_point(vec3_t(0, 0, 0), 100.0f);
    // The limit of 100 applies to the single award, not the total: 250 adds 100, while 70 + 50
    // reaches 120. The quest point is open from 100 points and closes again when a loss brings the
    // total to 70.
    const struct {
        float points, best_before, amount, after, best_after;
        bool open;
    } cases[] = {
        {0.0f, 0.0f, 250.0f, 100.0f, 100.0f, true},
        {100.0f, 100.0f, -30.0f, 70.0f, 100.0f, false},  // the best total stays
        {70.0f, 500.0f, 50.0f, 120.0f, 500.0f, true},   // raised only above its value
        {0.0f, 0.0f, 99.5f, 99.5f, 99.5f, false},
        // Ten characters would leave 2e9 of this total.
        {2e10f, 0.0f, 0.0f, 2e10f, 2e10f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        truck->points = c.points;
        cvar_get("g_points")->set(std::to_string(c.best_before).c_str());
        // The counter runs on through the rows, so each one compares with its own starting value.
        const int evaluations = quest->evaluations;
        // Even an award of 0 does the full work: in the last row it still raises the best total
        // and has the quest points decided again.
        truck->add_points(c.amount);
        EXPECT_EQ(truck->points, c.after);
        EXPECT_EQ(best_points(), c.best_after);
        EXPECT_EQ(quest->evaluations, evaluations + 1) << "the quest points are decided again";
        EXPECT_EQ(quest->active, c.open);
    }
}

// One payment: the truck's state before, what is done, and the state after.
struct payment_case_t {
    const char* name;
    // Damage and tank are fractions, where 1 is a total loss or a full tank.
    float money, damage, tank;
    std::function<void(game_actor_u*)> pay;
    float money_after, damage_after, tank_after, services, fines;
    bool is_over;
};

TEST_F(truck_money, payments_charge_their_prices_never_crediting_money_below_0)
{
    // Full damage costs 3000 and a full tank 100, so repairing 0.5 costs 1500 and filling 0.75
    // costs 75. These and the hotel's 200 take no more than the money there is, and the service is
    // given even when nothing can be paid. The police fine has no such limit: 300 - 500 = -200.
    const payment_case_t cases[] = {
        {"repair", 5000, 0.5f, 1, [](game_actor_u* t) { t->pay_damage(); }, 3500, 0, 1, 1500, 0, false},
        {"repair above the money", 1000, 0.5f, 1, [](game_actor_u* t) { t->pay_damage(); }, 0, 0, 1, 1000, 0, false},
        {"repair in debt", -200, 0.5f, 1, [](game_actor_u* t) { t->pay_damage(); }, -200, 0, 1, 0, 0, true},
        {"fuel", 1000, 0, 0.25f, [](game_actor_u* t) { t->refuel(); }, 925, 0, 1, 0, 0, false},
        {"fuel of a full tank", 1000, 0, 1, [](game_actor_u* t) { t->refuel(); }, 1000, 0, 1, 0, 0, false},
        {"fuel in debt", -200, 0, 0.5f, [](game_actor_u* t) { t->refuel(); }, -200, 0, 1, 0, 0, true},
        {"hotel", 1000, 0, 1, [](game_actor_u* t) { t->pay_hotel(); }, 800, 0, 1, 0, 0, false},
        {"hotel with less money", 150, 0, 1, [](game_actor_u* t) { t->pay_hotel(); }, 0, 0, 1, 0, 0, false},
        {"fine", 1000, 0, 1, [](game_actor_u* t) { t->pay_fine(700); }, 300, 0, 1, 0, 700, false},
        {"police fine", 300, 0, 1, [](game_actor_u* t) { t->pay_police_fine(); }, -200, 0, 1, 0, 500, true},
    };
    for (const payment_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        truck->money = c.money;
        truck->set_vehicle_damage(c.damage);
        truck->tank = c.tank;
        // The totals add up over the truck's life and are cleared for each row. Repairs alone
        // count as services here; fuel and the hotel leave that total at 0.
        truck->total_service_amount = 0.0f;
        truck->total_fine_amount = 0.0f;
        game()->is_game_over = false;
        c.pay(truck);
        EXPECT_FLOAT_EQ(truck->money, c.money_after);
        EXPECT_EQ(truck->get_damage(), c.damage_after);
        EXPECT_EQ(truck->tank, c.tank_after);
        EXPECT_FLOAT_EQ(truck->total_service_amount, c.services);
        EXPECT_FLOAT_EQ(truck->total_fine_amount, c.fines);
        // One coin is played even when the charge comes to nothing, as with a full tank or a truck
        // in debt.
        EXPECT_EQ(take_coins(), 1);
        // Debt ends the game at the next payment even if that payment charges 0, because the
        // balance is still below 0 afterwards.
        EXPECT_EQ(game()->is_game_over, c.is_over);
    }
}

TEST_F(truck_money, the_service_cost_and_the_scales_fine_of_an_overweight_trailer)
{
    truck->set_vehicle_damage(0.5f);
    truck->tank = 0.5f;
    // A flat 1500, the repair of 0.5 for 1500 and half a tank for 50 make 3050. With no damage and
    // a full tank the flat part remains.
    EXPECT_FLOAT_EQ(truck->get_service_cost(), 3050.0f);
    truck->set_vehicle_damage(0.0f);
    truck->tank = 1.0f;
    EXPECT_FLOAT_EQ(truck->get_service_cost(), 1500.0f);

    EXPECT_EQ(truck->get_scales_fine(), 0u) << "no trailer";
    trailer_actor_u* trailer = make_trailer<trailer_actor_u>(waste());
    ASSERT_NE(trailer, nullptr);
    trailer->overweight = true;
    EXPECT_EQ(truck->get_scales_fine(), 0u) << "a trailer not hitched";
    // The candidate has to be named before hitch, which couples the truck to it. The fine depends
    // on this coupling, not on an overweight trailer merely standing in the scene.
    truck->set_attach_candidate(trailer);
    truck->hitch();
    ASSERT_EQ(truck->get_trailer(), trailer);
    EXPECT_EQ(truck->get_scales_fine(), 10000u);
    // The fine follows the trailer's flag at the time of asking, so clearing it while hitched
    // brings the fine back to 0.
    trailer->overweight = false;
    EXPECT_EQ(truck->get_scales_fine(), 0u);
}

TEST_F(truck_money, the_emergency_call_charges_first_and_puts_truck_and_trailer_back_clearing_the_traffic)
{
    unit_base_t* made = traffic_u::create_instance(unit_system_t::get_default());
    game()->traffic = made;
    auto* traffic = static_cast<traffic_u*>(made);
    traffic->load_colors_and_models();
    // Two cars are taken into use so that the clearing of the traffic can be seen on more than
    // one.
    traffic_vehicle_t* cars[] = {traffic->take_vehicle(), traffic->take_vehicle()};
    ASSERT_NE(cars[1], nullptr);

    trailer_actor_u* trailer = make_trailer<trailer_actor_u>(waste());
    ASSERT_NE(trailer, nullptr);
    truck->set_attach_candidate(trailer);
    truck->hitch();
    ASSERT_EQ(truck->get_trailer(), trailer);
    // The safe places lie 10 apart along z, so the truck and its trailer can be told to have gone
    // each to its own.
    const placement_t truck_safe(vec3_t(10, 1, 20), quat_t::zero);
    const placement_t trailer_safe(vec3_t(10, 1, 30), quat_t::zero);
    truck->safe_truck_placement = truck_safe;
    truck->safe_trailer_placement = trailer_safe;

    truck->money = 1000.0f;
    truck->set_vehicle_damage(0.5f);
    truck->tank = 0.5f;
    truck->call_911();
    // The flat fee takes the money to -500 first: fuel and repair then charge nothing.
    EXPECT_EQ(truck->money, -500.0f);
    EXPECT_TRUE(game()->is_game_over);
    // Fuel and repair also find the money below 0, but the game is already over by then, so the
    // box is shown once.
    EXPECT_EQ(boxes, std::vector<std::string>{GAME_OVER_BOX});
    EXPECT_EQ(truck->call911_count, 1u);
    EXPECT_EQ(truck->tank, 1.0f);
    EXPECT_EQ(truck->get_damage(), 0.0f);
    // The flat fee is not counted as a service, and the repair that charged nothing adds nothing.
    EXPECT_EQ(truck->total_service_amount, 0.0f);
    // The fee, the fuel and the repair each play the coin, including the two that charge 0.
    EXPECT_EQ(take_coins(), 3);
    EXPECT_LT(length(truck->get_vehicle_placement().position - truck_safe.position), 1e-3f);
    EXPECT_LT(length(trailer->get_world_placement().position - trailer_safe.position), 1e-3f);
    for (traffic_vehicle_t* car : cars) EXPECT_TRUE(car->is_route_end);

    // With the money for it, each charge is paid in full.
    game()->is_game_over = false;
    truck->money = 5000.0f;
    truck->set_vehicle_damage(0.5f);
    truck->tank = 0.5f;
    truck->call_911();
    EXPECT_FLOAT_EQ(truck->money, 5000.0f - 3050.0f);
    EXPECT_FALSE(game()->is_game_over);
    EXPECT_EQ(truck->call911_count, 2u);
    // The first call left this total at 0, so the 1500 comes from the second repair alone.
    EXPECT_FLOAT_EQ(truck->total_service_amount, 1500.0f);
    game()->traffic.reset();
}

using truck_fuel = truck_economy_test;

TEST_F(truck_fuel, idling_and_full_throttle_burn_the_tank_at_their_rates)
{
    truck->tank = 1.0f;
    truck->engine_on = true;
    truck->get_vehicle()->throttle = 0.0f;
    // Idling empties the tank in 24000 s, so an hour burns 3600 / 24000 = 0.15.
    for (int second = 0; second < 3600; ++second) truck->update_fuel(1.0f);
    EXPECT_NEAR(truck->tank, 0.85f, 1e-4f) << "an hour idling";

    truck->tank = 1.0f;
    truck->engine_on = true;
    truck->get_vehicle()->throttle = 1.0f;
    float lasted = 0.0f;
    // The bound of 4000 s ends the loop if the engine fails to stop, which then shows as a wrong
    // time instead of a hang.
    while (truck->engine_on && lasted < 4000.0f) {
        truck->update_fuel(0.25f);
        lasted += 0.25f;
    }
    // The full throttle's rate is added to the idling rate instead of replacing it, which empties
    // the tank in about 2182 s. The tolerance equals two steps.
    EXPECT_NEAR(lasted, 1.0f / (1.0f / 2400.0f + 1.0f / 24000.0f), 0.5f) << "under full load";

    truck->tank = 0.5f;
    truck->engine_on = false;
    truck->update_fuel(100.0f);
    EXPECT_EQ(truck->tank, 0.5f) << "nothing burns with the engine off";
}

TEST_F(truck_fuel, a_dry_tank_stops_the_engine_once_and_nothing_starts_it_again)
{
    // Ten seconds of idling alone would burn about 0.0004, more than there is, so the tank must
    // stop at 0 and not go negative.
    truck->tank = 0.0001f;
    truck->engine_on = true;
    truck->messages.clear();
    truck->update_fuel(10.0f);
    EXPECT_EQ(truck->tank, 0.0f);
    EXPECT_FALSE(truck->engine_on);
    EXPECT_EQ(truck->messages, std::vector<std::string>{"@@ui_out_of_fuel@@ 5"});

    truck->set_throttle(1.0f);
    press(ACTOR_IMPULSE_START_ENGINE);
    // Both ways of starting are tried together on the empty tank. Driving on for 2 s also gives
    // the message a chance to repeat, which it must not do.
    drive(truck, 2.0f);
    EXPECT_FALSE(truck->engine_on) << "neither the throttle nor the starter";
    EXPECT_FALSE(truck->engine_change_pending);
    EXPECT_EQ(truck->messages.size(), 1u) << "the message is shown once";
}

// The cheats on a running game: the game controller current with its truck and missions.
class truck_cheats : public truck_economy_test {
protected:
    int cheat(const std::vector<std::string>& words)
    {
        cmd_call_t call;
        // The command's own name takes the first place in the argument list, so the cheat's word
        // is the second and a quest number the third.
        call.args.append(string_dyn_t("cheat"));
        for (const std::string& word : words) call.args.append(string_dyn_t(word.c_str()));
        return process->cmd_cheat(&call);
    }
    void SetUp() override
    {
        truck_economy_test::SetUp();
        // The process is made after the fixture's own set-up and is released before its tear-down,
        // so it does not outlive the game it works on.
        process = std::make_unique<game_proc_t>();
    }
    void TearDown() override
    {
        process.reset();
        truck_economy_test::TearDown();
    }

    std::unique_ptr<game_proc_t> process;
};

TEST_F(truck_cheats, each_cheat_changes_its_amount_or_place_and_decides_the_quest_points_again)
{
    // Quest points at item indices 2, 5 and 7, each opening from 100 points.
    std::vector<recorded_quest_point_u*> quests;
    for (unsigned index = 0; index < 8; ++index) {
        // Other items lie between the quest points, so a quest's number differs from its item
        // index: quests count from 0, and #1 is item 5. Its x is 100 times the index, so the
        // truck's position tells which item was chosen.
        if (index == 2 || index == 5 || index == 7)
            quests.push_back(add_quest_point(vec3_t(100.0f * float(index), 3, 40), 1e6f));
        else
            add_other_item();
    }
    const struct {
        std::vector<std::string> words;
        float money, points;
        std::vector<std::string> messages;
        vec3_t at;  // where the truck stands afterwards
        const char* failure = nullptr;  // the error of a cheat that did nothing
    } cases[] = {
        {{"money"}, 500000, 0, {"[game] CHEAT - $ 500000.000000 money added."}, {0, 1, 0}},
        {{"points"}, 0, 100, {"[game] CHEAT - 100.000000 points added."}, {0, 1, 0}},
        {{"all"}, 500000, 100, {"[game] CHEAT - $ 500000.000000 money added.", "[game] CHEAT - 100.000000 points added."}, {0, 1, 0}},
        {{"quest", "1"}, 0, 0, {"[game] CHEAT - MOVED TO QUEST #1 (5)."}, {500, 3, 40}},
        {{"quest", "0x2"}, 0, 0, {"[game] CHEAT - MOVED TO QUEST #2 (7)."}, {700, 3, 40}},
        {{"quest", "3"}, 0, 0, {}, {0, 1, 0}, "[game] CHEAT - there is no quest point #3 to move to."},
        {{"nothing"}, 0, 0, {}, {0, 1, 0}, "[game] CHEAT - unknown cheat 'nothing' (money, points, all or quest N)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : ""));
        truck->money = 0.0f;
        truck->points = 0.0f;
        // The truck is moved before the evaluations are counted and the log is opened, so nothing
        // done in preparing a row is taken for the cheat's work.
        truck->move_truck_to(vec3_t(0, 1, 0));
        const int evaluations = quests[0]->evaluations;
        capture_log_t log;
        EXPECT_EQ(cheat(c.words), c.failure ? CMD_FAILED : CMD_DONE);
        // A failed cheat goes through the same checks below as the others, which show that money,
        // points and place are unchanged.
        if (c.failure) {
            EXPECT_TRUE(log.contains(c.failure, message_t::TYPE_ERROR));
        }
        EXPECT_EQ(truck->money, c.money);
        EXPECT_EQ(truck->points, c.points);
        std::vector<std::string> messages;
        // Errors are left out here, as they are checked by their own text above. A failing row
        // must therefore end with an empty list.
        for (const capture_log_t::entry_t& entry : log.entries)
            if (entry.type == message_t::TYPE_MESSAGE) messages.push_back(entry.text);
        EXPECT_EQ(messages, c.messages);
        EXPECT_LT(length(truck->get_vehicle_placement().position - c.at), 1e-3f);
        // The count is one in every row: the combined cheat does not evaluate twice, and a failed
        // one still evaluates.
        EXPECT_EQ(quests[0]->evaluations, evaluations + 1) << "the quest points are decided again, once";
    }
    EXPECT_FALSE(game()->is_game_over);
}

TEST_F(truck_cheats, a_cheat_needs_a_word_and_a_game_with_its_truck_and_missions)
{
    EXPECT_EQ(cheat({}), CMD_FAILED);
    // The truck stays in place, so the second failure comes from the absent missions alone. The
    // fixture's own pointer is cleared along with the manager it belongs to.
    game()->mission_manager.reset();
    missions = nullptr;
    EXPECT_EQ(cheat({"money"}), CMD_FAILED);
    // The refusal has to come before any change, so the truck keeps the money it began with.
    EXPECT_EQ(truck->money, 10000.0f) << "nothing added";
}

}  // namespace
}  // namespace zelvo
