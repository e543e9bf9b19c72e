// Rendering contexts.
//
// A rendering context (r_context_t) is the whole drawing interface of a graphics device on
// one window: state setters, lights and fog, programs and their uniforms, streams, draws,
// viewports and matrices. Every module draws through the host's gfx_ functions, which
// forward one to one to the context's operations; a graphics driver supplies every pure
// one. The base keeps what the front end reads (device, time, render path, statistics),
// applies render states (render_state) and walks mip levels for drivers that make a
// texture's levels themselves (mip_set_ptr and the functions after it).
//
// The numbers passed to the setters are those of r_driver_enums.h. Every setter of a test
// turns its capability on; apply_render_state relies on it and never calls enable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxcore/image/hbmp.h"
#include "zxcore/math/mat_sq.h"
#include "zxcore/math/vec.h"
#include "zxcore/system/alloc.h"
#include "zxshared/render/gfx_path.h"

namespace zelvo {

class c_item_t;
class r_device_t;
struct r_index_stream_t;  // zxshared/render/r_stream.h
struct r_light_t;
struct r_state_t;         // r_state.h
struct r_vertex_stream_t;  // zxshared/render/r_stream.h
struct viewport_t;

// A fog description (fog; null switches fog off).
struct r_fog_t {
    uint32_t mode = 0;     // the driver's fog modes; the game uses 2
    float density = 0.0f;
    vec4_t color;          // red, green, blue, alpha
};

// The fixed-function material of lit drawing (material).
struct r_fixed_material_t {
    vec4_t ambient;
    vec4_t diffuse;
    vec4_t specular;
    vec4_t emission;
    float shininess = 0.0f;
};

// The base of every rendering context. Made by its device's fbuffer_create and given back
// to its fbuffer_destroy; the device (its driver) owns it.
class r_context_t : public zx_object_t {
public:
    static constexpr unsigned STATS_COUNT = 5;

    // Makes this the current context of its device; true.
    virtual bool make_current();
    // Releases nothing.
    virtual ~r_context_t();

    virtual void reset_state() = 0;
    virtual void blend_func(unsigned source, unsigned destination) = 0;
    virtual void blend_color(const vec4_t& color) = 0;
    virtual void alpha_func(unsigned function, float reference) = 0;
    virtual void polygon_mode(unsigned mode) = 0;
    virtual void cull_mode(unsigned face) = 0;
    virtual void front_face(unsigned winding) = 0;
    virtual void color_mask(bool red, bool green, bool blue, bool alpha) = 0;
    virtual void depth_func(unsigned function) = 0;
    // Whether depth writes are on.
    virtual void depth_mask(bool write) = 0;
    virtual void depth_range(float near, float far) = 0;
    virtual void depth_offset(float factor, float units) = 0;
    virtual void enable(unsigned capability) = 0;
    virtual void disable(unsigned capability) = 0;
    // Applies the render state of the item's bound r_state_u (apply_render_state). An item
    // without one (or null) is refused with "[gfx] render_state: no render state in '%s'".
    virtual void render_state(c_item_t* item);
    virtual void fog(const r_fog_t* fog) = 0;
    virtual void light(unsigned index, const r_light_t* light) = 0;
    virtual void material(const r_fixed_material_t* material) = 0;
    virtual void color_material(bool on) = 0;
    virtual void light_model_color(bool on) = 0;
    virtual void light_model_local_viewer(bool on) = 0;
    // Writes the answer for code (r_query_t) into answer; a code the driver does not know
    // leaves it untouched.
    virtual void query(int code, void* answer) = 0;
    virtual void clear_color(const vec4_t& color) = 0;
    virtual void clear_depth(float depth) = 0;
    // Clears the buffers whose flag is set.
    virtual void clear(bool color, bool depth, bool stencil) = 0;
    virtual void texgen(unsigned stage, unsigned coordinate, unsigned mode) = 0;
    virtual void texgen_plane(unsigned stage, unsigned coordinate, unsigned space, const vec4_t& plane) = 0;
    virtual void begin_statechange() = 0;
    virtual void end_statechange() = 0;
    // Binds texture (null: no texture) to the sampler at address of fragment_program.
    virtual void sampler_object(c_item_t* texture, c_item_t* fragment_program, int address) = 0;
    virtual void vertex_shader(c_item_t* program) = 0;
    virtual void fragment_shader(c_item_t* program) = 0;
    virtual bool program_create(c_item_t* program, unsigned stage) = 0;
    virtual void program_use(c_item_t* program) = 0;
    // The address of the uniform or attribute name of program; -1 when it has none.
    virtual int uniform_address(c_item_t* program, const char* name) = 0;
    // Sets the uniform at address of program from values: as many floats as the type code
    // (r_param.h, r_param_type_floats) says. The values need not outlive the call.
    virtual void uniform(c_item_t* program, unsigned type, int address, const float* values) = 0;
    // Releases the hardware side of a drawable's item.
    virtual void drawable_hw_free(c_item_t* item) = 0;
    // The streams of the next draws; null unbinds. The records need not outlive the call.
    virtual void vertex_stream(const r_vertex_stream_t* streams) = 0;
    virtual void index_stream(const r_index_stream_t* stream) = 0;
    // Draws the bound streams with a draw code: the line drawing passes 2 (a segment),
    // 3 (segments) or 4 (a strip), the render queue a proto's draw value.
    virtual void draw(uintptr_t code) = 0;
    virtual void flush() = 0;
    virtual void viewport(const viewport_t* view) = 0;
    virtual void matrix_load(unsigned kind, const mat4_t* matrix) = 0;
    virtual void matrix_identity(unsigned kind) = 0;
    // Makes the item's hardware copy; false when it cannot.
    virtual bool hw_load(c_item_t* item) = 0;
    virtual void hw_free(c_item_t* item) = 0;
    // The size of the drawn window in pixels.
    virtual void get_window_size(int* width, int* height) = 0;
    // Brackets drawing with the render path.
    virtual void begin_update(gfx_path_t path) = 0;
    virtual void end_update() = 0;
    virtual void context_copy(r_context_t* source, unsigned what) = 0;
    virtual void* get_surface_object() = 0;

    // Whether this is its device's current context.
    bool is_current() const;
    // Clears the statistics.
    void reset_stats();

    // Applies a render state through the operations above, in this order: the alpha test
    // (alpha_func, or disable 1), blending (blend_func after query 3, whose answer starts
    // true; a context without constant factors gets one for the constant colour and alpha
    // factors and zero for the two one-minus-constant ones; or disable 0), color_mask
    // always, culling (cull_mode, or disable 2), the depth test (depth_func, depth_mask,
    // then depth_offset -5, -1 or disable 3; or only disable 4).
    void apply_render_state(const r_state_t& state);

    // The mip-level walker: one walk at a time per context. mip_set_ptr starts a walk on
    // the level at pixels described by bitmap (its width, height, depth and format) and
    // answers the number of levels down to 1 x 1; a work buffer left by a walk that was not
    // ended is returned to the memory manager first. mip_gen_next makes the next level
    // from the current one with a box filter into a work buffer from the memory manager
    // (false, nothing changed, when none can be had; formats of other than 1 to 4 bytes a
    // pixel get no pixels written). mip_skip_next steps to the next level of a chain stored
    // level after level. mip_destroy ends the walk and returns the work buffer.
    unsigned mip_set_ptr(const hbmp_t* bitmap, void* pixels);
    bool mip_gen_next();
    void mip_skip_next();
    void mip_destroy();

    uint32_t stats[STATS_COUNT] = {};  // counters of the driver
    gfx_path_t render_path = GFX_PATH_NONE;  // of the last begin_update, kept by the front end
    uint32_t driver_word = 0;          // the driver's
    r_device_t* device;
    float time = 0.0f;                 // seconds, set and read by the front end

    // The walk: the current level and its description.
    uint8_t* mip_level = nullptr;
    uint8_t* mip_work = nullptr;       // from the memory manager; null until gen_next needs it
    hbmp_type_t mip_type = HBMP_NONE;
    unsigned mip_width = 0;
    unsigned mip_height = 0;
    unsigned mip_depth = 0;
    unsigned mip_pitch = 0;            // bytes of a row (a row of blocks: width / 2 or width)
    size_t mip_level_size = 0;         // bytes of the current level
    unsigned mip_pixel_size = 0;       // bytes a pixel; 0 for block formats

    r_context_t(const r_context_t&) = delete;
    r_context_t& operator=(const r_context_t&) = delete;

protected:
    // Belongs to device; statistics and the driver's words cleared.
    explicit r_context_t(r_device_t* device);

private:
    void mip_describe_level();
};

}  // namespace zelvo
