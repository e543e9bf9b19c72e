// The road item: an edge of the road network.
//
// A road runs along the smooth curve from its start node (node 0) to its end node (node
// 1): p0 and p1 the nodes' positions, the handles each node's direction x length / 3. It
// carries the road's look and surface material, per side (the right one first) the
// railing, roadside models, terrain strip, vegetation, sidewalk and edge height, the
// median's terrain material, the number of its chain of roads (road_id), and the signs and
// terrain stamps placed on it in the editor. Its options are bits of item_flags
// (road_flags.h).
//
// The road's map record after the common part of the item base (kdop_item.h), offsets
// from the start of the record; 139 bytes without signs and stamps:
//   0    4   u32  type code 2
//   4    45       common part
//   49   4   u32  road_type
//   53   4   u32  road_shader
//   57   4   i32  save index of node 0; -1 for none
//   61   4   i32  save index of node 1; -1 for none
//   65   28       right side record (road_side.h)
//   93   28       left side record
//   121  2   u16  center_shader
//   123  4   f32  length
//   127  4   u32  road_id
//   131  4   u32  number of signs S, then S sign records
//   then 4   u32  number of stamps P, then P stamp records
//
// Unit class "road_item" with an empty attribute table; made by item_create with code 2.
// A clone has the defaults of a new road. Its destroy deletes the segment through the
// controller's pool, drops the nodes and releases the signs and stamps.
#pragma once

#include <cstdint>

#include "game/render/packets/unit_ref.h"
#include "game/world/items/kdop_item.h"
#include "game/world/roads/road_side.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/math/placement.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_ctrl_u;
class kdop_tree_t;
class resource_server_u;
class segment_t;
class sign_item_u;
class stamp_item_u;
struct road_look_t;
struct roadside_sign_t;

// The road id of a road that belongs to no numbered chain.
inline constexpr uint32_t ROAD_NO_ID = 0xFFFFFFFF;
// The size of a road's record without signs and stamps.
inline constexpr unsigned ROAD_RECORD_BYTES = 139;
// The railing that marks a tunnel: traffic, vehicles and the police ask for it, and a road
// with it on either side gets no automatic or random signs.
inline constexpr uint16_t ROAD_TUNNEL_RAILING = 18;

// The curve of a road: its end points and their handles (smooth_curve).
struct road_curve_t {
    vec3_t start, start_handle, end, end_handle;
};

// Made by item_create (or by the editor's copies), owned by the controller's item array;
// it holds a counted reference on each of its nodes and owns its signs and stamps, and
// while its segment exists the roadside models and automatic signs generated with it.
// Destroyed through the unit system.
//
// Its render geometry is a segment of the controller's pool, built when the road comes
// into view (road_surface_build.h): hidden while the road is cut away, given back when the
// build fails, rebuilt by refresh. After every surface build the road generates its
// roadside models and automatic signs (roadside_signs.h) and builds its signs on the
// ground of this segment and its neighbours'. A road with the terrain flag builds a
// terrain strip segment (road_terrain.h) and generates nothing. Collision
// (road_collision.h) is made when a vehicle comes near.
class road_item_u : public kdop_item_u {
    ZX_UNIT(road_item_u, kdop_item_u);

    // Releases the signs and stamps that destroy has not.
    ~road_item_u() override;

    // Writes the type code, the common part and the road's fields (above); the nodes as
    // the current world's node indices. False when a write failed.
    bool save(file_t* file) override;
    // Reads the common part and the road's fields; length and road_id are taken from the
    // file. A node index of 0 or more names the slot node_index_base + index of the
    // current world's node array: an empty slot, or one holding a node that is no longer
    // alive, gets a new node for the map's node records to fill; a slot past the array's
    // end (or no world) fails the load with an error naming the index. A negative index
    // leaves the node empty. The signs and stamps read replace those held before; a sign
    // or stamp count whose records cannot fit in what is left of the file fails the load
    // before any of them is made. True only when every read succeeded.
    bool load(file_t* file, uint32_t node_index_base) override;
    uint32_t get_type() const override { return ITEM_TYPE_ROAD; }
    const char* get_type_name() const override { return "Road"; }
    int32_t get_tree_index() const override { return 0; }
    uint32_t get_node_count() const override { return 2; }
    // Node 0 or 1 while it is alive, else null.
    node_item_u* get_node(uint32_t index) const override;
    void set_node(uint32_t index, node_item_u* node) override;
    // Stores a and b as node 0 and node 1 and links the road between them
    // (link_edge_nodes), which gives its length. Null nodes are refused with an error.
    void set_nodes(node_item_u* a, node_item_u* b) override;
    // From a masked template (its state word negative): the fields whose copy mask bits
    // are set and the option groups whose bits are all in the template's changed_groups,
    // never a check box. From another road: every field, the whole flags word, the lod
    // class and fresh copies of its signs and stamps. Nothing from null or from an item
    // that is not a road.
    void copy_properties(const kdop_item_u* source) override;
    // Runs the road's property dialog (road_edge_dialog.h) and answers its result.
    int32_t edit_properties(int32_t flag) override;
    segment_t* get_segment() const override { return segment; }
    // With a segment: hides it while the road is cut away, else shows it and moves it to
    // the head of the least-recently-used list. Without one (and not existing_only, not cut
    // away): takes a segment from the pool and builds it; a failed build gives it back;
    // a built one is shown, followed by the roadside generation and the controller's
    // road-added notification. Then every placed sign and roadside model is updated.
    void build_segments(bool existing_only) override;
    // The pool took the segment: the road-removed notification, the placed signs released,
    // the roadside models and automatic signs dropped. Nothing without a segment.
    void on_segment_released() override;
    // Draws the placed signs, the roadside models and the automatic signs while the
    // controller's camera is alive.
    void draw_extras() override;
    // Whether the segment is visible; false without one.
    bool is_segment_ready() const override;
    // The segment's shade factor at the point; 1 without a segment.
    float get_segment_factor(const vec3_t& point) const override;
    // Measures the length again and rebuilds: without a segment into a new preview segment
    // (the module's, replacing the old one), with one into a new pooled segment in its
    // place; the bounds then come from the new geometry.
    void refresh() override;
    // Makes the collision of the segment's kind near a vehicle: without a segment one is
    // taken from the pool and built (not shown; a surface build then generates its roadside
    // and sends the road-added notification); without the built flag the shapes are made;
    // then the segment is touched with the core timer, so that its shapes stay 1.5 s more.
    void ensure_collision() override;

    // How traffic drives a route record over the road (road_path.cpp). The lane's curve
    // runs from node 0 to node 1 for lanes 1 and up, the other way for lanes 0 and below,
    // its tangents the nodes' directions x length / 3; the record rides beside it by its
    // lane offset and above it by its height offset.
    // Moves the record by time_step x speed; past the end it goes on over the next road or
    // into the prefab's lane ahead, and sets its route end flag where there is none.
    void advance_path(traffic_route_t* route, float time_step) override;
    // Puts the record on the lane's curve and takes the traffic light of the prefab ahead.
    void begin_path(traffic_route_t* route) override;
    // The record's sideways and height offsets on this road, tapering from the road before.
    void get_lane_offsets(traffic_route_t* route) override;
    // Plans the route through the prefab ahead.
    void plan_route(traffic_route_t* route) override;
    // Starts a smooth curve from where the record is to the new lane, one second of travel
    // (at least 50 m, at most to the road's end) ahead.
    void change_lane(traffic_route_t* route, int32_t lane) override;

    // The item ahead on the lane (node 1's forward edge for lanes 1 and up, else node 0's
    // backward edge), whatever its type or life, and the node where the lane ends.
    kdop_item_u* next_path_item(int32_t lane) const;
    node_item_u* path_end_node(int32_t lane) const;

    // The curve between the two nodes; false, with the curve zeroed, while a node is
    // missing.
    bool get_curve(road_curve_t* out) const;
    // The point and unit tangent of the curve at parameter 0.5; false, with both zeroed,
    // while a node is missing.
    bool get_curve_middle(vec3_t* point, vec3_t* tangent) const;
    // The placement on the road's right edge (other_side false) or left edge at curve
    // parameter t: the curve's point moved sideways by the look's half width plus its
    // median half width and raised by that side's height_offset, turned to face along the
    // tangent (the left one turned about its up axis to face back). With a road type
    // outside the world data's looks it stays on the curve. False, with the identity
    // placement, while a node is missing.
    bool get_side_placement(placement_t* out, float t, bool other_side) const;
    // The forward edge of node 1 when it is a live road, else null.
    road_item_u* get_next_road() const;
    // Whether either side's railing is the tunnel railing.
    bool has_railing_18() const;
    // The world data's look of road_type, or null when the current world has none of
    // that index.
    const road_look_t* get_look() const;
    // Destroys the road's terrain stamps (the editor's "Reset Stamps").
    void release_stamps();

    uint32_t road_type = 0;    // index of the world data's road looks
    uint32_t road_shader = 0;  // index of the world data's road materials
    unit_ref_t<node_item_u> nodes[2];  // start and end node
    road_side_t sides[2];      // right, then left, looking from node 0 to node 1
    uint16_t center_shader = 0;  // terrain material of the median
    float length = 0.0f;       // metres along the curve; saved
    uint32_t road_id = ROAD_NO_ID;  // the chain of roads this one belongs to
    uint32_t changed_groups = 0;    // the flag groups a template's dialog stored (templates only)
    array_dyn_t<sign_item_u*> signs;    // owned: the signs placed in the editor; saved
    array_dyn_t<stamp_item_u*> stamps;  // owned: the terrain stamps placed on the road; saved
    segment_t* segment = nullptr;       // in the controller's pool, which owns it
    array_dyn_t<sign_item_u*> side_models;  // owned: generated with the segment; not saved
    array_dyn_t<sign_item_u*> auto_signs;   // owned: generated with the segment; not saved
    uint8_t reported_faults = 0;        // road_fault_t: what the builds have reported once

private:
    // Builds the road into the segment by its kind: the terrain strip or the surface.
    bool build_into(segment_t* into, bool no_cache);
    // Takes a segment from the pool and builds it, shown when asked; false without one.
    bool build_pooled(base_ctrl_u* world, bool show);
    // After a surface build: the automatic signs, then the placed signs and roadside models
    // on the ground of this segment and its neighbours'.
    void generate_roadside();
    // Makes, builds and keeps a sign of each description.
    void make_signs(const array_dyn_t<roadside_sign_t>& made, array_dyn_t<sign_item_u*>* into,
                    kdop_tree_t* tree);
    void release_generated();
    bool save_fields(file_t* file);
    bool load_node(file_t* file, uint32_t node_index_base, unit_ref_t<node_item_u>* node);
    void release_signs();
};

// The item as a live road (a road_item_u of type code 2), or null.
road_item_u* as_road(kdop_item_u* item);

// The world data of the module's current world, or null.
const resource_server_u* road_world_data();

}  // namespace zelvo

#pragma GCC visibility pop
