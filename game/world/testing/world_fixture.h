// The world tests' fixture and their stand-in item class.
//
// world_test runs on the game tests' world (game/tests/game_world.h) with a temporary
// folder mounted writable at the tree's root, a unit bank and system of the test's own as
// the default system (kdop_item, node_item and test_item registered), and a world
// controller made current. Its helpers put nodes and items into the controller's arrays,
// owned as the map loader owns them.
//
// test_item_u stands for the item kinds not built yet: it answers the type code, node count
// and flags the test gives it and keeps up to three node slots.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "game/management/base_ctrl_unit.h"
#include "game/tests/game_world.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "zxcore/testing/capture_log.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"

// The game's types are hidden inside the module; so are the tests' own.
#pragma GCC visibility push(hidden)

namespace zelvo {

inline constexpr unsigned TEST_ITEM_MAX_NODES = 3;

class test_item_u : public kdop_item_u {
    ZX_UNIT(test_item_u, kdop_item_u);

    uint32_t get_type() const override { return type_code; }
    uint32_t get_node_count() const override { return node_count; }
    node_item_u* get_node(uint32_t index) const override
    {
        return index < TEST_ITEM_MAX_NODES ? nodes[index].get() : nullptr;
    }
    void set_node(uint32_t index, node_item_u* node) override
    {
        if (index < TEST_ITEM_MAX_NODES) nodes[index].set(node);
    }

    uint32_t type_code = ITEM_TYPE_ROAD;
    uint32_t node_count = 2;
    unit_ref_t<node_item_u> nodes[TEST_ITEM_MAX_NODES];
};

class world_test : public game_world {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new node at position appended to the world's node array.
    node_item_u* add_node(const vec3_t& position);
    // A new test item appended to the world's item array, its save index its position.
    test_item_u* add_item(uint32_t type_code = ITEM_TYPE_ROAD, uint32_t node_count = 2, uint32_t flags = 0);

    capture_log_t log;
    unit_bank_t bank;
    unit_system_t* system = nullptr;
    base_ctrl_u* world = nullptr;  // the current controller, held by the test

private:
    std::unique_ptr<mounted_folder_t> tree_;
    unit_system_t* previous_ = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop
