// The physics layer over the scripted back end: the step loop, the tables, game space,
// static actors, the sweep test, damping, the failure messages and "phys_info".
#include <gtest/gtest.h>

#include <memory>

#include "game/engine_api.h"
#include "host/mem_sys.h"
#include "physics_test_world.h"
#include "test_backend.h"
#include "zxcore/math/rotation.h"

namespace zelvo {

namespace {

// Runs the layer over a back end that simulates nothing: actors move where a test tells them, ray
// hits are listed by hand, and the server's event list shows the order of calls. The scene has
// scale 1, so world and scene lengths agree.
class layer_test : public physics_test {
protected:
    void SetUp() override
    {
        physics_test::SetUp();
        server = std::make_unique<test_server_t>();
        scene = static_cast<test_scene_t*>(server->create_scene(1.0f));
        // If this fails, the test body is skipped but TearDown still runs, and deleting the null
        // scene does nothing.
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        delete scene;
        server.reset();
        physics_test::TearDown();
    }

    test_actor_t* dynamic_actor(const char* name)
    {
        // The name prefixes the actor's entries in the event list, as in "a.fetch_state", so tests
        // can tell actors apart.
        test_actor_t* actor = static_cast<test_actor_t*>(scene->create_dynamic_actor());
        actor->name = name;
        return actor;
    }

    std::unique_ptr<test_server_t> server;
    test_scene_t* scene = nullptr;
};

// Counts on_step calls into the shared event list.
class owner_t : public physics_actor_listener_t {
public:
    // The list is the server's own, so listener calls and engine calls land in one sequence and
    // their order can be compared.
    explicit owner_t(event_list_t* events) : events_(events) {}
    // The cast holds because this listener is given only to actors made by dynamic_actor, which
    // are test_actor_t.
    void on_step(physics_actor_t* actor) override { events_->push_back(static_cast<test_actor_t*>(actor)->name + ".on_step"); }

private:
    event_list_t* events_;
};

size_t engine_steps(const event_list_t& events) { return std::count(events.begin(), events.end(), "step_engine"); }

TEST_F(layer_test, step_runs_whole_steps_and_interpolates_by_the_rest)
{
    struct step_case_t {
        const char* name;
        float steps;  // dt in step lengths
        size_t engine_steps;
        float t;
    };
    // A step runs while more than one step length is waiting, not when exactly one is. So 3.5 runs
    // three steps and leaves 0.5, while 1.0 runs none and interpolates at 1, the end of the
    // current interval.
    const step_case_t cases[] = {
        {"zero", 0.0f, 0, 0.0f}, {"a third", 1.0f / 3.0f, 0, 1.0f / 3.0f}, {"three and a half", 3.5f, 3, 0.5f},
        {"exactly one", 1.0f, 0, 1.0f}};
    for (const step_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own server and scene, because time left over in a scene would count
        // towards its next call.
        test_server_t own;
        test_scene_t* s = static_cast<test_scene_t*>(own.create_scene(1.0f));
        s->set_step_rate(30);
        test_actor_t* actor = static_cast<test_actor_t*>(s->create_dynamic_actor());
        s->step(c.steps / 30.0f);
        EXPECT_EQ(engine_steps(own.events), c.engine_steps);
        EXPECT_NEAR(actor->last_t, c.t, 1e-4f);
        delete actor;
        delete s;
    }
}

TEST_F(layer_test, each_step_runs_the_engine_then_every_actor_in_list_order)
{
    owner_t owner(&server->events);
    test_actor_t* a = dynamic_actor("a");
    test_actor_t* b = dynamic_actor("b");
    a->set_owner(&owner);
    a->set_sweep(true);
    a->set_damping(true);
    b->set_owner(&owner);
    // Two and a half step lengths run two steps. The half left over only interpolates, which adds
    // no events.
    scene->step(2.5f / 30.0f);
    // Actor a has sweep and damping switched on and b has neither, so b's entries show that both
    // are optional. The listener is called after the sweep has had its chance to move the actor
    // back, and before damping.
    const event_list_t one_step = {"step_engine", "a.fetch_state", "a.sweep_test", "a.on_step", "a.apply_damping",
                                   "b.fetch_state", "b.on_step"};
    // The whole sequence repeats for each step: the engine and all actors finish one step before
    // the next begins.
    event_list_t expected = one_step;
    expected.insert(expected.end(), one_step.begin(), one_step.end());
    EXPECT_EQ(server->events, expected);
    delete b;
    delete a;
}

TEST_F(layer_test, interpolation_moves_between_the_last_two_states)
{
    test_actor_t* actor = dynamic_actor("a");
    actor->set_placement(placement_t(vec3_t(0, 0, 0), quat_t()));
    actor->moves = true;
    actor->next_position = vec3_t(3, 0, 0);
    // One step moves the actor from 0 to 3 and a quarter step is left, so the shown position is 3
    // * 0.25 = 0.75. The current position is the newest state and stays at 3.
    scene->step(1.25f / 30.0f);
    EXPECT_TRUE(near_vec(actor->get_position(), vec3_t(0.75f, 0, 0), 1e-4f));
    EXPECT_TRUE(near_vec(actor->get_current_position(), vec3_t(3, 0, 0), 0));
    delete actor;
}

TEST_F(layer_test, step_rate_answers_the_integer_rate)
{
    scene->set_step_rate(30);
    EXPECT_EQ(scene->get_step_rate(), 30u);
    EXPECT_FLOAT_EQ(scene->get_step(), 1.0f / 30.0f);
    scene->set_step(0.1f);
    EXPECT_EQ(scene->get_step_rate(), 10u);
    // The float nearest to 1/30 is slightly too large, so its reciprocal is just under 30. Cutting
    // off the fraction would answer 29; the rate has to be rounded.
    scene->set_step(1.0f / 30.0f);
    EXPECT_EQ(scene->get_step_rate(), 30u);
    // A rate of 0 and steps that would never end the loop are refused.
    scene->set_step_rate(0);
    scene->set_step(0.0f);
    scene->set_step(-1.0f);
    // NaN compares false with everything, so a plain test for a step of 0 or less would let it
    // through.
    scene->set_step(NAN);
    // One refused rate and three refused steps make four errors, and the step set before them
    // stays in force.
    EXPECT_EQ(errors_with("[phys2](scene) Step"), 4u);
    EXPECT_FLOAT_EQ(scene->get_step(), 1.0f / 30.0f);
}

TEST_F(layer_test, pair_table_is_symmetric_and_rows_clear_both_ways)
{
    scene->set_collision_pair(3, 5, false);
    EXPECT_FALSE(scene->collides(3, 5));
    EXPECT_FALSE(scene->collides(5, 3));
    EXPECT_TRUE(scene->collides(3, 4));
    // Clearing a row clears the matching column too. The pair switched on afterwards opens a
    // single exception in it, again in both directions.
    scene->set_collision_row(9, false);
    scene->set_collision_pair(1, 9, true);
    EXPECT_TRUE(scene->collides(1, 9));
    EXPECT_TRUE(scene->collides(9, 1));
    EXPECT_FALSE(scene->collides(9, 2));
    // Read with 9 as the second number, this checks the column side of the cleared row; the next
    // line checks the pair of 9 with itself.
    EXPECT_FALSE(scene->collides(31, 9));
    EXPECT_FALSE(scene->collides(9, 9));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
}

TEST_F(layer_test, numbers_past_31_are_refused)
{
    physics_shape_t* shape = scene->create_shape();
    const float entry[3] = {1, 2, 3};
    scene->set_collision_pair(32, 1, false);
    // As an unsigned number -1 becomes the largest value there is, so the one upper bound also
    // catches negative numbers.
    scene->set_collision_pair(1, static_cast<unsigned>(-1), false);
    scene->set_collision_row(32, false);
    EXPECT_FALSE(scene->collides(32, 1));
    scene->set_surface(32, entry);
    EXPECT_EQ(scene->get_surface(32), nullptr);
    scene->set_ray_material(40);
    shape->set_material(32);
    shape->set_surface_index(32);
    // One error for each refused call, reads included: two pairs, one row, collides, set_surface,
    // get_surface, the ray material and the shape's two setters make nine.
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 9u);
    EXPECT_TRUE(scene->collides(1, 31));
    // A refused number changes nothing, so the ray material and the shape's two numbers keep their
    // initial 0.
    EXPECT_EQ(scene->get_ray_material(), 0u);
    EXPECT_EQ(shape->get_material(), 0u);
    EXPECT_EQ(shape->get_surface_index(), 0u);
    // The highest number allowed is accepted, which fixes the limit at 31 from both sides.
    scene->set_surface(31, entry);
    EXPECT_FLOAT_EQ(scene->get_surface(31)[1], 2.0f);
    delete shape;
}

// Adds a scene whose units are two world units long and whose origin lies at world (10, 0, 0). A
// point converts as (world - origin) / 2, so (14, 2, 0) becomes (2, 1, 0). Lengths, velocities and
// forces are divided by 2 but not shifted.
class game_space_test : public layer_test {
protected:
    void SetUp() override
    {
        layer_test::SetUp();
        scene2 = static_cast<test_scene_t*>(server->create_scene(2.0f));
        scene2->shift_origin(vec3_t(10, 0, 0));
    }
    void TearDown() override
    {
        // The second scene has to go before the base TearDown destroys the server that lists it.
        delete scene2;
        layer_test::TearDown();
    }
    test_scene_t* scene2 = nullptr;
};

TEST_F(game_space_test, points_and_placements_convert_by_origin_and_scale)
{
    EXPECT_TRUE(near_vec(scene2->to_scene_point(vec3_t(14, 2, 0)), vec3_t(2, 1, 0), 0));
    EXPECT_TRUE(near_vec(scene2->to_world_point(vec3_t(2, 1, 0)), vec3_t(14, 2, 0), 0));
    quat_t rotation;
    rotation.set(vec3_t(0, 1, 0), 30);
    const placement_t scene_placement = scene2->to_scene_placement(placement_t(vec3_t(12, 4, 6), rotation));
    // The tolerance can be 0 because subtracting whole numbers and halving them is exact in
    // floating point. The rotation passes through unchanged, as shift and scale do not turn
    // anything.
    EXPECT_TRUE(near_vec(scene_placement.position, vec3_t(1, 2, 3), 0));
    EXPECT_TRUE(scene_placement.rotation == rotation);
    EXPECT_TRUE(near_vec(scene2->to_world_placement(scene_placement).position, vec3_t(12, 4, 6), 0));

    test_actor_t* actor = static_cast<test_actor_t*>(scene2->create_dynamic_actor());
    actor->set_world_placement(placement_t(vec3_t(12, 4, 6), rotation));
    EXPECT_TRUE(near_vec(actor->get_current_position(), vec3_t(1, 2, 3), 0));
    EXPECT_TRUE(near_vec(actor->get_world_placement().position, vec3_t(12, 4, 6), 0));
    actor->sleeping = true;
    // A velocity is a difference, so the origin plays no part: 4 / 2 = 2, where treating it as a
    // point would give (4 - 10) / 2 = -3. The call also wakes the actor, as the force call below
    // does.
    actor->set_linear_velocity_world(vec3_t(4, 0, 0));
    EXPECT_FALSE(actor->sleeping);
    EXPECT_TRUE(near_vec(actor->linear, vec3_t(2, 0, 0), 0));
    actor->sleeping = true;
    actor->add_relative_force_world(vec3_t(0, 6, 0));
    EXPECT_FALSE(actor->sleeping);
    EXPECT_TRUE(near_vec(actor->force, vec3_t(0, 3, 0), 0));
    delete actor;
}

TEST_F(game_space_test, world_set_ups_halve_sizes_and_local_positions)
{
    const placement_t local(vec3_t(2, 4, 0), quat_t());
    std::unique_ptr<physics_shape_t> sphere(scene2->create_shape());
    sphere->set_sphere_world(nullptr, 4, &local);
    EXPECT_FLOAT_EQ(sphere->get_size()[0], 2);
    // A local position is measured from the actor, so it is halved but not shifted: (2, 4, 0)
    // becomes (1, 2, 0).
    EXPECT_TRUE(near_vec(sphere->get_local_placement().position, vec3_t(1, 2, 0), 0));
    std::unique_ptr<physics_shape_t> capsule(scene2->create_shape());
    // The call takes the length before the radius, while get_size gives the radius first. So 6 and
    // 2 come back as 1 and 3.
    capsule->set_ccylinder_world(nullptr, 6, 2, &local);
    EXPECT_FLOAT_EQ(capsule->get_size()[0], 1);  // radius
    EXPECT_FLOAT_EQ(capsule->get_size()[1], 3);  // length
    EXPECT_TRUE(near_vec(capsule->get_local_placement().position, vec3_t(1, 2, 0), 0));
    std::unique_ptr<physics_shape_t> box(scene2->create_shape());
    box->set_box_world(nullptr, vec3_t(2, 4, 6), nullptr);
    EXPECT_TRUE(near_vec(vec3_t(box->get_size()[0], box->get_size()[1], box->get_size()[2]), vec3_t(1, 2, 3), 0));
    // A null local placement stays absent instead of being turned into an identity placement.
    EXPECT_FALSE(box->has_local_placement());
}

TEST_F(game_space_test, raycast_world_converts_and_orders_its_hits)
{
    physics_shape_t* near_shape = scene2->create_shape();
    physics_shape_t* far_shape = scene2->create_shape();
    physics_ray_hit_t far_hit, near_hit;
    far_hit.position = vec3_t(3, 0, 0);
    far_hit.distance = 1.5f;
    far_hit.shape = far_shape;
    near_hit.position = vec3_t(1, 0, 0);
    near_hit.distance = 0.5f;
    near_hit.shape = near_shape;
    // The far hit is listed first, so the order of the result has to come from sorting.
    scene2->scripted_hits = {far_hit, near_hit};
    physics_hit_array_t hits;
    hits.append(physics_ray_hit_t());  // emptied first
    EXPECT_EQ(scene2->raycast_world(20, vec3_t(10, 0, 0), vec3_t(1, 0, 0), 8, &hits), 2u);
    // The material passed with the ray stays set on the scene after the call.
    EXPECT_EQ(scene2->get_ray_material(), 20u);
    EXPECT_TRUE(near_vec(scene2->last_origin, vec3_t(0, 0, 0), 0));
    // The ray's length shrinks with the scene, 8 / 2 = 4, and its origin at world (10, 0, 0)
    // becomes the scene's zero.
    EXPECT_FLOAT_EQ(scene2->last_length, 4);
    ASSERT_EQ(hits.count, 2u);
    EXPECT_EQ(hits[0].shape, near_shape);
    // The answers go back to world space: 1 * 2 + 10 = 12 for the position, and 0.5 * 2 = 1 for
    // the distance, which has no origin to add.
    EXPECT_TRUE(near_vec(hits[0].position, vec3_t(12, 0, 0), 0));
    EXPECT_FLOAT_EQ(hits[0].distance, 1);
    EXPECT_FLOAT_EQ(hits[1].distance, 3);

    physics_ray_hit_t closest;
    EXPECT_TRUE(scene2->raycast_closest_world(3, vec3_t(10, 0, 0), vec3_t(1, 0, 0), 8, &closest));
    EXPECT_EQ(closest.shape, near_shape);
    EXPECT_TRUE(near_vec(closest.position, vec3_t(12, 0, 0), 0));
    EXPECT_FLOAT_EQ(closest.distance, 1);
    delete far_shape;
    delete near_shape;
}

TEST_F(game_space_test, set_mass_world_knows_spheres_boxes_and_capsules)
{
    struct mass_case_t {
        int kind;
        const char* call;
    };
    // Kinds 3 and 5 set no mass at all, so the recorded call stays empty.
    const mass_case_t cases[] = {
        {1, "sphere 100 2"}, {2, "box 100 2 3 4"}, {4, "capsule 100 3 2"}, {3, ""}, {5, ""}};
    for (const mass_case_t& c : cases) {
        SCOPED_TRACE(c.kind);
        test_actor_t* actor = static_cast<test_actor_t*>(scene2->create_dynamic_actor());
        // The sizes are halved to 2, 3 and 4 while the mass of 100 passes unscaled. A sphere takes
        // the first size alone; a capsule passes the second before the first, hence "3 2".
        actor->set_mass_world(100, c.kind, vec3_t(4, 6, 8));
        EXPECT_EQ(actor->mass_call, c.call);
        delete actor;
    }
}

TEST_F(layer_test, static_actor_places_its_shapes_at_position_plus_offset_unrotated)
{
    physics_static_actor_t* actor = scene->create_static_actor();
    physics_static_actor_t* other = scene->create_static_actor();
    test_shape_t* mine = static_cast<test_shape_t*>(scene->create_shape());
    test_shape_t* theirs = static_cast<test_shape_t*>(scene->create_shape());
    mine->set_box(actor, vec3_t(1, 1, 1), nullptr);
    theirs->set_box(other, vec3_t(1, 1, 1), nullptr);
    // The rotation below would turn this offset from (0, 1, 0) to (-1, 0, 0). The shape is still
    // expected at (5, 1, 0), so the offset is added without turning it.
    actor->set_mass_offset(vec3_t(0, 1, 0));
    quat_t rotation;
    rotation.set(vec3_t(0, 0, 1), 90);
    actor->set_rotation(rotation);
    EXPECT_TRUE(mine->get_cached_placement().rotation == rotation);
    actor->set_position(vec3_t(5, 0, 0));
    EXPECT_TRUE(near_vec(mine->last_position, vec3_t(5, 1, 0), 0));
    // The offset moves the shapes alone; the actor still answers the position it was given.
    EXPECT_TRUE(near_vec(actor->get_position(), vec3_t(5, 0, 0), 0));
    actor->set_placement(placement_t(vec3_t(2, 0, 0), rotation));
    EXPECT_TRUE(near_vec(mine->get_cached_placement().position, vec3_t(2, 1, 0), 0));
    // Moving one static actor must leave the shapes of the others untouched.
    EXPECT_EQ(theirs->moves, 0);
    // A static actor has no body to wake, so it counts as sleeping throughout.
    EXPECT_TRUE(actor->is_sleeping());
    EXPECT_EQ(actor->get_body(), nullptr);
    delete theirs;
    delete mine;
    delete other;
    delete actor;
}

TEST_F(layer_test, sweep_puts_the_actor_back_only_for_other_shapes)
{
    test_actor_t* actor = dynamic_actor("a");
    physics_shape_t* own = scene->create_shape();
    own->set_sphere(actor, 1, nullptr);
    // The wall needs no geometry, since the hits are scripted and the sweep only has to see that
    // the shape belongs to someone else.
    physics_shape_t* wall = scene->create_shape();
    actor->set_sweep(true);
    actor->set_actor_ray_material(20);
    actor->moves = true;
    physics_ray_hit_t own_hit;
    own_hit.distance = 0.2f;
    own_hit.shape = own;
    scene->scripted_hits = {own_hit};
    actor->next_position = vec3_t(1, 0, 0);
    // One step runs and half a step stays behind. That half lets the later call of exactly one
    // step run the engine again.
    scene->step(1.5f / 30.0f);
    // The ray met nothing but the actor's own sphere, so the move to (1, 0, 0) stands.
    EXPECT_TRUE(near_vec(actor->get_current_position(), vec3_t(1, 0, 0), 0));
    EXPECT_EQ(scene->get_ray_material(), 20u);

    physics_ray_hit_t wall_hit;
    wall_hit.distance = 0.5f;
    wall_hit.shape = wall;
    // The own hit is nearer than the wall's. The sweep must pass over it and go on looking, not
    // stop at the closest hit.
    scene->scripted_hits = {own_hit, wall_hit};
    actor->next_position = vec3_t(3, 0, 0);
    scene->step(1.0f / 30.0f);
    // The ray covers the last move, from (1, 0, 0) to (3, 0, 0), so its length is 2.
    EXPECT_TRUE(near_vec(scene->last_origin, vec3_t(1, 0, 0), 0));
    EXPECT_FLOAT_EQ(scene->last_length, 2);
    EXPECT_TRUE(near_vec(actor->get_current_position(), vec3_t(1, 0, 0), 0));
    // Besides going back to the start of the move, the actor gets a velocity against it: here -20
    // along x, ten times the refused move of 2.
    EXPECT_TRUE(near_vec(actor->linear, vec3_t(-20, 0, 0), 0));
    delete wall;
    delete own;
    delete actor;
}

TEST_F(layer_test, damping_scales_both_velocities)
{
    test_actor_t* actor = dynamic_actor("a");
    actor->linear = vec3_t(10, 0, 0);
    actor->angular = vec3_t(0, 2, 0);
    actor->set_damping(true);
    scene->step(1.5f / 30.0f);
    // One step runs, with separate factors: 10 * 0.99 = 9.9 for the linear velocity and 2 * 0.95 =
    // 1.9 for the angular. A second step would already give 9.801.
    EXPECT_TRUE(near_vec(actor->linear, vec3_t(9.9f, 0, 0), 1e-5f));
    EXPECT_TRUE(near_vec(actor->angular, vec3_t(0, 1.9f, 0), 1e-5f));
    delete actor;
}

TEST_F(layer_test, failed_factories_are_logged_and_give_null)
{
    scene->factories_fail = true;
    EXPECT_EQ(scene->create_dynamic_actor(), nullptr);
    EXPECT_EQ(scene->create_shape(), nullptr);
    EXPECT_EQ(scene->create_joint(), nullptr);
    EXPECT_TRUE(log.contains("[phys2](scene) Unable to create dynamic actor!"));
    EXPECT_TRUE(log.contains("[phys2](scene) Unable to create shape!"));
    EXPECT_TRUE(log.contains("[phys2](scene) Unable to create joint!"));
    server->fail = true;
    EXPECT_EQ(server->create_scene(1.0f), nullptr);
    // Still three messages, so a scene that the server fails to create adds none. It is not listed
    // either: the count of 1 is the fixture's own scene.
    EXPECT_EQ(log.count(), 3u);
    EXPECT_EQ(server->get_scene_count(), 1u);
}

TEST_F(layer_test, unlisted_objects_are_reported_when_deleted)
{
    physics_actor_t* actor = scene->create_static_actor();
    physics_shape_t* shape = scene->create_shape();
    physics_joint_t* joint = scene->create_joint();
    // Taking an object off its list does not delete it and logs nothing. The complaint comes from
    // the delete, which tries to take it off again and does not find it.
    scene->remove_actor(actor);
    scene->remove_shape(shape);
    scene->remove_joint(joint);
    EXPECT_EQ(log.count(), 0u);
    delete joint;
    delete shape;
    delete actor;
    EXPECT_TRUE(log.contains("[phys2](scene) Deleting actor that is not in actor list!"));
    EXPECT_TRUE(log.contains("[phys2](scene) Deleting shape that is not in shape list!"));
    EXPECT_TRUE(log.contains("[phys2](scene) Deleting joint that is not in joint list!"));

    physics_scene_t* lost = server->create_scene(1.0f);
    // The same holds one level up, for a scene in its server's list.
    server->remove_scene(lost);
    delete lost;
    EXPECT_TRUE(log.contains("[phys] Can't delete scene that is not in scene list!"));
}

TEST_F(layer_test, a_scene_deleted_first_reports_and_detaches_its_objects)
{
    physics_scene_t* doomed = server->create_scene(1.0f);
    physics_shape_t* a = doomed->create_shape();
    physics_shape_t* b = doomed->create_shape();
    // The scene dies before its shapes. It logs one line with the count, not one line a shape, and
    // clears the shapes' pointers to it so that their later deletes do not reach into freed
    // memory.
    delete doomed;
    ASSERT_EQ(log.count(), 1u);
    EXPECT_EQ(log.entries[0].text, "[phys] There are 2 unremoved shapes!");
    EXPECT_EQ(a->get_scene(), nullptr);
    delete b;
    delete a;
    EXPECT_EQ(log.count(), 1u);

    doomed = server->create_scene(1.0f);
    physics_actor_t* actor = doomed->create_static_actor();
    physics_joint_t* joint = doomed->create_joint();
    physics_shape_t* shape = doomed->create_shape();
    log.clear();
    delete doomed;
    // The leftovers are reported in a fixed order, shapes, actors and then joints, with one line
    // for each kind.
    ASSERT_EQ(log.count(), 3u);
    EXPECT_EQ(log.entries[0].text, "[phys] There are 1 unremoved shapes!");
    EXPECT_EQ(log.entries[1].text, "[phys] There are 1 unremoved actors!");
    EXPECT_EQ(log.entries[2].text, "[phys] There are 1 unremoved joints!");
    delete shape;
    delete joint;
    delete actor;
    // The objects were detached when the scene went, so deleting them now adds no "not in list"
    // messages.
    EXPECT_EQ(log.count(), 3u);
}

TEST_F(layer_test, a_server_deleted_first_reports_and_its_scene_forgets_it)
{
    auto own = std::make_unique<test_server_t>();
    physics_scene_t* orphan = own->create_scene(1.0f);
    own.reset();
    EXPECT_TRUE(log.contains("[phys] Remove all scenes first"));
    // The orphan must hold no pointer to the dead server, because its own delete would otherwise
    // try to leave that server's list.
    EXPECT_EQ(orphan->get_server(), nullptr);
    delete orphan;
    EXPECT_EQ(log.count(), 1u);
}

TEST_F(layer_test, phys_info_reports_the_current_server)
{
    cmd_record_t* command = cmd_get(string("phys_info"));
    ASSERT_NE(command, nullptr);
    physics_actor_t* still = scene->create_static_actor();
    // A static actor counts as sleeping and this one starts awake, so of two actors one is dynamic
    // and one is not sleeping.
    test_actor_t* awake = dynamic_actor("a");
    physics_shape_t* shape = scene->create_shape();
    EXPECT_EQ(command->handler(nullptr), CMD_DONE);
    const char* lines[] = {"Physics server info :",      "Scenes count 1",          "Physics scene info :",
                           "Actors count 2 .",           "Actors dynamic count 1 .", "Actors not sleeping count 1 .",
                           "Shapes count 1 .",           "Shapes enabled count 1 ."};
    // Checked fatally, because the loop indexes the log by the expected lines.
    ASSERT_EQ(log.count(), std::size(lines));
    for (size_t i = 0; i < std::size(lines); ++i) EXPECT_EQ(log.entries[i].text, lines[i]);
    delete shape;
    delete awake;
    delete still;
}

// Uses the bare base fixture, since layer_test's SetUp would already have made a server.
TEST_F(physics_test, phys_info_without_a_server_says_nothing)
{
    EXPECT_EQ(physics_server_t::get_current(), nullptr);
    // The handler is called directly: the command is registered only while a server lives, which
    // the block below shows.
    EXPECT_EQ(physics_cmd_info(nullptr), CMD_DONE);
    EXPECT_EQ(log.count(), 0u);
    {
        test_server_t server;
        EXPECT_EQ(physics_server_t::get_current(), &server);
        EXPECT_NE(cmd_get(string("phys_info")), nullptr);
    }
    EXPECT_EQ(cmd_get(string("phys_info")), nullptr);
    EXPECT_EQ(physics_server_t::get_current(), nullptr);
}

TEST_F(layer_test, mesh_copies_come_from_the_host_and_go_with_the_shape)
{
    const float vertices[] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
    const uint32_t indices[] = {0, 1, 2, 2, 1, 3};
    const size_t before = mem_sys_usage();
    physics_shape_t* shape = scene->create_shape();
    ASSERT_TRUE(shape->set_trimesh(nullptr, vertices, 4, indices, 6, 0, nullptr));
    // The copies take at least 12 floats and 6 indices, 48 + 24 = 72 bytes. The check is a lower
    // bound because the shape may need memory of its own.
    EXPECT_GE(mem_sys_usage(), before + sizeof vertices + sizeof indices);
    // The shape must own a copy, so the caller may free or change its arrays after the call.
    EXPECT_NE(shape->get_mesh_vertices(), vertices);
    EXPECT_EQ(shape->get_mesh_indices()[5], 3u);
    EXPECT_EQ(shape->get_type(), PHYSICS_SHAPE_MESH);
    delete shape;
    EXPECT_EQ(mem_sys_usage(), before);
}

TEST_F(layer_test, meshes_with_broken_indices_are_refused)
{
    const float vertices[] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
    // Triangles take three indices each, so four leave one over.
    const uint32_t four[] = {0, 1, 2, 3};
    // Four vertices are numbered 0 to 3, so 4 is the first index past the end.
    const uint32_t past_end[] = {0, 1, 4};
    struct mesh_case_t {
        const char* name;
        const uint32_t* indices;
        unsigned count;
    };
    const mesh_case_t cases[] = {{"four indices", four, 4}, {"index equal to the vertex count", past_end, 3}};
    const size_t before = mem_sys_usage();
    for (const mesh_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        std::unique_ptr<physics_shape_t> shape(scene->create_shape());
        EXPECT_FALSE(shape->set_trimesh(nullptr, vertices, 4, c.indices, c.count, 0, nullptr));
        // A refused mesh leaves the shape as it was when created, with no type and no vertices.
        EXPECT_EQ(shape->get_type(), PHYSICS_SHAPE_NONE);
        EXPECT_EQ(shape->get_mesh_vertices(), nullptr);
        EXPECT_EQ(errors_with("Refused a mesh"), 1u);
    }
    // Both shapes are gone by now, so equal usage shows that a refusal leaves no half-made copy
    // behind.
    EXPECT_EQ(mem_sys_usage(), before);
}

}  // namespace

}  // namespace zelvo
