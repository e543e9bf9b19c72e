/*
 * Shows a road node's values in the dialog and writes the editable ones back on store. Opening
 * fills both edge displays through show_edge() and the frame caption with the node's index; these
 * are information only, and on_store() does not read them. The road name travels as an index
 * carried in each list entry's data.
 */
#include "game/editor/dialogs/node_dialog.h"

#include <cstdio>

#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/item_dialog_templates.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/management/world_data_units.h"
#include "game/world/items/current_world.h"
#include "game/world/network/node_item.h"

namespace zelvo {
namespace {

// A missing or dead item shows as None with an empty index; a live one without a current world
// shows -1.
void show_edge(node_dialog_t& d, int type_id, int index_id, kdop_item_u* item)
{
    if (!item || !item->is_alive()) {
        d.set_text(type_id, "None");
        d.set_text(index_id, "");
        return;
    }
    d.set_text(type_id, item->get_type_name());
    const base_ctrl_u* world = current_world();
    d.set_int(index_id, world ? int32_t(world->get_item_index(item)) : -1);
}

void set_flag(uint32_t* flags, uint32_t bit, bool is_on)
{
    *flags = is_on ? (*flags | bit) : (*flags & ~bit);
}

}  // namespace

uint32_t node_dialog_t::get_template_id()
{
    return ITEM_DIALOG_NODE;
}

void node_dialog_t::on_init_dialog()
{
    node_item_u* node = target;
    for (int i = 0; i < 3; ++i) {
        set_float(1000 + i, node->position[i]);
        set_float(1003 + i, node->direction[i]);
    }
    show_edge(*this, 1006, 1007, node->forward_edge.get());
    show_edge(*this, 1008, 1009, node->backward_edge.get());

    const base_ctrl_u* world = current_world();
    char caption[80];
    // The longest text has 47 characters, 11 of them for the index and 8 for the flags, so it fits
    // the buffer.
    snprintf(caption, sizeof caption, "Node index : %d, node flags 0x%X",
             world ? int32_t(world->get_node_index(node)) : -1, node->node_flags);
    set_control_text(900, caption);

    combo_clear(1020);
    if (const resource_server_u* data = item_dialog_world_data()) {
        const unsigned count = data->roads.count < NODE_DIALOG_ROADS_MAX ? data->roads.count : NODE_DIALOG_ROADS_MAX;
        for (unsigned i = 0; i < count; ++i) {
            const auto* road = static_cast<const road_data_u*>(data->roads.data[i]);
            // A null road still gets an entry, and the data is the list position, so later roads
            // keep their right index.
            combo_add(1020, road ? road->road_name.c_str() : "", i);
        }
    }
    combo_add(1020, " ", NODE_NO_ROAD_NAME);
    combo_select_data(1020, node->road_name_index);

    set_check(1130, node->node_flags & NODE_FLAG_NO_CITY_ARROW);
    set_check(1131, node->node_flags & NODE_FLAG_SHOW_ROAD_NAME);
}

void node_dialog_t::on_store()
{
    node_item_u* node = target;
    for (int i = 0; i < 3; ++i) {
        float v = 0.0f;
        // v is copied only after a successful read, so a box that yields no number leaves that
        // component as it was.
        if (get_float(1000 + i, &v)) node->position[i] = v;
        if (get_float(1003 + i, &v)) node->direction[i] = v;
    }
    uint8_t road = 0;
    if (combo_get_data(1020, &road)) node->road_name_index = road;
    set_flag(&node->node_flags, NODE_FLAG_NO_CITY_ARROW, get_check(1130));
    set_flag(&node->node_flags, NODE_FLAG_SHOW_ROAD_NAME, get_check(1131));
}

}  // namespace zelvo
