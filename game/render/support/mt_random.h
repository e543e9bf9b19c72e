// The seeded random generator of the game's repeatable choices.
//
// mt_random_t follows MT19937 with its 1998 seeding (each word the previous one times 69069),
// but renews its state lazily: every value drawn renews the same position of a second state
// buffer from the current buffer alone, and after 624 values the buffers swap. Its first 624
// values are the reference generator's; later ones differ from it, and the same seed always
// gives the same sequence. Scenery, road segments, the environment, the windscreen drops and
// the particles draw from their own generators, so that each choice repeats on its own.
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// A value type; owned by whoever draws from it.
class mt_random_t {
public:
    static constexpr unsigned STATE_WORDS = 624;

    explicit mt_random_t(uint32_t seed);

    // Restarts the sequence: the seeded words turned into their first generation in place.
    void seed(uint32_t seed);
    // The next 32-bit value.
    uint32_t next();
    // The next value as a double in [0, 1) (see unit_float).
    double next_float() { return unit_float(next()); }
    // The next value scaled to [0, n): the high 32 bits of value x n. Always 0 for n <= 1.
    uint32_t next_int(uint32_t n) { return uint32_t((uint64_t(next()) * n) >> 32); }

    // (u - 1 for u other than 0, else 0) x 2^-32: 0 for u = 0, below 1 for every u.
    static double unit_float(uint32_t u) { return double(u ? u - 1 : 0) * (1.0 / 4294967296.0); }

private:
    uint32_t buffer_ = 0;  // the current state buffer, 0 or 1
    uint32_t index_ = 0;   // the next position in it, 0..623
    uint32_t mag_[2] = {0, 0x9908B0DFu};
    uint32_t state_[2][STATE_WORDS];
};

}  // namespace zelvo

#pragma GCC visibility pop
