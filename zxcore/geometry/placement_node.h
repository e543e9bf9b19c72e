// Transform nodes: hierarchies of placements.
//
// A placement_node_t holds its placement relative to its parent (or absolute, for a root)
// and caches its absolute placement, recomputed lazily along the parent chain when it is
// read after a change. Changing a node's relative placement or parent makes it and all
// its descendants stale; nothing is recomputed until an absolute placement is read.
// Models, hookups, cameras and effects are attached to each other through such nodes.
//
// The children of a node form a singly linked list through their next-sibling fields,
// headed by the parent's first-child field. A node owns neither its parent nor its
// children: whoever allocates a node frees it, and destroying a node turns its children
// into roots.
#pragma once

#include "zxcore/math/placement.h"

namespace zelvo {

// One node of a placement hierarchy; embedded in or allocated by its user, who destroys
// it. No virtual table.
class placement_node_t {
public:
    enum state_t {
        STATE_STALE = 0,     // the absolute placement must be recomputed
        STATE_ABSOLUTE = 1,  // the absolute placement is valid
        STATE_MATRIX = 2,    // the absolute placement and the matrix are valid
    };

    // Identity placements, no parent, child or sibling; valid.
    placement_node_t();
    // Both placements of o, no children, stale; a child of o's parent (at the head of its
    // child list) when o has one.
    placement_node_t(const placement_node_t& o);
    // Copies both placements and moves under o's parent; the node keeps its children.
    placement_node_t& operator=(const placement_node_t& o);
    // Unlinks the node from its parent; its children become stale roots.
    ~placement_node_t();

    // The absolute placement, recomputed along the parent chain when stale.
    const placement_t& get_absolute()
    {
        if (state_ < STATE_ABSOLUTE) return full_get_absolute();
        return absolute_;
    }
    const placement_t& get_relative() const { return relative_; }
    placement_node_t* get_parent() const { return parent_; }
    placement_node_t* get_first_child() const { return first_child_; }
    placement_node_t* get_next_sibling() const { return next_sibling_; }
    int get_state() const { return state_; }

    // Moves the node under p (null: makes it a root), at the head of p's child list; the
    // node and its subtree become stale. With the current parent only staleness changes.
    // Refused (an error is logged, nothing changes) when p is the node itself or one of
    // its descendants, which would close a loop.
    bool set_parent(placement_node_t* p);
    // Sets the placement relative to the parent; the node and its subtree become stale.
    void set_relative(const placement_t& r);
    // Sets the relative placement so that the absolute placement becomes a.
    void set_absolute(const placement_t& a);
    // Hands the node's place in the hierarchy to other: other is first detached (its own
    // children become roots), takes both placements, this node's children and its place
    // among its parent's children; this node ends as a root without children. Refused
    // (nothing changes) for null or this node.
    void move_to(placement_node_t* other);

protected:
    // Recomputes the absolute placement from the parent's (recomputing that first when
    // stale); the node becomes valid.
    const placement_t& full_get_absolute();
    // Marks this node and its descendants stale; descent stops at nodes already stale.
    void make_stale();

    placement_t absolute_;
    placement_t relative_;
    placement_node_t* parent_ = nullptr;
    placement_node_t* first_child_ = nullptr;
    placement_node_t* next_sibling_ = nullptr;
    int state_ = STATE_ABSOLUTE;

private:
    void make_children_stale();
    void unlink_from_parent();
    void link_under(placement_node_t* p);
    void release_children();
};

}  // namespace zelvo
