// A drawn proto's parameter packets as the world effects read them.
//
// The passes of the world effects read the seven slots of a proto's packet array
// (game/render/packets/pp_array.h) each as one class: the camera, model, fog, scene light,
// truck light, paint and texture-coordinate packets. The array itself checks nothing, so
// every read goes through fx_packets_of: a slot whose packet is missing, dead or of another
// class is not read; the slot's global default (game/render/packets/global_packets.h) is
// read instead and the pass warns once for that slot. The uniforms bound to packet slots
// read the same resolved packets (vek4_effect_pass_u).
#pragma once

#include <cstdint>

#include "game/render/packets/pp_array.h"

namespace zelvo {
class pp_camera_u;
class pp_fog_u;
class r_proto_t;
struct unit_descriptor_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// The packets a pass reads for one draw; a slot without a packet of its class and without a
// global default is null (its values are then taken as zero and identity matrices).
struct fx_packets_t {
    unit_base_t* slots[PP_SLOT_COUNT] = {};  // by slot, each of its slot's class or null

    const pp_camera_u* camera() const;
    const vek4pp_model_u* model() const;
    const pp_fog_u* fog() const;
    const vek4pp_scene_light_u* scene_light() const;
    const vek4pp_truck_light_u* truck_light() const;
    const vek4pp_paint_u* paint() const;
};

// The class slot's packet must derive from.
const unit_descriptor_t& fx_slot_class(unsigned slot);

// The proto's packets, each checked (see above). warned_slots holds one bit a slot that was
// warned about already (the pass keeps it); pass_class names the pass in the warning.
fx_packets_t fx_packets_of(const r_proto_t& proto, uint32_t* warned_slots, const char* pass_class);

}  // namespace zelvo

#pragma GCC visibility pop
