// Test helper: while it lives, vector allocations (arrays, string buffers, name-node
// blocks) fail once the first `allowed` ones have succeeded; after `refused` failures
// (negative: never) they succeed again. Logging allocates too.
#pragma once

#include "zxcore/system/alloc.h"

namespace zelvo {

class refuse_vector_allocations_t {
public:
    explicit refuse_vector_allocations_t(int allowed = 0, int refused = -1) : saved_(zxcore_system_new_vector)
    {
        allowed_ = allowed;
        refused_ = refused;
        saved_hook_ = saved_;
        zxcore_system_new_vector = &refuse;
    }
    ~refuse_vector_allocations_t() { zxcore_system_new_vector = saved_; }
    refuse_vector_allocations_t(const refuse_vector_allocations_t&) = delete;
    refuse_vector_allocations_t& operator=(const refuse_vector_allocations_t&) = delete;

private:
    static void* refuse(size_t size)
    {
        if (allowed_ > 0) {
            --allowed_;
            return saved_hook_(size);
        }
        if (refused_ == 0) return saved_hook_(size);
        if (refused_ > 0) --refused_;
        return nullptr;
    }

    zxcore_alloc_fn saved_;
    static inline int allowed_ = 0;
    static inline int refused_ = 0;
    static inline zxcore_alloc_fn saved_hook_ = nullptr;
};

}  // namespace zelvo
