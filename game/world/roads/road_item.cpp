/*
 * Implements the road as a world item: its life cycle, its record in the map file, its links to
 * two nodes, and the curve and look that other code asks it for. The road owns its signs and
 * stamps, and the list helpers at the top create, copy, save and release them in one way. The
 * nodes are shared through the world's node array, which loading fills with new nodes where a slot
 * has no live one. Curve queries compute from the current node positions and the stored length, so
 * the length must be up to date before they are used.
 */
#include "game/world/roads/road_item.h"

#include "game/editor/dialogs/road_edge_dialog.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/resource_server_unit.h"
#include "game/world/items/current_world.h"
#include "game/world/items/item_factory.h"
#include "game/world/items/record_io.h"
#include "game/world/network/edge_linking.h"
#include "game/world/network/node_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/sign_item.h"
#include "game/world/roads/stamp_item.h"
#include "game/world/segments/segment.h"
#include "zxcore/log/message.h"
#include "zxcore/signal/curves.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(road_item_u);

namespace {

// A node's handle is its direction times a third of the road's length, as the network's
// lengths have always been computed.
constexpr float handle_share = 0.33333334f;
// Side height offsets are stored in centimetres; this turns them into metres.
constexpr float cm = 0.01f;

// A world, when there is one, decides the index; the node's own saved index serves only without
// it.
uint32_t node_save_index(const node_item_u* node)
{
    if (const base_ctrl_u* world = current_world()) return world->get_node_index(node);
    return node ? uint32_t(node->save_index) : WORLD_INDEX_NONE;
}

bool is_road(const kdop_item_u* item)
{
    return item && unit_system_t::inherits_from(item->get_descriptor(), &road_item_u::unit_descriptor);
}

// A new unit of class T in the default system, owned by the caller (one reference).
template <class T>
T* create_owned()
{
    // The reference and the owned mark are set together, and release_owned is the matching way to
    // give the unit up.
    unit_system_t* system = unit_system_t::get_default();
    T* unit = system ? static_cast<T*>(T::create_instance(system)) : nullptr;
    if (!unit) return nullptr;
    unit->add_ref();
    unit->set_owned(true);
    return unit;
}

// Appends an owned unit; one that the array cannot take is released and reported.
template <class T>
bool keep(array_dyn_t<T*>* units, T* unit, const char* what)
{
    // The unit is given away in either case: after a false return it is already released, and the
    // caller must not touch it.
    if (units->append(unit)) return true;
    error("[world] the road's %s list cannot grow", what);
    unit_base_t::release_owned(unit);
    return false;
}

template <class T>
void release_all(array_dyn_t<T*>* units)
{
    // The array is shortened before the unit is released, so it does not hold a pointer to a unit
    // that is going away.
    while (units->count > 0) {
        T* unit = units->data[units->count - 1];
        units->resize(units->count - 1);
        unit_base_t::release_owned(unit);
    }
}

// The count, then each unit's record.
template <class T>
bool save_all(file_t* file, const array_dyn_t<T*>& units)
{
    if (!record_write_u32(file, units.count)) return false;
    for (T* unit : units)
        if (!unit->save(file)) return false;
    return true;
}

// A count, then that many records of record_bytes each, in place of the units held. A count
// whose records and the bytes_after that follow them cannot fit in what is left of the
// file fails before any unit is made.
template <class T>
bool load_all(file_t* file, array_dyn_t<T*>* units, uint32_t record_bytes, uint32_t bytes_after, const char* what,
              unsigned road)
{
    uint32_t count = 0;
    if (!record_read_u32(file, &count)) return false;
    const uint64_t left = record_bytes_left(file);
    // The 64-bit product cannot wrap, so a huge count from a damaged file fails here. The test
    // comes before release_all, so a refused count leaves the units already held in place.
    if (uint64_t(count) * record_bytes + bytes_after > left) {
        error("[world] road %u: %u %ss do not fit in the %llu bytes left of the record", road, count, what,
              static_cast<unsigned long long>(left));
        return false;
    }
    release_all(units);
    for (uint32_t i = 0; i < count; ++i) {
        T* unit = create_owned<T>();
        if (!unit) {
            error("[world] road %u: no %s could be made", road, what);
            return false;
        }
        // The unit is not in the list yet, so it has to be released here. Units read before it
        // stay in the list and go with the road.
        if (!unit->load(file)) {
            unit_base_t::release_owned(unit);
            return false;
        }
        if (!keep(units, unit, what)) return false;
    }
    return true;
}

// Fresh copies of the source's units in place of the target's.
template <class T>
void copy_all(array_dyn_t<T*>* target, const array_dyn_t<T*>& source, const char* what)
{
    // The target is emptied first, so target and source must be different lists; copy_properties
    // ensures that by refusing to copy a road onto itself. A failure part way leaves a shorter
    // list.
    release_all(target);
    for (const T* unit : source) {
        T* copy = create_owned<T>();
        if (!copy) {
            error("[world] no %s could be made for the road's copy", what);
            return;
        }
        copy->copy_from(unit);
        if (!keep(target, copy, what)) return;
    }
}

}  // namespace

// Both the type number and the descriptor must match before the cast. A null, dead or other item
// gives null, so callers can pass any item pointer.
road_item_u* as_road(kdop_item_u* item)
{
    if (!item || !item->is_alive() || item->get_type() != ITEM_TYPE_ROAD || !is_road(item)) return nullptr;
    return static_cast<road_item_u*>(item);
}

const resource_server_u* road_world_data()
{
    const base_ctrl_u* world = current_world();
    return world ? static_cast<const resource_server_u*>(world->resource_server) : nullptr;
}

// After destroy the sign and stamp lists are empty and those two calls do nothing; they matter for
// a road deleted without it.
road_item_u::~road_item_u()
{
    release_generated();
    release_stamps();
    release_signs();
}

void road_item_u::destroy()
{
    if (segment) {
        // The pool deletes it, and the deletion tells the road.
        segment_t* held = segment;
        // Freeing can clear the road's segment field, hence the copy in held. If the field still
        // holds the segment afterwards, as it does without a world, the road drops it itself.
        if (base_ctrl_u* world = current_world()) world->free_segment(held);
        if (segment == held) on_segment_released();
    }
    release_generated();
    for (unit_ref_t<node_item_u>& node : nodes) node.reset();
    release_signs();
    release_stamps();
    // The road's own references and lists are given up before the attributes and the base are torn
    // down.
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void road_item_u::release_signs()
{
    release_all(&signs);
}

void road_item_u::release_stamps()
{
    release_all(&stamps);
}

bool road_item_u::save(file_t* file)
{
    // The type word precedes the base's record; load has no read of its own for it and starts at
    // the base.
    return record_write_u32(file, ITEM_TYPE_ROAD) && kdop_item_u::save(file) && save_fields(file);
}

bool road_item_u::save_fields(file_t* file)
{
    // This order is the file format: load must read the same fields in the same sequence and
    // widths, so a change here needs the same change there.
    return record_write_u32(file, road_type) && record_write_u32(file, road_shader) &&
           record_write_u32(file, node_save_index(nodes[0].get())) &&
           record_write_u32(file, node_save_index(nodes[1].get())) && road_side_write(file, sides[0]) &&
           road_side_write(file, sides[1]) && record_write_u16(file, center_shader) &&
           record_write_f32(file, length) && record_write_u32(file, road_id) && save_all(file, signs) &&
           save_all(file, stamps);
}

bool road_item_u::load(file_t* file, uint32_t node_index_base)
{
    // The first failed read ends the load and leaves the fields read so far changed, so a road
    // whose load returned false is only partly filled.
    if (!kdop_item_u::load(file, node_index_base)) return false;
    if (!record_read_u32(file, &road_type) || !record_read_u32(file, &road_shader)) return false;
    if (!load_node(file, node_index_base, &nodes[0]) || !load_node(file, node_index_base, &nodes[1])) return false;
    if (!road_side_read(file, &sides[0]) || !road_side_read(file, &sides[1])) return false;
    if (!record_read_u16(file, &center_shader) || !record_read_f32(file, &length)) return false;
    if (!record_read_u32(file, &road_id)) return false;
    // The stamp count follows the sign records.
    return load_all(file, &signs, SIGN_RECORD_BYTES, 4, "sign", save_index) &&
           load_all(file, &stamps, STAMP_RECORD_BYTES, 0, "stamp", save_index);
}

bool road_item_u::load_node(file_t* file, uint32_t node_index_base, unit_ref_t<node_item_u>* node)
{
    uint32_t bits = 0;
    if (!record_read_u32(file, &bits)) return false;
    const int32_t index = int32_t(bits);
    // A negative index stands for a missing node and is not an error.
    if (index < 0) {
        node->reset();
        return true;
    }
    base_ctrl_u* world = current_world();
    // Indices in the file are relative to the base: base 1000 and index 5 give slot 1005. The
    // 64-bit sum cannot wrap around to a slot that exists.
    const uint64_t slot = uint64_t(node_index_base) + uint64_t(index);
    if (!world || slot >= world->nodes.count) {
        error("[world] road %u: node index %d (slot %llu) lies outside the node array of %u", unsigned(save_index),
              index, static_cast<unsigned long long>(slot), world ? world->nodes.count : 0u);
        return false;
    }
    // A reference to the array's slot, so a node created below lands in the world's array and
    // later items that name the same slot share it.
    unit_base_t*& entry = world->nodes.data[slot];
    if (!entry || !entry->is_alive()) {
        // The map's node records come after the items and fill the new node.
        node_item_u* created = node_create();
        if (!created) {
            error("[world] road %u: no node could be made for node index %d", unsigned(save_index), index);
            return false;
        }
        // This reference belongs to the node array; the road takes its own through the node
        // reference below.
        created->add_ref();
        created->set_owned(true);
        // The slot gets the new node before the dead one is released, so it does not point at a
        // released unit in between.
        unit_base_t* dead = entry;
        entry = created;
        unit_base_t::release_owned(dead);
    }
    node->set(static_cast<node_item_u*>(entry));
    return true;
}

node_item_u* road_item_u::get_node(uint32_t index) const
{
    return index < 2 ? nodes[index].get() : nullptr;
}

// Changes the reference alone: unlike set_nodes, it neither links the edge nor updates the length.
void road_item_u::set_node(uint32_t index, node_item_u* node)
{
    if (index < 2) nodes[index].set(node);
}

void road_item_u::set_nodes(node_item_u* a, node_item_u* b)
{
    // Both nodes are required because linking works on the pair; on a null the road keeps its old
    // nodes and length.
    if (!a || !b) {
        error("[world] road %u: set_nodes needs two nodes", unsigned(save_index));
        return;
    }
    nodes[0].set(a);
    nodes[1].set(b);
    // The length returned by the linking scales the curve handles, so it has to be stored whenever
    // the nodes change this way.
    length = link_edge_nodes(this, a, b);
}

void road_item_u::copy_properties(const kdop_item_u* source_item)
{
    if (!is_road(source_item) || source_item == this) return;
    const road_item_u& source = *static_cast<const road_item_u*>(source_item);
    // Bit 31 makes the state word negative and marks it as a copy mask. Without it the source is
    // copied in full, except for its nodes and road_id, which stay the target's own.
    if (source.item_state >= 0) {
        road_type = source.road_type;
        road_shader = source.road_shader;
        sides[0] = source.sides[0];
        sides[1] = source.sides[1];
        center_shader = source.center_shader;
        length = source.length;
        item_flags = source.item_flags;
        lod_class = source.lod_class;
        copy_all(&signs, source.signs, "sign");
        copy_all(&stamps, source.stamps, "stamp");
        return;
    }
    // A state of 0x80000005 has bits 0 and 2 set besides the mark: it copies road_type and the
    // first field of the right side. The length, check boxes, signs and stamps are not copied on
    // this path.
    const uint32_t mask = uint32_t(source.item_state);
    const uint32_t side_mask = (1u << ROAD_SIDE_FIELDS) - 1;
    if (mask & (1u << ROAD_COPY_ROAD_TYPE)) road_type = source.road_type;
    if (mask & (1u << ROAD_COPY_ROAD_SHADER)) road_shader = source.road_shader;
    road_side_copy_masked(&sides[0], source.sides[0], (mask >> ROAD_COPY_RIGHT_SIDE) & side_mask);
    road_side_copy_masked(&sides[1], source.sides[1], (mask >> ROAD_COPY_LEFT_SIDE) & side_mask);
    if (mask & (1u << ROAD_COPY_CENTER_SHADER)) center_shader = source.center_shader;
    if (mask & (1u << ROAD_COPY_LOD_CLASS)) lod_class = source.lod_class;
    // A group is taken only when all of its bits are marked as changed, and it is replaced whole.
    // For group 0x30, own flags 0x25 and source flags 0x10 give 0x05 | 0x10 = 0x15.
    for (uint32_t group : ROAD_OPTION_GROUPS)
        if ((source.changed_groups & group) == group) item_flags = (item_flags & ~group) | (source.item_flags & group);
}

bool road_item_u::get_curve(road_curve_t* out) const
{
    const node_item_u* start = nodes[0].get();
    const node_item_u* end = nodes[1].get();
    // With either node missing the curve is zeroed, so the output is defined even when the result
    // is false.
    if (!start || !end) {
        *out = road_curve_t{vec3_t(0, 0, 0), vec3_t(0, 0, 0), vec3_t(0, 0, 0), vec3_t(0, 0, 0)};
        return false;
    }
    out->start = start->position;
    out->start_handle = start->direction * length * handle_share;
    out->end = end->position;
    out->end_handle = end->direction * length * handle_share;
    return true;
}

bool road_item_u::get_curve_middle(vec3_t* point, vec3_t* tangent) const
{
    road_curve_t curve;
    if (!get_curve(&curve)) {
        *point = *tangent = vec3_t(0, 0, 0);
        return false;
    }
    smooth_curve(curve.start, curve.start_handle, curve.end, curve.end_handle, 0.5f, point, tangent);
    return true;
}

bool road_item_u::get_side_placement(placement_t* out, float t, bool other_side) const
{
    road_curve_t curve;
    *out = placement_t();
    // On failure the caller gets the default placement set above, not a half-filled one.
    if (!get_curve(&curve)) return false;
    vec3_t tangent;
    smooth_curve(curve.start, curve.start_handle, curve.end, curve.end_handle, t, &out->position, &tangent);
    out->rotation.set_cartes(tangent);
    const road_look_t* look = get_look();
    // Without a look there is no width to move by, so the placement stays on the centre line,
    // unturned and without the height offset, and still counts as a success.
    if (!look) return true;
    // Points to the right. For a tangent of (1, 0, 0), real1 7 and real2 1 it is (0, 0, 8), the
    // outer edge of the surface.
    const vec3_t outward = cross(tangent, vec3_t(0, 1, 0)) * (look->real1 + look->real2);
    if (!other_side) {
        out->position += outward;
        out->position.y += float(sides[0].height_offset) * cm;
        return true;
    }
    out->position -= outward;
    out->position.y += float(sides[1].height_offset) * cm;
    // The half turn about y makes the left side face against the road's direction.
    out->rotation *= quat_t().set(vec3_t(0, 1, 0), 180.0f);
    return true;
}

road_item_u* road_item_u::get_next_road() const
{
    const node_item_u* end = nodes[1].get();
    // Follows the end node's forward edge; a road's end without an edge, or with an edge of
    // another type, gives null.
    kdop_item_u* next = end ? end->forward_edge.get() : nullptr;
    return next && next->get_type() == ITEM_TYPE_ROAD && is_road(next) ? static_cast<road_item_u*>(next) : nullptr;
}

bool road_item_u::has_railing_18() const
{
    return sides[0].railing == ROAD_TUNNEL_RAILING || sides[1].railing == ROAD_TUNNEL_RAILING;
}

const road_look_t* road_item_u::get_look() const
{
    const resource_server_u* data = road_world_data();
    // road_type comes from the file unchecked, so the range is tested on each lookup. The result
    // points into the world's table and is not owned by the caller.
    if (!data || road_type >= uint32_t(data->road_looks.count)) return nullptr;
    return &data->road_looks[int32_t(road_type)];
}

int32_t road_item_u::edit_properties(int32_t)
{
    return road_edit_properties(this);
}

}  // namespace zelvo
