// Model duplicates: another object's pieces drawn a second time.
//
// `model_duplicate_u` draws the pieces of a source model object again at a placement of its
// own, with protos of its own (built like the source's) bound to a packet array of its own
// with its own model packet, for the parts that are visible in the source.
#pragma once

#include "game/model/model_object.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Class "model_duplicate", not registered. Its attach, set_states and update log
// "[model_duplicate] FIXME: model_duplicate_u support for hookups is not done yet.", its
// clone copies the attributes and logs "[model_duplicate] FIXME: The cloning on
// model_duplicate_u is not done yet.".
class model_duplicate_u : public model_hookup_u {
    ZX_UNIT(model_duplicate_u, model_hookup_u);

    void attach(model_hookup_u* parent, const placement_t& placement, const hookup_map_t* states) override;
    void set_states(const hookup_map_t* states) override;
    void update() override;
    // The source's prepare_render; the model packet takes the node's absolute placement;
    // the own protos of the pieces of every part visible in the source are queued.
    void queue_render() override;
    placement_node_t* get_placement_node() override { return &node_; }

    // Holds source (counted; null: none) and builds one proto per piece of it with the
    // source proto's packets and material, bound to a new packet array with a model packet
    // of its own. What was built before is released first. False when a proto cannot be
    // made (nothing kept then).
    bool set_source(model_object_u* source);

    model_object_u* get_source() const { return source_; }
    matrix_node_t& get_node() { return node_; }
    unsigned get_proto_count() const { return protos_.count; }
    r_proto_t* get_proto(unsigned i) const { return i < protos_.count ? protos_[i] : nullptr; }
    pp_array_t* get_packets() const { return packets_; }
    vek4pp_model_u* get_model_packet() const { return model_packet_.get(); }

private:
    void release_all();

    pp_array_t* packets_ = nullptr;  // owned
    owner_ptr_t<vek4pp_model_u> model_packet_;
    matrix_node_t node_;
    array_dyn_t<r_proto_t*> protos_;
    model_object_u* source_ = nullptr;  // counted
};

}  // namespace zelvo

#pragma GCC visibility pop
