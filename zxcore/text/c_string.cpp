/*
 * Small scanning, copying and hashing loops that keep no state between calls and allocate nothing.
 * The copy helpers return where the copy ended, so calls can be chained without measuring the text
 * again. Only v_chop tests its pointer for null.
 */
#include "zxcore/text/c_string.h"

#include <cctype>
#include <cstring>

namespace zelvo {

size_t v_strnlen_impl(const char* s, size_t max)
{
    size_t length = 0;
    while (length < max && s[length]) ++length;
    return length;
}

char* v_stpcpy_impl(char* dst, const char* src)
{
    while ((*dst = *src) != '\0') {
        ++dst;
        ++src;
    }
    return dst;
}

char* v_stpncpy_impl(char* dst, const char* src, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        dst[i] = src[i];
        if (src[i] == '\0') return dst + i;
    }
    return dst + n;
}

unsigned v_bit_scan_forward_impl(uint32_t x)
{
    // Zero must leave here: the halving below would shift at every step and answer 31.
    if (x == 0) return ~0u;
    unsigned index = 0;
    // Binary search: when the low half is empty, the bit lies above it. 0x00F00F00 moves only at
    // half = 8, giving 8.
    for (unsigned half = 16; half > 0; half /= 2) {
        const uint32_t low_mask = (uint32_t(1) << half) - 1;
        if ((x & low_mask) == 0) {
            x >>= half;
            index += half;
        }
    }
    return index;
}

unsigned v_bit_scan_reverse_impl(uint32_t x)
{
    if (x == 0) return ~0u;
    unsigned index = 0;
    for (unsigned half = 16; half > 0; half /= 2) {
        if (x >> half) {
            x >>= half;
            index += half;
        }
    }
    return index;
}

void v_chop(char* s)
{
    if (!s) return;
    size_t length = std::strlen(s);
    while (length > 0) {
        const char c = s[length - 1];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
        --length;
    }
    // Written even when nothing was trimmed, so s must be writable.
    s[length] = '\0';
}

const char* v_skip_wspace(const char* s)
{
    while (*s && std::isspace(static_cast<unsigned char>(*s))) ++s;
    return s;
}

char* v_skip_wspace(char* s)
{
    // The cast to const picks the other overload; without it this would call itself forever.
    return const_cast<char*>(v_skip_wspace(static_cast<const char*>(s)));
}

void v_memset32(void* dst, uint32_t value, size_t count)
{
    // Byte-wise stores: dst need not be aligned for 32-bit words.
    unsigned char* out = static_cast<unsigned char*>(dst);
    for (size_t i = 0; i < count; ++i) std::memcpy(out + i * 4, &value, 4);
}

unsigned v_strhash(const char* s)
{
    uint32_t h = 0;
    // The byte 0xE9 counts as -23, so h is 0xFFFFFFE9 and folds to 0xFFE8 (65512).
    for (; *s; ++s) h = h * 29 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*s)));
    h += h >> 16;
    return h & 0xFFFF;
}

}  // namespace zelvo
