// The mover item.
//
// A mover carries a model along a chain of road network nodes at a set speed: forwards and
// from the last node back to the first, or bouncing back at the last node; it may wait at
// the ends, follow straight lines or a smooth curve through its nodes' directions, and turn
// to face its direction of travel. Its model and optional animation come from the world
// data's mover definitions (resource_server_u::movers). It moves and is drawn while the
// controller builds its segment, that is while it is near enough to be in view, on the game
// process's frame time.
//
// The mover has as many segments as it has segment lengths and nodes to join: min(lengths,
// nodes - 1). A mover without a segment stands at node 0 (and does nothing without nodes).
// The motion state is not saved: a loaded mover starts at node 0, forwards, not waiting.
//
// Its map record, after the type code and the common part (kdop_item.h), little-endian:
//   2      u16  mover model: index of its mover definition
//   4      f32  speed, path units per second
//   4      f32  delay at each end, seconds
//   4      u32  number of segment lengths n
//   4 n    f32  the segment lengths
//   4      u32  number of nodes m
//   4 m    i32  node indices; -1 for none (skipped when loading)
//
// Unit class "mover_item" with an empty attribute table.
#pragma once

#include "game/world/items/kdop_item.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/placement.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class model_object_u;

// item_flags bits of a mover, as the editor names them; a new mover has MOVER_DEFAULT_FLAGS.
inline constexpr uint32_t MOVER_CURVED = 0x1;        // "Use curved path"
inline constexpr uint32_t MOVER_ACTIVE_DAY = 0x2;    // "Active during day": kept, not tested
inline constexpr uint32_t MOVER_ACTIVE_NIGHT = 0x4;  // "Active during night": kept, not tested
inline constexpr uint32_t MOVER_BOUNCE = 0x8;        // "Bounce at end": turn back at the last node
inline constexpr uint32_t MOVER_FOLLOW_DIR = 0x10;   // "Follow dir": face the direction of travel
inline constexpr uint32_t MOVER_DEFAULT_FLAGS = MOVER_ACTIVE_DAY | MOVER_ACTIVE_NIGHT;

// Bits of the motion state word.
inline constexpr uint32_t MOVER_SEGMENT_MASK = 0x0FFFFFFF;  // the current segment
inline constexpr uint32_t MOVER_WAITING = 1u << 28;         // waiting at an end
inline constexpr uint32_t MOVER_BACKWARDS = 1u << 29;       // moving towards node 0

// The editor lines (0xAARRGGBB) and the lines a curved segment is drawn with.
inline constexpr uint32_t MOVER_PATH_COLOUR = 0xFFF7777F;
inline constexpr uint32_t MOVER_DIRECTION_COLOUR = 0xFFFFFFFF;
inline constexpr unsigned MOVER_CURVE_LINES = 16;

// The length a new segment gets in the editor, and how far from the last node its node
// goes along x.
inline constexpr float MOVER_NEW_SEGMENT_LENGTH = 10.0f;

// Made by item_create (code 8), owned by the controller's item array. It holds a counted
// reference on each of its nodes and owns its model object; destroy drops them all.
class mover_item_u : public kdop_item_u {
    ZX_UNIT(mover_item_u, kdop_item_u);

    explicit mover_item_u(unit_system_t* system);

    // Type code 8, the common part, the fields above; false when a write failed.
    bool save(file_t* file) override;
    // The common part, then the fields in record order; lengths and nodes are appended,
    // node indices resolved as point_read_node does and negative ones skipped. A count
    // whose entries cannot fit in what is left of the file fails the record before
    // anything is allocated. No field after a failed one is read; true only when every
    // read succeeded and every node resolved.
    bool load(file_t* file, uint32_t node_index_base) override;
    uint32_t get_type() const override { return ITEM_TYPE_MOVER; }
    const char* get_type_name() const override { return "Mover"; }
    int32_t get_tree_index() const override { return 1; }
    uint32_t get_node_count() const override { return nodes.count; }
    // The node at index while it is alive; null past the end.
    node_item_u* get_node(uint32_t index) const override;
    // Grows the node array to index + 1 when needed (the new slots empty) and holds node
    // there.
    void set_node(uint32_t index, node_item_u* node) override;
    // Appends a, given NODE_FLAG_START and the mover as its forward edge, then appends a
    // node as append_node does; b is ignored.
    void set_nodes(node_item_u* a, node_item_u* b) override;
    // With the flag's low byte set: -1 at once. Otherwise the "Mover Properties" dialog
    // under the cursor rule, its result answered; its node buttons change the mover at once.
    int32_t edit_properties(int32_t flag) override;
    // Bounds, node directions, segment lengths and the model object (see the source).
    void refresh() override;
    // The path: straight lines, or per segment a direction line and the curve in
    // MOVER_CURVE_LINES lines.
    void draw_debug() override;
    // The per-frame step on the game process's frame time (step).
    void build_segments(bool existing_only) override;
    // Destroys the model object.
    void on_segment_released() override;
    // Appends the source's segment lengths and copies its item_flags and lod_class.
    void copy_properties(const kdop_item_u* source) override;
    // The placement at node 0; with MOVER_FOLLOW_DIR facing node 1.
    void after_load() override;

    // A new world node at the last node's position + (10, 0, 0) appended to the mover,
    // with a segment length of 10 (at the origin for a mover without nodes).
    void append_node();
    // With 3 nodes or more, removes the last node from the world and the mover and drops
    // the last segment length; nothing with fewer.
    void remove_last_node();

    // The per-frame step over dt seconds: makes the model object or advances its
    // animations and queues it for drawing, then moves the mover along its path and
    // places the model.
    void step(double dt);
    // The segments the motion, the refresh and the drawing use: min(lengths, nodes - 1).
    uint32_t get_path_segment_count() const;
    uint32_t get_path_segment() const { return motion & MOVER_SEGMENT_MASK; }
    model_object_u* get_model_object() const { return model_object_; }

    array_dyn_t<node_item_u*> nodes;  // in path order, one counted reference each; may hold null
    array_dyn_t<float> lengths;       // one per segment, metres
    uint16_t mover_model = 0;         // index into the world data's mover definitions
    float speed = 1.0f;               // path units per second; 0 keeps the mover at node 0
    float delay = 0.0f;               // seconds of waiting at each end
    uint32_t motion = 0;              // MOVER_SEGMENT_MASK, MOVER_WAITING, MOVER_BACKWARDS
    float segment_position = 0.0f;    // 0 to 1 within the segment, or the wait still left
    placement_t placement;            // where the model stands, in world space

private:
    // The path position and travel direction at t on segment i; false when a node of the
    // segment is missing.
    bool path_point(uint32_t segment, float t, vec3_t* point, vec3_t* direction) const;
    // One step of the motion; false when it ends before the mover is placed (waiting).
    bool advance(double dt);
    void place_on_path();
    // Turns the rotation to face direction; a zero direction keeps it.
    void face(const vec3_t& direction);
    void set_node_directions();
    void create_model_object();
    void destroy_model_object();
    void apply_placement();
    node_item_u* node_at(uint32_t index) const;

    model_object_u* model_object_ = nullptr;  // owned
    uint32_t reported_model_ = 0xFFFFFFFF;    // the definition last reported as giving no model
};

}  // namespace zelvo

#pragma GCC visibility pop
