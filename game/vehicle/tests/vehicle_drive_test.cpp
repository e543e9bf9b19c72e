// The driving model on flat ground in the real ODE scene: the top speed the gearbox allows,
// the brakes that hold the truck, the tyre forces and their limits, and the grip of the
// ground materials.
#include <gtest/gtest.h>

#include <cmath>

#include "game/physics/physics_actor.h"
#include "game/vehicle/vehicle_parts.h"
#include "vehicle_sim.h"

// The tests' fixtures hold the module's hidden types.
#pragma GCC visibility push(hidden)

namespace zelvo {

namespace {

// The angle from straight ahead whose weighted slip angle is 0.5 degrees.
float low_slip_angle()
{
    // Solves 57.3 * a * sin(a) = 0.5 for a by fixed-point iteration. The ratio sin(a)/a stays
    // close to 1 for small angles, so the value settles quickly near 0.0935 rad, about 5.4
    // degrees. The start must not be zero, or the first pass would divide by zero.
    float angle = 0.1f;
    for (int i = 0; i < 50; ++i) angle = std::sqrt(0.5f / (57.295776f * std::sin(angle) / angle));
    return angle;
}

}  // namespace

class vehicle_drive : public vehicle_sim {
protected:
    void SetUp() override
    {
        vehicle_sim::SetUp();
        ground();
        // A null body means that set-up failed; the assertion ends the test there, because the
        // tests below use the body unchecked.
        vehicle = make<vehicle_4wheel_u>(sample_truck());
        ASSERT_NE(vehicle->get_body(), nullptr);
        vehicle->set_placement(placement_t(vec3_t(0, 0, 0), quat_t::zero));
    }

    // The truck moving forward at speed (m/s): body and wheels.
    void push(float speed)
    {
        vehicle->get_body()->set_linear_velocity(vec3_t(0, 0, -speed));
        // Forward is negative z. The wheels are bodies of their own, joined to the truck, so they
        // get the same velocity; otherwise the joints would drag the body back towards the old
        // wheel speed.
        for (physics_dynamic_actor_t* wheel : vehicle->wheels) wheel->set_linear_velocity(vec3_t(0, 0, -speed));
    }

    vehicle_4wheel_u* vehicle = nullptr;
};

TEST_F(vehicle_drive, full_throttle_in_top_gear_reaches_the_gearbox_speed_and_no_more)
{
    chasis_data_u* chasis = static_cast<chasis_data_u*>(vehicle->get_data()->chasis_data);
    // Both coefficients are zeroed in the data unit the vehicle points to, so that the gearbox is
    // what ends the acceleration.
    chasis->cdrag = 0.0f;
    chasis->ccr = 0.0f;
    run_steps(30);
    vehicle->set_gear(8);
    vehicle->throttle = 1.0f;
    // 3100 rpm is 324.6 rad/s at the engine; divided by the gear ratio 1.1 and the differential 3
    // and multiplied by the 0.5 m wheel radius, that gives about 49.2 m/s.
    const float limit = 3100.0f * 0.10471976f * 0.5f / (1.1f * 3.0f);
    float fastest = 0.0f;
    // Steps are taken singly so that a brief overshoot shows in fastest, which the final speed
    // alone would hide.
    for (int step = 0; step < 1500; ++step) {
        run_steps(1);
        fastest = std::max(fastest, vehicle->get_speed());
    }
    EXPECT_NEAR(vehicle->get_speed(), limit, limit * 0.02f);
    EXPECT_LE(fastest, limit * 1.001f);
    EXPECT_TRUE(vehicle->all_grounded);
}

TEST_F(vehicle_drive, a_brake_above_a_tenth_holds_a_creeping_truck_every_step)
{
    run_steps(30);
    // 0.1 is the boundary itself and must not hold the truck; the brake has to exceed it.
    for (const auto& c : {std::pair{0.2f, true}, std::pair{0.1f, false}}) {
        SCOPED_TRACE(c.first);
        vehicle->brake = c.first;
        for (int step = 0; step < 5; ++step) {
            // Pushed again before every step, since a held truck has lost its speed by the end of
            // the previous one.
            push(0.25f);  // 0.9 km/h
            run_steps(1);
            const float left = length(vehicle->get_body()->get_linear_velocity());
            if (c.second) {
                // Exact zero is expected: the hold sets the velocity, where a mere braking force
                // would leave a remainder.
                EXPECT_EQ(left, 0.0f) << "step " << step;
            } else {
                EXPECT_GT(left, 0.1f) << "step " << step;
            }
        }
    }
}

TEST_F(vehicle_drive, a_strong_brake_below_one_metre_a_second_also_clears_the_wheel_speeds)
{
    run_steps(30);
    vehicle->brake = 0.6f;
    push(0.5f);
    // 20 rad/s on a 0.5 m wheel is 10 m/s at the rim, far from the truck's 0.5 m/s, so a zero
    // afterwards comes from clearing and not from rolling to rest.
    for (float& omega : vehicle->omega) omega = 20.0f;
    run_steps(1);
    for (float omega : vehicle->omega) EXPECT_EQ(omega, 0.0f);
    EXPECT_EQ(vehicle->get_speed(), 0.0f);
    EXPECT_EQ(vehicle->acceleration, 0.0f);
}

TEST_F(vehicle_drive, the_longitudinal_force_stays_within_the_limit_and_only_on_driven_wheels)
{
    run_steps(30);
    vehicle->throttle = 1.0f;
    for (int step = 0; step < 60; ++step) {
        run_steps(1);
        for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
            // Contact is forced on for this wheel, so that a zero force below means an undriven
            // wheel and not a lifted one.
            vehicle->contact[i] = true;
            const vec3_t force = vehicle->longitudinal_tyre_force(i, 0.0f);
            // The limit is kept in thousands of the force's unit, hence the factor 1000; the last
            // factor allows for rounding.
            EXPECT_LE(std::fabs(force.z), 1000.0f * vehicle->longitudinal_max[i] * 1.0001f);
            if (!vehicle->driven[i]) {
                EXPECT_EQ(force.z, 0.0f) << "wheel " << i;
            }
        }
    }
    // A truck that produced no force at all would also pass the limit checks, so the speed has to
    // show real drive.
    EXPECT_GT(vehicle->get_speed(), 3.0f) << "the rear wheels drove the truck";
}

TEST_F(vehicle_drive, a_lifted_rear_wheel_leaves_every_tyre_without_force)
{
    run_steps(30);
    vehicle->throttle = 1.0f;
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        // Sideways sliding and a 20 m/s rim speed against 5 m/s of travel would give both forces
        // if there were any load.
        vehicle->wheels[i]->set_linear_velocity(vec3_t(3, 0, -5));
        vehicle->omega[i] = 40.0f;
    }
    vehicle->contact[0] = vehicle->contact[1] = vehicle->contact[2] = true;
    vehicle->contact[3] = false;
    EXPECT_EQ(vehicle->get_wheel_load(), 0.0f);
    for (unsigned i = 0; i < VEHICLE_WHEELS; ++i) {
        SCOPED_TRACE(i);
        const vec3_t lateral = vehicle->lateral_tyre_force(i, 0.0f);
        const vec3_t longitudinal = vehicle->longitudinal_tyre_force(i, 0.0f);
        EXPECT_EQ(lateral, vec3_t(0, 0, 0));
        EXPECT_EQ(longitudinal, vec3_t(0, 0, 0));
        EXPECT_EQ(vehicle->longitudinal_max[i], 0.0f);
        // The wheel speed must stay a finite number even though the load is zero.
        EXPECT_TRUE(std::isfinite(vehicle->omega[i]));
    }
}

TEST_F(vehicle_drive, lateral_forces_by_slip_angle_and_the_doubled_rear_formula)
{
    // No physics step runs in this test, so the contact flags are set by hand.
    for (bool& touched : vehicle->contact) touched = true;
    const float low = low_slip_angle();
    // is_formula tells whether the call writes lateral_max, is_doubled whether the rear force is
    // twice the front one. Zero slip goes by the formula, while 0.5 degrees does not; the last
    // velocity has a length of about 0.73 m/s.
    const struct {
        const char* what;
        vec3_t velocity;
        bool is_formula;
        bool is_doubled;
    } cases[] = {
        {"straight ahead", vec3_t(0, 0, -5), true, true},
        {"0.5 degrees", vec3_t(5 * std::sin(low), 0, -5 * std::cos(low)), false, false},
        {"sliding", vec3_t(4, 0, -8), true, true},
        {"below 1 m/s", vec3_t(0.5f, 0.2f, -0.5f), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (physics_dynamic_actor_t* wheel : vehicle->wheels) wheel->set_linear_velocity(c.velocity);
        // -1 marks the limit as untouched, so any other value afterwards was written by the call.
        vehicle->lateral_max[0] = vehicle->lateral_max[2] = -1.0f;
        const vec3_t front = vehicle->lateral_tyre_force(0, 0.0f);
        const vec3_t rear = vehicle->lateral_tyre_force(2, 0.0f);
        EXPECT_EQ(vehicle->lateral_max[2] != -1.0f, c.is_formula) << "only the formula measures the limit";
        // The absolute part keeps the tolerance above zero when the front force is zero.
        EXPECT_NEAR(rear.x, front.x * (c.is_doubled ? 2.0f : 1.0f), std::fabs(front.x) * 1e-4f + 1e-3f);
        EXPECT_TRUE(std::isfinite(rear.x));
    }
    // The loop left the wheels at the velocity of its last case, so the low-slip one is set again.
    for (physics_dynamic_actor_t* wheel : vehicle->wheels) wheel->set_linear_velocity(cases[1].velocity);
    // The sideways speed is about 0.467 m/s, and 1200 * 0.25 * 30 is 9000, so about -4200 is
    // expected, against the motion.
    EXPECT_NEAR(vehicle->lateral_tyre_force(2, 0.0f).x, -5 * std::sin(low) * 1200.0f * 0.25f * 30.0f, 0.5f)
        << "the low-slip force stops the sideways motion";
}

TEST_F(vehicle_drive, the_ground_material_sets_the_grip)
{
    const struct {
        uint32_t material;
        float grip, rear;
    } cases[] = {{14, 0.8f, 0.5f}, {15, 0.8f, 0.8f}, {16, 0.8f, 0.25f}, {17, 0.8f, 0.8f}, {12, 1.0f, 1.0f}, {13, 1.0f, 1.0f}};
    // The full-grip materials come last, which shows that an earlier reduction is not carried over
    // to the next material.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.material);
        vehicle->ground_material = c.material;
        vehicle->simulate();
        EXPECT_FLOAT_EQ(vehicle->grip, c.grip);
        EXPECT_FLOAT_EQ(vehicle->rear_lateral_grip, c.rear);
    }
}

}  // namespace zelvo

#pragma GCC visibility pop
