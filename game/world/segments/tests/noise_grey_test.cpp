// The vertex grey from the shade noise and the light factor.
#include "game/world/segments/noise_grey.h"

#include <gtest/gtest.h>

#include <vector>

namespace zelvo {
namespace {

TEST(noise_grey, the_grey_follows_the_noise_the_light_and_rounds_half_to_even)
{
    std::vector<float> zeros(256 * 256, 0.0f);
    EXPECT_EQ(noise_grey_of(zeros.data(), 1.0f, vec3_t(3, 0, 4)), 0x808080u) << "0.5 x 255 = 127.5 rounds to 128";
    EXPECT_EQ(noise_grey_of(nullptr, 1.0f, vec3_t(3, 0, 4)), 0x808080u);

    std::vector<float> table(256 * 256, 0.0f);
    // x 14 and z -26 sample at (1, -3): row 1, column 253.
    table[1 * 256 + 253] = 1.0f;
    table[1 * 256 + 254] = -2.5f;
    struct case_t {
        vec3_t point;
        float base;
        uint32_t grey;
    };
    const case_t cases[] = {
        {vec3_t(14, 0, -26), 1.0f, 0xB2B2B2u},   // 0.7 x 255 = 178.5 -> 178
        {vec3_t(14, 0, -26), 0.5f, 0x595959u},   // 0.35 x 255 = 89.25 -> 89
        {vec3_t(14, 0, -26), 2.0f, 0xFFFFFFu},   // capped at 1
        {vec3_t(15.1f, 0, -26), 1.0f, 0x808080u},  // 1.51 rounds to 2: another cell
        {vec3_t(14, 0, -24), 1.0f, 0x000000u},   // 0.5 - 0.5: black, never below
    };
    for (const case_t& c : cases)
        EXPECT_EQ(noise_grey_of(table.data(), c.base, c.point), c.grey) << c.point.x << " " << c.point.z << " " << c.base;
}

}  // namespace
}  // namespace zelvo
