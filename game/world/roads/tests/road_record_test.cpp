// The road's map record over memory files: its layout, the round trip, failed reads and
// the nodes that loading links or makes.
#include <cstring>
#include <vector>

#include "game/world/roads/tests/road_world.h"
#include "zxcore/testing/memory_file.h"

namespace zelvo {
namespace {

class road_record : public road_world {
protected:
    road_item_u* new_road() { return static_cast<road_item_u*>(road_item_u::create_instance(system)); }

    // A road with every field distinct, between nodes 1 and 3 of the world.
    road_item_u* distinct_road()
    {
        for (int i = 0; i < 4; ++i) add_node(vec3_t(float(i) * 10, 0, 0));
        road_item_u* road = add_road();
        road->nodes[0].set(static_cast<node_item_u*>(world->nodes.data[1]));
        road->nodes[1].set(static_cast<node_item_u*>(world->nodes.data[3]));
        road->item_flags = 0x80C01;
        road->lod_class = 3;
        road->road_type = 0x01020304;
        road->road_shader = 7;
        road->sides[0] = road_side_t{18, -25, 3, 150, 3000, 4, 12, 2, 0.5f, 9, 1, 20};
        road->sides[1] = road_side_t{2, 5, 0xFFFF, -7, 100, 6, 64, 1, 2.0f, 0xFFFF, 7, -40};
        road->center_shader = 0xBEEF;
        road->length = 123.5f;  // not the nodes' distance: the file's value is kept
        road->road_id = 100007;
        return road;
    }
};

uint32_t u32_at(const std::vector<uint8_t>& bytes, size_t offset)
{
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

uint16_t u16_at(const std::vector<uint8_t>& bytes, size_t offset)
{
    return uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}

float f32_at(const std::vector<uint8_t>& bytes, size_t offset)
{
    const uint32_t bits = u32_at(bytes, offset);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void put_u32(std::vector<uint8_t>* bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) (*bytes)[offset + i] = uint8_t(value >> (8 * i));
}

TEST_F(road_record, the_record_holds_each_field_at_its_offset)
{
    road_item_u* road = distinct_road();
    memory_file_t file;
    ASSERT_TRUE(road->save(&file));
    const std::vector<uint8_t>& b = file.bytes;
    ASSERT_EQ(b.size(), ROAD_RECORD_BYTES);
    EXPECT_EQ(u32_at(b, 0), 2u);
    EXPECT_EQ(u32_at(b, 44), 0x80C01u) << "the common part's flags";
    EXPECT_EQ(b[48], 3u);
    EXPECT_EQ(u32_at(b, 49), 0x01020304u);
    EXPECT_EQ(u32_at(b, 53), 7u);
    EXPECT_EQ(u32_at(b, 57), 1u);
    EXPECT_EQ(u32_at(b, 61), 3u);
    const struct {
        size_t offset;
        uint16_t right, left;
    } halves[] = {{0, 18, 2},  {2, 0xFFE7, 5},   {4, 3, 0xFFFF}, {6, 150, 0xFFF9}, {8, 3000, 100},
                  {10, 4, 6},  {12, 12, 64},     {14, 2, 1},     {20, 9, 0xFFFF},  {22, 1, 7}};
    for (const auto& h : halves) {
        SCOPED_TRACE(h.offset);
        EXPECT_EQ(u16_at(b, 65 + h.offset), h.right);
        EXPECT_EQ(u16_at(b, 93 + h.offset), h.left);
    }
    EXPECT_EQ(f32_at(b, 65 + 16), 0.5f);
    EXPECT_EQ(f32_at(b, 93 + 16), 2.0f);
    EXPECT_EQ(u32_at(b, 65 + 24), 20u);
    EXPECT_EQ(u32_at(b, 93 + 24), uint32_t(-40));
    EXPECT_EQ(u16_at(b, 121), 0xBEEF);
    EXPECT_EQ(f32_at(b, 123), 123.5f);
    EXPECT_EQ(u32_at(b, 127), 100007u);
    EXPECT_EQ(u32_at(b, 131), 0u) << "no signs";
    EXPECT_EQ(u32_at(b, 135), 0u) << "no stamps";

    road->nodes[1].reset();
    memory_file_t without_end;
    ASSERT_TRUE(road->save(&without_end));
    EXPECT_EQ(u32_at(without_end.bytes, 61), 0xFFFFFFFFu);

    for (size_t limit : {0, 4, 49, 57, 65, 80, 93, 121, 123, 127, 131, 135}) {
        SCOPED_TRACE(limit);
        memory_file_t short_file;
        short_file.write_limit = limit;
        EXPECT_FALSE(road->save(&short_file));
    }
}

TEST_F(road_record, a_record_read_back_writes_the_same_bytes)
{
    road_item_u* road = distinct_road();
    memory_file_t file;
    ASSERT_TRUE(road->save(&file));
    road_item_u* loaded = new_road();
    file.position = 4;  // the map loader has read the type code
    ASSERT_TRUE(loaded->load(&file, 0));
    EXPECT_EQ(file.position, file.bytes.size());
    EXPECT_EQ(loaded->length, 123.5f);
    EXPECT_EQ(loaded->road_id, 100007u);
    EXPECT_EQ(loaded->get_node(0), world->nodes.data[1]);
    EXPECT_EQ(loaded->get_node(1), world->nodes.data[3]);
    memory_file_t again;
    ASSERT_TRUE(loaded->save(&again));
    EXPECT_EQ(again.bytes, file.bytes);
    unit_base_t::discard(loaded);
}

TEST_F(road_record, a_short_record_fails_its_load)
{
    road_item_u* road = distinct_road();
    memory_file_t file;
    ASSERT_TRUE(road->save(&file));
    const struct {
        const char* where;
        size_t size;
    } cases[] = {
        {"in the common part", 30},  {"at road_type", 51},     {"at node 1", 63},
        {"in the right side", 70},   {"in the left side", 110}, {"at the centre shader", 122},
        {"at the length", 125},      {"at the road id", 129},  {"at the sign count", 133},
        {"at the stamp count", 137},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        memory_file_t cut;
        cut.bytes.assign(file.bytes.begin(), file.bytes.begin() + c.size);
        cut.position = 4;
        road_item_u* loaded = new_road();
        EXPECT_FALSE(loaded->load(&cut, 0));
        unit_base_t::discard(loaded);
    }
}

TEST_F(road_record, loading_links_or_makes_the_nodes_it_names)
{
    // Slots: 0 a live node, 1 empty, 2 a dead node, 3 and 4 empty, 5 a live node.
    node_item_u* live = add_node(vec3_t(1, 0, 0));
    world->nodes.append(nullptr);
    node_item_u* dead = add_node(vec3_t(2, 0, 0));
    dead->destroy();
    world->nodes.append(nullptr);
    world->nodes.append(nullptr);
    node_item_u* sixth = add_node(vec3_t(6, 0, 0));

    memory_file_t blank;
    road_item_u* empty = new_road();
    ASSERT_TRUE(empty->save(&blank));
    unit_base_t::discard(empty);
    const struct {
        const char* what;
        int32_t index;
        uint32_t base;
        int slot;     // -1: no node
        bool is_new;  // the slot holds a node the load made
        bool loads;
    } cases[] = {
        {"a live node", 0, 0, 0, false, true},
        {"an empty slot", 1, 0, 1, true, true},
        {"a dead node", 2, 0, 2, true, true},
        {"none", -1, 0, -1, false, true},
        {"counted from the base", 2, 3, 5, false, true},
        {"the base and an empty slot", 0, 4, 4, true, true},
        {"past the array", 6, 0, -1, false, false},
        {"past the array from the base", 3, 3, -1, false, false},
        {"an index that wraps past the base", 0x7FFFFFFF, 0xFFFFFFF0u, -1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        memory_file_t file;
        file.bytes = blank.bytes;
        put_u32(&file.bytes, 57, uint32_t(c.index));
        file.position = 4;
        road_item_u* road = new_road();
        EXPECT_EQ(road->load(&file, c.base), c.loads);
        EXPECT_EQ(world->nodes.count, 6u) << "the array keeps its size";
        if (c.slot >= 0) {
            node_item_u* node = static_cast<node_item_u*>(world->nodes.data[c.slot]);
            ASSERT_NE(node, nullptr);
            EXPECT_TRUE(node->is_alive());
            EXPECT_TRUE(node->is_owned());
            EXPECT_EQ(road->get_node(0), node);
            EXPECT_EQ(node != live && node != sixth, c.is_new);
        } else {
            EXPECT_EQ(road->get_node(0), nullptr);
        }
        if (!c.loads) {
            EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
            EXPECT_TRUE(log.contains(("node index " + std::to_string(c.index)).c_str())) << log.entries[0].text;
        }
        unit_base_t::discard(road);
    }
}

}  // namespace
}  // namespace zelvo
