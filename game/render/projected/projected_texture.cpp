/*
 * Keeps two lists tied together by item pointer: the receivers with their ages, and the proto
 * copies made for them. An offered segment either refreshes its receiver's age or becomes a new
 * receiver with copies of its protos; update ages the receivers and drops the stale ones together
 * with their copies. The copies share one packet array, so a single projection matrix set in
 * queue_render reaches them all. Both lists hold their own references on the items.
 */
#include "game/render/projected/projected_texture.h"

#include "game/engine_api.h"
#include "game/render/packets/global_packets.h"
#include "game/world/items/kdop_item.h"
#include "game/world/segments/segment.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(projected_texture_u);

projected_texture_u::projected_texture_u(unit_system_t* system) : unit_base_t(system)
{
    // The order of the appends fixes the packet slots: camera 0, model 1, fog 2, projection 3.
    packets_.append_ref(pp_global_camera.get());
    packets_.append_ref(pp_global_model.get());
    packets_.append_ref(pp_global_fog.get());
    unit_system_t* units = unit_system_t::get_default();
    projection_ = units ? static_cast<pp_projection_u*>(pp_projection_u::create_instance(units)) : nullptr;
    if (!projection_) error("[projected] No projection packet for a projected texture; its copies draw unprojected.");
    packets_.append_ref(projection_.get());
}

projected_texture_u::~projected_texture_u()
{
    release_all();
}

void projected_texture_u::destroy()
{
    release_all();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

// Runs from both destroy and the destructor; the lists are cleared, so a second run finds nothing
// to release. The copies go before the packets because their protos point at packets_.
void projected_texture_u::release_all()
{
    for (copy_t& copy : copies_) {
        copy.proto->release();
        unit_base_t::release_link(copy.source);
    }
    copies_.clear();
    for (receiver_t& receiver : receivers_) unit_base_t::release_link(receiver.item);
    receivers_.clear();
    packets_.release_all();
    projection_.reset();
}

void projected_texture_u::set_material(const string& path)
{
    material_ = path;
}

// Compares pointers only, so a null item matches a null receiver. Returns -1 when nothing matches.
int projected_texture_u::find_receiver(const kdop_item_u* item) const
{
    for (unsigned i = 0; i < receivers_.count; ++i)
        if (receivers_[i].item == item) return int(i);
    return -1;
}

void projected_texture_u::add_receiver(segment_t* segment)
{
    if (!segment || !is_alive()) return;
    kdop_item_u* item = segment->item.get();
    const int known = find_receiver(item);
    if (known >= 0) {
        receivers_[unsigned(known)].age = 0.0f;
        return;
    }
    const uint32_t kind = segment->kind;
    if (kind != SEGMENT_ROAD && kind != SEGMENT_TERRAIN && kind != SEGMENT_PREFAB && kind != SEGMENT_MODEL) return;
    // The reference is taken only after the append succeeds, so the failure path has nothing to
    // give back.
    if (!receivers_.append(receiver_t{item, 0.0f})) {
        error("[projected] No memory for a receiver of a projected texture.");
        return;
    }
    if (item) item->add_ref();
    resource_tie_t<material_u> material;
    if (!material_.is_empty()) material = zelvo::get_material(material_);
    copy_segment(*segment, item, material.get());
}

void projected_texture_u::copy_segment(const segment_t& segment, kdop_item_u* source, material_u* material)
{
    // A slot past proto_count reads as null and copy_slot skips it, so the fixed road ranges also
    // work on short segments: with proto_count 2, slots 2 and 3 copy nothing.
    const auto slot_proto = [&segment](uint32_t slot) -> const r_proto_t* {
        return segment.protos && slot < segment.proto_count ? segment.protos[slot] : nullptr;
    };
    const auto copy_slot = [&](uint32_t slot) {
        if (const r_proto_t* proto = slot_proto(slot)) copy_proto(proto, source, material);
    };
    const auto copy_terrain = [&]() {
        for (uint32_t slot = SEGMENT_TERRAIN_FIRST_SLOT; slot < segment.proto_count; ++slot)
            if (segment.index_counts && segment.index_counts[slot] != 0) copy_slot(slot);
    };
    switch (segment.kind) {
    case SEGMENT_ROAD:
        for (uint32_t slot = 0; slot < SEGMENT_ROAD_GROUND_SLOTS; ++slot) copy_slot(slot);
        for (uint32_t slot = SEGMENT_ROAD_CHECKED_FIRST; slot <= SEGMENT_ROAD_CHECKED_LAST; ++slot)
            if (!segment_proto_is_not_ground(slot_proto(slot))) copy_slot(slot);
        if (segment.extra_proto) copy_proto(segment.extra_proto, source, material);
        copy_terrain();
        break;
    case SEGMENT_TERRAIN:
        copy_terrain();
        break;
    case SEGMENT_PREFAB:
    case SEGMENT_MODEL:
        // Leaves without copies, but the item is already in the receiver list, so later offers
        // only reset its age.
        if (segment.flags & SEGMENT_NO_DECALS) break;
        for (uint32_t slot = 0; slot < segment.proto_count; ++slot)
            if (!segment_proto_is_not_ground(slot_proto(slot))) copy_slot(slot);
        break;
    default:
        break;
    }
}

void projected_texture_u::copy_proto(const r_proto_t* proto, kdop_item_u* source, material_u* material)
{
    r_proto_t* copy = engine_api_table.gfx_alloc_proto ? engine_api_table.gfx_alloc_proto() : nullptr;
    if (!copy) {
        error("[projected] No render proto for a projected copy; that part of the receiver gets no decal.");
        return;
    }
    // The list entry comes first: if it fails, only the new proto has to be released, as the
    // source is not yet counted.
    if (!copies_.append(copy_t{copy, source})) {
        error("[projected] No memory for a projected copy.");
        copy->release();
        return;
    }
    if (source) source->add_ref();
    if (proto->vpacket[0]) copy->set_vpacket(0, proto->vpacket[0]);
    if (proto->ipacket) copy->set_ipacket(proto->ipacket);
    // The copy sits in no queue, whatever its source does.
    copy->flags = proto->flags & ~uint32_t(R_PROTO_QUEUED);
    copy->set_material(material);
    // Points at the member itself, so this object has to outlive the use of its copies.
    copy->parameter_packets = &packets_;
}

void projected_texture_u::drop_receiver(unsigned index)
{
    kdop_item_u* item = receivers_[index].item;
    // Goes backwards so that a removal does not shift entries still to be visited: dropping A from
    // copies A, B, A removes index 2, passes 1, removes 0 and leaves B. The receiver's own
    // reference is released last, after the comparisons with item.
    for (unsigned i = copies_.count; i-- > 0;) {
        if (copies_[i].source != item) continue;
        copies_[i].proto->release();
        unit_base_t::release_link(copies_[i].source);
        copies_.remove(i);
    }
    receivers_.remove(index);
    unit_base_t::release_link(item);
}

void projected_texture_u::update(float dt)
{
    // Ages grow before the test, so with dt 0.5 a receiver last offered just before an update
    // stands at 2.0 after four updates and is kept, and is dropped by the fifth at 2.5.
    for (receiver_t& receiver : receivers_) receiver.age += dt;
    for (unsigned i = receivers_.count; i-- > 0;) {
        const receiver_t& receiver = receivers_[i];
        const bool is_kept = receiver.age <= PROJECTED_RECEIVER_LIFE && receiver.item && receiver.item->is_alive() &&
                             receiver.item->get_segment();
        if (!is_kept) drop_receiver(i);
    }
}

// Rebuilt from nothing on each call, so dropped receivers no longer count. The reference is to the
// stored member, which the next call overwrites.
const kdop_t& projected_texture_u::update_bounds()
{
    bounds_.clear();
    for (const receiver_t& receiver : receivers_)
        if (receiver.item) bounds_.extend(receiver.item->bounds);
    return bounds_;
}

void projected_texture_u::remove_receiver(segment_t* segment)
{
    if (!segment) return;
    kdop_item_u* item = segment->item.get_raw();
    // Without this return, a null item would match a null receiver in find_receiver and drop it.
    if (!item) return;
    const int known = find_receiver(item);
    if (known >= 0) drop_receiver(unsigned(known));
}

void projected_texture_u::queue_render(const mat4_t& projection)
{
    // Null when the constructor could not make the packet; the copies are queued all the same.
    if (projection_) projection_->set_projection(projection);
    for (const copy_t& copy : copies_) gfx_queue_proto(copy.proto);
}

}  // namespace zelvo
