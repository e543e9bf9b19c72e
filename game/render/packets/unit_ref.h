// Counted references to units, and the intrusive lists of live packets.
//
// `unit_ref_t<T>` holds one counted reference on a unit without owning it: the unit stays in
// memory while referenced, but whoever owns it may destroy it, and the reference then
// yields nothing (get answers null for a unit whose alive flag is cleared). Dropping the
// last reference hands the unit to its system's garbage list.
//
// `packet_list_t<T>` links every live object of a packet class in creation order through
// the object's own `links` member; the class links itself at construction and unlinks
// itself at destruction, so the lists need no storage of their own.
#pragma once

#include "zxcore/units/unit_base.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// A counted reference; not copyable (set makes a second one).
template <class T>
class unit_ref_t {
public:
    unit_ref_t() = default;
    ~unit_ref_t() { reset(); }
    unit_ref_t(const unit_ref_t&) = delete;
    unit_ref_t& operator=(const unit_ref_t&) = delete;

    // References unit (null: none) and drops the reference held before. Setting the unit
    // already held keeps it.
    void set(T* unit)
    {
        if (unit) unit->add_ref();
        T* old = unit_;
        unit_ = unit;
        if (old) unit_base_t::release_link(old);
    }
    void reset() { set(nullptr); }

    // The unit while it is alive, else null.
    T* get() const { return unit_ && unit_->is_alive() ? unit_ : nullptr; }
    // The referenced unit, alive or not.
    T* get_raw() const { return unit_; }

private:
    T* unit_ = nullptr;
};

// The links of one list member.
template <class T>
struct packet_links_t {
    T* previous = nullptr;
    T* next = nullptr;
};

// A doubly linked list of the objects of T in creation order, through T::links.
template <class T>
class packet_list_t {
public:
    constexpr packet_list_t() = default;

    void link(T* item)
    {
        item->links.previous = last_;
        item->links.next = nullptr;
        if (last_) {
            last_->links.next = item;
        } else {
            first_ = item;
        }
        last_ = item;
    }
    void unlink(T* item)
    {
        if (item->links.previous) {
            item->links.previous->links.next = item->links.next;
        } else if (first_ == item) {
            first_ = item->links.next;
        }
        if (item->links.next) {
            item->links.next->links.previous = item->links.previous;
        } else if (last_ == item) {
            last_ = item->links.previous;
        }
        item->links = packet_links_t<T>();
    }

    T* first() const { return first_; }

private:
    T* first_ = nullptr;
    T* last_ = nullptr;
};

}  // namespace zelvo

#pragma GCC visibility pop
