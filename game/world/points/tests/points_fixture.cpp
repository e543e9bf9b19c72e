/*
 * Builds the world that point item tests run in, and turns item records and queued editor lines
 * into plain values they can compare. SetUp registers the item classes in the bank before a test
 * creates items from them. The debug line cache outlives a single test, so it is emptied on the
 * way in, on the way out and after each reading. Records pass through a memory file, and the
 * record functions read or patch their bytes at given offsets.
 */
#include "points_fixture.h"

#include "game/render/support/debug_lines.h"
#include "game/world/points/city_item.h"
#include "game/world/points/cut_plane_item.h"
#include "game/world/points/mission_point_item.h"
#include "game/world/points/mover_item.h"
#include "game/world/points/no_weather_item.h"
#include "game/world/points/quest_point_item.h"
#include "game/world/points/services_item.h"

namespace zelvo {

void points_test::SetUp()
{
    world_test::SetUp();
    ASSERT_TRUE(city_item_u::register_class(bank));
    ASSERT_TRUE(cut_plane_item_u::register_class(bank));
    ASSERT_TRUE(mover_item_u::register_class(bank));
    ASSERT_TRUE(no_weather_item_u::register_class(bank));
    ASSERT_TRUE(mission_point_item_u::register_class(bank));
    ASSERT_TRUE(services_item_u::register_class(bank));
    ASSERT_TRUE(quest_point_item_u::register_class(bank));
    debug_lines_clear();
}

void points_test::TearDown()
{
    debug_lines_clear();
    world_test::TearDown();
}

void points_test::add_empty_node_slots(unsigned count)
{
    // resize takes the new total, so 3 nodes and a count of 2 ask for 5.
    ASSERT_TRUE(world->nodes.resize(world->nodes.count + count));
}

std::vector<uint8_t> points_test::save(kdop_item_u* item)
{
    memory_file_t file;
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(item->save(&file));
    return file.bytes;
}

bool points_test::load(kdop_item_u* item, const std::vector<uint8_t>& bytes, uint32_t node_index_base)
{
    memory_file_t file;
    file.bytes = bytes;
    file.position = 4;
    return item->load(&file, node_index_base);
}

std::vector<drawn_line_t> points_test::lines()
{
    std::vector<drawn_line_t> out;
    debug_lines_visit(
        [](void* user, const vec3_t* points, unsigned count, uint32_t colour) {
            static_cast<std::vector<drawn_line_t>*>(user)->push_back({std::vector<vec3_t>(points, points + count), colour});
        },
        &out);
    debug_lines_clear();
    return out;
}

uint32_t record_u32(const std::vector<uint8_t>& bytes, size_t offset)
{
    // at() throws when the record is too short; bytes 01 02 00 00 give 0x0201.
    return uint32_t(bytes.at(offset)) | uint32_t(bytes.at(offset + 1)) << 8 | uint32_t(bytes.at(offset + 2)) << 16 |
           uint32_t(bytes.at(offset + 3)) << 24;
}

uint64_t record_u64(const std::vector<uint8_t>& bytes, size_t offset)
{
    return uint64_t(record_u32(bytes, offset)) | uint64_t(record_u32(bytes, offset + 4)) << 32;
}

float record_f32(const std::vector<uint8_t>& bytes, size_t offset)
{
    const uint32_t bits = record_u32(bytes, offset);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void record_put_u32(std::vector<uint8_t>* bytes, size_t offset, uint32_t value)
{
    for (unsigned i = 0; i < 4; ++i) bytes->at(offset + i) = uint8_t(value >> (8 * i));
}

}  // namespace zelvo
