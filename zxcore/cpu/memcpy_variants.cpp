/*
 * Copies memory in five ways behind one signature, from plain 32-bit words to streamed 16-byte
 * stores. The four block variants share one path: from 64 bytes on they may first copy single
 * bytes to align the destination, then they move 64-byte blocks, and copy_tail finishes the rest.
 * The helpers advance the caller's pointers by reference, so each step continues where the last
 * one stopped. The size must be lowered by the bytes spent on alignment, or the block count and
 * the tail would run past the end.
 */
#include "zxcore/cpu/memcpy_variants.h"

#include <emmintrin.h>
#include <mmintrin.h>
#include <xmmintrin.h>

#include <cstdint>

namespace zelvo {

namespace {

typedef unsigned char byte_t;
// A 32-bit word that may lie at any address and overlay objects of any type. With a plain uint32_t
// the compiler could assume alignment and reorder accesses to the same memory.
typedef uint32_t word_u __attribute__((aligned(1), may_alias));

constexpr size_t BLOCK_SIZE = 64;
constexpr size_t UNALIGNED_FROM = 32768;   // sizes above this and up to UNALIGNED_TO
constexpr size_t UNALIGNED_TO = 65536;     // are copied without aligning (MMX forms)
constexpr size_t STREAMED_BLOCKS = 1024;   // extended MMX streams from this many blocks on
constexpr uintptr_t BLOCK_PREFETCH_AHEAD = 568;
constexpr uintptr_t SSE_PREFETCH_AHEAD = 320;

// An address ahead of the source for a prefetch; prefetches never fault, so it may lie
// past the end of the source.
inline const char* ahead(const byte_t* source, uintptr_t distance)
{
    // Goes through an integer because pointer arithmetic beyond the end of an object is undefined,
    // even when the address is never read.
    return reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(source) + distance);
}

inline void copy_bytes(byte_t*& d, const byte_t*& s, size_t count)
{
    for (; count; --count) *d++ = *s++;
}

inline void copy_words(byte_t*& d, const byte_t*& s, size_t count)
{
    for (; count; --count, d += 4, s += 4) *reinterpret_cast<word_u*>(d) = *reinterpret_cast<const word_u*>(s);
}

// What the 64-byte blocks left of size: (size / 4) mod 16 words, then size mod 4 bytes.
inline void copy_tail(byte_t*& d, const byte_t*& s, size_t size)
{
    // Takes the size from before the block loop, since whole blocks drop out of the modulo. For
    // 205 bytes, three blocks cover 192; 51 % 16 = 3 words and 205 % 4 = 1 byte cover the other
    // 13.
    copy_words(d, s, (size / 4) % 16);
    copy_bytes(d, s, size % 4);
}

// Copies bytes until the destination is a multiple of alignment; returns the count.
inline size_t align_destination(byte_t*& d, const byte_t*& s, uintptr_t alignment)
{
    // The alignment must be a power of two. An address 5 past a multiple of 8 needs 8 - 5 = 3
    // bytes; an aligned one gives 8, which the outer mask turns into 0.
    const size_t count = (alignment - (reinterpret_cast<uintptr_t>(d) & (alignment - 1))) & (alignment - 1);
    copy_bytes(d, s, count);
    return count;
}

// The MMX forms leave the destination as it is for sizes above 32768 up to 65536.
inline bool skips_mmx_alignment(size_t size)
{
    // 32768 is still aligned, 32769 to 65536 are not, and 65537 is again.
    return size > UNALIGNED_FROM && size <= UNALIGNED_TO;
}

// An 8-byte MMX value at any address.
typedef __m64 mmx_unaligned_t __attribute__((__aligned__(1), __may_alias__));

// Eight 8-byte moves; neither side needs alignment.
inline void copy_block_mmx(byte_t* d, const byte_t* s)
{
    const mmx_unaligned_t* from = reinterpret_cast<const mmx_unaligned_t*>(s);
    mmx_unaligned_t* to = reinterpret_cast<mmx_unaligned_t*>(d);
    // The whole block is loaded before the first store.
    const __m64 r0 = from[0], r1 = from[1], r2 = from[2], r3 = from[3];
    const __m64 r4 = from[4], r5 = from[5], r6 = from[6], r7 = from[7];
    to[0] = r0; to[1] = r1; to[2] = r2; to[3] = r3;
    to[4] = r4; to[5] = r5; to[6] = r6; to[7] = r7;
}

// Eight 8-byte non-temporal stores, which bypass the cache.
inline void stream_block_mmx(byte_t* d, const byte_t* s)
{
    const mmx_unaligned_t* from = reinterpret_cast<const mmx_unaligned_t*>(s);
    __m64* to = reinterpret_cast<__m64*>(d);
    for (int i = 0; i < 8; ++i) _mm_stream_pi(to + i, from[i]);
}

}  // namespace

void* memcpy_default(void* destination, const void* source, size_t size)
{
    byte_t* d = static_cast<byte_t*>(destination);
    const byte_t* s = static_cast<const byte_t*>(source);
    // Needs no alignment on either side: 11 bytes go as two words and three single bytes.
    copy_words(d, s, size / 4);
    copy_bytes(d, s, size % 4);
    return destination;
}

void* memcpy_mmx(void* destination, const void* source, size_t size)
{
    byte_t* d = static_cast<byte_t*>(destination);
    const byte_t* s = static_cast<const byte_t*>(source);
    if (size >= BLOCK_SIZE) {
        // Aligning may leave less than one block: 64 bytes with 3 spent leave 61, so the loop
        // doesn't run and the tail copies 15 words and 1 byte.
        if (!skips_mmx_alignment(size)) size -= align_destination(d, s, 8);
        for (size_t blocks = size / BLOCK_SIZE; blocks; --blocks, d += BLOCK_SIZE, s += BLOCK_SIZE)
            copy_block_mmx(d, s);
    }
    copy_tail(d, s, size);
    // Frees the registers shared with the x87 unit. Without it, floating-point code in the caller
    // could fail after an MMX copy.
    _mm_empty();
    return destination;
}

void* memcpy_3dnow(void* destination, const void* source, size_t size)
{
    byte_t* d = static_cast<byte_t*>(destination);
    const byte_t* s = static_cast<const byte_t*>(source);
    if (size >= BLOCK_SIZE) {
        size -= align_destination(d, s, 8);
        for (size_t blocks = size / BLOCK_SIZE; blocks; --blocks, d += BLOCK_SIZE, s += BLOCK_SIZE) {
            // One prefetch per block, for reading (0) and with the strongest hint to keep the data
            // cached (3).
            __builtin_prefetch(ahead(s, BLOCK_PREFETCH_AHEAD), 0, 3);
            copy_block_mmx(d, s);
        }
    }
    copy_tail(d, s, size);
    _mm_empty();
    return destination;
}

void* memcpy_mmxext(void* destination, const void* source, size_t size)
{
    byte_t* d = static_cast<byte_t*>(destination);
    const byte_t* s = static_cast<const byte_t*>(source);
    if (size >= BLOCK_SIZE) {
        if (!skips_mmx_alignment(size)) size -= align_destination(d, s, 8);
        // Counted after aligning, so the streaming limit applies to what is left: 65540 bytes with
        // 5 spent leave 65535, which is 1023 blocks and thus ordinary stores.
        const size_t block_count = size / BLOCK_SIZE;
        const bool streamed = block_count >= STREAMED_BLOCKS;
        for (size_t blocks = block_count; blocks; --blocks, d += BLOCK_SIZE, s += BLOCK_SIZE) {
            _mm_prefetch(ahead(s, BLOCK_PREFETCH_AHEAD), _MM_HINT_NTA);
            if (streamed)
                stream_block_mmx(d, s);
            else
                copy_block_mmx(d, s);
        }
    }
    copy_tail(d, s, size);
    _mm_empty();
    // Non-temporal stores are weakly ordered. The fence makes them visible before any later store,
    // such as a flag telling another thread that the data is ready. It also runs when nothing was
    // streamed.
    _mm_sfence();
    return destination;
}

void* memcpy_sse(void* destination, const void* source, size_t size)
{
    byte_t* d = static_cast<byte_t*>(destination);
    const byte_t* s = static_cast<const byte_t*>(source);
    // Touches five lines, offsets 0 to 256, which is the stretch that the prefetch in the loop,
    // 320 bytes ahead, would miss.
    for (uintptr_t line = 0; line <= 256; line += 64) _mm_prefetch(ahead(s, line), _MM_HINT_NTA);
    if (size >= BLOCK_SIZE) {
        // _mm_stream_ps faults on an address that isn't a multiple of 16, so this step can't be
        // skipped for any size that reaches the loop.
        size -= align_destination(d, s, 16);
        const size_t block_count = size / BLOCK_SIZE;
        // One test serves the whole loop, because steps of 64 bytes keep the offset. It holds only
        // when source and destination started at the same offset within 16 bytes; otherwise the
        // slower unaligned loads are used.
        const bool source_aligned = (reinterpret_cast<uintptr_t>(s) & 15) == 0;
        for (size_t blocks = block_count; blocks; --blocks, d += BLOCK_SIZE, s += BLOCK_SIZE) {
            _mm_prefetch(ahead(s, SSE_PREFETCH_AHEAD), _MM_HINT_NTA);
            const float* from = reinterpret_cast<const float*>(s);
            __m128 r0, r1, r2, r3;
            if (source_aligned) {
                r0 = _mm_load_ps(from);
                r1 = _mm_load_ps(from + 4);
                r2 = _mm_load_ps(from + 8);
                r3 = _mm_load_ps(from + 12);
            } else {
                r0 = _mm_loadu_ps(from);
                r1 = _mm_loadu_ps(from + 4);
                r2 = _mm_loadu_ps(from + 8);
                r3 = _mm_loadu_ps(from + 12);
            }
            float* to = reinterpret_cast<float*>(d);
            _mm_stream_ps(to, r0);
            _mm_stream_ps(to + 4, r1);
            _mm_stream_ps(to + 8, r2);
            _mm_stream_ps(to + 12, r3);
        }
        // Orders the streamed stores before the ordinary ones of the tail and of the caller.
        _mm_sfence();
    }
    copy_tail(d, s, size);
    return destination;
}

}  // namespace zelvo
