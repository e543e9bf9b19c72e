// The segment record: its block layout, the least-recently-used list and expiry, the shade
// map and its factor, and the item bounds from the vertices.
#include <cmath>
#include <cstring>

#include "game/engine_api.h"
#include "game/management/world_data_units.h"
#include "game/physics/physics_shape.h"
#include "game/world/network/node_item.h"
#include "game/world/points/city_item.h"
#include "game/world/segments/tests/segment_world.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {
namespace {

using segment = segment_world;

// A shape that only counts its destruction.
struct counted_shape_t : physics_shape_t {
    // The counter belongs to the test and must outlive the shape, whose destructor writes to it.
    explicit counted_shape_t(int* count) : count_(count) {}
    ~counted_shape_t() override { ++*count_; }
    int* count_;
};

TEST_F(segment, the_layout_points_the_arrays_into_the_block_and_zeroes_counts_and_protos)
{
    for (uint32_t band : {0u, 10u}) {
        SCOPED_TRACE(band);
        // Without a record and a block the call only measures. The second call, with both, must
        // return the same size, as callers allocate by the first.
        const size_t used = segment_layout_block(nullptr, nullptr, 3, band);
        // The 64 spare bytes keep the pattern 0xAB, so a write just past the block shows up in the
        // last check.
        std::vector<uint8_t> block(used + 64, 0xAB);
        segment_t record(false);
        EXPECT_EQ(segment_layout_block(&record, block.data(), 3, band), used);
        const size_t word = sizeof(void*);
        // Rounds up to a whole number of pointers: with 8-byte words 12 becomes 16 and 36 becomes
        // 40.
        const auto rounded = [word](size_t bytes) { return (bytes + word - 1) / word * word; };
        // With 8-byte words and no band this is 16 + 24 + 40 + 16 + 16 + 24 + 24 = 160. A band of
        // 10 adds one vertex pointer, 8, and 10 vertices of 36 bytes, 360, which makes 528.
        size_t expected = rounded(3 * 4) + 3 * word + rounded(3 * 12) + rounded(3 * 4) + rounded(3 * 4) +
                          (3 + (band ? 1 : 0)) * word + 3 * word + rounded(band * 36);
        EXPECT_EQ(used, expected);
        EXPECT_EQ(record.proto_count, 3u);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(record.index_counts), block.data());
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(record.index_counts[i], 0u);
            EXPECT_EQ(record.vertex_counts[i], 0u);
            EXPECT_EQ(record.protos[i], nullptr);
        }
        // The band's vertices come last in the block and are reached through one extra entry of
        // vertex_data after those of the slots; without a band that entry does not exist.
        if (band) {
            EXPECT_EQ(reinterpret_cast<uint8_t*>(record.vertex_data[3]), block.data() + used - rounded(band * 36));
        }
        EXPECT_EQ(block[used], 0xAB) << "nothing written past the bytes used";
        // The bytes belong to the vector, so the record must not hold them as its block when it is
        // destroyed.
        record.block = nullptr;
    }
}

TEST_F(segment, the_list_keeps_the_most_recent_at_its_head_and_expiry_frees_the_shapes)
{
    // The list is shared by all segments, so one left over from elsewhere would upset every count
    // and tail below.
    ASSERT_EQ(segment_lru_count(), 0u);
    EXPECT_EQ(segment_lru_tail(), nullptr);
    segment_item_u* item = new_item();
    segment_t* a = build(item, {});
    EXPECT_EQ(segment_lru_tail(), a) << "construction links at the head";
    segment_t* b = build(new_item(), {});
    EXPECT_EQ(segment_lru_count(), 2u);
    EXPECT_EQ(segment_lru_tail(), a);
    int destroyed = 0;
    // The segment takes the shape over; expiry is expected to delete it and not just to empty the
    // array.
    a->shapes.append(new counted_shape_t(&destroyed));
    a->flags |= SEGMENT_BUILT;
    // Written directly, since a touch would also move the segment to the head.
    a->last_use = 1000;
    const struct {
        const char* what;
        uint64_t now;
        bool built_after;
        bool moved;
        // The running total of destroyed shapes, not the number for the step: it stays at 1 in the
        // last row.
        int destroyed;
    } steps[] = {
        {"at exactly 1.5 s it keeps its shapes and moves to the head", 1000 + SEGMENT_EXPIRY_US, true, true, 0},
        {"one microsecond later its shapes go", 1001 + SEGMENT_EXPIRY_US, false, false, 1},
        {"without the built flag it is neither expired nor moved", 5000000, false, false, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // With two segments, moving b to the head puts a back at the tail, so every step starts
        // from the same order.
        b->move_to_head();
        ASSERT_EQ(segment_lru_tail(), a);
        a->expire(step.now);
        EXPECT_EQ(a->is_built(), step.built_after);
        EXPECT_EQ(destroyed, step.destroyed);
        EXPECT_EQ(a->shapes.count, step.built_after ? 1u : 0u);
        // If a moved to the head, b is left as the tail; if not, a is still there.
        EXPECT_EQ(segment_lru_tail(), step.moved ? b : a);
    }
    EXPECT_EQ(a->last_use, 1000u) << "expiry never touches";
    // Off the fixture's list first, as the test deletes the segment itself.
    forget(a);
    delete a;
    EXPECT_EQ(segment_lru_count(), 1u);
    EXPECT_EQ(segment_lru_tail(), b);
    EXPECT_EQ(item->released, 1) << "destruction tells the alive item";
    EXPECT_EQ(item->segment, nullptr);
}

TEST_F(segment, the_tail_is_the_least_recently_touched)
{
    segment_t* a = build(new_item(), {});
    segment_t* b = build(new_item(), {});
    segment_t* c = build(new_item(), {});
    const struct {
        segment_t* touched;
        // Null where the tail is not checked. Before the table the order from the head is b, a, c.
        // Touching c and then a gives a, c, b; b then gives b, a, c with tail c, c gives c, b, a
        // with tail a, and a gives a, c, b with tail b.
        segment_t* tail_after;
    } steps[] = {{c, nullptr}, {a, nullptr}, {b, c}, {c, a}, {a, b}};
    a->touch(1);
    b->touch(2);
    for (const auto& step : steps) {
        // The time is the same in every step, so the order can come only from the calls and not
        // from comparing times.
        step.touched->touch(3);
        if (step.tail_after) {
            EXPECT_EQ(segment_lru_tail(), step.tail_after);
        }
    }
}

class shade : public segment_world {
protected:
    // A segment whose shade map is the test's bytes, over the square 0..100 in x and z.
    segment_t* shaded(const std::vector<uint8_t>& map)
    {
        segment_t* s = build(new_item(), {});
        // The segment gets only a pointer to these bytes, so they are kept in the fixture. The
        // next call overwrites them and ends the use of the earlier pointer.
        map_ = map;
        s->shade_map = map_.data();
        // One hundredth for each unit, so that x = 100 gives u = 1.0, the first value outside the
        // map.
        s->shade_scale_x = s->shade_scale_z = 0.01f;
        return s;
    }
    std::vector<uint8_t> map_;
};

TEST_F(shade, the_factor_interpolates_the_map_within_its_floor_and_one)
{
    const uint32_t size = SEGMENT_SHADE_MAP_SIZE;
    std::vector<uint8_t> halves(size * size, 0);
    // All rows are alike, so v has no effect on the result. In the last case x = 50 / 511 gives u
    // = 0.5 / 511, half a column past column 0, and half of 0 plus half of 255 is 0.5 of full
    // white.
    for (uint32_t row = 0; row < size; ++row) halves[row * size + 1] = 255;  // column 1 white
    const struct {
        const char* what;
        std::vector<uint8_t> map;
        vec3_t point;
        float factor;
    } cases[] = {
        {"u = 1.0 lies outside", std::vector<uint8_t>(size * size, 0), vec3_t(100, 0, 50), 1.0f},
        {"a negative v lies outside", std::vector<uint8_t>(size * size, 0), vec3_t(50, 0, -1), 1.0f},
        {"black gives the floor", std::vector<uint8_t>(size * size, 0), vec3_t(50, 0, 50), 0.05f},
        {"white gives one", std::vector<uint8_t>(size * size, 255), vec3_t(50, 0, 50), 1.0f},
        {"halfway between 0 and 255", halves, vec3_t(0.5f * 100.0f / 511.0f, 0, 0), 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        segment_t* s = shaded(c.map);
        EXPECT_NEAR(s->get_shade_factor(c.point), c.factor, 1e-3);
        // The segment lives until the tear-down while the bytes change with the next case, so it
        // must not go on pointing at them.
        s->shade_map = nullptr;
    }
    segment_t* none = build(new_item(), {});
    EXPECT_EQ(none->get_shade_factor(vec3_t(50, 0, 50)), 1.0f) << "no map";
}

TEST_F(shade, the_nearest_active_city_gives_its_map_and_cities_without_one_give_none)
{
    // Every byte is 0x80, or 128, so wherever the map is read the factor is 128 / 255, about
    // 0.502.
    const std::string bytes(SEGMENT_SHADE_MAP_SIZE * SEGMENT_SHADE_MAP_SIZE, '\x80');
    write("/map/shade.raw", bytes);
    // Four bytes, far fewer than the square of the map size, so the resource loads but cannot
    // serve as a map.
    write("/map/small.raw", "tiny");
    unit_system_t* system = unit_system_t::get_default();
    // Makes the data of a city; a null path leaves it without a shade map.
    const auto city_data = [&](const char* path) {
        auto* data = static_cast<city_data_u*>(city_data_u::create_instance(system));
        data->add_ref();
        data->set_owned(true);
        world->unsorted.append(data);
        if (path) {
            data->shadow_map_item = engine_api_table._mm_obtain_resource(1, string(path), nullptr, 0);
            if (data->shadow_map_item) data->shadow_map_item->add_ref();
        }
        return data;
    };
    // Puts a city of the given width and a depth of 200 on a node of its own. The map lies centred
    // on that node.
    const auto city_at = [&](const vec3_t& at, city_data_u* data, float width) {
        auto* node = static_cast<node_item_u*>(node_item_u::create_instance(system));
        node->add_ref();
        node->set_owned(true);
        node->position = at;
        world->nodes.append(node);
        auto* city = static_cast<city_item_u*>(city_item_u::create_instance(system));
        city->add_ref();
        city->set_owned(true);
        city->set_node(0, node);
        city->city.set(data);
        city->width = width;
        city->depth = 200.0f;
        // Only active cities are considered, and the end of each case relies on this to take its
        // cities out again.
        city->item_state |= ITEM_STATE_ACTIVE;
        world->items.append(city);
        return city;
    };
    city_data_u* with_map = city_data("/map/shade.raw");
    ASSERT_NE(with_map->shadow_map_item, nullptr);
    // Distances are from the segment's node at the origin: 10 against 10, then 30 against 20. In
    // the third case the city at 5 is chosen before its map is looked at, so the one at 50 does
    // not step in.
    const struct {
        const char* what;
        std::vector<std::pair<vec3_t, city_data_u*>> cities;
        float width;
        int expected;  // the city expected, -1 none
    } cases[] = {
        {"the earlier of two as near wins", {{vec3_t(10, 0, 0), with_map}, {vec3_t(-10, 0, 0), with_map}}, 100, 0},
        {"the nearer wins", {{vec3_t(30, 0, 0), with_map}, {vec3_t(0, 0, 20), with_map}}, 100, 1},
        {"the nearest has no map", {{vec3_t(5, 0, 0), city_data(nullptr)}, {vec3_t(50, 0, 0), with_map}}, 100, -1},
        {"a map of too few bytes", {{vec3_t(5, 0, 0), city_data("/map/small.raw")}}, 100, -1},
        {"a city of no width", {{vec3_t(5, 0, 0), with_map}}, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<city_item_u*> cities;
        for (const auto& [at, data] : c.cities) cities.push_back(city_at(at, data, c.width));
        segment_t* s = build(new_item(vec3_t(0, 0, 0)), {});
        s->assign_shade_map();
        if (c.expected < 0) {
            EXPECT_EQ(s->shade_map, nullptr);
            EXPECT_EQ(s->get_shade_factor(vec3_t(0, 0, 0)), 1.0f);
        } else {
            ASSERT_NE(s->shade_map, nullptr);
            city_item_u* city = cities[size_t(c.expected)];
            EXPECT_EQ(s->city.get(), city);
            const vec3_t& at = city->get_node(0)->position;
            // Half the width and half the depth back from the node: 100 / 2 = 50 and 200 / 2 =
            // 100. The scales are 1 / 100 and 1 / 200.
            EXPECT_FLOAT_EQ(s->shade_origin_x, at.x - 50.0f);
            EXPECT_FLOAT_EQ(s->shade_origin_z, at.z - 100.0f);
            EXPECT_FLOAT_EQ(s->shade_scale_x, 0.01f);
            EXPECT_FLOAT_EQ(s->shade_scale_z, 0.005f);
            EXPECT_NEAR(s->get_shade_factor(at), 128.0f / 255.0f, 1e-4);
        }
        // The cities stay in the world's items until the tear-down; left active, they would
        // compete in the next case.
        for (city_item_u* city : cities) city->item_state &= ~ITEM_STATE_ACTIVE;
    }
}

TEST_F(segment, bounds_come_from_the_vertices_or_from_node_zero)
{
    segment_item_u* item = new_item(vec3_t(7, 1, 3));
    // The second slot has no vertices and no proto and must add nothing to the bounds.
    segment_t* s = build(item, {{4, 6, material_a.get()}, {0, 0, nullptr}});
    // The vertices span 0 to 3 in x, -3 to 0 in y and 0 to 6 in z. The bounds expected lie 0.5
    // further out on each side, so x runs from -0.5 to 3.5.
    for (uint32_t v = 0; v < 4; ++v) s->vertex_data[0][v].position = vec3_t(float(v), -float(v), 2.0f * float(v));
    EXPECT_TRUE(s->update_item_bounds(item));
    EXPECT_FLOAT_EQ(item->bounds.min[0], -0.5f);
    EXPECT_FLOAT_EQ(item->bounds.max[0], 3.5f);
    EXPECT_FLOAT_EQ(item->bounds.min[1], -3.5f);
    EXPECT_FLOAT_EQ(item->bounds.max[2], 6.5f);

    segment_item_u* bare = new_item(vec3_t(7, 1, 3));
    // This slot has vertices but no proto, so it does not count and the bounds fall back to the
    // node.
    segment_t* empty = build(bare, {{4, 6, nullptr}});
    log.clear();
    EXPECT_FALSE(empty->update_item_bounds(bare));
    // The fallback reaches 50 from the node at (7, 1, 3): 7 - 50 = -43, 1 + 50 = 51 and 3 + 50 =
    // 53.
    EXPECT_FLOAT_EQ(bare->bounds.min[0], -43.0f);
    EXPECT_FLOAT_EQ(bare->bounds.max[1], 51.0f);
    EXPECT_FLOAT_EQ(bare->bounds.max[2], 53.0f);
    const std::vector<std::string> errors = messages(log);
    ASSERT_EQ(errors.size(), 1u);
    // The bare item was the last one added, so its save index is the item count less one.
    EXPECT_EQ(errors[0], "Empty edge : " + std::to_string(world->items.count - 1));
}

}  // namespace
}  // namespace zelvo
