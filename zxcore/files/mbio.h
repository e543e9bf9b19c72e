// Memory cursor.
//
// `mbio_t` reads and writes packed data inside a block of memory that its user owns and
// keeps alive. Pointers are plain addresses inside the block. Reads and writes that would
// pass the end of the block give null and move nothing; `align` and `seek` only move the
// cursor and leave keeping inside the block to the caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxcore/files/fs_types.h"

namespace zelvo {

// A cursor over a caller's block; owns nothing. A value object.
struct mbio_t {
    uint8_t* base = nullptr;
    uint8_t* current = nullptr;
    uint32_t size = 0;  // bytes

    // Starts at base; always 0.
    int open(void* block, uint32_t bytes);
    void set(void* pointer) { current = static_cast<uint8_t*>(pointer); }
    // Reserves n bytes in place: the current pointer, advanced by n; null when the cursor
    // is at or past the end or fewer than n bytes are left.
    void* read(uint32_t n);
    void* write(uint32_t n) { return read(n); }
    // Copies n bytes to output and advances; the old current pointer, or null (nothing
    // copied) as read(n).
    void* read(void* output, uint32_t n);
    // Copies n bytes from input and advances; the old current pointer, or null (nothing
    // written) when fewer than n bytes are left.
    void* write(const void* input, uint32_t n);
    void* tell() const { return current; }
    // Rounds the current pointer up to a multiple of n, a power of two.
    void align(uint32_t n);
    // FS_SEEK_SET from the base, FS_SEEK_CUR from the current pointer; other modes do
    // nothing.
    void seek(int32_t offset, fs_seek_t mode);

private:
    // Bytes between the current pointer and the end; 0 when outside the block.
    size_t remaining() const;
};

}  // namespace zelvo
