// Prefab items: prefabricated pieces of the road network (junctions, crossings, yards).
//
// A prefab item (map type 3, "Prefab") places one prefab of the world data's prefab list:
// its model, and its descriptor (prefab_desc_view.h) that lists the exits, the traffic
// curves and the traffic light locators in the prefab's local frame. The item binds one
// world node to each exit, the origin exit in node slot 0: slot k holds exit
// (origin + k) mod n, and exit d lives in slot (n - origin + d) mod n. The prefab's frame
// is turned by its Y and Z rotations (about z first, then about the vertical axis) and
// pinned so that the origin exit lies exactly on slot 0's node; turning it turns it about
// that node. Per exit it keeps the terrain settings of the side beyond that exit. Its
// traffic lights (tr_light_item.h) stand at the light locators when its flags ask for them.
//
// Map record after the common part (n the selected prefab's exit count): u32 prefab, u32
// look, n x i32 node save indices, u16 light_types, u16 origin, i16 rotation_y, i16
// rotation_z, then per exit u32 terrain, u16 terrain_material, f32 profile_coef, u16
// vegetation. A record whose prefab is not in the list, or whose descriptor is not a
// well-formed version 14 descriptor of 1 to 6 exits, fails with an error naming it.
#pragma once

#include <cstdint>
#include <memory>

#include "game/render/packets/unit_ref.h"
#include "game/world/items/kdop_item.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_ctrl_u;
class node_item_u;
class prefab_desc_view_t;
class tr_light_item_u;
struct prefab_curve_t;
struct prefab_def_t;

inline constexpr uint32_t PREFAB_SLOTS = 6;

// item_flags bits of prefabs.
inline constexpr uint32_t PREFAB_FLAG_NO_BOUNDARY = 1u << 16;
inline constexpr uint32_t PREFAB_FLAG_HIDDEN_IN_UI_MAP = 1u << 17;
inline constexpr uint32_t PREFAB_FLAG_STATE_BORDER = 1u << 18;
inline constexpr uint32_t PREFAB_FLAG_TRAFFIC_LIGHTS = 1u << 19;
inline constexpr uint32_t PREFAB_FLAG_IN_CITY = 1u << 20;

// The colour of the first traffic curve segment (0xAARRGGBB); each next one is 10 less
// green.
inline constexpr uint32_t PREFAB_CURVE_COLOUR = 0xFF40FF40u;
inline constexpr unsigned PREFAB_CURVE_SEGMENTS = 16;

// Made by item_create (code 3) or by the editor, owned by the controller's item array. It
// holds a counted reference on each node it binds and owns its traffic lights.
class prefab_item_u : public kdop_item_u {
    ZX_UNIT(prefab_item_u, kdop_item_u);

    ~prefab_item_u() override;

    bool save(file_t* file) override;
    bool load(file_t* file, uint32_t node_index_base) override;
    uint32_t get_type() const override { return ITEM_TYPE_PREFAB; }
    const char* get_type_name() const override { return "Prefab"; }
    int32_t get_tree_index() const override { return 0; }
    // The selected prefab's exit count; 0 while it cannot be read.
    uint32_t get_node_count() const override;
    node_item_u* get_node(uint32_t index) const override;
    void set_node(uint32_t index, node_item_u* node) override;
    // Attaches the prefab at the node (below); the second node is ignored.
    void set_nodes(node_item_u* node, node_item_u* second) override;
    segment_t* get_segment() const override { return segment; }
    // A new preview segment holds the prefab built as a preview and is drawn; then the
    // placement is updated and the traffic curves drawn.
    void draw_preview() override;
    // Steps the prefab index over the world's prefab list: 1 normally, 2 when stepping
    // forward past the last, 0 when stepping back past the first. An empty list changes
    // nothing and answers 1.
    int32_t cycle_model(bool forward) override;
    // Adds the angles' y and z (rounded to whole degrees, halves to even) to the rotations,
    // wrapping as 16-bit numbers, and re-places every node about slot 0's node; the node
    // argument is ignored.
    void rotate_by(const vec3_t& angles, node_item_u* node) override;
    // The placement of the prefab from its nodes and rotations, then its geometry anew:
    // without a segment into a new preview segment, with one into a new pooled segment that
    // replaces it (the old one's release tells the controller that the prefab left), the
    // traffic lights remade; the bounds from the new segment.
    void refresh() override;
    // Every traffic curve as 16 debug line segments, lifted by 1 m, green fading.
    void draw_debug() override;
    // With a segment: hidden while cut away, else shown and moved to the list's head.
    // Without one (and not existing_only, not cut away): a pooled segment is built, shown,
    // the lights made and the controller told that the prefab arrived; a failed build
    // gives the segment back. Then the lights update.
    void build_segments(bool existing_only) override;
    // The segment as in build_segments but not shown, then its collision unless built,
    // then a touch; a failed collision build leaves the segment untouched.
    void ensure_collision() override;
    // Tells the controller that the prefab left; the traffic lights drop with the segment.
    void on_segment_released() override;
    // Draws each traffic light while the world has a camera.
    void draw_extras() override;
    bool is_segment_ready() const override;
    float get_segment_factor(const vec3_t& point) const override;
    // Copies prefab, look, the per-exit settings of all six exits, light_types, origin,
    // the rotations, item_flags and lod_class from another prefab; nothing otherwise.
    void copy_properties(const kdop_item_u* source) override;
    // Runs the quick property dialog when quick is not 0, else the full one, under the
    // cursor rule; then, after OK or "Use as defaults", or after the full dialog changed the
    // prefab at once, re-places the prefab (rotate_by zero angles) and refreshes it.
    // Answers the dialog's result.
    int32_t edit_properties(int32_t quick) override;
    // How traffic drives a route record over the descriptor's traffic curves
    // (prefab_path.cpp); the record's lane is the identifier of its curve. A prefab keeps
    // the base's change_lane: records do not change lanes on it.
    // Moves the record along its curve; past the end onto the next curve, or out through
    // the exit onto the road beyond; the route end flag where neither is possible.
    void advance_path(traffic_route_t* route, float time_step) override;
    // Puts the record on its curve in world space; the curve's flags set its indicators.
    void begin_path(traffic_route_t* route) override;
    // Traffic on a prefab's curves has no lane offset.
    void get_lane_offsets(traffic_route_t* route) override;
    // Rebuilds the record's route steps from its curve, and its second list from the
    // siblings of the curve's first next curve.
    void plan_route(traffic_route_t* route) override;

    // A next curve of the curve drawn with v_rand_u: within four trials one without flag
    // bit 2 that leads to an exit whose node takes traffic; after four rejections the
    // candidate reached. PREFAB_NO_CURVE when the curve has no next curves.
    uint32_t choose_next_curve(const prefab_desc_view_t& view, const prefab_curve_t& curve) const;
    // The same trials, taking only curves with flag bit 2; after four rejections
    // choose_next_curve.
    uint32_t choose_preferred_curve(const prefab_desc_view_t& view, const prefab_curve_t& curve) const;
    // The road beyond the exit where the curve ends and the lane it is entered on (the
    // curve's place in the exit's list + 1, negated when the road ends at the exit); false
    // when the curve ends at no exit or the item there is no live road with a segment, or
    // a one-way road entered against its direction.
    bool find_exit(const prefab_desc_view_t& view, uint32_t curve, kdop_item_u** next, int32_t* lane) const;
    // Appends the steps through the curves that follow the curve, walking each branch
    // while the ends of its curves lie within the proximity distance of the record's
    // reference position; a branch never enters a curve it already holds, and at its last
    // curve the road beyond the exit is appended when there is one.
    void collect_route(traffic_route_t* route, uint32_t curve);
    // The identifier of the lane curve of the exit at the node for the road lane
    // (|lane| - 1 of its eight lanes); PREFAB_NO_CURVE when the node is not the prefab's,
    // the exit has no such lane, or the curve is not in the descriptor.
    uint32_t lane_curve_at(const prefab_desc_view_t& view, const node_item_u* node, int32_t lane) const;

    // position and orientation from slot 0's node, the origin exit and the rotations.
    // Nothing is placed while slot 0 is empty or the descriptor cannot be read.
    void update_placement();
    // The world direction of the exit whose slot holds node; (-1, 0, 0) for another node
    // or when the descriptor cannot be read.
    vec3_t get_node_direction(const node_item_u* node) const;
    // Makes the traffic lights at the descriptor's light locators, replacing those made
    // before, when item_flags has PREFAB_FLAG_TRAFFIC_LIGHTS; glow decals fall on the
    // prefab's segment and those of the roads at its nodes.
    void make_traffic_lights();
    // Drops the traffic lights.
    void release_lights();

    // The rotation of the prefab's local frame.
    quat_t get_rotation() const;
    // The world data's definition of the selected prefab, or null.
    const prefab_def_t* get_definition() const;

    uint32_t prefab = 0;  // index into the world data's prefab list
    uint32_t look = 0;
    unit_ref_t<node_item_u> nodes[PREFAB_SLOTS];
    int16_t vegetation[PREFAB_SLOTS] = {-1, -1, -1, -1, -1, -1};  // by exit
    int16_t terrain_material[PREFAB_SLOTS] = {};                   // by exit
    float profile_coef[PREFAB_SLOTS] = {1, 1, 1, 1, 1, 1};         // by exit
    uint32_t terrain[PREFAB_SLOTS] = {};  // by exit: byte 0 quad count, byte 1 terrain profile
    uint16_t light_types = 0;             // exit e's traffic light type in bits 4e to 4e + 3
    int16_t origin = 0;                   // the exit at node slot 0
    int16_t rotation_y = 0;               // whole degrees
    int16_t rotation_z = 0;
    segment_t* segment = nullptr;         // in the controller's pool
    vec3_t position{0, 0, 0};             // the prefab's local origin in the world
    quat_t orientation;
    array_dyn_t<tr_light_item_u*> lights;  // owned
    uint8_t reported_faults = 0;           // prefab_fault_t: the build faults reported once

    // The descriptor of the selected prefab read whole: null while it cannot be, with the
    // reason logged once per prefab index.
    std::unique_ptr<prefab_desc_view_t> open_descriptor() const;

    // The exit held by slot k, and the slot of exit d, for n exits.
    uint32_t exit_of_slot(uint32_t k, uint32_t n) const;
    uint32_t slot_of_exit(uint32_t d, uint32_t n) const;

private:
    // Places every node about slot 0's node with the current rotation.
    void place_nodes(const prefab_desc_view_t& view);
    // Takes a pooled segment and builds the prefab into it (not shown), then the lights
    // and the arrival notice; false, the segment given back, on failure.
    bool build_pooled(base_ctrl_u* world);

    mutable uint32_t reported_prefab_ = UINT32_MAX;  // the prefab whose descriptor was reported
};

}  // namespace zelvo

#pragma GCC visibility pop
