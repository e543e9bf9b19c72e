/*
 * Turns a proto's unchecked packet array into one packet per slot that can be read as that slot's
 * class, or null. Each entry is tested for presence, life and class; one that fails is replaced by
 * the slot's global default, which must pass the same test. The typed accessors then cast without
 * checking, so they rely on fx_packets_of having filled the slots. The slot switches and the casts
 * have to agree on the class of each slot.
 */
#include "game/render/effects/fx_packets.h"

#include "game/render/packets/global_packets.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/parameter_packet.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

namespace {

// Used for the warning text only; the order must follow the slot numbers.
const char* const SLOT_NAMES[PP_SLOT_COUNT] = {"camera", "model", "fog", "scene light", "truck light", "paint",
                                               "texture coordinate"};

// May return null or an unsuitable packet, so the caller tests the result. Any slot number not
// listed gets the texture-coordinate default.
unit_base_t* global_default(unsigned slot)
{
    switch (slot) {
    case PP_SLOT_CAMERA: return pp_global_camera.get();
    case PP_SLOT_MODEL: return pp_global_model.get();
    case PP_SLOT_FOG: return pp_global_fog.get();
    case PP_SLOT_SCENE_LIGHT: return pp_global_scene_light.get();
    case PP_SLOT_TRUCK_LIGHT: return pp_global_truck_light.get();
    case PP_SLOT_PAINT: return pp_global_paint.get();
    default: return pp_global_texcoordinate.get();
    }
}

// The order matters: the descriptor is asked for only once the packet is known to be present and
// alive.
bool is_readable(const unit_base_t* packet, unsigned slot)
{
    return packet && packet->is_alive() &&
           unit_system_t::inherits_from(packet->get_descriptor(), &fx_slot_class(slot));
}

}  // namespace

// This class decides what is_readable accepts, and the accessors cast to the same one. Changing a
// class here means changing the accessor and global_default too, or a cast would reach a wrong
// type.
const unit_descriptor_t& fx_slot_class(unsigned slot)
{
    switch (slot) {
    case PP_SLOT_CAMERA: return pp_camera_u::unit_descriptor;
    case PP_SLOT_MODEL: return vek4pp_model_u::unit_descriptor;
    case PP_SLOT_FOG: return pp_fog_u::unit_descriptor;
    case PP_SLOT_SCENE_LIGHT: return vek4pp_scene_light_u::unit_descriptor;
    case PP_SLOT_TRUCK_LIGHT: return vek4pp_truck_light_u::unit_descriptor;
    case PP_SLOT_PAINT: return vek4pp_paint_u::unit_descriptor;
    default: return vek4pp_texcoordinate_u::unit_descriptor;
    }
}

fx_packets_t fx_packets_of(const r_proto_t& proto, uint32_t* warned_slots, const char* pass_class)
{
    fx_packets_t packets;
    const array_t<unit_base_t*>* array = proto.parameter_packets;
    for (unsigned slot = 0; slot < PP_SLOT_COUNT; ++slot) {
        // No array, or one too short for this slot, is treated like an empty entry and leads to
        // the default.
        unit_base_t* packet = array && slot < array->get_count() ? array->get_data()[slot] : nullptr;
        if (!is_readable(packet, slot)) {
            // One bit per slot, so slot 4 uses 1 << 4 = 16. The bit silences only the message; the
            // replacement below happens on every call.
            if (!(*warned_slots & (1u << slot))) {
                const char* material = proto.material ? proto.material->get_name() : "";
                warning("[r_effect] A pass of class '%s' finds no %s packet in slot %u (material '%s'); the global "
                        "one is read instead.",
                        pass_class, SLOT_NAMES[slot], slot, material);
                *warned_slots |= 1u << slot;
            }
            packet = global_default(slot);
            // A default that fails the test becomes null, which the compute steps handle with
            // zeros or identity matrices.
            if (!is_readable(packet, slot)) packet = nullptr;
        }
        packets.slots[slot] = packet;
    }
    return packets;
}

// A null slot stays null through the cast, so callers must test the result.
const pp_camera_u* fx_packets_t::camera() const
{
    return static_cast<const pp_camera_u*>(slots[PP_SLOT_CAMERA]);
}

const vek4pp_model_u* fx_packets_t::model() const
{
    return static_cast<const vek4pp_model_u*>(slots[PP_SLOT_MODEL]);
}

const pp_fog_u* fx_packets_t::fog() const
{
    return static_cast<const pp_fog_u*>(slots[PP_SLOT_FOG]);
}

const vek4pp_scene_light_u* fx_packets_t::scene_light() const
{
    return static_cast<const vek4pp_scene_light_u*>(slots[PP_SLOT_SCENE_LIGHT]);
}

const vek4pp_truck_light_u* fx_packets_t::truck_light() const
{
    return static_cast<const vek4pp_truck_light_u*>(slots[PP_SLOT_TRUCK_LIGHT]);
}

const vek4pp_paint_u* fx_packets_t::paint() const
{
    return static_cast<const vek4pp_paint_u*>(slots[PP_SLOT_PAINT]);
}

}  // namespace zelvo
