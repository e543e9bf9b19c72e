#include "zxcore/runtime/adler32.h"

namespace zelvo {

namespace {

constexpr uint32_t base = 65521;
// The longest run after which b still fits 32 bits, folding only between runs.
constexpr size_t run_max = 5550;

// 65536 is 15 modulo 65521: a value below 2^32 folds to below 2^20 without a division.
uint32_t fold(uint32_t v)
{
    return (v & 0xFFFFu) + 15u * (v >> 16);
}

}  // namespace

void adler32_t::compute(const void* data, size_t length)
{
    if (!data || length == 0) return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t sum_a = a;
    uint32_t sum_b = b;
    while (length > 0) {
        size_t run = length < run_max ? length : run_max;
        length -= run;
        for (; run >= 16; run -= 16, bytes += 16) {
            for (int i = 0; i < 16; ++i) {
                sum_a += bytes[i];
                sum_b += sum_a;
            }
        }
        for (; run > 0; --run, ++bytes) {
            sum_a += *bytes;
            sum_b += sum_a;
        }
        sum_a = fold(sum_a);
        sum_b = fold(sum_b);
    }
    if (sum_a >= base) sum_a -= base;
    sum_b = fold(sum_b);
    if (sum_b >= base) sum_b -= base;
    a = sum_a;
    b = sum_b;
}

}  // namespace zelvo
