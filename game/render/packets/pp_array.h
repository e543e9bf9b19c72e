// Parameter packet arrays.
//
// A drawn object's protos point at its packet array (r_proto_t::parameter_packets); the
// passes of its effect read the packets by slot. `pp_array_t` has the game's seven slots,
// each filled with the global default when the array is made:
//
//   0 camera             pp_global_camera         4 truck light   pp_global_truck_light
//   1 model              pp_global_model          5 paint         pp_global_paint
//   2 fog                pp_global_fog            6 tex. coords   pp_global_texcoordinate
//   3 scene light        pp_global_scene_light
//
// An object that needs packets of its own (its model matrix, a paint, a light that follows
// the sun) replaces those slots and keeps the globals in the others. The arrays hold
// counted references and do not check what class a slot holds (the dry effect's
// projection packets sit in slot 3). Slots are written through set, never through the
// element access, so that the references stay counted.
#pragma once

#include "game/render/packets/eye_space_packets.h"
#include "game/render/packets/scene_light.h"
#include "zxcore/collections/arrays/arrays_fixed.h"
#include "zxcore/collections/owner_ptr.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// An array of at most N counted packet references, held inside the object.
template <unsigned N>
class pp_ref_array_t : public array_fixed_t<unit_base_t*, N> {
public:
    pp_ref_array_t() = default;
    ~pp_ref_array_t() override { release_all(); }
    pp_ref_array_t(const pp_ref_array_t&) = delete;
    pp_ref_array_t& operator=(const pp_ref_array_t&) = delete;

    // Appends a reference to packet (null: an empty slot); false when the array is full.
    bool append_ref(unit_base_t* packet)
    {
        if (this->count >= N) return false;
        if (packet) packet->add_ref();
        this->append(packet);
        return true;
    }
    // Takes a reference on packet (null: empties the slot) and releases the one held. A
    // slot at or past the count is refused with the array's boundary report.
    bool set(unsigned slot, unit_base_t* packet)
    {
        if (slot >= this->count) {
            (void)(*this)[slot];  // the boundary report
            return false;
        }
        if (packet) packet->add_ref();
        unit_base_t* old = this->data[slot];
        this->data[slot] = packet;
        unit_base_t::release_link(old);
        return true;
    }
    // Releases every reference and empties the array.
    void release_all()
    {
        for (unit_base_t* packet : *this) unit_base_t::release_link(packet);
        this->clear();
    }
};

constexpr unsigned PP_SLOT_CAMERA = 0;
constexpr unsigned PP_SLOT_MODEL = 1;
constexpr unsigned PP_SLOT_FOG = 2;
constexpr unsigned PP_SLOT_SCENE_LIGHT = 3;
constexpr unsigned PP_SLOT_TRUCK_LIGHT = 4;
constexpr unsigned PP_SLOT_PAINT = 5;
constexpr unsigned PP_SLOT_TEXCOORDINATE = 6;
constexpr unsigned PP_SLOT_COUNT = 7;

// The seven-slot array. Made and deleted by its owner (an object or the global set).
class pp_array_t : public pp_ref_array_t<PP_SLOT_COUNT> {
public:
    // The seven global defaults in slot order (a slot of a global not made stays empty).
    pp_array_t();

    bool set_scene_light(unit_base_t* packet) { return set(PP_SLOT_SCENE_LIGHT, packet); }
    bool set_truck_light(unit_base_t* packet) { return set(PP_SLOT_TRUCK_LIGHT, packet); }
};

// A new model packet in slot 1, handed to the caller; null, with the array unchanged,
// when it cannot be made.
owner_ptr_t<vek4pp_model_u>::ret_t pp_array_new_model_packet(pp_array_t* array);
// A new scene light in slot 3 whose master is pp_global_scene_light; null as above.
owner_ptr_t<pp_scene_light_u>::ret_t pp_array_new_scene_light(pp_array_t* array);
// A new paint packet in slot 5; null as above.
owner_ptr_t<vek4pp_paint_u>::ret_t pp_array_new_paint_packet(pp_array_t* array);

}  // namespace zelvo

#pragma GCC visibility pop
