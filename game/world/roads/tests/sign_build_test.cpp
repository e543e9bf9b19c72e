// Building a sign: its model object with hook-ups, its actor and shapes, its placement on
// the curve and its ground decal; building again, releasing, destroying, and the faults.
#include <ode/ode.h>

#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/world/roads/sign_overlay.h"
#include "game/render/kdop/kdop_tree.h"
#include "game/world/roads/tests/sign_world.h"
#include "zxcore/testing/memory_file.h"
#include "zxshared/render/r_proto.h"

namespace zelvo {
namespace {

using sign_testing::flare_blink_u;
using sign_testing::flare_lamp_u;

// Adds nothing to sign_world; it gives these tests their suite name.
class sign_build : public sign_world {};

// Compares each coordinate by itself, so a failure names the axis. EXPECT lets the caller carry on
// with its other checks.
void expect_near(const vec3_t& got, const vec3_t& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// Position 0.5 puts the sign at x = 50. The decal's centre lies 2 m further along the road
// whichever way the sign faces, but its 1 m step across turns with the sign: an offset of 2 gives
// z = 2 - 1 = 1, and -2 gives -2 + 1 = -1. An offset of 0 is treated like the left, so the sign
// faces -x and the decal lies at z = 1.
TEST_F(sign_build, the_side_turns_the_sign_and_the_decal_moves_towards_the_road)
{
    const struct {
        float side_offset;
        vec3_t facing;  // the rotated forward axis
        vec3_t decal_centre;
    } cases[] = {
        {2.0f, vec3_t(1, 0, 0), vec3_t(52, 0.5f, 1)},
        {0.0f, vec3_t(-1, 0, 0), vec3_t(52, 0.5f, 1)},
        {-2.0f, vec3_t(-1, 0, 0), vec3_t(52, 0.5f, -1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side_offset);
        sign_item_u* sign = new_sign(SIGN_LAMPS);
        sign->position = 0.5f;
        sign->side_offset = c.side_offset;
        sign->height = 0.5f;
        build_on_straight_edge(sign, tree);
        ASSERT_NE(sign->model, nullptr);
        ASSERT_NE(sign->actor, nullptr);
        const placement_t at = sign->model->get_node().get_relative();
        expect_near(at.position, vec3_t(50, 0.5f, c.side_offset));
        expect_near(at.rotation.get_cartes(), c.facing);
        expect_near(sign->get_world_placement().position, at.position);
        // The box of half extents (3, 2, 1) faces along x: 2 m along the road, 6 m across,
        // cut onto the flat ground.
        ASSERT_NE(sign->decal, nullptr);
        vec3_t lo, hi;
        decal_bounds(*sign->decal, &lo, &hi);
        // For the first case the bounds are x from 51 to 53 and z from -2 to 4. Both heights are 0
        // because the decal takes the ground's height, so the 0.5 in decal_centre is not compared.
        expect_near(lo, vec3_t(c.decal_centre.x - 1, 0, c.decal_centre.z - 3));
        expect_near(hi, vec3_t(c.decal_centre.x + 1, 0, c.decal_centre.z + 3));
        EXPECT_NE(sign->decal->get_proto()->material, nullptr) << "the decal material";
    }
}

TEST_F(sign_build, shapes_give_the_centre_of_mass_and_a_dynamic_sign_its_mass)
{
    // Taken before either sign is built, so the last check can tell whether shapes used on the way
    // were left in the scene.
    const unsigned shapes_before = scene->get_shape_count();
    sign_item_u* fixed = new_sign(SIGN_LAMPS);
    build_on_straight_edge(fixed, tree);
    ASSERT_NE(fixed->actor, nullptr);
    EXPECT_TRUE(fixed->actor->is_static());
    // The same offset is expected of the static and the dynamic sign, so it comes from the shapes
    // and does not depend on the actor having a mass.
    expect_near(fixed->actor->get_mass_offset(), vec3_t(0, 1.8f, -0.5f));
    ASSERT_EQ(fixed->shapes.count, 1u);

    sign_item_u* moving = new_sign(SIGN_DYNAMIC);
    build_on_straight_edge(moving, tree);
    ASSERT_NE(moving->actor, nullptr);
    EXPECT_FALSE(moving->actor->is_static());
    expect_near(moving->actor->get_mass_offset(), vec3_t(0, 1.8f, -0.5f));
    ASSERT_EQ(moving->shapes.count, 1u);
    dMass mass;
    dBodyGetMass(static_cast<dBodyID>(moving->actor->get_body()), &mass);
    EXPECT_NEAR(mass.mass, 200.0, 1e-3);
    EXPECT_NEAR(mass.I[0], 200.0 / 12 * (3 * 3 + 4 * 4), 1e-2) << "a box of (4, 3, 4)";
    // ODE keeps the inertia as rows of four values, so I[0] is the xx entry and I[5] the yy entry.
    // For 200 kg and a box of (4, 3, 4) they are 200 / 12 * 25, about 416.7, and 200 / 12 * 32,
    // about 533.3.
    EXPECT_NEAR(mass.I[5], 200.0 / 12 * (4 * 4 + 4 * 4), 1e-2);

    for (sign_item_u* sign : {fixed, moving}) {
        for (physics_shape_t* shape : sign->shapes) {
            EXPECT_EQ(shape->get_actor(), sign->actor);
            EXPECT_EQ(shape->get_material(), SIGN_SHAPE_MATERIAL);
            EXPECT_EQ(shape->get_surface_index(), SIGN_SHAPE_SURFACE);
        }
    }
    // One shape for each of the two signs and nothing more.
    EXPECT_EQ(scene->get_shape_count(), shapes_before + 2) << "the probe shapes are gone";
}

TEST_F(sign_build, the_state_map_hands_the_lamps_byte_and_the_sign_to_the_hookups)
{
    sign_item_u* sign = new_sign(SIGN_LAMPS);
    build_on_straight_edge(sign, tree);
    flare_lamp_u* lamp = hookup_of<flare_lamp_u>(sign);
    flare_blink_u* blink = hookup_of<flare_blink_u>(sign);
    ASSERT_TRUE(lamp && blink);
    // The lamp holds the address of the world's own byte, so it sees the lamps change without the
    // sign being built again. The blinking flare gets the sign itself as its state.
    EXPECT_EQ(lamp->state, &world->lamps_lit);
    EXPECT_EQ(blink->state, sign);
    EXPECT_NE(sign->model->get_packets(), nullptr) << "the object's own packet array";
    EXPECT_EQ(sign->has_lamps, 1);

    sign_item_u* boards = new_sign(SIGN_BOARDS_MODEL);
    // The unit must exist under this name before find_unit() looks it up for the board.
    named("city.alpha");
    boards->board_cities_1[0].set(unit_system_t::find_unit(string("city.alpha")));
    // The arrow goes in from bit 2 up, which leaves the two lowest bits zero.
    boards->board_bits = SIGN_ARROW_RIGHT << 2;
    build_on_straight_edge(boards, tree);
    EXPECT_EQ(boards->has_lamps, 0);
    ASSERT_EQ(boards->model->get_hookup_count(), 2u);
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The cast is unchecked and relies on both of this model's hook-ups being sign overlays.
        auto* overlay = static_cast<sign_overlay_u*>(boards->model->get_hookup(i));
        EXPECT_NE(overlay->get_object(), nullptr) << "the overlay found its sign";
    }
}

TEST_F(sign_build, a_decal_needs_a_tree_and_a_decal_material)
{
    // The second and third cases each take away one of the two things a decal needs.
    const struct {
        const char* what;
        uint32_t model;
        bool with_tree;
        bool decal;
    } cases[] = {
        {"tree and material", SIGN_LAMPS, true, true},
        {"no tree", SIGN_LAMPS, false, false},
        {"no decal material", SIGN_BOARDS_MODEL, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sign_item_u* sign = new_sign(c.model);
        build_on_straight_edge(sign, c.with_tree ? tree : nullptr);
        EXPECT_EQ(sign->decal != nullptr, c.decal);
    }
    // A tree with no ground beneath the box gives no decal.
    kdop_tree_t bare;
    // The tree is given and the model has a decal material, so the missing ground is what leaves
    // the decal null.
    sign_item_u* sign = new_sign(SIGN_LAMPS);
    build_on_straight_edge(sign, &bare);
    EXPECT_EQ(sign->decal, nullptr);
}

TEST_F(sign_build, building_again_replaces_model_actor_shapes_and_decal)
{
    sign_item_u* sign = new_sign(SIGN_DYNAMIC);
    build_on_straight_edge(sign, tree);
    // These counts already include the first sign's shape and actor. After another sign and a
    // rebuild they may grow by one, for the other sign; a rebuild that failed to give back the old
    // ones would make it two.
    const unsigned shapes = scene->get_shape_count();
    const unsigned actors = scene->get_actor_count();
    // The old addresses are kept as plain pointers to compare with the new ones. The rebuild frees
    // what they point to, so they must not be followed afterwards.
    const void* model = sign->model;
    const void* actor = sign->actor;
    const void* shape = sign->shapes[0];
    const void* decal = sign->decal;
    sign_item_u* other = new_sign(SIGN_DYNAMIC);
    build_on_straight_edge(other, tree);  // takes the memory of nothing freed yet
    build_on_straight_edge(sign, tree);
    EXPECT_NE(sign->model, model);
    EXPECT_NE(sign->actor, actor);
    EXPECT_NE(sign->shapes[0], shape);
    EXPECT_NE(sign->decal, decal);
    EXPECT_EQ(sign->shapes.count, 1u);
    EXPECT_EQ(scene->get_shape_count(), shapes + 1) << "one more for the other sign";
    EXPECT_EQ(scene->get_actor_count(), actors + 1);
}

TEST_F(sign_build, a_model_index_past_the_list_builds_nothing_and_saves_as_read)
{
    // SIGN_RECORD_COUNT is the first index past the list; the message expected below shows it as
    // 5.
    sign_item_u* sign = new_sign(SIGN_RECORD_COUNT);
    sign->board_bits = 0x21;
    const unsigned shapes = scene->get_shape_count();
    const unsigned actors = scene->get_actor_count();
    build_on_straight_edge(sign, tree);
    // The second build meets the same bad index and must stay silent, so the log still holds one
    // message.
    build_on_straight_edge(sign, tree);
    EXPECT_EQ(sign->model, nullptr);
    EXPECT_EQ(sign->actor, nullptr);
    EXPECT_EQ(sign->decal, nullptr);
    EXPECT_EQ(sign->shapes.count, 0u);
    EXPECT_EQ(scene->get_shape_count(), shapes);
    EXPECT_EQ(scene->get_actor_count(), actors);
    ASSERT_EQ(messages(log).size(), 1u) << "reported once";
    EXPECT_NE(messages(log)[0].find("sign model 5 "), std::string::npos) << messages(log)[0];
    // Drawing a sign that has no model must be harmless and queue nothing.
    sign->render();
    EXPECT_TRUE(queued().empty());

    memory_file_t file;
    ASSERT_TRUE(sign->save(&file));
    // Saving leaves the position at the end of the data, so it goes back to the start for the
    // read.
    file.position = 0;
    // Starts with model 0, so the index checked below can only have come from the file. The bad
    // index is kept as it was, and a map saved again does not lose it.
    sign_item_u* read = new_sign(0);
    ASSERT_TRUE(read->load(&file));
    EXPECT_EQ(read->model_index, SIGN_RECORD_COUNT);
    EXPECT_EQ(read->board_bits, 0x21u);
}

TEST_F(sign_build, a_collision_without_shapes_leaves_the_actor_bare)
{
    sign_item_u* sign = new_sign(SIGN_NO_SHAPES);
    const unsigned shapes = scene->get_shape_count();
    build_on_straight_edge(sign, tree);
    ASSERT_NE(sign->actor, nullptr);
    EXPECT_EQ(sign->shapes.count, 0u);
    // With no shapes to take a centre of mass from, the offset stays zero; the actor and the model
    // are still made.
    expect_near(sign->actor->get_mass_offset(), vec3_t(0, 0, 0));
    EXPECT_EQ(scene->get_shape_count(), shapes);
    EXPECT_NE(sign->model, nullptr);
}

TEST_F(sign_build, release_keeps_boards_and_decal_and_destroy_drops_everything)
{
    unit_t* r1 = named("road.r1");
    // Counted before the sign exists, so the scene must return to exactly these numbers once its
    // parts are dropped.
    const unsigned shapes = scene->get_shape_count();
    const unsigned actors = scene->get_actor_count();
    sign_item_u* sign = new_sign(SIGN_DYNAMIC);
    sign->board_roads[2].set(r1);
    build_on_straight_edge(sign, tree);
    ASSERT_NE(sign->decal, nullptr);
    sign->release();
    EXPECT_EQ(sign->actor, nullptr);
    EXPECT_EQ(sign->model, nullptr);
    EXPECT_EQ(sign->shapes.count, 0u);
    EXPECT_NE(sign->decal, nullptr);
    EXPECT_EQ(sign->board_roads[2].get(), r1);
    EXPECT_EQ(scene->get_shape_count(), shapes);
    // Without its model and actor the sign's world placement falls back to the origin, though its
    // position on the road was not changed.
    expect_near(sign->get_world_placement().position, vec3_t(0, 0, 0));

    // A released sign can be built again. Doing so gives destroy() a model, an actor, a shape and
    // a decal to drop, where after release() alone just the decal would be left.
    build_on_straight_edge(sign, tree);
    EXPECT_EQ(scene->get_shape_count(), shapes + 1);
    sign->destroy();
    EXPECT_EQ(sign->actor, nullptr);
    EXPECT_EQ(sign->model, nullptr);
    EXPECT_EQ(sign->decal, nullptr);
    // The board's link goes as well, unlike after release(), which left it pointing at the road
    // unit.
    EXPECT_EQ(sign->board_roads[2].get_raw(), nullptr);
    EXPECT_EQ(scene->get_shape_count(), shapes);
    EXPECT_EQ(scene->get_actor_count(), actors);
}

}  // namespace
}  // namespace zelvo
