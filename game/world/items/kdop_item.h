// The world item base.
//
// Every object placed in a map's world (roads, prefabs, rows of buildings, models, cities,
// cut planes, movers, areas without weather, mission, quest and service points) derives
// from kdop_item_u. The base gives each item its bounds (a k-DOP over five axes), a flags
// word whose bits its class defines, a "Distance type" byte, a save index, a run-time state
// word, a serial number and a squared proximity distance, and it fixes the operations
// through which the controller, the editor, the segments and traffic talk to any item.
//
// The common part of an item's map record, little-endian and unpadded; offsets from the
// start of the record:
//   0   4   u32      type code: written by the class's save, read by the map loader
//   4   20  5 x f32  bounds minima, axes x, y, z, (x+z)/2, (x-z)/2
//   24  20  5 x f32  bounds maxima, same order
//   44  4   u32      item_flags
//   48  1   u8       lod_class
//   49  ...          the class's own fields
// The base save and load handle bytes 4 to 48 (45 bytes).
//
// Unit class "kdop_item" with an empty attribute table. The unit system can make one
// through its descriptor, but no map type code names it: on its own it gives neutral
// answers and its five traffic operations only report.
#pragma once

#include <cstdint>

#include "game/render/kdop/kdop.h"
#include "zxcore/math/vec.h"
#include "zxcore/units/unit_declare.h"

namespace zelvo {
class file_t;
}

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class node_item_u;
class segment_t;
struct traffic_route_t;

// The map file's item type codes (get_type). 9 and 12 name no class.
enum item_type_t : uint32_t {
    ITEM_TYPE_UNDEF = 0,           // the base and the abstract mission item
    ITEM_TYPE_BUILDINGS = 1,       // a row of buildings
    ITEM_TYPE_ROAD = 2,            // a road
    ITEM_TYPE_PREFAB = 3,          // a prefab
    ITEM_TYPE_MODEL = 4,           // a static model
    ITEM_TYPE_MISSION_POINT = 5,   // a generic mission point
    ITEM_TYPE_SERVICES = 6,        // a service point
    ITEM_TYPE_CUT_PLANE = 7,       // a cut plane
    ITEM_TYPE_MOVER = 8,           // a mover
    ITEM_TYPE_NO_WEATHER = 10,     // an area without weather
    ITEM_TYPE_CITY = 11,           // a city
    ITEM_TYPE_QUEST_POINT = 13,    // a quest point
};

// item_state bits.
inline constexpr int32_t ITEM_STATE_MARKED = 0x1;          // visit mark of the editor's node editing
inline constexpr int32_t ITEM_STATE_ACTIVE = 0x2;          // in the controller's list of active items
inline constexpr int32_t ITEM_STATE_ALWAYS_ACTIVE = 0x4;   // stays active outside the view
inline constexpr int32_t ITEM_STATE_LEAVING = 0x8;         // leaves the active list at the next pass
inline constexpr uint32_t ITEM_STATE_MASKED = 0x80000000u; // a masked template: the word is a copy mask

// The save index of an item or node that the controller has not numbered yet, and the
// index that map records and the index operations give for none.
inline constexpr uint32_t WORLD_INDEX_UNSET = 0xFFFFFF;
inline constexpr uint32_t WORLD_INDEX_NONE = 0xFFFFFFFF;

// A new item's squared proximity distance: 150 m squared.
inline constexpr float ITEM_PROXIMITY_DISTANCE_SQ = 22500.0f;

// The size of the common record part that the base save writes.
inline constexpr unsigned ITEM_COMMON_RECORD_BYTES = 45;

// Made by item_create (item_factory.h) or by cloning, owned by the controller's item
// array, referenced by its nodes' edge links and by its segment, destroyed through the
// unit system's garbage list.
class kdop_item_u : public unit_base_t {
    ZX_UNIT(kdop_item_u, unit_base_t);

    // Empty bounds, flags 0, lod class 0, state 0, the next serial, 150 m squared.
    explicit kdop_item_u(unit_system_t* system);

    // The player reached the item and pressed the action key; false: nothing happens.
    virtual bool on_activate() { return false; }
    // Writes the common record part (above); false when a write failed. A class writes its
    // type code before calling it and its own fields after it.
    virtual bool save(file_t* file);
    // Reads the common record part. Each field is assigned only from a read that
    // succeeded, except that a bound whose read fails becomes 0 and no later bound is
    // read. node_index_base is added to the node indices of a class's own fields. True
    // only when every read succeeded.
    virtual bool load(file_t* file, uint32_t node_index_base);
    // The map type code and the type name: 0 and "Undef" here.
    virtual uint32_t get_type() const { return ITEM_TYPE_UNDEF; }
    virtual const char* get_type_name() const { return "Undef"; }
    // The controller's item tree holding the item: 0 network geometry, 1 point items,
    // 2 cut planes, -1 (here) none.
    virtual int32_t get_tree_index() const { return -1; }
    // The view volume the item is tested against: lod_class - 1, or 0 for lod_class 0.
    virtual uint32_t get_lod_class() const;
    // The item's node slots; none here.
    virtual uint32_t get_node_count() const { return 0; }
    virtual node_item_u* get_node(uint32_t) const { return nullptr; }
    virtual void set_node(uint32_t, node_item_u*) {}
    // Links a new item into its nodes; nothing here.
    virtual void set_nodes(node_item_u*, node_item_u*) {}
    // The item's render geometry; none here.
    virtual segment_t* get_segment() const { return nullptr; }
    // Builds and draws the module's preview segment (models and prefabs).
    virtual void draw_preview() {}
    // Steps the model or prefab list index forward or back; 0 here.
    virtual int32_t cycle_model(bool) { return 0; }
    // Runs the item's properties dialog: 0 cancelled, 1 OK, 2 "Use as defaults", 3 the
    // road's "Edit Signs". 0 here.
    virtual int32_t edit_properties(int32_t) { return 0; }
    // Turns the item (or, for point items, the node's direction) by yaw, pitch and roll
    // deltas in degrees.
    virtual void rotate_by(const vec3_t&, node_item_u*) {}
    // Recomputes what depends on the nodes after an edit.
    virtual void refresh() {}
    // Draws the item's lines in the editor's view.
    virtual void draw_debug() {}
    // The editor selected (true) or deselected the node whose forward edge this is.
    virtual void set_always_active(bool, node_item_u*) {}
    // Makes the segment ready and visible (existing_only: only shows or hides one that
    // exists).
    virtual void build_segments(bool) {}
    // Makes the segment and its collision shapes when missing, and marks it used now.
    virtual void ensure_collision() {}
    // The item's segment was freed: drop everything that hung on it.
    virtual void on_segment_released() {}
    // Draws what the item shows besides its segment.
    virtual void draw_extras() {}
    // Whether the segment is visible; true here.
    virtual bool is_segment_ready() const { return true; }
    // The light factor of the segment's shade map at a point; 1 here.
    virtual float get_segment_factor(const vec3_t&) const { return 1.0f; }
    // Copies the editable fields of an item of the same class.
    virtual void copy_properties(const kdop_item_u*) {}
    // Runs once for every item after the whole map is loaded.
    virtual void after_load() {}

    // How traffic drives a vehicle's route over the item. Items that carry traffic
    // override all five; here each reports "Pure virtual method!" and does nothing.
    virtual void advance_path(traffic_route_t* route, float time_step);
    virtual void begin_path(traffic_route_t* route);
    virtual void get_lane_offsets(traffic_route_t* route);
    virtual void plan_route(traffic_route_t* route);
    virtual void change_lane(traffic_route_t* route, int32_t lane);

    kdop_t bounds;                 // world metres; filled by the class from its geometry or nodes
    uint32_t item_flags = 0;       // bits defined by each class; saved in the record
    uint32_t lod_class : 8;        // the "Distance type"; 0: the class default; saved
    uint32_t save_index : 24;      // written by the controller before a save and while loading
    int32_t item_state = 0;        // ITEM_STATE_* bits; on a masked template, the copy mask
    uint32_t serial;               // from the module's item counter
    float proximity_distance_sq = ITEM_PROXIMITY_DISTANCE_SQ;
};

}  // namespace zelvo

#pragma GCC visibility pop
