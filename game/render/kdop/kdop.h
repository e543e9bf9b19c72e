// The k-DOP hull and the node block of hull trees.
//
// The game bounds what it culls, picks or collides with by a convex hull of ten planes over
// five fixed axes: x, y, z, (x+z)/2 and (x-z)/2. A point p projects to p.x, p.y, p.z,
// (p.x + p.z) * 0.5 and (p.x - p.z) * 0.5; the hull keeps the minimum and the maximum of
// each projection.
//
// `kdop_t` is also the node of every hull tree. All nodes of a tree lie in one block, root
// first at offset 0. A node names its children by their byte offsets from the start of the
// block (0 for none: the root is never a child), so a block holds no pointer: it can be
// copied, moved or loaded from a file as it is, and a walk adds each offset to the start of
// the block it walks. An inner node has both children and bounds that are the plane-wise
// union of theirs. A leaf has neither; after its 48 bytes come a u16 item count (at least
// 1) at byte 48, two unused bytes, and from byte 52 the count's u32 item ids: a leaf of n
// items takes 52 + 4n bytes. Nodes start on 4-byte boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <xmmintrin.h>

#include "zxcore/math/vec.h"

namespace zelvo {
class file_t;
}

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The value of every minimum of the empty hull (the maxima hold its negative). Not the
// largest float: hulls stored by older tools use this value.
inline constexpr float KDOP_EMPTY = 3.37e38f;

// The number of axes, and of planes on each side.
inline constexpr unsigned KDOP_AXES = 5;

// A hull of ten planes, and a node of a hull tree. A value type: world items embed one as
// their bounds, and trees keep their nodes in one block (above). Constructed empty, without
// children.
struct kdop_t {
    uint32_t child_a = 0;  // offset of the first child in the tree's block; 0 in a leaf
    uint32_t child_b = 0;  // offset of the second child; 0 in a leaf
    float min[KDOP_AXES] = {KDOP_EMPTY, KDOP_EMPTY, KDOP_EMPTY, KDOP_EMPTY, KDOP_EMPTY};
    float max[KDOP_AXES] = {-KDOP_EMPTY, -KDOP_EMPTY, -KDOP_EMPTY, -KDOP_EMPTY, -KDOP_EMPTY};

    // Makes every plane empty; the children stay.
    void clear();
    // Widens each plane to include the point's projection.
    void extend(const vec3_t& point);
    // Widens each plane to include the other hull's (the plane-wise union).
    void extend(const kdop_t& other);
    // Sets the planes to the hull of the axis-aligned box [lo, hi]: x, y and z as the box,
    // (x+z)/2 over [(lo.x + lo.z)/2, (hi.x + hi.z)/2], (x-z)/2 over
    // [(lo.x - hi.z)/2, (hi.x - lo.z)/2]. The children stay.
    void set_box(const vec3_t& lo, const vec3_t& hi);

    // Reads the five minima, then the five maxima, 4 raw bytes each. Stops at the first
    // failed read and answers false; the planes read before it keep their values, the one
    // being read becomes 0 and those after it stay as they were.
    bool read(file_t* file);
    // Writes the planes in the same order; false at the first failed write.
    bool write(file_t* file) const;

    bool is_leaf() const { return child_a == 0 && child_b == 0; }
};

// Whether two hulls share a point on every axis; touching counts. Inline and without a
// branch per axis (the first four axes compared at once): every tree walk tests each node
// it reaches, and a walk's branches on them are not predictable.
inline bool kdop_overlaps(const kdop_t& a, const kdop_t& b)
{
    static_assert(KDOP_AXES == 5, "four axes at once, then the fifth");
    const __m128 separated = _mm_or_ps(_mm_cmpgt_ps(_mm_loadu_ps(a.min), _mm_loadu_ps(b.max)),
                                       _mm_cmpgt_ps(_mm_loadu_ps(b.min), _mm_loadu_ps(a.max)));
    return (_mm_movemask_ps(separated) | (a.min[4] > b.max[4]) | (b.min[4] > a.max[4])) == 0;
}

// Whether hull inner lies inside hull outer on every axis (touching counts; a plane that is
// not a number never lies inside). Inline as kdop_overlaps: the walks in view test it on
// every node they reach.
inline bool kdop_contains(const kdop_t& outer, const kdop_t& inner)
{
    const __m128 inside = _mm_and_ps(_mm_cmpge_ps(_mm_loadu_ps(inner.min), _mm_loadu_ps(outer.min)),
                                     _mm_cmple_ps(_mm_loadu_ps(inner.max), _mm_loadu_ps(outer.max)));
    return _mm_movemask_ps(inside) == 0xF && inner.min[4] >= outer.min[4] && inner.max[4] <= outer.max[4];
}

// Byte offsets of a leaf's fields, and the size of a leaf of count items.
inline constexpr size_t KDOP_LEAF_COUNT_OFFSET = 48;
inline constexpr size_t KDOP_LEAF_IDS_OFFSET = 52;
inline constexpr size_t kdop_leaf_size(size_t count) { return KDOP_LEAF_IDS_OFFSET + 4 * count; }

static_assert(sizeof(kdop_t) == 48, "a hull tree node is 48 bytes");
static_assert(alignof(kdop_t) == 4, "hull tree nodes lie on 4-byte boundaries");
static_assert(offsetof(kdop_t, child_a) == 0 && offsetof(kdop_t, child_b) == 4, "children first");
static_assert(offsetof(kdop_t, min) == 8 && offsetof(kdop_t, max) == 28, "then the ten planes");

// The item count of a leaf.
inline uint16_t kdop_leaf_count(const kdop_t* leaf)
{
    return *reinterpret_cast<const uint16_t*>(reinterpret_cast<const char*>(leaf) + KDOP_LEAF_COUNT_OFFSET);
}
inline void kdop_set_leaf_count(kdop_t* leaf, uint16_t count)
{
    *reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(leaf) + KDOP_LEAF_COUNT_OFFSET) = count;
}
// The item ids of a leaf.
inline const uint32_t* kdop_leaf_ids(const kdop_t* leaf)
{
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(leaf) + KDOP_LEAF_IDS_OFFSET);
}
inline uint32_t* kdop_leaf_ids(kdop_t* leaf)
{
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(leaf) + KDOP_LEAF_IDS_OFFSET);
}

// The node at offset in the block that starts at block; null for offset 0 (no child).
inline const kdop_t* kdop_node_at(const void* block, uint32_t offset)
{
    return offset ? reinterpret_cast<const kdop_t*>(static_cast<const char*>(block) + offset) : nullptr;
}
inline kdop_t* kdop_node_at(void* block, uint32_t offset)
{
    return offset ? reinterpret_cast<kdop_t*>(static_cast<char*>(block) + offset) : nullptr;
}

}  // namespace zelvo

#pragma GCC visibility pop
