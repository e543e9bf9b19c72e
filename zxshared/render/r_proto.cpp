/*
 * Lets a proto share its material and packets by reference count. The setters add the proto's own
 * reference, free gives back what the proto holds, and the last release passes the proto to the
 * host. get_material goes from the stored item to its unit, checking the type on the way.
 */
#include "zxshared/render/r_proto.h"

#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_packet.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

namespace {

// Clears *slot, then drops the reference it held.
void release_packet(r_packet_t** slot)
{
    // The slot is emptied first, so code run by the final release cannot reach the dying packet
    // through it.
    r_packet_t* held = *slot;
    *slot = nullptr;
    if (held) held->release();
}

}  // namespace

void r_proto_t::set_vpacket(unsigned index, r_packet_t* p)
{
    // The index is unsigned, so a -1 passed in arrives as 4294967295 and is refused too.
    if (index > 1 || !p) {
        error("[r_proto] Vertex packet %p refused for slot %u of the proto %p.", static_cast<void*>(p), index,
              static_cast<void*>(this));
        return;
    }
    vpacket[index] = p;
    p->add_ref();
}

void r_proto_t::set_ipacket(r_packet_t* p)
{
    if (!p) {
        error("[r_proto] A null index packet was given to the proto %p.", static_cast<void*>(this));
        return;
    }
    ipacket = p;
    p->add_ref();
}

void r_proto_t::set_material(c_item_t* item)
{
    // Adding before releasing keeps the item alive when the same one is set again and the proto
    // held its only reference.
    if (item) item->add_ref();
    c_item_t* old = material;
    material = item;
    if (old) old->release();
}

void r_proto_t::set_material(material_u* m)
{
    set_material(m ? m->item : nullptr);
}

resource_tie_t<material_u> r_proto_t::get_material() const
{
    if (!material || !material->unit) return resource_tie_t<material_u>();
    // The static_cast below is valid only for a unit derived from material_u; another kind of unit
    // gives the same empty tie as no material.
    if (!unit_system_t::inherits_from(material->unit->get_descriptor(), &material_u::unit_descriptor))
        return resource_tie_t<material_u>();
    return resource_tie_t<material_u>(static_cast<material_u*>(material->unit));
}

void r_proto_t::free()
{
    set_material(nullptr);
    release_packet(&vpacket[0]);
    release_packet(&vpacket[1]);
    release_packet(&ipacket);
}

void r_proto_t::_destroy_self()
{
    if (!host_api::gfx_free_proto) {
        error("[r_proto] The proto %p is not freed: the host has no gfx_free_proto.", static_cast<void*>(this));
        return;
    }
    host_api::gfx_free_proto(this);
}

void r_proto_t::release()
{
    // Zero is caught before the decrement, as the count would otherwise pass zero without
    // _destroy_self being called.
    if (ref_count == 0) {
        error("[r_proto] The proto %p released more often than referenced.", static_cast<void*>(this));
        return;
    }
    if (--ref_count == 0) _destroy_self();
}

}  // namespace zelvo
