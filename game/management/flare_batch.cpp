/*
 * Queues flare records, then merges their geometry into one batch and queues its proto. Every
 * accepted record adds its counts to the batch's capacities, which flush uses to size the buffer
 * and then sets back to 0. A record's geometry is referenced from append until clear_packets.
 */
#include "game/management/flare_batch.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "game/model/model_template.h"
#include "zxcore/log/message.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {

namespace {

// p through the affine part of m.
vec3_t transform_point(const mat4_t& m, const vec3_t& p)
{
    // The matrix is read by rows, with the translation in elements 3, 7 and 11; the last row is
    // ignored.
    return vec3_t(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                  m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

// Writes one record's geometry at the batch's current counts.
void write_record(batch_t* batch, const flare_packet_t& record, const batch_geometry_t& geometry, bool is_winding)
{
    // Taken before the counts advance, as it is both the write position and the index offset. The
    // caller must have checked that the record fits.
    const uint32_t first = batch->vertex_count;
    float* position = batch->positions + 3 * size_t(first);
    float* normal = batch->normals + 3 * size_t(first);
    uint32_t* colour = batch->colours + first;
    const float* vertex = geometry.positions;
    for (uint32_t v = 0; v < geometry.vertex_count; ++v, vertex += 3) {
        *position++ = record.scale * vertex[0] + record.position.x;
        *position++ = record.scale * vertex[1] + record.position.y;
        *position++ = record.scale * vertex[2] + record.position.z;
        // Facing the viewer: the sprites lie in camera space.
        *normal++ = 0.0f;
        *normal++ = 0.0f;
        *normal++ = 1.0f;
        *colour++ = record.colour;
    }
    std::memcpy(batch->texcoords + 2 * size_t(first), geometry.texcoords, 2 * sizeof(float) * geometry.vertex_count);
    uint16_t* index = batch->indices + batch->index_count;
    // After 4 earlier vertices, indices 0, 1, 2 become 4, 5, 6. The sum fits 16 bits because flush
    // stops at 65536 vertices.
    for (uint32_t i = 0; i < geometry.index_count; ++i) index[i] = static_cast<uint16_t>(geometry.indices[i] + first);
    if (is_winding)
        for (uint32_t t = 0; t + 3 <= geometry.index_count; t += 3) std::swap(index[t + 1], index[t + 2]);
    batch->vertex_count += geometry.vertex_count;
    batch->index_count += geometry.index_count;
}

}  // namespace

bool flare_batch_t::create(material_u* material, array_t<unit_base_t*>* parameter_packets)
{
    delete batch;
    batch = batch_t::create(material, parameter_packets);
    return batch != nullptr;
}

void flare_batch_t::release()
{
    delete batch;
    batch = nullptr;
    clear_packets();
}

void flare_batch_t::append(const flare_packet_t& record, const batch_geometry_t& geometry)
{
    // This reference keeps the geometry for flush; clear_packets gives it back.
    record.geometry->add_ref();
    packets.append(record);
    batch->vertex_capacity += geometry.vertex_count;
    batch->index_capacity += geometry.index_count;
}

bool flare_batch_t::add_flare(model_template_u* geometry, const placement_t& placement, bool is_directional,
                              const vec3_t& camera, const mat4_t& view)
{
    batch_geometry_t counts;
    if (!batch || !batch_geometry_of(geometry, &counts)) return false;
    const vec3_t d = camera - placement.position;
    const float s = dot(d, d);
    // Written as a negated comparison so that a NaN distance is refused too.
    if (s > FLARE_CUT_DISTANCE_SQUARED || !(s > 0.0f)) return false;
    const vec3_t n = d / std::sqrt(s);
    // Strength is negative while the flare shines, and -1 is full brightness. A directional flare
    // whose forward axis points straight at the camera also gets -1, since -n runs from camera to
    // flare.
    float strength = -1.0f;
    if (is_directional) strength = dot(-n, placement.rotation.get_cartes());
    // The factor is 1 at 300 units and 0 at 400. At 350 units it is (160000 - 122500) / 70000,
    // about 0.536, which gives grey 136 and colour 0xFF888888.
    if (s > FLARE_FADE_DISTANCE_SQUARED) strength *= (FLARE_CUT_DISTANCE_SQUARED - s) * FLARE_FADE_FACTOR;
    if (!(strength < 0.0f)) return false;
    uint32_t grey = static_cast<uint32_t>(strength * -255.0f);
    // A forward axis slightly longer than one unit could push the value past 255 and spill into
    // the next colour channel.
    if (grey > 255) grey = 255;
    flare_packet_t record;
    record.geometry = geometry;
    // n points from the flare to the camera in world space, so the pull is applied before the view
    // transform.
    record.position = transform_point(view, placement.position + n * 0.5f);
    record.colour = 0xFF000000u | grey << 16 | grey << 8 | grey;
    record.scale = 1.0f;
    append(record, counts);
    return true;
}

// Takes the record as it stands: the distance, direction and fade rules of add_flare are not
// applied.
bool flare_batch_t::add_packet(const flare_packet_t& record)
{
    batch_geometry_t counts;
    if (!batch || !batch_geometry_of(record.geometry, &counts)) return false;
    append(record, counts);
    return true;
}

void flare_batch_t::flush(bool is_winding)
{
    if (!batch || batch->vertex_capacity == 0) {
        clear_packets();
        return;
    }
    if (!batch->has_buffer() || batch->buffer_size != batch->get_needed_size()) {
        if (!batch->layout()) {
            // Without this reset the next frame's records would add to the capacities that just
            // failed.
            batch->vertex_capacity = batch->index_capacity = 0;
            clear_packets();
            return;
        }
    }
    batch->vertex_count = batch->index_count = 0;
    for (const flare_packet_t& record : packets) {
        batch_geometry_t geometry;
        // The geometry is read again because the model may have died since it was queued.
        if (!batch_geometry_of(record.geometry, &geometry)) continue;
        const uint64_t vertices = uint64_t(batch->vertex_count) + geometry.vertex_count;
        const uint64_t indices = uint64_t(batch->index_count) + geometry.index_count;
        // The capacity tests guard against geometry that has grown since it was queued. The loop
        // goes on after a refusal, as a smaller record may still fit: with 65534 vertices written,
        // 4 more are refused but 2 are accepted.
        if (vertices > BATCH_MAX_VERTICES || vertices > batch->vertex_capacity || indices > batch->index_capacity) {
            if (!batch->has_warned)
                warning("[flare] More flares were queued than the %u vertices of one batch draw; some are left out.",
                        BATCH_MAX_VERTICES);
            batch->has_warned = true;
            continue;
        }
        write_record(batch, record, geometry, is_winding);
    }
    gfx_queue_proto(batch->proto);
    // Only the capacities are reset; the counts and arrays must stay, because the queued proto's
    // packets read them from the batch.
    batch->vertex_capacity = batch->index_capacity = 0;
    clear_packets();
}

resource_tie_t<material_u> flare_batch_t::get_material() const
{
    return batch ? batch->get_material() : resource_tie_t<material_u>();
}

void flare_batch_t::set_material(material_u* material)
{
    if (batch) batch->set_material(material);
}

void flare_batch_t::clear_packets()
{
    // The references go first, while the records still hold the pointers.
    for (flare_packet_t& record : packets) unit_base_t::release_link(record.geometry);
    packets.clear();
}

}  // namespace zelvo
