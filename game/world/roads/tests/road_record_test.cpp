// The road's map record over memory files: its layout, the round trip, failed reads and
// the nodes that loading links or makes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "game/world/roads/sign_item.h"
#include "game/world/roads/stamp_item.h"
#include "game/world/roads/tests/road_world.h"
#include "zxcore/testing/memory_file.h"

namespace zelvo {
namespace {

// A memory file whose reads fail past a limit while its size stays that of its bytes, as
// a file that breaks off while it is read.
class breaking_file_t : public memory_file_t {
public:
    // A read that would cross the limit fails whole: it delivers no bytes and leaves the position
    // where it was. A read that ends exactly at the limit still succeeds.
    bool read(void* buffer, uint32_t n) override
    {
        if (position + n > read_limit) return false;
        return memory_file_t::read(buffer, n);
    }
    // The default is the largest size_t, so a file without a limit set behaves like a plain memory
    // file.
    size_t read_limit = ~size_t(0);
};

class road_record : public road_world {
protected:
    void SetUp() override
    {
        road_world::SetUp();
        load_world_data();
    }

    // The road is not added to the world's items, so the test that makes it has to discard it.
    road_item_u* new_road() { return static_cast<road_item_u*>(road_item_u::create_instance(system)); }

    // A road with every field distinct, between nodes 1 and 3 of the world.
    road_item_u* distinct_road(unsigned sign_count = 0, unsigned stamp_count = 0)
    {
        // A repeated call adds four more nodes, yet the links below still go to the world's nodes
        // 1 and 3. These indices differ from each other and from 0, so swapped or unset links show
        // up.
        for (int i = 0; i < 4; ++i) add_node(vec3_t(float(i) * 10, 0, 0));
        road_item_u* road = add_road();
        road->nodes[0].set(static_cast<node_item_u*>(world->nodes.data[1]));
        road->nodes[1].set(static_cast<node_item_u*>(world->nodes.data[3]));
        road->item_flags = 0x80C01;
        road->lod_class = 3;
        road->road_type = 0x01020304;
        road->road_shader = 7;
        // Negative values and 0xFFFF are among the fields, so a wrong width or a lost sign changes
        // the bytes.
        road->sides[0] = road_side_t{18, -25, 3, 150, 3000, 4, 12, 2, 0.5f, 9, 1, 20};
        road->sides[1] = road_side_t{2, 5, 0xFFFF, -7, 100, 6, 64, 1, 2.0f, 0xFFFF, 7, -40};
        road->center_shader = 0xBEEF;
        // Nodes 1 and 3 stand 20 m apart, so a length worked out again from them could not pass
        // for 123.5.
        road->length = 123.5f;  // not the nodes' distance: the file's value is kept
        road->road_id = 100007;
        add_signs_and_stamps(road, sign_count, stamp_count);
        return road;
    }
};

uint32_t u32_at(const std::vector<uint8_t>& bytes, size_t offset)
{
    // Puts the value together from the lowest byte up, so the check does not depend on the byte
    // order of the machine.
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
    // Copies the bits, because reading an integer's storage through a float pointer would break
    // the aliasing rules.
    std::memcpy(&value, &bits, 4);
    return value;
}

// Overwrites four bytes in place, lowest first; the vector must already reach offset + 4.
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
    // Offsets within a side's 28 bytes: the right side starts at 65, the left at 93, and the
    // centre shader follows at 121. Negative values appear in two's complement, so -25 is 0xFFE7
    // and -7 is 0xFFF9.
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

    // A road without an end node can still be saved; the index is then written as all ones, which
    // reads back as -1.
    road->nodes[1].reset();
    memory_file_t without_end;
    ASSERT_TRUE(road->save(&without_end));
    EXPECT_EQ(u32_at(without_end.bytes, 61), 0xFFFFFFFFu);

    // Each limit breaks the write at a different place, and save has to report it. The last, 135,
    // lets everything through but the stamp count, the final 4 of the 139 bytes.
    for (size_t limit : {0, 4, 49, 57, 65, 80, 93, 121, 123, 127, 131, 135}) {
        SCOPED_TRACE(limit);
        memory_file_t short_file;
        short_file.write_limit = limit;
        EXPECT_FALSE(road->save(&short_file));
    }
}

TEST_F(road_record, records_with_signs_and_stamps_read_back_to_the_same_bytes)
{
    const struct {
        unsigned signs, stamps;
        // The size is 139 + 92 for each sign + 16 for each stamp: one sign and three stamps make
        // 139 + 92 + 48 = 279.
        size_t size;
    } cases[] = {{0, 0, 139}, {2, 0, 323}, {1, 3, 279}, {0, 2, 171}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.signs << " signs, " << c.stamps << " stamps");
        road_item_u* road = distinct_road(c.signs, c.stamps);
        memory_file_t file;
        ASSERT_TRUE(road->save(&file));
        const std::vector<uint8_t>& b = file.bytes;
        ASSERT_EQ(b.size(), c.size);
        EXPECT_EQ(u32_at(b, 131), c.signs);
        for (unsigned i = 0; i < c.signs; ++i) {
            memory_file_t one;
            ASSERT_TRUE(road->signs[i]->save(&one));
            // A sign sits in the road's record byte for byte as its own save writes it.
            EXPECT_TRUE(std::equal(one.bytes.begin(), one.bytes.end(), b.begin() + 135 + 92 * i)) << "sign " << i;
        }
        const size_t stamps_at = 135 + 92 * c.signs;
        EXPECT_EQ(u32_at(b, stamps_at), c.stamps);
        for (unsigned i = 0; i < c.stamps; ++i) {
            EXPECT_EQ(u32_at(b, stamps_at + 4 + 16 * i), 7 + i) << "stamp " << i << ": the shader first";
            EXPECT_EQ(u32_at(b, stamps_at + 8 + 16 * i), 3 + i);
        }

        road_item_u* loaded = new_road();
        file.position = 4;  // the map loader has read the type code
        ASSERT_TRUE(loaded->load(&file, 0));
        // The load must stop exactly at the record's end, or whatever is read next from the file
        // would start at the wrong byte.
        EXPECT_EQ(file.position, b.size());
        EXPECT_EQ(loaded->length, 123.5f) << "taken from the file";
        EXPECT_EQ(loaded->road_id, 100007u);
        EXPECT_EQ(loaded->get_node(0), world->nodes.data[1]);
        EXPECT_EQ(loaded->get_node(1), world->nodes.data[3]);
        ASSERT_EQ(loaded->signs.count, c.signs);
        ASSERT_EQ(loaded->stamps.count, c.stamps);
        if (c.signs) {
            // Without this check, two null board roads would compare equal and prove nothing.
            ASSERT_NE(road->signs[0]->board_roads[0].get(), nullptr);
            EXPECT_EQ(loaded->signs[0]->board_roads[0].get(), road->signs[0]->board_roads[0].get());
        }
        memory_file_t again;
        ASSERT_TRUE(loaded->save(&again));
        // Saving the loaded road again compares every stored field at once, including those not
        // checked one by one above.
        EXPECT_EQ(again.bytes, b);
        unit_base_t::discard(loaded);
    }
}

// The load has to compare a count with the bytes left before it makes anything. 0x10000000 stamps
// of 16 bytes come to 2^32, which is 0 in 32 bits, so a product of that width would seem to fit.
// The "one too many" rows are a single byte short: two signs and the stamp count need 323 bytes
// and get 322, three stamps need 187 and get 186.
TEST_F(road_record, sign_and_stamp_counts_that_cannot_fit_fail_before_anything_is_made)
{
    road_item_u* road = distinct_road();
    memory_file_t blank;
    ASSERT_TRUE(road->save(&blank));
    const struct {
        const char* what;
        size_t offset;  // of the count
        uint32_t count;
        size_t file_size;
    } cases[] = {
        {"0x10000000 signs in 300 bytes", 131, 0x10000000, 300},
        {"one sign too many", 131, 2, 135 + 92 + 4 + 91},
        {"every sign", 131, 0xFFFFFFFF, 300},
        {"0x10000000 stamps in 300 bytes", 135, 0x10000000, 300},
        {"one stamp too many", 135, 3, 139 + 47},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        memory_file_t file;
        file.bytes = blank.bytes;
        // Cuts or pads the 139 bytes to the size of the case; the bytes added are zero.
        file.bytes.resize(c.file_size);
        put_u32(&file.bytes, c.offset, c.count);
        file.position = 4;
        road_item_u* loaded = new_road();
        EXPECT_FALSE(loaded->load(&file, 0));
        EXPECT_EQ(loaded->signs.count, 0u);
        EXPECT_EQ(loaded->stamps.count, 0u);
        EXPECT_TRUE(log.contains("do not fit")) << (log.entries.empty() ? "" : log.entries[0].text);
        unit_base_t::discard(loaded);
    }
}

// The file keeps its full size, so the counts pass the check against it and the failure has to
// come from the read itself. The limits walk through the record; the last one, 370, is one byte
// short of the 371 that two signs and three stamps take.
TEST_F(road_record, a_short_record_fails_its_load)
{
    road_item_u* road = distinct_road(2, 3);
    memory_file_t file;
    ASSERT_TRUE(road->save(&file));
    const struct {
        const char* where;
        size_t size;
    } cases[] = {
        {"in the common part", 30},  {"at road_type", 51},     {"at node 1", 63},
        {"in the right side", 70},   {"in the left side", 110}, {"at the centre shader", 122},
        {"at the length", 125},      {"at the road id", 129},  {"at the sign count", 133},
        {"inside the first sign", 135 + 30}, {"inside the second sign", 135 + 92 + 90},
        {"at the stamp count", 135 + 184 + 2}, {"inside a stamp", 135 + 184 + 4 + 16 + 5},
        {"inside the last stamp", 135 + 184 + 4 + 47},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        breaking_file_t cut;
        cut.bytes = file.bytes;
        cut.read_limit = c.size;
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
    // The destroyed node stays in its slot, so the load finds a pointer there that is not null but
    // not alive either.
    dead->destroy();
    world->nodes.append(nullptr);
    world->nodes.append(nullptr);
    node_item_u* sixth = add_node(vec3_t(6, 0, 0));

    memory_file_t blank;
    road_item_u* empty = new_road();
    ASSERT_TRUE(empty->save(&blank));
    unit_base_t::discard(empty);
    // The slot is index + base: 2 from base 3 is slot 5, and 3 from base 3 is 6, past the six
    // slots. In the last row the sum wraps in 32 bits to 0x7FFFFFEF, which is still outside. The
    // cases share one world, and each that makes a node uses a slot of its own, so none finds a
    // node left by another.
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
        // Offset 57 holds the first node's index; the end node stays unset as the empty road saved
        // it.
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
            // A made node must be neither of the two live ones; the dead node is ruled out by the
            // check for being alive.
            EXPECT_EQ(node != live && node != sixth, c.is_new);
        } else {
            EXPECT_EQ(road->get_node(0), nullptr);
        }
        if (!c.loads) {
            EXPECT_EQ(log.count(message_t::TYPE_ERROR), 1u);
            // The message names the index as the file holds it, without the base: 3 and not 6 for
            // the row with base 3.
            EXPECT_TRUE(log.contains(("node index " + std::to_string(c.index)).c_str())) << log.entries[0].text;
        }
        unit_base_t::discard(road);
    }
}

}  // namespace
}  // namespace zelvo
