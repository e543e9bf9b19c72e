// Model objects: placed, drawn model instances with their hook-ups.
//
// `model_object_u` adds to an instance (model_inst.h) a placement node, one render proto
// per piece with the look's material, the parameter packet array its protos draw with
// (bound by the class of each material's effect), the hook-ups hung on its locators and
// the visibility of its parts saved in unit files. Vehicles, trailers, traffic, world items
// and screens create objects through the descriptor (model_desc.h), place them and queue
// them for rendering once a frame.
#pragma once

#include <cstdint>

#include "game/model/model_inst.h"
#include "game/render/packets/packet_classes.h"
#include "zxcore/collections/owner_ptr.h"
#include "zxcore/geometry/matrix_node.h"

namespace zelvo {
class r_proto_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class pp_array_t;

// Class "model_object", registered. Attributes (besides the template's): visible_parts and
// invisible_parts, the part names filled only while saving and read back after loading.
class model_object_u : public model_inst_u {
    ZX_UNIT(model_object_u, model_inst_u);

    // As a hook-up: the parent's placement node becomes the node's parent and placement its
    // relative placement (states are not used).
    void attach(model_hookup_u* parent, const placement_t& placement, const hookup_map_t* states) override;
    // Logs "[model_object] FIXME: model_object_u as hookup is not supported yet.".
    void set_states(const hookup_map_t* states) override;
    // Updates every hook-up.
    void update() override;
    // prepare_render; the model packet takes the node's absolute placement; the protos of
    // the pieces of every visible part are queued in piece order; then the hook-ups of
    // visible parts.
    void queue_render() override;
    placement_node_t* get_placement_node() override { return &node_; }

    // The instance's set_model, then new protos (the ones before released).
    bool set_model(model_desc_u* desc, model_geom_u* geom, bool is_rigid) override;
    // The template's set_look, then every proto takes its piece's material.
    bool set_look(uint32_t look, const string& directory) override;

    // Whether the geometry's whole-model sphere, placed by the node's absolute matrix,
    // meets the current view.
    bool is_visible();
    // Takes ownership of packets (deleting the array held) and of model_packet (destroying
    // the one held); the model packet goes into slot 1 of the array; then binds the array to
    // every proto for every effect class.
    void set_parameter_packets(pp_array_t* packets, owner_ptr_t<vek4pp_model_u>::ret_t model_packet);
    // Binds the protos through the map: each proto whose material has a live effect takes
    // the value of the effect's class, else of its parent class, and so on, last of the
    // null class. Nothing found: "[model] Client failed to provide the parameter packet
    // array for use with effect class '%s'." and the proto keeps its packets. Protos
    // without a material, or whose material cannot be loaded or has no live effect, are
    // skipped.
    void bind_packets(const hookup_map_t& packets);
    // Hangs a clone of the live unit named like each locator at the locator's placement,
    // attached with states; then gives each hook-up the part whose locator range holds its
    // locator (a hook-up in no part's range is shown whenever its object is). Hook-ups
    // made before are destroyed first.
    void create_hookups(const hookup_map_t* states);
    // set_states on every hook-up.
    void set_hookup_states(const hookup_map_t* states);
    // queue_render of every hook-up of a visible part, and when cls is not null, whose
    // class derives from cls.
    void queue_render_hookups(const unit_descriptor_t* cls);
    // The first bone with the name's token; -1 when none or the name has no token.
    int find_bone(const string& name);
    // The material the piece uses, counted; empty outside the pieces.
    resource_tie_t<material_u> get_piece_material(uint32_t piece) const;
    // The material the piece would use in another look.
    resource_tie_t<material_u> get_piece_material_for_look(uint32_t piece, uint32_t look);

    matrix_node_t& get_node() { return node_; }
    unsigned get_proto_count() const { return protos_.count; }
    r_proto_t* get_proto(unsigned piece) const { return piece < protos_.count ? protos_[piece] : nullptr; }
    pp_array_t* get_packets() const { return packets_; }
    vek4pp_model_u* get_model_packet() const { return model_packet_.get(); }
    unsigned get_hookup_count() const { return hookups_.count; }
    model_hookup_u* get_hookup(unsigned i) const { return i < hookups_.count ? hookups_[i] : nullptr; }
    // The hook-up's part; MODEL_NO_PART when its locator lies in no part.
    uint32_t get_hookup_part(unsigned i) const { return i < hookup_parts_.count ? hookup_parts_[i] : 0; }

    // Fills visible_parts and invisible_parts with the part names, in part order.
    bool _call_pre_save() override;
    // After the rebuild of the levels below: shows the parts of visible_parts and hides
    // those of invisible_parts ("[model] Unknown part name: %s in model %s." for a name the
    // model lacks, skipped), then empties both.
    bool _call_post_load() override;

    array_dyn_t<uint64_t> visible_parts;
    array_dyn_t<uint64_t> invisible_parts;

    static constexpr uint32_t MODEL_NO_PART = 0xFFFFFFFF;

protected:
    bool rebuild() override;

private:
    // One proto per piece with its packets and material; the protos before are released.
    bool build_protos();
    void release_protos();
    void release_hookups();
    // Sets each proto's material to its piece's template material.
    void apply_materials();
    // The map of the null class to the packet array, and the binding through it.
    void bind_own_packets();

    matrix_node_t node_;
    array_dyn_t<r_proto_t*> protos_;
    array_dyn_t<model_hookup_u*> hookups_;  // owned
    array_dyn_t<uint32_t> hookup_parts_;
    pp_array_t* packets_ = nullptr;  // owned
    owner_ptr_t<vek4pp_model_u> model_packet_;
};

// A new packet array with a model packet of its own in slot 1, bound to the object with
// set_parameter_packets (without a model packet when none could be made).
void create_model_packet_array(model_object_u* object);

}  // namespace zelvo

#pragma GCC visibility pop
