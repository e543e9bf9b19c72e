/*
 * Builds a world whose items report what is asked of them, and writes the byte records such items
 * are loaded from. SetUp puts the test clock into the world, so that time passes only when an
 * item's build or touch step adds step_cost_ms, or when a test sets it. Items enter either through
 * add_box_item or, after use_test_items, through the world's loader. Both ways lead to the same
 * item class, whose calls are collected in one static list that events_of filters by item. The
 * static event list and clock outlive a single test, so SetUp resets them.
 */
#include "world_map_fixture.h"

#include <cstring>

#include "game/world/items/record_io.h"
#include "game/world/points/city_item.h"
#include "game/world/points/cut_plane_item.h"
#include "game/world/points/mover_item.h"
#include "game/world/points/no_weather_item.h"
#include "game/world/points/point_nodes.h"
#include "zxshared/render/matrix_stack.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(map_test_item_u);

std::vector<item_event_t> world_map_test::events;
double world_map_test::clock_ms = 0.0;
double world_map_test::step_cost_ms = 0.0;

namespace {

void record_event(const kdop_item_u* item, const char* what)
{
    world_map_test::events.push_back({item, what});
}

// All listed codes lead to the same class, so the class cannot tell an item its code; load reads
// it from the record. 9 and 12 have no row.
const item_type_row_t test_rows[] = {
    {1, &map_test_item_u::unit_descriptor},  {2, &map_test_item_u::unit_descriptor},
    {3, &map_test_item_u::unit_descriptor},  {4, &map_test_item_u::unit_descriptor},
    {5, &map_test_item_u::unit_descriptor},  {6, &map_test_item_u::unit_descriptor},
    {7, &map_test_item_u::unit_descriptor},  {8, &map_test_item_u::unit_descriptor},
    {10, &map_test_item_u::unit_descriptor}, {11, &map_test_item_u::unit_descriptor},
    {13, &map_test_item_u::unit_descriptor},
};

}  // namespace

// The node references are dropped first, while the item is still whole; its attributes and then
// the parent's part follow.
void map_test_item_u::destroy()
{
    for (unit_ref_t<node_item_u>& node : nodes) node.reset();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

// The type code is written twice, before and after the common part. load starts after the first
// one and reads only the second. The && chain stops writing at the first failure.
bool map_test_item_u::save(file_t* file)
{
    bool ok = record_write_u32(file, type_code) && kdop_item_u::save(file) && record_write_u32(file, type_code) &&
              record_write_u32(file, node_count);
    for (uint32_t i = 0; i < node_count && ok; ++i) ok = point_write_node(file, nodes[i].get());
    return ok;
}

bool map_test_item_u::load(file_t* file, uint32_t node_index_base)
{
    if (!kdop_item_u::load(file, node_index_base) || !record_read_u32(file, &type_code) ||
        !record_read_u32(file, &node_count))
        return false;
    // This check has to come before the loop: nodes has three places, and a count of 4 from the
    // file would write past them.
    if (node_count > MAP_TEST_MAX_NODES) return false;
    for (uint32_t i = 0; i < node_count; ++i)
        if (!point_read_node(file, node_index_base, &nodes[i])) return false;
    return true;
}

int32_t map_test_item_u::get_tree_index() const
{
    if (type_code >= 1 && type_code <= 4) return 0;
    return type_code == ITEM_TYPE_CUT_PLANE ? 2 : 1;
}

void map_test_item_u::build_segments(bool is_over_budget)
{
    record_event(this, is_over_budget ? "build over" : "build");
    // The time is added after the event, so a caller that checks the clock between items sees the
    // cost of those already done: at a cost of 5, three builds move it by 15.
    world_map_test::clock_ms += world_map_test::step_cost_ms;
}

void map_test_item_u::ensure_collision()
{
    record_event(this, "touch");
    world_map_test::clock_ms += world_map_test::step_cost_ms;
}

// These three only record the call; unlike the build and touch steps they leave the clock where it
// is.
void map_test_item_u::on_segment_released() { record_event(this, "release"); }
void map_test_item_u::draw_extras() { record_event(this, "extras"); }
void map_test_item_u::after_load() { record_event(this, "after load"); }

void world_map_test::SetUp()
{
    // The base comes first because it provides the bank and the world used below.
    road_world::SetUp();
    ASSERT_TRUE(city_item_u::register_class(bank));
    ASSERT_TRUE(cut_plane_item_u::register_class(bank));
    ASSERT_TRUE(mover_item_u::register_class(bank));
    ASSERT_TRUE(no_weather_item_u::register_class(bank));
    ASSERT_TRUE(map_test_item_u::register_class(bank));
    events.clear();
    clock_ms = 0.0;
    step_cost_ms = 0.0;
    world->query_clock = test_clock;
    gfx_camera_reset();
}

void world_map_test::TearDown()
{
    gfx_camera_reset();
    // The events hold plain item pointers, so they are dropped before the base takes its world
    // down.
    events.clear();
    road_world::TearDown();
}

void world_map_test::use_test_items()
{
    world->item_types = test_rows;
    // The count is taken from the table itself, so a new row needs no change here.
    world->item_type_count = sizeof test_rows / sizeof test_rows[0];
}

map_test_item_u* world_map_test::add_box_item(uint32_t code, const vec3_t& lo, const vec3_t& hi, const char* label)
{
    map_test_item_u* item = static_cast<map_test_item_u*>(map_test_item_u::create_instance(system));
    item->type_code = code;
    item->bounds.set_box(lo, hi);
    item->label = label;
    // The index is taken before the append, so it equals the item's place in the list: 0 for the
    // first one.
    item->save_index = world->items.count;
    item->add_ref();
    item->set_owned(true);
    world->items.append(item);
    return item;
}

std::vector<std::string> world_map_test::events_of(const kdop_item_u* item)
{
    std::vector<std::string> out;
    // Items are matched by address and never dereferenced, so the events of an item already
    // released can still be asked for.
    for (const item_event_t& event : events)
        if (event.item == item) out.push_back(event.what);
    return out;
}

// Shifting puts the lowest byte first whatever the machine's own order: 0x12345678 becomes 78 56
// 34 12.
void put_u32(std::vector<uint8_t>* bytes, uint32_t value)
{
    for (unsigned i = 0; i < 4; ++i) bytes->push_back(uint8_t(value >> (8 * i)));
}

void put_f32(std::vector<uint8_t>* bytes, float value)
{
    uint32_t bits;
    // Copies the bit pattern instead of converting the number: 1.0 is 0x3F800000 and is written as
    // 00 00 80 3F.
    std::memcpy(&bits, &value, 4);
    put_u32(bytes, bits);
}

// All minimum values of the hull come first, then all maximum values, a zero word and a single
// byte for the class. The leading type code is not written here, so a caller building a whole item
// has to put it in front.
void put_common(std::vector<uint8_t>* bytes, const vec3_t& lo, const vec3_t& hi, uint8_t lod_class)
{
    kdop_t hull;
    hull.set_box(lo, hi);
    for (float value : hull.min) put_f32(bytes, value);
    for (float value : hull.max) put_f32(bytes, value);
    put_u32(bytes, 0);
    bytes->push_back(lod_class);
}

}  // namespace zelvo
