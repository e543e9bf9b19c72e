// Model templates: a descriptor and its geometry with one look and one variant.
//
// `model_template_u` binds a model descriptor and a geometry (model_desc.h, model_geom.h),
// reads where each piece's vertex data and indices lie, and resolves the materials of the
// chosen look. Instances and objects (model_inst.h, model_object.h) build on it. The
// template reads the geometry in place, so while it holds the two resources it keeps both
// items locked (out of the memory manager's LRU) and fixed (the manager's compaction does
// not move them), and drops both with its resources.
#pragma once

#include <cstdint>

#include "game/model/model_desc.h"
#include "game/model/model_hookup.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/geometry/aabox.h"
#include "zxshared/render/material_unit.h"
#include "zxshared/resource/resource_tie.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Where one piece's data lie: into the geometry's block (or an instance's own copies).
// Stream D and tangents are null when the piece has none.
struct model_piece_data_t {
    const float* positions = nullptr;
    const float* normals = nullptr;
    const float* tangents = nullptr;
    const float* stream_b = nullptr;
    const uint32_t* stream_c = nullptr;
    const uint32_t* stream_d = nullptr;
    const uint16_t* indices = nullptr;
    uint32_t vertex_count = 0;
    uint32_t index_count = 0;
    uint32_t material = 0;  // index into the template's materials
};

// Class "model_template", registered. Attributes: model_desc and model_geom (resource
// ties), variant and look (tokens), rigid. Made by the descriptor's create_template, or
// loaded from a unit file (a set model_geom replaces the descriptor's geometry). Its
// hook-up operations log "[model_template] This object can not be really used as a
// hookup." and do nothing.
class model_template_u : public model_hookup_u {
    ZX_UNIT(model_template_u, model_hookup_u);

    void attach(model_hookup_u* parent, const placement_t& placement, const hookup_map_t* states) override;
    void set_states(const hookup_map_t* states) override;
    void update() override;
    void queue_render() override;
    placement_node_t* get_placement_node() override;

    // Holds the descriptor and the geometry (releasing what was held), reads the counts,
    // the piece data and the piece boxes, stores rigid. False for a null descriptor or
    // geometry.
    virtual bool set_model(model_desc_u* desc, model_geom_u* geom, bool is_rigid);
    // The materials of the look in the descriptor's material order: a path not beginning
    // with "/" is joined to directory, a missing material is kept as null. Stores the
    // look's token. False for a look outside the descriptor's looks.
    virtual bool set_look(uint32_t look, const string& directory);
    // Stores the variant's token. False, with an error and nothing changed, for a variant
    // outside the descriptor's variants.
    virtual bool set_variant(uint32_t variant);

    // Takes over the lock on both items that the descriptor's bind_geometry took, and
    // fixes both; locks held before are dropped first.
    void adopt_item_locks(c_item_t* desc_item, c_item_t* geom_item);

    model_desc_u* get_desc() const { return model_desc.get(); }
    model_geom_u* get_geom() const { return model_geom.get(); }
    uint32_t get_piece_count() const { return piece_count_; }
    uint32_t get_part_count() const { return part_count_; }
    const model_piece_data_t& get_piece(uint32_t piece) const { return pieces_[piece]; }
    const aabox_t& get_piece_box(uint32_t piece) const { return piece_boxes_[piece]; }
    unsigned get_material_count() const { return materials_.count; }
    material_u* get_material(unsigned index) const { return materials_[index].get(); }

    // The template's resources for its post-load rebuild; attributes.
    resource_tie_t<model_desc_u> model_desc;
    resource_tie_t<model_geom_u> model_geom;
    uint64_t variant = 0;
    uint64_t look = 0;
    bool rigid = false;

    bool _call_post_load() override;

protected:
    // Rebuilds everything from the attributes, as after loading or cloning: the
    // descriptor takes model_geom as its geometry (or model_geom takes the descriptor's),
    // the geometry is bound, the model set (rigid kept), and the look and the variant
    // found by their tokens (unknown ones logged, index 0). Levels above add their part.
    virtual bool rebuild();
    // The look and the variant index found at the last rebuild.
    uint32_t rebuilt_look_ = 0;
    uint32_t rebuilt_variant_ = 0;

    // Drops the pieces, boxes and materials.
    void release_template();
    // Drops the fixes and locks taken by adopt_item_locks.
    void drop_item_locks();

    array_dyn_t<resource_tie_t<material_u>> materials_;
    array_dyn_t<model_piece_data_t> pieces_;
    array_dyn_t<aabox_t> piece_boxes_;
    uint32_t piece_count_ = 0;
    uint32_t part_count_ = 0;

private:
    c_item_t* locked_desc_ = nullptr;
    c_item_t* locked_geom_ = nullptr;
};

// The material path of (look, material) of the descriptor as the template resolves it:
// the empty path none, a path not beginning with "/" below directory.
resource_tie_t<material_u> model_resolve_material(model_desc_u* desc, uint32_t look, uint32_t material,
                                                  const string& directory);

}  // namespace zelvo

#pragma GCC visibility pop
