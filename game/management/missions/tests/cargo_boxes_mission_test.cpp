// Special cargo: seventeen boxes on the trailer as bodies of a real physics scene, lost at
// their first contact with anything but the boxes, and paid by the box.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/engine_api.h"
#include "game/management/missions/cargo_boxes_mission_ctrl.h"
#include "game/management/missions/tests/cargo_fixture.h"
#include "game/model/model_coll.h"
#include "game/model/model_desc.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "zxcore/geometry/sphere.h"

namespace zelvo {
namespace {

using mission_testing::trailer_actor_u;
using mission_testing::turned;

// Adds loose physics shapes to the cargo fixture, so that a test can call on_box_contact by hand
// with a chosen material instead of waiting for the simulation. A shape made by other() belongs to
// others_, and a test must not delete it.
class special_cargo : public cargo_test {
protected:
    void TearDown() override
    {
        // The shapes come from the scene, which the base TearDown deletes, so they have to go
        // before that call.
        for (physics_shape_t* shape : others_) delete shape;
        others_.clear();
        cargo_test::TearDown();
    }

    cargo_special_mission_ctrl_u* start_special(const placement_t& start = placement_t(vec3_t(10, 0, 20), turned(90)))
    {
        // begin() makes the mission the manager's current one before it starts, which also lets
        // the base TearDown destroy it together with its boxes while the scene still exists.
        cargo_special_mission_ctrl_u* made = begin<cargo_special_mission_ctrl_u>();
        // The quest's own reward is 1.0, far from any sum of boxes, so a reward of 59500 can only
        // have come from counting boxes.
        made->start(make_cargo_quest(1.0f), start, placement_t(vec3_t(0, 0, 0), quat_t()));
        return made;
    }
    // A free shape of the material (a box, or the ground plane y = 0), deleted by the
    // fixture.
    physics_shape_t* other(unsigned material, bool is_ground = false)
    {
        physics_shape_t* shape = scene->create_shape();
        if (is_ground)
            shape->set_plane(nullptr, 0, 1, 0, 0, nullptr);
        else
            shape->set_box(nullptr, vec3_t(1, 1, 1), nullptr);
        shape->set_material(material);
        others_.push_back(shape);
        return shape;
    }

private:
    std::vector<physics_shape_t*> others_;
};

// Works out the seventeen places independently and compares them in list order. The order matters
// to other tests as well: entries 0 to 11 are the two lower rows and 12 to 16 the upper one.
TEST_F(special_cargo, seventeen_boxes_stand_in_three_rows_turned_with_the_trailer_and_pay_59500)
{
    cargo_special_mission_ctrl_u* mission = start_special();
    ASSERT_EQ(mission->loaded_boxes.count, SPECIAL_BOX_COUNT);
    // 17 boxes at 3500 each make 59500.
    EXPECT_EQ(mission->money_reward, 59500.0f);

    // s: the box model's sphere centre height, 0.5 for the fixture's box.
    sphere_t sphere;
    ASSERT_TRUE(model_desc_obtain(string(SPECIAL_BOX_MODEL))->get_geometry()->get_bounding_sphere(0xFFFFFFFF, &sphere));
    const float s = sphere.center.y;
    EXPECT_NEAR(s, 0.5f, 1e-6f);
    const placement_t on = trailer()->placement;
    // Moves x and z along the trailer's own axes but adds the height along the world's y. The
    // trailer is turned only about y here, so the two ways of raising a box agree.
    const auto at = [&](float x, float y, float z) {
        placement_t local = on;
        local.translate_local(vec3_t(x, 0, z));
        return local.position + vec3_t(0, y, 0);
    };
    std::vector<vec3_t> want;
    // With s = 0.5 this row stands at x = -0.25, with z running from -1.5 in steps of 0.55 up to
    // 1.25.
    for (int i = 0; i < 6; ++i) want.push_back(at(-0.5f * s, 1.3f, -3 * s + i * 1.1f * s));
    for (int i = 0; i < 6; ++i) want.push_back(at(0.5f * s, 1.3f, -3 * s + i * 1.1f * s));
    // The upper row has five boxes on the centre line at y = 1.3 + 0.5 = 1.8, with z from -1.25 to
    // 0.95, each lying over the joints of the rows below.
    for (int i = 0; i < 5; ++i) want.push_back(at(0.0f, 1.3f + s, -2.5f * s + i * 1.1f * s));
    for (unsigned i = 0; i < SPECIAL_BOX_COUNT; ++i) {
        SCOPED_TRACE(i);
        const special_box_t* box = mission->loaded_boxes[i];
        ASSERT_NE(box->body, nullptr);
        const placement_t& placed = box->body->get_world_placement();
        EXPECT_NEAR(placed.position.x, want[i].x, 1e-4f);
        EXPECT_NEAR(placed.position.y, want[i].y, 1e-4f);
        EXPECT_NEAR(placed.position.z, want[i].z, 1e-4f);
        // For a turn about y the x and z parts of the quaternion are zero, so w and y describe the
        // whole rotation.
        EXPECT_NEAR(placed.rotation.w, on.rotation.w, 1e-5f);
        EXPECT_NEAR(placed.rotation.y, on.rotation.y, 1e-5f);
        ASSERT_EQ(box->shapes.count, 1u);
        EXPECT_EQ(box->shapes[0]->get_material(), SPECIAL_BOX_MATERIAL);
        EXPECT_EQ(box->shapes[0]->get_surface_index(), SPECIAL_BOX_SURFACE);
        EXPECT_EQ(box->shapes[0]->get_listener(), &mission->contact_listener);
        EXPECT_NEAR(box->body->get_mass(), SPECIAL_BOX_MASS, 1e-4f);
        // A loaded box has to stay awake with automatic sleep off. The next test shows that sleep
        // is allowed again once the box is lost.
        EXPECT_FALSE(box->body->is_sleeping());
        EXPECT_FALSE(box->body->get_auto_sleep());
    }
}

// Drives the contact handler directly, without stepping the scene, so each change in the lists and
// the reward belongs to one known contact.
TEST_F(special_cargo, a_box_is_lost_at_a_contact_with_anything_but_the_boxes_and_the_last_one_fails_with_the_brake)
{
    cargo_special_mission_ctrl_u* mission = start_special();
    special_box_t* first = mission->loaded_boxes[0];
    physics_shape_t* box_shape = first->shapes[0];
    // Another box, a traffic trailer: nothing changes, whichever shape comes first.
    mission->on_box_contact(box_shape, mission->loaded_boxes[1]->shapes[0]);
    // Here the foreign shape is the first argument and the box the second, the reverse of the lost
    // box's contact further down.
    mission->on_box_contact(other(SPECIAL_TRAFFIC_TRAILER_MATERIAL), box_shape);
    EXPECT_EQ(mission->loaded_boxes.count, 17u);
    EXPECT_EQ(mission->money_reward, 59500.0f);

    // Material 2 is neither of the two tolerated ones, so one box is lost and the reward drops by
    // 3500, from 59500 to 56000.
    mission->on_box_contact(other(2), box_shape);
    EXPECT_EQ(mission->loaded_boxes.count, 16u);
    ASSERT_EQ(mission->lost_boxes.count, 1u);
    // The same object moves from one list to the other, so pointers to a box stay valid after its
    // loss.
    EXPECT_EQ(mission->lost_boxes[0], first);
    EXPECT_EQ(mission->money_reward, 56000.0f);
    EXPECT_TRUE(first->body->get_auto_sleep());
    // A lost box touching the ground again counts no further.
    mission->on_box_contact(box_shape, other(2));
    EXPECT_EQ(mission->money_reward, 56000.0f);

    frame();
    EXPECT_FALSE(mission->failed);
    while (mission->loaded_boxes.count > 0) mission->on_box_contact(mission->loaded_boxes[0]->shapes[0], other(2));
    // Each contact takes the front entry out of loaded_boxes, which is what ends the loop. The 16
    // remaining boxes at 3500 use up the last 56000.
    EXPECT_EQ(mission->money_reward, 0.0f);
    // Set by hand so that the false expected below shows the failure clearing it.
    mission->running = true;
    frame();
    EXPECT_TRUE(mission->failed);
    EXPECT_TRUE(truck.brake);
    EXPECT_FALSE(mission->running);
    EXPECT_TRUE(mission->finished);
}

// Lets the simulation report the contacts itself, which also covers the listener set on the
// shapes.
TEST_F(special_cargo, in_the_real_scene_the_boxes_that_fall_onto_the_ground_are_lost_and_those_on_boxes_are_not)
{
    scene->set_gravity(vec3_t(0, -9.81f, 0));
    other(2, true);
    // The trailer's stand-in has no body: the boxes fall from 1.3 m onto the ground, the
    // top row onto the rows below.
    cargo_special_mission_ctrl_u* mission = start_special(placement_t(vec3_t(0, 0, 0), quat_t()));
    // Copied before the first step, because losses take boxes out of loaded_boxes and shift the
    // indexes.
    std::vector<special_box_t*> bottom(mission->loaded_boxes.begin(), mission->loaded_boxes.begin() + 12);
    // 90 steps of 1/30 s are 3 s. The lower boxes' undersides start at 1.3 + 0.25 = 1.55 m and
    // need about 0.56 s to fall, which leaves ample time to settle.
    for (int i = 0; i < 90; ++i) scene->step(1.0f / 30.0f);
    for (special_box_t* box : bottom)
        EXPECT_NE(std::find(mission->lost_boxes.begin(), mission->lost_boxes.end(), box), mission->lost_boxes.end());
    // The upper boxes may slide off and touch the ground, so their number is left open. Only the
    // sum of both lists is fixed.
    EXPECT_EQ(mission->loaded_boxes.count + mission->lost_boxes.count, SPECIAL_BOX_COUNT);
    // A box on the ground has its reference point 0.25 m below the ground; one on a box
    // 0.25 m above it.
    for (special_box_t* box : mission->loaded_boxes) EXPECT_GT(box->body->get_world_placement().position.y, 0.0f);
    EXPECT_EQ(mission->money_reward, float(mission->loaded_boxes.count) * SPECIAL_BOX_REWARD);
}

TEST_F(special_cargo, the_trailers_damage_is_reset_every_frame_and_the_boxes_go_at_the_end)
{
    cargo_special_mission_ctrl_u* mission = start_special();
    // The damage is put back to 0 by the frame, so it neither fails the mission nor lowers the
    // payment checked at the end.
    trailer()->damage = 0.75f;
    frame();
    EXPECT_EQ(trailer()->damage, 0.0f);
    EXPECT_FALSE(mission->failed);

    // Counted before the ground shape is made, hence the + 1 in the comparison after the end.
    const unsigned shapes = scene->get_shape_count();
    physics_shape_t* ground = other(2);
    mission->finish(true, true);
    EXPECT_TRUE(mission->finished);
    EXPECT_EQ(mission->loaded_boxes.count, 0u);
    EXPECT_EQ(mission->lost_boxes.count, 0u);
    // Finishing must remove the seventeen box shapes from the scene as well as empty the lists.
    EXPECT_EQ(scene->get_shape_count(), shapes + 1 - SPECIAL_BOX_COUNT);
    EXPECT_EQ(truck.payments, std::vector<float>{59500.0f});
    // Contacts after the end change nothing.
    physics_shape_t* box = other(SPECIAL_BOX_MATERIAL);
    // The mission's own boxes are gone by now, so a free shape with the box material takes the
    // part of one.
    mission->on_box_contact(box, ground);
    EXPECT_EQ(mission->money_reward, 59500.0f);
}

// The boxes are still listed and paid without a body, so code that walks loaded_boxes must cope
// with a null body and an empty shape list.
TEST_F(special_cargo, a_box_without_collision_data_has_no_body_and_is_never_lost)
{
    // Deleting the file is not enough if the collision is still loaded from earlier use. The two
    // engine calls drop unreferenced collision units, and the assertion after them proves that a
    // new request finds nothing.
    std::filesystem::remove(misc->path() + "/box.pmc");
    engine_api_table._mm_mem_free_unreferenced(-1, &model_coll_u::unit_descriptor);
    engine_api_table._mm_remove_unreferenced(-1, &model_coll_u::unit_descriptor);
    ASSERT_EQ(model_coll_obtain(string(SPECIAL_BOX_COLLISION)), nullptr);
    cargo_special_mission_ctrl_u* mission = start_special();
    ASSERT_EQ(mission->loaded_boxes.count, 17u);
    for (const special_box_t* box : mission->loaded_boxes) {
        EXPECT_EQ(box->body, nullptr);
        EXPECT_EQ(box->shapes.count, 0u);
    }
    // Drawing and updating both have to get past the null bodies.
    mission->render();
    frame();
    EXPECT_FALSE(mission->failed);
    EXPECT_EQ(mission->money_reward, 59500.0f);
}

}  // namespace
}  // namespace zelvo
