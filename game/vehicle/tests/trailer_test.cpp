// The trailer on its wheels in the real ODE scene: set-up and its faults, placement, the
// wheel steps and the grip, the ground probe, the wheel roll, hitching and the drop.
#include <gtest/gtest.h>

#include <cmath>

#include "game/model/model_geom.h"
#include "game/model/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_shape.h"
#include "trailer_sim.h"
#include "zxcore/math/rotation.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {

namespace {

class trailer_test : public trailer_sim {};

void expect_near(const vec3_t& a, const vec3_t& b, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(trailer_grip, follows_the_ground_material)
{
    // The expected grip is a factor: 1 keeps the full wheel force, and 16 keeps a quarter of it.
    const struct {
        uint32_t material;
        float grip;
    } cases[] = {{14, 0.5f}, {15, 0.8f}, {16, 0.25f}, {17, 0.8f}, {18, 0.8f}, {12, 1.0f}, {13, 1.0f}, {4, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material);
        EXPECT_FLOAT_EQ(trailer_grip_of(c.material), c.grip);
    }
}

TEST_F(trailer_test, a_set_up_trailer_has_its_body_wheels_support_and_kingpin)
{
    trailer_vehicle_data_u* data = waste();
    ASSERT_NE(data, nullptr);
    trailer_actor_u* trailer = make_trailer<trailer_actor_u>(data);
    ASSERT_NE(trailer, nullptr);
    // These checks stop the test, because the pointers are dereferenced further down.
    ASSERT_NE(trailer->get_body(), nullptr);
    ASSERT_NE(trailer->wheels[0], nullptr);
    ASSERT_NE(trailer->wheels[1], nullptr);
    EXPECT_NE(trailer->get_model(), nullptr);
    EXPECT_EQ(trailer->wheel_models.count, 2u);
    expect_near(trailer->kingpin, data->hook_position);
    EXPECT_EQ(trailer->wheel_shapes[0]->get_material(), TRAILER_WHEEL_MATERIAL);
    EXPECT_EQ(trailer->support_shape->get_material(), TRAILER_SUPPORT_MATERIAL);
    EXPECT_TRUE(trailer->support_shape->is_enabled());
    for (physics_shape_t* shape : trailer->collision_shapes) EXPECT_EQ(shape->get_material(), TRAILER_BODY_MATERIAL);
    // The sample's one collision box of 2.4 by 2.6 by 8.
    expect_near(trailer->get_size(), vec3_t(2.4f, 2.6f, 8.0f));

    const placement_t p(vec3_t(10, 2, -5), turned(90));
    // Setting the placement must carry the separate wheel bodies along: each belongs at the
    // trailer's position plus its data offset turned by the trailer's rotation. A non-trivial yaw
    // catches an offset that was added unturned.
    trailer->set_placement(p);
    for (unsigned i = 0; i < 2; ++i) {
        const placement_t& wheel = trailer->wheels[i]->get_world_placement();
        expect_near(wheel.position, p.position + normal_rotate(data->rwheel_positions.data[i], p.rotation));
    }
    // Only the position changes here, so the expected values keep the rotation of p from the
    // earlier placement.
    trailer->set_position(vec3_t(0, 3, 0));
    expect_near(trailer->wheels[1]->get_world_placement().position,
                vec3_t(0, 3, 0) + normal_rotate(data->rwheel_positions.data[1], p.rotation));
    expect_near(trailer->get_forward(), normal_rotate(vec3_t(0, 0, -1), p.rotation));
}

TEST_F(trailer_test, four_rear_positions_draw_the_first_two_from_the_wheels_shifted_along_the_trailer)
{
    trailer_vehicle_data_u* data = test_trailer(
        "four", {"wheel_r_0 -1 0.5 1", "wheel_r_1 1 0.5 1", "wheel_r_2 -1 0.5 3", "wheel_r_3 1 0.5 3"});
    ASSERT_NE(data, nullptr);
    trailer_u* trailer = make_trailer<trailer_u>(data);
    ASSERT_NE(trailer, nullptr);
    // With four rear positions only entries 2 and 3, the pair at z 3, become physics wheels 0 and
    // 1. Entries 0 and 1 at z 1 have models but no bodies of their own.
    EXPECT_EQ(trailer->physics_entry(0), 2u);
    EXPECT_EQ(trailer->physics_entry(1), 3u);
    const placement_t p(vec3_t(0, 1, 0), turned(30));
    trailer->set_placement(p);
    expect_near(trailer->wheels[0]->get_world_placement().position,
                p.position + normal_rotate(vec3_t(-1, 0.5f, 3), p.rotation));
    EXPECT_EQ(trailer->wheel_models.count, 4u);
    // The shift is the entry's own z less that of its physics wheel. Entry 0 lies at z 1 and
    // follows wheel 0 at z 3, giving 1 - 3 = -2; entries 2 and 3 are the physics wheels
    // themselves, so their shift is 0.
    const struct {
        unsigned entry;
        unsigned wheel;
        float shift;  // along the trailer's z
    } cases[] = {{0, 0, -2.0f}, {1, 1, -2.0f}, {2, 0, 0.0f}, {3, 1, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        placement_t drawn;
        ASSERT_TRUE(trailer->get_drawn_wheel_placement(&drawn, c.entry));
        const vec3_t wheel = trailer->wheels[c.wheel]->get_world_placement().position;
        // The shift is turned by the trailer's rotation first, as it is measured in the trailer's
        // frame and not the world's.
        expect_near(drawn.position, wheel + normal_rotate(vec3_t(0, 0, c.shift), p.rotation));
    }
    placement_t outside;
    // The valid entries are 0 to 3, so 4 is the first one refused.
    EXPECT_FALSE(trailer->get_drawn_wheel_placement(&outside, 4));
}

TEST_F(trailer_test, data_it_cannot_use_is_refused_without_bodies)
{
    trailer_vehicle_data_u* lookless =
        test_trailer("lookless", {"wheel_r_0 -1 0.5 3", "wheel_r_1 1 0.5 3"}, "", " look_name: nothing\n");
    trailer_vehicle_data_u* one_wheel = test_trailer("one", {"wheel_r_0 -1 0.5 3", "wheel_r_1 1 0.5 3"});
    ASSERT_NE(lookless, nullptr);
    ASSERT_NE(one_wheel, nullptr);
    // The cut comes after test_trailer has prepared the data, so the models are in place and the
    // missing second wheel is what set-up trips over.
    one_wheel->rwheel_positions.resize(1);
    const struct {
        const char* name;
        unit_base_t* data;
        const char* message;
    } cases[] = {
        {"no visual model", lookless, "Unable to load trailer visual model with look: nothing, variant: default"},
        {"one rear wheel", one_wheel, "Trailer one cannot be simulated"},
        {"no trailer data", sample_truck(), "without trailer data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture_log_t log;
        trailer_actor_u* trailer = static_cast<trailer_actor_u*>(make_unit(trailer_actor_u::unit_descriptor));
        // The count is taken after the unit is made but before set-up, so an equal count
        // afterwards shows that a refused set-up left no body in the scene.
        const unsigned actors = scene->get_actor_count();
        EXPECT_FALSE(trailer->setup(scene, c.data, nullptr));
        EXPECT_TRUE(log.contains(c.message, message_t::TYPE_ERROR));
        EXPECT_EQ(trailer->get_body(), nullptr);
        EXPECT_EQ(scene->get_actor_count(), actors);
    }
}

TEST_F(trailer_test, a_free_trailer_stays_on_a_slope_and_a_hitched_one_rolls_after_its_tractor)
{
    trailer_vehicle_data_u* data = waste();
    ASSERT_NE(data, nullptr);
    // A 10 % slope high above the ground plane, falling towards +z.
    const float pitch = std::atan(0.1f) * 57.29578f;
    // The slab is 1 thick and centred at height 20, so its top is near 20.5 and the trailer,
    // placed at 21.5, first has to drop about 1. The pitch is atan(0.1), about 5.7 degrees, and
    // the trailer gets the same pitch so that it lands flat.
    physics_shape_t* slope = scene->create_shape();
    const placement_t local(vec3_t(0, 20, 0), turned(pitch, vec3_t(1, 0, 0)));
    slope->set_box(nullptr, vec3_t(20, 1, 60), &local);
    slope->set_material(13);
    slope->set_surface_index(2);
    trailer_u* parked = make_trailer<trailer_u>(data);
    ASSERT_NE(parked, nullptr);
    parked->set_placement(placement_t(vec3_t(0, 21.5f, 0), turned(pitch, vec3_t(1, 0, 0))));
    run_steps(60);
    // The reference position is taken after 60 steps, once the landing is over. The next 300
    // steps, ten seconds at 30 steps a second, may then move the trailer by less than 5 cm in
    // total.
    const vec3_t settled = parked->get_world_placement().position;
    run_steps(300);
    EXPECT_LT(length(parked->get_world_placement().position - settled), 0.05f);
    delete slope;

    // On the flat ground a tractor body drawn forward at 2 m/s pulls the trailer along.
    trailer_u* towed = make_trailer<trailer_u>(data);
    ASSERT_NE(towed, nullptr);
    place(towed, vec3_t(30, 0.2f, 0));
    run_steps(30);
    physics_dynamic_actor_t* tractor = scene->create_dynamic_actor();
    tractor->set_mass_sphere(5000, 1);
    // Without gravity the tractor needs no shape or wheels to stay at kingpin height.
    tractor->set_gravity_mode(false);
    tractor->set_position(towed->get_kingpin_position());
    towed->hitch(tractor, towed->get_kingpin_position());
    const float start_z = towed->get_world_placement().position.z;
    for (int i = 0; i < 90; ++i) {
        // The velocity is set anew before every step because the towed trailer's pull would slow
        // the tractor down. Over 90 steps, or 3 s, 2 m/s makes 6 m; the check asks for more than
        // 4.5 m, which leaves room for the trailer's start and some slack.
        tractor->set_linear_velocity_world(vec3_t(0, 0, -2));
        run_steps(1);
    }
    EXPECT_LT(towed->get_world_placement().position.z - start_z, -4.5f);
    // The trailer must let go before the tractor body it is joined to is deleted.
    towed->unhitch();
    delete tractor;
}

TEST_F(trailer_test, a_wheel_step_cancels_at_most_the_limit_times_the_grip)
{
    trailer_u* trailer = make_trailer<trailer_u>(waste());
    ASSERT_NE(trailer, nullptr);
    physics_dynamic_actor_t* tractor = scene->create_dynamic_actor();
    // The factor 30 is the step rate: it turns a speed change within one step into a force. A
    // sideways speed of 0.3 is cancelled in full, so its expected force is -0.3 * k.
    const float k = TRAILER_MASS * 0.1f * 30.0f;  // force per m/s cancelled
    // Each axis is capped on its own at 0.55 m/s times the grip. On the road a speed of 3 gives
    // 0.55 * k against the motion; on ice it is 0.55 * 0.25 = 0.1375 times k. A hitched trailer
    // gets no force along z, so it can roll after its tractor, but sideways slip is still
    // resisted.
    const struct {
        const char* name;
        uint32_t material;
        bool hitched;
        vec3_t velocity;  // the wheel's, in the trailer's frame
        vec3_t force;
    } cases[] = {
        {"road, free", 13, false, vec3_t(0.3f, 0, -0.2f), vec3_t(-0.3f * k, 0, 0.2f * k)},
        {"road, past the limit", 13, false, vec3_t(3, 0, 3), vec3_t(-0.55f * k, 0, -0.55f * k)},
        {"ice, free", 16, false, vec3_t(3, 0, -3), vec3_t(-0.1375f * k, 0, 0.1375f * k)},
        {"road, hitched", 13, true, vec3_t(0.3f, 0, -2), vec3_t(-0.3f * k, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The material is written directly, without the ground probe, so the grip has to be
        // refreshed by hand before the step.
        trailer->ground_material = c.material;
        trailer->update_grip();
        // The trailer is kept from case to case, so it is hitched or released only when the state
        // has to change.
        if (c.hitched != trailer->is_hitched()) {
            if (c.hitched) trailer->hitch(tractor, trailer->get_kingpin_position());
            else trailer->unhitch();
        }
        physics_dynamic_actor_t* wheel = trailer->wheels[0];
        // Force left from the previous case would add to the new one, so it is cleared first. The
        // velocity is set after any hitching, so that the step starts from exactly the case's
        // value.
        wheel->set_force(vec3_t(0, 0, 0));
        wheel->set_linear_velocity(c.velocity);
        trailer->wheel_step(wheel);
        expect_near(wheel->get_force(), c.force, 0.01f);
        expect_near(wheel->get_angular_velocity(), vec3_t(0, 0, 0));
    }
    trailer->unhitch();
    delete tractor;
}

TEST_F(trailer_test, the_ground_probe_runs_on_the_first_frame_then_every_period_past_other_trailers)
{
    trailer_u* trailer = make_trailer<trailer_u>(waste());
    ASSERT_NE(trailer, nullptr);
    place(trailer, vec3_t(50, 1, 0));
    // The slab's top is at -0.3 + 0.5 = 0.2, above the ground plane, so a probe from the body
    // meets it before the plane. The two trailer-material boxes below have their tops at 0.7 and
    // 0.5, which puts them nearer to the body than the ice.
    physics_shape_t* ice = box(vec3_t(50, -0.3f, 0), vec3_t(10, 1, 20), 16);
    // A traffic trailer's and a player's trailer's shapes under the body are passed by.
    box(vec3_t(50, 0.6f, 0), vec3_t(1, 0.2f, 1), TRAILER_TRAFFIC_MATERIAL);
    box(vec3_t(50, 0.4f, 0), vec3_t(1, 0.2f, 1), TRAILER_BODY_MATERIAL);
    trailer->update_frame(0.0f);
    // After a frame of no length the material is still the starting one; the ice shows after the
    // next frame.
    EXPECT_EQ(trailer->ground_material, TRAILER_GROUND_MATERIAL);
    trailer->update_frame(0.01f);
    EXPECT_EQ(trailer->ground_material, 16u);
    EXPECT_FLOAT_EQ(trailer->grip, 0.25f);
    // Changing the shape's material in place makes the next probe visible. 0.2 s later the old
    // value still stands, and after 0.11 s more the new one is read, so the period lies between
    // those two sums.
    ice->set_material(14);
    trailer->update_frame(0.2f);
    EXPECT_EQ(trailer->ground_material, 16u);
    trailer->update_frame(0.11f);
    EXPECT_EQ(trailer->ground_material, 14u);
    EXPECT_FLOAT_EQ(trailer->grip, 0.5f);
}

TEST_F(trailer_test, the_drawn_wheels_roll_by_the_forward_speed_and_the_radius)
{
    trailer_vehicle_data_u* data = waste();
    trailer_u* trailer = make_trailer<trailer_u>(data);
    ASSERT_NE(trailer, nullptr);
    ASSERT_GT(data->wheel_radius, 0.0f);
    place(trailer, vec3_t(0, 5, 0), 90);
    // The velocity is turned by the same 90 degrees as the trailer, so its forward speed is 2
    // although the world direction differs. A test of world z alone would miss that.
    trailer->get_body()->set_linear_velocity(normal_rotate(vec3_t(0, 0, -2), turned(90)));
    trailer->update_wheel_angle(0.5f);
    // Speed over radius is the turn rate in radians, times the time, in degrees, wrapped at 360.
    // With a radius of 0.5 this would be 2 / 0.5 * 0.5 = 2 radians, about 114.6 degrees.
    EXPECT_NEAR(trailer->wheel_angle, std::fmod(2.0f / data->wheel_radius * 0.5f * 57.295776f, 360.0f), 1e-2f);
    trailer->wheel_angle = 0.0f;
    // Local +z is backwards, so the angle must run negative, and it must wrap as well: with a
    // radius of 0.5, 30 m/s for 1 s would be 60 radians, many full turns.
    trailer->get_body()->set_linear_velocity(normal_rotate(vec3_t(0, 0, 30), turned(90)));
    trailer->update_wheel_angle(1.0f);
    EXPECT_LT(trailer->wheel_angle, 0.0f);
    EXPECT_GT(trailer->wheel_angle, -360.0f);
}

TEST_F(trailer_test, hitching_holds_the_kingpin_on_the_hook_and_swaps_the_brace_parts)
{
    trailer_u* trailer = make_trailer<trailer_u>(waste());
    trailer_u* plain = make_trailer<trailer_u>(test_trailer("plain", {"wheel_r_0 -1 0.5 3", "wheel_r_1 1 0.5 3"}));
    ASSERT_NE(trailer, nullptr);
    ASSERT_NE(plain, nullptr);
    model_geom_u* geom = trailer->get_model()->get_geom();
    const int brace_on = geom->find_part(string("brace_on"));
    const int brace_off = geom->find_part(string("brace_off"));
    // A missing part would give a negative index, which the casts to uint32_t below would turn
    // into a huge one.
    ASSERT_GE(brace_on, 0);
    ASSERT_GE(brace_off, 0);
    place(trailer, vec3_t(0, 0.5f, 20));
    run_steps(15);
    physics_dynamic_actor_t* tractor = scene->create_dynamic_actor();
    tractor->set_mass_sphere(5000, 1);
    tractor->set_gravity_mode(false);
    // The hook is set off from the kingpin on all three axes, so the trailer has to be moved onto
    // it; the check right after the hitch runs before any step, so the joint cannot have done the
    // moving.
    const vec3_t hook = trailer->get_kingpin_position() + vec3_t(0.3f, 0.1f, -0.4f);
    tractor->set_position(hook);
    trailer->hitch(tractor, hook);
    EXPECT_TRUE(trailer->is_hitched());
    expect_near(trailer->get_kingpin_position(), hook);
    EXPECT_FALSE(trailer->support_shape->is_enabled());
    EXPECT_FALSE(trailer->get_model()->is_part_visible(uint32_t(brace_on)));
    EXPECT_TRUE(trailer->get_model()->is_part_visible(uint32_t(brace_off)));
    for (int i = 0; i < 30; ++i) {
        // Zeroing the velocity each step makes the tractor a fixed point, so the distance measured
        // afterwards is how far the joint lets the kingpin stray in 30 steps.
        tractor->set_linear_velocity_world(vec3_t(0, 0, 0));
        run_steps(1);
    }
    EXPECT_LT(length(trailer->get_kingpin_position() - tractor->get_world_placement().position), 0.05f);
    trailer->unhitch();
    EXPECT_FALSE(trailer->is_hitched());
    EXPECT_TRUE(trailer->support_shape->is_enabled());
    EXPECT_TRUE(trailer->get_model()->is_part_visible(uint32_t(brace_on)));
    EXPECT_FALSE(trailer->get_model()->is_part_visible(uint32_t(brace_off)));

    // A model without the brace parts hitches all the same.
    place(plain, vec3_t(20, 1, 20));
    // The tractor still stands at the first trailer's hook, and no step runs before the release,
    // so this covers the hitch call itself and not the pull of the joint.
    plain->hitch(tractor, plain->get_kingpin_position() + vec3_t(0, 0, -0.5f));
    EXPECT_TRUE(plain->is_hitched());
    plain->unhitch();
    delete tractor;
}

TEST_F(trailer_test, dropping_lands_on_a_box_below_and_without_ground_leaves_the_trailer)
{
    trailer_u* trailer = make_trailer<trailer_u>(waste());
    ASSERT_NE(trailer, nullptr);
    // The box is 2 high around y 3, so its top is at 4. The trailer's origin is expected at that
    // very height, which means the drop puts the origin on the surface.
    box(vec3_t(-40, 3, 0), vec3_t(10, 2, 20), 13);
    place(trailer, vec3_t(-40, 8, 0));
    trailer->drop_to_ground();
    EXPECT_NEAR(trailer->get_world_placement().position.y, 4.0f, 1e-3f);
    // High above everything: nothing within 30 below.
    place(trailer, vec3_t(-40, 60, 0));
    trailer->drop_to_ground();
    EXPECT_NEAR(trailer->get_world_placement().position.y, 60.0f, 1e-3f);
}

}  // namespace

}  // namespace zelvo
