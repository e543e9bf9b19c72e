// Traffic lights built for real: their models by lane count with traffic flares watching
// the world's clocks, their bodies and shapes, their glow decals, drawing by distance and
// the lights a prefab makes at its locators; over model files written by the model writer,
// the host's graphics pools and a physics scene of the ODE back end.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/management/resource_server_unit.h"
#include "game/model/model_classes.h"
#include "game/model/model_object.h"
#include "game/physics/ode_server.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/render/flares/flares.h"
#include "game/render/packets/packet_classes.h"
#include "game/world/network/node_item.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/prefabs/testing/prefab_desc_writer.h"
#include "game/world/prefabs/tr_light_item.h"
#include "game/world/prefabs/traffic_light_timer.h"
#include "game/render/decals/decal_mesh.h"
#include "game/render/kdop/kdop_tree.h"
#include "platform/os/os_library.h"
#include "tools/modelwrite/model_recipe.h"
#include "zxcore/math/rotation.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/common/common_usystem.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/tests/render_world.h"
#include "zxshared/render/view_stack.h"

namespace zelvo {
namespace {

// The extent of a decal's vertices on the ground: the centre and half sizes along x and z.
struct decal_extent_t {
    vec3_t centre;
    float half_x = 0, half_z = 0;
};

// Takes the smallest and largest value on each axis. A decal without vertices keeps the starting
// extremes and gets half sizes of -1e9, so it cannot pass for a real extent.
decal_extent_t extent_of(const decal_mesh_t& decal)
{
    vec3_t low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (const vec3_t& p : decal.positions) {
        for (unsigned k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], p[k]);
            high[k] = std::max(high[k], p[k]);
        }
    }
    return {(low + high) * 0.5f, (high.x - low.x) * 0.5f, (high.z - low.z) * 0.5f};
}

// The extension of output decides which file's bytes are made: .pmg and .pmd come from a model
// recipe, .pmc from a collision recipe.
std::string recipe_bytes(const std::string& recipe, const char* output)
{
    model_recipe_t parsed;
    std::string bytes, why;
    EXPECT_TRUE(model_recipe_parse(recipe, "light", &parsed, &why)) << why;
    EXPECT_TRUE(model_recipe_bytes(parsed, output, &bytes, &why)) << why;
    return bytes;
}

bool near(const vec3_t& a, const vec3_t& b)
{
    return length(a - b) < 1e-4f;
}

// Builds by hand the parts of a world that a light reads: the two clocks, the list of light types,
// a physics scene and a flat ground for glows. The clocks are never stepped here, so a state word
// changes when a test writes it.
class tr_light : public render_world {
protected:
    void SetUp() override
    {
        render_world::SetUp();
        engine_api_bind(os_library_open_program());
        ASSERT_TRUE(common_create_usystem());
        system = unit_system_t::get_default();
        unit_bank_t& bank = system->get_bank();
        // These classes are registered before the units below are created. An ASSERT in the loop
        // ends SetUp at the first one that fails.
        for (bool (*registration)(unit_bank_t&) :
             {&vek4pp_model_u::register_class, &flare_traffic_u::register_class, &prefab_item_u::register_class,
              &tr_light_item_u::register_class, &kdop_item_u::register_class, &node_item_u::register_class})
            ASSERT_TRUE(registration(bank));
        ASSERT_TRUE(models_register_classes());
        // The three materials written below name this effect, so it is made first.
        effect_u* effect = make_effect("lightfx", 1);
        ASSERT_NE(effect, nullptr);
        write("/model/tl/plain.mat", "material : \"lightfx\" { }");
        write("/material/decal/trlight1.mat", "material : \"lightfx\" { }");
        write("/material/decal/trlight3.mat", "material : \"lightfx\" { }");
        // Three light models, a box each of its own height, with a green lamp locator.
        for (int k = 1; k <= 3; ++k) {
            const std::string name = "l" + std::to_string(k);
            // Model k is a box k high, so the three files differ, while all of them have the
            // locator that the flare below is named after.
            const std::string recipe = "bounds 0 0 0 3\npart main\nlocator tl_green 0 4 0\npiece 0\n  box 1 " +
                                       std::to_string(k) + " 1\nend\nlook default /model/tl/plain.mat\nvariant default\n";
            write("/model/tl/" + name + ".pmg", recipe_bytes(recipe, (name + ".pmg").c_str()));
            write("/model/tl/" + name + ".pmd", recipe_bytes(recipe, (name + ".pmd").c_str()));
        }
        // One collision file serves all three lane counts of both types.
        write("/model/tl/box.pmc", recipe_bytes("materials 0\nset\nbox 0 0 0 3 0  1 0 0 0  1 6 1\n", "box.pmc"));
        // The unit takes the name of the models' locator, "tl_green". That is how each light model
        // comes to have a flare as its hookup.
        auto* green = static_cast<flare_traffic_u*>(unit_system_t::create_unit(system, string("flare_traffic")));
        ASSERT_NE(green, nullptr);
        ASSERT_TRUE(green->set_name(string("tl_green")));
        flare_ = green;

        world = static_cast<base_ctrl_u*>(base_ctrl_u::create_instance(system));
        world->add_ref();
        world->physics_server = new ode_physics_server_t();
        scene = world->physics_server->create_scene(1.0f);
        world->physics_scene = scene;
        // Pairs a pointer to each world field with that clock's phase count and green time, so one
        // loop fills both. The first gets 4 phases with 9 s of green, the second 6 phases with 6
        // s, and both have 2 s of amber.
        for (auto [field, phases, green_time] :
             {std::tuple(&world->timer_a, 4u, 9.0f), std::tuple(&world->timer_b, 6u, 6.0f)}) {
            auto* timer = static_cast<traffic_light_timer_u*>(traffic_light_timer_u::create_instance(system));
            timer->add_ref();
            timer->set_owned(true);
            timer->setup(phases, green_time, 2.0f);
            *field = timer;
        }
        auto* server = static_cast<resource_server_u*>(resource_server_u::create_instance(system));
        server->add_ref();
        server->set_owned(true);
        world->resource_server = server;
        server->tr_lights.data = new tr_light_def_t[2];
        server->tr_lights.count = 2;
        for (int32_t type = 0; type < 2; ++type) {
            for (int k = 0; k < 3; ++k) {
                // Index k holds the model for k + 1 lanes. Both types use the same files, so they
                // differ by the flag set below and not by their shapes.
                server->tr_lights[type].models[k].set(
                    model_desc_obtain(string(("/model/tl/l" + std::to_string(k + 1) + ".pmd").c_str())));
                server->tr_lights[type].collisions[k].set(model_coll_obtain(string("/model/tl/box.pmc")));
            }
        }
        server->tr_lights[1].flag = true;  // type 1 is knocked over by traffic
        ASSERT_TRUE(server->tr_lights[0].models[2].get());
        // A flat ground at y = 0 in cells of 20 m over x and z from -400 to 400.
        constexpr unsigned CELLS = 40;
        // Makes 41 x 41 = 1681 vertices row by row, so the vertex at row r and column c has index
        // r * 41 + c, which fits the 16-bit indices.
        for (unsigned r = 0; r <= CELLS; ++r)
            for (unsigned c = 0; c <= CELLS; ++c) ground_.emplace_back(-400.0f + 20.0f * c, 0.0f, -400.0f + 20.0f * r);
        for (unsigned r = 0; r < CELLS; ++r) {
            for (unsigned c = 0; c < CELLS; ++c) {
                // The index of the cell's corner with the lowest x and z. Cell 0 gives the
                // triangles 0, 41, 1 and 1, 41, 42; going along z before x makes their normals
                // point up.
                const uint16_t k = uint16_t(r * (CELLS + 1) + c);
                for (uint16_t i : {k, uint16_t(k + CELLS + 1), uint16_t(k + 1), uint16_t(k + 1), uint16_t(k + CELLS + 1),
                                   uint16_t(k + CELLS + 2)})
                    ground_indices_.push_back(i);
            }
        }
        ground = new kdop_tree_t();
        // The vertex and index arrays are members of the fixture, so they last longer than the
        // tree, which TearDown deletes.
        ASSERT_TRUE(ground->add_mesh(uint32_t(ground_.size()), ground_.data(), uint32_t(ground_indices_.size()),
                                     ground_indices_.data()));
        ground->rebuild_top();
    }
    void TearDown() override
    {
        // Order matters: a light's state points into the world's clocks and its glow was made over
        // the ground, so lights go before both. Garbage is collected once the units are released
        // and before the unit system itself is destroyed.
        for (tr_light_item_u* light : lights_) unit_base_t::release_owned(light);
        delete ground;
        unit_base_t::release_owned(world);
        unit_base_t::release_owned(flare_);
        unit_system_t::clean_garbage();
        set_current_controller(nullptr);
        common_destroy_usystem();
        render_world::TearDown();
    }
    // Makes a light for one exit of a junction with the given number of exits and lanes. The tree
    // is the ground its glow is laid on and may be left out. The fixture keeps the light and
    // releases it in TearDown.
    tr_light_item_u* build(uint32_t type, uint32_t exit, uint32_t exits, uint32_t lanes,
                           const placement_t& at = placement_t(), kdop_tree_t* tree = nullptr)
    {
        auto* light = static_cast<tr_light_item_u*>(tr_light_item_u::create_instance(system));
        light->add_ref();
        light->set_owned(true);
        light->build(type, at, exit, exits, lanes, tree);
        lights_.push_back(light);
        return light;
    }
    // The state word the light's first traffic flare watches.
    const uint32_t* flare_state(tr_light_item_u* light)
    {
        // Null is also the answer for a flare that watches nothing. A test that expects a light to
        // go dark must therefore first check that the word was not null.
        if (!light->model || light->model->get_hookup_count() == 0) return nullptr;
        // The cast relies on the models having a single locator, whose hookup is the traffic flare
        // made in SetUp.
        return static_cast<flare_traffic_u*>(light->model->get_hookup(0))->get_watched();
    }

    unit_system_t* system = nullptr;
    base_ctrl_u* world = nullptr;
    physics_scene_t* scene = nullptr;
    kdop_tree_t* ground = nullptr;  // the flat ground above

private:
    std::vector<vec3_t> ground_;
    std::vector<uint16_t> ground_indices_;
    std::vector<tr_light_item_u*> lights_;
    unit_base_t* flare_ = nullptr;
};

// With three exits each has its own word in the six-phase clock. The four-exit and six-exit cases
// use the four-phase clock by the parity of the exit, so opposite exits of a crossing share a word
// and exit 5 of 6 gets word 1.
TEST_F(tr_light, lights_show_the_clock_word_of_their_approach)
{
    uint32_t* four = world->timer_a->states;
    uint32_t* six = world->timer_b->states;
    const struct {
        uint32_t exit, exits;
        const uint32_t* state;
    } cases[] = {
        {0, 4, &four[0]}, {2, 4, &four[0]}, {1, 4, &four[1]}, {3, 4, &four[1]},
        {0, 3, &six[0]},  {1, 3, &six[1]},  {2, 3, &six[2]},  {5, 6, &four[1]},
    };
    for (const auto& c : cases) {
        tr_light_item_u* light = build(0, c.exit, c.exits, 1);
        // Compares addresses, not values: the light must point at the clock's own word, or it
        // would miss later changes.
        EXPECT_EQ(light->state, c.state) << c.exit << " of " << c.exits;
        EXPECT_EQ(flare_state(light), c.state) << "the traffic flares watch the same word";
    }
}

TEST_F(tr_light, lane_counts_choose_the_model_and_the_glow_and_bodies_take_their_shapes)
{
    const quat_t turned = quat_t().set_ypr(vec3_t(0, 90, 0));
    // The position is away from the origin and the rotation is a quarter turn, so a glow that
    // ignored either would land in the wrong place.
    const placement_t at(vec3_t(100, 0, 50), turned);
    // Offsets and half sizes are in the light's own axes. Three lanes change the half sizes and
    // the material, while one and two lanes differ in the offset alone.
    const struct {
        uint32_t lanes;
        vec3_t offset, half_extents;
        const char* material;
    } cases[] = {
        {1, vec3_t(7.5f, 0, 0), vec3_t(20, 2, 20), "/material/decal/trlight1.mat"},
        {2, vec3_t(12, 0, 0), vec3_t(20, 2, 20), "/material/decal/trlight1.mat"},
        {3, vec3_t(12, 0, 0), vec3_t(15, 2, 18), "/material/decal/trlight3.mat"},
    };
    const resource_server_u* server = static_cast<const resource_server_u*>(world->resource_server);
    for (const auto& c : cases) {
        tr_light_item_u* light = build(0, 0, 4, c.lanes, at, ground);
        ASSERT_NE(light->model, nullptr);
        // The lane count starts at 1 and the list of models at 0.
        EXPECT_EQ(light->model->get_desc(), server->tr_lights[0].models[c.lanes - 1].get()) << c.lanes;
        ASSERT_NE(light->decal, nullptr);
        // Turned a quarter about y: the box's x runs along the world's z.
        const decal_extent_t extent = extent_of(*light->decal);
        const vec3_t centre = at.position + normal_rotate(c.offset, turned);
        EXPECT_NEAR(extent.centre.x, centre.x, 1e-3f) << c.lanes;
        EXPECT_NEAR(extent.centre.z, centre.z, 1e-3f) << c.lanes;
        // The quarter turn swaps the two half sizes: the 15 by 18 box of three lanes measures 18
        // along the world's x and 15 along its z.
        EXPECT_NEAR(extent.half_x, c.half_extents.z, 1e-3f) << c.lanes;
        EXPECT_NEAR(extent.half_z, c.half_extents.x, 1e-3f) << c.lanes;
        EXPECT_STREQ(light->decal->get_proto()->get_material().get()->item->get_name(), c.material);
        EXPECT_TRUE(near(light->model->get_node().get_relative().position, at.position));
    }

    tr_light_item_u* fixed = build(0, 0, 4, 2);
    // Type 1 has the flag set in SetUp, and that flag is what makes its body dynamic; the other
    // arguments are the same as for the fixed light.
    tr_light_item_u* moving = build(1, 0, 4, 2);
    ASSERT_TRUE(fixed->actor && moving->actor);
    EXPECT_TRUE(fixed->actor->is_static());
    EXPECT_FALSE(moving->actor->is_static());
    for (tr_light_item_u* light : {fixed, moving}) {
        EXPECT_TRUE(near(light->actor->get_mass_offset(), vec3_t(2, 7, 2)));
        ASSERT_EQ(light->shapes.count, 1u);
        EXPECT_EQ(light->shapes[0]->get_material(), TR_LIGHT_SHAPE_MATERIAL);
        EXPECT_EQ(light->shapes[0]->get_surface_index(), TR_LIGHT_SHAPE_SURFACE);
    }
    dMass mass;
    dBodyGetMass(static_cast<dBodyID>(moving->actor->get_body()), &mass);
    EXPECT_NEAR(mass.mass, 200.0, 1e-3);

    capture_log_t log;
    // The list has two types, so 7 is out of range. The item still exists but has neither model
    // nor body, and the reason is logged.
    tr_light_item_u* none = build(7, 0, 4, 1);
    EXPECT_EQ(none->model, nullptr);
    EXPECT_EQ(none->actor, nullptr);
    EXPECT_TRUE(log.contains("traffic light type 7 is not in the world data's list"));
}

TEST_F(tr_light, the_glow_follows_the_state_and_fades_and_a_knocked_light_goes_dark)
{
    // An orthographic view down -z from the origin: x and y within +-10, depth to 1000.
    viewport_t view;
    // The view looks straight down -z, so a light at (0, 0, -d) stays in the middle of the picture
    // and d is its distance from the camera.
    view.rect = rect_t{0, 800, 600, 0};
    view.orthographic = true;
    view.ortho_rect = rect_t{-10, 10, 10, -10};
    view.near_distance = 1;
    view.far_distance = 1000;
    // Pushed for the length of the test and taken off again by the pop at its end.
    gfx_view_push(&view);
    gfx_camera_reset();
    world->lamps_lit = 1;
    // The glow colour of a light that far ahead showing the state (unchanged: not drawn).
    const auto glow_at = [&](float distance, uint32_t state) {
        // Exit 0 of 4 watches word 0 of the four-phase clock, which is why writing that word on
        // the next line sets what this light shows. Each call builds a new light, so no colour
        // carries over from an earlier one.
        tr_light_item_u* light = build(0, 0, 4, 1, placement_t(vec3_t(0, 0, -distance), quat_t()), ground);
        world->timer_a->states[0] = state;
        // A marker that no glow colour equals. If it is still there after render, the glow was
        // skipped, which a colour left from an earlier draw could not tell.
        light->decal->color = 0x12345678u;
        light->render();
        return light->decal->color;
    };
    EXPECT_EQ(glow_at(80.0f, TRAFFIC_LIGHT_GREEN), 0xFF008F00u);
    EXPECT_EQ(glow_at(80.0f, TRAFFIC_LIGHT_AMBER), 0xFF008F8Fu);
    // At 150 m the fade applies: 0x53 is 83 of the full 143, the same value that the colour
    // function gives for that distance.
    EXPECT_EQ(glow_at(150.0f, TRAFFIC_LIGHT_RED), 0xFF000053u);
    EXPECT_EQ(glow_at(210.0f, TRAFFIC_LIGHT_RED), 0x12345678u) << "no glow beyond 200 m";
    world->lamps_lit = 0;
    // At 80 m the glow would have its full colour, so the lamps being off is the one thing that
    // keeps it from being drawn.
    EXPECT_EQ(glow_at(80.0f, TRAFFIC_LIGHT_RED), 0x12345678u) << "no glow with the lamps off";
    world->lamps_lit = 1;

    // A dynamic light that moves goes dark for good.
    tr_light_item_u* moving = build(1, 0, 4, 1, placement_t(vec3_t(0, 0, -50), quat_t()), ground);
    // Makes the null after the knock meaningful, by showing that the flare watched a word before
    // it.
    ASSERT_NE(flare_state(moving), nullptr);
    // Enabling an ODE body wakes it, and render takes an awake body to be a light that was hit.
    // The test can so imitate a collision without stepping the scene.
    dBodyEnable(static_cast<dBodyID>(moving->actor->get_body()));
    moving->decal->color = 0x12345678u;
    moving->render();
    EXPECT_EQ(moving->knocked, 1);
    EXPECT_EQ(flare_state(moving), nullptr) << "the flares watch nothing";
    EXPECT_EQ(moving->decal->color, 0x12345678u) << "and the glow is not drawn";
    gfx_view_pop();
}

TEST_F(tr_light, a_prefab_makes_lights_at_the_locators_of_exits_with_one_to_three_lanes)
{
    // Starts with one lane and one locator for each of the four exits, then gives exits 1 to 3
    // lane counts of 0, 4 and 3. Exit 0 keeps its single lane, so both ends of the allowed range
    // are tested from inside and outside.
    prefab_desc_spec_t spec = prefab_test_junction(4, 1, true);
    spec.exits[1] = prefab_test_exit(spec.exits[1].position, spec.exits[1].direction, 0);
    spec.exits[2] = prefab_test_exit(spec.exits[2].position, spec.exits[2].direction, 4);
    spec.exits[3] = prefab_test_exit(spec.exits[3].position, spec.exits[3].direction, 3);
    write("/prefab/cross.pdd", prefab_desc_write(spec));
    auto* server = static_cast<resource_server_u*>(world->resource_server);
    server->prefabs.data = new prefab_def_t[1];
    server->prefabs.count = 1;
    server->prefabs[0].descriptor.set(prefab_desc_obtain(string("/prefab/cross.pdd")));
    ASSERT_TRUE(server->prefabs[0].descriptor.get());

    auto* prefab = static_cast<prefab_item_u*>(prefab_item_u::create_instance(system));
    prefab->add_ref();
    prefab->set_owned(true);
    auto* node = static_cast<node_item_u*>(node_item_u::create_instance(system));
    node->add_ref();
    node->set_owned(true);
    // Filling slot 0 is enough, since placement takes the prefab's position from that node and
    // skips empty slots.
    prefab->nodes[0].set(node);
    // Placement comes before the lights, which are put at the locators by the prefab's position
    // and orientation.
    prefab->update_placement();
    prefab->make_traffic_lights();
    EXPECT_EQ(prefab->lights.count, 0u) << "without the flag, no lights";

    prefab->item_flags |= PREFAB_FLAG_TRAFFIC_LIGHTS;
    // Each exit's type is four bits, with exit 0 in the lowest: 0x1000 shifted right by 3 * 4
    // gives 1 for exit 3 and leaves 0 for the others.
    prefab->light_types = 0x1000;  // exit 3: the dynamic type
    prefab->make_traffic_lights();
    // Skipped exits leave no gap in the list, so lights[1] belongs to exit 3. That is also why it
    // watches word 1: 3 is odd.
    ASSERT_EQ(prefab->lights.count, 2u) << "exit 1 has no lanes and exit 2 four";
    EXPECT_EQ(prefab->lights[0]->state, &world->timer_a->states[0]);
    EXPECT_TRUE(prefab->lights[0]->actor->is_static());
    EXPECT_EQ(prefab->lights[1]->state, &world->timer_a->states[1]);
    EXPECT_FALSE(prefab->lights[1]->actor->is_static()) << "exit 3's nibble";
    EXPECT_EQ(prefab->lights[1]->model->get_desc(), server->tr_lights[1].models[2].get()) << "three lanes";
    // Locator 3 belongs to exit 3. Its position is in the prefab's own axes, so it is rotated
    // before the prefab's position is added.
    const vec3_t expected = prefab->position + normal_rotate(spec.locators[3].position, prefab->orientation);
    EXPECT_TRUE(near(prefab->lights[1]->model->get_node().get_relative().position, expected));
    EXPECT_EQ(prefab->lights[0]->decal, nullptr) << "no segments around it yet: no ground for a glow";

    // The lights last no longer than the segment: releasing it empties the list, while the prefab
    // itself stays.
    prefab->on_segment_released();
    EXPECT_EQ(prefab->lights.count, 0u);
    // The prefab goes before the node that its slot 0 refers to. Both were made in this test, so
    // TearDown does not know of them.
    unit_base_t::release_owned(prefab);
    unit_base_t::release_owned(node);
}

}  // namespace
}  // namespace zelvo
