// The value of a run of decimal digits in the effect text formats (".rfx", ".ts").
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

// What C's strtoul with base 0 gives for length decimal digits on a 32-bit machine: octal
// after a leading 0 (read up to the first 8 or 9, so "08" is 0), decimal otherwise, and
// 4294967295 for a value that does not fit 32 bits.
inline uint32_t digits_value(const char* digits, size_t length)
{
    const uint64_t base = length > 0 && digits[0] == '0' ? 8 : 10;
    uint64_t value = 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned digit = unsigned(digits[i] - '0');
        if (digit >= base) break;
        value = value * base + digit;
        if (value > UINT32_MAX) return UINT32_MAX;
    }
    return uint32_t(value);
}

}  // namespace zelvo
