/*
 * Keeps a buildings edge item: its links to edge and corner nodes, its drawn row, and the pooled
 * segment built from it. set_nodes places the item and draws the first row; refresh measures the
 * edge again, redraws the row when the length has moved, and rebuilds the segment. The row and its
 * stretch are saved and read back, so loading draws nothing. build_segments and ensure_collision
 * make a segment when none is held, and destroy gives it up.
 */
#include "game/world/buildings/buildings_item.h"

#include "game/editor/dialogs/buildings_dialog.h"
#include "game/editor/dialogs/item_dialog_support.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/world/buildings/building_row.h"
#include "game/world/buildings/buildings_segment.h"
#include "game/world/items/current_world.h"
#include "game/world/items/record_io.h"
#include "game/world/network/edge_linking.h"
#include "game/world/network/node_item.h"
#include "game/world/points/point_nodes.h"
#include "game/world/segments/segment.h"
#include "game/world/segments/pooled_segment.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_CLONE_AND_DESTROY(buildings_item_u);

namespace {

// A re-measured length that moved by more than this draws the row anew, metres.
constexpr float LENGTH_CHANGE = 0.01f;
// Where a corner node is made off its edge node.
const vec3_t CORNER_OFFSET(1.0f, 1.0f, 1.0f);

bool write_list(file_t* file, const array_dyn_t<uint32_t>& list)
{
    if (!record_write_u32(file, list.count)) return false;
    for (uint32_t entry : list)
        if (!record_write_u32(file, entry)) return false;
    return true;
}

// A count whose entries cannot fit in the rest of the file fails before anything is
// allocated; the list read replaces the one held.
bool read_list(file_t* file, array_dyn_t<uint32_t>* list, const char* what, uint32_t item)
{
    uint32_t count = 0;
    if (!record_read_u32(file, &count)) return false;
    const uint64_t left = record_bytes_left(file);
    // The product is taken in 64 bits: in 32 bits a count of 0x40000001 would wrap to 4 bytes and
    // pass.
    if (uint64_t(count) * 4 > left) {
        error("[world] buildings %u: %u %s entries do not fit in the %llu bytes left of the map", item, count, what,
              static_cast<unsigned long long>(left));
        return false;
    }
    list->clear();
    if (!list->resize(count)) {
        error("[world] buildings %u: no memory for %u %s entries", item, count, what);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!record_read_u32(file, &list->data[i])) return false;
    return true;
}

// The two lists must be different ones, since clearing the target would also empty the source.
void copy_list(array_dyn_t<uint32_t>* to, const array_dyn_t<uint32_t>& from)
{
    to->clear();
    if (!to->resize(from.count)) return;
    for (uint32_t i = 0; i < from.count; ++i) to->data[i] = from.data[i];
}

}  // namespace

resource_server_u* buildings_world_data()
{
    base_ctrl_u* world = current_world();
    return world ? static_cast<resource_server_u*>(world->resource_server) : nullptr;
}

// Three fields are copied by hand on top of unit_clone. The segment is not, because destroy frees
// the one an item holds and two items must not share it.
unit_base_t* buildings_item_u::clone() const
{
    auto* copy = static_cast<buildings_item_u*>(unit_clone<buildings_item_u>(this));
    if (!copy) return nullptr;
    copy->bounds = bounds;
    copy->item_flags = item_flags;
    copy->lod_class = lod_class;
    return copy;
}

void buildings_item_u::destroy()
{
    // The field is cleared before the segment goes, so nothing reached from the freeing finds it
    // through this item. The world takes its segment back; without a world it is deleted here.
    if (segment) {
        segment_t* own = segment;
        segment = nullptr;
        base_ctrl_u* world = current_world();
        if (world) {
            world->free_segment(own);
        } else {
            delete own;
        }
    }
    for (unit_ref_t<node_item_u>& node : nodes) node.reset();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

// The type word goes ahead of the base part and load does not read it, so it has to be consumed
// before load is called. The order of the fields must match load, and changing it would misread
// maps already saved.
bool buildings_item_u::save(file_t* file)
{
    if (!record_write_u32(file, ITEM_TYPE_BUILDINGS) || !kdop_item_u::save(file) || !record_write_u32(file, scheme))
        return false;
    for (const unit_ref_t<node_item_u>& node : nodes)
        if (!point_write_node(file, node.get())) return false;
    return record_write_f32(file, length) && record_write_u32(file, first_building) &&
           record_write_u32(file, first_look) && record_write_u32(file, random_seed) &&
           record_write_f32(file, stretch) && write_list(file, buildings) && write_list(file, variants);
}

bool buildings_item_u::load(file_t* file, uint32_t node_index_base)
{
    if (!kdop_item_u::load(file, node_index_base) || !record_read_u32(file, &scheme)) return false;
    for (unit_ref_t<node_item_u>& node : nodes)
        if (!point_read_node(file, node_index_base, &node)) return false;
    return record_read_f32(file, &length) && record_read_u32(file, &first_building) &&
           record_read_u32(file, &first_look) && record_read_u32(file, &random_seed) &&
           record_read_f32(file, &stretch) && read_list(file, &buildings, "building", save_index) &&
           read_list(file, &variants, "variant", save_index);
}

// A dead node counts as none, although its link stays in place.
node_item_u* buildings_item_u::get_node(uint32_t index) const
{
    node_item_u* node = index < 4 ? nodes[index].get() : nullptr;
    return node && node->is_alive() ? node : nullptr;
}

void buildings_item_u::set_node(uint32_t index, node_item_u* node)
{
    if (index < 4) nodes[index].set(node);
}

void buildings_item_u::set_nodes(node_item_u* start, node_item_u* end)
{
    base_ctrl_u* world = current_world();
    if (!start || !end || !world) {
        error("[world] buildings %u: set_nodes needs two nodes and a world", unsigned(save_index));
        return;
    }
    nodes[BUILDINGS_START].set(start);
    nodes[BUILDINGS_END].set(end);
    // The seed follows the number of items in the world, so it changes as items are added: with 41
    // items it is 42.
    random_seed = world->items.count + 1;
    const node_item_u* edge_nodes[2] = {start, end};
    for (uint32_t k = 0; k < 2; ++k) {
        // The end corner's index must directly follow the start corner's, since k steps through
        // both. For an edge node at (10, 0, 5) the corner is asked for at (11, 1, 6).
        unit_ref_t<node_item_u>& corner = nodes[BUILDINGS_START_CORNER + k];
        world->find_or_create_node(&corner, edge_nodes[k]->position + CORNER_OFFSET);
        if (node_item_u* made = corner.get()) {
            made->node_flags |= NODE_FLAG_FIXED;
            made->forward_edge.set(this);
        }
    }
    // The length has to be known before the row is drawn; at 0 the row would come out empty.
    length = link_edge_nodes(this, start, end);
    if (resource_server_u* data = buildings_world_data()) buildings_generate_row(this, data);
}

void buildings_item_u::refresh()
{
    base_ctrl_u* world = current_world();
    const node_item_u* start = get_node(BUILDINGS_START);
    const node_item_u* end = get_node(BUILDINGS_END);
    if (start && end) {
        const float measured = edge_length_estimate(this, start, end);
        const float previous = length;
        // The new length is stored even when the row is kept. A move from 50 to 50.004 keeps the
        // buildings and their stretch; one from 50 to 50.02 draws them anew from the same seed.
        length = measured;
        const float moved = measured > previous ? measured - previous : previous - measured;
        resource_server_u* data = buildings_world_data();
        if (moved > LENGTH_CHANGE && data) buildings_generate_row(this, data);
    }
    const auto build = [&](segment_t* into, bool is_preview) { return buildings_segment_build(into, this, is_preview); };
    if (pooled_segment_rebuild(world, &segment, this, "[world] buildings", unsigned(save_index), build))
        segment->update_item_bounds(this);
}

// Callers use the segment right after a true result, so success has to mean that the field is
// filled.
bool buildings_item_u::build_pooled(base_ctrl_u* world)
{
    return pooled_segment_build(world, &segment, [&](segment_t* into) { return buildings_segment_build(into, this, false); });
}

void buildings_item_u::build_segments(bool existing_only)
{
    base_ctrl_u* world = current_world();
    // A segment already held is passed on for showing even when existing_only is set; that flag
    // and a cut-away item only stop a new one from being built.
    if (segment) {
        pooled_segment_show(world, segment, this);
        return;
    }
    if (existing_only || !world || world->is_cut_away(this)) return;
    if (build_pooled(world)) segment->set_visible(true);
}

void buildings_item_u::ensure_collision()
{
    base_ctrl_u* world = current_world();
    if (!world) return;
    // The segment comes first, because is_built and touch are called on it. One that is already
    // built needs no separate collision build.
    if (!segment && !build_pooled(world)) return;
    if (!segment->is_built() && !buildings_collision_build(this)) return;
    segment->touch(uint64_t(world->query_clock() * 1000.0));
}

int32_t buildings_item_u::edit_properties(int32_t)
{
    buildings_edge_dialog_t dialog(this);
    const int32_t result = run_item_dialog(dialog);
    // With the length at 0, the next refresh sees the whole edge as a change and draws the row
    // anew with the edited properties.
    if (result >= 1) length = 0.0f;
    return result;
}

// The nodes, bounds and segment stay this item's own. The row is copied as drawn together with its
// length, so a refresh on an edge of another length draws it again from the copied seed.
void buildings_item_u::copy_properties(const kdop_item_u* source)
{
    if (!source || source == this || !unit_system_t::inherits_from(source->get_descriptor(), &unit_descriptor)) return;
    const auto* from = static_cast<const buildings_item_u*>(source);
    scheme = from->scheme;
    length = from->length;
    first_building = from->first_building;
    first_look = from->first_look;
    random_seed = from->random_seed;
    copy_list(&buildings, from->buildings);
    copy_list(&variants, from->variants);
    stretch = from->stretch;
    item_flags = from->item_flags;
    lod_class = from->lod_class;
}

uint32_t buildings_item_u::get_layer_count(uint32_t model_index) const
{
    const resource_server_u* data = buildings_world_data();
    // A kind5 model has one layer whatever the item's flags say. An index outside the list skips
    // this case and is answered from the flags.
    if (data && model_index < uint32_t(data->building_models.count) && data->building_models[int32_t(model_index)].kind5)
        return 1;
    return (item_flags & BUILDINGS_NO_ACCESSORY) ? 2 : 3;
}

}  // namespace zelvo
