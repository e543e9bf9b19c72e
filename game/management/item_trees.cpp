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

// Whether hull a lies inside hull b on every axis.
bool kdop_inside(const kdop_t& a, const kdop_t& b)
{
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis)
        if (a.min[axis] < b.min[axis] || a.max[axis] > b.max[axis]) return false;
    return true;
}

// Writes the view classes of the subtree at offset into classes (item_tree_classes) and
// answers them.
uint8_t mark_item_classes(const base_ctrl_u& world, const char* block, uint32_t offset, uint8_t* classes)
{
    const kdop_t* node = reinterpret_cast<const kdop_t*>(block + offset);
    uint8_t mask = 0;
    if (!node->is_leaf()) {
        mask = uint8_t(mark_item_classes(world, block, node->child_a, classes) |
                       mark_item_classes(world, block, node->child_b, classes));
    } else {
        const uint32_t* ids = kdop_leaf_ids(node);
        for (uint16_t i = 0, n = kdop_leaf_count(node); i < n; ++i)
            if (ids[i] < world.items.count && world.items.data[ids[i]])
                mask |= uint8_t(1u << base_ctrl_u::view_class_of(
                                         static_cast<const kdop_item_u*>(world.items.data[ids[i]])));
    }
    classes[item_tree_class_slot(offset)] = mask;
    return mask;
}

// The gathering of item_tree_gather_in_view from the node at offset.
void gather_in_view(const base_ctrl_u& world, const char* block, const uint8_t* classes, const kdop_t* reach,
                    uint32_t offset, array_dyn_t<uint32_t>* ids)
{
    const kdop_t* node = reinterpret_cast<const kdop_t*>(block + offset);
    const uint8_t mask = classes ? classes[item_tree_class_slot(offset)] : ITEM_CLASSES_ALL;
    if (!kdop_overlaps(*node, reach[mask])) return;
    if (!node->is_leaf()) {
        gather_in_view(world, block, classes, reach, node->child_b, ids);
        gather_in_view(world, block, classes, reach, node->child_a, ids);
        return;
    }
    const uint32_t* leaf_ids = kdop_leaf_ids(node);
    for (uint16_t i = kdop_leaf_count(node); i > 0; --i) {
        const uint32_t id = leaf_ids[i - 1];
        if (id >= world.items.count) continue;
        __builtin_prefetch(world.items.data + id);
        ids->append(id);
    }
}

}  // namespace

void item_tree_gather_in_view(const base_ctrl_u& world, unsigned kind, const kdop_t volumes[WORLD_VIEW_VOLUMES],
                              array_dyn_t<uint32_t>* ids)
{
    const char* block = static_cast<const char*>(world.item_trees[kind]);
    if (!block) return;
    kdop_t reach[ITEM_CLASS_MASKS];
    item_class_reach(volumes, reach);
    const array_dyn_t<uint8_t>& classes = world.item_tree_classes[kind];
    gather_in_view(world, block, classes.count ? classes.data : nullptr, reach, 0, ids);
}

void item_class_reach(const kdop_t volumes[WORLD_VIEW_VOLUMES], kdop_t reach[ITEM_CLASS_MASKS])
{
    bool is_nested = true;
    for (unsigned c = 0; c + 1 < WORLD_VIEW_VOLUMES && is_nested; ++c)
        is_nested = kdop_inside(volumes[c], volumes[c + 1]);
    reach[0].clear();
    for (unsigned mask = 1; mask < ITEM_CLASS_MASKS; ++mask) {
        unsigned highest = WORLD_VIEW_VOLUMES - 1;
        while (is_nested && !(mask & (1u << highest))) --highest;
        reach[mask] = volumes[highest];
    }
}

uint32_t base_ctrl_u::view_class_of(const kdop_item_u* item)
{
    // A damaged map may store any class byte: the farthest volume stands for those beyond it.
    const uint32_t lod = item->get_lod_class();
    return lod < WORLD_VIEW_VOLUMES ? lod : WORLD_VIEW_VOLUMES - 1;
}

void base_ctrl_u::free_item_trees()
{
    for (void*& block : item_trees) {
        if (block) engine_api_table.mem_sys_free(block);
        block = nullptr;
    }
    for (array_dyn_t<uint8_t>& classes : item_tree_classes) classes.resize(0);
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
        mark_tree_classes(kind, size);
    }
}

void base_ctrl_u::mark_tree_classes(unsigned kind, size_t size)
{
    array_dyn_t<uint8_t>& classes = item_tree_classes[kind];
    classes.resize(0);
    const char* block = static_cast<const char*>(item_trees[kind]);
    // Without the bytes the walks test every node against all four volumes.
    if (!block || !classes.resize(item_tree_class_slot(uint32_t(size)) + 1)) return;
    mark_item_classes(*this, block, 0, classes.data);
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
