/*
 * Turns a position into a packed grey by scaling a light factor with table noise; the segment
 * version only supplies the table and the factor.
 */
#include "game/world/segments/noise_grey.h"

#include <cmath>

#include "game/management/value_noise.h"
#include "game/world/segments/segment.h"

namespace zelvo {

uint32_t noise_grey_of(const float* table, float base, const vec3_t& point)
{
    const float noise = table ? noise_table_lookup(table, int32_t(std::nearbyint(point.x * 0.1f)),
                                                   int32_t(std::nearbyint(point.z * 0.1f)))
                              : 0.0f;
    float g = base * (noise * 0.2f + 0.5f);
    if (g > 1.0f) g = 1.0f;
    // The negated test also sends NaN to 0, which keeps the integer conversion below defined.
    if (!(g > 0.0f)) g = 0.0f;
    // Noise 0 and base 1 give g = 0.5; 127.5 rounds to the even 128 and the result is 0x808080.
    const uint32_t b = uint32_t(std::nearbyint(g * 255.0f));
    return (b << 16) | (b << 8) | b;
}

uint32_t noise_grey(const segment_t* segment, const vec3_t& point)
{
    return noise_grey_of(noise_table_b(), segment ? segment->get_shade_factor(point) : 1.0f, point);
}

}  // namespace zelvo
