// The world controller's three item trees and the queries that walk them.
//
// Each tree is a hull tree (kdop.h) over the items of one tree index: the geometry that is
// built and drawn, the point items that mark places, and the cut planes. A leaf lists
// indices into the item array, and its hull is the union of its items' hulls.
#include "game/engine_api.h"
#include "game/management/item_tree_walk.h"
#include "game/render/kdop/kdop_tree_builder.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "game/world/points/cut_plane_item.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

// Item records and build nodes per pool block of the builders.
constexpr unsigned ITEMS_PER_BLOCK = 512;
constexpr unsigned NODES_PER_BLOCK = 128;
constexpr float MIN_EXTENT = 1.0f;
constexpr uint16_t LEAF_LIMIT = 1;

// The leaf writer: the hull of the listed items and their indices.
kdop_t* emit_item_leaf(const kdop_build_node_t* node, void* user, kdop_tree_builder_t* builder)
{
    const base_ctrl_u* world = static_cast<const base_ctrl_u*>(user);
    kdop_t* leaf = builder->take_leaf_node();
    if (!leaf) return nullptr;
    leaf->child_a = leaf->child_b = 0;
    leaf->clear();
    kdop_set_leaf_count(leaf, static_cast<uint16_t>(node->count));
    uint32_t* ids = kdop_leaf_ids(leaf);
    for (const kdop_item_t* item = builder->first_item(); item; item = builder->next_item(item)) {
        leaf->extend(static_cast<const kdop_item_u*>(world->items.data[item->id])->bounds);
        *ids++ = item->id;
    }
    return leaf;
}

// Whether every plane of the hull has its minimum at most its maximum (none empty, none
// not a number): a hull below a node inside a volume then meets that volume.
bool kdop_is_sound(const kdop_t& hull)
{
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis)
        if (!(hull.min[axis] <= hull.max[axis])) return false;
    return true;
}

// What mark_tree_view fills: the tree's node records and its walk order.
struct tree_marks_t {
    item_tree_node_view_t* views;
    array_dyn_t<uint32_t>* order;
    bool is_complete;  // false once the order could not grow
};

// Writes the record of the subtree at offset (its view classes and its part of the order)
// into marks, appends its leaves' ids to the order (the children in the gathering's order,
// each leaf's ids last first, leaves without classes left out) and answers the classes.
// *is_sound: every hull of the subtree is sound.
uint8_t mark_tree_view(const base_ctrl_u& world, const char* block, uint32_t offset, tree_marks_t* marks,
                       bool* is_sound)
{
    const kdop_t* node = reinterpret_cast<const kdop_t*>(block + offset);
    const uint32_t first = marks->order->count;
    uint8_t mask = 0;
    *is_sound = kdop_is_sound(*node);
    if (!node->is_leaf()) {
        bool is_sound_b = false;
        bool is_sound_a = false;
        mask = uint8_t(mark_tree_view(world, block, node->child_b, marks, &is_sound_b) |
                       mark_tree_view(world, block, node->child_a, marks, &is_sound_a));
        *is_sound = *is_sound && is_sound_a && is_sound_b;
    } else {
        const uint32_t* ids = kdop_leaf_ids(node);
        const uint16_t n = kdop_leaf_count(node);
        for (uint16_t i = 0; i < n; ++i)
            if (ids[i] < world.items.count && world.items.data[ids[i]])
                mask |= uint8_t(1u << item_view_class(static_cast<const kdop_item_u*>(world.items.data[ids[i]])));
        for (uint16_t i = n; i > 0 && mask; --i)
            if (!marks->order->append(ids[i - 1])) marks->is_complete = false;
    }
    item_tree_node_view_t& view = marks->views[item_tree_view_slot(offset)];
    view.classes = mask;
    view.first = first;
    view.count = *is_sound ? marks->order->count - first : ITEM_TREE_NO_SPAN;
    return mask;
}

// What a gathering of item_tree_gather_in_view walks with and writes.
struct gathering_t {
    const base_ctrl_u* world;
    const char* block;
    const item_tree_node_view_t* views;  // null: every node has every class and no part
    const uint32_t* order;
    const kdop_t* reach;
    const kdop_t* core;
    item_walk_entry_t* out;
    uint32_t capacity;
    uint32_t count;  // the entries written
};

// Writes the items of the ids that name item slots, n of them from from on, to the
// gathered entries; each item is fetched from memory for its visit.
inline void gather_ids(gathering_t* gather, const uint32_t* from, uint32_t n)
{
    const uint32_t items = gather->world->items.count;
    unit_base_t* const* data = gather->world->items.data;
    uint32_t count = gather->count;
    for (uint32_t k = 0; k < n && count < gather->capacity; ++k) {
        const uint32_t id = from[k];
        if (id >= items) continue;
        unit_base_t* item = data[id];
        __builtin_prefetch(item);
        gather->out[count++] = item_walk_entry_t{item, id};
    }
    gather->count = count;
}

// The gathering of item_tree_gather_in_view from the node at offset: its subtree with the
// second child first, the first children waiting on a stack (a tree deeper than the stack
// goes on by recursion).
void gather_in_view(gathering_t* gather, uint32_t offset)
{
    constexpr unsigned DEPTH = 64;
    uint32_t waiting[DEPTH];
    unsigned depth = 0;
    for (;;) {
        const kdop_t* node = reinterpret_cast<const kdop_t*>(gather->block + offset);
        const item_tree_node_view_t* view = gather->views ? gather->views + item_tree_view_slot(offset) : nullptr;
        const uint8_t mask = view ? view->classes : ITEM_CLASSES_ALL;
        if (kdop_overlaps(*node, gather->reach[mask])) {
            if (node->is_leaf()) {
                // The leaf's ids last first.
                const uint32_t* leaf_ids = kdop_leaf_ids(node);
                for (uint16_t i = kdop_leaf_count(node); i > 0; --i) gather_ids(gather, leaf_ids + i - 1, 1);
            } else if (view && view->count != ITEM_TREE_NO_SPAN && kdop_contains(gather->core[mask], *node)) {
                // Inside the core of its classes, every node below meets its own reach: the
                // subtree's part of the order is what the walk below would gather.
                gather_ids(gather, gather->order + view->first, view->count);
            } else if (depth < DEPTH) {
                waiting[depth++] = node->child_a;
                offset = node->child_b;
                continue;
            } else {
                gather_in_view(gather, node->child_b);
                offset = node->child_a;
                continue;
            }
        }
        if (depth == 0) return;
        offset = waiting[--depth];
    }
}

}  // namespace

uint32_t item_tree_gather_in_view(const base_ctrl_u& world, unsigned kind, const kdop_t volumes[WORLD_VIEW_VOLUMES],
                                  item_walk_entry_t* out, uint32_t capacity)
{
    const char* block = static_cast<const char*>(world.item_trees[kind]);
    if (!block) return 0;
    kdop_t reach[ITEM_CLASS_MASKS];
    kdop_t core[ITEM_CLASS_MASKS];
    item_class_reach(volumes, reach, core);
    const array_dyn_t<item_tree_node_view_t>& views = world.item_tree_views[kind];
    gathering_t gather{&world, block, views.count ? views.data : nullptr, world.item_tree_order[kind].data,
                       reach, core, out, capacity, 0};
    gather_in_view(&gather, 0);
    return gather.count;
}

void item_class_reach(const kdop_t volumes[WORLD_VIEW_VOLUMES], kdop_t reach[ITEM_CLASS_MASKS],
                      kdop_t core[ITEM_CLASS_MASKS])
{
    bool is_nested = true;
    for (unsigned c = 0; c + 1 < WORLD_VIEW_VOLUMES && is_nested; ++c)
        is_nested = kdop_contains(volumes[c + 1], volumes[c]);
    reach[0].clear();
    core[0].clear();
    for (unsigned mask = 1; mask < ITEM_CLASS_MASKS; ++mask) {
        unsigned highest = WORLD_VIEW_VOLUMES - 1;
        while (is_nested && !(mask & (1u << highest))) --highest;
        unsigned lowest = is_nested ? 0 : WORLD_VIEW_VOLUMES - 1;
        while (!(mask & (1u << lowest)) && lowest < highest) ++lowest;
        reach[mask] = volumes[highest];
        core[mask] = volumes[lowest];
    }
}

uint32_t base_ctrl_u::view_class_of(const kdop_item_u* item)
{
    return item_view_class(item);
}

void base_ctrl_u::free_item_trees()
{
    for (void*& block : item_trees) {
        if (block) engine_api_table.mem_sys_free(block);
        block = nullptr;
    }
    for (array_dyn_t<item_tree_node_view_t>& views : item_tree_views) views.resize(0);
    for (array_dyn_t<uint32_t>& order : item_tree_order) order.resize(0);
}

void base_ctrl_u::rebuild_item_trees()
{
    kdop_tree_builder_t builders[WORLD_ITEM_TREES] = {{ITEMS_PER_BLOCK, NODES_PER_BLOCK},
                                                      {ITEMS_PER_BLOCK, NODES_PER_BLOCK},
                                                      {ITEMS_PER_BLOCK, NODES_PER_BLOCK}};
    for (kdop_tree_builder_t& builder : builders)
        builder.set_params(this, MIN_EXTENT, LEAF_LIMIT, emit_item_leaf, nullptr, nullptr);
    for (unsigned i = 0; i < items.count; ++i) {
        const kdop_item_u* item = static_cast<const kdop_item_u*>(items.data[i]);
        if (!item) continue;
        const int32_t kind = item->get_tree_index();
        if (kind < 0 || kind >= int32_t(WORLD_ITEM_TREES)) continue;
        kdop_item_t* record = builders[kind].add_item();
        if (!record) continue;  // reported by the builder
        record->id = i;
        record->min = vec3_t(item->bounds.min[0], item->bounds.min[1], item->bounds.min[2]);
        record->max = vec3_t(item->bounds.max[0], item->bounds.max[1], item->bounds.max[2]);
        record->centre = (record->min + record->max) * 0.5f;
    }
    free_item_trees();
    for (unsigned kind = 0; kind < WORLD_ITEM_TREES; ++kind) {
        size_t size = 0;
        builders[kind].build(&size, &item_trees[kind]);
        mark_tree_views(kind, size);
    }
}

void base_ctrl_u::mark_tree_views(unsigned kind, size_t size)
{
    array_dyn_t<item_tree_node_view_t>& views = item_tree_views[kind];
    array_dyn_t<uint32_t>& order = item_tree_order[kind];
    views.resize(0);
    order.resize(0);
    const char* block = static_cast<const char*>(item_trees[kind]);
    // Without the records the walks test every node against all four volumes.
    if (!block || !views.resize(item_tree_view_slot(uint32_t(size)) + 1)) return;
    tree_marks_t marks{views.data, &order, true};
    bool is_sound = false;
    mark_tree_view(*this, block, 0, &marks, &is_sound);
    if (marks.is_complete) return;
    // Without the whole order no node is taken whole.
    order.resize(0);
    for (item_tree_node_view_t& view : views) view.count = ITEM_TREE_NO_SPAN;
}

void base_ctrl_u::query_box(const vec3_t& centre, const vec3_t& half)
{
    const double start = query_clock();
    const vec3_t a = centre - half;
    const vec3_t b = centre + half;
    const vec3_t lo(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
    const vec3_t hi(a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y, a.z < b.z ? b.z : a.z);
    kdop_t hull;
    hull.set_box(lo, hi);
    item_tree_walk(*this, WORLD_GEOMETRY_TREE, hull, [&](kdop_item_u* item) {
        if (kdop_overlaps(item->bounds, hull)) item->ensure_collision();
        return true;
    });
    query_time += float(query_clock() - start);
}

void base_ctrl_u::query_tree(const kdop_t& hull, segment_receiver_t* receiver)
{
    if (!receiver) return;
    item_tree_walk(*this, WORLD_GEOMETRY_TREE, hull, [&](kdop_item_u* item) {
        if (!kdop_overlaps(item->bounds, hull)) return true;
        if (segment_t* segment = item->get_segment()) receiver->offer_segment(segment);
        return true;
    });
}

bool base_ctrl_u::is_cut_away(const kdop_item_u* item) const
{
    if (!item) return false;
    const uint32_t node_count = item->get_node_count();
    for (unsigned p = 0; p < cut_planes_in_view.count; ++p) {
        const kdop_item_u* listed = cut_planes_in_view.data[p];
        if (!unit_system_t::inherits_from(listed->get_descriptor(), &cut_plane_item_u::unit_descriptor)) continue;
        const cut_plane_item_u* plane = static_cast<const cut_plane_item_u*>(listed);
        bool is_all_cut = true;
        for (uint32_t n = 0; n < node_count && is_all_cut; ++n) {
            const node_item_u* node = item->get_node(n);
            is_all_cut = node && plane->is_cut(node->position);
        }
        if (is_all_cut) return true;
    }
    return false;
}

}  // namespace zelvo
