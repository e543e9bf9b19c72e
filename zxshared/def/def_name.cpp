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

inline void lower_word8(char* out, const char* text)
{
    uint64_t word;
    std::memcpy(&word, text, 8);
    word = lower8(word);
    std::memcpy(out, &word, 8);
}

// Four bytes: the zero bytes above them stay zero.
inline void lower_word4(char* out, const char* text)
{
    uint32_t word;
    std::memcpy(&word, text, 4);
    word = static_cast<uint32_t>(lower8(word));
    std::memcpy(out, &word, 4);
}

// Appends the index as at least two digits, as "%02u" writes them, cut at DEF_NAME_MAX
// characters, and gives the new length. Out of line, so that a key without an index is
// normalised without the registers the digits need.
[[gnu::noinline]] unsigned append_index(char* out, unsigned length, unsigned index)
{
    char digits[16];
    int count = 0;
    for (unsigned rest = index; rest || count < 2; rest /= 10) digits[count++] = char('0' + rest % 10);
    while (count > 0 && length < DEF_NAME_MAX) out[length++] = digits[--count];
    return length;
}

}  // namespace

unsigned def_normalize(char* out, const char* text, unsigned index)
{
    unsigned length = text ? unsigned(strnlen(text, DEF_NAME_MAX)) : 0;
    // Eight bytes at a time; the rest as the last eight (or four) bytes again, overlapping
    // those already written, so that no loop runs over the last few characters.
    if (length >= 8) {
        unsigned i = 0;
        for (; i + 8 <= length; i += 8) lower_word8(out + i, text + i);
        if (i < length) lower_word8(out + length - 8, text + length - 8);
    } else if (length >= 4) {
        lower_word4(out, text);
        lower_word4(out + length - 4, text + length - 4);
    } else {
        for (unsigned i = 0; i < length; ++i) out[i] = def_lower(text[i]);
    }
    if (index != DEF_NO_INDEX && length < DEF_NAME_MAX) length = append_index(out, length, index);
    out[length] = '\0';
    return length;
}

}  // namespace zelvo
