// The buildings segment: completing building models, bending the row along the curve,
// one proto per material, the collision mesh and the day and night looks.
#include <string>
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/model/model_template.h"
#include "game/physics/physics_shape.h"
#include "game/world/buildings/building_model.h"
#include "game/world/buildings/buildings_segment.h"
#include "game/world/buildings/tests/buildings_world.h"
#include "game/world/network/node_item.h"
#include "game/world/segments/segment.h"
#include "zxshared/effect/effect.h"
#include "zxshared/render/material.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {
namespace {

// An absolute tolerance in metres. Floats near 20 lie about 0.000002 apart, so it leaves room for
// the rounding of several steps along the curve.
constexpr float EPS = 1e-4f;

// Compares each axis by itself, so a failure names the one that is off. It is reported at these
// lines and not at the caller's, so a call inside a loop needs a SCOPED_TRACE.
void expect_near(const vec3_t& got, const vec3_t& want)
{
    EXPECT_NEAR(got.x, want.x, EPS);
    EXPECT_NEAR(got.y, want.y, EPS);
    EXPECT_NEAR(got.z, want.z, EPS);
}

// Reads the effect under the item's lock and returns the pointer after the lock has ended, so
// callers only compare it. Null comes back when the lock yields no data.
effect_u* effect_of(material_u* material)
{
    c_item_lock_t lock(material ? material->item : nullptr);
    const auto* data = static_cast<const material_t*>(lock.get_data());
    return data ? data->effect : nullptr;
}

class buildings_segment : public buildings_world {
protected:
    // A row of the one model of scheme 0 from a to b, its segment built.
    buildings_item_u* built_row(const building_shape_t& shape, const vec3_t& a, const vec3_t& b)
    {
        set_model_count(1);
        set_schemes({{0}});
        set_building(0, shape);
        buildings_item_u* item = row(a, b, 0);
        item->build_segments(false);
        // Only a non-fatal check is possible here, as googletest's ASSERT macros need a function
        // that returns void. Callers must assert the segment themselves before they read from it.
        EXPECT_NE(item->segment, nullptr);
        return item;
    }
};

TEST_F(buildings_segment, completing_a_model_measures_factors_and_lengths_once)
{
    building_shape_t segmented;
    segmented.segmented = true;
    building_shape_t near_one;
    near_one.length = 9.995f;
    near_one.nominal = 10;
    building_shape_t without_coll;
    without_coll.missing = {"coll"};
    building_shape_t nudged;
    nudged.nudge = 0.005f;
    // A factor is a vertex's distance along the model divided by the nominal length. A 10 m model
    // with nominal 12 gives 10 / 12 at its far end; 9.995 / 10 = 0.9995 becomes 1; 0.005 / 10 =
    // 0.0005 becomes 0. With nominal 0.005 the factor is 10 / 0.005 = 2000, yet the length ends as
    // 10, so the division comes before the replacement. A depth of 0 is filled from the coll part,
    // and stays 0 without one.
    const struct {
        const char* name;
        building_shape_t shape;
        float nominal, def_depth;
        float length, centre, depth;
        float end_factor;     // of the vertices at the far end of the first piece
        float nudged_factor;  // of vertex 1
    } cases[] = {
        {"from the model", building_shape_t{}, 0, 0, 10, 0, 4, 1, 0},
        {"nominal kept", building_shape_t{}, 12, 3, 12, 0, 3, 10.0f / 12, 0},
        {"near 1 is 1", near_one, 10, 0, 10, 0, 4, 1, 0},
        {"below 0.001 is 0", nudged, 0, 0, 10, 0, 4, 1, 0},
        {"a nominal length below 0.01 divides, then gives way to the extent", building_shape_t{}, 0.005f, 0, 10, 0, 4,
         2000, 0},
        {"no coll keeps the depth", without_coll, 0, 0, 10, 0, 0, 1, 0},
        {"segmented per part", segmented, 0, 0, 10, 5, 4, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        building_shape_t shape = c.shape;
        // The nominal length and depth of the table overwrite those of the shape, so a case must
        // state them there even if its shape already does.
        shape.nominal = c.nominal;
        shape.def_depth = c.def_depth;
        set_model_count(1);
        set_building(0, shape);
        building_model_t& model = record(0);
        ASSERT_TRUE(complete_building_model(&model));
        EXPECT_FLOAT_EQ(model.real1, c.length);
        EXPECT_FLOAT_EQ(model.centre_length, c.centre);
        EXPECT_FLOAT_EQ(model.real2, c.depth);
        // Completing leaves the finished template in cache_unit, and the factors are looked up per
        // piece of that template.
        const auto* made = static_cast<model_template_u*>(model.cache_unit);
        ASSERT_NE(made, nullptr);
        for (uint32_t piece = 0; piece < made->get_piece_count(); ++piece) {
            const float* factors = building_model_factors(model, piece);
            ASSERT_NE(factors, nullptr);
            EXPECT_EQ(factors[0], 0.0f);
            EXPECT_EQ(factors[1], c.nudged_factor);
            // The tolerance grows with the value, because floats near 2000 lie about 0.0001 apart:
            // it allows 0.002 there and 0.000001 for a factor of 1.
            EXPECT_NEAR(factors[3], c.end_factor, c.end_factor * 1e-6f) << piece;
        }
        // One past the last piece must give null and not the factors of some other piece.
        EXPECT_EQ(building_model_factors(model, made->get_piece_count()), nullptr);
        EXPECT_EQ(building_model_template(&model), made) << "completed once";
    }
}

TEST_F(buildings_segment, one_building_on_a_straight_edge_stands_between_its_cross_sections)
{
    building_shape_t shape;
    // As long as the edge, so a single building fills the row and its corners fall exactly on the
    // edge's ends.
    shape.length = 20;
    buildings_item_u* item = built_row(shape, vec3_t(0, 0, 0), vec3_t(20, 0, 0));
    ASSERT_NE(item->segment, nullptr);
    ASSERT_EQ(item->buildings.count, 1u);
    const segment_t& segment = *item->segment;
    // The centre is (10, 0, 0) while the first vertex below is at (0, 0, 0): vertex positions are
    // not stored relative to the centre.
    expect_near(segment.centre, vec3_t(10, 0, 0));
    // The base piece comes first: its corners at x 0 and 4 (towards -right = -z), z 0 and 20.
    const segment_vertex_t* v = segment.vertex_data[0];
    expect_near(v[0].position, vec3_t(0, 0, 0));
    expect_near(v[1].position, vec3_t(0, 0, -4));
    // The 2 m of height belong to the model, whose base is higher at its far end; the edge itself
    // is level.
    expect_near(v[2].position, vec3_t(20, 2, 0));
    expect_near(v[3].position, vec3_t(20, 2, -4));
    expect_near(v[0].normal, vec3_t(0, 0, -1));
    EXPECT_EQ(v[0].colour, 0xFF1E140Au);
    EXPECT_EQ(v[3].u, 1.0f);
    EXPECT_EQ(v[3].v, 1.0f);
    const node_item_u* start = item->get_node(BUILDINGS_START_CORNER);
    const node_item_u* end = item->get_node(BUILDINGS_END_CORNER);
    // Building the segment has moved the corner nodes to the back of the row: 4 m of depth from
    // each end of the edge, at the edge's height.
    expect_near(start->position, vec3_t(0, 0, -4));
    expect_near(end->position, vec3_t(20, 0, -4));
    expect_near(start->direction, vec3_t(0, 0, 1));

    // Goes through get_node again because start points to a const node. The flag takes effect only
    // when refresh builds the segment anew and sets the direction.
    item->get_node(BUILDINGS_START_CORNER)->node_flags |= NODE_FLAG_START;
    item->set_node(BUILDINGS_END_CORNER, nullptr);
    item->refresh();
    expect_near(start->direction, vec3_t(0, 0, -1));  // its bit 0 turns it to -right
    EXPECT_NE(item->segment, nullptr) << "an empty corner slot is passed over";
}

TEST_F(buildings_segment, on_a_slope_ordinary_buildings_stay_level_segmented_ones_and_collision_follow)
{
    // The edge climbs 4 m and the model's far end is 2 m high by itself. A level building keeps 2,
    // a segmented one reaches 2 + 4 = 6, and the collision mesh reaches 6 in both cases.
    const struct {
        bool segmented;
        float far_y, collision_far_y;
    } cases[] = {{false, 2, 6}, {true, 6, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.segmented);
        building_shape_t shape;
        shape.length = 20;
        shape.segmented = c.segmented;
        buildings_item_u* item = built_row(shape, vec3_t(0, 0, 0), vec3_t(20, 4, 0));
        ASSERT_NE(item->segment, nullptr);
        ASSERT_EQ(item->buildings.count, 1u);
        const segment_vertex_t* v = item->segment->vertex_data[0];
        EXPECT_NEAR(v[0].position.y, 0.0f, EPS);
        EXPECT_NEAR(v[2].position.y, c.far_y, EPS);
        EXPECT_NEAR(v[2].position.x, 20.0f, EPS);
        item->ensure_collision();
        ASSERT_EQ(item->segment->shapes.count, 1u);
        const float* mesh = item->segment->shapes[0]->get_mesh_vertices();
        // Mesh vertices are three packed floats each, so 3 * 2 + 1 is the y of vertex 2, at the
        // far end.
        EXPECT_NEAR(mesh[3 * 2 + 1], c.collision_far_y, EPS);
    }
}

TEST_F(buildings_segment, the_row_draws_with_one_proto_per_material_in_the_order_first_met)
{
    set_model_count(1);
    set_schemes({{0}});
    set_building(0, building_shape_t{});
    buildings_item_u* item = row(vec3_t(0, 0, 0), vec3_t(20, 0, 0), 0);
    // Building 0: looks (1, 0, 0), base1, top0, no accessory; building 1: looks (0, 1, 0),
    // base2, top3, acc1. Met: base1 under look 1 (day2), base2 (day), top0 (day2), top3
    // under look 1 (day), acc1 (plain).
    item->buildings.clear();
    item->variants.clear();
    item->buildings.append(0x00000100u);
    item->buildings.append(0x00010000u);
    item->variants.append(0x00000001u);
    item->variants.append(0x00020302u);
    item->build_segments(false);
    ASSERT_NE(item->segment, nullptr);
    const segment_t& segment = *item->segment;
    ASSERT_EQ(segment.proto_count, 3u);
    const char* materials[3] = {"day2", "day", "plain"};
    // Each piece has 4 vertices and 6 indices. The first two materials each collect a base and a
    // top, 8 and 12, and the accessory stands alone with 4 and 6.
    const uint32_t vertices[3] = {8, 8, 4}, indices[3] = {12, 12, 6};
    for (uint32_t slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(slot_material(&segment, slot), material(materials[slot])->item);
        EXPECT_EQ(segment.vertex_counts[slot], vertices[slot]);
        EXPECT_EQ(segment.index_counts[slot], indices[slot]);
    }
    EXPECT_EQ(segment.index_data[0][6], 4u) << "the second piece's indices follow the first's vertices";
    // Proto 2: building 1's accessory, z from 10 to 20, x 0 to -4, y 4 to 6.
    expect_near(segment.sphere_centres[2], vec3_t(15, 5, -2));
    // The radius is half the box's diagonal: half sizes of 5, 1 and 2 give the root of 30, about
    // 5.48.
    EXPECT_NEAR(segment.sphere_radii[2], std::sqrt(25.0f + 1.0f + 4.0f), EPS);
}

TEST_F(buildings_segment, missing_models_and_parts_are_left_out_and_short_edges_build_nothing)
{
    building_shape_t shape;
    shape.missing = {"top0", "top1", "top2", "top3"};
    set_model_count(1);
    set_schemes({{0}});
    set_building(0, shape);
    buildings_item_u* item = row(vec3_t(0, 0, 0), vec3_t(20, 0, 0), 0);
    // 0x17 is 23 in the entry's low byte, the number that the message must name.
    item->buildings.append(0x17);  // a model the list does not have
    log.clear();
    item->build_segments(false);
    ASSERT_NE(item->segment, nullptr);
    // Two 10 m buildings stand on this edge and both lack their top, so a report per building
    // would count more than one.
    EXPECT_EQ(log_count("has no part 'top"), 1) << "reported once";
    EXPECT_EQ(log_count("building model 23 is not in the world's list"), 1);
    // Summed over all slots, so the check holds whichever material the remaining parts use.
    uint32_t drawn = 0;
    for (uint32_t slot = 0; slot < item->segment->proto_count; ++slot) drawn += item->segment->vertex_counts[slot];
    EXPECT_GT(drawn, 0u);

    // Taken straight from the world and attached to no item, so the test has to free it itself.
    segment_t* loose = world->alloc_segment();
    // Only the stored length is shortened. The nodes and the buildings stay, so the refusal comes
    // from the length and not from an empty row.
    item->length = 2.4f;
    EXPECT_FALSE(buildings_segment_build(loose, item, false));
    EXPECT_EQ(loose->proto_count, 0u);
    world->free_segment(loose);
}

TEST_F(buildings_segment, a_material_past_the_16_bit_indices_fails_the_build)
{
    set_model_count(1);
    set_schemes({{0}});
    set_building(0, building_shape_t{});
    buildings_item_u* item = row(vec3_t(0, 0, 0), vec3_t(20, 0, 0), 0);
    item->buildings.clear();
    item->variants.clear();
    // At four vertices a piece, 16384 bases alone come to 65536 vertices, all under one material
    // because the entries are alike. That uses up the whole range of a 16-bit index.
    for (uint32_t i = 0; i < 16384; ++i) {
        item->buildings.append(0);
        item->variants.append(0);
    }
    log.clear();
    item->build_segments(false);
    // A failed build must leave nothing half made: no segment on the item and none in the pool.
    EXPECT_EQ(item->segment, nullptr);
    EXPECT_TRUE(log.contains("more than 16-bit indices reach"));
    EXPECT_EQ(world->segment_pool.count, 0u);
}

TEST_F(buildings_segment, the_collision_is_one_mesh_with_the_schemes_material)
{
    building_shape_t shape;
    shape.length = 20;
    set_model_count(1);
    set_building(0, shape);
    // Forty schemes that all hold model 0, so numbers 38 and 39 exist and the rows differ only in
    // their scheme.
    set_schemes(std::vector<std::vector<int32_t>>(40, std::vector<int32_t>{0}));
    const struct {
        uint32_t scheme, material;
    } cases[] = {{0, 12}, {38, 9}, {39, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        buildings_item_u* item = row(vec3_t(0, 0, 100.0f * c.scheme), vec3_t(20, 0, 100.0f * c.scheme), c.scheme);
        // Called with no build before it: asking for collision has to make the segment as well.
        item->ensure_collision();
        ASSERT_NE(item->segment, nullptr);
        EXPECT_TRUE(item->segment->is_built());
        ASSERT_EQ(item->segment->shapes.count, 1u);
        const physics_shape_t* shape = item->segment->shapes[0];
        EXPECT_EQ(shape->get_material(), c.material);
        EXPECT_EQ(shape->get_surface_index(), 2u);
        EXPECT_EQ(shape->get_user_data(), item);
        ASSERT_EQ(shape->get_mesh_vertex_count(), 4u);
        ASSERT_EQ(shape->get_mesh_index_count(), 6u);
        const uint32_t* indices = shape->get_mesh_indices();
        // Two triangles that share the edge between vertices 1 and 2 and run along it in opposite
        // directions, so both face the same way. The order is compared exactly, and swapping two
        // indices would flip a face.
        EXPECT_EQ(std::vector<uint32_t>(indices, indices + 6), (std::vector<uint32_t>{0, 2, 1, 2, 3, 1}));
    }
}

TEST_F(buildings_segment, day_and_night_switch_flagged_effects_on_the_shared_materials)
{
    // Set before the first build, because building a segment already picks the effects by this
    // value.
    world->lamps_lit = 1;
    set_model_count(1);
    set_schemes({{0}});
    set_building(0, building_shape_t{});
    buildings_item_u* first = row(vec3_t(0, 0, 0), vec3_t(40, 0, 0), 0);
    buildings_item_u* second = row(vec3_t(0, 0, 50), vec3_t(40, 0, 50), 0);
    first->build_segments(false);
    ASSERT_NE(first->segment, nullptr);
    EXPECT_EQ(effect_of(material("day")), night_effect) << "lamps lit: built with the night effects";
    effect_u* plain = effect_of(material("plain"));
    second->build_segments(false);
    ASSERT_NE(second->segment, nullptr);

    first->segment->set_building_light(true);
    EXPECT_EQ(effect_of(material("day")), day_effect);
    EXPECT_EQ(effect_of(material("day2")), day_effect) << "the other row's materials change too";
    EXPECT_EQ(effect_of(material("plain")), plain) << "an unflagged effect stays";
    // The kind is changed only to show that the call does nothing on another one. It is put back
    // below, since the controller's pass must find this segment as a buildings segment.
    second->segment->kind = SEGMENT_MODEL;
    second->segment->set_building_light(false);
    EXPECT_EQ(effect_of(material("day")), day_effect) << "no other kind switches";
    second->segment->kind = SEGMENT_BUILDINGS;

    // The controller's pass: one buildings segment a second.
    world->light_refresh_running = true;
    world->step_light_refresh(0.5f);
    EXPECT_EQ(effect_of(material("day")), day_effect);
    // 0.5 + 0.6 passes one second, so the first segment is switched and the position moves to 1.
    // The lamps are still lit, hence the night effect.
    world->step_light_refresh(0.6f);
    EXPECT_EQ(effect_of(material("day")), night_effect);
    EXPECT_EQ(world->light_refresh_position, 1u);
    // Changed in the middle of the pass: a segment takes the state that holds when its turn comes.
    // The first 0.6 s isn't enough for the second segment; the next brings the time past a second,
    // switches it to day and ends the pass, as no segment is left.
    world->lamps_lit = 0;
    world->step_light_refresh(0.6f);
    EXPECT_EQ(effect_of(material("day")), night_effect) << "the second waits for its second";
    world->step_light_refresh(0.6f);
    EXPECT_EQ(effect_of(material("day")), day_effect);
    EXPECT_FALSE(world->light_refresh_running);
}

}  // namespace
}  // namespace zelvo
