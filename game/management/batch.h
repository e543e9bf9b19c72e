// Batch objects: merged geometry of many small models, drawn with one render proto.
//
// The world controller draws its vegetation billboards and its flares in batches
// (vegetation_batches.h, flare_batch.h). A batch object holds one proto with the batch's
// material, one vertex packet of four streams (fibre 0 positions, three floats; 2 normals,
// three floats; 3 colours, four bytes; 8 texture coordinates, two floats) that reads its
// vertex count from the batch, and one packet of 16-bit indices that reads its index
// count. All the data lie in one buffer from the host's memory functions, laid out for the
// batch's capacities in the order positions, normals, texture coordinates, colours and
// indices: (index capacity + vertex capacity x 18) x 2 bytes.
//
// The indices are 16 bits wide, so one draw reaches at most BATCH_MAX_VERTICES vertices;
// the writers keep to that.
#pragma once

#include <cstdint>

#include "zxcore/collections/arrays/array.h"
#include "zxshared/resource/resource_tie.h"

namespace zelvo {
class c_item_t;
class material_u;
class r_proto_t;
class unit_base_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class model_template_u;

// The vertices one batch draws at most: what 16-bit indices reach.
inline constexpr uint32_t BATCH_MAX_VERTICES = 65536;

// What a batch reads of a model unit: the first piece's counts, positions (three floats a
// vertex), texture coordinates (two floats), 16-bit indices and the piece's material.
struct batch_geometry_t {
    uint32_t vertex_count = 0;
    uint32_t index_count = 0;
    const float* positions = nullptr;
    const float* texcoords = nullptr;
    const uint16_t* indices = nullptr;
    material_u* material = nullptr;  // null when the model has none
};

// The geometry of model; false (out emptied) for a null or dead model, or one without
// pieces.
bool batch_geometry_of(const model_template_u* model, batch_geometry_t* out);

// One batch. Made by batch_t::create, deleted by its owner (the world controller's
// vegetation batches or its flare batch); the proto may outlive it in a render queue,
// and then draws nothing.
class batch_t {
public:
    // A batch with a new proto of the material (null: none) and the parameter packets
    // (not owned), its two packets bound, no buffer and no capacity. Null, with an error,
    // when the host gives no proto or packet.
    static batch_t* create(material_u* material, array_t<unit_base_t*>* parameter_packets);
    // A batch without a proto: it lays out and holds written data but draws nothing (for
    // writers measured or checked on their own).
    batch_t() = default;
    // Frees the buffer and drops the proto; the packets let go of the batch first.
    ~batch_t();

    // Lays the buffer out for the capacities, freeing the old one; the counts become 0.
    // Nothing is allocated for zero capacities. False, with an error and no buffer, when
    // the size does not fit 32 bits or the allocation fails.
    bool layout();
    // Frees the buffer; it is laid out again at the next fill.
    void free_buffer();
    bool has_buffer() const { return buffer != nullptr; }
    // The bytes a buffer for the capacities takes.
    uint64_t get_needed_size() const;

    // The material of the proto, and setting it (null: none).
    resource_tie_t<material_u> get_material() const;
    void set_material(material_u* material);
    // Whether the proto draws with material's resource.
    bool has_material(const material_u* material) const;

    r_proto_t* proto = nullptr;  // one reference
    void* buffer = nullptr;
    uint32_t vertex_capacity = 0;
    uint32_t index_capacity = 0;
    float* positions = nullptr;  // vertex capacity x 3
    float* normals = nullptr;    // vertex capacity x 3
    float* texcoords = nullptr;  // vertex capacity x 2
    uint32_t* colours = nullptr;  // vertex capacity
    uint16_t* indices = nullptr;  // index capacity
    uint32_t instance_count = 0;  // vegetation instances using the batch
    uint32_t vertex_count = 0;    // written this frame
    uint32_t index_count = 0;     // written this frame
    uint32_t buffer_size = 0;     // bytes
    bool has_warned = false;      // the warning on what did not fit was given

    batch_t(const batch_t&) = delete;
    batch_t& operator=(const batch_t&) = delete;
};

}  // namespace zelvo

#pragma GCC visibility pop
