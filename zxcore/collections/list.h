// The pooled doubly linked list.
//
// `list_t<T>` is a circular doubly linked list with a sentinel inside the list object: the
// sentinel's next is the first node, its previous the last, and an empty list's sentinel
// points at itself. Nodes come from a node pool of the list's own (list_node_pool.h), so
// inserting and erasing do not allocate per node; the pool is created at the first
// insertion and freed with the list. A position is an iterator over a node; the end
// position is the sentinel, and a null position answers a failed insertion.
#pragma once

#include <new>
#include <utility>

#include "zxcore/collections/list_node_pool.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

// A list of T values that owns its nodes through its pool. Not copyable; listings and
// other results are handed out as a list created with zx_create and deleted by the caller.
template <class T>
class list_t : public zx_object_t {
    struct link_t {
        link_t* next;
        link_t* prev;
    };
    struct node_t : link_t {
        alignas(T) unsigned char storage[sizeof(T)];
        T* value() { return std::launder(reinterpret_cast<T*>(storage)); }
    };

public:
    // A position in the list: a node, the sentinel (end) or null (a failed insertion).
    class iterator {
    public:
        iterator() = default;
        T& operator*() const { return *static_cast<node_t*>(link_)->value(); }
        T* operator->() const { return static_cast<node_t*>(link_)->value(); }
        iterator& operator++() { link_ = link_->next; return *this; }
        iterator& operator--() { link_ = link_->prev; return *this; }
        iterator operator++(int) { iterator old = *this; link_ = link_->next; return old; }
        iterator operator--(int) { iterator old = *this; link_ = link_->prev; return old; }
        bool operator==(const iterator& other) const { return link_ == other.link_; }
        bool operator!=(const iterator& other) const { return link_ != other.link_; }
        bool is_null() const { return link_ == nullptr; }

    private:
        friend class list_t;
        explicit iterator(link_t* link) : link_(link) {}
        link_t* link_ = nullptr;
    };

    // nodes_per_block: how many nodes each pool block holds (the file listings use 1024).
    explicit list_t(unsigned nodes_per_block = 32) : nodes_per_block_(nodes_per_block)
    {
        sentinel_.next = &sentinel_;
        sentinel_.prev = &sentinel_;
    }
    // Destroys every value and frees the pool with all its blocks.
    virtual ~list_t()
    {
        clear();
        zx_destroy(pool_);
    }
    list_t(const list_t&) = delete;
    list_t& operator=(const list_t&) = delete;

    iterator begin() { return iterator(sentinel_.next); }
    iterator end() { return iterator(&sentinel_); }

    // Inserts a copy of value before position; the new position, or a null position (list
    // unchanged) when no node can be had or position is null.
    iterator insert(iterator position, const T& value) { return emplace(position, value); }
    iterator insert(iterator position, T&& value) { return emplace(position, std::move(value)); }
    template <class... Args>
    iterator emplace(iterator position, Args&&... args);

    iterator push_back(const T& value) { return insert(end(), value); }
    iterator push_front(const T& value) { return insert(begin(), value); }

    // Erases the value at position and gives the position before it (the sentinel when it
    // was the first), so that advancing continues with the node that followed. The end and
    // null positions are not erased and come back unchanged.
    iterator erase(iterator position);
    // Erases the first or last value; nothing for an empty list.
    void pop_front() { if (count_) erase(begin()); }
    void pop_back() { if (count_) erase(iterator(sentinel_.prev)); }

    T& front() { return *begin(); }
    T& back() { return *iterator(sentinel_.prev); }

    // Erases from the first node until the sentinel is reached; the pool keeps its blocks.
    void clear();

    unsigned get_count() const { return count_; }
    bool is_empty() const { return count_ == 0; }

private:
    list_node_pool_t* pool_ = nullptr;
    unsigned count_ = 0;
    link_t sentinel_;
    unsigned nodes_per_block_;
};

template <class T>
template <class... Args>
typename list_t<T>::iterator list_t<T>::emplace(iterator position, Args&&... args)
{
    if (position.is_null()) return iterator();
    if (!pool_) {
        pool_ = zx_create<list_node_pool_t>(sizeof(node_t), nodes_per_block_);
        if (!pool_) return iterator();
    }
    node_t* node = static_cast<node_t*>(pool_->alloc());
    if (!node) return iterator();
    ::new (static_cast<void*>(node->storage)) T(std::forward<Args>(args)...);
    link_t* next = position.link_;
    node->next = next;
    node->prev = next->prev;
    next->prev->next = node;
    next->prev = node;
    ++count_;
    return iterator(node);
}

template <class T>
typename list_t<T>::iterator list_t<T>::erase(iterator position)
{
    link_t* link = position.link_;
    if (!link || link == &sentinel_) return position;
    link_t* before = link->prev;
    before->next = link->next;
    link->next->prev = before;
    node_t* node = static_cast<node_t*>(link);
    node->value()->~T();
    pool_->free(node);
    --count_;
    return iterator(before);
}

template <class T>
void list_t<T>::clear()
{
    while (sentinel_.next != &sentinel_) erase(iterator(sentinel_.next));
}

}  // namespace zelvo
