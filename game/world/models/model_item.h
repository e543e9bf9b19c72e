// Model items: one static model of the world's model list standing on a node.
//
// A model item (map type 4, "Model") places the model of one entry of the world data's
// model list ("/def/world/model.def"): a tree, a house, a fence. Its node gives the
// position; the item adds a rotation (degrees about x, y and z, in the core's
// matrix_set_rotate order), a scale along each axis, the look of the model and the
// distance class. The model's geometry is baked into a pooled segment of kind 4 and its
// collision into static shapes (model_segment.h); the hook-ups that its locators name are
// cloned and kept by the item.
//
// Map record after the common part (36 bytes): u32 model, u32 look, i32 node save index
// (-1: none), 3 x f32 rotation, 3 x f32 scale. A float that cannot be read is stored as
// 0. A model index outside the list builds nothing (reported once for that index) and
// takes distance class 0.
#pragma once

#include <cstdint>

#include "game/render/packets/unit_ref.h"
#include "game/world/items/kdop_item.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_ctrl_u;
class model_hookup_u;
class node_item_u;
struct model_def_t;

// Made by item_create (code 4) or by the editor, owned by the controller's item array. It
// holds a counted reference on its node and owns its hook-ups.
class model_item_u : public kdop_item_u {
    ZX_UNIT(model_item_u, kdop_item_u);

    ~model_item_u() override;

    bool save(file_t* file) override;
    bool load(file_t* file, uint32_t node_index_base) override;
    uint32_t get_type() const override { return ITEM_TYPE_MODEL; }
    const char* get_type_name() const override { return "Model"; }
    int32_t get_tree_index() const override { return 0; }
    // lod_class - 1 when lod_class is set, else the list entry's class (0 outside the list).
    uint32_t get_lod_class() const override;
    uint32_t get_node_count() const override { return 1; }
    // The node whatever the index; null when it is missing or no longer alive.
    node_item_u* get_node(uint32_t index) const override;
    void set_node(uint32_t index, node_item_u* node) override;
    // The node, its start flag set and its forward edge the item; the second is ignored.
    void set_nodes(node_item_u* node, node_item_u* second) override;
    segment_t* get_segment() const override { return segment; }
    // A new preview segment holds the model built as a preview and is drawn.
    void draw_preview() override;
    // Steps the model index over the list: 1 normally, 2 when stepping forward past the
    // last, 0 when stepping back past the first. An empty list changes nothing and answers 1.
    int32_t cycle_model(bool forward) override;
    // Adds the angles to the rotation as they are (no wrapping); the node is ignored.
    void rotate_by(const vec3_t& angles, node_item_u* node) override;
    // The geometry anew: without a segment into a new preview segment, with one into a new
    // pooled segment that takes the old one's place; the bounds from the new segment.
    void refresh() override;
    // With a segment: hidden while cut away, else shown and moved to the list's head.
    // Without one (and not existing_only, not cut away): a pooled segment is built and
    // shown; a failed build gives it back, and the next call tries again.
    void build_segments(bool existing_only) override;
    // The segment as in build_segments but not shown, then its collision unless built,
    // then a touch.
    void ensure_collision() override;
    void on_segment_released() override { segment = nullptr; }
    // Each hook-up updated, then queued for drawing, in order.
    void draw_extras() override;
    float get_segment_factor(const vec3_t& point) const override;
    // Copies model, look, rotation, scale, item_flags and lod_class from another model
    // item; nothing otherwise.
    void copy_properties(const kdop_item_u* source) override;
    // Runs the "Model Item Properties" dialog under the cursor rule and answers its result;
    // the flag is not used.
    int32_t edit_properties(int32_t flag) override;

    // The world data's list entry of the model, or null when it has none (reported once
    // for the index).
    const model_def_t* get_definition() const;
    // Destroys the hook-ups, the last first.
    void release_hookups();

    uint32_t model = 0;  // index into the world data's model list
    uint32_t look = 0;
    unit_ref_t<node_item_u> node;
    vec3_t rotation = vec3_t(0, 0, 0);  // degrees about x, y, z
    vec3_t scale = vec3_t(1, 1, 1);
    segment_t* segment = nullptr;  // in the controller's pool
    array_dyn_t<model_hookup_u*> hookups;  // owned

private:
    // Takes a pooled segment and builds the model into it (not shown); false, the segment
    // given back, on failure.
    bool build_pooled(base_ctrl_u* world);

    mutable uint32_t reported_model_ = UINT32_MAX;  // the index reported outside the list
};

}  // namespace zelvo

#pragma GCC visibility pop
