// A vehicle's state: steering, the drawn wheels, the body's extent and uprightness, paint,
// the drop to the ground, the shared packets and the watched flag words, cloning and
// release; and the drive train's numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "game/model/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/render/flares/flares.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/pp_array.h"
#include "game/vehicle/vehicle_particle.h"
#include "game/vehicle/vehicle_parts.h"
#include "vehicle_sim.h"
#include "zxcore/math/rotation.h"
#include "zxcore/testing/capture_log.h"

// The tests' fixtures hold the module's hidden types.
#pragma GCC visibility push(hidden)

namespace zelvo {

namespace {

// Degrees in one radian.
constexpr float DEG = 57.295776f;

quat_t about(const vec3_t& axis, float degrees)
{
    quat_t q;
    q.set(axis, degrees);
    return q;
}

}  // namespace

TEST_F(vehicle_sim, steering_turns_the_inner_front_wheel_by_a_tenth_more)
{
    // Steering needs neither a body nor data, so the vehicle is made without set-up.
    vehicle_4wheel_u* vehicle = make<vehicle_4wheel_u>(nullptr);
    // The sign picks the inner wheel: 0.5 gives the left wheel 0.5 * 1.1 = 0.55, and -1 gives the
    // right wheel -1.1. The outer wheel keeps the plain value.
    const struct {
        float s, left, right;
    } cases[] = {{-1.0f, -1.0f, -1.1f}, {0.5f, 0.55f, 0.5f}, {0.0f, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        vehicle->set_steering(c.s);
        EXPECT_FLOAT_EQ(vehicle->wheel_angle[0], c.left);
        EXPECT_FLOAT_EQ(vehicle->wheel_angle[1], c.right);
        // The getter returns the value that was set, without the extra tenth of the inner wheel.
        EXPECT_FLOAT_EQ(vehicle->get_steering(), c.s);
    }
}

TEST_F(vehicle_sim, drawn_wheels_show_the_steering_limit_the_wobble_and_the_half_turn_of_even_wheels)
{
    vehicle_4wheel_u* vehicle = make<vehicle_4wheel_u>(sample_truck());
    ASSERT_NE(vehicle->get_body(), nullptr);
    vehicle->set_placement(placement_t(vec3_t(0, 0, 0), quat_t::zero));
    // The inner wheel's tenth is part of the expected turns: 44 is 40 * 1.1 at rest, and 27.5 is
    // 25 * 1.1 at 5 m/s, so the lock narrows with speed. Damage of 0.5 does not yet tilt the axle,
    // while 0.75 tilts it by 7.5 degrees.
    const struct {
        unsigned wheel;
        float steering, speed, damage;
        float turn, tilt;  // degrees of the drawn axle: about the up axis, out of the level
    } cases[] = {
        {1, -1.0f, 0.0f, 0.0f, 44.0f, 0.0f},  // full lock at rest
        {0, 1.0f, 0.0f, 0.0f, 44.0f, 0.0f},
        {0, 1.0f, 5.0f, 0.0f, 27.5f, 0.0f},   // 18 km/h
        {0, 0.0f, 0.0f, 0.75f, 0.0f, 7.5f},
        {0, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f},
        {2, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f},    // rear wheels neither steer nor wobble
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "wheel " << c.wheel << " steering " << c.steering << " speed " << c.speed
                                        << " damage " << c.damage);
        vehicle->set_steering(c.steering);
        // The speed is written directly and no step runs before the placement is read, so the
        // simulation cannot replace it.
        vehicle->speed = c.speed;
        vehicle->set_damage(c.damage);
        placement_t drawn;
        ASSERT_TRUE(vehicle->get_wheel_placement(&drawn, c.wheel));
        const vec3_t axle = normal_rotate(vec3_t(1, 0, 0), drawn.rotation);
        // For a unit axle, the root of x² + y² is the cosine of its angle out of the x-y plane,
        // which is the turn about the up axis. Squaring drops the sign, so the half turn of even
        // wheels does not matter here. The minimum with 1 keeps a rounding excess from making acos
        // return NaN.
        EXPECT_NEAR(std::acos(std::min(1.0f, std::sqrt(axle.x * axle.x + axle.y * axle.y))) * DEG, c.turn, 0.05f);
        EXPECT_NEAR(std::asin(std::fabs(axle.y)) * DEG, c.tilt, 0.05f);
    }
    // Steering and damage go back to zero, so that the half turn is the one rotation left to see.
    vehicle->set_steering(0.0f);
    vehicle->set_damage(0.0f);
    placement_t drawn;
    for (unsigned wheel = 0; wheel < VEHICLE_WHEELS; ++wheel) {
        ASSERT_TRUE(vehicle->get_wheel_placement(&drawn, wheel));
        EXPECT_NEAR(normal_rotate(vec3_t(1, 0, 0), drawn.rotation).x, wheel % 2 == 0 ? -1.0f : 1.0f, 1e-4f)
            << "even wheels are turned half round, wheel " << wheel;
    }
    // The wheels are numbered 0 to 3, and an index past them is answered with false.
    EXPECT_FALSE(vehicle->get_wheel_placement(&drawn, 4));
}

TEST_F(vehicle_sim, six_rear_locators_draw_six_wheels_the_first_four_shifted_along_the_body)
{
    // Three rear axles at z 1, 2 and 3, while the simulation has a single pair of rear wheels.
    driveable_vehicle_data_u* data = test_truck("six", {"wheel_r_0 -1 0.5 1", "wheel_r_1 1 0.5 1", "wheel_r_2 -1 0.5 2",
                                                        "wheel_r_3 1 0.5 2", "wheel_r_4 -1 0.5 3",
                                                        "wheel_r_5 1 0.5 3"});
    ASSERT_NE(data, nullptr);
    vehicle_4wheel_u* vehicle = make<vehicle_4wheel_u>(data);
    ASSERT_EQ(vehicle->rwheel_model_instance.count, 6u);
    ASSERT_EQ(vehicle->fwheel_model_instance.count, 2u);
    // The quarter turn and the offset of 10 in x make a shift along the world's z axis differ from
    // one along the body.
    const quat_t turn = about(vec3_t(0, 1, 0), 90.0f);
    vehicle->set_placement(placement_t(vec3_t(10, 0, 0), turn));
    const float z[] = {1, 1, 2, 2, 3, 3};
    for (unsigned j = 0; j < 6; ++j) {
        SCOPED_TRACE(j);
        placement_t drawn, simulated;
        ASSERT_TRUE(vehicle->get_drawn_wheel_placement(&drawn, true, j));
        // Drawn wheel j follows simulated wheel 2 or 3 by its parity, which keeps left on the left
        // and right on the right.
        ASSERT_TRUE(vehicle->get_wheel_placement(&simulated, 2 + j % 2));
        // The simulated axle stands at the last pair, z 3. The first pair is therefore drawn 2
        // units ahead of it, the second 1 unit ahead, and the third exactly on it. The shift is
        // rotated with the body before it is added.
        const vec3_t expected = simulated.position + normal_rotate(vec3_t(0, 0, z[j] - 3.0f), turn);
        EXPECT_NEAR(drawn.position.x, expected.x, 1e-4f);
        EXPECT_NEAR(drawn.position.y, expected.y, 1e-4f);
        EXPECT_NEAR(drawn.position.z, expected.z, 1e-4f);
    }
    placement_t drawn;
    EXPECT_FALSE(vehicle->get_drawn_wheel_placement(&drawn, true, 6));
}

TEST_F(vehicle_sim, the_shape_extent_is_the_largest_size_of_each_axis)
{
    vehicle_4wheel_u* vehicle = make<vehicle_4wheel_u>(nullptr);
    // Without any shape the extent is zero and not undefined.
    EXPECT_EQ(vehicle->get_shape_extent_max(), vec3_t(0, 0, 0));
    physics_shape_t* box = scene->create_shape();
    box->set_box(nullptr, vec3_t(2, 3, 9), nullptr);
    physics_shape_t* ball = scene->create_shape();
    // A sphere of radius 1 counts as 2 along every axis, so the box decides y and z and the two
    // are equal in x.
    ball->set_sphere(nullptr, 1.0f, nullptr);
    vehicle->body_shapes.append(box);  // the vehicle deletes them
    vehicle->body_shapes.append(ball);
    EXPECT_EQ(vehicle->get_shape_extent_max(), vec3_t(2, 3, 9));
}

TEST_F(vehicle_sim, upright_within_fifty_degrees_and_paint_only_on_the_default_look)
{
    vehicle_4wheel_u* vehicle = make<vehicle_4wheel_u>(sample_truck());
    ASSERT_NE(vehicle->get_body(), nullptr);
    // One degree to either side of the limit, and one negative angle to show that the direction of
    // the lean does not matter.
    for (const auto& c : {std::pair{49.0f, true}, std::pair{51.0f, false}, std::pair{-49.0f, true}}) {
        vehicle->set_placement(placement_t(vec3_t(0, 0, 0), about(vec3_t(1, 0, 0), c.first)));
        EXPECT_EQ(vehicle->is_upright(), c.second) << c.first;
    }
    // The bytes are alpha, red, green and blue from the top: 0x80 is 128 for alpha, stored in w,
    // and 0x40 is 64 for green, stored in y. Both are divided by 255.
    EXPECT_TRUE(vehicle->set_paint_rgba(0x80FF4020u));
    EXPECT_NEAR(vehicle->paint->color.y, 64.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(vehicle->paint->color.w, 128.0f / 255.0f, 1e-6f);

    // The model carries a second look, so that a truck can validly select one that is not the
    // default.
    write_model("looks", "part body\npiece 0\n  box 2 1 6  0 1.5 0\nend\nlocator wheel_f_0 -1 0.5 -2\n"
                         "locator wheel_f_1 1 0.5 -2\nlocator wheel_r_0 -1 0.5 2\nlocator wheel_r_1 1 0.5 2\n"
                         "look default -\nlook night -\nvariant default\nmaterials 1\nset\n"
                         "box 0 0  0 1.6 0  1 0 0 0  2 1 6\n");
    driveable_vehicle_data_u* night = dynamic_cast<driveable_vehicle_data_u*>(
        load(truck_text("night", "looks",
                        {{"engine_data", "engine.e1"},
                         {"brakes_data", "brakes.b1"},
                         {"chasis_data", "chasis.c1"},
                         {"transmission_data", "transmission.t1"},
                         {"wheel_data", "wheel.w1"}},
                        " look_name: night\n")));
    ASSERT_NE(night, nullptr);
    // Preparation is called by hand here, because this truck is loaded directly and not through
    // test_truck.
    night->prepare();
    vehicle_4wheel_u* other = make<vehicle_4wheel_u>(night);
    ASSERT_NE(other->paint, nullptr);
    // The refusal has to leave the packet untouched too, which the next check on use_color
    // confirms.
    EXPECT_FALSE(other->set_paint(vec4_t(1, 0, 0, 1)));
    EXPECT_FALSE(other->paint->use_color);
}

TEST_F(vehicle_sim, drop_to_ground_lands_on_what_lies_within_twenty_metres_below)
{
    // The box is 1 high and centred at -5.5, so its top lies at -5. The fixture adds no ground
    // plane of its own, so this is the one thing below the truck.
    box(vec3_t(0, -5.5f, 0), vec3_t(20, 1, 20));
    vehicle_4wheel_u* vehicle = make<vehicle_4wheel_u>(sample_truck());
    ASSERT_NE(vehicle->get_body(), nullptr);
    vehicle->set_placement(placement_t(vec3_t(0, 0, 0), quat_t::zero));
    vehicle->drop_to_ground();
    EXPECT_NEAR(vehicle->get_placement().position.y, -5.0f, 1e-3f);
    // From 30 the top of the box is 35 m down, beyond the reach of 20 m.
    vehicle->set_placement(placement_t(vec3_t(0, 30, 0), quat_t::zero));
    vehicle->drop_to_ground();
    // Compared exactly, since a drop that finds nothing must not move the truck at all.
    EXPECT_EQ(vehicle->get_placement().position.y, 30.0f) << "nothing within 20 m";
}

// --- packets and flag words ---

class vehicle_packets : public vehicle_sim {
protected:
    // A hook-up unit named like each of two locators of the test model: a brake light
    // (bit 0x2) and an emitter of bit 0x8.
    driveable_vehicle_data_u* lit_truck()
    {
        // Loaded before the model, so that the units exist when its locators look for hook-ups of
        // the same names.
        EXPECT_NE(load("KviNunit{\nflare_vehicle : lt_brake { active_flag: 2 }\n"
                       "vehicle_particle : lt_dust { active_flag: 8 }\n}\n"),
                  nullptr);
        driveable_vehicle_data_u* data =
            test_truck("lit", {"wheel_r_0 -1 0.5 2", "wheel_r_1 1 0.5 2", "lt_brake 0 1 3", "lt_dust 0 0.5 3"});
        // The wheel model stands in as a wiper, which gives the vehicle a wiper instance whose
        // packets can be checked as well.
        if (data) data->wiper_model.set(data->rwheel_model.get());
        return data;
    }

    template <class T>
    static T* find_hookup(model_object_u* model)
    {
        for (unsigned i = 0; i < model->get_hookup_count(); ++i)
            if (T* hookup = dynamic_cast<T*>(model->get_hookup(i))) return hookup;
        return nullptr;
    }

    // Every model of the vehicle draws with its paint and scene light.
    static void expect_shared_packets(vehicle_u* vehicle, unit_base_t* truck_light)
    {
        std::vector<model_object_u*> models = {vehicle->get_model(),
                                               static_cast<model_object_u*>(vehicle->wiper_model_instance)};
        for (unit_base_t* wheel : vehicle->fwheel_model_instance) models.push_back(static_cast<model_object_u*>(wheel));
        for (unit_base_t* wheel : vehicle->rwheel_model_instance) models.push_back(static_cast<model_object_u*>(wheel));
        // One body, one wiper, two front wheels and two rear wheels. The fixed count keeps an
        // absent instance from slipping through the loop below. An assertion in this helper ends
        // the helper but not the calling test.
        ASSERT_EQ(models.size(), 6u);
        for (model_object_u* model : models) {
            ASSERT_NE(model, nullptr);
            pp_array_t* packets = model->get_packets();
            ASSERT_NE(packets, nullptr);
            EXPECT_EQ((*packets)[PP_SLOT_PAINT], vehicle->paint);
            EXPECT_EQ((*packets)[PP_SLOT_SCENE_LIGHT], vehicle->scene_light);
            EXPECT_EQ((*packets)[PP_SLOT_TRUCK_LIGHT], truck_light);
            // The model slot is the exception to the sharing: a packet common to all models could
            // not hold different values for each of them.
            EXPECT_NE((*packets)[PP_SLOT_MODEL], pp_global_model.get()) << "a model packet of its own";
        }
    }
};

TEST_F(vehicle_packets, every_model_shares_one_paint_and_one_scene_light_and_the_hookups_watch_the_words)
{
    driveable_vehicle_data_u* data = lit_truck();
    ASSERT_NE(data, nullptr);
    vehicle_4wheel_u* vehicle = make<vehicle_4wheel_u>(data);
    ASSERT_NE(vehicle->paint, nullptr);
    ASSERT_NE(vehicle->scene_light, nullptr);
    // The vehicle has its own scene light packet, which refers to the global one as its master.
    EXPECT_EQ(vehicle->scene_light->master.get(), pp_global_scene_light.get());
    expect_shared_packets(vehicle, pp_global_truck_light.get());

    flare_vehicle_u* flare = find_hookup<flare_vehicle_u>(vehicle->get_model());
    vehicle_particle_u* emitter = find_hookup<vehicle_particle_u>(vehicle->get_model());
    ASSERT_NE(flare, nullptr);
    ASSERT_NE(emitter, nullptr);
    // The addresses are compared: the hook-ups read the vehicle's words in place, so a later
    // change of a flag reaches them without another call.
    EXPECT_EQ(flare->get_watched(), &vehicle->light_flags);
    EXPECT_EQ(emitter->get_flag_word(), &vehicle->particle_flags);
    EXPECT_EQ(emitter->get_packets(), pp_array_eye_space);
    vehicle->set_particle_flags(0x8);
    // The emitter looks at the flag word when it is updated, so each change below is followed by
    // an update before emit is read.
    emitter->update();
    EXPECT_TRUE(emitter->emit);
    vehicle->set_particle_flags(0x1);
    vehicle->clear_particle_flags(0x8);
    emitter->update();
    EXPECT_FALSE(emitter->emit) << "bit 0x1 is not the emitter's";

    // Without the head lights, the unlit truck light in every array.
    vehicle_4wheel_u* unlit = make<vehicle_4wheel_u>(nullptr);
    // The choice has to be made before set-up, which fills the packet arrays. That is why the
    // vehicle is made without data and set up by hand on the next line.
    unlit->use_truck_light = false;
    ASSERT_TRUE(unlit->setup(scene, data));
    expect_shared_packets(unlit, pp_global_unlit_truck_light.get());
}

TEST_F(vehicle_packets, a_clone_draws_with_its_own_packets_and_words_in_the_same_scene)
{
    driveable_vehicle_data_u* data = lit_truck();
    ASSERT_NE(data, nullptr);
    vehicle_4wheel_u* vehicle = make<vehicle_4wheel_u>(data);
    // Paint and damage are changed before cloning, so the copy has values other than the defaults
    // to take over.
    vehicle->set_paint(vec4_t(0.1f, 0.2f, 0.3f, 1.0f));
    vehicle->set_damage(0.25f);
    // A clone arrives without a reference; hold adds one, and the fixture then releases the copy
    // like any other vehicle.
    vehicle_4wheel_u* copy = static_cast<vehicle_4wheel_u*>(hold(vehicle->clone()));
    ASSERT_NE(copy, nullptr);
    // With a shared packet, painting one truck would repaint the other; the colour is copied, but
    // the packet is not.
    EXPECT_NE(copy->paint, vehicle->paint);
    EXPECT_NE(copy->scene_light, vehicle->scene_light);
    EXPECT_EQ(copy->paint->color, vec4_t(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(copy->scene_light->master.get(), pp_global_scene_light.get());
    EXPECT_FLOAT_EQ(copy->get_damage(), 0.25f);
    ASSERT_NE(copy->get_body(), nullptr);
    // The clone gets a body of its own, placed in the scene of the original.
    EXPECT_EQ(copy->get_body()->get_scene(), scene);
    expect_shared_packets(copy, pp_global_truck_light.get());
    flare_vehicle_u* flare = find_hookup<flare_vehicle_u>(copy->get_model());
    ASSERT_NE(flare, nullptr);
    // The flare must have been pointed at the copy's word, or its brake light would follow the
    // original truck.
    EXPECT_EQ(flare->get_watched(), &copy->light_flags);
}

TEST_F(vehicle_sim, release_takes_every_joint_shape_and_body_out_of_the_scene_in_order)
{
    const unsigned actors = scene->get_actor_count(), shapes = scene->get_shape_count();
    vehicle_4wheel_u* vehicle = make<vehicle_4wheel_u>(sample_truck());
    // Four wheels and the body make five actors; each wheel has a shape and the body has one box,
    // which makes five shapes. The four joints hold the wheels to the body.
    EXPECT_EQ(scene->get_actor_count(), actors + 5);
    EXPECT_EQ(scene->get_shape_count(), shapes + 5);
    EXPECT_EQ(scene->get_joint_count(), 4u);
    capture_log_t log;
    // Cleared after the truck is built, so that the list holds just what destroy deletes.
    deleted_physics.clear();
    vehicle->destroy();
    // The expected order: the four joints, the wheels' shapes, the wheels, and at the end the
    // body's box and the body. A joint deleted after its bodies would refer to objects that are
    // gone.
    std::vector<std::string> order(4, "joint");
    order.insert(order.end(), 4, "shape");
    order.insert(order.end(), 4, "actor");
    order.insert(order.end(), {"shape", "actor"});  // the sample truck's one body box, then the body
    EXPECT_EQ(deleted_physics, order) << "joints and shapes before the bodies they hold";
    EXPECT_EQ(scene->get_actor_count(), actors);
    EXPECT_EQ(scene->get_shape_count(), shapes);
    EXPECT_EQ(scene->get_joint_count(), 0u);
    // The unit itself is still alive, because the fixture holds a reference, so its fields can be
    // read after destroy.
    EXPECT_EQ(vehicle->get_body(), nullptr);
    EXPECT_EQ(vehicle->vehicle_data, nullptr);
    EXPECT_EQ(vehicle->paint, nullptr);
    EXPECT_EQ(vehicle->model_instance, nullptr);
    EXPECT_EQ(vehicle->rwheel_model_instance.count, 0u);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
}

// --- the drive train ---

class vehicle_train : public vehicle_sim {
protected:
    // There is no ground here: these tests call the drive train's methods or simulate directly and
    // do not step the scene.
    void SetUp() override
    {
        vehicle_sim::SetUp();
        vehicle = make<vehicle_4wheel_u>(sample_truck());
        ASSERT_NE(vehicle->get_body(), nullptr);
    }
    vehicle_4wheel_u* vehicle = nullptr;
};

TEST_F(vehicle_train, engine_torque_rises_from_a_third_at_idle_to_the_peak_and_dies_with_the_vehicle)
{
    const float peak = 2500.0f;  // the sample engine
    // The torque rises in a straight line from 0.33 of the peak at 300 rpm to the full peak at
    // 2500. Halfway, at 1400, the factor is 0.33 + 0.67 / 2 = 0.665. Below 300 and above 2500 it
    // stays flat, and damage scales the result by 1 minus the damage.
    const struct {
        float rpm, damage, torque;
    } cases[] = {{300, 0, 0.33f * peak}, {100, 0, 0.33f * peak}, {1400, 0, 0.665f * peak}, {2500, 0, peak},
                 {4000, 0, peak},        {1400, 1, 0},           {2500, 0.5f, 0.5f * peak}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rpm << " rpm, damage " << c.damage);
        vehicle->set_damage(c.damage);
        EXPECT_NEAR(vehicle->engine_torque(c.rpm, 1.0f), c.torque, 0.01f);
        // The torque is proportional to the throttle, so half the throttle gives half the value in
        // every case.
        EXPECT_NEAR(vehicle->engine_torque(c.rpm, 0.5f), c.torque * 0.5f, 0.01f);
    }
}

TEST_F(vehicle_train, the_engine_approaches_its_target_by_the_rate_and_never_idles_below_300)
{
    // One call moves the engine by a thirtieth of the rate, so 600 gives 20 rpm: 1000 becomes 1020
    // or 980. A nearer target such as 1010 is met without overshoot. A target below 300 puts the
    // engine at 300 at once, whatever the rate, yet an engine started from 0 may pass through 200
    // on its way up.
    const struct {
        float from, target, rate, to;
    } cases[] = {{1000, 2000, 600, 1020}, {1000, 1010, 600, 1010}, {1000, 500, 600, 980},
                 {1000, 990, 600, 990},   {1000, 200, 600, 300},   {0, 5000, 6000, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.target);
        vehicle->rpm = c.from;
        vehicle->approach_rpm(c.target, c.rate);
        EXPECT_NEAR(vehicle->get_rpm(), c.to, 1e-3f);
    }
}

TEST_F(vehicle_train, gears_within_the_ratios_keep_the_wheel_speed)
{
    EXPECT_EQ(vehicle->get_gear(), 1) << "set-up selects the first gear";
    EXPECT_EQ(vehicle->get_rpm(), 0.0f);
    vehicle->rpm = 1000.0f;
    // Keeping the wheel speed means scaling the engine speed by the new ratio over the old: 2.82 /
    // 3.3 * 1000 is about 854.5. Reverse has a negative ratio, so its result is negative.
    EXPECT_NEAR(vehicle->rpm_at_gear(2), 2.82f / 3.3f * 1000.0f, 1e-2f);
    EXPECT_NEAR(vehicle->rpm_at_gear(-1), -3.5f / 3.3f * 1000.0f, 1e-2f);
    // One of the nine ratios belongs to reverse, which leaves 8 as the highest gear. A gear out of
    // range is ignored, and both the gear and the engine speed stay as they were.
    vehicle->set_gear(9);  // the sample gearbox has nine ratios
    EXPECT_EQ(vehicle->get_gear(), 1);
    EXPECT_EQ(vehicle->get_rpm(), 1000.0f);
    vehicle->set_gear(-2);
    EXPECT_EQ(vehicle->get_gear(), 1);
    vehicle->set_gear(2);
    EXPECT_EQ(vehicle->get_gear(), 2);
    EXPECT_NEAR(vehicle->get_rpm(), 2.82f / 3.3f * 1000.0f, 1e-2f);
    vehicle->set_gear(-1);
    EXPECT_EQ(vehicle->get_gear(), -1);
    // Neutral has no ratio to scale by, so the engine speed drops to zero instead of being carried
    // over.
    vehicle->set_gear(0);
    EXPECT_EQ(vehicle->get_gear(), 0);
    EXPECT_EQ(vehicle->get_rpm(), 0.0f);
    EXPECT_EQ(vehicle->rpm_at_gear(3), 0.0f) << "nothing to keep in neutral";
}

TEST_F(vehicle_train, in_neutral_the_engine_revs_twice_a_step_to_5000_and_falls_to_idle)
{
    vehicle->set_gear(0);
    vehicle->throttle = 1.0f;
    // Each step adds 400 rpm, so step 12 reaches 4800 and step 13 is cut to 5000; the last two
    // steps show that the cap holds.
    for (int step = 1; step <= 15; ++step) {
        vehicle->simulate();
        EXPECT_NEAR(vehicle->get_rpm(), std::min(400.0f * float(step), 5000.0f), 1e-2f) << "step " << step;
    }
    vehicle->throttle = 0.0f;
    vehicle->simulate();
    // One step without throttle is enough: the engine goes straight from 5000 to idle and does not
    // fall by the rate.
    EXPECT_EQ(vehicle->get_rpm(), 300.0f);
    // Neutral offers no ratio to divide a wheel limit by, so the wheel speeds must stay finite.
    for (float omega : vehicle->omega) EXPECT_TRUE(std::isfinite(omega)) << "no bound in neutral";
}

TEST_F(vehicle_train, each_gear_bounds_the_driven_wheels_by_its_engine_target)
{
    const float wheel_limit = 0.10471976f / 3.0f;  // rad/s per rpm and unit ratio, differential 3
    // The expected bounds are about 32.8 rad/s in first gear, 15.9 in third and -29.9 in reverse,
    // where the sign comes from the ratio.
    const struct {
        int32_t gear;
        float target, ratio;
    } cases[] = {{1, 3100, 3.3f}, {3, 1100, 2.41f}, {-1, 3000, -3.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gear);
        // The gear is written directly, since set_gear would rescale the engine speed.
        vehicle->gear = c.gear;
        vehicle->rpm = 1000.0f;
        vehicle->throttle = 1.0f;
        // 150 rad/s lies above every expected bound, so the result shows the bound and not the
        // starting value.
        for (float& omega : vehicle->omega) omega = 150.0f;
        vehicle->simulate();
        EXPECT_NEAR(vehicle->omega[2], c.target * wheel_limit / c.ratio, 1e-3f);
        // The truck is at rest, so an undriven front wheel takes the road's speed of zero, even
        // from 150.
        EXPECT_EQ(vehicle->omega[0], 0.0f) << "an undriven wheel rolls with the road";
    }
}

}  // namespace zelvo

#pragma GCC visibility pop
