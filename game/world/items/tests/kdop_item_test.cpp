// The item base: the common record over memory files, the lod class, the serials and the
// base behaviour of the traffic operations.
#include <cstring>
#include <vector>

#include "game/world/testing/world_fixture.h"
#include "zxcore/testing/memory_file.h"

namespace zelvo {
namespace {

class kdop_item : public world_test {};

// Uses the class's own create_instance and not the factory, because no type code names
// kdop_item_u.
kdop_item_u* new_item(unit_system_t* system)
{
    return static_cast<kdop_item_u*>(kdop_item_u::create_instance(system));
}

// Gives the raw bits, so that a comparison tells apart values that == treats as equal, such as 0
// and -0.
uint32_t float_bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Decodes the word without the record helpers, so a byte order mistake shared by their reader and
// writer would still show.
uint32_t word_at(const std::vector<uint8_t>& bytes, size_t offset)
{
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

TEST_F(kdop_item, a_new_item_saves_empty_bounds_and_loads_them_back_unchanged)
{
    kdop_item_u* item = new_item(system);
    EXPECT_EQ(item->item_flags, 0u);
    EXPECT_EQ(item->item_state, 0);
    EXPECT_EQ(item->proximity_distance_sq, 22500.0f);
    memory_file_t file;
    ASSERT_TRUE(item->save(&file));
    ASSERT_EQ(file.bytes.size(), ITEM_COMMON_RECORD_BYTES);
    for (unsigned i = 0; i < 5; ++i) {
        // Offsets are 4 less than in the header's record table, because the base save does not
        // write the type code: minima start at 0, maxima at 20, the flags at 40 and the lod byte
        // at 44. Empty bounds have a large positive minimum and its negative as the maximum, so
        // the two patterns differ only in the sign bit.
        EXPECT_EQ(word_at(file.bytes, 4 * i), 0x7F7D87D7u) << "minimum " << i;
        EXPECT_EQ(word_at(file.bytes, 20 + 4 * i), 0xFF7D87D7u) << "maximum " << i;
    }
    EXPECT_EQ(word_at(file.bytes, 40), 0u);
    EXPECT_EQ(file.bytes[44], 0u);

    kdop_item_u* loaded = new_item(system);
    // Bounds, flags and lod class all get values that differ from the saved ones, so a field that
    // load skipped would show.
    loaded->bounds.extend(vec3_t(1, 2, 3));
    loaded->item_flags = 5;
    loaded->lod_class = 2;
    // Reading has to start again at the first byte of the record that was just written.
    file.position = 0;
    EXPECT_TRUE(loaded->load(&file, 0));
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(float_bits(loaded->bounds.min[i]), 0x7F7D87D7u);
        EXPECT_EQ(float_bits(loaded->bounds.max[i]), 0xFF7D87D7u);
    }
    EXPECT_EQ(loaded->item_flags, 0u);
    EXPECT_EQ(loaded->lod_class, 0u);
    unit_base_t::discard(item);
    unit_base_t::discard(loaded);
}

// The record of an item whose ten bounds are 1 ... 10, flags 0xA5A5 and lod class 4, cut
// after each of its fields.
TEST_F(kdop_item, a_short_record_keeps_what_was_read_and_zeroes_the_failed_bound)
{
    kdop_item_u* source = new_item(system);
    for (unsigned i = 0; i < 5; ++i) {
        // Minima become 1 to 5 and maxima 6 to 10, so plane p holds p + 1 and a bound read into
        // the wrong place is seen.
        source->bounds.min[i] = float(i + 1);
        source->bounds.max[i] = float(i + 6);
    }
    source->item_flags = 0xA5A5;
    source->lod_class = 4;
    memory_file_t whole;
    ASSERT_TRUE(source->save(&whole));

    // The cuts run from 0 to 44 in steps of 4 and each falls on the start of a field: ten bounds,
    // the flags, then the lod byte. The longest file lacks only that last byte, so every load has
    // to fail.
    for (size_t cut = 0; cut < ITEM_COMMON_RECORD_BYTES; cut += 4) {
        SCOPED_TRACE(cut);
        memory_file_t file;
        file.bytes.assign(whole.bytes.begin(), whole.bytes.begin() + std::ptrdiff_t(cut));
        kdop_item_u* item = new_item(system);
        // These differ from the record's 0xA5A5 and 4, so a field that was kept can be told from
        // one that was read.
        item->item_flags = 7;
        item->lod_class = 2;
        EXPECT_FALSE(item->load(&file, 0));
        const size_t failed = cut / 4;  // the plane whose read failed (10: flags, 11: lod)
        for (size_t plane = 0; plane < 10; ++plane) {
            const float value = plane < 5 ? item->bounds.min[plane] : item->bounds.max[plane - 5];
            const float empty = plane < 5 ? KDOP_EMPTY : -KDOP_EMPTY;
            // For a cut at 24, failed is 6: planes 0 to 5 hold 1 to 6, plane 6 is 0, and planes 7
            // to 9 keep the empty maximum of a new item.
            const float expected = plane < failed ? float(plane + 1) : plane == failed ? 0.0f : empty;
            EXPECT_EQ(value, expected) << "plane " << plane;
        }
        // The flags are read only after all ten bounds, so they change only for the cut at 44,
        // where failed is 11.
        EXPECT_EQ(item->item_flags, failed > 10 ? 0xA5A5u : 7u);
        // None of the cut files contains the lod byte, so the earlier value stays in every pass.
        EXPECT_EQ(item->lod_class, 2u);
        unit_base_t::discard(item);
    }
    unit_base_t::discard(source);
}

TEST_F(kdop_item, a_failed_write_at_any_field_fails_the_save)
{
    kdop_item_u* item = new_item(system);
    // The limits step through the offsets of the twelve fields, 0 to 44, so that each field in
    // turn is the first that does not fit.
    for (size_t limit = 0; limit < ITEM_COMMON_RECORD_BYTES; limit += 4) {
        SCOPED_TRACE(limit);
        memory_file_t file;
        file.write_limit = limit;
        EXPECT_FALSE(item->save(&file));
    }
    unit_base_t::discard(item);
}

TEST_F(kdop_item, lod_class_maps_the_distance_type_byte_and_serials_count_up)
{
    const struct {
        uint32_t byte;
        uint32_t lod;
    } cases[] = {{0, 0}, {1, 0}, {3, 2}, {4, 3}};
    kdop_item_u* item = new_item(system);
    for (const auto& c : cases) {
        item->lod_class = c.byte;
        EXPECT_EQ(item->get_lod_class(), c.lod) << c.byte;
    }
    kdop_item_u* next = new_item(system);
    // Only the difference is checked, because the counter belongs to the whole module and items
    // made by other tests advance it too.
    EXPECT_EQ(next->serial, item->serial + 1);

    node_item_u* node = static_cast<node_item_u*>(node_item_u::create_instance(system));
    node_item_u* next_node = static_cast<node_item_u*>(node_item_u::create_instance(system));
    EXPECT_EQ(next_node->serial, node->serial + 1) << "nodes count apart from items";
    kdop_item_u* third = new_item(system);
    // Two nodes were made between next and third, so a difference of 1 shows that they took
    // nothing from the items' counter.
    EXPECT_EQ(third->serial, next->serial + 1);
    EXPECT_EQ(node->direction, vec3_t(1, 0, 0));
    EXPECT_EQ(node->road_name_index, NODE_NO_ROAD_NAME);
    // The list's type is spelled out because the pointers are of two classes, from which no common
    // element type would be deduced.
    for (unit_base_t* unit : std::initializer_list<unit_base_t*>{item, next, third, node, next_node})
        unit_base_t::discard(unit);
}

TEST_F(kdop_item, the_base_traffic_operations_report_once_each_and_change_nothing)
{
    kdop_item_u* item = new_item(system);
    // State and flags start out non-zero, so that an operation that cleared them would be noticed.
    item->item_state = 0x2;
    item->item_flags = 0x11;
    // A null route is enough for all five calls, since the base versions leave the parameter
    // unnamed and cannot read it.
    item->advance_path(nullptr, 0.5f);
    item->begin_path(nullptr);
    item->get_lane_offsets(nullptr);
    item->plan_route(nullptr);
    item->change_lane(nullptr, 1);
    // Five reports for five calls also show that reporting returns to the caller here; otherwise
    // the later operations would not have run.
    ASSERT_EQ(log.count(message_t::TYPE_ERROR), 5u);
    for (const capture_log_t::entry_t& entry : log.entries) {
        // The file name is the same for all five, because the helper that they share passes its
        // own __FILE__.
        EXPECT_NE(entry.text.find("kdop_item.cpp:"), std::string::npos) << entry.text;
        EXPECT_NE(entry.text.find(": Pure virtual method!"), std::string::npos) << entry.text;
    }
    EXPECT_EQ(item->item_state, 0x2);
    EXPECT_EQ(item->item_flags, 0x11u);
    EXPECT_EQ(item->get_type(), 0u);
    EXPECT_STREQ(item->get_type_name(), "Undef");
    EXPECT_EQ(item->get_tree_index(), -1);
    EXPECT_TRUE(item->is_segment_ready());
    EXPECT_EQ(item->get_segment_factor(vec3_t(0, 0, 0)), 1.0f);
    unit_base_t::discard(item);
}

}  // namespace
}  // namespace zelvo
