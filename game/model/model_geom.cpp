/*
 * Gives read access to a loaded geometry block and counts the uses of render buffers shared
 * through it. model_geom_obtain asks the memory manager for the resource, load_memory has the file
 * read and checked, and the accessors go through with_view, which builds a pmg_view_t on the
 * locked block and returns the view's answer. The buffer slots are plain members apart from the
 * file data, so using them does not lock the item.
 */
#include "game/model/model_geom.h"

#include "game/engine_api.h"
#include "game/model/model_check.h"
#include "game/model/model_format.h"
#include "game/model/model_load.h"
#include "game/model/model_lock.h"
#include "zxcore/text/name_token.h"

namespace zelvo {

ZX_UNIT_DEFINE(model_geom_u);

namespace {

constexpr unsigned REQUEST_LOADED = 3;

const model_file_kind_t geometry_file = {"geometry", PMG_MAGIC, PMG_HEADER_SIZE, pmg_check};

// Runs read over a view of the item's data, locked for the call.
template <class F>
auto with_view(c_item_t* item, F read)
{
    // The lock ends with this local, after the result is computed. A pointer result therefore
    // outlives the lock taken here and depends on the caller's hold on the resource.
    model_block_t block(item);
    return read(pmg_view_t(block.data()));
}

}  // namespace

void model_geom_u::bind_item(c_item_t* bound)
{
    resource_unit_u::bind_item(bound);
    // Taken after the base binding and dropped before the base unbinding, so the two calls nest
    // and must stay paired.
    models_lock();
}

void model_geom_u::unbind_item(c_item_t* bound)
{
    models_unlock();
    resource_unit_u::unbind_item(bound);
}

bool model_geom_u::load_memory()
{
    return model_load_file(this, geometry_file);
}

const uint8_t* model_geom_u::get_header()
{
    return with_view(item, [](const pmg_view_t& v) { return v.get_header(); });
}

uint32_t model_geom_u::get_piece_count()
{
    return with_view(item, [](const pmg_view_t& v) { return v.get_piece_count(); });
}

uint32_t model_geom_u::get_part_count()
{
    return with_view(item, [](const pmg_view_t& v) { return v.get_part_count(); });
}

uint32_t model_geom_u::get_bone_count()
{
    return with_view(item, [](const pmg_view_t& v) { return v.get_bone_count(); });
}

uint32_t model_geom_u::get_locator_count()
{
    return with_view(item, [](const pmg_view_t& v) { return v.get_locator_count(); });
}

const pmg_bone_t* model_geom_u::get_bones()
{
    return with_view(item, [](const pmg_view_t& v) { return v.get_bones(); });
}

bool model_geom_u::get_bounding_sphere(uint32_t piece, sphere_t* out)
{
    return with_view(item, [&](const pmg_view_t& v) { return v.get_bounding_sphere(piece, out); });
}

bool model_geom_u::get_piece_aabox(uint32_t piece, aabox_t* out)
{
    return with_view(item, [&](const pmg_view_t& v) { return v.get_piece_aabox(piece, out); });
}

int model_geom_u::find_part(const string& name)
{
    uint64_t token = 0;
    // A name without a token ends here, before the item is locked, so it cannot cause a load.
    if (!string_to_token(&token, name)) return -1;
    return with_view(item, [&](const pmg_view_t& v) { return v.find_part(token); });
}

bool model_geom_u::get_part(uint32_t part, uint32_t* piece_count, uint32_t* first_piece)
{
    return with_view(item, [&](const pmg_view_t& v) { return v.get_part(part, piece_count, first_piece); });
}

bool model_geom_u::get_part_locators(uint32_t part, uint32_t* locator_count, uint32_t* first_locator)
{
    return with_view(item, [&](const pmg_view_t& v) { return v.get_part_locators(part, locator_count, first_locator); });
}

uint64_t model_geom_u::get_part_name(uint32_t part)
{
    return with_view(item, [&](const pmg_view_t& v) { return v.get_part_name(part); });
}

int model_geom_u::find_locator(const string& name)
{
    uint64_t token = 0;
    if (!string_to_token(&token, name)) return -1;
    return with_view(item, [&](const pmg_view_t& v) { return v.find_locator(token); });
}

const char* model_geom_u::get_locator_name(uint32_t locator)
{
    return with_view(item, [&](const pmg_view_t& v) { return v.get_locator_name(locator); });
}

bool model_geom_u::get_locator(uint32_t locator, pmg_locator_placement_t* out)
{
    return with_view(item, [&](const pmg_view_t& v) { return v.get_locator(locator, out); });
}

// Class and view use the same method name, so each entry below needs that name in both. The piece
// index is passed on unchecked; any range handling is the view's.
#define ZX_PIECE_ACCESSOR(type, name) \
    type model_geom_u::name(uint32_t piece) \
    { \
        return with_view(item, [&](const pmg_view_t& v) { return v.name(piece); }); \
    }

ZX_PIECE_ACCESSOR(uint32_t, get_piece_index_count)
ZX_PIECE_ACCESSOR(uint32_t, get_piece_vertex_count)
ZX_PIECE_ACCESSOR(uint32_t, get_piece_influences)
ZX_PIECE_ACCESSOR(uint32_t, get_piece_material)
ZX_PIECE_ACCESSOR(const float*, get_piece_positions)
ZX_PIECE_ACCESSOR(const float*, get_piece_normals)
ZX_PIECE_ACCESSOR(const float*, get_piece_texcoords)
ZX_PIECE_ACCESSOR(const uint32_t*, get_piece_colors)
ZX_PIECE_ACCESSOR(bool, has_piece_stream_d)
ZX_PIECE_ACCESSOR(const uint32_t*, get_piece_stream_d)
ZX_PIECE_ACCESSOR(bool, has_piece_tangents)
ZX_PIECE_ACCESSOR(const float*, get_piece_tangents)
ZX_PIECE_ACCESSOR(const uint16_t*, get_piece_indices)
ZX_PIECE_ACCESSOR(const uint16_t*, get_piece_weight_sets)
ZX_PIECE_ACCESSOR(const uint8_t*, get_piece_bone_indices)
ZX_PIECE_ACCESSOR(const uint8_t*, get_piece_weights)

#undef ZX_PIECE_ACCESSOR

r_buffer_t* model_geom_u::get_buffer(unsigned slot)
{
    if (slot >= MODEL_GEOM_BUFFER_SLOTS || !buffers_[slot]) return nullptr;
    // This reference belongs to the caller, who gives it back through release_buffer on the same
    // slot; releasing the buffer directly would leave the use count too high.
    buffers_[slot]->add_ref();
    ++buffer_uses_[slot];
    return buffers_[slot];
}

void model_geom_u::release_buffer(unsigned slot)
{
    if (slot >= MODEL_GEOM_BUFFER_SLOTS || !buffers_[slot]) return;
    // Kept in a local because the slot may be cleared before the reference is dropped. For a
    // buffer stored once and got twice the count is 2: the first release leaves 1 and the slot
    // filled, the second reaches 0 and empties it.
    r_buffer_t* buffer = buffers_[slot];
    // A buffer stored but never got has count 0; the test keeps the unsigned count from wrapping
    // round.
    if (buffer_uses_[slot] > 0) --buffer_uses_[slot];
    if (buffer_uses_[slot] == 0) buffers_[slot] = nullptr;
    buffer->release();
}

void model_geom_u::set_buffer(unsigned slot, r_buffer_t* buffer)
{
    // Takes no reference and releases none for a buffer already in the slot.
    if (slot < MODEL_GEOM_BUFFER_SLOTS) buffers_[slot] = buffer;
}

unsigned model_geom_u::get_buffer_uses(unsigned slot) const
{
    return slot < MODEL_GEOM_BUFFER_SLOTS ? buffer_uses_[slot] : 0;
}

model_geom_u* model_geom_obtain(const string& path)
{
    c_item_t* item = engine_api_table._mm_obtain_resource(REQUEST_LOADED, path, &model_geom_u::unit_descriptor, 0);
    // The cast is unchecked and relies on the request above naming this class's descriptor.
    return item ? static_cast<model_geom_u*>(item->unit) : nullptr;
}

}  // namespace zelvo
