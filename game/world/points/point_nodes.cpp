/*
 * Translates between the node indices of map records and the node units of the current world.
 * Reading may put a new node into the world's array, so that a record can name a node before its
 * own data has arrived; writing asks the world for the number again. The world's array holds one
 * reference to each node stored here.
 */
#include "game/world/points/point_nodes.h"

#include "game/management/base_ctrl_unit.h"
#include "game/world/items/current_world.h"
#include "game/world/items/item_factory.h"
#include "game/world/items/record_io.h"
#include "game/world/network/node_item.h"
#include "zxcore/log/message.h"

namespace zelvo {

bool point_read_node(file_t* file, uint32_t node_index_base, node_item_u** out)
{
    *out = nullptr;
    uint32_t word = 0;
    if (!record_read_u32(file, &word)) return false;
    const int32_t index = int32_t(word);
    // A negative index counts as success with *out still null, so callers must test the pointer as
    // well as the result.
    if (index < 0) return true;
    base_ctrl_u* world = current_world();
    if (!world) {
        error("[world] node index %d read without a world", index);
        return false;
    }
    // The sum is 64 bits wide: base 4294967295 plus index 1 gives 4294967296 and fails the range
    // test instead of wrapping to slot 0.
    const uint64_t position = uint64_t(node_index_base) + uint32_t(index);
    if (position >= world->nodes.count) {
        error("[world] node index %d (base %u) lies past the %u nodes of the map", index, node_index_base,
              world->nodes.count);
        return false;
    }
    // This is a reference into the array, so the node stored through it is also what the next
    // record with the same index finds.
    unit_base_t*& slot = world->nodes.data[position];
    if (slot && slot->is_alive()) {
        *out = static_cast<node_item_u*>(slot);
        return true;
    }
    node_item_u* node = node_create();
    if (!node) {
        error("[world] no node could be made for node index %d", index);
        return false;
    }
    node->add_ref();
    node->set_owned(true);
    unit_base_t* dead = slot;
    slot = node;
    unit_base_t::release_link(dead);
    *out = node;
    return true;
}

bool point_read_node(file_t* file, uint32_t node_index_base, unit_ref_t<node_item_u>* out)
{
    node_item_u* node = nullptr;
    if (!point_read_node(file, node_index_base, &node)) return false;
    out->set(node);
    return true;
}

bool point_write_node(file_t* file, const node_item_u* node)
{
    const base_ctrl_u* world = current_world();
    return record_write_u32(file, world ? world->get_node_index(node) : WORLD_INDEX_NONE);
}

node_item_u* point_append_node(const vec3_t& position)
{
    base_ctrl_u* world = current_world();
    node_item_u* node = world ? node_create() : nullptr;
    if (!node) {
        error("[world] no node could be added at (%g, %g, %g)", position.x, position.y, position.z);
        return nullptr;
    }
    node->position = position;
    node->add_ref();
    node->set_owned(true);
    if (!world->nodes.append(node)) {
        error("[world] the node array cannot grow: no node at (%g, %g, %g)", position.x, position.y, position.z);
        // The node already has its reference and owned flag, and no array took it, so it must be
        // let go here or it would leak.
        unit_base_t::release_owned(node);
        return nullptr;
    }
    return node;
}

void point_hold_node(kdop_item_u* item, node_item_u* node)
{
    if (!node) return;
    node->node_flags |= NODE_FLAG_START;
    node->forward_edge.set(item);
}

}  // namespace zelvo
