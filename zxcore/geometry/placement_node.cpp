/*
 * Keeps trees of placements consistent while nodes are linked, copied, moved and destroyed.
 * Changes only mark caches stale; reading an absolute placement climbs through stale parents and
 * composes back down. A valid node therefore has valid ancestors and a stale node has only stale
 * descendants, which lets make_stale stop early. Children must be marked stale before their list
 * is cut, since the marking walks that list.
 */
#include "zxcore/geometry/placement_node.h"

#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"

namespace zelvo {

placement_node_t::placement_node_t() = default;

// The copy starts stale because o's cached absolute placement may itself be out of date.
placement_node_t::placement_node_t(const placement_node_t& o)
    : absolute_(o.absolute_), relative_(o.relative_), state_(STATE_STALE)
{
    if (o.parent_) link_under(o.parent_);
}

placement_node_t& placement_node_t::operator=(const placement_node_t& o)
{
    if (&o == this) return *this;
    relative_ = o.relative_;
    absolute_ = o.absolute_;
    // Refused when o's parent is this node or lies below it, for instance when o is a child of
    // this node.
    if (!set_parent(o.parent_)) {
        // The copy would hang below itself; it keeps its parent but takes the placements.
        state_ = STATE_STALE;
        make_children_stale();
    }
    return *this;
}

placement_node_t::~placement_node_t()
{
    state_ = STATE_STALE;
    make_children_stale();
    unlink_from_parent();
    release_children();
}

void placement_node_t::make_stale()
{
    if (state_ < STATE_ABSOLUTE) return;
    state_ = STATE_STALE;
    make_children_stale();
}

void placement_node_t::make_children_stale()
{
    for (placement_node_t* c = first_child_; c; c = c->next_sibling_) c->make_stale();
}

void placement_node_t::unlink_from_parent()
{
    if (parent_) {
        if (parent_->first_child_ == this) {
            parent_->first_child_ = next_sibling_;
        } else {
            // The sibling links run one way, so the predecessor has to be searched for from the
            // head.
            for (placement_node_t* c = parent_->first_child_; c; c = c->next_sibling_)
                if (c->next_sibling_ == this) {
                    c->next_sibling_ = next_sibling_;
                    break;
                }
        }
    }
    parent_ = nullptr;
    next_sibling_ = nullptr;
}

void placement_node_t::link_under(placement_node_t* p)
{
    parent_ = p;
    next_sibling_ = p->first_child_;
    p->first_child_ = this;
}

// Children keep their relative placements, which serve as their absolute ones once they are roots.
// Callers mark them stale beforehand.
void placement_node_t::release_children()
{
    placement_node_t* c = first_child_;
    first_child_ = nullptr;
    while (c) {
        placement_node_t* next = c->next_sibling_;
        c->parent_ = nullptr;
        c->next_sibling_ = nullptr;
        c = next;
    }
}

bool placement_node_t::set_parent(placement_node_t* p)
{
    // Walking up from p meets this node exactly when p is the node or sits below it; a null p
    // skips the loop.
    for (placement_node_t* a = p; a; a = a->parent_)
        if (a == this) {
            error("[math] set_parent: a transform node cannot hang below itself or its own descendant");
            return false;
        }
    state_ = STATE_STALE;
    make_children_stale();
    if (p != parent_) {
        unlink_from_parent();
        if (p) link_under(p);
    }
    return true;
}

void placement_node_t::set_relative(const placement_t& r)
{
    state_ = STATE_STALE;
    make_children_stale();
    relative_ = r;
}

void placement_node_t::set_absolute(const placement_t& a)
{
    if (!parent_) {
        set_relative(a);
        return;
    }
    // The relative placement that the parent's absolute placement maps onto a.
    placement_t r;
    parent_->get_absolute().to_local_space(&r, a);
    set_relative(r);
}

const placement_t& placement_node_t::full_get_absolute()
{
    if (!parent_) {
        absolute_ = relative_;
    } else {
        const placement_t& p = parent_->get_absolute();
        absolute_.rotation = p.rotation * relative_.rotation;
        // The offset is turned into the parent's axes before it is added. With an unrotated parent
        // at (10, 0, 0), an offset of (1, 2, 0) gives (11, 2, 0).
        absolute_.position = p.position + normal_rotate(relative_.position, p.rotation);
    }
    // Not STATE_MATRIX: a matrix cached by a derived node still has to be rebuilt from the new
    // placement.
    state_ = STATE_ABSOLUTE;
    return absolute_;
}

void placement_node_t::move_to(placement_node_t* other)
{
    if (!other || other == this) return;
    other->state_ = STATE_STALE;
    other->make_children_stale();
    // Detaching comes before this node's links are read, because the two may be neighbours. With
    // siblings this, other, c, unlinking makes c this node's next sibling; otherwise other would
    // end up linked to itself.
    other->unlink_from_parent();
    other->release_children();

    other->relative_ = relative_;
    other->absolute_ = absolute_;

    other->first_child_ = first_child_;
    for (placement_node_t* c = first_child_; c; c = c->next_sibling_) c->parent_ = other;
    first_child_ = nullptr;

    // other takes this node's place among its parent's children.
    other->parent_ = parent_;
    other->next_sibling_ = next_sibling_;
    if (parent_) {
        if (parent_->first_child_ == this) {
            parent_->first_child_ = other;
        } else {
            for (placement_node_t* c = parent_->first_child_; c; c = c->next_sibling_)
                if (c->next_sibling_ == this) {
                    c->next_sibling_ = other;
                    break;
                }
        }
    }
    parent_ = nullptr;
    next_sibling_ = nullptr;

    // The caches of the handed-over subtree are recomputed through other.
    other->make_children_stale();
    // This node keeps its relative placement and, now a root, takes it as its absolute one at the
    // next read.
    state_ = STATE_STALE;
}

}  // namespace zelvo
