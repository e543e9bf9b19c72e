/*
 * Simulates a patch of wind-driven water and writes its surface normals, with mip levels, into a
 * named texture. The constructor draws random numbers per wave and makes the items,
 * build_spectrum() scales the draws by wind, patch size and amplitude, and update() advances the
 * waves to a time, transforms them into slopes and has write_texels() encode these. The grid is
 * scratch space refilled by each update that runs, while the waves persist. Setting a parameter
 * just marks the spectrum dirty, and the next update rebuilds it.
 */
#include "game/render/water/water_noise_texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/engine_api.h"
#include "zxcore/image/hbmp.h"
#include "zxcore/log/message.h"
#include "zxcore/runtime/random.h"
#include "zxcore/signal/fft.h"
#include "zxshared/render/texobj.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float GRAVITY = 9.81f;
constexpr float INVERSE_GRAVITY = 0.10193679f;
constexpr unsigned REQUEST_ANONYMOUS = 0;
constexpr unsigned TEXEL_BYTES = 4;
// The texels follow the bitmap's header at this alignment.
constexpr size_t TEXEL_ALIGNMENT = 16;
// Rounds the header's size up to the next multiple of 16: 24 would give 32, and 32 stays 32.
constexpr size_t TEXELS_AT = (sizeof(hbmp_t) + TEXEL_ALIGNMENT - 1) / TEXEL_ALIGNMENT * TEXEL_ALIGNMENT;
// The sampling bytes after the map type: linear, repeating (the gl driver's meaning).
constexpr uint8_t SAMPLING[3] = {2, 1, 1};

bool is_power_of_two(unsigned n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

// Exact for powers of two, such as 64 giving 6 and 1 giving 0; the constructor checks the sizes
// before calling it.
unsigned log2_of(unsigned n)
{
    unsigned log = 0;
    while ((1u << log) < n) ++log;
    return log;
}

float sign_of_cell(unsigned row, unsigned column)
{
    return ((row + column) & 1) ? -1.0f : 1.0f;
}

// The normal scaled to length 127.5, each component + 128 rounded and clamped, then 255. A
// normal that is not finite is written flat.
void encode(float x, float y, float z, unsigned normal_mode, uint8_t* out)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    if (!std::isfinite(length) || length == 0.0f) {
        x = 0.0f;
        y = normal_mode == 0 ? 1.0f : 0.0f;
        z = normal_mode == 0 ? 0.0f : 1.0f;
    }
    const float scale = 127.5f / (std::isfinite(length) && length != 0.0f ? length : 1.0f);
    const float components[3] = {x, y, z};
    for (unsigned c = 0; c < 3; ++c) {
        // A component of 1 gives 255.5, which rounds to 256, so the clamp is needed to keep it
        // from wrapping to 0 in the byte.
        const float value = std::nearbyint(components[c] * scale + 128.0f);
        out[c] = uint8_t(std::clamp(value, 0.0f, 255.0f));
    }
    out[3] = 255;
}

}  // namespace

// The first exponential suppresses very long waves and the last one very short waves. The squared
// dot product with the wind makes opposite directions equal and leaves nothing across it: wave (1,
// 0) with wind (0, 40) has d = 0 and strength 0.
float water_wave_spectrum(float kx, float ky, float wind_x, float wind_z, float amplitude)
{
    const float k2 = kx * kx + ky * ky;
    const float w2 = wind_x * wind_x + wind_z * wind_z;
    // Without wind there are no waves (the formula's direction term would be 0 / 0).
    if (k2 == 0.0f || w2 == 0.0f) return 0.0f;
    const float l = w2 * INVERSE_GRAVITY;
    const float d = kx * wind_x + ky * wind_z;
    return amplitude * std::exp(-1.0f / (k2 * l * l)) / (k2 * k2) * (d * d) / (w2 * k2) * std::exp(-std::sqrt(k2));
}

water_noise_texture_t::water_noise_texture_t(unsigned w, unsigned h, const string& name, unsigned mode)
    : normal_mode(mode)
{
    if (!is_power_of_two(w) || !is_power_of_two(h) || w > MAX_SIZE || h > MAX_SIZE) {
        error("[r_effect] A water noise texture of %u x %u is refused: each size is a power of two up to %u.", w, h,
              MAX_SIZE);
        return;
    }
    width = w;
    height = h;
    log2_width = log2_of(w);
    log2_height = log2_of(h);
    // The longer side decides: 32 x 8 gives 5 + 1 = 6 levels.
    mip_levels = std::max(log2_width, log2_height) + 1;
    const unsigned cells = w * h;
    if (!waves.resize(cells) || !grid.resize(cells) ||
        !fft_work.resize(unsigned(fft2d_work_count(log2_height, log2_width)))) {
        error("[r_effect] No memory for a water noise texture of %u x %u.", w, h);
        return;
    }
    // The draws happen here and nowhere else, so later rebuilds keep the same random pattern.
    for (water_wave_t& wave : waves) {
        wave = water_wave_t();
        v_rand_gauss_2d(&wave.xi_re, &wave.xi_im);
    }
    build_spectrum();
    // Creation can fail after the bitmap is already locked, so what was obtained is given back
    // here.
    if (!create_texture_object(name)) release_items();
}

water_noise_texture_t::~water_noise_texture_t()
{
    release_items();
}

void water_noise_texture_t::release_items()
{
    // Unlocking needs the item, so it comes before the reset. Clearing the flag lets the
    // destructor call this again after a failed construction without a second unlock.
    if (is_bitmap_fixed_) c_item_unlock(bitmap.get());
    is_bitmap_fixed_ = false;
    bitmap.reset();
    texture.reset();
}

bool water_noise_texture_t::create_texture_object(const string& name)
{
    c_item_t* item = engine_api_table._mm_obtain_resource(REQUEST_ANONYMOUS, string::EMPTY,
                                                         &resource_unit_u::unit_descriptor, C_ITEM_NO_LRU);
    if (!item) {
        error("[r_effect] The bitmap of the water noise texture '%s' cannot be had.", name.c_str());
        return false;
    }
    bitmap = c_item_ptr_t(item);
    const size_t bytes = TEXELS_AT + TEXEL_BYTES * hbmp_pixel_count(width, height, mip_levels);
    uint8_t* block = static_cast<uint8_t*>(c_item_obtain_locked(item, bytes));
    if (!block) {
        error("[r_effect] No memory for the bitmap of the water noise texture '%s'.", name.c_str());
        return false;
    }
    // Set once the lock is really held, so that release_items() undoes no lock that was never
    // taken.
    is_bitmap_fixed_ = true;
    hbmp_t header;
    header.width = uint16_t(width);
    header.height = uint16_t(height);
    header.depth = 0;
    header.mip_count = uint16_t(mip_levels);
    header.type = HBMP_RGBA;
    // An absolute address inside the same block, valid as long as the block does not move; the
    // lock taken above is therefore kept until release_items().
    header.data = block + TEXELS_AT;
    std::memcpy(block, &header, sizeof header);
    // The texels stay zero until the first update() writes them.
    std::memset(block + TEXELS_AT, 0, bytes - TEXELS_AT);

    texobj_t description;
    description.map_type = TEXOBJ_MAP_2D;
    std::memcpy(description.settings, SAMPLING, sizeof SAMPLING);
    description.width = width;
    description.height = height;
    description.depth = 1;
    texture = r_texobj_create(name, description);
    if (!texture) {
        error("[r_effect] The water noise texture object '%s' cannot be created.", name.c_str());
        return false;
    }
    c_item_lock_t held(texture.get());
    texobj_t* data = static_cast<texobj_t*>(held.get_data());
    if (!data) return false;
    item->add_ref();  // the texture object's reference on its map
    data->maps[0] = item;
    return true;
}

void water_noise_texture_t::build_spectrum()
{
    dirty = false;
    for (unsigned j = 0; j < height; ++j) {
        for (unsigned i = 0; i < width; ++i) {
            water_wave_t& wave = waves[j * width + i];
            // Indices are centred on width / 2, so a width of 64 covers -32 to 31 steps of 2 pi /
            // patch_size.
            wave.kx = (float(i) - float(width / 2)) * TWO_PI / patch_size;
            wave.ky = (float(j) - float(height / 2)) * TWO_PI / patch_size;
            const float p = water_wave_spectrum(wave.kx, wave.ky, wind_x, wind_z, amplitude);
            // Dividing by the root of 2 splits the strength evenly between the real and imaginary
            // parts.
            const float scale = std::sqrt(p) / std::sqrt(2.0f);
            wave.h0_re = scale * wave.xi_re;
            wave.h0_im = scale * wave.xi_im;
            wave.k = std::sqrt(wave.kx * wave.kx + wave.ky * wave.ky);
        }
    }
}

void water_noise_texture_t::update(float time)
{
    if (!is_valid()) return;
    if (dirty) build_spectrum();
    for (unsigned j = 0; j < height; ++j) {
        for (unsigned i = 0; i < width; ++i) {
            const water_wave_t& wave = waves[j * width + i];
            // The speed of deep-water waves: longer waves swing more slowly, and k = 0 stands
            // still.
            const float omega = std::sqrt(GRAVITY * wave.k);
            const float c = std::cos(omega * time);
            const float s = std::sin(omega * time);
            // a + ib is the starting amplitude turned by the angle omega * time. It starts from h0
            // on each call, so no error builds up over time.
            const float a = wave.h0_re * c - wave.h0_im * s;
            const float b = wave.h0_re * s + wave.h0_im * c;
            const float sigma = sign_of_cell(j, i);
            // This is i * (a + ib) * (kx + i ky) written out, so a single transform delivers the x
            // slope in the real part and the z slope in the imaginary part. The sign belongs with
            // the one write_texels() applies after the transform.
            grid[j * width + i] = {-(a * wave.ky + b * wave.kx) * sigma, (a * wave.kx - b * wave.ky) * sigma};
        }
    }
    // The transform works in place, and the height comes before the width as it did when the work
    // space was sized.
    fft2d(grid.get_data(), log2_height, log2_width, FFT_POSITIVE_EXPONENT, fft_work.get_data());
    c_item_lock_t held_texture(texture.get());
    void* data = c_item_lock(bitmap.get());
    texture->flags |= C_ITEM_HW_REFRESH;
    bitmap->flags |= C_ITEM_HW_REFRESH;
    if (data) write_texels(static_cast<uint8_t*>(data) + TEXELS_AT);
    // Balances the lock taken in this call; the one from construction stays.
    if (data) c_item_unlock(bitmap.get());
}

void water_noise_texture_t::write_texels(uint8_t* texels) const
{
    unsigned level_width = width, level_height = height;
    unsigned step_x = 1, step_y = 1;
    float scale_x = 1.0f, scale_z = 1.0f;
    for (unsigned level = 0; level < mip_levels; ++level) {
        if (level > 0) {
            // Each side halves until it is 1 and then keeps its step and scale. For 32 x 8, level
            // 3 is 4 x 1 with steps 8 and 8, and level 4 is 2 x 1 with steps 16 and 8.
            if (level_width > 1) {
                level_width /= 2;
                step_x *= 2;
                scale_x *= 0.5f;
            }
            if (level_height > 1) {
                level_height /= 2;
                step_y *= 2;
                scale_z *= 0.5f;
            }
        }
        // Tested before any sampling, so a 1 x 1 texture gets the flat texel as its only level.
        if (level + 1 == mip_levels) {
            const uint8_t flat_y_up[4] = {127, 255, 127, 255};
            const uint8_t flat_z_up[4] = {127, 127, 255, 255};
            std::memcpy(texels, normal_mode == 0 ? flat_y_up : flat_z_up, 4);
            return;
        }
        // Steps 1, 2, 4 and 8 start at cells 0, 0, 1 and 3. The condition keeps the unsigned
        // result from wrapping below zero at step 1.
        const unsigned x0 = step_x / 2 - (step_x > 1 ? 1 : 0);
        const unsigned y0 = step_y / 2 - (step_y > 1 ? 1 : 0);
        for (unsigned r = 0; r < level_height; ++r) {
            for (unsigned q = 0; q < level_width; ++q) {
                const unsigned row = y0 + r * step_y;
                const unsigned column = x0 + q * step_x;
                const complex_t<float>& cell = grid[row * width + column];
                const float sigma = sign_of_cell(row, column);
                // A level picks single cells and does not average them; the shrinking scale is
                // what flattens the smaller levels.
                const float sx = sigma * cell.re * scale_x;
                const float sz = sigma * cell.im * scale_z;
                if (normal_mode == 0) {
                    encode(-sx, 1.0f, -sz, normal_mode, texels);
                } else {
                    encode(-sx, -sz, 1.0f, normal_mode, texels);
                }
                texels += TEXEL_BYTES;
            }
        }
    }
}

void water_noise_texture_t::set_parameter(unsigned code, float value)
{
    if (code == WATER_NOISE_AMPLITUDE) {
        amplitude = value;
    } else if (code == WATER_NOISE_PATCH_SIZE) {
        patch_size = value;
    } else {
        error("Unknown dynamic texture parameter %u (0x%x)", code, code);
        return;
    }
    // The rebuild waits for the next update(), so several changes in a row cost one rebuild.
    dirty = true;
}

void water_noise_texture_t::set_parameter(unsigned code, const vec3_t& value)
{
    if (code != WATER_NOISE_WIND) {
        error("Unknown dynamic texture parameter %u (0x%x)", code, code);
        return;
    }
    wind_x = value.x;
    wind_z = value.z;
    dirty = true;
}

}  // namespace zelvo
