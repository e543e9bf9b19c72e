// The colour ramp of a particle generator.
//
// A generator colours its particles from 256 entries built once from five colour keys, so
// that a particle looks its colour up instead of blending keys each frame. Each key is a
// position on the life scale (0 birth .. 255 death) and a colour (its three low bytes).
// Segment s runs from key s to key s + 1: for every position j from the first key's to the
// second's, inclusive, each colour byte is c0 + t x (c1 - c0) / span in floats, truncated
// toward zero (t = j - p0, span = p1 - p0, or 1 when the two are equal), and the entry
// 255 - j takes it. The ramp therefore runs backwards: a particle looks it up with its
// remaining life, and key 0 lands at the end.
#pragma once

#include <cstdint>

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

inline constexpr unsigned PARTICLE_RAMP_SIZE = 256;
inline constexpr unsigned PARTICLE_KEY_COUNT = 5;

// Writes the segments of the five keys into ramp. Positions outside 0..255 are clamped to
// it; a segment whose end lies before its start writes nothing, and entries that no
// segment covers keep their values. Entries have the top byte 0.
void particle_build_ramp(const int32_t (&positions)[PARTICLE_KEY_COUNT], const uint32_t (&colors)[PARTICLE_KEY_COUNT],
                         uint32_t (&ramp)[PARTICLE_RAMP_SIZE]);

}  // namespace zelvo

#pragma GCC visibility pop
