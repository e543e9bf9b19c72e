// A random generator with state of its own.
//
// randomizer_t is a small linear congruential generator, independent of the shared one in
// random.h, for code that needs a sequence of its own that nothing else disturbs: seeded
// from a stable number, it gives the same draws on every run (road signs placed at random
// but the same every time, say). One step is x = (x × 3877 + 29573) mod 2^32, then mod
// 139968, so x lies in 0..139967. A new generator starts at x = 42.
#pragma once

#include <cstdint>

#include "zxcore/system/alloc.h"

namespace zelvo {

// A generator object; whoever holds it owns it (usually as a member). Its operations are
// virtual so that a holder may substitute another sequence.
class randomizer_t : public zx_object_t {
public:
    static constexpr uint32_t DEFAULT_SEED = 42;
    static constexpr uint32_t MODULUS = 139968;

    randomizer_t() = default;
    virtual ~randomizer_t() = default;

    // Restarts the sequence: x = value.
    virtual void seed(unsigned value);
    // One step; x × (1/139968) in single precision, in [0, 1).
    virtual float rand();
    // One step; (x × n mod 2^32) / 139968. In [0, n) for every n (uniform for n below 30686,
    // where the product does not wrap); 0 for n = 0.
    virtual unsigned rand_u(unsigned n);
    // rand_u(2) != 0.
    virtual bool rand_b();

    // The state x.
    uint32_t get_state() const { return x; }

private:
    uint32_t step();

    uint32_t x = DEFAULT_SEED;
};

}  // namespace zelvo
