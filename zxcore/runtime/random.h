// The shared random generator.
//
// One process-wide generator serves every deliverable's casual randomness (traffic, weather,
// chat choices). It reproduces the sequence of the C runtime the system was made with:
// state = state × 214013 + 2531011 (32-bit), raw value = (state >> 16) & 0x7FFF, so raw
// values lie in 0..32767 (V_RAND_MAX) and the state starts at 1. The C library's own rand
// is not used: its range and sequence differ between platforms. Seeded sequences are
// therefore the same on every machine. One thread only.
//
// For a generator with state of its own, see randomizer_t (randomizer.h).
#pragma once

namespace zelvo {

constexpr unsigned V_RAND_MAX = 32767;  // largest raw value

// Restarts the shared sequence from the seed.
void v_seed(unsigned seed);

// raw × 1/32767: a float in [0, 1]; 1.0 occurs.
float v_rand();

// (raw × n) >> 15 with a 64-bit product: an integer in [0, n); 0 for n = 0.
unsigned v_rand_u(unsigned n);

// A sample of the standard normal distribution by the polar method: draws x and y as
// raw × 2/32767 - 1 until 0 < x² + y² < 1 and returns x × sqrt(-2 ln s / s) with s = x² + y².
float v_rand_gauss();

// A vector of uniform direction and normally distributed signed length: an angle
// raw × 2π/32767 is drawn first, then g = v_rand_gauss(); a = cos(angle) × g,
// b = sin(angle) × g. a² + b² has mean 1; each component has variance 1/2. Either output
// may be null; the draws happen regardless.
void v_rand_gauss_2d(float* a, float* b);

}  // namespace zelvo
