// The flare batch: the camera-facing light sprites of one frame, drawn in one batch.
//
// Lamps, signal lights and the sun queue their flares during the frame (add_flare, or
// add_packet with a record made by the caller); flush writes them all into the batch
// (batch.h) and queues its proto once. add_flare fades a flare with its distance to the
// camera: it is cut beyond 400 units, and over the last 100 units (from 300 on) its
// strength falls linearly in squared distance, by the factor FLARE_FADE_FACTOR; a
// directional flare is as strong as it points at the camera. The queued position is in
// camera space, pulled half a unit towards the camera so the sprite is not buried in the
// lamp's own model.
//
// Owned by the world controller (base_ctrl_u::flares); its batch is made with the world's
// resource server (base_ctrl_u::create_resource_server).
#pragma once

#include <cstdint>

#include "game/management/batch.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/mat_sq.h"
#include "zxcore/math/placement.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Squared distances of the flare rules: beyond the cut nothing is queued, beyond the fade
// start the strength fades.
inline constexpr float FLARE_CUT_DISTANCE_SQUARED = 160000.0f;   // 400 units
inline constexpr float FLARE_FADE_DISTANCE_SQUARED = 90000.0f;   // 300 units
inline constexpr float FLARE_FADE_FACTOR = 1.0f / 70000.0f;

// One queued flare. The batch holds a counted reference on the geometry while the record
// is queued.
struct flare_packet_t {
    model_template_u* geometry = nullptr;
    vec3_t position;           // camera space
    uint32_t colour = 0;       // ARGB
    float scale = 1.0f;
};

class flare_batch_t {
public:
    flare_batch_t() = default;
    ~flare_batch_t() { release(); }

    // Replaces (and deletes) the batch with a new one of the material (null: none) and the
    // parameter packets. False when it cannot be made (no batch then).
    bool create(material_u* material, array_t<unit_base_t*>* parameter_packets);
    // Deletes the batch, then empties the packets.
    void release();

    // Queues a flare of geometry at placement, seen from camera through view (the camera's
    // world-to-eye matrix); directional flares use the placement's forward axis. False,
    // with nothing queued, without a batch or geometry, beyond the cut, at the camera's own
    // position (no direction to face), or when the strength is 0 or more (faded out, or a
    // directional flare that points away).
    bool add_flare(model_template_u* geometry, const placement_t& placement, bool is_directional,
                   const vec3_t& camera, const mat4_t& view);
    // Queues a record made by the caller. False without a batch or a live geometry.
    bool add_packet(const flare_packet_t& record);
    // Writes the queued flares into the batch and queues its proto (vertex i of a record at
    // scale x vertex + position, the record's colour, the geometry's texture coordinates;
    // its indices offset by the vertices written before it; with is_winding the second and
    // third index of every triangle exchanged), then the capacities are 0 and the packets
    // empty. With nothing queued only the packets are emptied. Records past what 16-bit
    // indices reach are left out, with one warning.
    void flush(bool is_winding);

    // The batch's material (empty without a batch), and setting it.
    resource_tie_t<material_u> get_material() const;
    void set_material(material_u* material);

    batch_t* batch = nullptr;             // owned
    array_dyn_t<flare_packet_t> packets;  // queued this frame

    flare_batch_t(const flare_batch_t&) = delete;
    flare_batch_t& operator=(const flare_batch_t&) = delete;

private:
    void append(const flare_packet_t& record, const batch_geometry_t& geometry);
    void clear_packets();
};

}  // namespace zelvo

#pragma GCC visibility pop
