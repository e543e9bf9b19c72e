// The hull-tree builder.
//
// `kdop_tree_builder_t` turns a set of bounded items into a tree of hulls (kdop.h) stored in
// one block of the host's system heap, sized exactly before it is allocated. The caller adds
// its items (an id, a centre and a box each), sets the parameters and builds:
//
// - A range of items becomes a leaf when its box's three extents are all within the minimum
//   extent, or when it holds no more items than the leaf limit; a leaf's count is 16 bits,
//   so a range of more than 65,535 items is always split.
// - Otherwise the split callback names an axis (0, 1, 2) and a value; the items whose
//   centre on that axis is at most the value form the first half, in their order, and the
//   others the second. When a half would be empty, the first n/2 items form the first half
//   (the count fallback). A callback of the caller's own that answers false makes the range
//   a leaf (unless it is too large for one; then the count fallback splits it).
// - The default split is the centroid split: the mean of the centres on the axis of the
//   largest variance, ties going to the later axis.
// - Nodes are written depth first from the root at the block's start: an inner node, then
//   its second child's subtree, then its first child's; child_a names the first half,
//   child_b the second. The leaf_emit callback writes each leaf, taking its memory from the
//   builder (take_leaf_node) or answering another node of the block.
//
// The builder keeps its items and build nodes in pooled lists and empties them after every
// build, so one builder builds again. State: 1 idle, 2 parameters set, 3 building the split
// tree, 4 writing nodes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/render/kdop/kdop.h"
#include "zxcore/collections/bmem_manager.h"
#include "zxcore/collections/vdatalist.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_tree_builder_t;

// One item to build over; the caller fills it after add_item.
struct kdop_item_t {
    uint32_t id;
    vec3_t centre;
    vec3_t min;
    vec3_t max;
};

// One node of the split tree: its item count and the box of its items. first and second
// are null in a leaf; a leaf's items are the list nodes from first_item to last_item (both
// included), which keep their order once the range is a leaf. Inner nodes keep no items.
struct kdop_build_node_t {
    uint32_t count;
    kdop_build_node_t* first;
    kdop_build_node_t* second;
    vec3_t min;
    vec3_t max;
    vdatalist_node_t* first_item;
    vdatalist_node_t* last_item;
    size_t leaf_bytes;  // what the leaf takes in the block, once the block is sized
};

// Writes the leaf of build node and returns it: the node taken with take_leaf_node, or
// another node of the block. Null, or a node outside the block, fails the build.
typedef kdop_t* (*kdop_leaf_emit_fn)(const kdop_build_node_t* node, void* user, kdop_tree_builder_t* builder);
// The bytes the leaf of build node takes in the block.
typedef size_t (*kdop_leaf_size_fn)(const kdop_build_node_t* node, void* user);
// Chooses the axis (0, 1, 2) and the value at which a range of count items within [lo, hi]
// splits; false keeps the range a leaf.
typedef bool (*kdop_split_fn)(float* value, int* axis, unsigned count, const vec3_t& lo, const vec3_t& hi,
                              void* user, kdop_tree_builder_t* builder);

// The builder. Owned by whoever builds; the blocks it builds belong to the caller.
class kdop_tree_builder_t {
public:
    enum state_t {
        STATE_IDLE = 1,      // after construction and after a build
        STATE_PARAMS = 2,    // parameters set
        STATE_SPLITTING = 3, // building the split tree
        STATE_WRITING = 4,   // writing nodes into the block
    };

    // The largest item count of one leaf.
    static constexpr unsigned MAX_LEAF_ITEMS = 0xFFFF;

    // Item records and build nodes per pool block; 0 counts as 1.
    kdop_tree_builder_t(unsigned items_per_block, unsigned nodes_per_block);

    // The parameters of the next builds: user goes to every callback; a negative minimum
    // extent counts as 0 and a leaf limit of 0 as 1; a null split selects the centroid
    // split. leaf_emit is required; leaf_size may be null (a leaf then takes 52 + 4n).
    // Refused (logged) from inside a build.
    void set_params(void* user, float min_extent, uint16_t leaf_limit, kdop_leaf_emit_fn leaf_emit,
                    kdop_leaf_size_fn leaf_size, kdop_split_fn split);

    // A new item record for the caller to fill, or null (logged) while building or when
    // the pool gives none.
    kdop_item_t* add_item();

    // Builds the tree over the items added since the last build. Returns its root, the
    // first node of the block; *out_block receives the block (from mem_sys_alloc, the
    // caller's to free with mem_sys_free) and *out_size its size. With no items, or when
    // the build fails (logged: no leaf writer, no memory, a leaf written outside the
    // block), the root and *out_block are null and *out_size is 0. Either way the items
    // are gone afterwards and the builder is idle.
    kdop_t* build(size_t* out_size, void** out_block);

    // During a callback: the items of the range being split, or of the leaf being sized or
    // written, in their order. first_item is null for no item, next_item null after the last.
    const kdop_item_t* first_item() const;
    const kdop_item_t* next_item(const kdop_item_t* item) const;

    // During leaf_emit: the memory of the leaf being written, of the size counted for it,
    // at the write position inside the block (which then moves past it). Null when the
    // leaf's memory was taken already.
    kdop_t* take_leaf_node();
    // During leaf_emit: the block being written and its size.
    void* get_block() const { return block_; }
    size_t get_block_size() const { return block_size_; }

    state_t get_state() const { return state_; }
    unsigned get_item_count() const { return items_.get_count(); }
    unsigned get_build_node_count() const { return nodes_.get_count(); }

    kdop_tree_builder_t(const kdop_tree_builder_t&) = delete;
    kdop_tree_builder_t& operator=(const kdop_tree_builder_t&) = delete;

private:
    kdop_build_node_t* split_range(vdatalist_node_t* first, vdatalist_node_t* end, unsigned count,
                                   const vec3_t& lo, const vec3_t& hi);
    enum split_t {
        SPLIT_AT_VALUE,  // by the axis and value the callback chose
        SPLIT_BY_COUNT,  // the first half of the items, then the rest
        SPLIT_NONE,      // the callback keeps the range a leaf
    };
    split_t choose_split(unsigned count, const vec3_t& lo, const vec3_t& hi, float* value, int* axis);
    size_t count_size(kdop_build_node_t* node);
    kdop_t* write_node(kdop_build_node_t* node, bool is_root);
    kdop_t* write_leaf(const kdop_build_node_t* node, bool is_root);
    bool lies_in_block(const kdop_t* node, bool is_root) const;
    void set_range(vdatalist_node_t* first, vdatalist_node_t* last);
    void finish();

    bmem_manager_t item_pool_;
    bmem_manager_t node_pool_;
    vdatalist_t items_;
    vdatalist_t nodes_;

    void* user_ = nullptr;
    float min_extent_ = 0.0f;
    uint16_t leaf_limit_ = 1;
    kdop_leaf_emit_fn leaf_emit_ = nullptr;
    kdop_leaf_size_fn leaf_size_ = nullptr;
    kdop_split_fn split_ = nullptr;

    state_t state_ = STATE_IDLE;
    vdatalist_node_t* range_first_ = nullptr;  // the items offered to the callbacks
    vdatalist_node_t* range_last_ = nullptr;
    void* block_ = nullptr;
    size_t block_size_ = 0;
    size_t cursor_ = 0;             // the write position in the block
    size_t leaf_bytes_ = 0;         // the size counted for the leaf being written
    bool is_leaf_taken_ = false;
};

// The centroid split, the default split callback: the mean of the range's centres, on the
// axis of the largest variance of the centres (ties to the later axis). Always true.
bool kdop_centroid_split(float* value, int* axis, unsigned count, const vec3_t& lo, const vec3_t& hi, void* user,
                         kdop_tree_builder_t* builder);

}  // namespace zelvo

#pragma GCC visibility pop
