// The procedural water normal map.
//
// The water's normal map is no file: it is made every frame as an animated surface of
// ocean waves and published as a named texture object, which water materials name as any
// texture ("/procedural/water_noise.tobj" for the game's). A wave spectrum driven by a
// wind vector is filled once with Gaussian random amplitudes (the core's shared generator);
// every update advances each wave's phase by the deep-water dispersion relation, brings the
// waves' slopes to the grid by a two-dimensional FFT and writes them as a mip-mapped RGBA
// normal map (x, y, z, 255; y up in mode 0, z up in mode 1).
//
// The game's module guard creates one (64 x 64, mode 0), lists it with the shader library
// (shaderlib_add_updatable), which updates it with the guard's clock every frame, and takes
// it off the list and deletes it at shutdown.
#pragma once

#include <cstdint>

#include "game/render/shaderlib/dynamic_texture.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/signal/complex.h"
#include "zxcore/strings/string.h"
#include "zxshared/resource/c_item_ptr.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Parameter codes of set_parameter.
enum water_noise_parameter_t : unsigned {
    WATER_NOISE_WIND = 0,        // a vector: the wind's world x and z
    WATER_NOISE_AMPLITUDE = 1,   // a float: the spectrum's scale
    WATER_NOISE_PATCH_SIZE = 2,  // a float: the side of the simulated water, world units
};

// One wave of the spectrum.
struct water_wave_t {
    float h0_re = 0.0f, h0_im = 0.0f;  // the wave's complex amplitude at time 0
    float kx = 0.0f, ky = 0.0f;        // its wave vector
    float xi_re = 0.0f, xi_im = 0.0f;  // its Gaussian random draw
    float k = 0.0f;                    // |k|
};

// Owned by its creator (the module guard), who takes it off the shader library's list
// before deleting it. Not copyable.
class water_noise_texture_t : public dynamic_texture_t {
public:
    static constexpr unsigned MAX_SIZE = 1024;

    // Sizes that are 0, not powers of two or above MAX_SIZE are refused with an error: the
    // texture then has no texture object (is_valid false) and update does nothing. Otherwise
    // draws the random numbers, builds the spectrum and creates (or overwrites) the texture
    // object name whose single map is the texture's bitmap, fixed for its life.
    water_noise_texture_t(unsigned width, unsigned height, const string& name, unsigned normal_mode);
    // Unfixes the bitmap and lets it and the texture object go.
    ~water_noise_texture_t() override;
    water_noise_texture_t(const water_noise_texture_t&) = delete;
    water_noise_texture_t& operator=(const water_noise_texture_t&) = delete;

    // Rebuilds the spectrum when a parameter changed, then every texel for time (seconds),
    // and marks the texture object and the bitmap for upload again. Allocates nothing.
    void update(float time) override;
    // Codes 1 (amplitude) and 2 (patch size); the vector's code 0 (wind from its x and z).
    // Each makes the next update rebuild the spectrum. Any other code logs "Unknown dynamic
    // texture parameter %u (0x%x)" and changes nothing.
    void set_parameter(unsigned code, float value) override;
    void set_parameter(unsigned code, const vec3_t& value) override;

    bool is_valid() const { return bool(texture); }

    unsigned width = 0, height = 0;
    unsigned log2_width = 0, log2_height = 0;
    unsigned mip_levels = 0;  // max(log2_width, log2_height) + 1
    c_item_ptr_t texture;     // the texture object's item
    c_item_ptr_t bitmap;      // its map: an hbmp_t followed by the texels of every level
    float wind_x = 20.0f, wind_z = 40.0f;
    float amplitude = 1e-6f;
    float patch_size = 50.0f;
    bool dirty = true;
    array_dyn_t<water_wave_t> waves;       // row by row
    array_dyn_t<complex_t<float>> grid;    // the slopes, transformed in place by update
    array_dyn_t<complex_t<float>> fft_work;  // the transform's twiddle table and column
    unsigned normal_mode = 0;              // 0: y up; 1: z up

private:
    void build_spectrum();
    void write_texels(uint8_t* texels) const;
    bool create_texture_object(const string& name);
    // Unfixes the bitmap and lets both items go.
    void release_items();

    bool is_bitmap_fixed_ = false;  // the bitmap's memory is fixed for the texture's life
};

// P(k) of the wave vector for the wind and amplitude: 0 at k = 0 and without wind.
float water_wave_spectrum(float kx, float ky, float wind_x, float wind_z, float amplitude);

}  // namespace zelvo

#pragma GCC visibility pop
