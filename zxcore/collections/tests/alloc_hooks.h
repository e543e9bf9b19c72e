// Test helpers around the vector allocation hook: count the blocks it hands out, or make
// it fail, for the lifetime of one object.
#pragma once

#include <cstddef>

#include "zxcore/system/alloc.h"

namespace zelvo::test {

// While it lives, every vector allocation is counted; once `fail_after` allocations have
// succeeded (negative: never) the next `refuse_count` ones fail (negative: all of them).
// Logging allocates too: a test that reads a logged text refuses only the allocations it
// means to.
class vector_hook_t {
public:
    explicit vector_hook_t(int fail_after = -1, int refuse_count = -1)
        : saved_(zxcore_system_new_vector), fail_after_(fail_after), refuse_count_(refuse_count)
    {
        current_ = this;
        zxcore_system_new_vector = &hook;
    }
    ~vector_hook_t()
    {
        zxcore_system_new_vector = saved_;
        current_ = nullptr;
    }
    vector_hook_t(const vector_hook_t&) = delete;
    vector_hook_t& operator=(const vector_hook_t&) = delete;

    int allocations = 0;   // successful allocations
    int refusals = 0;      // failed allocations
    size_t last_size = 0;  // bytes asked for by the last call

    // Refuses the next n allocations (negative: all from now on).
    void refuse_next(int n)
    {
        fail_after_ = allocations;
        refuse_count_ = n < 0 ? -1 : refusals + n;
    }
    void never_fail() { fail_after_ = -1; }

private:
    static void* hook(size_t size)
    {
        vector_hook_t* self = current_;
        self->last_size = size;
        if (self->fail_after_ >= 0 && self->allocations >= self->fail_after_ &&
            (self->refuse_count_ < 0 || self->refusals < self->refuse_count_)) {
            ++self->refusals;
            return nullptr;
        }
        ++self->allocations;
        return self->saved_(size);
    }

    static inline vector_hook_t* current_ = nullptr;
    zxcore_alloc_fn saved_;
    int fail_after_;
    int refuse_count_;
};

}  // namespace zelvo::test
