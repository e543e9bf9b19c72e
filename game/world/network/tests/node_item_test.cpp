// Nodes: their map records over memory files, copying, and the controller's node lookup.
#include <cstring>
#include <vector>

#include "game/world/testing/world_fixture.h"
#include "zxcore/testing/memory_file.h"

namespace zelvo {
namespace {

class node_item : public world_test {
protected:
    // The tests that call this hand each node back with discard, unlike those that use add_node,
    // which puts the node into the world's array.
    node_item_u* new_node() { return static_cast<node_item_u*>(node_item_u::create_instance(system)); }
};

// The low byte goes first, whatever the byte order of the machine: 0x2000001 becomes 01 00 00 02.
void put_u32(std::vector<uint8_t>* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes->push_back(uint8_t(value >> (8 * i)));
}

void put_f32(std::vector<uint8_t>* bytes, float value)
{
    uint32_t bits;
    // The bit pattern is copied, not the value converted: 1.5 becomes 0x3FC00000 and is stored as
    // 00 00 C0 3F.
    std::memcpy(&bits, &value, 4);
    put_u32(bytes, bits);
}

// A node record field by field.
std::vector<uint8_t> record(vec3_t position, vec3_t direction, uint32_t backward, uint32_t forward, uint32_t flags,
                            uint8_t road_name)
{
    std::vector<uint8_t> bytes;
    for (unsigned i = 0; i < 3; ++i) put_f32(&bytes, position[i]);
    for (unsigned i = 0; i < 3; ++i) put_f32(&bytes, direction[i]);
    put_u32(&bytes, backward);
    put_u32(&bytes, forward);
    put_u32(&bytes, flags);
    bytes.push_back(road_name);
    return bytes;
}

// The expected bytes are built field by field, apart from save, so a change in field order or
// width shows up here.
TEST_F(node_item, saving_writes_the_record_with_the_edges_save_indices)
{
    for (int i = 0; i < 3; ++i) add_item();
    node_item_u* node = new_node();
    node->position = vec3_t(1.5f, -2, 3);
    node->direction = vec3_t(0, 0, 1);
    // Only the forward side is linked, so the record must carry 2 for it and 0xFFFFFFFF for the
    // empty backward side.
    node->forward_edge.set(static_cast<kdop_item_u*>(world->items.data[2]));
    node->node_flags = NODE_FLAG_START | NODE_FLAG_NO_CITY_ARROW;
    node->road_name_index = 7;
    memory_file_t file;
    ASSERT_TRUE(node->save(&file));
    EXPECT_EQ(file.bytes, record(vec3_t(1.5f, -2, 3), vec3_t(0, 0, 1), 0xFFFFFFFF, 2, 0x2000001, 7));
    EXPECT_EQ(file.bytes.size(), NODE_RECORD_BYTES);

    // The limits end the file at the field borders and, with 4 and 20, inside the two vectors. At
    // 36 only the road name byte is missing, and save must still report failure.
    for (size_t limit : {0, 4, 12, 20, 24, 28, 32, 36}) {
        SCOPED_TRACE(limit);
        memory_file_t short_file;
        short_file.write_limit = limit;
        EXPECT_FALSE(node->save(&short_file));
    }
    unit_base_t::discard(node);
}

// Seven items give the valid indices 0 to 6. With base 5, index 1 links item 6; index 3 would mean
// position 8, which leaves the link empty without a report because 3 alone is below the count. A
// bad index does not fail the load either: it still returns true and the remaining fields are
// read.
TEST_F(node_item, loading_links_the_edges_the_record_names)
{
    for (int i = 0; i < 7; ++i) add_item();
    const struct {
        const char* what;
        uint32_t backward, forward, base;
        int backward_item, forward_item;  // -1: no edge
        bool reported;
    } cases[] = {
        {"no edges", 0xFFFFFFFF, 0xFFFFFFFF, 0, -1, -1, false},
        {"both edges", 3, 0, 0, 3, 0, false},
        {"index at the item count", 7, 2, 0, -1, 2, true},
        {"index past the item count", 0xFFFFFFFE, 0xFFFFFFFF, 0, -1, -1, true},
        {"counted from the base", 1, 0xFFFFFFFF, 5, 6, -1, false},
        {"base and index outside the array", 0xFFFFFFFF, 3, 5, -1, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is emptied for each row, or a message from an earlier row would count for a
        // later one.
        log.clear();
        memory_file_t file;
        file.bytes = record(vec3_t(4, 5, 6), vec3_t(0, 1, 0), c.backward, c.forward, 0x8, NODE_NO_ROAD_NAME);
        node_item_u* node = new_node();
        // A new node already has 255 here, so another value is set first to prove that the 255
        // comes from the record.
        node->road_name_index = 3;
        ASSERT_TRUE(node->load(&file, c.base));
        EXPECT_EQ(node->position, vec3_t(4, 5, 6));
        EXPECT_EQ(node->direction, vec3_t(0, 1, 0));
        EXPECT_EQ(node->node_flags, 0x8u);
        EXPECT_EQ(node->road_name_index, NODE_NO_ROAD_NAME) << "255 stays none";
        EXPECT_EQ(node->backward_edge.get(), c.backward_item < 0 ? nullptr : world->items.data[c.backward_item]);
        EXPECT_EQ(node->forward_edge.get(), c.forward_item < 0 ? nullptr : world->items.data[c.forward_item]);
        EXPECT_EQ(log.contains("wrong item index", message_t::TYPE_ERROR), c.reported);
        unit_base_t::discard(node);
    }
}

// The record is cut right before each field in turn. Fields before the cut must hold the record's
// values and those after it what the node had before.
TEST_F(node_item, a_short_record_fails_and_keeps_the_fields_read_before)
{
    add_item();
    // Both edge indices are 0, which names the first item and does not mean an empty link, so a
    // link that was read is not null.
    const std::vector<uint8_t> whole = record(vec3_t(4, 5, 6), vec3_t(0, 1, 0), 0, 0, 0x8, 9);
    // The field whose read fails, by its offset.
    for (size_t cut : {0, 12, 24, 28, 32, 36}) {
        SCOPED_TRACE(cut);
        memory_file_t file;
        file.bytes.assign(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        node_item_u* node = new_node();
        // The flags are preset to a value other than the record's 0x8, so that an assignment from
        // a failed read would show.
        node->node_flags = 0x2;
        EXPECT_FALSE(node->load(&file, 0));
        EXPECT_EQ(node->position, cut > 0 ? vec3_t(4, 5, 6) : vec3_t(0, 0, 0));
        // There are three outcomes. Past 12 the vector is read; at 12 its read fails and leaves
        // zeros in place of the default; at 0 load has already stopped at the position, so the
        // default (1, 0, 0) remains.
        EXPECT_EQ(node->direction, cut > 12 ? vec3_t(0, 1, 0) : cut == 12 ? vec3_t(0, 0, 0) : vec3_t(1, 0, 0));
        EXPECT_EQ(node->backward_edge.get() != nullptr, cut > 24);
        EXPECT_EQ(node->forward_edge.get() != nullptr, cut > 28);
        EXPECT_EQ(node->node_flags, cut > 32 ? 0x8u : 0x2u);
        // Even the longest cut, 36 bytes, lacks the last byte, so the index is never assigned.
        EXPECT_EQ(node->road_name_index, NODE_NO_ROAD_NAME);
        unit_base_t::discard(node);
    }
}

// The source differs from a new node in every copied field and also has a forward edge, so both a
// forgotten field and a link copied by mistake would show.
TEST_F(node_item, copy_takes_the_place_and_flags_but_not_the_links)
{
    add_item();
    node_item_u* source = new_node();
    source->position = vec3_t(1, 2, 3);
    source->direction = vec3_t(0, 0, -1);
    source->node_flags = NODE_FLAG_FIXED;
    source->road_name_index = 4;
    source->forward_edge.set(static_cast<kdop_item_u*>(world->items.data[0]));
    node_item_u* copy = new_node();
    // The serial is noted before the copy because it must go on naming this node and not the
    // source.
    const uint32_t serial = copy->serial;
    copy->copy(source);
    EXPECT_EQ(copy->position, source->position);
    EXPECT_EQ(copy->direction, source->direction);
    EXPECT_EQ(copy->node_flags, NODE_FLAG_FIXED);
    EXPECT_EQ(copy->road_name_index, 4u);
    EXPECT_EQ(copy->forward_edge.get(), nullptr);
    EXPECT_EQ(copy->serial, serial);
    unit_base_t::discard(source);
    unit_base_t::discard(copy);
}

TEST_F(node_item, backward_item_type_answers_the_type_of_the_live_item_behind_the_node)
{
    test_item_u* road = add_item(ITEM_TYPE_ROAD);
    test_item_u* prefab = add_item(ITEM_TYPE_PREFAB);
    test_item_u* destroyed = add_item(ITEM_TYPE_ROAD);
    const struct {
        const char* what;
        test_item_u* backward;
        test_item_u* forward;
        int expected;
    } cases[] = {
        {"no backward item", nullptr, road, 0},
        {"a road", road, prefab, int(ITEM_TYPE_ROAD)},
        {"a prefab", prefab, nullptr, int(ITEM_TYPE_PREFAB)},
        {"a destroyed item", destroyed, road, 0},
    };
    // The item is destroyed before the rows link it, so get answers null for it while get_raw
    // still gives the pointer. This is how the last row can expect type 0 and an unchanged link at
    // once.
    destroyed->destroy();
    for (const auto& c : cases) {
        node_item_u* node = add_node(vec3_t(0, 0, 0));
        node->backward_edge.set(c.backward);
        node->forward_edge.set(c.forward);
        EXPECT_EQ(node_item_u::backward_item_type(node), c.expected) << c.what;
        EXPECT_EQ(node->backward_edge.get_raw(), c.backward) << c.what << ": the link is left as it was";
    }
    // A null node is a valid argument and counts as having nothing behind it.
    EXPECT_EQ(node_item_u::backward_item_type(nullptr), 0);
}

// 0xABCDEF uses the full 24 bits of save_index and 200 needs the top bit of the 8-bit road name,
// so a write that spilled from one field into the other would change a checked value.
TEST_F(node_item, the_index_operations_answer_the_save_index_or_none)
{
    add_item();
    test_item_u* item = add_item();
    node_item_u* node = add_node(vec3_t(0, 0, 0));
    node->road_name_index = 200;
    node->save_index = 0xABCDEF;
    // The item was added second, so its index is 1.
    EXPECT_EQ(world->get_item_index(item), 1u);
    EXPECT_EQ(world->get_node_index(node), 0xABCDEFu);
    EXPECT_EQ(node->road_name_index, 200u) << "the index shares its word with the road name";
    EXPECT_EQ(world->get_item_index(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(world->get_node_index(nullptr), 0xFFFFFFFFu);
}

// The search takes the first match in array order, not the nearest node. At x = 0.0999 the second
// node is nearer, 0.0499 away, yet the first is found. At 0.1 the first drops out, as the bound
// itself is excluded, and at 0.2 the nodes are 0.2 and 0.15 away, so a new one is made.
TEST_F(node_item, find_or_create_node_takes_the_first_node_within_a_tenth_of_a_metre)
{
    node_item_u* first = add_node(vec3_t(0, 0, 0));
    node_item_u* second = add_node(vec3_t(0.05f, 0, 0));
    const unsigned references = first->get_ref_count();
    {
        // The block ends the life of this reference, so the node it found is released before the
        // next search.
        unit_ref_t<node_item_u> found;
        world->find_or_create_node(&found, vec3_t(0.0999f, 0, 0));
        EXPECT_EQ(found.get(), first) << "both are near: the first wins";
        EXPECT_EQ(first->get_ref_count(), references + 1) << "the answer is counted";
    }
    {
        unit_ref_t<node_item_u> found;
        world->find_or_create_node(&found, vec3_t(0.1f, 0, 0));
        EXPECT_EQ(found.get(), second) << "0.1 m from the first is not within it";
    }
    unit_ref_t<node_item_u> made;
    world->find_or_create_node(&made, vec3_t(0.2f, 0, 0));
    ASSERT_NE(made.get(), nullptr);
    // The two searches before must not have added a node, so the new one is the third and stands
    // at index 2.
    ASSERT_EQ(world->nodes.count, 3u);
    EXPECT_EQ(world->nodes.data[2], made.get());
    EXPECT_EQ(made.get()->position, vec3_t(0.2f, 0, 0));
    EXPECT_TRUE(made.get()->is_owned());
}

}  // namespace
}  // namespace zelvo
