// The chunk space.
//
// `chunk_space_t` stores variable-sized byte records packed into one contiguous buffer,
// with no header per record. Each record has a stable handle: its block descriptor, from
// which the record's current address and size are read every time, so that handles
// survive relocation. Freed space is reused first-fit and merged with free neighbours at
// once; when no free block is large enough, all live records move into a new buffer with
// 25 % headroom, which also compacts them. The hash tables keep their key bytes here.
#pragma once

#include <cstddef>

#include "zxcore/collections/vdatalist.h"

namespace zelvo {

// The descriptor of one block of a chunk space: a record's handle while the block is used.
struct chunk_block_t {
    size_t size;            // bytes, a multiple of 4; bit 0 set while the block is free
    char* data;             // where the block lies in the current buffer
    chunk_block_t* prev;    // neighbours in the free list or the used list
    chunk_block_t* next;
};

// A packed store of byte records. It owns its buffer and its descriptors; handles are
// valid from insert or dup until remove or the space's destruction.
class chunk_space_t {
public:
    typedef chunk_block_t* handle_t;

    // initial_size in bytes (0: no buffer until the first insertion). A failed initial
    // allocation is logged and leaves the space empty.
    explicit chunk_space_t(size_t initial_size = 0);
    ~chunk_space_t();

    // Stores a copy of size bytes at data (which may lie in this very space); the record
    // takes size rounded up to a multiple of 4 (at least 4), the padding zeroed. Null, with
    // the space unchanged, when the buffer cannot grow or size exceeds a quarter of the
    // address range: "[chunk_space] cannot allocate enough memory (%zu)" is logged.
    handle_t insert(const void* data, size_t size);
    // Stores a copy of the record of source (of this or another space); null as insert.
    handle_t dup(handle_t source);
    // Frees the record's space; false for null or a block that is already free.
    bool remove(handle_t handle);
    // Frees every record at once; the buffer stays, one free block. Every handle becomes
    // invalid.
    void remove_all();
    // Makes the buffer at least size bytes, moving the live records into a new one (which
    // also compacts them); true when it already was that large. False, with nothing changed
    // and nothing logged, when the new buffer cannot be had.
    bool reserve(size_t size);
    // Shrinks the buffer to exactly the live records; false (nothing changed) when the new
    // buffer cannot be had.
    bool compact();

    // The record's current address (it changes when the space relocates).
    static void* get_data(handle_t handle) { return handle->data; }
    // The record's size in bytes (a multiple of 4).
    static size_t get_size(handle_t handle) { return handle->size & ~size_t(1); }

    const void* get_buffer() const { return buffer_; }
    size_t get_buffer_size() const { return size_; }
    size_t get_free_bytes() const { return free_bytes_; }
    // The number of free blocks (each a run between used ones).
    unsigned count_free_blocks() const;
    // The number of blocks, used and free, in address order.
    unsigned count_blocks() const { return blocks_.get_count(); }

    chunk_space_t(const chunk_space_t&) = delete;
    chunk_space_t& operator=(const chunk_space_t&) = delete;

private:
    chunk_block_t* allocate(size_t n);
    bool relocate(size_t new_size, bool is_quiet = false);
    void release_as_free(chunk_block_t* block);
    chunk_block_t* carve_front(chunk_block_t* block, size_t n);
    void unlink(chunk_block_t** list, chunk_block_t* block);
    void push(chunk_block_t** list, chunk_block_t* block);
    void free_old_buffer();

    static chunk_block_t* block_of(vdatalist_node_t* node) { return static_cast<chunk_block_t*>(node->data()); }
    static vdatalist_node_t* node_of(chunk_block_t* block) { return vdatalist_t::node_of(block); }

    char* buffer_ = nullptr;
    char* old_buffer_ = nullptr;       // kept until the operation that replaced it has copied
    size_t size_ = 0;
    size_t free_bytes_ = 0;
    chunk_block_t* free_list_ = nullptr;
    chunk_block_t* used_list_ = nullptr;
    vdatalist_t blocks_;               // descriptors in address order
};

}  // namespace zelvo
