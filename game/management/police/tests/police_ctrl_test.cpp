// The police controller: offences that add up and decay, the placing of the police car and
// the two conversations with the fine.
#include <cmath>

#include "game/management/missions/bus_mission_ctrl.h"
#include "game/management/police/tests/police_fixture.h"
#include "zxcore/runtime/random.h"

namespace zelvo {
namespace {

TEST_F(police_test, offences_add_up_capped_and_decay)
{
    // 150 is cut to 100 in the counter, and the total takes the capped value too.
    police->add_offence(POLICE_CRASH, 150.0f);
    EXPECT_EQ(police->counters[POLICE_CRASH], 100.0f);
    EXPECT_EQ(police->total, 100.0f);
    // 90 frames of 1 s take off 50, which is 5/9 a second. The remaining 50 lasts another 90
    // frames, so the 100 frames below run past the point where the total reaches 0.
    for (int frame = 0; frame < 90; ++frame) police_frame(1.0);
    EXPECT_NEAR(police->counters[POLICE_CRASH], 50.0f, 1e-3f);
    EXPECT_NEAR(police->total, 50.0f, 1e-3f);
    for (int frame = 0; frame < 100; ++frame) police_frame(1.0);
    EXPECT_EQ(police->total, 0.0f) << "decay stops at 0";

    police->add_offence(POLICE_SKIPPED_CHECK, 20u);
    EXPECT_EQ(police->counters[POLICE_SKIPPED_CHECK], 20.0f);
    EXPECT_EQ(police->total, 20.0f);

    log.clear();
    // Kinds 6 and -1 lie just outside the counters, and the two calls use the float and the
    // unsigned overload. The array's bounds check logs each refusal, and neither a counter nor the
    // total may change.
    police->add_offence(6, 10.0f);
    police->add_offence(-1, 10u);
    size_t refusals = 0;
    for (const auto& entry : log.entries)
        refusals += entry.text.find("[array_t] boundary check failed - index overflow") != std::string::npos;
    EXPECT_EQ(refusals, 2u);
    EXPECT_EQ(police->total, 20.0f);
    for (int kind = 0; kind < POLICE_OFFENCE_KINDS; ++kind)
        EXPECT_EQ(police->counters[kind], kind == POLICE_SKIPPED_CHECK ? 20.0f : 0.0f);
}

TEST_F(police_test, the_worst_offence_takes_the_highest_counter_and_the_lower_kind_on_ties)
{
    // With all counters at 0 the lowest kind is still returned, so a stop without offences has a
    // kind to work with. The 5, 5 row puts the tie away from the first kinds, and the last row
    // shows that the final kind is reached.
    const struct {
        float counters[POLICE_OFFENCE_KINDS];
        int worst;
    } cases[] = {
        {{30, 30, 0, 0, 0, 0}, POLICE_CRASH},
        {{0, 0, 0, 0, 0, 0}, POLICE_CRASH},
        {{1, 0, 0, 0, 5, 5}, POLICE_SPEEDING},
        {{0, 0, 0, 0, 0, 0.5f}, POLICE_NO_LIGHTS},
    };
    for (const auto& c : cases) {
        for (int kind = 0; kind < POLICE_OFFENCE_KINDS; ++kind) police->counters[kind] = c.counters[kind];
        EXPECT_EQ(police->worst_offence(), c.worst);
    }
    // The same tie, now through a whole stop: once the first chat is closed, the next frame opens
    // the conversation for the worst offence, which has to be the crash quest.
    quest_data_u* crash = make_quest("quest.police.crash");
    make_quest("quest.police.start");
    police->counters[0] = police->counters[1] = 30.0f;
    police->stop_player();
    static_cast<test_quest_point_u*>(police->conversation_point)->chat_open = false;
    police_frame();
    ASSERT_NE(police->conversation_point, nullptr);
    EXPECT_EQ(static_cast<test_quest_point_u*>(police->conversation_point)->quest, crash);
}

TEST_F(police_test, a_car_is_placed_only_on_a_two_way_road_with_a_look_far_from_the_truck)
{
    road_item_u* two_way = add_road(vec3_t(0, 0, 0), vec3_t(100, 0, 0), LOOK_TWO_WAY);
    road_item_u* one_way = add_road(vec3_t(0, 0, 0), vec3_t(100, 0, 0), LOOK_ONE_WAY);
    road_item_u* no_look = add_road(vec3_t(0, 0, 0), vec3_t(100, 0, 0), LOOK_NONE);
    road_item_u* tunnel_right = add_road(vec3_t(0, 0, 0), vec3_t(100, 0, 0), LOOK_TWO_WAY);
    tunnel_right->sides[0].railing = ROAD_TUNNEL_RAILING;
    road_item_u* tunnel_left = add_road(vec3_t(0, 0, 0), vec3_t(100, 0, 0), LOOK_TWO_WAY);
    tunnel_left->sides[1].railing = ROAD_TUNNEL_RAILING;
    // The sides of the road lie 6 m either side of the centre line (z = +6 and -6).
    const vec3_t far_away(50, 0, -307), near(50, 0, -200);
    const struct {
        const char* name;
        road_item_u* road;
        vec3_t truck;
        bool has_car;
    } cases[] = {
        {"one-way", one_way, far_away, false},      {"without a look", no_look, far_away, false},
        {"tunnel on the right", tunnel_right, far_away, false},
        {"tunnel on the left", tunnel_left, far_away, false},
        {"nearer than 300 m", two_way, near, false}, {"two-way, 301 m away", two_way, far_away, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        police->destroy_car();
        sirens.clear();
        traffic.roads = {c.road};
        player->placement.position = c.truck;
        for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
            police->destroy_car();
            // Makes the placement's draws ahead of time: v_rand_u(1) matches the traffic's pick
            // among its one road, and v_rand the choice of side. Seeding again with the same
            // number makes police_frame repeat them, so the order here has to stay the order in
            // which the frame draws.
            v_seed(seed);
            v_rand_u(1);
            const bool other_side = v_rand() > 0.5f;
            v_seed(seed);
            police_frame();
            ASSERT_EQ(police->car != nullptr, c.has_car);
            if (!c.has_car) continue;
            EXPECT_EQ(police->car->state, POLICE_CAR_WAITING);
            ASSERT_NE(sim(), nullptr);
            EXPECT_EQ(sim()->setups, 1);
            EXPECT_EQ(sim()->data, vehicle_data);
            EXPECT_NEAR(sim()->placement.position.z, other_side ? -6.0f : 6.0f, 1e-3f);
            EXPECT_NEAR(sim()->placement.position.x, 50.0f, 1e-3f);
            ASSERT_NE(police->car->siren, nullptr);
            EXPECT_EQ(police->car->siren->min_distance, POLICE_SIREN_MIN_DISTANCE);
            EXPECT_EQ(police->car->siren->max_distance, POLICE_SIREN_MAX_DISTANCE);
            // The recorded sound is handed out with state 0, so this flag was set after the siren
            // was made.
            EXPECT_TRUE(police->car->siren->state & SOUND_CHANGED);
        }
        if (c.has_car) {
            EXPECT_EQ(sirens.back(), "/sound/ai/police_siren.ogg 5 10");
        } else {
            EXPECT_TRUE(sirens.empty());
        }
    }
    police->destroy_car();
    traffic.roads.clear();
    police_frame();
    EXPECT_EQ(police->car, nullptr) << "no active road";
    traffic.roads = {two_way};
    // The truck is still 301 m away, as in the last case, and the road is two-way, so nothing but
    // the missing vehicle keeps a car from being placed.
    player->vehicle = false;
    police_frame();
    EXPECT_EQ(police->car, nullptr) << "no truck's vehicle";
}

TEST_F(police_test, the_games_police_frame_runs_the_police_and_its_render_places_the_cars_model)
{
    police->add_offence(POLICE_CRASH, 10.0f);
    process->last_delta = 1.0;
    game->update_police();
    EXPECT_NEAR(police->total, 10.0f - POLICE_DECAY_RATE, 1e-5f);
    police->place_models();  // no car: nothing
    add_car(placement_t(vec3_t(0, 0, 0), quat_t::zero));
    // 50 m squared is 2500, which shows in distance once the update has run. The total is below
    // 10, short of the alert total, so the car just waits.
    player->placement.position = vec3_t(0, 0, -50);
    game->update_police();
    EXPECT_EQ(police->car->distance, 2500.0f) << "the car's update ran";
    police->place_models();
    EXPECT_EQ(sim()->model_placements, 1);
    // The game owns the police, so the fixture's pointer must not be used after this and is
    // cleared below.
    game->police.reset();
    game->update_police();  // no police: nothing
    police = nullptr;
}

TEST_F(police_test, without_the_car_class_the_police_car_stands_still_and_says_why)
{
    // Without the class, setup has nothing to create and the police car unit is left with a null
    // vehicle. The set_placement call in add_car and the frame below both have to cope with that.
    bank.unregister_class(vehicle_police_u::unit_descriptor);
    police_vehicle_u* car = add_car(placement_t(vec3_t(0, 0, 0), quat_t::zero));
    EXPECT_EQ(car->vehicle, nullptr);
    EXPECT_TRUE(log.contains("The police car has no vehicle: the class vehicle_police is missing."));
    police_frame();
    EXPECT_EQ(police->car, car) << "nothing to drive, nothing destroyed";
}

TEST_F(police_test, the_stop_then_the_offence_conversation_with_the_fine_then_the_offences_cleared)
{
    quest_data_u* start = make_quest("quest.police.start", 0.0f, true, 3);
    quest_data_u* crash = make_quest("quest.police.crash");
    police->add_offence(POLICE_CRASH, 40.0f);
    police->stop_player();
    test_quest_point_u* stop = static_cast<test_quest_point_u*>(police->conversation_point);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(police->state, POLICE_STOP_CHAT);
    EXPECT_EQ(stop->quest, start);
    EXPECT_EQ(stop->avatar, "police");
    EXPECT_TRUE(stop->final);
    EXPECT_EQ(stop->shows, 1);
    bool is_initial = false;
    // The chat shown may be any of the quest's initial ones, so it is looked for among them all.
    for (unsigned i = 0; i < start->initial_chat.count; ++i) is_initial |= start->initial_chat.data[i] == stop->chat;
    EXPECT_TRUE(is_initial);

    // While a conversation is open nothing decays and no car comes.
    traffic.roads = {add_road(vec3_t(0, 0, 0), vec3_t(100, 0, 0), LOOK_TWO_WAY)};
    // With a two-way road and the truck 994 m from its nearer side, a car could be placed, and
    // five frames of 1 s would lower the total. The open chat alone holds both back.
    player->placement.position = vec3_t(50, 0, -1000);
    for (int frame = 0; frame < 5; ++frame) police_frame(1.0);
    EXPECT_EQ(police->total, 40.0f);
    EXPECT_EQ(police->car, nullptr);
    EXPECT_EQ(police->conversation_point, stop);

    stop->chat_open = false;
    // The frame that finds the chat closed makes the whole change: the first point is destroyed,
    // the second is shown and the fine is taken.
    police_frame(1.0);
    test_quest_point_u* offence = static_cast<test_quest_point_u*>(police->conversation_point);
    ASSERT_NE(offence, nullptr);
    EXPECT_NE(offence, stop);
    EXPECT_FALSE(stop->is_alive());
    EXPECT_EQ(police->state, POLICE_OFFENCE_CHAT);
    EXPECT_EQ(offence->quest, crash);
    EXPECT_EQ(offence->avatar, "police");
    EXPECT_EQ(offence->shows, 1);
    EXPECT_EQ(player->fines, 1);

    police_frame(1.0);
    EXPECT_GT(police->total, 0.0f) << "still open";
    // Closing the second chat lets the next frame clear the offences, while the fines stay at the
    // one already taken.
    offence->chat_open = false;
    police_frame(1.0);
    EXPECT_EQ(police->state, POLICE_QUIET);
    EXPECT_EQ(police->total, 0.0f);
    for (float counter : police->counters) EXPECT_EQ(counter, 0.0f);
    EXPECT_EQ(police->conversation_point, nullptr);
    EXPECT_EQ(player->fines, 1);
}

TEST_F(police_test, a_stop_for_speeding_without_its_quest_ends_with_no_second_conversation_and_no_fine)
{
    make_quest("quest.police.start");
    police->add_offence(POLICE_SPEEDING, 50.0f);
    police->stop_player();
    static_cast<test_quest_point_u*>(police->conversation_point)->chat_open = false;
    police_frame();
    // The state moves on and a point is made even though the offence has no quest. The fine goes
    // with a conversation that is shown, so none is taken.
    EXPECT_EQ(police->state, POLICE_OFFENCE_CHAT);
    test_quest_point_u* offence = static_cast<test_quest_point_u*>(police->conversation_point);
    ASSERT_NE(offence, nullptr);
    EXPECT_EQ(offence->shows, 0);
    EXPECT_EQ(player->fines, 0);
    // Nothing was shown, so the test has no chat to close and the next frame ends the stop.
    police_frame();
    EXPECT_EQ(police->state, POLICE_QUIET);
    EXPECT_EQ(police->total, 0.0f);
    EXPECT_EQ(police->counters[POLICE_SPEEDING], 0.0f);
}

TEST_F(police_test, a_stop_without_its_quest_shows_nothing_and_moves_on)
{
    police->add_offence(POLICE_CRASH, 50.0f);
    police->stop_player();
    EXPECT_EQ(static_cast<test_quest_point_u*>(police->conversation_point)->shows, 0);
    police_frame();
    EXPECT_EQ(police->state, POLICE_OFFENCE_CHAT);
}

TEST_F(police_test, a_bus_line_ends_a_running_pursuit_when_it_starts)
{
    // The local pointer is kept because police->car is null by the time the destroyed car is
    // checked.
    police_vehicle_u* car = add_car(placement_t(vec3_t(0, 0, 0), quat_t::zero), POLICE_CAR_CHASING);
    array_dyn_t<vec3_t> stops;
    stops.append(vec3_t(10, 0, 0));
    stops.append(vec3_t(20, 0, 0));
    auto* bus = static_cast<bus_mission_ctrl_u*>(bus_mission_ctrl_u::create_instance(system));
    manager->set_current_mission(bus);
    bus->start(make_quest("quest.bus.line"), stops, quat_t::zero, quat_t::zero);
    EXPECT_EQ(police->car, nullptr);
    EXPECT_FALSE(car->is_alive());
    manager->destroy_current_mission();
}

}  // namespace
}  // namespace zelvo
