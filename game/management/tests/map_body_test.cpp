// The map body: loading into empty and loaded worlds, pasting at an offset, the refused
// and damaged bodies (the world stays as it was), saving with fresh indices and failing
// writes, the backup copy, the start position, and the real item kinds' round trip.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/world/network/node_item.h"
#include "game/world/points/city_item.h"
#include "game/world/points/cut_plane_item.h"
#include "game/world/points/mover_item.h"
#include "world_map_fixture.h"
#include "zxcore/files/fs.h"
#include "zxcore/testing/file_size_limit.h"

namespace zelvo {
namespace {

// A body of test items: each item names its nodes by index (-1: none); every node's
// forward edge is item 0 when there are items.
struct body_item_t {
    // Written twice for an item: once ahead of the record as the type code the loader picks a kind
    // by, and again inside it after the common part.
    uint32_t code;
    vec3_t lo, hi;
    // Each index goes out as an unsigned word, so -1 becomes 0xFFFFFFFF.
    std::vector<int32_t> nodes;
};

// Builds the bytes by hand rather than through save_map, so the loader and the saver are both
// checked against an independent layout. The order is version, node count, item count, the item
// records, the node records and the start position. The node count comes before the item count
// although the items are written first.
std::vector<uint8_t> body(const std::vector<body_item_t>& items, const std::vector<vec3_t>& nodes,
                          const vec3_t& start, uint32_t version = MAP_BODY_VERSION)
{
    std::vector<uint8_t> out;
    put_u32(&out, version);
    put_u32(&out, uint32_t(nodes.size()));
    put_u32(&out, uint32_t(items.size()));
    for (const body_item_t& item : items) {
        put_u32(&out, item.code);
        put_common(&out, item.lo, item.hi);
        put_u32(&out, item.code);
        put_u32(&out, uint32_t(item.nodes.size()));
        for (int32_t index : item.nodes) put_u32(&out, uint32_t(index));
    }
    // A node record takes 37 bytes: six floats, three words and one byte. For two_roads() that
    // makes 74 bytes between the last item and the start position.
    for (const vec3_t& p : nodes) {
        for (float v : {p.x, p.y, p.z, 1.0f, 0.0f, 0.0f}) put_f32(&out, v);
        put_u32(&out, WORLD_INDEX_NONE);
        // Index 0 is relative to this body, not to the world, which is what the double load test
        // relies on when it looks for each copy's own first item.
        put_u32(&out, items.empty() ? WORLD_INDEX_NONE : 0);
        put_u32(&out, 0);
        out.push_back(NODE_NO_ROAD_NAME);
    }
    for (float v : {start.x, start.y, start.z}) put_f32(&out, v);
    return out;
}

// Two items on two shared nodes, start (1, 2, 3).
std::vector<uint8_t> two_roads()
{
    // The first item names both nodes and the second names only node 1, so node 1 is shared and
    // neither node is left without an item.
    return body({{2, {0, 0, 0}, {10, 1, 10}, {0, 1}}, {11, {-5, 0, -5}, {5, 2, 5}, {1}}},
                {{0, 0, 0}, {10, 0, 10}}, {1, 2, 3});
}

class map_body : public world_map_test {
protected:
    void SetUp() override
    {
        // The base set-up comes first because use_test_items() changes the world that it prepares.
        world_map_test::SetUp();
        use_test_items();
    }
    // With a null offset the body is loaded as a map and sets the start position; with an offset
    // it is pasted, and the world's own start position stays.
    bool load(const std::vector<uint8_t>& bytes, const vec3_t* offset = nullptr)
    {
        memory_file_t file;
        file.bytes = bytes;
        return world->load_map(&file, offset);
    }
    std::vector<uint8_t> save()
    {
        memory_file_t file;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // cannot be used in a function that returns the bytes.
        EXPECT_TRUE(world->save_map(&file));
        return file.bytes;
    }
    // The cast is unchecked, so this is valid only while the world holds test items, which
    // use_test_items() in SetUp arranges for this fixture.
    map_test_item_u* item_at(unsigned i) const { return static_cast<map_test_item_u*>(world->items.data[i]); }
    node_item_u* node_at(unsigned i) const { return static_cast<node_item_u*>(world->nodes.data[i]); }
};

TEST_F(map_body, an_empty_body_is_24_bytes_and_loads_an_empty_world_at_its_start_position)
{
    // Three header words and three floats for the start position: 12 + 12 = 24 bytes, the smallest
    // complete body.
    const std::vector<uint8_t> bytes = body({}, {}, {4, 5, 6});
    ASSERT_EQ(bytes.size(), 24u);
    ASSERT_TRUE(load(bytes));
    EXPECT_EQ(world->items.count, 0u);
    EXPECT_EQ(world->nodes.count, 0u);
    EXPECT_EQ(world->start_position, vec3_t(4, 5, 6));
    EXPECT_TRUE(log.contains("Map successfully loaded ...."));
    EXPECT_EQ(save(), bytes);
}

TEST_F(map_body, a_body_loaded_twice_doubles_the_world_and_each_copy_links_only_its_own)
{
    const std::vector<uint8_t> bytes = two_roads();
    ASSERT_TRUE(load(bytes));
    ASSERT_TRUE(load(bytes));
    ASSERT_EQ(world->items.count, 4u);
    ASSERT_EQ(world->nodes.count, 4u);
    // The second load appends, so copy 1 has items 2 and 3 and nodes 2 and 3. Its first item must
    // link nodes 2 and 3, not 0 and 1, although both copies came from the same indices in the
    // file.
    for (unsigned copy = 0; copy < 2; ++copy) {
        SCOPED_TRACE(copy);
        map_test_item_u* road = item_at(2 * copy);
        EXPECT_EQ(road->get_node(0), node_at(2 * copy));
        EXPECT_EQ(road->get_node(1), node_at(2 * copy + 1));
        EXPECT_EQ(item_at(2 * copy + 1)->get_node(0), node_at(2 * copy + 1));
        EXPECT_EQ(node_at(2 * copy)->forward_edge.get_raw(), road);
        // Comparing the whole list also shows that the second load does not send after_load again
        // to the first copy's items.
        EXPECT_EQ(events_of(road), std::vector<std::string>{"after load"}) << "after_load once per loaded item";
    }
    EXPECT_EQ(node_at(3)->position, vec3_t(10, 0, 10));
}

TEST_F(map_body, a_paste_moves_bounds_on_all_five_axes_and_nodes_and_keeps_the_start_position)
{
    // Gives the world a start position that differs from the (1, 2, 3) in the pasted body, so an
    // overwrite would show.
    ASSERT_TRUE(load(body({}, {}, {7, 7, 7})));
    const vec3_t offset(10, 0, -4);
    ASSERT_TRUE(load(two_roads(), &offset));
    const kdop_t& moved = item_at(0)->bounds;
    kdop_t original;
    original.set_box({0, 0, 0}, {10, 1, 10});
    // The first three axes shift by the offset itself. The two diagonal ones shift by half the sum
    // and half the difference of x and z: (10 + -4) / 2 = 3 and (10 - -4) / 2 = 7.
    const float shift[KDOP_AXES] = {10, 0, -4, 3, 7};
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        EXPECT_FLOAT_EQ(moved.min[axis], original.min[axis] + shift[axis]) << axis;
        EXPECT_FLOAT_EQ(moved.max[axis], original.max[axis] + shift[axis]) << axis;
    }
    EXPECT_EQ(node_at(1)->position, vec3_t(20, 0, 6));
    EXPECT_EQ(world->start_position, vec3_t(7, 7, 7)) << "a paste keeps the map's start position";
}

TEST_F(map_body, refused_and_damaged_bodies_answer_false_and_leave_the_world_as_it_was)
{
    // Each damaged body starts from a well-formed one and changes a single spot, so a refusal can
    // be traced to that spot. Byte 12, just past the three header words, is the low byte of the
    // first item's type code.
    std::vector<uint8_t> unsupported = two_roads();
    put_u32(&unsupported, 0);  // keeps the sizes plausible
    unsupported[12] = 9;
    std::vector<uint8_t> short_start = two_roads();
    // Cuts into the last float, so the items and nodes are all readable and the load fails only at
    // its very end, when a careless loader would already have changed the world.
    short_start.resize(short_start.size() - 2);
    std::vector<uint8_t> bad_item = two_roads();
    // The offset adds up the header (12), the type code (4), the common part (45) and the repeated
    // code (4), which gives byte 65. The count there goes from 2 to 7.
    bad_item[12 + 4 + 45 + 4] = 7;  // the item's node count: past what the record holds
    std::vector<uint8_t> huge_counts = body({}, {}, {0, 0, 0});
    // Bytes 4 to 7 are the node count, which becomes 0xFFFFFFFF. The loader must refuse it instead
    // of trying to make room for that many nodes.
    huge_counts[4] = huge_counts[5] = huge_counts[6] = huge_counts[7] = 0xFF;
    std::vector<uint8_t> too_many_items = two_roads();
    // Byte 8 is the low byte of the item count, so the header now promises 200 items where two
    // follow.
    too_many_items[8] = 200;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* logged;
    } cases[] = {
        {"version 208", body({}, {}, {0, 0, 0}, 208), "Incorrect map version."},
        {"no version", {}, "Incorrect map version."},
        {"counts cut short", {209, 0, 0, 0, 0, 0}, nullptr},
        {"type code 9", unsupported, "Unsupported item type !"},
        {"short start position", short_start, nullptr},
        {"an item record that fails", bad_item, nullptr},
        {"node count past the file", huge_counts, nullptr},
        {"item count past the file", too_many_items, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a fresh world with one item, one node and its own start position, so
        // what one case leaves behind cannot hide a change made by the next.
        world->clear_map();
        ASSERT_TRUE(load(body({{4, {0, 0, 0}, {1, 1, 1}, {0}}}, {{3, 0, 3}}, {5, 5, 5})));
        node_item_u* kept_node = node_at(0);
        // The preparing load has itself recorded an after_load and logged its success, so both
        // records are emptied before the load under test.
        events.clear();
        log.clear();
        EXPECT_FALSE(load(c.bytes));
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
        EXPECT_FALSE(log.contains("Map successfully loaded ...."));
        ASSERT_EQ(world->items.count, 1u);
        ASSERT_EQ(world->nodes.count, 1u);
        // Comparing the pointer, and not just the count, shows that the old node was kept rather
        // than replaced by an equal one.
        EXPECT_EQ(node_at(0), kept_node);
        EXPECT_EQ(world->start_position, vec3_t(5, 5, 5));
        EXPECT_TRUE(events.empty()) << "no after_load for a failed load";
    }
}

TEST_F(map_body, a_node_no_item_names_is_reported_by_its_place_and_the_load_goes_on)
{
    // The item names nodes 0 and 2 only. Node 1 still carries a forward edge to item 0, so it is
    // the items' own node lists that decide whether a node is reported.
    const std::vector<uint8_t> bytes =
        body({{2, {0, 0, 0}, {1, 1, 1}, {0, 2}}}, {{0, 0, 0}, {5, 0, 0}, {9, 0, 0}}, {0, 0, 0});
    ASSERT_TRUE(load(bytes));
    EXPECT_TRUE(log.contains("Wrong node 1."));
    EXPECT_FALSE(log.contains("Wrong node 0."));
    EXPECT_FALSE(log.contains("Wrong node 2."));
    ASSERT_EQ(world->nodes.count, 3u);
    EXPECT_EQ(node_at(1)->position, vec3_t(5, 0, 0));
}

TEST_F(map_body, a_save_numbers_items_and_nodes_afresh_after_removals)
{
    ASSERT_TRUE(load(two_roads()));
    ASSERT_TRUE(load(two_roads()));
    // The first copy goes: its items, then its nodes.
    for (unsigned i = 0; i < 2; ++i) {
        // The pointer is taken before the slot is removed, since it is still needed for the
        // release. The later slots move down, so index 0 is the next item of the first copy each
        // time.
        unit_base_t* item = world->items.data[0];
        world->items.remove(0);
        unit_base_t::release_owned(item);
    }
    world->remove_node(world->nodes.data[0]);
    world->remove_node(world->nodes.data[0]);
    log.clear();
    const std::vector<uint8_t> saved = save();
    EXPECT_TRUE(log.contains("Map successfuly saved ...."));
    // This item was loaded into slot 3 and now sits in slot 1. The save must number it by its
    // present place, or the nodes' forward edges would name items that are not in the file.
    EXPECT_EQ(item_at(1)->save_index, 1u);
    EXPECT_EQ(node_at(1)->save_index, 1u);
    EXPECT_EQ(saved, two_roads());
}

// A file that counts every write and fails the one at fail_at.
class failing_file_t : public memory_file_t {
public:
    bool write(const void* buffer, uint32_t n) override
    {
        // Counts from zero and includes the failing attempt, so fail_at = 0 fails the very first
        // write. Only that one write fails and leaves no bytes; later ones go through again.
        if (attempts++ == fail_at) {
            set_write_error(FS_ERROR_SHORT);
            return false;
        }
        return memory_file_t::write(buffer, n);
    }
    unsigned attempts = 0;
    // The largest unsigned value, which no save here reaches, so by default nothing fails.
    unsigned fail_at = ~0u;
};

TEST_F(map_body, a_failing_write_anywhere_still_attempts_every_write_and_reports_the_map_not_saved)
{
    ASSERT_TRUE(load(two_roads()));
    // A clean run gives the number of writes to try failing one by one, and the bytes to compare
    // the damaged files with.
    failing_file_t whole;
    ASSERT_TRUE(world->save_map(&whole));
    const unsigned total = whole.attempts;
    for (unsigned at = 0; at < total; ++at) {
        SCOPED_TRACE(at);
        log.clear();
        failing_file_t file;
        file.fail_at = at;
        EXPECT_FALSE(world->save_map(&file));
        // A record stops at its own failed field; the frame goes on with the next record,
        // so the start position is always written last.
        if (at + 3 < total) {
            ASSERT_GE(file.bytes.size(), 12u);
            // The last 12 bytes are the three floats of the start position. The test for at + 3 <
            // total keeps this check to failures that come before those three writes.
            EXPECT_TRUE(std::equal(file.bytes.end() - 12, file.bytes.end(), whole.bytes.end() - 12));
        } else {
            // When one of the three start position writes fails, no record was cut short, so the
            // count must match that of the clean run exactly.
            EXPECT_EQ(file.attempts, total);
        }
        EXPECT_TRUE(log.contains("IO error during map save - map is NOT saved."));
        EXPECT_FALSE(log.contains("Map successfuly saved ...."));
    }
}

TEST_F(map_body, the_backup_copies_byte_for_byte_beside_the_map_and_a_missing_map_gives_none)
{
    // Mounted at the root, so town.mbd in the folder is /town.mbd to the world.
    mounted_folder_t maps("");
    const std::vector<uint8_t> bytes = two_roads();
    const std::string text(bytes.begin(), bytes.end());
    maps.write("town.mbd", text);
    world->backup_map_file("/town.mbd");
    ASSERT_TRUE(maps.exists("town.bak"));
    EXPECT_EQ(maps.read("town.bak"), text);

    world->backup_map_file("/missing.mbd");
    EXPECT_FALSE(maps.exists("missing.bak"));
    // A map named like its own backup is left whole.
    maps.write("self.bak", text);
    world->backup_map_file("/self.bak");
    EXPECT_EQ(maps.read("self.bak"), text);

    // A copy that cannot be written whole keeps the previous backup.
    maps.write("town.bak", "older backup");
    {
        // Writes stop at 20 bytes, less than the map needs. The limit ends with this block, so the
        // checks after it run without it.
        test::file_size_limit_t full(20);
        ASSERT_TRUE(full.is_set());
        world->backup_map_file("/town.mbd");
    }
    EXPECT_EQ(maps.read("town.bak"), "older backup");
    // The partial copy must not stay behind under its temporary name either.
    EXPECT_FALSE(maps.exists("town.bak.tmp"));
}

TEST_F(map_body, index_and_start_position_queries)
{
    EXPECT_EQ(world->get_item_index(nullptr), WORLD_INDEX_NONE);
    EXPECT_EQ(world->get_node_index(nullptr), WORLD_INDEX_NONE);
    world->start_position = vec3_t(1, 2, 3);
    // Both outputs start with values that no answer would give, so an untouched result can be told
    // from a written one. Index 1 must leave them alone; index 0 writes the position and an
    // orientation without any turn.
    vec3_t position(9, 9, 9);
    quat_t orientation(0.5f, 0.5f, 0.5f, 0.5f);
    world->get_start_position(1, &position, &orientation);
    EXPECT_EQ(position, vec3_t(9, 9, 9));
    EXPECT_EQ(orientation.w, 0.5f);
    world->get_start_position(0, &position, &orientation);
    EXPECT_EQ(position, vec3_t(1, 2, 3));
    EXPECT_EQ(orientation.w, 1.0f);
    EXPECT_EQ(orientation.x + orientation.y + orientation.z, 0.0f);
}

// The real item kinds: no test items.
class map_body_kinds : public world_map_test {};

TEST_F(map_body_kinds, roads_with_a_sign_and_a_stamp_a_city_a_cut_plane_and_a_mover_save_and_load_identically)
{
    load_world_data();
    road_item_u* first = add_straight_road({0, 0, 0}, {50, 0, 0});
    road_item_u* second = add_road();
    node_item_u* far_end = add_node({50, 0, 60});
    far_end->direction = vec3_t(0, 0, 1);
    // Node 1 is the far end of the first road, so the two roads share it and the save has to keep
    // that link.
    second->set_nodes(static_cast<node_item_u*>(world->nodes.data[1]), far_end);
    add_signs_and_stamps(first, 1, 1);

    node_item_u* city_node = add_node({20, 0, 20});
    city_item_u* city = static_cast<city_item_u*>(city_item_u::create_instance(system));
    cut_plane_item_u* cut = static_cast<cut_plane_item_u*>(cut_plane_item_u::create_instance(system));
    mover_item_u* mover = static_cast<mover_item_u*>(mover_item_u::create_instance(system));
    for (kdop_item_u* item : {static_cast<kdop_item_u*>(city), static_cast<kdop_item_u*>(cut),
                              static_cast<kdop_item_u*>(mover)}) {
        // These items are created here directly, so the reference and the owned flag are set by
        // hand before each joins the world's list.
        item->add_ref();
        item->set_owned(true);
        world->items.append(item);
    }
    city->set_nodes(city_node, nullptr);
    city->refresh();
    cut->set_nodes(add_node({-10, 0, 0}), nullptr);
    cut->refresh();
    mover->set_nodes(add_node({0, 0, 30}), nullptr);
    mover->set_nodes(add_node({10, 0, 30}), nullptr);
    mover->refresh();

    // The lambda runs at once and lets the result be const. It uses EXPECT because a fatal
    // assertion cannot return from a function with a value.
    const std::vector<uint8_t> first_save = [&] {
        memory_file_t file;
        EXPECT_TRUE(world->save_map(&file));
        return file.bytes;
    }();
    world->clear_map();
    memory_file_t file;
    file.bytes = first_save;
    ASSERT_TRUE(world->load_map(&file, nullptr));
    // The loader must stop exactly at the end: a kind that read too little or too much would leave
    // the position elsewhere.
    EXPECT_EQ(file.position, first_save.size());
    ASSERT_EQ(world->items.count, 5u);
    memory_file_t again;
    ASSERT_TRUE(world->save_map(&again));
    // Equal bytes cover each field that the kinds write. The sign count below also checks the
    // loaded road itself, which is still item 0 because the order is kept.
    EXPECT_EQ(again.bytes, first_save);
    EXPECT_EQ(static_cast<road_item_u*>(world->items.data[0])->signs.count, 1u);
}

}  // namespace
}  // namespace zelvo
