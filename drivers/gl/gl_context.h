// The frame-buffer context of the "gl" device: one OpenGL compatibility context (GLSL 1.20,
// legacy vertex arrays) on a rendering window.
//
// Conventions of the interface as this context applies them:
// - Matrices (mat4_t) are stored row after row with column vectors (the translation in m3,
//   m7, m11); GL receives them transposed. Projections map depth to -1..1.
// - Rectangles are left, right, top, bottom in pixels with y up (gl_convert.h).
// - Packed colours hold the bytes red, green, blue, alpha from the lowest.
// - Every setter of a test turns its test on; enable and disable take capabilities 0 to 4.
// - clear clears within the scissor with every write mask on, then restores the masks.
// - Lights, fixed materials and texture-coordinate generation are stored only: render
//   path 5 passes them to its programs as uniforms.
// - Streams are copied at the call: at most 16 slots are read whatever the slot count says
//   (the line drawing stores all ones there), and empty slots are skipped. A stream's value
//   is a client address, or a byte offset in a buffer with a device copy (gl_buffer.h),
//   which a draw first refills when its copy was dropped.
// - Textures are texture objects uploaded on their first use (gl_texture.h); drawables are
//   cube render targets (gl_cube.h).
// - Front faces are the clockwise ones, the engine's winding, until front_face sets
//   another. A viewport with its driver flag set (a mirrored view) reverses the winding
//   while it is current.
// - Programs (gl_program.h) are GLSL texts whose "#var" lines give their parameters.
//
// Query codes: 1 and 3 answer true, 18 copies the last viewport, 19, 21 and 23 the
// triangles, vertices and draws since reset_stats; another code leaves the answer and is
// logged once. An unknown draw code, matrix kind or capability is logged once and ignored.
#pragma once

#include <SDL2/SDL_video.h>

#include <set>
#include <string>

#include "drivers/gl/gl_program.h"
#include "drivers/gl/gl_texture.h"
#include "rendbase/r_context.h"
#include "zxshared/render/r_light.h"
#include "zxshared/render/r_stream.h"
#include "zxshared/render/viewport.h"

namespace zelvo {

class gl_device_t;

// Made by gl_device_t::fbuffer_create, deleted by its fbuffer_destroy.
class gl_context_t : public r_context_t {
public:
    // Which statistics counter keeps what (stats of r_context_t).
    enum stat_t : unsigned {
        STAT_TRIANGLES = 0,
        STAT_VERTICES = 1,
        STAT_DRAWS = 2,
    };

    static constexpr unsigned TEXGEN_STAGES = 8;       // texture stages of texgen
    static constexpr unsigned TEXGEN_COORDINATES = 4;  // s, t, r, q

    // Takes over the GL context made on window; resets the GL state.
    gl_context_t(gl_device_t* device, SDL_Window* window, SDL_GLContext gl);
    // Deletes the programs and the GL context.
    ~gl_context_t() override;

    bool make_current() override;
    void reset_state() override;
    void blend_func(unsigned source, unsigned destination) override;
    void blend_color(const vec4_t& color) override;
    void alpha_func(unsigned function, float reference) override;
    // 0 filled, 1 lines, 2 points.
    void polygon_mode(unsigned mode) override;
    void cull_mode(unsigned face) override;
    // 0 counter-clockwise, 1 clockwise.
    void front_face(unsigned winding) override;
    void color_mask(bool red, bool green, bool blue, bool alpha) override;
    void depth_func(unsigned function) override;
    void depth_mask(bool write) override;
    // Both ends clamped to 0..1.
    void depth_range(float near, float far) override;
    void depth_offset(float factor, float units) override;
    void enable(unsigned capability) override;
    void disable(unsigned capability) override;
    // Null switches fog off; modes 0 linear, 1 exponential, 2 squared exponential.
    void fog(const r_fog_t* fog) override;
    void light(unsigned index, const r_light_t* light) override;
    void material(const r_fixed_material_t* material) override;
    void color_material(bool on) override;
    void light_model_color(bool on) override;
    void light_model_local_viewer(bool on) override;
    void query(int code, void* answer) override;
    void clear_color(const vec4_t& color) override;
    void clear_depth(float depth) override;
    void clear(bool color, bool depth, bool stencil) override;
    void texgen(unsigned stage, unsigned coordinate, unsigned mode) override;
    void texgen_plane(unsigned stage, unsigned coordinate, unsigned space, const vec4_t& plane) override;
    void begin_statechange() override;
    void end_statechange() override;
    // Binds the texture (through its alias; null: white) on the texture unit of the
    // fragment program's sampler at address, uploading it first when it has no copy or its
    // refresh flag is set. An address that names no sampler is logged once.
    void sampler_object(c_item_t* texture, c_item_t* fragment_program, int address) override;
    // The programs of the next draws; null for the fixed pipeline.
    void vertex_shader(c_item_t* program) override;
    void fragment_shader(c_item_t* program) override;
    // Reads the program's declarations and compiles it for stage 0 (vertex) or 1
    // (fragment); false (logged) when it cannot.
    bool program_create(c_item_t* program, unsigned stage) override;
    // Uses a created program for the stage it was created for.
    void program_use(c_item_t* program) override;
    int uniform_address(c_item_t* program, const char* name) override;
    void uniform(c_item_t* program, unsigned type, int address, const float* values) override;
    // Frees the render target's texture: the item loses its word and C_ITEM_HW_VALID.
    void drawable_hw_free(c_item_t* item) override;
    void vertex_stream(const r_vertex_stream_t* streams) override;
    void index_stream(const r_index_stream_t* stream) override;
    void draw(uintptr_t code) override;
    void flush() override;
    void viewport(const viewport_t* view) override;
    // Kind 0 is the model view; other kinds are logged once.
    void matrix_load(unsigned kind, const mat4_t* matrix) override;
    void matrix_identity(unsigned kind) override;
    // Uploads a texture object; other items have no copy made here: false, logged.
    bool hw_load(c_item_t* item) override;
    // Frees a texture object's texture or a program's record.
    void hw_free(c_item_t* item) override;
    void get_window_size(int* width, int* height) override;
    // Makes the context current and keeps the path.
    void begin_update(gfx_path_t path) override;
    void end_update() override;
    // One context per device: nothing to copy (logged once).
    void context_copy(r_context_t* source, unsigned what) override;
    // The SDL GL context.
    void* get_surface_object() override;

    SDL_Window* window() const { return window_; }
    gl_texture_table_t& textures() { return textures_; }

private:
    // Logs text once for the life of the context.
    void report_once(const std::string& text);
    void apply_projection();
    void apply_front_face();
    // Makes the device copies of the draw's buffers valid; false (logged once) when one
    // stays without its copy.
    bool validate_buffers();
    bool bind_streams(const gl_program_t* vertex, unsigned* enabled);
    bool bind_slot_fixed(const r_stream_slot_t& slot, unsigned* enabled);
    bool bind_slot_attribute(const r_stream_slot_t& slot, unsigned attribute, unsigned* enabled);
    void unbind_streams(unsigned enabled);

    SDL_Window* window_;
    SDL_GLContext gl_;
    gl_program_table_t programs_;
    gl_texture_table_t textures_;
    bool is_front_clockwise_ = true;  // the winding front_face set
    gl_program_t* vertex_program_ = nullptr;
    gl_program_t* fragment_program_ = nullptr;
    c_item_t* vertex_item_ = nullptr;
    c_item_t* fragment_item_ = nullptr;
    r_vertex_stream_t streams_;
    unsigned stream_slot_count_ = 0;  // slots copied into streams_
    r_index_stream_t indices_;
    viewport_t viewport_;
    mat4_t model_view_;
    r_light_t lights_[8];
    r_fixed_material_t material_;
    unsigned texgen_modes_[TEXGEN_STAGES][TEXGEN_COORDINATES] = {};
    vec4_t texgen_planes_[TEXGEN_STAGES][TEXGEN_COORDINATES];
    std::set<std::string> reported_;
};

}  // namespace zelvo
