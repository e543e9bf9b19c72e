/*
 * Holds a node's lifetime, its map record and the exchange of its two edges. Saving turns each
 * edge link into an item index, and loading turns the index back into a link through the current
 * world's item array, so an edge is restored only when its item already stands in that array. Both
 * take the fields in the same order and stop at the first failure. After an edit, a changed road
 * name is handed on to the rest of the chain.
 */
#include "game/world/network/node_item.h"

#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/node_dialog.h"
#include "game/management/base_ctrl_unit.h"
#include "game/world/items/current_world.h"
#include "game/world/items/record_io.h"
#include "game/world/network/road_name.h"
#include "zxcore/log/message.h"
#include "zxcore/serial/raw_io.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(node_item_u);

namespace {

// Every node construction takes the counter's value; it starts at 0 when the module loads
// and is apart from the items' counter.
uint32_t next_node_serial = 0;

// Without a current world the index comes from the item's own save_index field.
uint32_t edge_save_index(const base_ctrl_u* world, const kdop_item_u* edge)
{
    if (world) return world->get_item_index(edge);
    return edge ? uint32_t(edge->save_index) : WORLD_INDEX_NONE;
}

// The item an edge index of a node record names, or null.
kdop_item_u* edge_at(uint32_t index, uint32_t item_index_base)
{
    if (index == WORLD_INDEX_NONE) return nullptr;
    base_ctrl_u* world = current_world();
    const unsigned count = world ? world->items.count : 0;
    // The record's own index is checked before the base is added, so only a bad index in the
    // record is reported.
    if (index >= count) {
        error("wrong item index");
        return nullptr;
    }
    // The sum is taken in 64 bits so that it cannot wrap round to a small, valid position. With 7
    // items and base 5, index 1 gives item 6, while index 3 gives 8 and yields null without a
    // message.
    const uint64_t position = uint64_t(item_index_base) + index;
    if (position >= count) return nullptr;
    return static_cast<kdop_item_u*>(world->items.data[position]);
}

bool read_edge(file_t* file, uint32_t item_index_base, unit_ref_t<kdop_item_u>* edge)
{
    uint32_t index = 0;
    // A failed read returns before the link is touched, so the edge keeps what it held.
    if (!record_read_u32(file, &index)) return false;
    edge->set(edge_at(index, item_index_base));
    return true;
}

}  // namespace

node_item_u::node_item_u(unit_system_t* system)
    : unit_base_t(system), road_name_index(NODE_NO_ROAD_NAME), save_index(WORLD_INDEX_UNSET),
      serial(next_node_serial++)
{
}

void node_item_u::destroy()
{
    backward_edge.reset();
    forward_edge.reset();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void node_item_u::copy(const node_item_u* source)
{
    position = source->position;
    direction = source->direction;
    node_flags = source->node_flags;
    road_name_index = source->road_name_index;
}

bool node_item_u::save(file_t* file)
{
    const base_ctrl_u* world = current_world();
    return file_trait_t<vec3_t>::write(position, *file) && file_trait_t<vec3_t>::write(direction, *file) &&
           record_write_u32(file, edge_save_index(world, backward_edge.get())) &&
           record_write_u32(file, edge_save_index(world, forward_edge.get())) &&
           record_write_u32(file, node_flags) && record_write_u8(file, uint8_t(road_name_index));
}

bool node_item_u::load(file_t* file, uint32_t item_index_base)
{
    if (!file_trait_t<vec3_t>::read(&position, *file)) return false;
    if (!file_trait_t<vec3_t>::read(&direction, *file)) return false;
    if (!read_edge(file, item_index_base, &backward_edge)) return false;
    if (!read_edge(file, item_index_base, &forward_edge)) return false;
    if (!record_read_u32(file, &node_flags)) return false;
    // The byte goes through a local because a bit-field has no address to read into.
    uint8_t name = 0;
    if (!record_read_u8(file, &name)) return false;
    road_name_index = name;
    return true;
}

int32_t node_item_u::edit_properties()
{
    // The old value is taken before the dialog runs, since the comparison afterwards decides on
    // the walk, whatever result the dialog gave.
    const uint8_t before = uint8_t(road_name_index);
    node_dialog_t dialog(this);
    const int32_t result = run_item_dialog(dialog);
    if (uint8_t(road_name_index) != before) propagate_road_name(this, uint8_t(road_name_index));
    return result;
}

void node_item_u::swap_edges()
{
    // The raw pointers are exchanged, so a link to an item that is no longer alive moves across as
    // well.
    kdop_item_u* forward = forward_edge.get_raw();
    // The extra reference keeps the old forward edge off the garbage list in between.
    if (forward) forward->add_ref();
    forward_edge.set(backward_edge.get_raw());
    backward_edge.set(forward);
    // By now backward_edge holds its own reference, so the extra one is given back.
    if (forward) unit_base_t::release_link(forward);
}

int node_item_u::backward_item_type(const node_item_u* node)
{
    const kdop_item_u* item = node ? node->backward_edge.get() : nullptr;
    return item ? static_cast<int>(item->get_type()) : 0;
}

}  // namespace zelvo
