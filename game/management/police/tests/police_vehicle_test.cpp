// The police car over a simulated car that records its controls: when it is alerted and
// chases, its beacons and siren, its steering, getting unstuck, the gearbox, and when it
// catches the truck or is lost.
#include <cmath>

#include "game/management/police/tests/police_fixture.h"
#include "soundbase/sound_unit.h"

namespace zelvo {
namespace {

// The fixture's car stands at the origin without rotation, so it looks along -z. A test writes the
// truck's place, the offence counters or the simulated car's speed and rpm, runs a frame, and
// reads the controls back from sim().
class police_car_test : public police_test {
protected:
    void SetUp() override
    {
        police_test::SetUp();
        car = add_car(placement_t(vec3_t(0, 0, 0), quat_t::zero));
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use sim()
        // without checking it again.
        ASSERT_NE(sim(), nullptr);
    }
    // One frame of the police car alone (no decay of the offences).
    void car_frame(double seconds = 0.1)
    {
        process->last_delta = seconds;
        car->update();
    }
    // The truck that far straight ahead of the car (along -z).
    void truck_ahead(float metres) { player->placement.position = vec3_t(0, 0, -metres); }

    police_vehicle_u* car = nullptr;
};

// The truck counts as driving away when its distance grows between frames, so it moves a metre at
// a time over six frames. Against the alerting case, one condition changes at a time: a total of
// 29, a truck coming from 20 down to 15 m, or one starting at 150 m.
TEST_F(police_car_test, a_waiting_car_is_alerted_by_enough_offences_and_a_truck_driving_away_within_100_m)
{
    const struct {
        const char* name;
        float total;
        float start, step;  // the truck's distance ahead and its change a frame
        bool alerted;
    } cases[] = {
        {"a total of 29", 29.0f, 20.0f, 1.0f, false},
        {"30, driving away", 30.0f, 20.0f, 1.0f, true},
        {"30, coming nearer", 30.0f, 20.0f, -1.0f, false},
        {"30, driving away beyond 100 m", 30.0f, 150.0f, 1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One car serves the four cases, so its alert, state and distances are reset; otherwise
        // the alert raised in the second case would still be set in the third.
        car->alerted = false;
        car->state = POLICE_CAR_WAITING;
        car->distance = car->previous_distance = POLICE_FAR;
        police->total = c.total;
        for (int frame = 0; frame < 6; ++frame) {
            truck_ahead(c.start + c.step * float(frame));
            car_frame();
            EXPECT_EQ(sim()->brake, 1.0f);
            EXPECT_EQ(sim()->throttle, 0.0f);
        }
        EXPECT_EQ(car->alerted, c.alerted);
        // The alerted case ends at 25 m, short of the 30 m beyond which an alerted car sets off,
        // so it is still waiting.
        EXPECT_EQ(car->state, c.alerted && c.start > 30.0f ? POLICE_CAR_CHASING : POLICE_CAR_WAITING);
    }
}

// Once alerted, a car needs either more than 90 on the ramming counter or a squared distance above
// 900. Both limits are strict: 90 and 900 leave it waiting, 91 and 901 do not. The last case has
// both reasons but no alert.
TEST_F(police_car_test, an_alerted_car_chases_when_rammed_or_when_the_truck_is_beyond_30_m)
{
    const struct {
        bool alerted;
        float rams;      // counter 2
        float distance;  // squared metres at the last check
        bool chases;
    } cases[] = {
        {true, 91.0f, 100.0f, true},  {true, 90.0f, 100.0f, false}, {true, 0.0f, 901.0f, true},
        {true, 0.0f, 900.0f, false},  {false, 100.0f, 2000.0f, false},
    };
    for (const auto& c : cases) {
        car->state = POLICE_CAR_WAITING;
        car->alerted = c.alerted;
        police->counters[POLICE_RAMMED] = c.rams;
        car->distance = c.distance;
        truck_ahead(std::sqrt(c.distance));
        car_frame();
        EXPECT_EQ(car->state, c.chases ? POLICE_CAR_CHASING : POLICE_CAR_WAITING) << c.rams << " " << c.distance;
    }
}

TEST_F(police_car_test, ramming_the_waiting_car_makes_it_chase_at_once_even_near_the_truck)
{
    // The test sets neither the alert nor the state, so this one call has to both alert the car
    // and bring the ramming counter past 90.
    police->add_offence(POLICE_RAMMED, 100u);
    EXPECT_EQ(police->counters[POLICE_RAMMED], 100.0f);
    for (int frame = 0; frame < 4; ++frame) {
        truck_ahead(10.0f + float(frame));
        car_frame();
    }
    EXPECT_TRUE(car->alerted);
    EXPECT_EQ(car->state, POLICE_CAR_CHASING);
    // The truck gets no further than 13 m, 169 when squared, so it was the ramming that started
    // the chase and not the distance.
    EXPECT_LT(car->distance, POLICE_CHASE_DISTANCE_SQ);
}

TEST_F(police_car_test, chasing_the_beacons_alternate_every_0_3_s_and_the_siren_plays_at_the_car)
{
    car->state = POLICE_CAR_CHASING;
    truck_ahead(100.0f);
    sim()->placement.position = vec3_t(1, 2, 3);
    sim()->velocity = vec3_t(4, 5, 6);
    // The beacon timer runs 0.25, 0.5, 0.15, 0.4, 0.05: above 0.3 the second beacon is lit.
    const bool second[] = {false, true, false, true, false};
    // The timer wraps at 0.6 s: 0.5 + 0.25 makes 0.75, which goes on as 0.15 and lights the first
    // beacon again.
    for (bool is_second : second) {
        car_frame(0.25);
        EXPECT_EQ(sim()->lights, is_second ? POLICE_BEACON_B : POLICE_BEACON_A);
    }
    const sound_u* siren = car->siren;
    ASSERT_NE(siren, nullptr);
    EXPECT_TRUE(siren->state & SOUND_REQUESTED);
    EXPECT_TRUE(siren->state & SOUND_CHANGED);
    EXPECT_EQ(vec3_t(siren->position[0], siren->position[1], siren->position[2]), vec3_t(1, 2, 3));
    EXPECT_EQ(vec3_t(siren->velocity[0], siren->velocity[1], siren->velocity[2]), vec3_t(4, 5, 6));
    EXPECT_EQ(sim()->throttle, 1.0f);
    EXPECT_EQ(sim()->brake, 0.0f);
}

// The angle is taken as a share of 30 degrees and raised to the power 2.5, so 15 degrees gives
// 0.5^2.5 = 0.1768. From 30 degrees on the steering stays full, and a truck on the right gives a
// negative value.
TEST_F(police_car_test, chasing_the_car_steers_at_the_truck_by_the_angle_to_the_power_2_5)
{
    car->state = POLICE_CAR_CHASING;
    const struct {
        float degrees;
        float steering;  // the truck to the car's right (+x); to its left it is the opposite
    } cases[] = {{0.0f, 0.0f}, {15.0f, -0.1767767f}, {30.0f, -1.0f}, {45.0f, -1.0f}};
    for (const auto& c : cases) {
        for (float side : {1.0f, -1.0f}) {
            const float a = c.degrees / 57.2957764f;
            player->placement.position = vec3_t(side * std::sin(a) * 100.0f, 0, -std::cos(a) * 100.0f);
            car_frame();
            EXPECT_NEAR(sim()->steering, side * c.steering, 1e-3f) << c.degrees << " degrees, side " << side;
        }
    }
}

// At 0.5 s a frame, ten frames make exactly 5.0 s, which is not yet more than 5; the eleventh
// makes 5.5 and puts the car in reverse.
TEST_F(police_car_test, a_car_stuck_for_more_than_5_s_reverses_2_s_with_the_wheels_straight_then_drives_on)
{
    car->state = POLICE_CAR_CHASING;
    sim()->speed = 0.5f;
    // Off to one side, so that driving forward would steer fully.
    player->placement.position = vec3_t(100, 0, -100);
    for (int frame = 0; frame < 10; ++frame) {
        car_frame(0.5);
        EXPECT_EQ(sim()->gear, 1) << frame;
        EXPECT_EQ(sim()->steering, -1.0f);
    }
    car_frame(0.5);
    EXPECT_EQ(sim()->gear, -1);
    EXPECT_EQ(car->reverse_timer, POLICE_REVERSE_SECONDS);
    EXPECT_EQ(car->stuck_timer, 0.0f);
    for (int frame = 0; frame < 4; ++frame) {
        sim()->rpm = 4000.0f;  // the gearbox leaves reverse alone
        car_frame(0.5);
        EXPECT_EQ(sim()->steering, 0.0f);
        EXPECT_EQ(sim()->throttle, 1.0f);
        EXPECT_EQ(sim()->brake, 0.0f);
        // The fourth frame uses up the last half second and returns to first gear; the 4000 rpm do
        // not shift it further within that frame.
        EXPECT_EQ(sim()->gear, frame < 3 ? -1 : 1) << frame;
    }
}

// Both limits are strict, so 2990 and 1500 rpm keep the gear.
TEST_F(police_car_test, the_gearbox_shifts_up_above_2990_and_down_below_1500_rpm_within_1_to_5)
{
    truck_ahead(100.0f);
    const struct {
        int32_t gear;
        float rpm;
        int32_t shifted;
    } cases[] = {{2, 3000.0f, 3}, {5, 3000.0f, 5}, {3, 2990.0f, 3}, {3, 1400.0f, 2},
                 {1, 1400.0f, 1}, {3, 1500.0f, 3}, {-1, 3000.0f, -1}, {-1, 1000.0f, -1}};
    for (const auto& c : cases) {
        sim()->gear = c.gear;
        sim()->rpm = c.rpm;
        car_frame();
        EXPECT_EQ(sim()->gear, c.shifted) << c.gear << " at " << c.rpm;
    }
}

TEST_F(police_car_test, the_car_is_destroyed_when_it_overturns_or_the_truck_is_beyond_1000_m)
{
    const struct {
        const char* name;
        float tilt_degrees;  // about x
        float truck_metres;
        bool destroyed;
    } cases[] = {
        {"upright", 0.0f, 999.0f, false},    {"tilted 60 degrees", 60.0f, 10.0f, false},
        {"tilted 70 degrees", 70.0f, 10.0f, true}, {"on its side", 90.0f, 10.0f, true},
        {"the truck beyond 1000 m", 0.0f, 1001.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first round removes the car made by SetUp. After a case that destroyed its car
        // police->car is already null, so destroy_car has to accept that there is none.
        police->destroy_car();
        police_vehicle_u* made = add_car(placement_t(vec3_t(0, 0, 0), quat_t().set(vec3_t(1, 0, 0), c.tilt_degrees)));
        truck_ahead(c.truck_metres);
        process->last_delta = 0.1;
        made->update();
        EXPECT_EQ(police->car == nullptr, c.destroyed);
        EXPECT_EQ(made->is_alive(), !c.destroyed);
    }
}

TEST_F(police_car_test, a_chasing_car_within_20_m_stops_the_player_and_takes_time_off_the_mission)
{
    quest_data_u* start = make_quest("quest.police.start", 0.0f, true, 2);
    test_mission_u* mission = start_mission();
    mission->timed = true;
    mission->time_left = 100.0f;
    car->state = POLICE_CAR_CHASING;
    truck_ahead(19.0f);
    car_frame();
    EXPECT_EQ(police->car, car) << "the first check measures the distance";
    car_frame();
    EXPECT_EQ(police->car, nullptr);
    EXPECT_FALSE(car->is_alive());
    EXPECT_EQ(police->state, POLICE_STOP_CHAT);
    test_quest_point_u* point = static_cast<test_quest_point_u*>(police->conversation_point);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->quest, start);
    EXPECT_EQ(point->avatar, "police");
    EXPECT_EQ(point->shows, 1);
    // Either of the quest's two opening chats is accepted, as the test does not fix which one is
    // picked.
    EXPECT_TRUE(point->chat == start->initial_chat.data[0] || point->chat == start->initial_chat.data[1]);
    EXPECT_EQ(mission->time_left, 0.0f);

    // A waiting car never catches.
    police_vehicle_u* waiting = add_car(placement_t(vec3_t(0, 0, 0), quat_t::zero));
    process->last_delta = 0.1;
    waiting->update();
    // Two updates are needed, since the first one just measures the distance; with the truck still
    // 19 m away, a chasing car would stop the player here.
    waiting->update();
    EXPECT_EQ(police->car, waiting);
}

}  // namespace
}  // namespace zelvo
