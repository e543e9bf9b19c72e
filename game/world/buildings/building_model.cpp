/*
 * Turns a building model record into a measured template. complete_building_model drops what the
 * record held, makes the template, fills the factor block and then measures the lengths.
 * building_model_template runs that on demand, when the template is missing or dead or the block
 * is absent, and building_model_factors hands out pointers into the block. The record owns the
 * template and the block and they are replaced together, so factor pointers taken earlier must not
 * be used after a new completion.
 */
#include "game/world/buildings/building_model.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "game/engine_api.h"
#include "game/management/world_def_records.h"
#include "game/model/model_desc.h"
#include "game/model/model_geom.h"
#include "game/model/model_template.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// Factors this close to 1 are 1; other factors below it are 0.
constexpr float FACTOR_SNAP = 0.001f;
// Lengths below this are taken from the model.
constexpr float LENGTH_UNSET = 0.01f;

// An extent with nothing added has size -2e9 and a flat one has size 0, so callers can tell an
// empty extent by its sign.
struct extent_t {
    float low = 1e9f;
    float high = -1e9f;

    void add(float value)
    {
        if (value < low) low = value;
        if (value > high) high = value;
    }
    float size() const { return high - low; }
};

// The pieces of a part, clipped to the template's pieces.
bool part_range(const model_template_u& model, uint32_t part, uint32_t* first, uint32_t* count)
{
    model_geom_u* geom = model.get_geom();
    if (!geom || !geom->get_part(part, count, first)) return false;
    const uint32_t pieces = model.get_piece_count();
    // Clipping first before count keeps the subtraction from wrapping: with 5 pieces, a part of 3
    // from piece 4 is cut to 1, and one starting at 9 becomes an empty range at 5.
    if (*first > pieces) *first = pieces;
    if (*count > pieces - *first) *count = pieces - *first;
    return true;
}

// One coordinate (0 x, 2 z) over every vertex of the part.
extent_t part_extent(const model_template_u& model, int part, unsigned axis)
{
    extent_t out;
    uint32_t first = 0, count = 0;
    if (part < 0 || !part_range(model, uint32_t(part), &first, &count)) return out;
    for (uint32_t p = first; p < first + count; ++p) {
        const model_piece_data_t& piece = model.get_piece(p);
        for (uint32_t v = 0; piece.positions && v < piece.vertex_count; ++v) out.add(piece.positions[3 * v + axis]);
    }
    return out;
}

float snapped(float f)
{
    if (std::fabs(f - 1.0f) < FACTOR_SNAP) return 1.0f;
    return f < FACTOR_SNAP ? 0.0f : f;
}

// Both fields are cleared before their contents are let go, so the record does not point at a
// released template or a freed block.
void drop_template(building_model_t* record)
{
    unit_base_t* held = record->cache_unit;
    record->cache_unit = nullptr;
    unit_base_t::release_owned(held);
    void* block = record->cache_block;
    record->cache_block = nullptr;
    if (block && engine_api_table.mem_sys_free) engine_api_table.mem_sys_free(block);
}

int find_part(const model_template_u& model, const char* name)
{
    model_geom_u* geom = model.get_geom();
    return geom ? geom->find_part(string(name)) : -1;
}

// The block of piece pointers and factors; null when there is no memory.
void* make_factors(const model_template_u& model, const building_model_t& record)
{
    const uint32_t pieces = model.get_piece_count();
    model_geom_u* geom = model.get_geom();
    const uint32_t parts = geom ? geom->get_part_count() : 0;
    // The part of each piece, and the z extents per part and over the model.
    std::vector<int> part_of(pieces, -1);
    std::vector<extent_t> part_z(parts);
    extent_t model_z;
    size_t vertices = 0;
    for (uint32_t p = 0; p < pieces; ++p) vertices += model.get_piece(p).vertex_count;
    for (uint32_t part = 0; part < parts; ++part) {
        uint32_t first = 0, count = 0;
        if (!part_range(model, part, &first, &count)) continue;
        part_z[part] = part_extent(model, int(part), 2);
        for (uint32_t p = first; p < first + count; ++p) {
            // When parts overlap, the piece stays with the first part that lists it. A piece in no
            // part keeps -1 and is measured against the whole model.
            if (part_of[p] < 0) part_of[p] = int(part);
            const model_piece_data_t& piece = model.get_piece(p);
            for (uint32_t v = 0; piece.positions && v < piece.vertex_count; ++v) model_z.add(piece.positions[3 * v + 2]);
        }
    }
    if (!engine_api_table.mem_sys_alloc) return nullptr;
    // Pieces of 3 and 5 vertices take 2 pointers and 8 floats, 48 bytes with 8-byte pointers. An
    // empty template still asks for 1 byte, since a null block means not completed.
    const size_t bytes = pieces * sizeof(float*) + vertices * sizeof(float);
    void* block = engine_api_table.mem_sys_alloc(bytes ? bytes : 1);
    if (!block) return nullptr;
    std::memset(block, 0, bytes ? bytes : 1);
    auto** table = static_cast<float**>(block);
    float* cursor = reinterpret_cast<float*>(table + pieces);
    // The length is used as it stands before measure_lengths runs. One shorter than the model
    // gives factors above 1: with length 10 and lowest z -5, a vertex at z 7 gets 12 / 10 = 1.2.
    const float span = record.real1 > 0.0f ? record.real1 : model_z.size();
    for (uint32_t p = 0; p < pieces; ++p) {
        const model_piece_data_t& piece = model.get_piece(p);
        table[p] = cursor;
        for (uint32_t v = 0; piece.positions && v < piece.vertex_count; ++v) {
            const float z = piece.positions[3 * v + 2];
            float f = 0.0f;
            if (record.kind6) {
                const extent_t& own = part_of[p] >= 0 ? part_z[size_t(part_of[p])] : model_z;
                if (own.size() > 0.0f) f = (z - own.low) / own.size();
            } else if (span > 0.0f) {
                f = (z - model_z.low) / span;
            }
            cursor[v] = snapped(f);
        }
        // The cursor moves on even past a piece without positions, matching the vertex total
        // counted above; the factors of such a piece stay 0 from the memset.
        cursor += piece.vertex_count;
    }
    return block;
}

void measure_lengths(const model_template_u& model, building_model_t* record)
{
    if (record->kind6) {
        const int start = find_part(model, "start");
        const int centre = find_part(model, "center");
        const int start_coll = find_part(model, "startcol");
        if (start >= 0) record->real1 = part_extent(model, start, 2).size();
        if (centre >= 0) record->centre_length = part_extent(model, centre, 2).size();
        if (start_coll >= 0) record->real2 = part_extent(model, start_coll, 0).size();
        return;
    }
    if (record->real1 < LENGTH_UNSET) {
        extent_t z;
        model_geom_u* geom = model.get_geom();
        for (uint32_t part = 0; geom && part < geom->get_part_count(); ++part) {
            const extent_t own = part_extent(model, int(part), 2);
            // A part without vertices is passed over, or its 1e9 limits would spoil the union.
            // Parts from 0 to 6 and from 4 to 10 give a length of 10.
            if (own.size() >= 0.0f) {
                z.add(own.low);
                z.add(own.high);
            }
        }
        record->real1 = z.size() > 0.0f ? z.size() : 0.0f;
    }
    const int coll = find_part(model, "coll");
    if (record->real2 < LENGTH_UNSET && coll >= 0) record->real2 = part_extent(model, coll, 0).size();
}

}  // namespace

bool complete_building_model(building_model_t* record)
{
    if (!record) return false;
    // Dropped first, so a failure below leaves the record with neither template nor block and the
    // next building_model_template call tries again.
    drop_template(record);
    model_desc_u* desc = record->model.get();
    model_template_u* unit = desc ? desc->create_template(uint32_t(record->variant), 0, true) : nullptr;
    if (!unit) return false;
    unit->add_ref();
    unit->set_owned(true);
    if (!unit->is_alive()) {
        unit_base_t::release_owned(unit);
        return false;
    }
    record->cache_block = make_factors(*unit, *record);
    if (!record->cache_block) {
        error("[world] No memory for the bend factors of a building model.");
        unit_base_t::release_owned(unit);
        return false;
    }
    record->cache_unit = unit;
    measure_lengths(*unit, record);
    return true;
}

model_template_u* building_model_template(building_model_t* record)
{
    if (!record) return nullptr;
    if (!record->cache_unit || !record->cache_unit->is_alive() || !record->cache_block) {
        if (!complete_building_model(record)) return nullptr;
    }
    return static_cast<model_template_u*>(record->cache_unit);
}

const float* building_model_factors(const building_model_t& record, uint32_t piece)
{
    const auto* unit = static_cast<const model_template_u*>(record.cache_unit);
    if (!unit || !record.cache_block || piece >= unit->get_piece_count()) return nullptr;
    return static_cast<float* const*>(record.cache_block)[piece];
}

}  // namespace zelvo
