// ODE bodies, shapes and joints: transform wrappers and mass offsets, placements, masses,
// sleeping, joint tuning, the set-ups the engine cannot take, values that are not finite,
// and objects that outlive their scene.
#include <gtest/gtest.h>

#include <ode/ode.h>

#include "game/physics/ode_runtime.h"
#include "host/mem_sys.h"
#include "ode_world.h"
#include "zxcore/math/rotation.h"

namespace zelvo {

namespace {

// Gives the engine body's own position, which is the centre of mass. It differs from the actor's
// reference point once there is a mass offset.
vec3_t body_position(physics_actor_t* actor) { return ode_to_vec(dBodyGetPosition(static_cast<dBodyID>(actor->get_body()))); }

// For a geometry inside a transform ODE reports the position relative to that transform, not to
// the world. Planes have no position in ODE and must not be passed here.
vec3_t geom_position(dGeomID geom) { return ode_to_vec(dGeomGetPosition(geom)); }

// A wrapper is expected only where the geometry really leaves its place: an offset of 0.01 is
// ignored and one of 0.03 is not, so the tolerance lies between them.
TEST_F(ode_test, geometries_off_their_place_get_a_transform)
{
    struct wrap_case_t {
        const char* name;
        int kind;  // 1 sphere of radius 2, 2 unit box
        placement_t local;
        bool wrapped;
    };
    quat_t turned;
    // A turn without any offset, to show that rotation alone is enough to need the wrapper.
    turned.set(vec3_t(0, 1, 0), 10);
    const wrap_case_t cases[] = {
        {"sphere 0.01 off", 1, placement_t(vec3_t(0, 0.01f, 0), quat_t()), false},
        {"sphere 0.03 off", 1, placement_t(vec3_t(0, 0.03f, 0), quat_t()), true},
        {"turned box", 2, placement_t(vec3_t(), turned), true},
        {"box in place", 2, placement_t(), false},
    };
    for (const wrap_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        ode_shape_t* s = shape();
        if (c.kind == 1)
            s->set_sphere(nullptr, 2, &c.local);
        else
            s->set_box(nullptr, vec3_t(1, 1, 1), &c.local);
        ASSERT_NE(s->get_geom(), nullptr);
        // An inner geometry exists exactly when the shape was wrapped; get_geom then returns the
        // outer transform.
        EXPECT_EQ(s->get_inner_geom() != nullptr, c.wrapped);
        // The outer geometry has to be the one in the space, since ODE does not allow a geometry
        // inside a transform to be in a space itself. Its data pointer must lead back to the
        // shape, or a collision could not be traced to its owner.
        EXPECT_EQ(dGeomGetSpace(static_cast<dGeomID>(s->get_geom())), scene->get_ode_free_space());
        EXPECT_EQ(dGeomGetData(static_cast<dGeomID>(s->get_geom())), s);
    }
}

// The order of the two set-ups matters: the first local position becomes the mass offset, and the
// second shape is then placed relative to that new centre.
TEST_F(ode_test, the_first_offset_shape_puts_the_centre_of_mass_there)
{
    physics_dynamic_actor_t* actor = body(vec3_t(5, 0, 0));
    const placement_t first_local(vec3_t(0, 1, 0), quat_t()), second_local(vec3_t(0, 0, 2), quat_t());
    ode_shape_t* first = shape();
    first->set_box(actor, vec3_t(1, 1, 1), &first_local);
    ode_shape_t* second = shape();
    second->set_box(actor, vec3_t(1, 1, 1), &second_local);
    EXPECT_TRUE(near_vec(actor->get_mass_offset(), vec3_t(0, 1, 0), 0));
    // The first box needs no transform, because its own centre is now the body's origin.
    EXPECT_EQ(first->get_inner_geom(), nullptr);
    EXPECT_TRUE(near_vec(geom_position(static_cast<dGeomID>(first->get_geom())), body_position(actor), 0));
    ASSERT_NE(second->get_inner_geom(), nullptr);
    // The offset from the centre of mass is the local position less the mass offset: (0, 0, 2) -
    // (0, 1, 0) = (0, -1, 2).
    EXPECT_TRUE(near_vec(geom_position(second->get_inner_geom()), vec3_t(0, -1, 2), 0));
    EXPECT_EQ(dGeomGetSpace(static_cast<dGeomID>(first->get_geom())), scene->get_ode_actor_space());
    // The reference point stays where it was; the body sits at the centre of mass.
    EXPECT_TRUE(near_vec(actor->get_current_position(), vec3_t(5, 0, 0), 0));
    EXPECT_TRUE(near_vec(body_position(actor), vec3_t(5, 1, 0), 0));
}

// Sets a placement on an actor whose centre of mass is off its reference point and reads it back
// after a step, so the offset has to be added on the way in and taken off again on the way out.
TEST_F(ode_test, a_placement_comes_back_through_a_still_step)
{
    // Without this the step would pull the body down and the position could not come back
    // unchanged.
    scene->set_gravity(vec3_t());
    physics_dynamic_actor_t* actor = body(vec3_t());
    actor->set_mass_box(10, vec3_t(1, 1, 1));
    const placement_t local(vec3_t(0, 1, 0), quat_t());
    shape()->set_box(actor, vec3_t(1, 1, 1), &local);
    quat_t rotation;
    rotation.set(vec3_t(1, 0, 0), 90);
    const vec3_t p(1, 2, 3);
    actor->set_placement(placement_t(p, rotation));
    // New bodies sleep, and a sleeping body is left out of the step, which would then prove
    // nothing about the way back.
    actor->set_sleeping(false);
    // The engine body sits at the reference point plus the turned mass offset, one unit away from
    // p.
    EXPECT_TRUE(near_vec(body_position(actor), p + normal_rotate(vec3_t(0, 1, 0), rotation), 1e-6f));
    run_steps(1);
    EXPECT_TRUE(near_vec(actor->get_current_position(), p, 1e-5f));
    EXPECT_TRUE(near_vec(actor->get_world_placement().position, p, 1e-5f));

    // Turning keeps the reference point.
    quat_t other;
    // The centre of mass has to swing round p for this: if the body turned about its own centre,
    // the reference point would move instead.
    other.set(vec3_t(0, 0, 1), 45);
    actor->set_rotation(other);
    run_steps(1);
    EXPECT_TRUE(near_vec(actor->get_current_position(), p, 1e-5f));
}

// Doubling the mass alone must leave the inertia tensor as the box set-up made it, although a real
// box of twice the mass would have twice the inertia.
TEST_F(ode_test, set_mass_keeps_the_inertia_and_new_bodies_sleep)
{
    physics_dynamic_actor_t* actor = body(vec3_t());
    EXPECT_TRUE(actor->is_sleeping());
    EXPECT_TRUE(actor->get_auto_sleep());
    EXPECT_TRUE(actor->get_gravity_mode());
    actor->set_mass_box(1000, vec3_t(2, 1, 4));
    dMass before, after;
    dBodyGetMass(static_cast<dBodyID>(actor->get_body()), &before);
    actor->set_mass(2000);
    dBodyGetMass(static_cast<dBodyID>(actor->get_body()), &after);
    EXPECT_FLOAT_EQ(actor->get_mass(), 2000);
    // ODE stores the tensor as three rows of four numbers, the fourth being padding, so twelve
    // values cover all of it. They are compared exactly because nothing should have recomputed
    // them.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(after.I[i], before.I[i]);
    actor->set_mass_capsule(50, 2, 0.5f);
    EXPECT_FLOAT_EQ(actor->get_mass(), 50);
    actor->set_mass_sphere(30, 0.5f);
    EXPECT_FLOAT_EQ(actor->get_mass(), 30);
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(ode_test, a_force_at_the_reference_point_acts_off_the_centre_of_mass)
{
    physics_dynamic_actor_t* actor = body(vec3_t());
    actor->set_mass_offset(vec3_t(0, 1, 0));
    // The point is given relative to the reference point, so (0, 0, 0) lies one unit below the
    // centre of mass.
    actor->add_force_at_relative(vec3_t(1, 0, 0), vec3_t(0, 0, 0));
    // r = -1 along y from the centre of mass: torque = r x f = (0, 0, 1).
    EXPECT_TRUE(near_vec(actor->get_torque(), vec3_t(0, 0, 1), 1e-6f));
    // Only the torque is cleared. The force of the first call stays, which is why the total below
    // is 2 and not 1.
    actor->set_torque(vec3_t());
    // The point (0, 1, 0) is the centre of mass itself, so the lever arm is zero and the force
    // adds no torque.
    actor->add_relative_force_at_relative(vec3_t(1, 0, 0), vec3_t(0, 1, 0));
    EXPECT_TRUE(near_vec(actor->get_torque(), vec3_t(), 1e-6f));
    EXPECT_TRUE(near_vec(actor->get_force(), vec3_t(2, 0, 0), 1e-6f));
}

// Reads each setting back from ODE itself rather than from the wrapper, so a value that was stored
// but not passed on would fail here.
TEST_F(ode_test, joint_tuning_reaches_the_engine)
{
    scene->set_gravity(vec3_t());
    physics_dynamic_actor_t* chassis = box_body(vec3_t(0, 1, 0));
    physics_dynamic_actor_t* wheel = body(vec3_t(1, 0.5f, 0));
    wheel->set_mass_sphere(30, 0.5f);
    physics_joint_t* hinge2 = joint();
    hinge2->create_hinge2(chassis, wheel, vec3_t(1, 0.5f, 0), vec3_t(0, 1, 0), vec3_t(1, 0, 0));
    ASSERT_NE(hinge2->get_joint(), nullptr);
    EXPECT_EQ(hinge2->get_type(), PHYSICS_JOINT_HINGE2);
    dJointID j = static_cast<dJointID>(hinge2->get_joint());
    hinge2->set_suspension_erp(0.4f);
    hinge2->set_suspension_cfm(0.01f);
    // The first argument picks the axis, false for the first and true for the second; then come
    // the high and the low stop. Different numbers on the two axes would expose a mix-up.
    hinge2->set_stops(false, 0.5f, -0.5f);
    hinge2->set_stops(true, 0.25f, -0.25f);
    EXPECT_FLOAT_EQ(dJointGetHinge2Param(j, dParamSuspensionERP), 0.4f);
    EXPECT_FLOAT_EQ(dJointGetHinge2Param(j, dParamSuspensionCFM), 0.01f);
    EXPECT_FLOAT_EQ(dJointGetHinge2Param(j, dParamHiStop), 0.5f);
    EXPECT_FLOAT_EQ(dJointGetHinge2Param(j, dParamLoStop), -0.5f);
    EXPECT_FLOAT_EQ(dJointGetHinge2Param(j, dParamHiStop2), 0.25f);
    EXPECT_FLOAT_EQ(dJointGetHinge2Param(j, dParamLoStop2), -0.25f);

    physics_joint_t* motor = joint();
    // The null second body ties the motor to the world. Its three axes each take one component of
    // the velocity, so (1, 2, 3) puts 2 on the second.
    motor->create_lmotor(chassis, nullptr, vec3_t(1, 0, 0), vec3_t(0, 1, 0), vec3_t(0, 0, 1));
    dJointID m = static_cast<dJointID>(motor->get_joint());
    EXPECT_EQ(dJointGetLMotorNumAxes(m), 3);
    EXPECT_FLOAT_EQ(dJointGetLMotorParam(m, dParamFMax), 3.37e38f);
    EXPECT_FLOAT_EQ(dJointGetLMotorParam(m, dParamFMax3), 3.37e38f);
    motor->set_motor_velocity(vec3_t(1, 2, 3));
    EXPECT_FLOAT_EQ(dJointGetLMotorParam(m, dParamVel2), 2);

    // Tuning meant for other kinds changes nothing (and does not stop the program).
    physics_joint_t* slider = joint();
    slider->create_slider(chassis, nullptr, vec3_t(), vec3_t(0, 1, 0));
    physics_joint_t* ball = joint();
    ball->create_ball(wheel, nullptr, vec3_t(1, 0.5f, 0));
    dJointID s = static_cast<dJointID>(slider->get_joint());
    // Read beforehand, so the comparison does not depend on the engine's default for a slider
    // without stops.
    const dReal low_before = dJointGetSliderParam(s, dParamLoStop);
    slider->set_stops(false, 1, -1);
    ball->set_stops(true, 1, -1);
    slider->set_suspension_erp(0.5f);
    slider->set_motor_velocity(vec3_t(1, 1, 1));
    hinge2->set_motor_velocity(vec3_t(1, 1, 1));
    EXPECT_EQ(dJointGetSliderParam(s, dParamLoStop), low_before);
    // A call that does not suit the kind of joint is ignored without a message, so the log is
    // still empty after all of them.
    EXPECT_EQ(log.count(), 0u);
}

// Spins a wheel on a turning chassis for 300 steps and measures how far the joint lets its two
// bodies drift apart.
TEST_F(ode_test, a_wheel_stays_on_its_anchor)
{
    physics_dynamic_actor_t* chassis = box_body(vec3_t(0, 1, 0));
    chassis->set_mass_box(1200, vec3_t(1, 1, 1));
    physics_joint_t* hook = joint();
    // Pins the chassis to the world at its centre: it can turn freely but cannot fall or be pushed
    // away by the wheel.
    hook->create_ball(nullptr, chassis, vec3_t(0, 1, 0));
    physics_dynamic_actor_t* wheel = body(vec3_t(1, 0.5f, 0));
    wheel->set_mass_sphere(30, 0.5f);
    shape()->set_sphere(wheel, 0.5f, nullptr);
    physics_joint_t* axle = joint();
    axle->create_hinge2(chassis, wheel, vec3_t(1, 0.5f, 0), vec3_t(0, 1, 0), vec3_t(1, 0, 0));
    // Equal high and low stops lock the first axis, so the wheel cannot steer and spins only about
    // the second.
    axle->set_stops(false, 0, 0);
    axle->set_suspension_erp(0.8f);
    axle->set_suspension_cfm(0.00001f);
    // Both bodies start asleep and have to be woken, otherwise they would hold still and the gap
    // would stay at zero for the wrong reason.
    chassis->set_sleeping(false);
    wheel->set_sleeping(false);
    chassis->set_angular_velocity(vec3_t(0, 1, 0));
    wheel->set_angular_velocity(vec3_t(20, 0, 0));
    dJointID j = static_cast<dJointID>(axle->get_joint());
    float worst = 0;
    for (int i = 0; i < 300; ++i) {
        run_steps(1);
        dVector3 on_chassis, on_wheel;
        dJointGetHinge2Anchor(j, on_chassis);
        dJointGetHinge2Anchor2(j, on_wheel);
        // ODE works out the first anchor from the chassis and the second from the wheel, so their
        // distance is the joint's error. The largest value is kept, so a gap that opens and closes
        // again still counts.
        worst = std::max(worst, length(ode_to_vec(on_chassis) - ode_to_vec(on_wheel)));
    }
    EXPECT_LT(worst, 0.01f);
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(ode_test, hinge2_joints_the_engine_cannot_make_are_refused)
{
    physics_dynamic_actor_t* chassis = box_body(vec3_t(0, 1, 0));
    physics_dynamic_actor_t* wheel = body(vec3_t(1, 0.5f, 0));
    physics_joint_t* parallel = joint();
    // Both axes are (0, 1, 0), which leaves a hinge2 without a second direction to turn about. The
    // refused joint must look as if it had never been set up.
    parallel->create_hinge2(chassis, wheel, vec3_t(1, 0.5f, 0), vec3_t(0, 1, 0), vec3_t(0, 1, 0));
    EXPECT_EQ(parallel->get_joint(), nullptr);
    EXPECT_EQ(parallel->get_type(), PHYSICS_JOINT_NONE);
    EXPECT_TRUE(log.contains("[phys2](scene) Hinge2 axes must not be parallel!"));
    physics_joint_t* one_body = joint();
    // The other kinds take null for the world, but a hinge2 needs a dynamic body on both sides.
    one_body->create_hinge2(nullptr, wheel, vec3_t(1, 0.5f, 0), vec3_t(0, 1, 0), vec3_t(1, 0, 0));
    EXPECT_EQ(one_body->get_joint(), nullptr);
    EXPECT_TRUE(log.contains("[phys2](scene) Hinge2 joins two dynamic bodies!"));
    physics_joint_t* zero_axis = joint();
    // The axis is the zero vector, which cannot be normalised into a direction.
    zero_axis->create_hinge(chassis, nullptr, vec3_t(), vec3_t());
    EXPECT_EQ(zero_axis->get_joint(), nullptr);
    // Steps once after the refusals, to show that they leave nothing behind in the world that
    // would upset the engine.
    run_steps(1);
}

// A plane with an actor and a plane with a local placement are both refused, and the type of the
// second stays at none as before set-up.
TEST_F(ode_test, planes_are_free_unplaced_and_never_move)
{
    physics_static_actor_t* holder = still(vec3_t());
    const placement_t local(vec3_t(0, 1, 0), quat_t());
    ode_shape_t* on_actor = shape();
    on_actor->set_plane(holder, 0, 1, 0, 0, nullptr);
    ode_shape_t* placed = shape();
    placed->set_plane(nullptr, 0, 1, 0, 0, &local);
    EXPECT_EQ(on_actor->get_geom(), nullptr);
    EXPECT_EQ(placed->get_geom(), nullptr);
    EXPECT_EQ(placed->get_type(), PHYSICS_SHAPE_NONE);
    EXPECT_EQ(errors_with("A plane must be a free shape"), 2u);

    ode_shape_t* plane = ground();
    // Had the plane followed this move, its distance d, the fourth parameter, would read 5 instead
    // of 0.
    plane->set_position(vec3_t(0, 5, 0));
    plane->set_world_placement(placement_t(vec3_t(1, 1, 1), quat_t()));
    dVector4 params;
    dGeomPlaneGetParams(static_cast<dGeomID>(plane->get_geom()), params);
    EXPECT_EQ(params[1], 1.0);
    EXPECT_EQ(params[3], 0.0);
}

// A second set-up, even of another kind, must leave the first geometry or joint untouched, so
// pointers fetched earlier stay valid. One refusal from the shape and one from the joint make the
// two errors.
TEST_F(ode_test, shapes_and_joints_are_set_up_once)
{
    ode_shape_t* ball = shape();
    ball->set_sphere(nullptr, 1, nullptr);
    void* first = ball->get_geom();
    ball->set_box(nullptr, vec3_t(1, 1, 1), nullptr);
    EXPECT_EQ(ball->get_geom(), first);
    EXPECT_EQ(ball->get_type(), PHYSICS_SHAPE_SPHERE);
    physics_dynamic_actor_t* a = body(vec3_t());
    physics_joint_t* hook = joint();
    hook->create_ball(a, nullptr, vec3_t());
    void* engine_joint = hook->get_joint();
    hook->create_hinge(a, nullptr, vec3_t(), vec3_t(0, 1, 0));
    EXPECT_EQ(hook->get_joint(), engine_joint);
    EXPECT_EQ(hook->get_type(), PHYSICS_JOINT_BALL);
    EXPECT_EQ(errors_with("already"), 2u);
}

TEST_F(ode_test, broken_meshes_get_no_geometry_and_good_ones_free_their_copies)
{
    const float vertices[] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Four indices are one triangle and a spare, so the count is refused even though each index is
    // in range.
    const uint32_t four[] = {0, 1, 2, 0};
    // Three vertices allow the indices 0 to 2; the 3 is the first one past the end.
    const uint32_t past_end[] = {0, 1, 3};
    ode_shape_t* a = shape();
    EXPECT_FALSE(a->set_trimesh(nullptr, vertices, 3, four, 4, 0, nullptr));
    ode_shape_t* b = shape();
    EXPECT_FALSE(b->set_trimesh(nullptr, vertices, 3, past_end, 3, 0, nullptr));
    EXPECT_EQ(a->get_geom(), nullptr);
    EXPECT_EQ(b->get_geom(), nullptr);

    const size_t before = mem_sys_usage();
    const uint32_t good[] = {0, 1, 2};
    // Made by the scene directly and deleted further down, so that the memory in use can be
    // measured before, during and after its life.
    ode_shape_t* mesh = static_cast<ode_shape_t*>(scene->create_shape());
    ASSERT_TRUE(mesh->set_trimesh(nullptr, vertices, 3, good, 3, 0, nullptr));
    EXPECT_NE(mesh->get_geom(), nullptr);
    const size_t with_mesh = mem_sys_usage();
    // The arrays take 36 + 12 = 48 bytes. Usage must grow by more than that, because the engine
    // builds mesh data of its own besides the copies.
    EXPECT_GT(with_mesh, before + sizeof vertices + sizeof good);
    delete mesh;
    // The copies and the engine's mesh go; the engine may keep scratch space of its own.
    EXPECT_GE(with_mesh - mem_sys_usage(), sizeof vertices + sizeof good);
    EXPECT_LE(mem_sys_usage(), before + 256);
}

TEST_F(ode_test, values_that_are_not_finite_are_refused_once_per_object)
{
    physics_dynamic_actor_t* actor = box_body(vec3_t(0, 2, 0));
    const vec3_t bad(NAN, 0, 0);
    // Not all of these hold a NaN or an infinity: the rotation of four zeros, the mass of 0 and
    // the radius of -1 are finite but equally unusable, and are refused in the same way.
    const std::function<void(physics_dynamic_actor_t*)> calls[] = {
        [&](physics_dynamic_actor_t* a) { a->add_force(bad); },
        [&](physics_dynamic_actor_t* a) { a->add_relative_force(vec3_t(0, INFINITY, 0)); },
        [&](physics_dynamic_actor_t* a) { a->add_force_at(vec3_t(1, 0, 0), bad); },
        [&](physics_dynamic_actor_t* a) { a->set_torque(bad); },
        [&](physics_dynamic_actor_t* a) { a->add_torque(bad); },
        [&](physics_dynamic_actor_t* a) { a->set_linear_velocity(bad); },
        [&](physics_dynamic_actor_t* a) { a->set_angular_velocity(bad); },
        [&](physics_dynamic_actor_t* a) { a->set_position(bad); },
        [&](physics_dynamic_actor_t* a) { a->set_rotation(quat_t(NAN, 0, 0, 0)); },
        [&](physics_dynamic_actor_t* a) { a->set_rotation(quat_t(0, 0, 0, 0)); },
        [&](physics_dynamic_actor_t* a) { a->set_placement(placement_t(bad, quat_t())); },
        [&](physics_dynamic_actor_t* a) { a->set_mass(NAN); },
        [&](physics_dynamic_actor_t* a) { a->set_mass(0); },
        [&](physics_dynamic_actor_t* a) { a->set_mass_box(10, vec3_t(1, NAN, 1)); },
        [&](physics_dynamic_actor_t* a) { a->set_mass_sphere(10, -1); },
        [&](physics_dynamic_actor_t* a) { a->set_mass_capsule(INFINITY, 1, 1); },
        [&](physics_dynamic_actor_t* a) { a->set_mass_offset(bad); },
    };
    // Seventeen bad calls on one actor may log a single line, so an owner that repeats its mistake
    // each step does not flood the log.
    for (const auto& call : calls) call(actor);
    EXPECT_EQ(errors_with("[phys2](actor) Refused"), 1u);
    // From here on the actor must be just as it was, which shows that a refused call changes
    // nothing, not even in part.
    EXPECT_TRUE(near_vec(body_position(actor), vec3_t(0, 2, 0), 0));
    EXPECT_TRUE(near_vec(actor->get_force(), vec3_t(), 0));
    EXPECT_TRUE(near_vec(actor->get_torque(), vec3_t(), 0));
    EXPECT_TRUE(near_vec(actor->get_linear_velocity(), vec3_t(), 0));
    EXPECT_FLOAT_EQ(actor->get_mass(), 1);

    // A second actor gets its own message, so the limit is counted per object and not for the
    // whole program.
    physics_dynamic_actor_t* other = body(vec3_t());
    other->add_force(bad);
    EXPECT_EQ(errors_with("[phys2](actor) Refused"), 2u);

    ode_shape_t* sphere = shape();
    // Each of the three shapes fails for a different reason: a radius that is NaN, a negative
    // edge, and a local position that is not finite.
    sphere->set_sphere(nullptr, NAN, nullptr);
    ode_shape_t* box = shape();
    box->set_box(actor, vec3_t(1, -1, 1), nullptr);
    const placement_t bad_local(bad, quat_t());
    ode_shape_t* capsule = shape();
    capsule->set_capsule(actor, 1, 1, &bad_local);
    EXPECT_EQ(sphere->get_geom(), nullptr);
    EXPECT_EQ(box->get_geom(), nullptr);
    EXPECT_EQ(capsule->get_geom(), nullptr);
    EXPECT_EQ(errors_with("[phys2](shape) Refused"), 3u);

    physics_joint_t* j = joint();
    j->create_ball(actor, nullptr, bad);
    EXPECT_EQ(j->get_joint(), nullptr);
    EXPECT_EQ(errors_with("[phys2](joint) Refused"), 1u);
    // The bad gravity must not reach the engine: one step with it would turn the velocity and then
    // the position into NaN.
    scene->set_gravity(bad);
    run_steps(2);
    EXPECT_TRUE(physics_is_finite(actor->get_current_position()));
}

// Uses the plain fixture with a server of its own, because the test has to delete the scene itself
// while its objects are still alive.
TEST_F(physics_test, objects_that_outlive_their_scene_are_only_freed)
{
    ode_physics_server_t server;
    physics_scene_t* scene = server.create_scene(1.0f);
    physics_dynamic_actor_t* wheel = scene->create_dynamic_actor();
    physics_dynamic_actor_t* chassis = scene->create_dynamic_actor();
    physics_shape_t* tyre = scene->create_shape();
    const placement_t local(vec3_t(0, 0.5f, 0), quat_t(0.7071f, 0.7071f, 0, 0));
    tyre->set_capsule(wheel, 1, 0.5f, &local);
    const float vertices[] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    const uint32_t indices[] = {0, 1, 2};
    physics_shape_t* road = scene->create_shape();
    road->set_trimesh(nullptr, vertices, 3, indices, 3, 0, nullptr);
    physics_joint_t* axle = scene->create_joint();
    axle->create_hinge2(chassis, wheel, vec3_t(), vec3_t(0, 1, 0), vec3_t(1, 0, 0));
    // Drops whatever the set-up logged, so the final count covers only the scene's deletion and
    // what follows it.
    log.clear();
    delete scene;
    // The counts match what was made above: tyre and road, wheel and chassis, and one axle.
    EXPECT_TRUE(log.contains("[phys] There are 2 unremoved shapes!"));
    EXPECT_TRUE(log.contains("[phys] There are 2 unremoved actors!"));
    EXPECT_TRUE(log.contains("[phys] There are 1 unremoved joints!"));
    // The engine's objects went with the scene, so the wrappers must answer null instead of
    // handing out dangling handles.
    EXPECT_EQ(wheel->get_body(), nullptr);
    EXPECT_EQ(tyre->get_geom(), nullptr);
    EXPECT_EQ(axle->get_joint(), nullptr);
    // Detached objects answer quietly and free only themselves.
    wheel->set_position(vec3_t(1, 1, 1));
    wheel->add_force(vec3_t(1, 0, 0));
    axle->set_stops(false, 1, -1);
    tyre->set_position(vec3_t());
    // The joint goes first, then the shapes, then the actors, because a shape has to be deleted
    // before its actor.
    delete axle;
    delete road;
    delete tyre;
    delete chassis;
    delete wheel;
    // The three messages came from deleting the scene; neither the calls on detached objects nor
    // their destructors may add another.
    EXPECT_EQ(log.count(), 3u);
}

}  // namespace

}  // namespace zelvo
