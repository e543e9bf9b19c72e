// C-string and bit helpers.
//
// Small helpers over NUL-terminated character buffers and 32-bit words that not every C
// runtime has, plus the short string hash that entities keep of their
// names as a quick filter before full comparisons. The hash lives in memory only and is
// never written to a file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

// The length of s, at most max.
size_t v_strnlen_impl(const char* s, size_t max);
// Copies src with its terminator into dst; the address of the terminator in dst.
char* v_stpcpy_impl(char* dst, const char* src);
// Copies at most n characters of src, stopping after its terminator. Returns the address
// of the copied terminator, or dst + n when none was copied (dst is then not terminated);
// n = 0 returns dst.
char* v_stpncpy_impl(char* dst, const char* src, size_t n);

// The index of the lowest / highest set bit of x; ~0u for 0.
unsigned v_bit_scan_forward_impl(uint32_t x);
unsigned v_bit_scan_reverse_impl(uint32_t x);

// Removes trailing spaces, tabs, carriage returns and line feeds in place.
void v_chop(char* s);
// The first character of s for which isspace is false (the terminator of an all-space
// text).
const char* v_skip_wspace(const char* s);
char* v_skip_wspace(char* s);

// Writes count 32-bit words of value from dst on.
void v_memset32(void* dst, uint32_t value, size_t count);

// A 16-bit hash of s: h = h * 29 + c for each character c read as a signed 8-bit value
// (32-bit wrap-around), then the high half is folded in (h += h >> 16); the result is
// h & 0xFFFF (0 for an empty text).
unsigned v_strhash(const char* s);

}  // namespace zelvo
