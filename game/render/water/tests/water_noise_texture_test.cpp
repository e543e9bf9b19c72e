// The procedural water normal map: its spectrum, its texels against a direct Fourier sum,
// its mip levels, its parameters, its items and the sizes it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "game/render/effects/tests/fx_world.h"
#include "game/render/water/water_noise_texture.h"
#include "host/mm_api.h"
#include "host/mm_manager.h"
#include "zxcore/image/hbmp.h"
#include "zxcore/runtime/random.h"
#include "zxcore/testing/capture_log.h"
#include "zxshared/render/texobj.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {
namespace {

constexpr const char* NAME = "/procedural/water_noise.tobj";

// The named item when the memory manager has one.
c_item_t* found_item(const char* name)
{
    // Null means either that there is no such item or that no manager is active.
    mm_manager_t* manager = mm_get_active();
    return manager ? manager->find(string(name)) : nullptr;
}

struct texel_t {
    int x, y, z, w;
    bool operator==(const texel_t&) const = default;
};

// Lets a failed comparison print the four bytes of a texel.
std::ostream& operator<<(std::ostream& out, const texel_t& t)
{
    return out << "(" << t.x << ", " << t.y << ", " << t.z << ", " << t.w << ")";
}

// The encoding of a normal, in double precision.
texel_t encoded(double x, double y, double z)
{
    // Scales the normal to length 127.5 around 128. For (0, 1, 0) the zero components give 128,
    // while y gives 255.5, which rounds to 256 and is clamped to 255.
    const double scale = 127.5 / std::sqrt(x * x + y * y + z * z);
    auto byte = [scale](double v) { return int(std::fmin(255.0, std::fmax(0.0, std::nearbyint(v * scale + 128.0)))); };
    return {byte(x), byte(y), byte(z), 255};
}

class water_noise : public fx_world {
protected:
    void SetUp() override
    {
        fx_world::SetUp();
        // The texture draws its random numbers in its constructor, so the seed is set before a
        // test makes one and the waves repeat from run to run.
        v_seed(1);
    }
    // The texel of a level, row and column.
    static texel_t texel(const water_noise_texture_t& water, unsigned level, unsigned row, unsigned column)
    {
        // The lock is held while the bytes are read. Levels lie one after another without padding,
        // so level 2 of a 64 x 64 map starts after 4 * 4096 + 4 * 1024 = 20480 bytes. Without data
        // the answer is all zeros, which no written texel equals because their last byte is 255.
        c_item_lock_t held(water.bitmap.get());
        const hbmp_t* header = static_cast<const hbmp_t*>(held.get_data());
        if (!header) return {};
        const uint8_t* at = static_cast<const uint8_t*>(header->data);
        unsigned w = water.width, h = water.height;
        for (unsigned l = 0; l < level; ++l) {
            at += 4 * w * h;
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
        at += 4 * (row * w + column);
        return {at[0], at[1], at[2], at[3]};
    }
    // The slopes (sx, sz) at a grid cell by a direct Fourier sum over the waves at time t.
    static std::complex<double> slopes(const water_noise_texture_t& water, float t, unsigned y, unsigned x)
    {
        const double pi2 = 2.0 * M_PI;
        std::complex<double> sum = 0.0;
        for (unsigned j = 0; j < water.height; ++j) {
            for (unsigned i = 0; i < water.width; ++i) {
                const water_wave_t& w = water.waves[j * water.width + i];
                const double omega = std::sqrt(9.81 * double(w.k));
                const std::complex<double> h = std::complex<double>(w.h0_re, w.h0_im) *
                                               std::exp(std::complex<double>(0.0, omega * t));
                // The alternating sign on the input moves the origin of the pattern by half the
                // grid.
                const double sigma = (i + j) % 2 ? -1.0 : 1.0;
                const std::complex<double> f = std::complex<double>(0.0, 1.0) * h *
                                               std::complex<double>(w.kx, w.ky) * sigma;
                sum += f * std::exp(std::complex<double>(0.0, pi2 * (double(j * y) / water.height +
                                                                     double(i * x) / water.width)));
            }
        }
        // Wave number zero sits at column width / 2 and row height / 2, not at index 0. This sign
        // on the output makes up for that shift: half a grid of index offset turns into a factor
        // of -1 at odd x + y.
        return sum * ((x + y) % 2 ? -1.0 : 1.0);
    }
    // The texture works in float and the reference in double, so a value near a rounding edge may
    // land one step away. The fourth byte is a constant and has to match exactly.
    static ::testing::AssertionResult near_texel(texel_t actual, texel_t expected)
    {
        if (std::abs(actual.x - expected.x) <= 1 && std::abs(actual.y - expected.y) <= 1 &&
            std::abs(actual.z - expected.z) <= 1 && actual.w == expected.w)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << actual << " against " << expected;
    }
};

TEST_F(water_noise, the_spectrum_is_zero_at_its_centre_and_even_in_k)
{
    water_noise_texture_t water(64, 64, string(NAME), 0);
    ASSERT_TRUE(water.is_valid());
    // 64 is 2 to the power 6, and the levels 64, 32, 16, 8, 4, 2 and 1 make 7.
    EXPECT_EQ(water.mip_levels, 7u);
    // Row 32, column 32 is where both wave numbers are zero. The spectrum returns 0 there instead
    // of dividing by k2, so the amplitude is zero whatever was drawn for the cell.
    const water_wave_t& centre = water.waves[32 * 64 + 32];
    EXPECT_EQ(centre.k, 0.0f);
    EXPECT_EQ(centre.h0_re, 0.0f);
    EXPECT_EQ(centre.h0_im, 0.0f);
    const struct {
        float kx, ky;
    } cases[] = {{0.1256637f, 0.0f}, {0.5f, -1.25f}, {-2.0f, 0.75f}, {3.0f, 3.0f}, {0.01f, 0.02f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kx) + ", " + std::to_string(c.ky));
        const float p = water_wave_spectrum(c.kx, c.ky, 20.0f, 40.0f, 1e-6f);
        // Waves against the wind are as strong as along it.
        EXPECT_EQ(p, water_wave_spectrum(-c.kx, -c.ky, 20.0f, 40.0f, 1e-6f));
        const double k2 = double(c.kx) * c.kx + double(c.ky) * c.ky;
        const double w2 = 20.0 * 20.0 + 40.0 * 40.0;
        const double l = w2 / 9.81;
        // The wave's component along the wind. It is squared below, so its sign drops out: (0.5,
        // -1.25) gives 10 - 50 = -40 and its opposite gives 40.
        const double d = c.kx * 20.0 + c.ky * 40.0;
        const double expected = double(1e-6f) * std::exp(-1.0 / (k2 * l * l)) / (k2 * k2) * d * d / (w2 * k2) *
                                std::exp(-std::sqrt(k2));
        // The tolerance is relative because the values span many orders of magnitude, from about
        // 4e-11 for (3, 3) to about 3.7 for (0.01, 0.02). The tiny constant keeps it above zero.
        EXPECT_NEAR(p, expected, std::fabs(expected) * 1e-5 + 1e-30);
    }
    EXPECT_EQ(water_wave_spectrum(0.0f, 0.0f, 20.0f, 40.0f, 1e-6f), 0.0f);
    // Without wind there are no waves (rather than 0 / 0).
    EXPECT_EQ(water_wave_spectrum(1.0f, 1.0f, 0.0f, 0.0f, 1e-6f), 0.0f);
}

TEST_F(water_noise, texels_are_the_encoded_slopes_of_a_direct_fourier_sum)
{
    water_noise_texture_t water(64, 64, string(NAME), 0);
    ASSERT_TRUE(water.is_valid());
    // Strong enough waves that the slopes show in the bytes.
    water.set_parameter(WATER_NOISE_AMPLITUDE, 2.0f);
    const float t = 1.75f;
    water.update(t);
    const struct {
        unsigned level, row, column;
    } cases[] = {{0, 0, 0}, {0, 5, 17}, {0, 63, 63}, {0, 32, 1}, {1, 0, 0}, {1, 7, 30}, {2, 3, 9}, {5, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " " + std::to_string(c.row) + ", " +
                     std::to_string(c.column));
        // Level n samples every 2^n-th cell from 2^(n-1) - 1 with the slopes scaled by 2^-n.
        const unsigned step = 1u << c.level;
        // Level 2 has step 4 and first 1, so its row 3, column 9 reads the grid cell at row 13,
        // column 37. Level 1 has step 2 and first 0.
        const unsigned first = c.level ? step / 2 - 1 : 0;
        const std::complex<double> s = slopes(water, t, first + c.row * step, first + c.column * step);
        const double scale = 1.0 / step;
        EXPECT_TRUE(near_texel(texel(water, c.level, c.row, c.column),
                               encoded(-s.real() * scale, 1.0, -s.imag() * scale)));
    }
    // Level 6 is the single last texel. It is written as fixed bytes, not encoded, which is why it
    // holds 127 where encoding a flat normal would give 128.
    EXPECT_EQ(texel(water, 6, 0, 0), (texel_t{127, 255, 127, 255}));

    std::vector<texel_t> first;
    for (unsigned i = 0; i < 64; ++i) first.push_back(texel(water, 0, i, 63 - i));
    // The texels depend on the time passed in and not on earlier updates, so the same time has to
    // give the same bytes.
    water.update(t);
    for (unsigned i = 0; i < 64; ++i) EXPECT_EQ(texel(water, 0, i, 63 - i), first[i]) << i;
    water.update(t + 0.5f);
    unsigned changed = 0;
    for (unsigned i = 0; i < 64; ++i) changed += texel(water, 0, i, 63 - i) == first[i] ? 0 : 1;
    EXPECT_GT(changed, 0u) << "the waves move";
}

TEST_F(water_noise, the_last_level_is_flat_in_both_modes)
{
    // The 32 x 8 case has sides that reach 1 at different levels, and in the 1 x 1 case the first
    // level is also the last. The large amplitude below shows that the flat texel does not come
    // from calm water.
    const struct {
        unsigned width, height, mode;
        texel_t flat;
    } cases[] = {
        {64, 64, 0, {127, 255, 127, 255}},
        {64, 64, 1, {127, 127, 255, 255}},
        {32, 8, 0, {127, 255, 127, 255}},
        {1, 1, 0, {127, 255, 127, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " mode " + std::to_string(c.mode));
        water_noise_texture_t water(c.width, c.height, string(NAME), c.mode);
        ASSERT_TRUE(water.is_valid());
        water.set_parameter(WATER_NOISE_AMPLITUDE, 50.0f);
        water.update(3.0f);
        EXPECT_EQ(texel(water, water.mip_levels - 1, 0, 0), c.flat);
    }
}

TEST_F(water_noise, parameters_set_by_code_and_rebuild_at_the_next_update)
{
    water_noise_texture_t water(16, 16, string(NAME), 0);
    ASSERT_TRUE(water.is_valid());
    water.update(1.0f);
    // Taken as a copy, since the rebuild overwrites the wave in place.
    const water_wave_t before = water.waves[3 * 16 + 5];
    {
        capture_log_t log;
        // Each overload knows its own codes: the float one refuses 3, and the vector one refuses
        // 1. A refused code must leave both the values and the dirty flag as they were.
        water.set_parameter(3, 9.0f);
        water.set_parameter(1, vec3_t(1.0f, 2.0f, 3.0f));
        EXPECT_TRUE(log.contains("Unknown dynamic texture parameter 3 (0x3)", message_t::TYPE_ERROR));
        EXPECT_TRUE(log.contains("Unknown dynamic texture parameter 1 (0x1)", message_t::TYPE_ERROR));
        EXPECT_FALSE(water.dirty);
        EXPECT_EQ(water.amplitude, 1e-6f);
        EXPECT_EQ(water.wind_x, 20.0f);
    }
    // The wind uses x and z; the 99 in y must have no effect.
    water.set_parameter(WATER_NOISE_WIND, vec3_t(-30.0f, 99.0f, 5.0f));
    EXPECT_TRUE(water.dirty);
    EXPECT_EQ(water.wind_x, -30.0f);
    EXPECT_EQ(water.wind_z, 5.0f);
    water.update(1.0f);
    EXPECT_FALSE(water.dirty);
    const water_wave_t& after = water.waves[3 * 16 + 5];
    // The draws are made once, in the constructor. A rebuild rescales them, so a change of wind
    // alters the strength of the waves but not their random pattern.
    EXPECT_EQ(after.xi_re, before.xi_re) << "the random draws stay";
    EXPECT_NE(after.h0_re, before.h0_re);
    water.set_parameter(WATER_NOISE_PATCH_SIZE, 25.0f);
    water.update(1.0f);
    // Column 5 of 16 lies 3 steps below the centre column 8, so kx is -3 * 2 pi / 25, about
    // -0.754.
    EXPECT_FLOAT_EQ(water.waves[3 * 16 + 5].kx, (5.0f - 8.0f) * 6.2831855f / 25.0f);
}

TEST_F(water_noise, the_texture_object_is_named_mapped_marked_and_let_go)
{
    {
        // The inner block ends the texture's life before the last check. The lock on the found
        // item is declared later, so it is let go before the texture is destroyed.
        water_noise_texture_t water(64, 64, string(NAME), 0);
        ASSERT_TRUE(water.is_valid());
        c_item_t* found = found_item(NAME);
        ASSERT_EQ(found, water.texture.get());
        c_item_lock_t held(found);
        const texobj_t* texture = static_cast<const texobj_t*>(held.get_data());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->map_type, TEXOBJ_MAP_2D);
        EXPECT_EQ(texture->settings[0], 2);
        EXPECT_EQ(texture->settings[1], 1);
        EXPECT_EQ(texture->settings[2], 1);
        EXPECT_EQ(texture->width, 64u);
        EXPECT_EQ(texture->height, 64u);
        EXPECT_EQ(texture->depth, 1u);
        EXPECT_EQ(texture->maps[0], water.bitmap.get());
        // The bitmap's header holds a pointer into its own block, so the constructor's lock stays
        // on for the life of the texture and the block cannot move.
        EXPECT_TRUE(water.bitmap->is_fixed());
        {
            c_item_lock_t bitmap(water.bitmap.get());
            const hbmp_t* header = static_cast<const hbmp_t*>(bitmap.get_data());
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(header->width, 64);
            EXPECT_EQ(header->mip_count, 7);
            EXPECT_EQ(header->type, HBMP_RGBA);
            const uintptr_t texels = reinterpret_cast<uintptr_t>(header->data);
            EXPECT_GE(texels, reinterpret_cast<uintptr_t>(header) + sizeof(hbmp_t));
            EXPECT_EQ(texels % alignof(std::max_align_t), 0u);
            // 4096 + 1024 + 256 + 64 + 16 + 4 + 1 = 5461 pixels over the seven levels.
            EXPECT_EQ(hbmp_pixel_count(64, 64, 7), 5461u);
        }
        // Both flags are cleared first, so finding them set afterwards can be put down to
        // update().
        water.texture->flags &= ~C_ITEM_HW_REFRESH;
        water.bitmap->flags &= ~C_ITEM_HW_REFRESH;
        water.update(0.5f);
        EXPECT_TRUE(water.texture->flags & C_ITEM_HW_REFRESH);
        EXPECT_TRUE(water.bitmap->flags & C_ITEM_HW_REFRESH);
    }
    EXPECT_EQ(found_item(NAME), nullptr) << "no item of it remains";
}

TEST_F(water_noise, sizes_that_are_no_powers_of_two_up_to_1024_are_refused)
{
    // 48 and 100 are no powers of two, zero is ruled out by itself, and 2048 is a power of two but
    // above the limit.
    const struct {
        unsigned width, height;
    } cases[] = {{0, 64}, {64, 0}, {48, 64}, {64, 100}, {2048, 64}, {64, 2048}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        capture_log_t log;
        water_noise_texture_t water(c.width, c.height, string(NAME), 0);
        EXPECT_FALSE(water.is_valid());
        EXPECT_TRUE(log.contains("is refused", message_t::TYPE_ERROR));
        // An update of a refused texture has to return without touching its missing items.
        water.update(1.0f);
        // The refused texture is still alive here, so this shows that the item was not made at
        // all.
        EXPECT_EQ(found_item(NAME), nullptr);
    }
}

}  // namespace
}  // namespace zelvo
