/*
 * Draws a model object's pieces a second time at another placement. set_source builds one proto
 * for each of the source's, with its packets and material but bound to a packet array owned here;
 * queue_render then updates the placement and queues the protos of visible parts. release_all
 * undoes what set_source built, for a change of source, a failed build and destroy alike.
 */
#include "game/model/model_duplicate.h"

#include "game/engine_api.h"
#include "game/render/packets/pp_array.h"
#include "zxcore/log/message.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"

namespace zelvo {

ZX_UNIT_DEFINE_TABLE_(model_duplicate_u, &model_duplicate_u::create_instance)

unit_base_t* model_duplicate_u::create_instance(unit_system_t* system)
{
    return new model_duplicate_u(system);
}

namespace {

void not_a_hookup_yet()
{
    error("[model_duplicate] FIXME: model_duplicate_u support for hookups is not done yet.");
}

}  // namespace

unit_base_t* model_duplicate_u::clone() const
{
    unit_base_t* copy = unit_clone<model_duplicate_u>(this);
    error("[model_duplicate] FIXME: The cloning on model_duplicate_u is not done yet.");
    return copy;
}

// Leaves every field empty or null, so it can also run on a half-built or already emptied
// duplicate.
void model_duplicate_u::release_all()
{
    for (r_proto_t* proto : protos_) {
        // Cleared before the release because packets_ is deleted below, and a proto still
        // referenced elsewhere would keep pointing at it.
        proto->parameter_packets = nullptr;
        proto->release();
    }
    protos_.clear();
    unit_base_t::release_link(source_);
    source_ = nullptr;
    delete packets_;
    packets_ = nullptr;
    model_packet_.reset();
}

void model_duplicate_u::destroy()
{
    release_all();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void model_duplicate_u::attach(model_hookup_u*, const placement_t&, const hookup_map_t*)
{
    not_a_hookup_yet();
}

void model_duplicate_u::set_states(const hookup_map_t*)
{
    not_a_hookup_yet();
}

void model_duplicate_u::update()
{
    not_a_hookup_yet();
}

bool model_duplicate_u::set_source(model_object_u* source)
{
    release_all();
    if (!source) return true;
    source->add_ref();
    source_ = source;
    packets_ = new pp_array_t();
    model_packet_ = pp_array_new_model_packet(packets_);
    const unsigned count = source->get_proto_count();
    if (!protos_.resize(count)) {
        release_all();
        return false;
    }
    // Proto i stands for the source's proto i; queue_render relies on this to address protos by
    // piece number.
    for (unsigned i = 0; i < count; ++i) {
        r_proto_t* from = source->get_proto(i);
        r_proto_t* proto = engine_api_table.gfx_alloc_proto();
        protos_[i] = proto;
        if (!proto) {
            // Cuts off the null entry, since release_all dereferences each one: a failure at i = 2
            // leaves protos 0 and 1 to release.
            protos_.resize(i);
            release_all();
            return false;
        }
        if (from->vpacket[0]) proto->set_vpacket(0, from->vpacket[0]);
        if (from->ipacket) proto->set_ipacket(from->ipacket);
        proto->set_material(from->material);
        proto->parameter_packets = packets_;
    }
    return true;
}

void model_duplicate_u::queue_render()
{
    if (!source_ || !source_->is_alive()) return;
    source_->prepare_render();
    if (model_packet_) model_packet_->set_placement(node_.get_absolute());
    model_geom_u* geom = source_->get_geom();
    const uint32_t parts = source_->get_part_count();
    for (uint32_t part = 0; geom && part < parts; ++part) {
        if (!source_->is_part_visible(part)) continue;
        uint32_t count = 0, first = 0;
        if (!geom->get_part(part, &count, &first)) continue;
        // With first 4 and count 3, protos 4, 5 and 6 are queued; the second bound stops at the
        // protos actually built.
        for (uint32_t piece = first; piece < first + count && piece < protos_.count; ++piece)
            gfx_queue_proto(protos_[piece]);
    }
}

}  // namespace zelvo
