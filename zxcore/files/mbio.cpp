/*
 * Moves a cursor through a caller's memory block, handing out pointers in place or copying bytes.
 * Reads and writes ask remaining for the space left before they move, so a cursor that align or
 * seek put outside is refused there.
 */
#include "zxcore/files/mbio.h"

#include <cstring>

namespace zelvo {

int mbio_t::open(void* block, uint32_t bytes)
{
    base = static_cast<uint8_t*>(block);
    current = base;
    size = bytes;
    return 0;
}

size_t mbio_t::remaining() const
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(base);
    const uintptr_t at = reinterpret_cast<uintptr_t>(current);
    // Addresses are compared as integers because the cursor may lie outside the block. With size
    // 16, a cursor 12 bytes in leaves 4; at 16 or before the base it leaves 0.
    if (at < start || at - start >= size) return 0;
    return size - (at - start);
}

void* mbio_t::read(uint32_t n)
{
    const size_t left = remaining();
    // The separate zero test makes even a read of 0 bytes fail at the end, where n > left alone
    // would let it through.
    if (left == 0 || n > left) return nullptr;
    void* old = current;
    current += n;
    return old;
}

void* mbio_t::read(void* output, uint32_t n)
{
    const size_t left = remaining();
    if (left == 0 || n > left) return nullptr;
    if (n) std::memcpy(output, current, n);
    void* old = current;
    current += n;
    return old;
}

void* mbio_t::write(const void* input, uint32_t n)
{
    if (n > remaining()) return nullptr;
    if (n) std::memcpy(current, input, n);
    void* old = current;
    current += n;
    return old;
}

void mbio_t::align(uint32_t n)
{
    if (n == 0) return;
    const uintptr_t at = reinterpret_cast<uintptr_t>(current);
    // The mask works only for powers of two. It aligns the address, not the offset from base:
    // address 13 with n = 8 becomes 16, a move of 3.
    const uintptr_t aligned = (at + n - 1) & ~static_cast<uintptr_t>(n - 1);
    current += aligned - at;
}

void mbio_t::seek(int32_t offset, fs_seek_t mode)
{
    // Integer arithmetic: the cursor may be moved outside the block without undefined
    // pointer arithmetic; reads and writes refuse it there.
    if (mode == FS_SEEK_SET)
        current = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(base) + static_cast<intptr_t>(offset));
    else if (mode == FS_SEEK_CUR)
        current = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(current) + static_cast<intptr_t>(offset));
}

}  // namespace zelvo
