/*
 * Hands out pieces by moving an offset: alloc takes the first block whose free tail is large
 * enough and advances its used count, or appends a block. free_all only sets the counts back to
 * zero, so later pieces overwrite earlier ones and pointers from before the call must be dropped.
 * Growing the table moves only the block records, never the pieces.
 */
#include "zxshared/memory/data_cache.h"

#include <cstring>

#include "zxcore/log/message.h"
#include "zxshared/host_api/host_api.h"

namespace zelvo {

data_cache_t::data_cache_t(unsigned block_size) : block_size(block_size) {}

data_cache_t::~data_cache_t()
{
    if (!host_api::mem_sys_free) return;
    for (unsigned i = 0; i < block_count; ++i) host_api::mem_sys_free(blocks[i].data);
    host_api::mem_sys_free(blocks);
}

void* data_cache_t::alloc(unsigned size, const void* source)
{
    // Widened to 64 bits because a size close to the 32-bit limit would wrap to a small number
    // when 3 is added. A size of 5 becomes 8.
    const uint64_t rounded_wide = (uint64_t(size) + 3u) & ~uint64_t(3);
    if (rounded_wide > block_size) return nullptr;
    const unsigned rounded = static_cast<unsigned>(rounded_wide);
    block_t* block = nullptr;
    for (unsigned i = 0; i < block_count && !block; ++i) {
        if (blocks[i].capacity - blocks[i].used >= rounded) block = &blocks[i];
    }
    if (!block) {
        if (!host_api::mem_sys_alloc || !host_api::mem_sys_realloc) return nullptr;
        void* table = host_api::mem_sys_realloc(blocks, sizeof(block_t) * (block_count + 1u));
        if (!table) {
            error("[mem] data cache: no memory for the block table");
            return nullptr;
        }
        // Stored before the block itself is requested, since the old table may have moved. If that
        // request fails, block_count is unchanged and the extra slot stays unused.
        blocks = static_cast<block_t*>(table);
        uint8_t* data = static_cast<uint8_t*>(host_api::mem_sys_alloc(block_size));
        if (!data) {
            error("[mem] data cache: no memory for a block of %u bytes", block_size);
            return nullptr;
        }
        block = &blocks[block_count++];
        *block = {data, 0, block_size};
    }
    uint8_t* piece = block->data + block->used;
    block->used += rounded;
    if (source && size) std::memcpy(piece, source, size);
    return piece;
}

void data_cache_t::free_all()
{
    for (unsigned i = 0; i < block_count; ++i) blocks[i].used = 0;
}

}  // namespace zelvo
