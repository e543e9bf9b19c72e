/*
 * Ties a city definition to a rectangle around one road node, and finds the city nearest to a
 * position. save and load must keep the same field order, since the record carries no field names.
 * The rectangle itself is not stored: refresh and draw_debug work it out from the node's current
 * position, so a moved node needs a refresh before its bounds are right again.
 */
#include "game/world/points/city_item.h"

#include "game/editor/dialogs/item_dialog_support.h"
#include "game/editor/dialogs/point_dialogs.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/world_data_units.h"
#include "game/world/items/def_tokens.h"
#include "game/world/items/record_io.h"
#include "game/world/network/node_item.h"
#include "game/world/points/point_bounds.h"
#include "game/world/points/point_nodes.h"
#include "zxcore/log/message.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(city_item_u);

void city_item_u::destroy()
{
    city.reset();
    node.reset();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

bool city_item_u::save(file_t* file)
{
    uint64_t token = 0;
    // The token is worked out before the first write, so a name without one leaves the file
    // untouched. The branch reads the city's name, so it relies on a null city giving success with
    // token 0.
    if (!def_name_to_token(&token, city.get())) {
        string_dyn_t name;
        city.get()->get_name(&name);
        error("[world] the city '%s' has a name that is not a token: the city item cannot be saved", name.c_str());
        return false;
    }
    // load does not read the type code back, so its caller must have consumed it already.
    return record_write_u32(file, ITEM_TYPE_CITY) && kdop_item_u::save(file) && record_write_u64(file, token) &&
           record_write_f32(file, width) && record_write_f32(file, depth) && point_write_node(file, node.get());
}

bool city_item_u::load(file_t* file, uint32_t node_index_base)
{
    if (!kdop_item_u::load(file, node_index_base)) return false;
    // After a failed read the file's position no longer matches the record: the fields
    // behind it stay empty rather than take bytes of another field.
    uint64_t token = 0;
    const bool has_token = record_read_u64(file, &token);
    city.set(find_def_by_token(token, "city"));
    // Replaces the defaults of 100, which would otherwise survive a failed read as if loaded.
    width = depth = 0.0f;
    if (!has_token || !record_read_f32(file, &width) || !record_read_f32(file, &depth)) return false;
    return point_read_node(file, node_index_base, &node);
}

node_item_u* city_item_u::get_node(uint32_t) const
{
    return node.get();
}

void city_item_u::set_node(uint32_t, node_item_u* to)
{
    node.set(to);
}

void city_item_u::set_nodes(node_item_u* a, node_item_u*)
{
    node.set(a);
    point_hold_node(this, a);
}

void city_item_u::refresh()
{
    const node_item_u* at = node.get();
    if (at) point_rect_bounds(&bounds, at->position, width, depth);
}

void city_item_u::draw_debug()
{
    const node_item_u* at = node.get();
    if (at) point_rect_draw(at->position, width, depth, CITY_LINE_COLOUR);
}

int32_t city_item_u::edit_properties(int32_t)
{
    city_item_dialog_t dialog(this);
    return run_item_dialog(dialog);
}

void city_item_u::copy_properties(const kdop_item_u* source)
{
    if (!source || !unit_system_t::inherits_from(source->get_descriptor(), &unit_descriptor)) return;
    const city_item_u* from = static_cast<const city_item_u*>(source);
    city.set(from->city.get());
    width = from->width;
    depth = from->depth;
    item_flags = from->item_flags;
}

const city_data_u* city_item_nearest(const base_ctrl_u* world, const vec3_t& position)
{
    if (!world) return nullptr;
    const city_data_u* nearest = nullptr;
    float best = 3.37e38f;
    for (unit_base_t* unit : world->items) {
        if (!unit || !unit->is_alive()) continue;
        // The cast is unchecked: the array must hold only kdop_item_u units.
        const kdop_item_u* item = static_cast<const kdop_item_u*>(unit);
        if (item->get_type() != ITEM_TYPE_CITY) continue;
        const node_item_u* at = item->get_node(0);
        if (!at) continue;
        const float distance = length_squared(at->position - position);
        // Written as a negation so that a NaN distance is passed over too. Items 50 and 30 away
        // give 2500 and 900, so the second wins; a later 900 does not replace it.
        if (!(distance < best)) continue;
        const unit_t* city = static_cast<const city_item_u*>(item)->city.get();
        // Taken over even when the item has no city, so a nearer item without one resets the
        // answer to null.
        best = distance;
        nearest = city && unit_system_t::inherits_from(city->get_descriptor(), &city_data_u::unit_descriptor)
                      ? static_cast<const city_data_u*>(city)
                      : nullptr;
    }
    return nearest;
}

}  // namespace zelvo
