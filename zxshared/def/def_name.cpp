#include "zxshared/def/def_name.h"

#include <cstdint>
#include <cstring>

namespace zelvo {

namespace {

constexpr uint64_t ones = 0x0101010101010101ull;

// The eight bytes of word with 'A' to 'Z' lower-cased and every other byte kept: a byte
// is upper-case when its low seven bits reach 'A' but pass no 'Z' and its top bit is
// clear; adding to the low seven bits of each byte carries into no neighbour.
inline uint64_t lower8(uint64_t word)
{
    const uint64_t low = word & (0x7f * ones);
    const uint64_t from_a = low + (0x80 - 'A') * ones;
    const uint64_t past_z = low + (0x80 - 'Z' - 1) * ones;
    const uint64_t upper = from_a & ~past_z & ~word & (0x80 * ones);
    return word | (upper >> 2);
}

}  // namespace

unsigned def_normalize(char* out, const char* text, unsigned index)
{
    unsigned length = text ? unsigned(strnlen(text, DEF_NAME_MAX)) : 0;
    unsigned i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        word = lower8(word);
        std::memcpy(out + i, &word, 8);
    }
    for (; i < length; ++i) out[i] = def_lower(text[i]);
    if (index != DEF_NO_INDEX && length < DEF_NAME_MAX) {
        // At least two digits, as "%02u" writes them.
        char digits[16];
        int count = 0;
        for (unsigned rest = index; rest || count < 2; rest /= 10) digits[count++] = char('0' + rest % 10);
        while (count > 0 && length < DEF_NAME_MAX) out[length++] = digits[--count];
    }
    out[length] = '\0';
    return length;
}

}  // namespace zelvo
