// The recording fake of a rendering context.
//
// fake_context_t implements every operation of r_context_t by appending a call record
// (fake_call.h) and answering from its scripts: query copies the scripted bytes of its
// code into the answer (other codes leave it untouched), uniform_address looks the name up
// in a table (-1 when absent), get_window_size gives the scripted size. It keeps the
// base's behaviours (make_current, render_state), so what a render state sets shows as
// the setter calls that follow. Uniform values are recorded by their type's size;
// streams, viewports, lights, fog, fixed materials and matrices as copied records.
// hw_load and hw_free set and clear the item's C_ITEM_HW_VALID.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "rendbase/r_context.h"
#include "rendbase/testing/fake_call.h"

namespace zelvo {

// Made by fake_device_t::fbuffer_create, or directly by a test on any device; deleted by
// whoever made it.
class fake_context_t : public r_context_t {
public:
    explicit fake_context_t(r_device_t* device) : r_context_t(device) {}

    // Scripts query's answer for code: the bytes of value.
    template <class T>
    void set_query_answer(int code, const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        std::vector<uint8_t>& bytes = query_answers[code];
        bytes.resize(sizeof(T));
        std::memcpy(bytes.data(), &value, sizeof(T));
    }

    bool make_current() override;
    void reset_state() override;
    void blend_func(unsigned source, unsigned destination) override;
    void blend_color(const vec4_t& color) override;
    void alpha_func(unsigned function, float reference) override;
    void polygon_mode(unsigned mode) override;
    void cull_mode(unsigned face) override;
    void front_face(unsigned winding) override;
    void color_mask(bool red, bool green, bool blue, bool alpha) override;
    void depth_func(unsigned function) override;
    void depth_mask(bool write) override;
    void depth_range(float near, float far) override;
    void depth_offset(float factor, float units) override;
    void enable(unsigned capability) override;
    void disable(unsigned capability) override;
    // Recorded with its item, then the base's.
    void render_state(c_item_t* item) override;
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
    void sampler_object(c_item_t* texture, c_item_t* fragment_program, int address) override;
    void vertex_shader(c_item_t* program) override;
    void fragment_shader(c_item_t* program) override;
    bool program_create(c_item_t* program, unsigned stage) override;
    void program_use(c_item_t* program) override;
    int uniform_address(c_item_t* program, const char* name) override;
    void uniform(c_item_t* program, unsigned type, int address, const float* values) override;
    void drawable_hw_free(c_item_t* item) override;
    void vertex_stream(const r_vertex_stream_t* streams) override;
    void index_stream(const r_index_stream_t* stream) override;
    void draw(uintptr_t code) override;
    void flush() override;
    void viewport(const viewport_t* view) override;
    void matrix_load(unsigned kind, const mat4_t* matrix) override;
    void matrix_identity(unsigned kind) override;
    bool hw_load(c_item_t* item) override;
    void hw_free(c_item_t* item) override;
    void get_window_size(int* width, int* height) override;
    void begin_update(gfx_path_t path) override;
    void end_update() override;
    void context_copy(r_context_t* source, unsigned what) override;
    void* get_surface_object() override;

    fake_call_log_t calls;
    std::map<int, std::vector<uint8_t>> query_answers;  // by query code
    std::map<std::string, int> uniform_addresses;       // by name; others answer -1
    int window_width = 640;
    int window_height = 480;
};

}  // namespace zelvo
