// The player's truck's career statistics, safe placements and city rule, with the sample
// truck in the real scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/world/roads/road_item.h"
#include "game/world/environment/environment.h"
#include "game/traffic/traffic_unit.h"
#include "game/actors/game_actor.h"
#include "game/engine_api.h"
#include "game/vehicle/trailer_actor.h"
#include "game/world/points/city_item.h"
#include "truck_economy_fixture.h"
#include "zxcore/math/rotation.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/localize/lcl.h"

namespace zelvo {
namespace {

// Read by the lambda that truck_stats puts in place of sys_get_lastdelta. That lambda captures
// nothing, so the value has to live outside the fixture. Set it before update_statistics, which
// takes the game time from it.
double host_delta = 0.0;

// Knows a single key and returns null for the others. The $CITY$ in the text is what the truck
// fills in: with Rivertown nearest, the recorded message starts with "Welcome to Rivertown!".
const char* translate(const char* key) { return std::strcmp(key, "ui_welcome_to") == 0 ? "Welcome to $CITY$!" : nullptr; }

// Adds to the economy fixture a host clock the test controls, one translated text, and ground
// items the truck can be put on without driving there. SetUp and TearDown mirror each other around
// the base class's calls: the base scene comes up first and goes down last.
class truck_stats : public truck_economy_test {
protected:
    void SetUp() override
    {
        truck_economy_test::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be asked for here. Without this the lines below would go on with a half-built scene.
        if (HasFatalFailure()) return;
        saved_delta_ = engine_api_table.sys_get_lastdelta;
        engine_api_table.sys_get_lastdelta = [] { return host_delta; };
        lcl_api_request();
        lcl_callback(translate);
    }
    void TearDown() override
    {
        // Gives back the reference that each entry took when it was added, while the base scene
        // still exists.
        for (unit_base_t* item : grounds_) unit_base_t::release_owned(item);
        lcl_callback(nullptr);
        lcl_api_release();
        // Null means that SetUp returned early and never replaced the table's entry, so there is
        // nothing to put back.
        if (saved_delta_) engine_api_table.sys_get_lastdelta = saved_delta_;
        truck_economy_test::TearDown();
    }
    // The vehicle driving at the highest speed that reads as mph, at most.
    void set_mph(float mph)
    {
        // Dividing by the mph factor gives km/h and by 3.6 metres a second. Rounding can make the
        // speed read back a hair above the wanted mph, so the loop steps down one float at a time
        // until it no longer does. The 50.0 and 85.0 rows of the speeding test depend on this,
        // because one step above the limit would already count. Meant for positive speeds.
        vehicle_4wheel_u* vehicle = truck->get_vehicle();
        vehicle->speed = mph / GAME_ACTOR_MPH_PER_KMH / 3.6f;
        while (vehicle->get_speed_kmh() * GAME_ACTOR_MPH_PER_KMH > mph)
            vehicle->speed = std::nextafter(vehicle->speed, 0.0f);
    }
    // A ground item whose first node has the flags.
    kdop_item_u* ground_with(uint32_t flags)
    {
        // The item is not appended to controller->items, unlike the ones from add_city, and has no
        // city set. It serves only as something to stand on.
        auto* item = static_cast<city_item_u*>(city_item_u::create_instance(unit_system_t::get_default()));
        item->set_node(0, add_node(vec3_t(0, 0, 0), flags));
        // The reference and the owned flag belong to the entry in grounds_; TearDown releases them
        // together.
        item->add_ref();
        item->set_owned(true);
        grounds_.push_back(item);
        return item;
    }
    // Writes the link directly, so no physics step is needed and the value holds as long as no
    // frame runs. Null stands for a truck on no item.
    void stand_on(kdop_item_u* item) { truck->get_vehicle()->ground_item.set(item); }
    // Returns the trailer only if the truck really took it, and null if it could not be made or
    // hitched, so callers assert on the result.
    trailer_actor_u* hitched_trailer()
    {
        trailer_actor_u* trailer = make_trailer<trailer_actor_u>(waste());
        if (!trailer) return nullptr;
        // Level behind the truck, its kingpin at the truck's hook.
        const quat_t rotation = truck->get_vehicle_orientation();
        // The rotation must be in place before the position is worked out; the zero position is
        // replaced three lines below.
        trailer->set_placement(placement_t(vec3_t(0, 0, 0), rotation));
        vec3_t hook;
        truck->get_hook_position(&hook);
        // The kingpin is an offset in the trailer's own space, so it is turned with the trailer
        // before being subtracted. Unturned, a hook at (0, 1, 3) and a kingpin at (0, 1, -4) would
        // put the trailer at (0, 0, 7).
        trailer->set_position(hook - normal_rotate(trailer->kingpin, rotation));
        // The candidate has to be set first, since hitch() is given no trailer of its own.
        truck->set_attach_candidate(trailer);
        truck->hitch();
        return truck->get_trailer() == trailer ? trailer : nullptr;
    }

    decltype(engine_api_table.sys_get_lastdelta) saved_delta_ = nullptr;
    std::vector<unit_base_t*> grounds_;
};

// Each case plants a stale placement, forces the vehicle's state by hand and calls
// update_safe_placement() once. Truck and trailer must then move together or both stay stale.
TEST_F(truck_stats, only_an_upright_truck_on_safe_ground_with_four_wheels_down_moves_the_safe_placements)
{
    trailer_actor_u* trailer = hitched_trailer();
    ASSERT_NE(trailer, nullptr);
    EXPECT_LT(length(truck->safe_trailer_placement.position - trailer->get_world_placement().position), 1e-3f)
        << "a trailer is safe where it was hitched";
    // A second of frames lets the wheels settle, so the upright placement used by the cases comes
    // from a truck at rest.
    drive(truck, 1.0f, false);
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    ASSERT_TRUE(vehicle->all_grounded) << "at rest on the ground";
    const placement_t upright = vehicle->get_placement();
    // Far from the truck, so a placement that was updated cannot be mistaken for one that was left
    // alone.
    const placement_t stale(vec3_t(-50, 5, -50), quat_t::zero);
    // The tilt limit lies somewhere between 45 and 60 degrees. Materials 13 and 14 count as safe,
    // while 15 does not, even for an upright truck.
    const struct {
        const char* name;
        uint32_t material;
        bool grounded;
        float roll;  // degrees about the truck's length
        bool updated;
    } cases[] = {
        {"on a road", 13, true, 0, true},         {"on other safe ground", 14, true, 0, true},
        {"tilted 45 degrees", 13, true, 45, true}, {"tilted 60 degrees", 13, true, 60, false},
        {"on ground 15", 15, true, 0, false},     {"a wheel in the air", 13, false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        truck->safe_truck_placement = stale;
        truck->safe_trailer_placement = stale;
        // The roll is multiplied on the right, so it turns about the truck's own length whatever
        // its heading. The position does not change, which is why upright.position is the expected
        // value for the tilted cases too.
        vehicle->set_placement(placement_t(upright.position, upright.rotation * turned(c.roll, vec3_t(0, 0, 1))));
        vehicle->ground_material = c.material;
        vehicle->all_grounded = c.grounded;
        truck->update_safe_placement();
        const vec3_t truck_at = c.updated ? upright.position : stale.position;
        const vec3_t trailer_at = c.updated ? trailer->get_world_placement().position : stale.position;
        EXPECT_LT(length(truck->safe_truck_placement.position - truck_at), 1e-3f);
        EXPECT_LT(length(truck->safe_trailer_placement.position - trailer_at), 1e-3f);
    }
}

// Ties update_safe_placement() to the running frames: they must record the resting place, ignore
// the overturned one, and leave call_911() a good placement to return to.
TEST_F(truck_stats, after_an_emergency_call_the_truck_stands_where_it_last_stood_safely)
{
    drive(truck, 1.0f, false);
    const vec3_t safe = truck->get_vehicle_placement().position;
    drive(truck, 0.1f, false);  // the frames keep the placement where it stands
    // Pushed off the road and over: the safe placement stays behind.
    vehicle_4wheel_u* vehicle = truck->get_vehicle();
    // A roll of 90 degrees is beyond the 60 that already stops the updates, so the second of
    // frames that follows must not record this place.
    vehicle->set_placement(placement_t(safe + vec3_t(30, 0, 0), turned(90, vec3_t(0, 0, 1))));
    drive(truck, 1.0f, false);
    EXPECT_LT(length(truck->safe_truck_placement.position - safe), 0.05f);
    truck->call_911();
    EXPECT_LT(length(truck->get_vehicle_placement().position - safe), 0.05f);
}

// The rows run in sequence on one truck, so the last five columns are running totals and not the
// gain of a row. Reordering rows changes the expected values.
TEST_F(truck_stats, the_frames_count_time_distances_and_the_group_of_trucks)
{
    // A closeness of 0 means no group: the length of 3 or 9 is then ignored. Otherwise the full
    // distance and time count, unscaled by closeness, and the longest group is the length plus
    // one, so 3 gives 4.
    const struct {
        const char* name;
        bool trailer;
        float distance, host_dt, closeness;
        uint32_t length;
        float driven, hauled, group_distance, group_time;
        uint32_t longest;
    } frames[] = {
        {"solo", false, 2.0f, 0.5f, 0.0f, 3, 2, 0, 0, 0, 0},
        {"towing", true, 3.0f, 0.5f, 0.0f, 3, 5, 3, 0, 0, 0},
        {"in a group of three", true, 1.0f, 0.25f, 0.5f, 3, 6, 4, 1, 0.25f, 4},
        {"a shorter group", true, 1.0f, 0.25f, 1.0f, 1, 7, 5, 2, 0.5f, 4},
        {"the group fallen back", true, 1.0f, 0.25f, 0.0f, 9, 8, 6, 2, 0.5f, 4},
    };
    truck->total_game_time = truck->drive_distance = truck->hauled_distance = 0.0f;
    trailer_actor_u* trailer = nullptr;
    float time = 0.0f;
    for (const auto& f : frames) {
        SCOPED_TRACE(f.name);
        // Hitched once, at the first towing row, and kept for the rest, including the
        // update_statistics() calls after the loop.
        if (f.trailer && !trailer) {
            trailer = hitched_trailer();
            ASSERT_NE(trailer, nullptr);
        }
        truck->add_statistics(f.distance, f.host_dt, f.closeness, f.length);
        time += f.host_dt;
        EXPECT_FLOAT_EQ(truck->total_game_time, time);
        EXPECT_FLOAT_EQ(truck->drive_distance, f.driven);
        EXPECT_FLOAT_EQ(truck->hauled_distance, f.hauled);
        EXPECT_FLOAT_EQ(truck->trekla_distance, f.group_distance);
        EXPECT_FLOAT_EQ(truck->trekla_time, f.group_time);
        EXPECT_EQ(truck->max_trekla_size, f.longest);
    }
    // The frame's step: the distance is the speed by the game's frame time, the game time
    // the host's last delta.
    host_delta = 0.125;
    // 20 m/s for 0.5 s is 10 m, so driven goes from 8 to 18 and hauled from 6 to 16, while the
    // game time grows by only 0.125.
    truck->get_vehicle()->speed = 20.0f;
    truck->update_statistics(0.5f);
    EXPECT_FLOAT_EQ(truck->drive_distance, 18.0f);
    EXPECT_FLOAT_EQ(truck->hauled_distance, 16.0f);
    EXPECT_FLOAT_EQ(truck->total_game_time, time + 0.125f);
    // In a group the traffic found: its closeness and chain count for the career too.
    game()->create_traffic();
    traffic_u* traffic = game()->get_traffic();
    ASSERT_NE(traffic, nullptr);
    // Another 10 m now count for the group as well: 2 + 10 = 12 m and 0.5 + 0.125 s. The length of
    // 6 gives a longest group of 7, above the earlier 4.
    traffic->group_closeness = 0.5f;
    traffic->group_length = 6;
    truck->update_statistics(0.5f);
    EXPECT_FLOAT_EQ(truck->trekla_distance, 2.0f + 10.0f);
    EXPECT_FLOAT_EQ(truck->trekla_time, 0.5f + 0.125f);
    EXPECT_EQ(truck->max_trekla_size, 7u);
    game()->release_traffic();
}

TEST_F(truck_stats, the_weather_reads_the_road_under_the_truck)
{
    // The environment asks the game's truck what it stands on: a snow road's material, any
    // other road, or no road at all.
    auto* environment = static_cast<environment_u*>(environment_u::create_instance(unit_system_t::get_default()));
    ASSERT_NE(environment, nullptr);
    environment->add_ref();
    environment->set_owned(true);
    auto* road = static_cast<road_item_u*>(road_item_u::create_instance(unit_system_t::get_default()));
    ASSERT_NE(road, nullptr);
    road->add_ref();
    road->set_owned(true);
    grounds_.push_back(road);
    // Shader 7 is the one that reads as snow. In the last two rows the road is not what the truck
    // stands on, so its shader must not matter.
    const struct {
        const char* name;
        kdop_item_u* ground;
        uint32_t shader;
        int state;
    } cases[] = {
        {"a snow road", road, 7, SNOW_ROAD_YES},
        {"another road", road, 1, SNOW_ROAD_NO},
        {"a city, no road", ground_with(0x1), 0, SNOW_ROAD_NONE},
        {"nothing", nullptr, 0, SNOW_ROAD_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        road->road_shader = c.shader;
        stand_on(c.ground);
        EXPECT_EQ(environment->get_snow_road_state(), c.state);
    }
    unit_base_t::release_owned(environment);
}

// A welcome belongs to the change from outside to inside, not to being inside. The frames share
// one truck, and each starts from the state the previous one left.
TEST_F(truck_stats, entering_a_city_welcomes_the_player_by_the_nearest_city_name)
{
    add_city("Farfield", vec3_t(900, 0, 0));
    add_city("Rivertown", vec3_t(40, 0, 0));
    add_city("Lakeside", vec3_t(-40, 0, 0));  // as near: the first one wins
    kdop_item_u* city = ground_with(NODE_FLAG_IN_CITY | 0x1);
    kdop_item_u* country = ground_with(0x1);
    // The first row stays silent because a new truck already counts as inside a city. A null
    // ground keeps the last answer, so passing over no item neither leaves the city nor brings a
    // second welcome.
    const struct {
        const char* name;
        kdop_item_u* ground;
        bool inside;
        std::vector<std::string> messages;
    } frames[] = {
        {"a new game starts inside", city, true, {}},
        {"on the country road", country, false, {}},
        {"on no item", nullptr, false, {}},
        {"entering", city, true, {"Welcome to Rivertown! 10"}},
        {"staying", city, true, {}},
        {"on no item in the city", nullptr, true, {}},
        {"leaving", country, false, {}},
        {"entering again", city, true, {"Welcome to Rivertown! 10"}},
    };
    // Puts the truck midway between Rivertown and Lakeside, 40 m from each, so that only their
    // order in the controller's list decides.
    truck->move_truck_to(vec3_t(0, 1, 0));
    for (const auto& f : frames) {
        SCOPED_TRACE(f.name);
        truck->messages.clear();
        stand_on(f.ground);
        truck->update_city(0.1f);
        EXPECT_EQ(truck->inside_city, f.inside);
        EXPECT_EQ(truck->messages, f.messages);
    }
}

TEST_F(truck_stats, without_city_items_a_city_is_entered_without_a_welcome)
{
    // The truck starts out inside a city, so it has to leave first; otherwise the second update
    // would be no entry at all.
    stand_on(ground_with(0));
    truck->update_city(0.1f);
    EXPECT_FALSE(truck->inside_city);
    truck->messages.clear();
    stand_on(ground_with(NODE_FLAG_IN_CITY));
    truck->update_city(0.1f);
    EXPECT_TRUE(truck->inside_city);
    EXPECT_TRUE(truck->messages.empty());
}

// The limits are 50 mph inside and 85 outside, and exactly at the limit is still allowed. The
// offence is the frame time alone: 50.1 and 85.1 mph in a city both cost 0.05.
TEST_F(truck_stats, speeding_above_the_city_or_road_limit_is_an_offence_of_the_frame_time)
{
    const struct {
        bool inside;
        float mph;
        float offence;
    } frames[] = {
        {true, 49.0f, 0}, {true, 50.0f, 0},  {true, 50.1f, 0.05f}, {true, 85.1f, 0.05f},
        {false, 50.1f, 0}, {false, 85.0f, 0}, {false, 85.1f, 0.05f},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(std::to_string(f.mph) + (f.inside ? " in a city" : " outside"));
        // Offences add up, so each row needs a clean count.
        police->reset_offences();
        stand_on(nullptr);  // the city state is kept
        truck->inside_city = f.inside;
        set_mph(f.mph);
        truck->update_city(0.05f);
        EXPECT_FLOAT_EQ(police->counters[POLICE_SPEEDING], f.offence);
        // The total equals the speeding counter, so no other offence was booked in the frame.
        EXPECT_FLOAT_EQ(police->total, f.offence);
    }
}

}  // namespace
}  // namespace zelvo
