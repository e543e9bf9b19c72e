// Wrecks: the contact that marks a vehicle, the offence of the player's truck, the wreck
// made at the next update, its wheels at the next AI step, their roll, and a wreck's
// removal.
#include <ode/ode.h>

#include <cmath>
#include <memory>

#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_shape.h"
#include "game/traffic/tests/traffic_world.h"
#include "zxcore/math/rotation.h"
#include "zxcore/runtime/random.h"

namespace zelvo {
namespace {

class traffic_wrecks : public traffic_spawn_world {
protected:
    void SetUp() override
    {
        traffic_spawn_world::SetUp();
        road = add_chain(1, 3, 200.0f);
        for (road_item_u* r : road) ai->add_road_item(r);
    }
    // The boxes of shape_of() are deleted before the base class takes its world down, because they
    // were created by that world's scene.
    void TearDown() override
    {
        for (physics_shape_t* shape : others_) delete shape;
        others_.clear();
        traffic_spawn_world::TearDown();
    }
    // A car set up by the spawner at t on lane 1 of the middle item, at the speed.
    traffic_vehicle_t* car(float t, float speed = 15.0f)
    {
        const uint32_t index = ai->spawn_vehicle(false);
        traffic_vehicle_t* v = ai->vehicle_at(index);
        // A spawn that gives no vehicle comes back as null, so each test asserts its cars before
        // using them.
        if (!v) return nullptr;
        ai->insert_vehicle(v, road[1], 1, t);
        // Speed and target are equal, so the car neither gains nor loses speed before the test
        // acts on it.
        v->speed = v->target_speed = speed;
        ai->place_on_item(v, t);
        // All three placements agree. The driving code measures from the interpolated one, which
        // would otherwise still hold the value from before the car was moved here.
        v->previous = v->interpolated = v->current;
        // The physics body has to follow by hand: a wreck rolls on from the body's placement, not
        // from the record's.
        v->body->set_world_placement(v->current);
        return v;
    }
    // A free box shape of the material, held until the test ends.
    physics_shape_t* shape_of(unsigned material)
    {
        physics_shape_t* shape = scene->create_shape();
        shape->set_box_world(nullptr, vec3_t(1, 1, 1), nullptr);
        shape->set_material(material);
        others_.push_back(shape);
        return shape;
    }

    std::vector<road_item_u*> road;

private:
    std::vector<physics_shape_t*> others_;
};

TEST_F(traffic_wrecks, the_players_truck_earns_one_offence_and_the_wreck_comes_at_the_next_update)
{
    // A wreck keeps the car's speed up to 10 m/s: a car at 25 rolls on at 10, one at 5 keeps its
    // 5.
    const struct {
        float speed;
        float rolls_at;
    } cases[] = {{25.0f, 10.0f}, {5.0f, 5.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        host->offences.clear();
        traffic_vehicle_t* ahead = car(0.8f);
        traffic_vehicle_t* v = car(0.5f, c.speed);
        traffic_vehicle_t* behind = car(0.2f);
        ASSERT_TRUE(ahead && v && behind);
        physics_shape_t* truck = shape_of(TRAFFIC_PLAYER_MATERIAL);

        // Several contact points of one crash: one offence; the record only marked.
        for (int i = 0; i < 3; ++i) ai->on_contact(truck, v->shapes[0]);
        // The contact itself only sets is_crashed and reports the offence. The wreck flag and the
        // queue links stay as they were until the update.
        ASSERT_EQ(host->offences.size(), 1u);
        EXPECT_EQ(host->offences[0], std::make_pair(TRAFFIC_OFFENCE_KIND, 20.0f));
        EXPECT_TRUE(v->is_crashed);
        EXPECT_EQ(v->wreck, 0u);
        EXPECT_TRUE(v->is_queued());

        // One millisecond is enough for the update to turn the mark into a wreck, yet make_wheels
        // is still set afterwards because no AI step has used it.
        ai->update(0.001f, traffic_frame_t());
        EXPECT_EQ(v->wreck, 1u);
        EXPECT_FALSE(v->is_queued());
        // The gap closes at once: the car in front now links to the one that was two places behind
        // it.
        EXPECT_EQ(ahead->behind, behind->pool_index);
        EXPECT_EQ(v->item.get(), road[1]) << "its item and lane stay";
        EXPECT_EQ(v->lane, 1);
        EXPECT_EQ(v->shapes[0]->get_material(), TRAFFIC_WRECK_MATERIAL);
        EXPECT_TRUE(v->make_wheels);
        // The list is how other vehicles still find a wreck that has left its queue, and a second
        // entry would have them look at it twice.
        EXPECT_EQ(std::count(ai->listed.begin(), ai->listed.end(), v->pool_index), 1);
        // Both indicators together make the left and right lights blink at the same time.
        EXPECT_EQ(v->indicator_first, 1u);
        EXPECT_EQ(v->indicator_second, 1u);
        EXPECT_TRUE(v->body->get_gravity_mode());
        const vec3_t velocity = v->body->get_linear_velocity();
        EXPECT_NEAR(length(velocity), c.rolls_at, 1e-3f);
        EXPECT_GT(dot(velocity, v->tangent), 0.0f);

        // Its shapes no longer carry the traffic's material: no second offence.
        ai->on_contact(truck, v->shapes[0]);
        ai->on_contact(v->shapes[0], truck);
        EXPECT_EQ(host->offences.size(), 1u);
        // Each case spawns three cars, so the pool and the list must be empty again before the
        // next one starts.
        ai->flag_all_for_removal();
        ai->remove_flagged_vehicles();
        EXPECT_EQ(ai->active_count, 0u);
        EXPECT_TRUE(ai->listed.empty());
    }
}

TEST_F(traffic_wrecks, the_second_shape_decides_which_vehicle_a_contact_wrecks)
{
    traffic_vehicle_t* a = car(0.7f);
    traffic_vehicle_t* b = car(0.3f);
    ASSERT_TRUE(a && b);
    // When both shapes belong to traffic, the second one's vehicle is marked, so swapping a and b
    // swaps the result. When only one does, its vehicle is marked from either position.
    const struct {
        const char* name;
        physics_shape_t* first;
        physics_shape_t* second;
        traffic_vehicle_t* marked;
    } cases[] = {
        {"a then b", a->shapes[0], b->shapes[0], b},
        {"b then a", b->shapes[0], a->shapes[0], a},
        {"a sign and a", shape_of(13), a->shapes[0], a},
        {"b and a police car", b->shapes[0], shape_of(2), b},
        {"no traffic shape", shape_of(2), shape_of(13), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A contact sets the mark and does not clear it, so a mark left from the previous case
        // would hide a wrong result.
        a->is_crashed = b->is_crashed = false;
        ai->on_contact(c.first, c.second);
        EXPECT_EQ(a->is_crashed, c.marked == a);
        EXPECT_EQ(b->is_crashed, c.marked == b);
    }
    // None of these shapes has the player's material, so cars hitting each other or a sign cost
    // the player nothing.
    EXPECT_TRUE(host->offences.empty());
}

TEST_F(traffic_wrecks, the_wheels_come_at_the_next_ai_step_and_the_wreck_slows)
{
    traffic_vehicle_t* v = car(0.5f, 20.0f);
    ASSERT_NE(v, nullptr);
    // The camera beside it: a wreck more than 200 m away would go.
    host->camera = v->current.position;
    // Wrecking the car directly skips the contact and the update, which leaves the wheels as the
    // only thing still to be made.
    ai->make_wreck(v);
    ASSERT_EQ(v->wheel_bodies[0], nullptr);
    // Velocity and placement are read before the step, which slows the body and sets the wheels
    // from where it stood.
    const vec3_t before = v->body->get_linear_velocity();
    const placement_t at = v->body->get_world_placement();
    ai->ai_step();
    EXPECT_FALSE(v->make_wheels);
    for (unsigned i = 0; i < TRAFFIC_WRECK_WHEELS; ++i) {
        SCOPED_TRACE(i);
        physics_dynamic_actor_t* wheel = v->wheel_bodies[i];
        ASSERT_NE(wheel, nullptr);
        EXPECT_NEAR(wheel->get_mass(), TRAFFIC_WHEEL_MASS, 1e-4f);
        EXPECT_EQ(wheel->get_owner(), &ai->wheel_listener);
        // A wheel starts 0.1 m below its position on the model, with that offset turned by the
        // body's rotation.
        const vec3_t expected = at.position + normal_rotate(v->wheel_positions[i] - vec3_t(0, 0.1f, 0), at.rotation);
        EXPECT_LT(length(wheel->get_world_placement().position - expected), 1e-3f);
        ASSERT_NE(v->wheel_shapes[i], nullptr);
        EXPECT_EQ(v->wheel_shapes[i]->get_material(), TRAFFIC_WHEEL_MATERIAL);
        EXPECT_EQ(v->wheel_shapes[i]->get_type(), PHYSICS_SHAPE_SPHERE);
        EXPECT_NEAR(v->wheel_shapes[i]->get_size()[0], 0.4f, 1e-5f);
        ASSERT_NE(v->wheel_joints[i], nullptr);
        EXPECT_EQ(v->wheel_joints[i]->get_type(), PHYSICS_JOINT_HINGE2);
        auto* joint = static_cast<dJointID>(v->wheel_joints[i]->get_joint());
        EXPECT_NEAR(dJointGetHinge2Param(joint, dParamSuspensionCFM), TRAFFIC_WHEEL_CFM, 1e-6);
        EXPECT_NEAR(dJointGetHinge2Param(joint, dParamSuspensionERP), TRAFFIC_WHEEL_ERP, 1e-6);
        // The wheel starts at the speed the body has after slowing. The car at 20 m/s became a
        // wreck at 10, so both now move at 9.9 and the joint has no difference to pull out.
        EXPECT_LT(length(wheel->get_linear_velocity() - before * 0.99f), 1e-3f);
    }
    // Every AI step leaves the body 0.99 of its velocity and brings the world in around it.
    EXPECT_LT(length(v->body->get_linear_velocity() - before * 0.99f), 1e-3f);
    ASSERT_FALSE(host->queries.empty());
    EXPECT_LT(length(host->queries.back() - at.position), 1e-3f);

    // A wheel rolls along its axle only: the callback stops its spin and pushes back
    // against sliding, at most 0.5 m/s sideways and 0.25 m/s along.
    physics_dynamic_actor_t* wheel = v->wheel_bodies[0];
    // Each part is limited by itself and pushed back with its sign turned: sideways 1 is cut to
    // 0.5 while 0.1 along passes whole, then 0.2 passes while 3 is cut to 0.25.
    const struct {
        vec3_t velocity, force;
    } cases[] = {
        {vec3_t(1, 0, 0.1f), vec3_t(-0.5f, 0, -0.1f)},
        {vec3_t(-0.2f, 0, -3), vec3_t(0.2f, 0, 0.25f)},
    };
    // This turns a speed into a force: acting for one physics step, it takes 0.15 of that speed
    // off a mass of TRAFFIC_BODY_MASS.
    const float k = TRAFFIC_BODY_MASS * 0.15f * float(scene->get_step_rate());
    for (const auto& c : cases) {
        // Without rotation the wheel's own axes are those of the world, so the expected forces can
        // be written as plain x and z values.
        wheel->set_rotation(quat_t());
        wheel->set_linear_velocity(c.velocity);
        wheel->set_angular_velocity(vec3_t(3, 2, 1));
        // The force is cleared first, so what is read back comes from the callback alone.
        wheel->set_force(vec3_t(0, 0, 0));
        ai->wreck_wheel_step(wheel);
        EXPECT_EQ(wheel->get_angular_velocity(), vec3_t(0, 0, 0));
        EXPECT_LT(length(wheel->get_force() - c.force * k), 1e-2f);
    }
}

TEST_F(traffic_wrecks, a_wreck_rolls_out_on_the_ground_and_slows_down)
{
    physics_shape_t* ground = scene->create_shape();
    ground->set_plane(nullptr, 0, 1, 0, 0, nullptr);
    ground->set_material(13);
    traffic_vehicle_t* v = car(0.5f, 10.0f);
    ASSERT_NE(v, nullptr);
    host->camera = v->current.position;
    ai->make_wreck(v);
    const vec3_t start = v->body->get_world_placement().position;
    // Every round has one AI step and therefore one slowing by 0.99, whatever the ground adds to
    // it.
    for (int step = 0; step < 60; ++step) {
        ai->ai_step();
        run_physics(1);
    }
    const vec3_t at = v->body->get_world_placement().position;
    const vec3_t velocity = v->body->get_linear_velocity();
    ASSERT_TRUE(physics_is_finite(at));
    EXPECT_GT(at.y, -0.5f) << "on its wheels, not through the ground";
    EXPECT_GT(dot(at - start, v->tangent), 3.0f) << "it rolled on";
    // After 60 slowings at most 10 × 0.99^60, about 5.47 m/s, may be left, plus 0.1 of tolerance.
    // The vertical part is left out, as the suspension may still be bouncing.
    EXPECT_LT(length(vec3_t(velocity.x, 0, velocity.z)), 10.0f * std::pow(0.99f, 60.0f) + 0.1f);
    EXPECT_TRUE(v->wreck) << "still near the camera";
    ai->remove_vehicle(v->pool_index);
    delete ground;
}

TEST_F(traffic_wrecks, a_wreck_still_in_its_queue_is_taken_out_before_its_record_goes)
{
    traffic_vehicle_t* ahead = car(0.8f);
    traffic_vehicle_t* v = car(0.5f);
    traffic_vehicle_t* behind = car(0.2f);
    ASSERT_TRUE(ahead && v && behind);
    // Marked a wreck without leaving the queue.
    v->wreck = 1;
    ai->remove_vehicle(v->pool_index);
    // Both neighbours must be joined again and the count fall from 3 to 2, or they would keep the
    // index of a record that is free for reuse.
    EXPECT_EQ(ahead->behind, behind->pool_index);
    EXPECT_EQ(behind->ahead, ahead->pool_index);
    EXPECT_EQ(ai->find_road_queue(1)->vehicle_count, 2u);
}

}  // namespace
}  // namespace zelvo
