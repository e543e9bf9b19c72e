// The four-wheel vehicle in the real ODE scene: its set-up and placement, the suspension at
// rest, the wheel and body contacts, the police car's offences, and the data it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "game/management/game_ctrl_unit.h"
#include "game/management/police/police_ctrl.h"
#include "game/management/police/police_vehicle.h"
#include "game/physics/physics_actor.h"
#include "game/world/items/kdop_item.h"
#include "vehicle_sim.h"
#include "zxcore/math/rotation.h"
#include "zxcore/testing/capture_log.h"

// The tests' fixtures hold the module's hidden types.
#pragma GCC visibility push(hidden)

namespace zelvo {

namespace {

quat_t about(const vec3_t& axis, float degrees)
{
    quat_t q;
    q.set(axis, degrees);
    return q;
}

void expect_near(const vec3_t& a, const vec3_t& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

TEST_F(vehicle_sim, the_truck_settles_on_all_four_wheels_and_the_suspension_keeps_them_at_their_anchors)
{
    ground();
    vehicle_4wheel_u* truck = make<vehicle_4wheel_u>(sample_truck());
    ASSERT_NE(truck->get_body(), nullptr);
    // The sample truck drives two of its four wheels, the rear pair, and the share expected is a
    // half.
    EXPECT_EQ(truck->drive_share, 0.5f);
    EXPECT_FALSE(truck->driven[0] || truck->driven[1]);
    EXPECT_TRUE(truck->driven[2] && truck->driven[3]) << "the sample engine drives the rear wheels";
    truck->set_placement(placement_t(vec3_t(5, 0, -3), about(vec3_t(0, 1, 0), 30.0f)));
    // The value -1 stands for not yet grounded; the first step with all four wheels down replaces
    // it and later steps leave it alone.
    int grounded_at = -1;
    float farthest = 0.0f;
    for (int step = 0; step < 300; ++step) {
        run_steps(1);
        if (truck->all_grounded && grounded_at < 0) grounded_at = step;
        const placement_t body = truck->get_placement();
        for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
            // Wheels 0 and 1 are the front pair and 2 and 3 the rear, so rear offsets are read at
            // i - 2. That fits data with two rear positions; with four, the simulated wheels sit
            // on the last pair instead.
            const vec3_t offset = i < 2 ? truck->get_data()->fwheel_positions.data[i]
                                        : truck->get_data()->rwheel_positions.data[i - 2];
            const vec3_t expected = body.position + normal_rotate(offset, body.rotation);
            // The largest distance of any wheel over all 300 steps is kept, so the limit of 0.2
            // covers the landing as well as the rest afterwards.
            farthest = std::max(farthest, length(truck->wheels[i]->get_world_placement().position - expected));
        }
    }
    EXPECT_GE(grounded_at, 0);
    // At 30 steps a second, 60 steps are the 2 s named in the message.
    EXPECT_LT(grounded_at, 60) << "within 2 s";
    EXPECT_TRUE(truck->all_grounded);
    EXPECT_LE(farthest, 0.2f);
    EXPECT_EQ(truck->ground_material, 13u);
    EXPECT_TRUE(truck->is_upright());
    // The truck was placed at x 5 with a yaw of 30 degrees, so creeping along its own length or
    // sideways would both show in x.
    EXPECT_NEAR(truck->get_placement().position.x, 5.0f, 0.05f);
}

TEST_F(vehicle_sim, four_rear_locators_put_the_simulated_wheels_on_the_last_axle)
{
    driveable_vehicle_data_u* data = test_truck(
        "four", {"wheel_r_0 -1 0.5 1", "wheel_r_1 1 0.5 1", "wheel_r_2 -1 0.5 2.5", "wheel_r_3 1 0.5 2.5"});
    ASSERT_NE(data, nullptr);
    vehicle_4wheel_u* truck = make<vehicle_4wheel_u>(data);
    ASSERT_NE(truck->get_body(), nullptr);
    const vec3_t rear[2] = {vec3_t(-1, 0.5f, 2.5f), vec3_t(1, 0.5f, 2.5f)};
    // The truck has not been placed yet, so its wheels' world positions equal the locators of the
    // second rear pair.
    for (unsigned i = 2; i < 4; ++i) expect_near(truck->wheels[i]->get_world_placement().position, rear[i - 2], 1e-4f);

    const placement_t placement(vec3_t(100, 2, 50), about(vec3_t(0, 1, 0), 90.0f));
    // After placing, each rear wheel belongs at the body position plus its locator turned by 90
    // degrees. The tolerance is tight because no step has run and the suspension has not moved
    // anything.
    truck->set_placement(placement);
    for (unsigned i = 2; i < 4; ++i)
        expect_near(truck->wheels[i]->get_world_placement().position,
                    placement.position + normal_rotate(rear[i - 2], placement.rotation), 1e-4f);
    // Moving by position alone keeps the yaw, so the expected offsets still use the rotation of
    // the earlier placement.
    truck->set_position(vec3_t(-20, 1, 0));
    for (unsigned i = 2; i < 4; ++i)
        expect_near(truck->wheels[i]->get_world_placement().position,
                    vec3_t(-20, 1, 0) + normal_rotate(rear[i - 2], placement.rotation), 1e-4f);
    expect_near(truck->get_placement().position, vec3_t(-20, 1, 0), 1e-4f);
}

TEST_F(vehicle_sim, wheel_contacts_give_the_ground_material_and_the_item_of_a_road)
{
    vehicle_4wheel_u* truck = make<vehicle_4wheel_u>(sample_truck());
    vehicle_4wheel_u* other = make<vehicle_4wheel_u>(sample_truck());
    // The contact is reported by hand, without a step. The wheel is found from the shape given
    // first, so passing shape 1 marks contact[1] and no other, and the material is taken from the
    // shape it touches.
    truck->on_wheel_contact(truck->wheel_shapes[1], other->wheel_shapes[0]);
    EXPECT_EQ(truck->ground_material, 3u) << "a wheel on a wheel";
    EXPECT_TRUE(truck->contact[1]);
    EXPECT_FALSE(truck->contact[0]);
    EXPECT_EQ(truck->grounded_count, 1u);
    EXPECT_EQ(truck->get_ground_item(), nullptr);

    // Both trucks were made at the origin, so the second is moved 50 m away before steps are run,
    // or the two would collide.
    other->set_placement(placement_t(vec3_t(50, 0, 0), quat_t::zero));
    kdop_item_u* road = static_cast<kdop_item_u*>(hold(unit_system_t::create_unit(
        unit_system_t::get_default(), kdop_item_u::unit_descriptor)));
    ASSERT_NE(road, nullptr);
    physics_shape_t* surface = box(vec3_t(0, -0.5f, 0), vec3_t(30, 1, 30), 14);
    // The road item travels as the shape's user data, and this is how the truck can name the item
    // its wheels stand on.
    surface->set_user_data(static_cast<kdop_item_u*>(road));
    // The surface's top is at y 0, so the truck starts just above it and touches down within the
    // 15 steps.
    truck->set_placement(placement_t(vec3_t(0, 0.05f, 0), quat_t::zero));
    run_steps(15);
    EXPECT_EQ(truck->get_ground_item(), road);
    EXPECT_EQ(truck->ground_material, 14u);
    // Vehicles have their own grip values: material 14 gives 0.8 here, while the trailer tests
    // expect 0.5 for it.
    EXPECT_FLOAT_EQ(truck->grip, 0.8f);
}

TEST_F(vehicle_sim, body_contacts_add_damage_by_the_closing_speed_up_to_one)
{
    vehicle_4wheel_u* truck = make<vehicle_4wheel_u>(sample_truck());
    vehicle_4wheel_u* other = make<vehicle_4wheel_u>(sample_truck());
    // The two velocities are opposed, so the closing speed is 10 + 10 = 20 and a report adds
    // 0.002, or 0.0001 for each m/s.
    truck->get_body()->set_linear_velocity(vec3_t(0, 0, -10));
    other->get_body()->set_linear_velocity(vec3_t(0, 0, 10));
    truck->on_body_contact(truck->body_shapes[0], other->body_shapes[0], vec3_t());
    EXPECT_NEAR(truck->get_damage(), 0.002f, 1e-6f);
    truck->on_body_contact(other->body_shapes[0], truck->body_shapes[0], vec3_t());
    EXPECT_NEAR(truck->get_damage(), 0.004f, 1e-6f) << "every report counts, in either order";
    physics_shape_t* wall = box(vec3_t(50, 0, 0), vec3_t(1, 1, 1));
    truck->on_body_contact(truck->body_shapes[0], wall, vec3_t());
    // The wall adds no speed of its own, so only the truck's 10 counts and the damage grows by
    // 0.001, from 0.004 to 0.005.
    EXPECT_NEAR(truck->get_damage(), 0.005f, 1e-6f) << "a static shape stands still";
    // One more report of 0.002 would reach 1.0015, so the result shows the cap at exactly 1.
    truck->set_damage(0.9995f);
    truck->on_body_contact(truck->body_shapes[0], other->body_shapes[0], vec3_t());
    EXPECT_EQ(truck->get_damage(), 1.0f);
}

TEST_F(vehicle_sim, a_police_car_counts_the_rams_of_the_players_vehicle_and_nothing_else)
{
    game_ctrl_u* game = static_cast<game_ctrl_u*>(controller);
    police_ctrl_u* police = static_cast<police_ctrl_u*>(police_ctrl_u::create_instance(unit_system_t::get_default()));
    game->police = police;
    police->offence_max = 1000.0f;
    vehicle_4wheel_u* truck = make<vehicle_4wheel_u>(sample_truck());
    vehicle_police_u* car = make<vehicle_police_u>(sample_truck());
    vehicle_police_u* second = make<vehicle_police_u>(sample_truck());
    ASSERT_NE(car->get_body(), nullptr);
    EXPECT_EQ(car->body_shapes[0]->get_material(), VEHICLE_POLICE_MATERIAL);
    EXPECT_EQ(truck->body_shapes[0]->get_material(), VEHICLE_BODY_MATERIAL);
    // The police car has no speed set, so the closing speed of the ram is the truck's 10.
    truck->get_body()->set_linear_velocity(vec3_t(0, 0, -10));

    car->on_body_contact(car->body_shapes[0], truck->body_shapes[0], vec3_t());
    // The shapes are swapped, as the physics may report a pair in either order, and the car has to
    // recognise the truck in both.
    car->on_body_contact(truck->body_shapes[0], car->body_shapes[0], vec3_t());
    EXPECT_FLOAT_EQ(police->counters[POLICE_RAMMED], 200.0f);
    // Unlike the plain vehicle, which gains damage with each report, the police car stays
    // undamaged by the ram.
    EXPECT_EQ(car->get_damage(), 0.0f);
    car->on_body_contact(car->body_shapes[0], second->body_shapes[0], vec3_t());
    EXPECT_FLOAT_EQ(police->counters[POLICE_RAMMED], 200.0f) << "police cars touching";

    // Through the police's interface.
    police_car_t* driven = car;
    driven->set_placement(placement_t(vec3_t(3, 0, 0), quat_t::zero));
    expect_near(driven->get_placement().position, vec3_t(3, 0, 0), 1e-5f);
    driven->set_throttle(0.5f);
    driven->set_light_flags(POLICE_BEACON_A);
    EXPECT_EQ(car->get_throttle(), 0.5f);
    EXPECT_EQ(car->get_light_flag_word(), POLICE_BEACON_A);
    // The controller lets go of its police before the fixture is torn down.
    game->police.reset();
}

TEST_F(vehicle_sim, data_without_a_model_or_that_cannot_be_simulated_makes_no_vehicle)
{
    const unsigned actors = scene->get_actor_count();
    struct case_t {
        const char* what;
        std::map<std::string, std::string> links;
        bool drop_model;
        const char* message;
    };
    const case_t cases[] = {
        {"no model", {}, true, "Unable to load vehicle visual model with look: default, variant: default ...!"},
        {"no transmission", {{"transmission_data", ""}}, false, "cannot be simulated: no transmission_data"},
        {"short tyre", {{"wheel_data", "tv.short"}}, false, "pacejka_longitudinal has fewer than seven coefficients"},
    };
    write_model("plain", "part body\npiece 0\n  box 2 1 6\nend\nlocator wheel_f_0 -1 0.5 -2\n"
                         "locator wheel_f_1 1 0.5 -2\nlocator wheel_r_0 -1 0.5 2\nlocator wheel_r_1 1 0.5 2\n"
                         "look default -\nvariant default\nmaterials 1\nset\nbox 0 0  0 1.6 0  1 0 0 0  2 1 6\n");
    // The longitudinal table has only two entries, a[0] and a[1], so it is too short, while the
    // lateral one is complete and cannot be what set-up complains about.
    ASSERT_NE(load("KviNunit{\nwheel_data : tv.short { pacejka_longitudinal: .tv_lon\n pacejka_lateral: .tv_lat }\n"
                   "pacejka_data : .tv_lon { a: 2\n a[0]: 0\n a[1]: 1 }\n"
                   "pacejka_data : .tv_lat { " +
                   std::string(TEST_TYRE) + " }\n}\n"),
              nullptr);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a full set of working links and then overwrites its own, so it
        // differs from usable data in one respect.
        std::map<std::string, std::string> links = {{"engine_data", "engine.e1"},
                                                    {"brakes_data", "brakes.b1"},
                                                    {"chasis_data", "chasis.c1"},
                                                    {"transmission_data", "transmission.t1"},
                                                    {"wheel_data", "wheel.w1"}};
        for (const auto& link : c.links) links[link.first] = link.second;
        // The unit name takes the first and fourth characters of the case's text, giving badnm,
        // badnt and badsr. A new case needs a text of at least four characters and a pair that is
        // not taken yet.
        driveable_vehicle_data_u* data = dynamic_cast<driveable_vehicle_data_u*>(
            load(truck_text(std::string("bad") + c.what[0] + c.what[3], "plain", links, " wheel_mass: 50\n")));
        ASSERT_NE(data, nullptr);
        data->read_locators();  // the locators, without prepare's checks
        // The model is dropped after the locators have been read from it, so the wheel positions
        // stay and the model alone is missing.
        if (c.drop_model) data->model.reset();
        capture_log_t log;
        // The flag starts as true, so false can come only from the failed set-up. The vehicle is
        // returned all the same, which lets the checks below look at what was left in it.
        bool is_set_up = true;
        vehicle_4wheel_u* vehicle = make<vehicle_4wheel_u>(data, &is_set_up);
        EXPECT_FALSE(is_set_up);
        EXPECT_TRUE(log.contains(c.message, message_t::TYPE_ERROR));
        EXPECT_EQ(vehicle->get_body(), nullptr);
        EXPECT_EQ(vehicle->get_model(), nullptr);
        EXPECT_EQ(scene->get_actor_count(), actors);
        vehicle->simulate();  // an unusable vehicle does nothing
        EXPECT_EQ(vehicle->get_placement().position, vec3_t(0, 0, 0));
    }
}

TEST_F(vehicle_sim, the_sample_police_drive_their_car_of_the_ai_vehicles_and_it_settles)
{
    game_ctrl_u* game = static_cast<game_ctrl_u*>(controller);
    // The log is opened before both loads, so an error in either one is counted.
    capture_log_t log;
    // The AI vehicles are loaded first, because the police take their car's data from among them.
    game->create_ai_storage();
    game->load_police();
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u) << "the storage and the police file load";
    police_ctrl_u* police = game->get_police();
    ASSERT_NE(police, nullptr);
    driveable_vehicle_data_u* data = dynamic_cast<driveable_vehicle_data_u*>(police->police_vehicle_data);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->name, string("police"));
    EXPECT_TRUE(data->has_models());

    ground();
    police_vehicle_u* holder = static_cast<police_vehicle_u*>(make_unit(police_vehicle_u::unit_descriptor));
    holder->setup(data);
    // The holder hands out its car as the police's interface, and the cast gets back to the
    // vehicle behind it to reach its body and wheels.
    vehicle_police_u* car = dynamic_cast<vehicle_police_u*>(holder->get_car());
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->get_body(), nullptr);
    // No scene was passed to the holder's set-up, so this shows that the car found the
    // controller's scene itself.
    EXPECT_EQ(car->get_body()->get_scene(), scene);
    holder->set_placement(placement_t(vec3_t(0, 0, 0), quat_t::zero));
    run_steps(60);
    EXPECT_TRUE(car->all_grounded);
    EXPECT_TRUE(car->is_upright());
    game->police.reset();
}

TEST_F(vehicle_sim, a_loaded_vehicle_is_set_up_again_in_the_controllers_scene_where_it_was_saved)
{
    vehicle_4wheel_u* saved = make<vehicle_4wheel_u>(sample_truck());
    saved->set_placement(placement_t(vec3_t(7, 1, -4), about(vec3_t(0, 1, 0), 45.0f)));
    ASSERT_TRUE(saved->_call_pre_save());
    // Saving copies the body's current placement into this field, and that is what a load starts
    // from.
    expect_near(saved->vehicle_placement.position, vec3_t(7, 1, -4), 1e-5f);

    // A vehicle made without data stands in for a freshly loaded one: its post-load step has to
    // fail and leave no body until the data is filled in.
    vehicle_4wheel_u* loaded = make<vehicle_4wheel_u>(nullptr);
    EXPECT_FALSE(loaded->_call_post_load()) << "no vehicle data";
    EXPECT_EQ(loaded->get_body(), nullptr);
    // The loaded vehicle gets its own counted copy, so it does not share the sample's data with
    // the saved vehicle.
    loaded->vehicle_data = sample_truck()->clone();
    loaded->vehicle_data->set_owned(true);
    loaded->vehicle_data->add_ref();
    loaded->vehicle_placement = saved->vehicle_placement;
    ASSERT_TRUE(loaded->_call_post_load());
    ASSERT_NE(loaded->get_body(), nullptr);
    EXPECT_EQ(loaded->get_body()->get_scene(), scene);
    // The new body must appear where the saved one stood, without a separate call to place it.
    expect_near(loaded->get_placement().position, vec3_t(7, 1, -4), 1e-5f);
    EXPECT_EQ(loaded->get_gear(), 1);
}

}  // namespace zelvo

#pragma GCC visibility pop
