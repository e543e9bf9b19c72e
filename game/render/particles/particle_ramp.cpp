/*
 * Fills the ramp one segment at a time, blending each of the three low colour bytes on its own;
 * where segments cover the same position the later one overwrites the earlier.
 */
#include "game/render/particles/particle_ramp.h"

#include <algorithm>

namespace zelvo {

namespace {

uint32_t color_byte(uint32_t color, unsigned byte)
{
    return (color >> (8 * byte)) & 0xFF;
}

}  // namespace

void particle_build_ramp(const int32_t (&positions)[PARTICLE_KEY_COUNT], const uint32_t (&colors)[PARTICLE_KEY_COUNT],
                         uint32_t (&ramp)[PARTICLE_RAMP_SIZE])
{
    for (unsigned s = 0; s + 1 < PARTICLE_KEY_COUNT; ++s) {
        const int32_t p0 = std::clamp(positions[s], 0, 255);
        const int32_t p1 = std::clamp(positions[s + 1], 0, 255);
        // Equal positions run the loop once with t 0, so the entry takes the first key's colour;
        // the span of 1 only avoids 0 / 0.
        const float span = p1 == p0 ? 1.0f : float(p1 - p0);
        for (int32_t j = p0; j <= p1; ++j) {
            const float t = float(j - p0);
            uint32_t entry = 0;
            for (unsigned byte = 0; byte < 3; ++byte) {
                const float c0 = float(color_byte(colors[s], byte));
                const float c1 = float(color_byte(colors[s + 1], byte));
                entry |= uint32_t(int32_t(c0 + t * (c1 - c0) / span)) << (8 * byte);
            }
            ramp[255 - j] = entry;
        }
    }
}

}  // namespace zelvo
