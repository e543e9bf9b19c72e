// Render protos.
//
// A drawn object reaches the graphics context as a proto (`r_proto_t`): up to two vertex
// packets (a second one overrides the first fibre by fibre), an index packet for indexed
// geometry, the material's memory-manager item, the parameter packets that feed the
// shaders, and flags. The proto holds one reference on each packet and on the material
// item; the parameter packets are its client's.
//
// Protos live in the pool of the host's graphics front end: gfx_alloc_proto gives one with
// one reference for its creator and everything else cleared, holders count references with
// add_ref / release (a render queue holds one while the proto is queued), and the last
// release hands the proto back to the pool (gfx_free_proto, which calls free).
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxcore/collections/arrays/array.h"
#include "zxshared/resource/resource_tie.h"

namespace zelvo {

class c_item_t;
class material_u;
class r_packet_t;
class unit_base_t;

// Proto flags; the others belong to the host.
enum r_proto_flag_t : uint32_t {
    R_PROTO_FIBRE_WARNED = 0x2000,  // the missing-fibre warning was given for this proto
    R_PROTO_QUEUE_ERROR_REPORTED = 0x2000,  // the same bit: a queuing error was logged for it
    R_PROTO_QUEUED = 0x4000,        // in a render queue
};

// A drawable. Made by the host's proto pool, filled by its client through the setters.
class r_proto_t {
public:
    // One reference, everything else cleared.
    r_proto_t() = default;

    // Stores p in vertex packet slot index (0 or 1) with a reference added to it. The slot
    // is expected to be empty (as after allocation or free): a packet already there is not
    // released. A null p or an index above 1 is refused with an error.
    void set_vpacket(unsigned index, r_packet_t* p);
    // The same for the index packet.
    void set_ipacket(r_packet_t* p);
    // Holds item (null: none) as the material: adds a reference to item first, stores it,
    // then releases the old material item (whose last reference gone runs its
    // last-reference operation). Setting the item already held keeps it alive.
    void set_material(c_item_t* item);
    // The same with the item that m is bound to (null, or a material without an item:
    // none).
    void set_material(material_u* m);
    // No material.
    void set_material(std::nullptr_t) { set_material(static_cast<c_item_t*>(nullptr)); }
    // The material unit bound to the material item, with a reference on its item; an empty
    // tie when the proto has no material or its item has no unit bound.
    resource_tie_t<material_u> get_material() const;
    // Releases the material item and both vertex packets and the index packet, and clears
    // them; the parameter packets, the flags and the host's word stay. Nothing for what is
    // already clear, so a second call does nothing.
    void free();
    // The last reference has gone: hands the proto to the host's gfx_free_proto, which frees
    // it and returns it to its pool. Without that host function an error says so.
    void _destroy_self();

    void add_ref() { ++ref_count; }
    // Drops a reference; the last one gone calls _destroy_self. Dropping a reference the
    // proto does not have is reported and changes nothing.
    void release();

    uint32_t ref_count = 1;                              // holders of the proto
    r_packet_t* vpacket[2] = {nullptr, nullptr};         // vertex packets, counted
    r_packet_t* ipacket = nullptr;                       // the index packet, counted; null: not indexed
    c_item_t* material = nullptr;                        // the material's item, counted
    array_t<unit_base_t*>* parameter_packets = nullptr;  // parameter packet units by slot; not counted
    uint32_t flags = 0;                                  // r_proto_flag_t bits and the host's own
    uintptr_t draw_value = 0;                            // the host's, from its immediate drawing

    r_proto_t(const r_proto_t&) = delete;
    r_proto_t& operator=(const r_proto_t&) = delete;
};

}  // namespace zelvo
