// Memory copies of the processor dispatch.
//
// The bodies the mm_memcpy slot (zxcore/system/dispatch.h) can hold. Every one copies
// size bytes from source to destination, which must not overlap, and returns the
// destination, like the C memcpy. The variants move 64-byte blocks after aligning the
// destination, prefetch the source ahead of use and differ in how they store:
// - memcpy_default: 32-bit words, then the last bytes; runs on any processor.
// - memcpy_mmx: 8-byte moves; the destination is aligned to 8 bytes, except for sizes
//   above 32768 up to 65536.
// - memcpy_3dnow: as memcpy_mmx with the destination always aligned and the source
//   prefetched 568 bytes ahead. x86-64 has no 3DNow! instructions; this body keeps the
//   block structure with ordinary prefetches. The dispatch never selects it here since
//   no processor of this platform reports 3DNow!.
// - memcpy_mmxext: as memcpy_mmx with non-temporal prefetches 568 bytes ahead, and
//   non-temporal stores from 1024 blocks (64 KB) on.
// - memcpy_sse: 16-byte moves with non-temporal stores to a 16-byte aligned destination.
// What is left after the blocks is copied as 32-bit words, then single bytes.
#pragma once

#include <cstddef>

namespace zelvo {

void* memcpy_default(void* destination, const void* source, size_t size);
void* memcpy_mmx(void* destination, const void* source, size_t size);
void* memcpy_3dnow(void* destination, const void* source, size_t size);
void* memcpy_mmxext(void* destination, const void* source, size_t size);
void* memcpy_sse(void* destination, const void* source, size_t size);

}  // namespace zelvo
