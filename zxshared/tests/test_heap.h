// A counting system heap for tests that run without the host: installs itself as the
// host's mem_sys_ functions while it lives, counts live blocks, records the sizes asked of
// realloc and can refuse every request.
#pragma once

#include <cstdlib>
#include <vector>

#include "zxshared/host_api/host_api.h"

namespace zelvo {

class test_heap_t {
public:
    test_heap_t()
    {
        state() = {};
        host_api::mem_sys_alloc = &alloc;
        host_api::mem_sys_realloc = &realloc;
        host_api::mem_sys_free = &free;
    }
    ~test_heap_t()
    {
        host_api::mem_sys_alloc = nullptr;
        host_api::mem_sys_realloc = nullptr;
        host_api::mem_sys_free = nullptr;
    }

    int live_blocks() const { return state().live_blocks; }
    const std::vector<size_t>& realloc_sizes() const { return state().realloc_sizes; }
    void refuse(bool is_refusing) { state().is_refusing = is_refusing; }

    test_heap_t(const test_heap_t&) = delete;
    test_heap_t& operator=(const test_heap_t&) = delete;

private:
    struct state_t {
        int live_blocks = 0;
        bool is_refusing = false;
        std::vector<size_t> realloc_sizes;
    };
    static state_t& state()
    {
        static state_t s;
        return s;
    }
    static void* alloc(size_t size)
    {
        if (state().is_refusing) return nullptr;
        ++state().live_blocks;
        return std::malloc(size ? size : 1);
    }
    static void* realloc(void* block, size_t size)
    {
        state().realloc_sizes.push_back(size);
        if (state().is_refusing) return nullptr;
        if (!block) ++state().live_blocks;
        return std::realloc(block, size ? size : 1);
    }
    static void free(void* block)
    {
        if (block) --state().live_blocks;
        std::free(block);
    }
};

}  // namespace zelvo
