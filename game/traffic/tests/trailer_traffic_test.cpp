// The AI truck's trailer in the real ODE scene: the pulling body and its motor, the pull
// after a moving hook, a jump of the hook, coming loose when rolled, the frame of one AI
// step, and the trailer a spawned sample truck pulls until it is wrecked.
#include <gtest/gtest.h>

#include <cmath>

#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_shape.h"
#include "game/traffic/tests/test_host.h"
#include "game/traffic/trailer_traffic.h"
#include "game/traffic/traffic_unit.h"
#include "trailer_sim.h"
#include "zxcore/math/rotation.h"
#include "zxcore/runtime/random.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {
namespace {

class trailer_traffic_test : public trailer_sim {
protected:
    void SetUp() override
    {
        trailer_sim::SetUp();
        ASSERT_TRUE(trailer_traffic_u::register_class(unit_system_t::get_default()->get_bank()));
    }
    // A traffic trailer standing level at the origin, facing -z.
    trailer_traffic_u* standing()
    {
        trailer_traffic_u* trailer = make_trailer<trailer_traffic_u>(waste());
        if (trailer) place(trailer, vec3_t(0, 0.2f, 0));
        return trailer;
    }
    // The kingpin where the last physics step left the body (the placement drawn lags a step).
    static vec3_t kingpin_now(const trailer_u* trailer)
    {
        physics_dynamic_actor_t* body = trailer->get_body();
        return trailer->scene->to_world_point(body->get_current_position()) +
               normal_rotate(trailer->kingpin, body->get_current_rotation());
    }
    // The physics steps of one AI step.
    void run_ai_step() { run_steps(int(std::lround(TRAFFIC_AI_STEP / dt))); }
};

TEST_F(trailer_traffic_test, is_set_up_with_its_own_material_and_a_pulling_body_on_a_motor)
{
    trailer_traffic_u* trailer = standing();
    ASSERT_NE(trailer, nullptr);
    EXPECT_FLOAT_EQ(trailer->lateral_limit, 1.0f);
    ASSERT_GT(trailer->collision_shapes.count, 0u);
    for (unsigned i = 0; i < trailer->collision_shapes.count; ++i)
        EXPECT_EQ(trailer->collision_shapes[i]->get_material(), TRAILER_TRAFFIC_MATERIAL);
    ASSERT_NE(trailer->pulling_body, nullptr);
    EXPECT_FALSE(trailer->pulling_body->get_gravity_mode());
    ASSERT_NE(trailer->pulling_motor, nullptr);
    EXPECT_EQ(trailer->pulling_motor->get_type(), PHYSICS_JOINT_LMOTOR);

    // Before the first hitch an AI step changes nothing.
    trailer->ai_step(vec3_t(0, 1, -5));
    EXPECT_FALSE(trailer->is_hitched());
    EXPECT_EQ(trailer->last_hook, vec3_t(0, 0, 0));
    EXPECT_EQ(trailer->motor_velocity, vec3_t(0, 0, 0));
}

TEST_F(trailer_traffic_test, follows_a_hook_at_twenty_metres_a_second_and_keeps_its_velocity_over_a_jump)
{
    trailer_traffic_u* trailer = standing();
    ASSERT_NE(trailer, nullptr);
    run_steps(30);
    vec3_t hook = trailer->get_kingpin_position();
    trailer->hitch(nullptr, hook);
    ASSERT_TRUE(trailer->is_hitched());
    EXPECT_EQ(trailer->last_hook, hook);
    const vec3_t per_step(0, 0, -20.0f * TRAFFIC_AI_STEP);
    for (int i = 0; i < 60; ++i) {
        trailer->update();
        hook = hook + per_step;
        trailer->ai_step(hook);
        run_ai_step();
    }
    EXPECT_LT(length(kingpin_now(trailer) - hook), 0.5f);
    EXPECT_NEAR(trailer->motor_velocity.z, -20.0f, 0.2f);

    // A jump of 100 m in one step is faster than 55.56 m/s: the motor keeps its velocity,
    // and the next step goes on from the new hook.
    const vec3_t kept = trailer->motor_velocity;
    hook = hook + vec3_t(0, 0, -100);
    trailer->ai_step(hook);
    EXPECT_EQ(trailer->motor_velocity, kept);
    EXPECT_EQ(trailer->last_hook, hook);
    trailer->ai_step(hook + per_step);
    EXPECT_NEAR(trailer->motor_velocity.z, -20.0f, 0.2f);
}

TEST_F(trailer_traffic_test, rolled_beyond_fifty_degrees_comes_loose_with_the_players_trailer_material)
{
    const struct {
        float roll;
        bool loose;
    } cases[] = {{40.0f, false}, {55.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roll);
        trailer_traffic_u* trailer = standing();
        ASSERT_NE(trailer, nullptr);
        trailer->hitch(nullptr, trailer->get_kingpin_position());
        trailer->set_placement(placement_t(vec3_t(0, 3, 0), turned(c.roll, vec3_t(0, 0, 1))));
        trailer->check_lost();
        EXPECT_EQ(trailer->is_hitched(), !c.loose);
        EXPECT_EQ(trailer->pulling_body == nullptr, c.loose);
        const uint32_t material = c.loose ? TRAILER_BODY_MATERIAL : TRAILER_TRAFFIC_MATERIAL;
        for (unsigned i = 0; i < trailer->collision_shapes.count; ++i)
            EXPECT_EQ(trailer->collision_shapes[i]->get_material(), material);
    }
}

TEST_F(trailer_traffic_test, its_update_runs_the_timers_by_one_ai_step)
{
    trailer_traffic_u* trailer = standing();
    ASSERT_NE(trailer, nullptr);
    trailer->probe_timer = 10.0f;
    for (int i = 0; i < 3; ++i) trailer->update();
    EXPECT_NEAR(trailer->probe_timer, 10.0f - 3.0f * TRAFFIC_AI_STEP, 1e-5f);
}

TEST_F(trailer_traffic_test, a_spawned_truck_pulls_a_trailer_of_the_storage_until_it_is_wrecked)
{
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    ASSERT_TRUE(traffic_u::register_class(bank));
    ASSERT_TRUE(traffic_model_u::register_class(bank));
    auto* ai = static_cast<traffic_u*>(make_unit(traffic_u::unit_descriptor));
    ASSERT_NE(ai, nullptr);
    auto made = std::make_unique<test_host_t>();
    test_host_t* host = made.get();
    host->scene = scene;
    host->trailers.push_back(waste());
    ai->host = std::move(made);
    ai->load_colors_and_models();

    // Four in five trucks pull a trailer.
    v_seed(4);
    traffic_vehicle_t* truck = nullptr;
    for (int i = 0; i < 20 && !truck; ++i) {
        traffic_vehicle_t* v = ai->vehicle_at(ai->spawn_vehicle(true));
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(ai->models[v->model_index]->attachable);
        if (v->trailer)
            truck = v;
        else
            ai->remove_vehicle(v->pool_index);
    }
    ASSERT_NE(truck, nullptr);
    auto* trailer = dynamic_cast<trailer_traffic_u*>(truck->trailer);
    ASSERT_NE(trailer, nullptr);
    EXPECT_EQ(trailer->get_data(), waste());
    EXPECT_FALSE(trailer->is_hitched());

    // Placed behind the truck in its frame, then hitched to its hook; the truck counts
    // 1.44 times as long.
    const placement_t at(vec3_t(5, 0.5f, -3), turned(90.0f));
    truck->current = at;
    const float alone = truck->length_measure;
    ai->hitch_new_trailer(truck);
    EXPECT_TRUE(trailer->is_hitched());
    const vec3_t hook = at.position + normal_rotate(truck->hook, at.rotation);
    EXPECT_EQ(trailer->last_hook, hook);
    EXPECT_LT(length(trailer->get_kingpin_position() - hook), 1e-3f);
    const quat_t turned_as = trailer->get_world_placement().rotation;
    EXPECT_NEAR(std::fabs(turned_as.w * at.rotation.w + turned_as.x * at.rotation.x + turned_as.y * at.rotation.y +
                          turned_as.z * at.rotation.z),
                1.0f, 1e-4f);
    EXPECT_NEAR(truck->length_measure, alone * 1.44f, 1e-3f);

    // Each AI step drags the trailer after the hook and hands it the truck's lights.
    trailer->set_light_flag_word(0xF0);
    truck->current.position = at.position + vec3_t(-0.5f, 0, 0);
    ai->ai_step();
    EXPECT_EQ(trailer->get_light_flag_word(), truck->light_flags);
    EXPECT_LT(length(trailer->last_hook - (hook + vec3_t(-0.5f, 0, 0))), 1e-4f);
    EXPECT_NEAR(trailer->motor_velocity.x, -0.5f / TRAFFIC_AI_STEP, 0.2f);

    // A wreck lets its trailer go with its lights off.
    trailer->set_light_flag_word(TRAFFIC_LIGHT_HEAD | TRAFFIC_LIGHT_BRAKE);
    ai->make_wreck(truck);
    EXPECT_FALSE(trailer->is_hitched());
    EXPECT_EQ(trailer->pulling_body, nullptr);
    EXPECT_EQ(trailer->get_light_flag_word(), 0u);
    ai->remove_vehicle(truck->pool_index);
    EXPECT_EQ(truck->trailer, nullptr);
    EXPECT_EQ(ai->truck_count, 0u);
}

}  // namespace
}  // namespace zelvo
