// The buildings item: its record, attaching it to an edge, refreshing, copying and its
// segment's life with the controller's pool.
#include <cstring>
#include <vector>

#include "game/management/resource_server_unit.h"
#include "game/world/buildings/tests/buildings_world.h"
#include "game/world/network/node_item.h"
#include "game/world/segments/segment.h"
#include "zxcore/testing/memory_file.h"

namespace zelvo {
namespace {

// Copies through memcpy because the record's fields sit at odd offsets such as 49 and 53, where a
// read through a cast pointer would be misaligned. The offset isn't checked, so assert the size of
// the bytes before calling.
template <class T>
T at(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Overwrites bytes in place and doesn't grow the vector: offset plus the size of T must lie within
// it. The type of value decides how many bytes change, so callers name T outright.
template <class T>
void put(std::vector<uint8_t>* bytes, size_t offset, T value)
{
    std::memcpy(bytes->data() + offset, &value, sizeof value);
}

class buildings_item : public buildings_world {
protected:
    void TearDown() override
    {
        // Loose items are released before the base class tears down, because it does not know of
        // this list.
        for (buildings_item_u* item : loose_) unit_base_t::release_owned(item);
        buildings_world::TearDown();
    }
    // Makes an item that is not added to the world's rows. The reference and the owned mark taken
    // here are given up in TearDown through loose_, so a test must not release the item itself.
    buildings_item_u* loose()
    {
        auto* item = static_cast<buildings_item_u*>(buildings_item_u::create_instance(unit_system_t::get_default()));
        item->add_ref();
        item->set_owned(true);
        loose_.push_back(item);
        return item;
    }
    // The record without its type code, as the map loader hands it to load.
    static void body_of(const std::vector<uint8_t>& record, memory_file_t* in)
    {
        // Drops the four bytes of the type code, so a field at record offset 57 stands at 53 in
        // what load reads. The offsets in the tests count from the start of the full record.
        in->bytes.assign(record.begin() + 4, record.end());
    }
    std::vector<buildings_item_u*> loose_;
};

TEST_F(buildings_item, the_record_holds_its_fields_at_their_offsets_and_loads_back_as_it_stands)
{
    // The two lists carry separate counts. The last case, three buildings and no variants, fails
    // if one count is ever used for both.
    const struct {
        std::vector<uint32_t> buildings, variants;
    } cases[] = {{{}, {}}, {{0x00020107u, 0x00000305u}, {0x00030201u, 0x00000000u}}, {{7u, 8u, 9u}, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buildings.size());
        node_item_u* a = add_node(vec3_t(0, 0, 0), vec3_t(1, 0, 0));
        node_item_u* b = add_node(vec3_t(20, 0, 0), vec3_t(1, 0, 0));
        buildings_item_u* item = add_row();
        item->scheme = 5;
        item->set_node(BUILDINGS_START, a);
        item->set_node(BUILDINGS_END, b);
        // Only the end corner is set. The start corner stays empty so that its slot at 61 must
        // read -1, while the slot after it still holds a real index.
        item->set_node(BUILDINGS_END_CORNER, a);
        item->length = 19.5f;
        item->first_building = 3;
        item->first_look = 1;
        item->random_seed = 42;
        item->stretch = 0.75f;
        for (uint32_t entry : c.buildings) item->buildings.append(entry);
        for (uint32_t entry : c.variants) item->variants.append(entry);
        memory_file_t out;
        ASSERT_TRUE(item->save(&out));
        const size_t n = c.buildings.size(), m = c.variants.size();
        // An assertion that stops the test, since the reads below go to fixed offsets and would
        // run past a shorter buffer. With three buildings and no variants the record is 12 bytes
        // longer than its fixed part.
        ASSERT_EQ(out.bytes.size(), BUILDINGS_RECORD_BYTES + 4 * n + 4 * m);
        const std::vector<uint8_t>& r = out.bytes;
        EXPECT_EQ(at<uint32_t>(r, 0), 1u);
        EXPECT_EQ(at<uint32_t>(r, 49), 5u);
        EXPECT_EQ(at<int32_t>(r, 53), int32_t(world->get_node_index(a)));
        EXPECT_EQ(at<int32_t>(r, 57), int32_t(world->get_node_index(b)));
        EXPECT_EQ(at<int32_t>(r, 61), -1) << "an empty slot";
        EXPECT_EQ(at<int32_t>(r, 65), int32_t(world->get_node_index(a)));
        EXPECT_EQ(at<float>(r, 69), 19.5f);
        EXPECT_EQ(at<uint32_t>(r, 73), 3u);
        EXPECT_EQ(at<uint32_t>(r, 77), 1u);
        EXPECT_EQ(at<uint32_t>(r, 81), 42u);
        EXPECT_EQ(at<float>(r, 85), 0.75f);
        EXPECT_EQ(at<uint32_t>(r, 89), uint32_t(n));
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(at<uint32_t>(r, 93 + 4 * i), c.buildings[i]);
        // The variant count moves with the building list: with two buildings it stands at 93 + 8 =
        // 101 and the first variant at 105.
        EXPECT_EQ(at<uint32_t>(r, 93 + 4 * n), uint32_t(m));
        for (size_t i = 0; i < m; ++i) EXPECT_EQ(at<uint32_t>(r, 97 + 4 * n + 4 * i), c.variants[i]);

        // The world has no building data: a row drawn anew would be empty.
        memory_file_t in;
        body_of(r, &in);
        buildings_item_u* back = loose();
        ASSERT_TRUE(back->load(&in, 0));
        EXPECT_EQ(back->buildings.count, n);
        EXPECT_EQ(back->variants.count, m);
        EXPECT_EQ(back->get_node(BUILDINGS_START), a);
        EXPECT_EQ(back->get_node(BUILDINGS_START_CORNER), nullptr) << "slot -1 stays empty";
        memory_file_t again;
        ASSERT_TRUE(back->save(&again));
        // Comparing all bytes of a second save also covers what isn't read out singly above, such
        // as bytes 4 to 48. A field that load dropped or changed would show here.
        EXPECT_EQ(again.bytes, r);
    }
}

TEST_F(buildings_item, a_load_fails_on_a_short_read_a_count_past_the_file_or_a_node_past_the_array)
{
    node_item_u* a = add_node(vec3_t(0, 0, 0), vec3_t(1, 0, 0));
    buildings_item_u* item = add_row();
    item->set_node(BUILDINGS_START, a);
    item->buildings.append(1);
    item->variants.append(2);
    memory_file_t out;
    ASSERT_TRUE(item->save(&out));
    const std::vector<uint8_t> good = out.bytes;
    // With one entry in each list the building count is at 89, its entry at 93, the variant count
    // at 97 and its entry at 101. 0x40000000 entries of 4 bytes make 2^32 bytes, which wraps to 0
    // in 32 bits, so a size check on a 32-bit product would let that count through. Offset 57 is
    // the end node's slot, and the test adds just one node.
    const struct {
        const char* name;
        size_t offset;  // where a u32 is written into the record (0: nothing)
        uint32_t value;
        size_t cut;  // bytes taken off the end
        // Null where only the result of load is checked and no log text is expected.
        const char* message;
    } cases[] = {
        {"whole", 0, 0, 0, nullptr},
        {"cut in the last entry", 0, 0, 2, nullptr},
        {"cut before the lists", 0, 0, 14, nullptr},
        {"buildings past the file", 89, 0x40000000u, 0, "building entries do not fit"},
        {"variants past the file", 97, 3, 0, "variant entries do not fit"},
        {"node past the array", 57, 50, 0, "node index 50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case damages its own copy, so the changes don't add up from one case to the next.
        std::vector<uint8_t> bytes = good;
        if (c.offset) put<uint32_t>(&bytes, c.offset, c.value);
        bytes.resize(bytes.size() - c.cut);
        memory_file_t in;
        body_of(bytes, &in);
        // Cleared per case, or a message left by an earlier case could satisfy the check below.
        log.clear();
        const bool whole = c.offset == 0 && c.cut == 0;
        EXPECT_EQ(loose()->load(&in, 0), whole);
        if (c.message) {
            EXPECT_TRUE(log.contains(c.message));
        }
    }
}

TEST_F(buildings_item, attaching_seeds_the_row_makes_its_corner_nodes_and_measures_the_edge)
{
    set_model_count(1);
    set_schemes({{0}});
    set_building(0, building_shape_t{});
    add_row();  // an item before: the count the seed is made of
    node_item_u* a = add_node(vec3_t(0, 0, 0), vec3_t(1, 0, 0));
    node_item_u* b = add_node(vec3_t(20, 0, 0), vec3_t(1, 0, 0));
    buildings_item_u* item = add_row();
    item->set_nodes(a, b);
    // The count is read after attaching, so this also relies on set_nodes adding no item to the
    // world's list.
    EXPECT_EQ(item->random_seed, world->items.count + 1);
    EXPECT_NEAR(item->length, 20.0f, 1e-3f);
    EXPECT_EQ(a->forward_edge.get(), item);
    EXPECT_EQ(b->backward_edge.get(), item);
    const node_item_u* edges[2] = {a, b};
    for (uint32_t k = 0; k < 2; ++k) {
        // Adding k reaches the end corner because its slot directly follows the start corner's.
        const node_item_u* corner = item->get_node(BUILDINGS_START_CORNER + k);
        ASSERT_NE(corner, nullptr);
        // Attaching only places the corners provisionally, at (1, 1, 1) and (21, 1, 1) here.
        // Building a segment later moves them to the row's cross sections, so this check must come
        // before any build.
        EXPECT_EQ(corner->position, edges[k]->position + vec3_t(1, 1, 1));
        EXPECT_EQ(corner->node_flags & NODE_FLAG_FIXED, NODE_FLAG_FIXED);
        EXPECT_EQ(corner->forward_edge.get(), item);
    }
    EXPECT_EQ(item->buildings.count, 2u) << "two 10 m buildings fill the 20 m edge";
}

TEST_F(buildings_item, refresh_draws_the_row_anew_only_when_the_length_moved_by_more_than_a_centimetre)
{
    set_model_count(1);
    set_schemes({{0}});
    set_building(0, building_shape_t{});
    buildings_item_u* item = row(vec3_t(0, 0, 0), vec3_t(30, 0, 0), 0);
    ASSERT_EQ(item->buildings.count, 3u);
    node_item_u* end = item->get_node(BUILDINGS_END);
    // The cases build on each other, since each refresh measures against the length the last one
    // left. 30 to 30.005 is 5 mm and keeps the row, 30.005 to 30.5 draws it anew, and the third
    // case repeats the position, so nothing moved.
    const struct {
        float end_x;
        bool drawn;
    } cases[] = {{30.005f, false}, {30.5f, true}, {30.5f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end_x);
        item->buildings.data[0] = 0xAB;  // a mark that a new row overwrites
        end->position.x = c.end_x;
        item->refresh();
        // The length follows the nodes even when the row is kept: 30.005 must be stored, as the
        // tolerance of 0.001 rules out the old 30.
        EXPECT_NEAR(item->length, c.end_x, 1e-3f);
        EXPECT_EQ(item->buildings.data[0] == 0xAB, !c.drawn);
    }
}

TEST_F(buildings_item, copy_properties_takes_the_row_and_clone_only_the_item_base)
{
    set_model_count(1);
    set_schemes({{0}});
    set_building(0, building_shape_t{});
    buildings_item_u* source = row(vec3_t(0, 0, 0), vec3_t(25, 0, 0), 0);
    // Set after the row is drawn, so that the copy can be told from a fresh item by these three
    // values.
    source->first_look = 1;
    source->item_flags = BUILDINGS_NO_ACCESSORY;
    source->lod_class = 3;
    buildings_item_u* copy = loose();
    copy->copy_properties(source);
    EXPECT_EQ(copy->length, source->length);
    EXPECT_EQ(copy->random_seed, source->random_seed);
    EXPECT_EQ(copy->first_look, 1u);
    EXPECT_EQ(copy->stretch, source->stretch);
    EXPECT_EQ(copy->item_flags, BUILDINGS_NO_ACCESSORY);
    EXPECT_EQ(copy->lod_class, 3u);
    ASSERT_EQ(copy->buildings.count, source->buildings.count);
    for (uint32_t i = 0; i < copy->buildings.count; ++i) EXPECT_EQ(copy->buildings[i], source->buildings[i]);
    EXPECT_EQ(copy->get_node(BUILDINGS_START), nullptr) << "no nodes";
    // A null source is accepted and must leave the earlier copy as it was.
    copy->copy_properties(nullptr);
    EXPECT_EQ(copy->length, source->length);

    auto* clone = static_cast<buildings_item_u*>(source->clone());
    ASSERT_NE(clone, nullptr);
    // The clone gets the same reference, mark and place in loose_ as an item from loose(), so
    // TearDown releases it too.
    clone->add_ref();
    clone->set_owned(true);
    loose_.push_back(clone);
    EXPECT_EQ(clone->buildings.count, 0u);
    EXPECT_EQ(clone->item_flags, BUILDINGS_NO_ACCESSORY);
    EXPECT_EQ(clone->get_layer_count(0), 2u) << "the no-accessory flag of the base";
}

TEST_F(buildings_item, segments_come_from_the_pool_and_short_edges_give_theirs_back)
{
    set_model_count(1);
    set_schemes({{0}});
    set_building(0, building_shape_t{});
    buildings_item_u* item = row(vec3_t(0, 0, 0), vec3_t(20, 0, 0), 0);
    item->build_segments(true);
    EXPECT_EQ(item->segment, nullptr) << "existing only";
    item->build_segments(false);
    ASSERT_NE(item->segment, nullptr);
    EXPECT_TRUE(item->segment->is_visible());
    EXPECT_EQ(item->segment->kind, uint32_t(SEGMENT_BUILDINGS));
    EXPECT_EQ(world->segment_pool.count, 1u);
    // Kept for its address alone. After the refresh this segment has been replaced and must not be
    // read through the pointer.
    segment_t* first = item->segment;
    item->refresh();
    EXPECT_NE(item->segment, first) << "a new segment in the old one's place";
    EXPECT_EQ(world->segment_pool.count, 1u);
    // With the count still 1, this shows that the pool's entry was replaced and not that a second
    // one was appended.
    EXPECT_EQ(world->segment_pool.data[0], item->segment);

    buildings_item_u* short_row = row(vec3_t(0, 0, 50), vec3_t(2, 0, 50), 0);
    short_row->build_segments(false);
    EXPECT_EQ(short_row->segment, nullptr);
    // Asking for collision is another way to a segment, and it must refuse the 2 m edge just as
    // the build does. The one segment left in the pool is the first row's.
    short_row->ensure_collision();
    EXPECT_EQ(short_row->segment, nullptr);
    EXPECT_EQ(world->segment_pool.count, 1u);
    // A 3.4 m edge takes no 10 m building: no geometry, no segment, nothing reported.
    buildings_item_u* empty_row = row(vec3_t(0, 0, 80), vec3_t(3.4f, 0, 80), 0);
    ASSERT_EQ(empty_row->buildings.count, 0u);
    log.clear();
    empty_row->build_segments(false);
    EXPECT_EQ(empty_row->segment, nullptr);
    EXPECT_EQ(world->segment_pool.count, 1u);
    EXPECT_EQ(log.count(message_t::TYPE_ERROR), 0u);

    // The item is still read after destroy: its node slots must be empty, while the object itself
    // lasts until its references are gone.
    item->destroy();
    EXPECT_EQ(world->segment_pool.count, 0u) << "destroy deletes the segment";
    EXPECT_EQ(item->get_node(BUILDINGS_START), nullptr);
}

}  // namespace
}  // namespace zelvo
