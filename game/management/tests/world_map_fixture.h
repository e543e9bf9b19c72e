// The world map tests' fixture: the road tests' world (a world controller made current,
// the road, sign and stamp classes registered) with the point item classes too, a clock
// the test drives, and a test item class whose record, tree and segment steps the tests
// choose and watch.
//
// map_test_item_u's record after the common part: u32 type code (again: the item learns
// its kind from it), u32 node count (at most 3), then one i32 node index per node. Its
// tree follows the code: 1-4 geometry, 7 cut planes, the others markers. Each segment step,
// touch, release and draw appends to world_map_test::events and advances the test clock by
// step_cost_ms.
#pragma once

#include <string>
#include <vector>

#include "game/world/items/item_factory.h"
#include "game/world/roads/tests/road_world.h"
#include "zxcore/testing/memory_file.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

inline constexpr unsigned MAP_TEST_MAX_NODES = 3;

class map_test_item_u : public kdop_item_u {
    ZX_UNIT(map_test_item_u, kdop_item_u);

    bool save(file_t* file) override;
    bool load(file_t* file, uint32_t node_index_base) override;
    uint32_t get_type() const override { return type_code; }
    int32_t get_tree_index() const override;
    uint32_t get_node_count() const override { return node_count; }
    node_item_u* get_node(uint32_t index) const override
    {
        return index < MAP_TEST_MAX_NODES ? nodes[index].get() : nullptr;
    }
    void set_node(uint32_t index, node_item_u* node) override
    {
        if (index < MAP_TEST_MAX_NODES) nodes[index].set(node);
    }
    segment_t* get_segment() const override { return segment; }
    void build_segments(bool is_over_budget) override;
    void ensure_collision() override;
    void on_segment_released() override;
    void draw_extras() override;
    void after_load() override;

    uint32_t type_code = ITEM_TYPE_ROAD;
    uint32_t node_count = 0;
    unit_ref_t<node_item_u> nodes[MAP_TEST_MAX_NODES];
    segment_t* segment = nullptr;  // an opaque token the decal query hands on
    std::string label;
};

// One thing an item was asked to do: "build", "build over", "touch", "release", "extras",
// "after load".
struct item_event_t {
    const kdop_item_u* item;
    std::string what;
};

class world_map_test : public road_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // A test item of code with the hull of the box [lo, hi], appended to the items.
    map_test_item_u* add_box_item(uint32_t code, const vec3_t& lo, const vec3_t& hi, const char* label = "");
    // The loader makes test items for every code it accepts.
    void use_test_items();
    // The events of item, in order.
    static std::vector<std::string> events_of(const kdop_item_u* item);

public:
    static std::vector<item_event_t> events;
    static double clock_ms;       // what the test clock reads
    static double step_cost_ms;   // what each segment step costs
    static double test_clock() { return clock_ms; }
};

// Little-endian writers of the tests' bodies.
void put_u32(std::vector<uint8_t>* bytes, uint32_t value);
void put_f32(std::vector<uint8_t>* bytes, float value);
// The common record part of an item with the hull of the box [lo, hi].
void put_common(std::vector<uint8_t>* bytes, const vec3_t& lo, const vec3_t& hi, uint8_t lod_class = 0);

}  // namespace zelvo

#pragma GCC visibility pop
