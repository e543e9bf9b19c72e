// The block pools that one tree of definition pools and objects shares.
#pragma once

#include "zxcore/collections/bmem_manager.h"
#include "zxcore/system/alloc.h"

namespace zelvo {

// The node pools of the objects' base-name lists and entry tables. A pool made by its
// default constructor creates one (count 1); every object and nested pool created on it
// adds a reference; whoever drops the last reference destroys it. Every node must be
// given back before that, which the holders' destructors do.
class def_shared_t : public zx_object_t {
public:
    // A new set with count 1 and its pools configured (def_obj_t::init_mm_only); null when
    // there is no memory.
    static def_shared_t* create();

    void add_ref() { ++references_; }
    // Drops one reference; the last one deletes the set.
    void release();

    bmem_manager_t list_pool;  // nodes of base-name lists
    bmem_manager_t hash_pool;  // entry-table nodes, each with its record

private:
    def_shared_t() = default;
    ~def_shared_t() = default;

    unsigned references_ = 1;
};

}  // namespace zelvo
