// A cache of small blocks carved from large ones.
//
// data_cache_t hands out pieces of memory (rounded up to 4 bytes) from a list of blocks of
// one size, adding a block when none has room, and takes them all back at once with
// free_all, which keeps the blocks for the next round. It serves data that lives for one
// frame or one pass, such as queued line strips. Blocks and the block table come from
// the host's system heap (mem_sys_alloc, mem_sys_realloc, mem_sys_free).
#pragma once

#include <cstdint>

namespace zelvo {

// The cache; owned by its user. Not copyable.
class data_cache_t {
public:
    static constexpr unsigned DEFAULT_BLOCK_SIZE = 131072;  // bytes, 128 KiB

    // One block: its memory, the bytes handed out from its start and its size.
    struct block_t {
        uint8_t* data;
        unsigned used;
        unsigned capacity;
    };

    explicit data_cache_t(unsigned block_size = DEFAULT_BLOCK_SIZE);
    // Frees every block and the table.
    ~data_cache_t();
    data_cache_t(const data_cache_t&) = delete;
    data_cache_t& operator=(const data_cache_t&) = delete;

    // size bytes rounded up to a multiple of 4 from the first block with room (a new
    // block when none has), with size bytes copied from source when it is not null. Null
    // when the rounded size exceeds the block size or no memory can be had.
    void* alloc(unsigned size, const void* source);
    // Every block becomes empty; the memory is kept.
    void free_all();
    // The data of the first block, or null before the first alloc.
    void* get_head() const { return block_count ? blocks[0].data : nullptr; }

    block_t* blocks = nullptr;
    unsigned block_count = 0;
    unsigned block_size;
};

}  // namespace zelvo
