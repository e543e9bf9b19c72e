#include "game/render/support/mt_random.h"

namespace zelvo {

namespace {

constexpr unsigned N = mt_random_t::STATE_WORDS;
constexpr unsigned M = 397;
constexpr uint32_t UPPER = 0x80000000u;
constexpr uint32_t LOWER = 0x7FFFFFFFu;

}  // namespace

mt_random_t::mt_random_t(uint32_t seed_value)
{
    seed(seed_value);
}

void mt_random_t::seed(uint32_t seed_value)
{
    uint32_t* words = state_[0];
    words[0] = seed_value;
    for (unsigned i = 1; i < N; ++i) words[i] = words[i - 1] * 69069u;
    // The first generation, renewed in place as the reference generator does it: from
    // word 227 on, the word 227 places back has already been renewed.
    for (unsigned i = 0; i < N - 1; ++i) {
        const uint32_t y = (words[i] & UPPER) | (words[i + 1] & LOWER);
        const uint32_t source = i < N - M ? words[i + M] : words[i + M - N];
        words[i] = source ^ (y >> 1) ^ mag_[y & 1];
    }
    const uint32_t y = (words[N - 1] & UPPER) | (words[0] & LOWER);
    words[N - 1] = words[M - 1] ^ (y >> 1) ^ mag_[y & 1];
    index_ = 0;
    buffer_ = 0;
}

uint32_t mt_random_t::next()
{
    const uint32_t* current = state_[buffer_];
    uint32_t* other = state_[buffer_ ^ 1];
    const uint32_t x = current[index_];

    uint32_t out = x;
    out ^= out >> 11;
    out ^= (out << 7) & 0x9D2C5680u;
    out ^= (out << 15) & 0xEFC60000u;
    out ^= out >> 18;

    // The next generation of this position, from the current buffer only.
    const uint32_t z = (x & UPPER) | (current[index_ + 1 < N ? index_ + 1 : 0] & LOWER);
    const uint32_t source = index_ < N - M ? current[index_ + M] : current[index_ + M - N];
    other[index_] = source ^ (z >> 1) ^ mag_[z & 1];

    if (++index_ == N) {
        index_ = 0;
        buffer_ ^= 1;
    }
    return out;
}

}  // namespace zelvo
