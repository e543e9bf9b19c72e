// The Adler-32 checksum.
//
// Adler-32 as RFC 1950 defines it and zlib computes it: a is 1 plus the sum of the bytes,
// b the sum of the successive values of a, both modulo 65521; the checksum is
// b × 65536 + a. Data may arrive in pieces: each compute continues from the pair it holds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

// A running Adler-32 pair. A new pair is the start of a fresh checksum (a = 1, b = 0); a
// caller continuing an earlier checksum may set the pair itself (each value below 65521).
struct adler32_t {
    uint32_t a = 1;
    uint32_t b = 0;

    // Continues the checksum over length bytes. Null data or a length of 0 changes nothing.
    void compute(const void* data, size_t length);

    // b × 65536 + a.
    uint32_t get_checksum() const { return (b << 16) | a; }
};

}  // namespace zelvo
