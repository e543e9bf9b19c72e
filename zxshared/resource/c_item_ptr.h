// A counted pointer to a memory-manager item.
//
// Holds one reference on its item for as long as it points at it; copying adds a
// reference, moving hands it over, and writing takes the new reference before dropping the
// old one, so a pointer set to the item it already holds keeps it.
#pragma once

#include "zxshared/resource/c_item.h"

namespace zelvo {

class c_item_ptr_t {
public:
    c_item_ptr_t() = default;
    explicit c_item_ptr_t(c_item_t* item) : item_(item) { hold(item); }
    c_item_ptr_t(const c_item_ptr_t& other) : item_(other.item_) { hold(item_); }
    c_item_ptr_t(c_item_ptr_t&& other) noexcept : item_(other.item_) { other.item_ = nullptr; }
    ~c_item_ptr_t() { drop(item_); }

    c_item_ptr_t& operator=(const c_item_ptr_t& other)
    {
        set(other.item_);
        return *this;
    }
    c_item_ptr_t& operator=(c_item_ptr_t&& other) noexcept
    {
        if (&other != this) {
            c_item_t* old = item_;
            item_ = other.item_;
            other.item_ = nullptr;
            drop(old);
        }
        return *this;
    }

    void set(c_item_t* item)
    {
        hold(item);
        c_item_t* old = item_;
        item_ = item;
        drop(old);
    }
    void reset() { set(nullptr); }
    // Gives the reference to the caller: the pointer is empty afterwards.
    c_item_t* detach()
    {
        c_item_t* item = item_;
        item_ = nullptr;
        return item;
    }

    c_item_t* get() const { return item_; }
    c_item_t* operator->() const { return item_; }
    explicit operator bool() const { return item_ != nullptr; }

private:
    static void hold(c_item_t* item)
    {
        if (item) item->add_ref();
    }
    static void drop(c_item_t* item)
    {
        if (item) item->release();
    }

    c_item_t* item_ = nullptr;
};

}  // namespace zelvo
