// Counted references to resources.
//
// A resource tie refers to a resource unit and holds one reference on the unit's bound item
// (not on the unit: the item holds the unit), so the resource stays in the memory manager
// while the tie exists; dropping the last reference of an item lets the manager cache or
// destroy it. Writing a tie takes the new reference before dropping the old one, so a tie
// set to the resource it already holds keeps it.
//
// Unit attributes of type 51 are a resource_tie_t member, of type 52 an
// array_dyn_t<resource_tie_t<...>>; the library's resource-tie handler
// (resource_tie_handler.h) reads and writes them. Every resource_tie_t has the layout of one
// pointer whatever its class, which the handler relies on.
#pragma once

#include "zxshared/resource/resource_unit.h"

namespace zelvo {

template <class T = resource_unit_u>
class resource_tie_t {
public:
    resource_tie_t() = default;
    explicit resource_tie_t(T* unit) : unit_(unit) { hold(unit); }
    resource_tie_t(const resource_tie_t& other) : unit_(other.unit_) { hold(unit_); }
    // Moving hands the reference over.
    resource_tie_t(resource_tie_t&& other) noexcept : unit_(other.unit_) { other.unit_ = nullptr; }
    ~resource_tie_t() { drop(unit_); }

    resource_tie_t& operator=(const resource_tie_t& other)
    {
        set(other.unit_);
        return *this;
    }
    resource_tie_t& operator=(resource_tie_t&& other) noexcept
    {
        if (&other != this) {
            T* old = unit_;
            unit_ = other.unit_;
            other.unit_ = nullptr;
            drop(old);
        }
        return *this;
    }

    // Refers to unit (null: nothing) from now on.
    void set(T* unit)
    {
        hold(unit);
        T* old = unit_;
        unit_ = unit;
        drop(old);
    }
    void reset() { set(nullptr); }

    T* get() const { return unit_; }
    T* operator->() const { return unit_; }
    explicit operator bool() const { return unit_ != nullptr; }
    // The bound item of the resource, or null.
    c_item_t* get_item() const { return unit_ ? unit_->item : nullptr; }

private:
    static void hold(T* unit)
    {
        if (unit && unit->item) unit->item->add_ref();
    }
    static void drop(T* unit)
    {
        if (unit && unit->item) unit->item->release();
    }

    T* unit_ = nullptr;
};

}  // namespace zelvo
