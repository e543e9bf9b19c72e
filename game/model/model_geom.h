// Model geometry resources (".pmg").
//
// The geometry of a model: its pieces (what is drawn with one material: vertex streams and
// u16 indices), the parts that group consecutive pieces and locators, the locators (named
// attachment points), the bones of a skinned model and the bounding spheres. The memory
// manager reads the whole file into the item; the class checks it whole (model_check.h) and
// then reads it in place (model_view.h). The layouts are in model_format.h.
#pragma once

#include <cstdint>

#include "game/model/model_format.h"
#include "game/model/model_view.h"
#include "zxcore/strings/string.h"
#include "zxshared/render/r_buffer.h"
#include "zxshared/resource/resource_unit.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

constexpr unsigned MODEL_GEOM_BUFFER_SLOTS = 4;

// Class name "model_geom", no attributes. Created by the memory manager for the item that
// model_geom_obtain asks for, destroyed through the garbage list after the manager dropped
// it. While bound it holds the model layer's lock (model_lock.h).
//
// Every accessor locks the item for its own duration (loading the data when it is not
// resident); a pointer it returns points into the block and stays valid while the caller
// holds the resource. When the data cannot be made resident the accessors answer zero
// counts, null pointers and -1.
class model_geom_u : public resource_unit_u {
    ZX_UNIT(model_geom_u, resource_unit_u);

    // The base binding, then models_lock.
    void bind_item(c_item_t* bound) override;
    // models_unlock, then the base unbinding.
    void unbind_item(c_item_t* bound) override;
    // Reads and checks the file: shorter than 92 bytes or failing a check "[model] Model
    // geometry '%s' is malformed.", a wrong first word "[model] Model geometry '%s' has
    // incorrect file magic/version %x - expected magic/version %x". False then, nothing
    // left loaded.
    bool load_memory() override;

    // The loaded block (the header words), or null.
    const uint8_t* get_header();
    uint32_t get_piece_count();
    uint32_t get_part_count();
    uint32_t get_bone_count();
    uint32_t get_locator_count();
    const pmg_bone_t* get_bones();

    // The piece's sphere, or the whole model's for piece PMG_WHOLE_MODEL (-1).
    bool get_bounding_sphere(uint32_t piece, sphere_t* out);
    // The axis-aligned box of the piece's positions.
    bool get_piece_aabox(uint32_t piece, aabox_t* out);

    // Index of the first part with the name's token; -1 when none or the name cannot be
    // tokenised.
    int find_part(const string& name);
    // Either out may be null.
    bool get_part(uint32_t part, uint32_t* piece_count, uint32_t* first_piece);
    bool get_part_locators(uint32_t part, uint32_t* locator_count, uint32_t* first_locator);
    uint64_t get_part_name(uint32_t part);

    // Index of the first locator with the name's token; -1 when none or the name cannot be
    // tokenised.
    int find_locator(const string& name);
    // The locator's text; the empty text when it has none (offset 0xFFFFFFFF).
    const char* get_locator_name(uint32_t locator);
    // Position and rotation: the 32 bytes from byte 8 of the locator's entry.
    bool get_locator(uint32_t locator, pmg_locator_placement_t* out);

    // The piece fields (model_view.h).
    uint32_t get_piece_index_count(uint32_t piece);
    uint32_t get_piece_vertex_count(uint32_t piece);
    uint32_t get_piece_influences(uint32_t piece);
    uint32_t get_piece_material(uint32_t piece);
    const float* get_piece_positions(uint32_t piece);
    const float* get_piece_normals(uint32_t piece);
    const float* get_piece_texcoords(uint32_t piece);
    const uint32_t* get_piece_colors(uint32_t piece);
    bool has_piece_stream_d(uint32_t piece);
    const uint32_t* get_piece_stream_d(uint32_t piece);
    bool has_piece_tangents(uint32_t piece);
    const float* get_piece_tangents(uint32_t piece);
    const uint16_t* get_piece_indices(uint32_t piece);
    const uint16_t* get_piece_weight_sets(uint32_t piece);
    const uint8_t* get_piece_bone_indices(uint32_t piece);
    const uint8_t* get_piece_weights(uint32_t piece);

    // The four shared render-buffer slots, filled and emptied by the model instances. get
    // adds a reference to the slot's buffer and raises the slot's use count (null, nothing
    // counted, for an empty slot); release drops that reference and lowers the count,
    // emptying the slot at zero; set stores a buffer without counting. A slot past the
    // fourth is empty and ignored.
    r_buffer_t* get_buffer(unsigned slot);
    void release_buffer(unsigned slot);
    void set_buffer(unsigned slot, r_buffer_t* buffer);
    // The slot's use count (0 past the fourth).
    unsigned get_buffer_uses(unsigned slot) const;

private:
    r_buffer_t* buffers_[MODEL_GEOM_BUFFER_SLOTS] = {};
    unsigned buffer_uses_[MODEL_GEOM_BUFFER_SLOTS] = {};
};

// The geometry of the path, loaded (the memory manager's request 3), or null. No reference
// is added: a holder takes one (a resource tie).
model_geom_u* model_geom_obtain(const string& path);

}  // namespace zelvo

#pragma GCC visibility pop
