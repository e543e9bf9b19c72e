// Projected textures: a decal thrown onto the world geometry by a projector.
//
// The truck's shadow, the pools of its beams and its trailers' shadows are textures that a
// projector throws onto whatever world geometry lies in its volume. `projected_texture_u`
// keeps the world items it falls on (its receivers) and, for each render proto of their
// segments, a projected copy: a new proto that shares the receiver proto's geometry (its
// vertex packet 0 and index packet) and flag word but draws with the decal's material and
// the decal's four packets (camera, model, fog and its own projection packet, whose matrix
// takes world positions to texture coordinates). The active controller's visibility walk
// offers the segments in the projector's volume (base_ctrl_u::query_tree, through the
// segment_receiver_t side); a receiver that is not offered again for more than 2 s is
// dropped with its copies.
//
// Which protos of a segment get copies (segment.h for kinds and slots):
//   road surface (kind 0)   slots 0 to 3; 5 to 8 unless their effect is not ground
//                           (SEGMENT_EFFECT_NOT_GROUND); the extra proto; from slot 12 on
//                           every slot with indices
//   terrain strip (kind 1)  from slot 12 on every slot with indices
//   prefab, model (3, 4)    every set slot whose effect is ground, unless the segment has
//                           SEGMENT_NO_DECALS
//   buildings and others    nothing: the item does not become a receiver
#pragma once

#include <cstdint>

#include "game/management/base_ctrl_unit.h"
#include "game/render/kdop/kdop.h"
#include "game/render/packets/pp_array.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/collections/owner_ptr.h"
#include "zxcore/math/mat_sq.h"
#include "zxcore/strings/mstring.h"
#include "zxcore/units/unit_declare.h"

namespace zelvo {
class r_proto_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class kdop_item_u;
class pp_projection_u;
class segment_t;

// The packet slots of a projected texture's copies.
inline constexpr unsigned PROJECTED_SLOT_CAMERA = 0;      // pp_global_camera
inline constexpr unsigned PROJECTED_SLOT_MODEL = 1;       // pp_global_model
inline constexpr unsigned PROJECTED_SLOT_FOG = 2;         // pp_global_fog
inline constexpr unsigned PROJECTED_SLOT_PROJECTION = 3;  // the decal's own pp_projection_u
inline constexpr unsigned PROJECTED_SLOT_COUNT = 4;

// Seconds after its last offer at which a receiver is dropped (kept at exactly this age).
inline constexpr float PROJECTED_RECEIVER_LIFE = 2.0f;

// Unit class "projected_texture", no attributes. Created by its owner (the truck, a
// trailer) in the default unit system and released by it; destroy drops the copies, the
// receivers and the projection packet. Receivers are counted references, so a receiver
// item lives at least until the decal drops it.
class projected_texture_u : public unit_base_t, public segment_receiver_t {
    ZX_UNIT(projected_texture_u, unit_base_t);

    // The four packets: the global camera, model and fog (an empty slot for a global not
    // made) and a new projection packet in the default unit system; the bounds empty.
    explicit projected_texture_u(unit_system_t* system);
    ~projected_texture_u() override;

    // The path of the decal's material (for example "/material/decal/proj_shadow.mat");
    // copies made afterwards draw with it (get_material of the path; none when empty).
    void set_material(const string& path);
    // Takes the segment's item as a receiver with copies of its protos (see above). An item
    // already a receiver has its age reset and gets no second copies. An item that is not
    // alive (or a segment without one) is kept as a null receiver, dropped by the next
    // update. Nothing for a null segment or one of another kind.
    void add_receiver(segment_t* segment);
    // The visibility walk's offer: add_receiver.
    void offer_segment(segment_t* segment) override { add_receiver(segment); }
    // Every age grows by dt; then, from the highest index down, a receiver older than 2 s,
    // null, no longer alive or whose item has no segment is dropped with its copies (the
    // order of the rest kept).
    void update(float dt);
    // The union of the receivers' bounds (the empty hull without any), stored and returned.
    const kdop_t& update_bounds();
    // Drops the segment's item with its copies when it is a receiver; nothing otherwise.
    void remove_receiver(segment_t* segment);
    // Gives the world-to-texture matrix to the projection packet (gen_matrix = the main
    // camera's matrix_inv followed by it) and queues every copy, in the order of the copies,
    // in the queue of its material's effect.
    void queue_render(const mat4_t& projection);

    unsigned get_receiver_count() const { return receivers_.count; }
    // The receiver at index (below get_receiver_count): its item (null for a null receiver)
    // and its age in seconds.
    kdop_item_u* get_receiver(unsigned index) const { return receivers_[index].item; }
    float get_age(unsigned index) const { return receivers_[index].age; }
    unsigned get_copy_count() const { return copies_.count; }
    // The copy at index (below get_copy_count) and the item it was made for.
    r_proto_t* get_copy(unsigned index) const { return copies_[index].proto; }
    kdop_item_u* get_copy_source(unsigned index) const { return copies_[index].source; }
    pp_projection_u* get_projection() const { return projection_.get(); }
    pp_ref_array_t<PROJECTED_SLOT_COUNT>& get_packets() { return packets_; }
    const string& get_material_path() const { return material_; }
    const kdop_t& get_bounds() const { return bounds_; }

private:
    struct receiver_t {
        kdop_item_u* item;  // counted; null for an item that was not alive
        float age;
    };
    struct copy_t {
        r_proto_t* proto;    // counted
        kdop_item_u* source;  // counted; null for a null receiver's copies
    };

    int find_receiver(const kdop_item_u* item) const;
    // Copies of the segment's protos that its kind asks for, drawn with material.
    void copy_segment(const segment_t& segment, kdop_item_u* source, material_u* material);
    void copy_proto(const r_proto_t* proto, kdop_item_u* source, material_u* material);
    // Drops the receiver at index with its copies.
    void drop_receiver(unsigned index);
    void release_all();

    pp_ref_array_t<PROJECTED_SLOT_COUNT> packets_;
    owner_ptr_t<pp_projection_u> projection_;
    array_dyn_t<copy_t> copies_;
    array_dyn_t<receiver_t> receivers_;
    string_dyn_t material_;
    kdop_t bounds_;
};

}  // namespace zelvo

#pragma GCC visibility pop
