/*
 * Builds a bounding-box tree over a list of items, then flattens it into one allocated block.
 * build() splits the list recursively into pooled build nodes, adds up the bytes these need,
 * allocates that much and writes the final nodes at a moving cursor. Items stay in one linked list
 * throughout: splitting only relinks them, so a range is two list positions and a count. state_
 * decides which calls are accepted, while the range, block and leaf fields carry the current work
 * to the callbacks. finish() clears all of that however a started build ends, but keeps the
 * parameters.
 */
#include "game/render/kdop/kdop_tree_builder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "game/engine_api.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

kdop_item_t* item_of(vdatalist_node_t* node)
{
    return static_cast<kdop_item_t*>(node->data());
}

// Sets the box inside out, so the first item extended replaces both corners, provided its bounds
// lie within plus or minus KDOP_EMPTY.
void clear_box(vec3_t* lo, vec3_t* hi)
{
    *lo = vec3_t(KDOP_EMPTY, KDOP_EMPTY, KDOP_EMPTY);
    *hi = vec3_t(-KDOP_EMPTY, -KDOP_EMPTY, -KDOP_EMPTY);
}

void extend_box(const kdop_item_t& item, vec3_t* lo, vec3_t* hi)
{
    for (unsigned i = 0; i < 3; ++i) {
        (*lo)[i] = std::min((*lo)[i], item.min[i]);
        (*hi)[i] = std::max((*hi)[i], item.max[i]);
    }
}

// The box of count items from first on, in list order.
void box_of(vdatalist_node_t* first, unsigned count, vec3_t* lo, vec3_t* hi)
{
    clear_box(lo, hi);
    // The count ends the walk, not the node: after the list's last item node is null, but it is
    // not read again because count has reached 0.
    for (vdatalist_node_t* node = first; count > 0; node = node->next, --count) extend_box(*item_of(node), lo, hi);
}

vdatalist_node_t* advance(vdatalist_node_t* node, unsigned steps)
{
    while (steps-- > 0) node = node->next;
    return node;
}

}  // namespace

kdop_tree_builder_t::kdop_tree_builder_t(unsigned items_per_block, unsigned nodes_per_block)
{
    items_.init_mm(sizeof(kdop_item_t), std::max(items_per_block, 1u), &item_pool_);
    nodes_.init_mm(sizeof(kdop_build_node_t), std::max(nodes_per_block, 1u), &node_pool_);
}

void kdop_tree_builder_t::set_params(void* user, float min_extent, uint16_t leaf_limit, kdop_leaf_emit_fn leaf_emit,
                                     kdop_leaf_size_fn leaf_size, kdop_split_fn split)
{
    // Swapping callbacks during a build would let one leaf_size count the block and another
    // leaf_emit fill it.
    if (state_ == STATE_SPLITTING || state_ == STATE_WRITING) {
        error("[kdop] the parameters of a hull tree cannot change while it is being built");
        return;
    }
    user_ = user;
    // Written as a greater-than test, so a NaN becomes 0 as well as a negative value.
    min_extent_ = min_extent > 0.0f ? min_extent : 0.0f;
    // A limit of at least 1 makes a single item always a leaf, which is what ends the recursion in
    // split_range.
    leaf_limit_ = leaf_limit ? leaf_limit : 1;
    leaf_emit_ = leaf_emit;
    leaf_size_ = leaf_size;
    split_ = split;
    state_ = STATE_PARAMS;
}

kdop_item_t* kdop_tree_builder_t::add_item()
{
    if (state_ == STATE_SPLITTING || state_ == STATE_WRITING) {
        error("[kdop] an item cannot be added while a tree is being built");
        return nullptr;
    }
    vdatalist_node_t* node = items_.append();
    if (!node) {
        error("[kdop] no memory for item %u of a hull tree", items_.get_count());
        return nullptr;
    }
    kdop_item_t* item = item_of(node);
    *item = kdop_item_t{};
    return item;
}

kdop_t* kdop_tree_builder_t::build(size_t* out_size, void** out_block)
{
    *out_size = 0;
    *out_block = nullptr;
    // Returns without finish(), which would empty the lists the outer build is still walking.
    if (state_ == STATE_SPLITTING || state_ == STATE_WRITING) {
        error("[kdop] a hull tree build was started from inside a build");
        return nullptr;
    }
    // No items is not an error, so nothing is logged; finish() still puts the state back to idle.
    if (items_.is_empty()) {
        finish();
        return nullptr;
    }
    if (!leaf_emit_) {
        error("[kdop] a hull tree of %u items cannot be built without a leaf writer", items_.get_count());
        finish();
        return nullptr;
    }

    state_ = STATE_SPLITTING;
    vec3_t lo, hi;
    box_of(items_.get_head(), items_.get_count(), &lo, &hi);
    kdop_build_node_t* root = split_range(items_.get_head(), nullptr, items_.get_count(), lo, hi);
    if (!root) {
        error("[kdop] no memory for the split tree of %u items", items_.get_count());
        finish();
        return nullptr;
    }

    // Sizing waits until the whole tree is split, when the item order is final. A root over two
    // one-item leaves of the default size gives 48 + 56 + 56 = 160 bytes.
    const size_t size = count_size(root);
    if (size > UINT32_MAX) {
        error("[kdop] a hull tree of %zu bytes exceeds the 4 GiB its node offsets reach", size);
        finish();
        return nullptr;
    }
    block_ = engine_api_table.mem_sys_alloc(size);
    if (!block_) {
        error("[kdop] no memory for a hull tree of %zu bytes", size);
        finish();
        return nullptr;
    }
    block_size_ = size;
    cursor_ = 0;
    state_ = STATE_WRITING;
    kdop_t* top = write_node(root, true);
    if (!top) {
        // finish() only forgets block_, so a failed write has to free it here first.
        engine_api_table.mem_sys_free(block_);
        finish();
        return nullptr;
    }
    *out_size = size;
    *out_block = block_;
    // The block now belongs to the caller; finish() drops the builder's pointer to it without
    // freeing.
    finish();
    return top;
}

// Makes the build node of the range from first up to, but not including, end; a null end means the
// range runs to the list's tail. Null comes back when the node pool gives no record, and each
// caller passes it up until build() gives up.
kdop_build_node_t* kdop_tree_builder_t::split_range(vdatalist_node_t* first, vdatalist_node_t* end, unsigned count,
                                                    const vec3_t& lo, const vec3_t& hi)
{
    vdatalist_node_t* record = nodes_.append();
    if (!record) return nullptr;
    kdop_build_node_t* node = static_cast<kdop_build_node_t*>(record->data());
    *node = kdop_build_node_t{count, nullptr, nullptr, lo, hi, nullptr, nullptr, 0};

    // Both tests include equality, so items sharing one point are small even with a minimum extent
    // of 0 and form one leaf above the leaf limit.
    const bool is_small = hi.x - lo.x <= min_extent_ && hi.y - lo.y <= min_extent_ && hi.z - lo.z <= min_extent_;
    const bool fits_a_leaf = count <= MAX_LEAF_ITEMS;
    if (count <= leaf_limit_ || (is_small && fits_a_leaf)) {
        node->first_item = first;
        node->last_item = end ? end->prev : items_.get_tail();
        return node;
    }

    // The nodes before and after the range stay put while its items are reordered.
    vdatalist_node_t* before = first->prev;
    // Stays 0 unless a split by value counts items, and 0 selects the count fallback below.
    unsigned first_count = 0;
    // A small range arrives here only when it has too many items for a leaf, and it skips the
    // callback. For example, 70,000 items at one point split by count into two leaves of 35,000.
    if (!is_small) {
        float value = 0.0f;
        int axis = 0;
        set_range(first, end ? end->prev : items_.get_tail());
        const split_t split = choose_split(count, lo, hi, &value, &axis);
        set_range(nullptr, nullptr);
        // A refused split on a range too large for a leaf falls through with first_count 0 and is
        // halved by count.
        if (split == SPLIT_NONE && fits_a_leaf) {
            node->first_item = first;
            node->last_item = end ? end->prev : items_.get_tail();
            return node;
        }
        if (split == SPLIT_AT_VALUE) {
            // A stable partition: each item at most the value goes before the first item
            // above it.
            vdatalist_node_t* boundary = nullptr;
            // Centres 5, 1, 7, 2 with value 3: 5 becomes the boundary, 1 and then 2 move in front
            // of it, giving 1, 2, 5, 7 and first_count 2. Items met before any boundary are
            // already in place.
            for (vdatalist_node_t* item = first; item != end;) {
                // Read before the move, because relinking the item changes its next.
                vdatalist_node_t* next = item->next;
                if (item_of(item)->centre[axis] <= value) {
                    ++first_count;
                    if (boundary) {
                        items_.tremove_pos(item);
                        items_.tinsert(boundary, item);
                    }
                } else if (!boundary) {
                    // A NaN centre fails the comparison above, so it counts as above the value.
                    boundary = item;
                }
                item = next;
            }
            // The old first item may now lie behind others, so the start is found again from the
            // neighbour that did not move.
            first = before ? before->next : items_.get_head();
        }
    }
    // An empty half would recurse on the same range without end. count is at least 2 here, so
    // count / 2 leaves items on both sides: 5 items give 2 and 3.
    if (first_count == 0 || first_count == count) first_count = count / 2;

    vdatalist_node_t* middle = advance(first, first_count);
    vec3_t first_lo, first_hi, second_lo, second_hi;
    // The boxes are measured again from the items, since items are sorted by centre and their
    // boxes can reach across the split value.
    box_of(first, first_count, &first_lo, &first_hi);
    box_of(middle, count - first_count, &second_lo, &second_hi);
    // Splitting the first half reorders nodes only before middle, so middle still starts the
    // second half afterwards.
    node->first = split_range(first, middle, first_count, first_lo, first_hi);
    if (!node->first) return nullptr;
    node->second = split_range(middle, end, count - first_count, second_lo, second_hi);
    if (!node->second) return nullptr;
    return node;
}

// Fills value and axis for the partition; they may be used only when the answer is SPLIT_AT_VALUE.
kdop_tree_builder_t::split_t kdop_tree_builder_t::choose_split(unsigned count, const vec3_t& lo, const vec3_t& hi,
                                                               float* value, int* axis)
{
    if (!split_) {
        kdop_centroid_split(value, axis, count, lo, hi, user_, this);
        return SPLIT_AT_VALUE;
    }
    if (!split_(value, axis, count, lo, hi, user_, this)) return SPLIT_NONE;
    // The axis will index centre, so one outside 0 to 2 must not reach the partition.
    if (*axis < 0 || *axis > 2) {
        error("[kdop] the split of a range of %u items named axis %d; the range splits by count", count, *axis);
        return SPLIT_BY_COUNT;
    }
    return SPLIT_AT_VALUE;
}

// Adds up the subtree and stores each leaf's rounded size, by which the cursor later advances. A
// leaf_size answer of 54 is stored as 56.
size_t kdop_tree_builder_t::count_size(kdop_build_node_t* node)
{
    if (node->first) return sizeof(kdop_t) + count_size(node->first) + count_size(node->second);
    size_t bytes = kdop_leaf_size(node->count);
    if (leaf_size_) {
        set_range(node->first_item, node->last_item);
        bytes = leaf_size_(node, user_);
        set_range(nullptr, nullptr);
    }
    // Every node starts on a 4-byte boundary.
    node->leaf_bytes = (bytes + alignof(kdop_t) - 1) / alignof(kdop_t) * alignof(kdop_t);
    return node->leaf_bytes;
}

// Writes the node at the cursor, then its children, whose offsets are known only once they are
// written. With two default one-item leaves the root lies at 0, the second half at 48 and the
// first at 104, so child_b is 48 and child_a 104.
kdop_t* kdop_tree_builder_t::write_node(kdop_build_node_t* node, bool is_root)
{
    if (!node->first) return write_leaf(node, is_root);
    const size_t offset = cursor_;
    kdop_t* inner = ::new (static_cast<char*>(block_) + offset) kdop_t();
    cursor_ += sizeof(kdop_t);
    const kdop_t* second = write_node(node->second, false);
    if (!second) return nullptr;
    const kdop_t* first = write_node(node->first, false);
    if (!first) return nullptr;
    const char* start = static_cast<const char*>(block_);
    // Children are stored as offsets from the block's start, so the links still hold if the block
    // is moved.
    inner->child_a = static_cast<uint32_t>(reinterpret_cast<const char*>(first) - start);
    inner->child_b = static_cast<uint32_t>(reinterpret_cast<const char*>(second) - start);
    // The bounds come from the children as written, which is why both subtrees must be finished
    // first.
    inner->extend(*first);
    inner->extend(*second);
    return inner;
}

kdop_t* kdop_tree_builder_t::write_leaf(const kdop_build_node_t* node, bool is_root)
{
    // These two fields arm take_leaf_node for exactly one call during this leaf's callback. A
    // callback that answers another node without taking memory leaves the cursor where it was.
    leaf_bytes_ = node->leaf_bytes;
    is_leaf_taken_ = false;
    set_range(node->first_item, node->last_item);
    kdop_t* leaf = leaf_emit_(node, user_, this);
    set_range(nullptr, nullptr);
    if (!leaf) {
        error("[kdop] the leaf writer wrote no leaf for %u items", node->count);
        return nullptr;
    }
    // write_node turns this pointer into a 32-bit offset, so it must be checked before it is
    // returned.
    if (!lies_in_block(leaf, is_root)) {
        error("[kdop] the leaf writer answered a node outside the hull tree's block (%u items)", node->count);
        return nullptr;
    }
    return leaf;
}

bool kdop_tree_builder_t::lies_in_block(const kdop_t* node, bool is_root) const
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(block_);
    const uintptr_t at = reinterpret_cast<uintptr_t>(node);
    // The subtractions run only once at is known to be no lower than start, so they cannot wrap.
    // In a 160-byte block, offset 112 still holds a 48-byte node, while 116 leaves 44 bytes and
    // fails.
    if (at < start || at - start > block_size_ || block_size_ - (at - start) < sizeof(kdop_t)) return false;
    const uintptr_t offset = at - start;
    // Offset 0 names no child: only the root may lie there.
    return offset % alignof(kdop_t) == 0 && (offset != 0 || is_root);
}

kdop_t* kdop_tree_builder_t::take_leaf_node()
{
    // A counted size smaller than a node is refused too. The cursor never passes block_size_, so
    // the subtraction cannot wrap.
    if (state_ != STATE_WRITING || is_leaf_taken_ || leaf_bytes_ < sizeof(kdop_t) ||
        block_size_ - cursor_ < leaf_bytes_) {
        return nullptr;
    }
    is_leaf_taken_ = true;
    char* at = static_cast<char*>(block_) + cursor_;
    cursor_ += leaf_bytes_;
    // Clears the whole leaf, so the bytes behind the node read as 0 until the callback fills them.
    std::memset(at, 0, leaf_bytes_);
    return ::new (at) kdop_t();
}

void kdop_tree_builder_t::set_range(vdatalist_node_t* first, vdatalist_node_t* last)
{
    range_first_ = first;
    range_last_ = last;
}

const kdop_item_t* kdop_tree_builder_t::first_item() const
{
    return range_first_ ? item_of(range_first_) : nullptr;
}

// The item must be one of the current range. The stop is at range_last_ because the list continues
// with the items of other ranges.
const kdop_item_t* kdop_tree_builder_t::next_item(const kdop_item_t* item) const
{
    vdatalist_node_t* node = vdatalist_t::node_of(const_cast<kdop_item_t*>(item));
    return node == range_last_ ? nullptr : item_of(node->next);
}

void kdop_tree_builder_t::finish()
{
    items_.remove_all();
    nodes_.remove_all();
    set_range(nullptr, nullptr);
    block_ = nullptr;
    block_size_ = 0;
    cursor_ = 0;
    leaf_bytes_ = 0;
    is_leaf_taken_ = false;
    // The parameters survive, so the next build may run without another set_params.
    state_ = STATE_IDLE;
}

// Needs the builder's range set, and walks it twice: once for the means, once for the variances.
// Centres at x 0, 2 and 10 with equal y and z give axis 0 and value 4, hence halves of two and
// one. If all centres coincide, one side stays empty and split_range divides by count.
bool kdop_centroid_split(float* value, int* axis, unsigned count, const vec3_t&, const vec3_t&, void*,
                         kdop_tree_builder_t* builder)
{
    // Sums run in double to keep rounding small over many items; only the result is narrowed to
    // float.
    double mean[3] = {0.0, 0.0, 0.0};
    for (const kdop_item_t* item = builder->first_item(); item; item = builder->next_item(item)) {
        for (unsigned i = 0; i < 3; ++i) mean[i] += item->centre[i];
    }
    const double scale = 1.0 / count;
    for (double& m : mean) m *= scale;
    double variance[3] = {0.0, 0.0, 0.0};
    for (const kdop_item_t* item = builder->first_item(); item; item = builder->next_item(item)) {
        for (unsigned i = 0; i < 3; ++i) {
            const double deviation = item->centre[i] - mean[i];
            variance[i] += deviation * deviation;
        }
    }
    for (double& v : variance) v *= scale;
    if (variance[0] <= variance[1]) {
        *axis = variance[1] <= variance[2] ? 2 : 1;
    } else {
        *axis = variance[0] <= variance[2] ? 2 : 0;
    }
    *value = static_cast<float>(mean[*axis]);
    return true;
}

}  // namespace zelvo
