// A model's collision primitives become shapes of a real ODE scene: on a body, free under a
// placement, an empty set, and a primitive whose size is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/model/model_coll.h"
#include "game/physics/ode_scene.h"
#include "game/physics/ode_server.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_shape.h"
#include "game/render/collision/collision_shapes.h"
#include "game/tests/game_world.h"
#include "tools/modelwrite/model_recipe.h"
#include "zxcore/testing/capture_log.h"

namespace zelvo {
namespace {

// Five primitives, one of each kind, on the materials 3 to 7 and the user words 11 to 15.
const char* const five_primitives =
    "materials 3 4 5 6 7\n"
    "set\n"
    "box 0 11 1 2 3  0.7071068 0.7071068 0 0  2 4 6\n"
    "sphere 1 12 4 5 6 0.5\n"
    "cylinder 2 13 0 1 0  0.7071068 0 0.7071068 0  0.5 2\n"
    "plane 3 14 0 1 0 -1\n"
    "mesh 4 15\n"
    "positions 0 0 0  1 0 0  0 0 1  1 0 1\n"
    "indices 0 1 2  2 1 3\n"
    "end\n";

// Gives each test a scene made by a real ODE server, a folder mounted at /coll for written models,
// and an array that owns the shapes made. A test that wants a body sets the body member, and
// TearDown deletes whatever is there.
class collision : public game_world {
protected:
    void SetUp() override
    {
        game_world::SetUp();
        folder_ = new mounted_folder_t("/coll");
        server_ = new ode_physics_server_t();
        scene = server_->create_scene(1.0f);
        // A fatal failure here skips the test body but not TearDown, so TearDown has to cope with
        // members that are still null.
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        // The sink only appends pointers, so the fixture owns the shapes. They go first because
        // they belong to the body and the scene; then come the body, the scene and last the server
        // that made the scene.
        for (unsigned i = 0; i < shapes.get_count(); ++i) delete shapes[i];
        shapes.clear();
        // Null in the tests that make only free shapes; deleting null does nothing.
        delete body;
        delete scene;
        delete server_;
        run_to_the_end();
        delete folder_;
        game_world::TearDown();
    }

    // The collision of the recipe, written by the model writer and loaded.
    model_coll_u* write(const std::string& name, const std::string& recipe_text)
    {
        model_recipe_t recipe;
        std::string bytes, failure;
        // EXPECT, because gtest's ASSERT macros need a function that returns void. After a failure
        // the code still runs on to the load, so each test checks the pointer it gets.
        EXPECT_TRUE(model_recipe_parse(recipe_text, name, &recipe, &failure)) << failure;
        EXPECT_TRUE(model_recipe_bytes(recipe, name + ".pmc", &bytes, &failure)) << failure;
        folder_->write(name + ".pmc", bytes);
        return model_coll_obtain(string(("/coll/" + name + ".pmc").c_str()));
    }

    physics_scene_t* scene = nullptr;
    physics_dynamic_actor_t* body = nullptr;
    physics_shape_array_t shapes;

private:
    mounted_folder_t* folder_ = nullptr;
    ode_physics_server_t* server_ = nullptr;
};

// The tolerance leaves room for turns written with seven digits, such as 0.7071068, and for the
// float arithmetic done on them.
void expect_near(const vec3_t& got, const vec3_t& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// Compares component by component, so q and -q, which are the same rotation, count as different.
void expect_near(const quat_t& got, const quat_t& want)
{
    EXPECT_NEAR(got.w, want.w, 1e-4f);
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST_F(collision, five_primitives_on_a_body_keep_their_placements_surfaces_and_user_words)
{
    model_coll_u* coll = write("five", five_primitives);
    ASSERT_NE(coll, nullptr);
    body = scene->create_dynamic_actor();
    // Starts capturing before the shapes are made, so that an error logged for one of the
    // primitives is seen below.
    capture_log_t log;
    ASSERT_TRUE(phys_create_collision_shapes(coll, 0, 0, scene, body, &shapes));
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);
    ASSERT_EQ(shapes.get_count(), 5u);
    const physics_shape_type_t types[5] = {PHYSICS_SHAPE_BOX, PHYSICS_SHAPE_SPHERE, PHYSICS_SHAPE_CAPSULE,
                                           PHYSICS_SHAPE_PLANE, PHYSICS_SHAPE_MESH};
    // The first number of each primitive is an index into the materials line, not the surface
    // itself: primitive i names entry i, which holds 3 + i. The sphere has entry 1 and so surface
    // 4, with user word 12.
    for (unsigned i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shapes[i]->get_type(), types[i]);
        EXPECT_EQ(shapes[i]->get_surface_index(), 3 + i);
        EXPECT_EQ(shapes[i]->get_user_word(), 11 + i);
        EXPECT_NE(shapes[i]->get_geom(), nullptr) << "the engine has its geometry";
    }
    EXPECT_EQ(shapes[0]->get_actor(), body);
    expect_near(shapes[0]->get_local_placement().position, vec3_t(1, 2, 3));
    expect_near(shapes[0]->get_local_placement().rotation, quat_t(0.7071068f, 0.7071068f, 0, 0));
    // On a body the size arrives as the recipe gives it, 2 4 6, with no scale applied.
    EXPECT_EQ(shapes[0]->get_size()[2], 6.0f);
    expect_near(shapes[1]->get_local_placement().position, vec3_t(4, 5, 6));
    EXPECT_EQ(shapes[1]->get_size()[0], 0.5f);
    expect_near(shapes[2]->get_local_placement().rotation, quat_t(0.7071068f, 0, 0.7071068f, 0));
    EXPECT_EQ(shapes[2]->get_size()[0], 0.5f) << "radius";
    EXPECT_EQ(shapes[2]->get_size()[1], 2.0f) << "length";
    // A body was passed for all five primitives, yet the plane must not be attached to it.
    EXPECT_EQ(shapes[3]->get_actor(), nullptr) << "planes are free shapes";
    EXPECT_EQ(shapes[3]->get_size()[3], -1.0f);
    EXPECT_EQ(shapes[4]->get_actor(), body);
    ASSERT_EQ(shapes[4]->get_mesh_index_count(), 6u);
    // The recipe's 16-bit indices come back as 32-bit ones, in the same order and number.
    const std::vector<uint32_t> indices(shapes[4]->get_mesh_indices(), shapes[4]->get_mesh_indices() + 6);
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
}

TEST_F(collision, free_shapes_take_the_sinks_placement_applied_to_their_own_and_its_scale)
{
    model_coll_u* coll = write("five", five_primitives);
    ASSERT_NE(coll, nullptr);
    // The sink is made by hand because phys_create_collision_shapes has no parameters for a
    // placement or a scale.
    collision_shape_sink_t sink(scene, nullptr, &shapes);
    const quat_t quarter_turn_y(0.7071068f, 0, 0.7071068f, 0);  // x goes to -z, z to x
    sink.set_placement(placement_t(vec3_t(10, 0, 0), quarter_turn_y));
    sink.set_scale(2);
    ASSERT_TRUE(coll->enumerate(&sink, 0, 0));
    ASSERT_EQ(shapes.get_count(), 5u);
    for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(shapes[i]->get_actor(), nullptr);

    // The box's (1, 2, 3) is scaled to (2, 4, 6), turned to (6, 4, -2) and moved by 10 along x,
    // giving (16, 4, -2). Scaling after the move would give x = 26 instead.
    expect_near(shapes[0]->get_cached_placement().position, vec3_t(16, 4, -2));
    expect_near(shapes[0]->get_cached_placement().rotation, quarter_turn_y * quat_t(0.7071068f, 0.7071068f, 0, 0));
    // A free shape holds its world placement only; there is no body for a local one to be relative
    // to.
    EXPECT_FALSE(shapes[0]->has_local_placement());
    // Sizes take the scale of 2 as well: the box's 2 and 6 become 4 and 12, and below the sphere's
    // radius 0.5 becomes 1 and the cylinder's length 2 becomes 4.
    EXPECT_EQ(shapes[0]->get_size()[0], 4.0f);
    EXPECT_EQ(shapes[0]->get_size()[2], 12.0f);
    // The same steps for the sphere: (4, 5, 6) becomes (8, 10, 12), then (12, 10, -8), then (22,
    // 10, -8).
    expect_near(shapes[1]->get_cached_placement().position, vec3_t(22, 10, -8));
    expect_near(shapes[1]->get_cached_placement().rotation, quarter_turn_y);  // a sphere keeps the sink's rotation
    EXPECT_EQ(shapes[1]->get_size()[0], 1.0f);
    EXPECT_EQ(shapes[2]->get_size()[1], 4.0f);
    // A mesh primitive has no placement of its own, so it stands exactly where the sink does.
    expect_near(shapes[4]->get_cached_placement().position, vec3_t(10, 0, 0));
    expect_near(shapes[4]->get_cached_placement().rotation, quarter_turn_y);
    // Element 3 is the x of the second vertex, (1, 0, 0). It stays 1, not 2, although the sink's
    // scale is 2.
    EXPECT_EQ(shapes[4]->get_mesh_vertices()[3], 1.0f) << "the vertices as the file holds them";
}

TEST_F(collision, an_empty_set_makes_nothing_and_a_refused_size_leaves_the_rest)
{
    model_coll_u* empty = write("empty", "materials 1\nset\n");
    ASSERT_NE(empty, nullptr);
    // True, because with no primitive to report nothing can be refused; the answer does not say
    // that shapes were made.
    EXPECT_TRUE(phys_create_collision_shapes(empty, 0, 0, scene, nullptr, &shapes));
    EXPECT_EQ(shapes.get_count(), 0u);
    EXPECT_EQ(scene->get_shape_count(), 0u);

    // Good and refused primitives alternate: a whole box, a sphere of radius 0, a cylinder of
    // length 0 and a box with one side 0. A length of 0 is allowed, since only a negative or
    // non-finite one is refused.
    model_coll_u* flat = write("flat",
                               "materials 1\nset\n"
                               "box 0 1 0 0 0  1 0 0 0  1 1 1\n"
                               "sphere 0 2 0 0 0 0\n"
                               "cylinder 0 3 0 0 0  1 0 0 0  0.5 0\n"
                               "box 0 4 0 0 0  1 0 0 0  1 0 1\n");
    ASSERT_NE(flat, nullptr);
    capture_log_t log;
    // One refusal makes the whole answer false, but the enumeration goes on: the cylinder after
    // the refused sphere is still made. A caller that gets false may therefore hold shapes it has
    // to delete.
    EXPECT_FALSE(phys_create_collision_shapes(flat, 0, 0, scene, nullptr, &shapes));
    ASSERT_EQ(shapes.get_count(), 2u) << "the box and the cylinder of length 0";
    // The user words tell which primitives survived: 1 is the first box, 3 the cylinder.
    EXPECT_EQ(shapes[0]->get_user_word(), 1u);
    EXPECT_EQ(shapes[1]->get_user_word(), 3u);
    EXPECT_EQ(scene->get_shape_count(), 2u) << "no shape is left behind for the refused ones";
    EXPECT_TRUE(log.contains("[phys] A collision sphere of radius 0 is refused.", message_t::TYPE_ERROR));
    EXPECT_TRUE(log.contains("[phys] A collision box of size 1 x 0 x 1 is refused.", message_t::TYPE_ERROR));
}

}  // namespace
}  // namespace zelvo
