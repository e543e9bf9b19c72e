// The world controller base.
//
// base_ctrl_u is the part of every controller that owns the loaded world: the game, the
// main menu and the editor derive from it. It holds the world items and the road network's
// nodes, the unit directories of vehicle parts and drivers and the unsorted units, the
// vehicle storages, the world resource server, the physics server and scene, the view
// volumes and the per-frame time budget of the world's queries. Its constructor makes it
// the module's current controller (current_controller.h) and its destructor clears that,
// so world items, segments, vehicles and the user interface reach the world through it.
//
// While a controller holds the world it also holds a share of the module's value-noise
// tables (value_noise.h), and it has built the module's scatter point tree
// (scatter_points.h). It draws the vegetation of the visible segments and the frame's
// flares in batches (vegetation_batches.h, flare_batch.h).
//
// Unit class "base_ctrl" with an empty attribute table: nothing of it is written by the
// unit saver. It has a create function but is not registered with the class bank.
#pragma once


#include "game/management/controller_unit.h"
#include "game/management/flare_batch.h"
#include "game/management/vegetation_batches.h"
#include "game/render/packets/unit_ref.h"
#include "game/render/kdop/kdop.h"
#include "game/unit_directory.h"
#include "zxcore/math/mat_sq.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

// Classes of the core and the shared library, visible beyond the module.
namespace zelvo {
class file_t;
class r_proto_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class game_actor_u;
class kdop_item_u;
class material_u;
class model_template_u;
class node_item_u;
class physics_scene_t;
class physics_server_t;
class segment_t;
class segment_cache_u;
class traffic_light_timer_u;
class vehicle_storage_u;
struct item_type_row_t;
struct road_look_t;

// Takes the segments that a decal query offers: the projected textures of decals receive
// their geometry from them.
class segment_receiver_t {
public:
    virtual void offer_segment(segment_t* segment) = 0;

protected:
    ~segment_receiver_t() = default;
};

// What the walks in view know of one node of an item tree, as at the rebuild: the view
// classes below it (bit c set when an item of class c lies under it) and the part of the
// tree's walk order (base_ctrl_u::item_tree_order) below it, count ids from first on. A
// count of ITEM_TREE_NO_SPAN: a hull below the node is empty or not a number, so a walk
// tests the nodes below it one by one.
struct item_tree_node_view_t {
    uint32_t first = 0;
    uint32_t count = 0;
    uint8_t classes = 0;
};
inline constexpr uint32_t ITEM_TREE_NO_SPAN = 0xFFFFFFFFu;

// An item a walk in view gathered: its place in the item array and what held it then.
struct item_walk_entry_t {
    unit_base_t* item;
    uint32_t id;
};

// The clock of the world's time budget, in milliseconds from any fixed start.
typedef double (*world_clock_fn)();
// The core's cycle counter in milliseconds: the default clock.
double world_clock_cycles_ms();

// The draw distance per unit of "g_view_dist", in world units, and the least draw distance
// a new controller accepts from the variable.
inline constexpr float WORLD_VIEW_DISTANCE_UNIT = 550.0f;
inline constexpr float WORLD_MIN_VIEW_DISTANCE = 275.0f;
// The query budget of a frame, in milliseconds, unless a controller sets another.
inline constexpr float WORLD_QUERY_BUDGET_MS = 20.0f;
// The two sets of view volumes, four each.
inline constexpr unsigned WORLD_VIEW_VOLUME_SETS = 2;
inline constexpr unsigned WORLD_VIEW_VOLUMES = 4;
inline constexpr unsigned WORLD_INNER_VOLUMES = 0;  // view_volumes[0]: items enter the view
inline constexpr unsigned WORLD_OUTER_VOLUMES = 1;  // view_volumes[1]: items leave it
// The three item trees, by the tree index each item reports.
inline constexpr unsigned WORLD_ITEM_TREES = 3;
inline constexpr unsigned WORLD_GEOMETRY_TREE = 0;  // roads, prefabs, buildings, models
inline constexpr unsigned WORLD_MARKER_TREE = 1;    // cities, movers, points, no-weather areas
inline constexpr unsigned WORLD_CUT_TREE = 2;       // cut planes
// The map body's version word.
inline constexpr uint32_t MAP_BODY_VERSION = 209;
// The radii of the near view (the mirror) and of the gathering for reflection maps.
inline constexpr float WORLD_NEAR_VIEW_DEPTH = 300.0f;
inline constexpr float WORLD_GATHER_RADIUS = 80.0f;

// The eight view volumes of a camera: inner[c] holds the camera and its frustum to depth
// d(c), outer[c] the camera and the frustum 1.31 times deeper and wider. d(0) is the draw
// distance, d(c) the larger of (c + 1) x 550 and it. inverse_camera takes camera space to
// the world (row vectors); fov is the full horizontal angle in degrees; width and height
// are the window's.
void world_view_volumes(kdop_t inner[WORLD_VIEW_VOLUMES], kdop_t outer[WORLD_VIEW_VOLUMES],
                        const mat4_t& inverse_camera, const vec3_t& camera, float fov, float width, float height,
                        float draw_distance);

// Created by the game process in the default unit system (through the derived class),
// started once, updated each frame, released through the garbage list. Everything it holds
// it owns, unless a field says otherwise.
class base_ctrl_u : public controller_u {
    ZX_UNIT(base_ctrl_u, controller_u);

    // Becomes the current controller. The draw distance is "g_view_dist" x 550; below 275
    // the variable is set to "1" and the draw distance to 550. Query budget 20 ms, every
    // view volume empty; the world segment cache and the refilled cache are made.
    explicit base_ctrl_u(unit_system_t* system);
    // Releases whatever destroy did not, then clears the module's current controller.
    ~base_ctrl_u() override;

    // Sets the world up; every derived controller calls it before its own start. Takes a
    // share of the noise tables (once per controller), builds the scatter point tree, lets
    // the game process load its hookup units when it has not yet, sets up the physics (a
    // new server and scene replace those of an earlier start) and makes the traffic
    // lights' two phase clocks anew: A with four phases of 9 s and 2 s, B with six of 6 s
    // and 2 s.
    void start() override;
    // Once per frame before the derived controller's own update: the traffic lights'
    // clocks step by the game process's last frame time, the world segment cache takes its
    // step (one insertion, one batch refresh), the query time restarts and a light refresh
    // pass moves on by the same frame time.
    void update() override;
    // A segment's geometry is about to go: the world cache removes the segment's item and
    // the refilled cache erases its entries.
    virtual void on_segment_removed(segment_t* segment);

    // False: the base controller runs no mission.
    virtual bool is_on_mission() const { return false; }
    // The player's truck; null in the base controller.
    virtual game_actor_u* get_game_actor() { return nullptr; }
    virtual const game_actor_u* get_game_actor() const { return nullptr; }
    // Finds node in the node array and removes it (destroyed and released; the later nodes
    // move down one place). Nothing when it is not there.
    virtual void remove_node(unit_base_t* node);
    // The save index stored in the item or node; 0xFFFFFFFF for null.
    virtual uint32_t get_item_index(const kdop_item_u* item) const;
    virtual uint32_t get_node_index(const node_item_u* node) const;
    // A road or prefab item came into the world or went; nothing here.
    virtual void on_road_item_added(kdop_item_u*) {}
    virtual void on_road_item_removed(kdop_item_u*) {}
    virtual void on_prefab_item_added(kdop_item_u*) {}
    virtual void on_prefab_item_removed(kdop_item_u*) {}
    // Where the observer stands and looks: the origin, no rotation.
    virtual vec3_t get_observer_position() const { return vec3_t(0, 0, 0); }
    virtual quat_t get_observer_orientation() const { return quat_t::zero; }

    // Fills the unit directories in their order; a folder that is missing is reported by
    // the load and leaves its directory empty. The part and sound units of "/def/vehicle"
    // load ("brakes", "engine", "chasis", "transmission", "wheel", "sound", "accessory", each
    // of its own class), the drivers of "/def/driver" and "/unit/unsorted" (any unit).
    void load_unit_directories();
    // Each replaces the storage of its kind with a new one of its folder: the drivable
    // vehicles of "/vehicle/truck", the trailers of "/vehicle/trailer" and the drivable
    // vehicles of "/vehicle/ai".
    void create_truck_storage();
    void create_trailer_storage();
    void create_ai_storage();
    // Creates the world resource server (which reads the world definitions) in the
    // controller's unit system, replacing and releasing the one held before; then the
    // flare batch with the server's lamp flare material (none while there is none) and
    // the unlit global packet array, replacing the one held before.
    void create_resource_server();
    // Stores the field of view, in degrees, in the game process's view description.
    void set_view(float fov);
    // Draw distance = "g_view_dist" x 550 (no lower limit here).
    void update_view_distance();
    // Empties the world: the current environment lets go of the no-weather item it held,
    // the active markers and the cut planes in view are let go, the pooled segments
    // deleted, the node array and the item array go (units destroyed and released) and
    // the item trees are freed.
    void clear_map();
    // The first node of the node array within 0.1 m of position (squared distance below
    // 0.01), else a new node at position appended to the array; out references it. out
    // stays empty only when no node could be made.
    void find_or_create_node(unit_ref_t<node_item_u>* out, const vec3_t& position);
    // A new node at position appended to the node array, whatever lies there; out empty
    // when none could be made.
    void create_node(unit_ref_t<node_item_u>* out, const vec3_t& position);

    // Reads a map body at the file's position (map_body.h gives the layout) and adds its
    // items and nodes to the world; with an offset everything read is moved by it and the
    // map's start position stays. True when the whole body was read: then the loaded items
    // run their after_load and the item trees are rebuilt. On false the world is as before
    // the call (what the call added is destroyed) and the error is in the log.
    virtual bool load_map(file_t* file, const vec3_t* offset);
    // Numbers the items and nodes in array order and writes the body; every write is
    // attempted. True when all succeeded; the log says which.
    virtual bool save_map(file_t* file);
    // Copies the tree file at path byte for byte to the same path with the extension
    // ".bak"; nothing when the file does not exist or the copy cannot be created.
    void backup_map_file(const char* path);
    // For index 0 the start position and the identity rotation; any other index leaves
    // both outputs as they were.
    void get_start_position(uint32_t index, vec3_t* position, quat_t* orientation) const;

    // A new item of the class bound to code (count 0, alive): from item_types when set,
    // else from the module's factory (item_factory.h); null, reported, for a code without
    // a class.
    kdop_item_u* create_item(uint32_t code) const;

    // Builds the three item trees again over all items (item_trees.cpp).
    void rebuild_item_trees();
    // Frees the three trees; walks and queries then do nothing.
    void free_item_trees();
    // Recomputes both sets of view volumes and camera_position from the camera, the view
    // and the window.
    virtual void update_view_volumes();
    // Whether hull lies outside outer view volume lod_class (classes above 3 use 3).
    virtual bool kdop_outside_view(const kdop_t& hull, uint32_t lod_class) const;
    // The frame's pass over the trees: cut planes in view, markers within the budget,
    // geometry, then the active markers drawn or released.
    void update_visibility();
    // The visibility pass's marker walk alone: the marker items in their inner view volume
    // are built and held active, within the query budget.
    void take_in_markers();
    // Touches (ensure_collision) every geometry item whose hull meets the box of centre ±
    // half; the time goes to the query time.
    void query_box(const vec3_t& centre, const vec3_t& half);
    // Offers the segment of every geometry item whose hull meets hull to receiver.
    void query_tree(const kdop_t& hull, segment_receiver_t* receiver);
    // True when one cut plane in view has every node of the item on its cut side (an item
    // without nodes: as soon as one cut plane is in view).
    virtual bool is_cut_away(const kdop_item_u* item) const;
    // The road look of a live road item (road_lanes.cpp): null for any other item and for
    // a road whose look index lies outside the world data's looks. The lane count and
    // the one-way flag of that look; 0 and false without one.
    const road_look_t* get_road_look(kdop_item_u* item) const;
    int32_t get_road_look_lanes(kdop_item_u* item) const;
    bool is_road_look_one_way(kdop_item_u* item) const;
    // The item's view volume class, classes above 3 counting as 3.
    static uint32_t view_class_of(const kdop_item_u* item);
    // Draws what lies within 300 units of the camera, forced (a secondary view: the
    // mirror); markers and geometry in reach get their segment steps first.
    void draw_near_view();
    // Builds the geometry within 80 units of point and hands its pooled segments to cache;
    // out_proto receives a segment's extra proto when one has it, and list the items.
    void gather_segments_near(const vec3_t& point, segment_cache_u* cache, r_proto_t** out_proto,
                              array_dyn_t<kdop_item_u*>* list);

    // Reserves the segment pool once: from 0 by c -> 2c + 2 until requested fits (1022,
    // 512 and 4000 give 1022, 1022 and 4094). The pool never grows past it.
    void reserve_segment_pool(uint32_t requested);
    // A new segment in the pool, linked at the head of the recently-used list. A full pool
    // deletes its least recently used segment first, unless that one is built: then
    // "Segment pool exhausted !" and null. Null also without a pool or memory.
    segment_t* alloc_segment();
    // Removes the segment from the pool (the others keep their order) and deletes it; a
    // segment not in the pool is left alone.
    void free_segment(segment_t* segment);
    // Puts fresh in old's place in the pool; false when old is not in the pool.
    bool replace_in_pool(segment_t* old, segment_t* fresh);
    // Deletes every pooled segment.
    void clear_segment_pool();
    // One frame of the light refresh pass (dt seconds): every second it moves on past a
    // buildings segment, past other kinds at once, and ends at the end of the pool.
    void step_light_refresh(float dt);

    // A segment that becomes visible adds its vegetation instances (list, count), and takes
    // them out when it is hidden; the storage must stay put in between. The models are the
    // resource server's vegetation models; the batches' protos take the default global
    // packet array.
    void build_segment_batches(vegetation_instance_t* list, uint32_t count);
    void remove_segment_batches(vegetation_instance_t* list, uint32_t count);
    // Sorts the vegetation far to near from camera_position, writes it turned to the
    // camera and queues every vegetation batch.
    void draw_vegetation_batches();
    // Queues a flare of geometry at placement for this frame, faded by its distance to
    // camera_position and placed through the main camera's view matrix (flare_batch.h).
    // False when nothing was queued. Virtual, so that a controller can route the frame's
    // flares elsewhere.
    virtual bool add_flare(model_template_u* geometry, const placement_t& placement, bool is_directional);
    // Queues a record made by the caller; false without a flare batch or live geometry.
    bool add_batch_packet(const flare_packet_t& record);
    // Writes and queues the frame's flares; is_winding reverses their triangles.
    void flush_batch(bool is_winding);
    // The flare batch's material (empty without a batch), and setting it.
    void set_batch_material(material_u* material);
    resource_tie_t<material_u> get_batch_material() const;

    owned_units_t items;  // the world items in map file order; a position is a save index
    owned_units_t nodes;  // the road network's nodes in map file order
    float draw_distance = 0.0f;  // world units, depth of the nearest view volume
    // Both segment caches are made by the constructor (segment_cache_u).
    unit_base_t* main_segment_cache = nullptr;    // the static geometry drawn each frame
    unit_base_t* second_segment_cache = nullptr;  // the geometry gathered for reflection maps
    unit_base_t* resource_server = nullptr;       // owned resource_server_u: the world definitions
    traffic_light_timer_u* timer_a = nullptr;     // owned: the four-phase traffic light clock
    traffic_light_timer_u* timer_b = nullptr;     // owned: the six-phase clock of three-exit junctions
    vec3_t start_position;   // read and written with the map
    // A switch of lamps_lit (below) starts the pass over the segment pool that gives
    // buildings their day or night look.
    bool light_refresh_running = false;  // the pass over the segment pool runs
    uint32_t light_refresh_position = 0; // the next segment of the pass
    float light_refresh_timer = 0.0f;    // seconds since the pass last stopped at a segment
    vec3_t camera_position;  // refreshed with the view volumes each frame
    vehicle_storage_u* truck_storage = nullptr;    // the drivable vehicles of "/vehicle/truck"
    vehicle_storage_u* trailer_storage = nullptr;  // the trailers of "/vehicle/trailer"
    vehicle_storage_u* ai_storage = nullptr;       // the drivable vehicles of "/vehicle/ai"
    // The unit directories: vehicle parts, vehicle sounds, drivers and the unsorted units.
    owned_units_t brakes;
    owned_units_t engines;
    owned_units_t transmissions;
    owned_units_t chassis;
    owned_units_t wheels;
    owned_units_t sounds;
    owned_units_t accessories;
    owned_units_t drivers;
    owned_units_t unsorted;
    unit_base_t* active_camera = nullptr;  // counted reference: the camera the frame renders with
    float query_time = 0.0f;                      // ms spent in the world's queries this frame
    float query_budget = WORLD_QUERY_BUDGET_MS;   // ms; beyond it the queries do only cheap work
    // The street lamps, switched by the environment's light update at the lamp hours; lamp
    // flares watch it through its address, and the glow decals of signs are drawn only while
    // it is set.
    uint8_t lamps_lit = 0;
    physics_server_t* physics_server = nullptr;
    physics_scene_t* physics_scene = nullptr;  // made by physics_server, deleted before it
    kdop_t view_volumes[WORLD_VIEW_VOLUME_SETS][WORLD_VIEW_VOLUMES];
    // The segment pool: every record owned, in allocation order; the capacity is fixed by
    // reserve_segment_pool.
    array_dyn_t<segment_t*> segment_pool;
    uint32_t segment_pool_capacity = 0;
    // The item trees' blocks (kdop.h layout, root at offset 0, leaf ids index items); null
    // while a tree has no items.
    void* item_trees[WORLD_ITEM_TREES] = {};
    // Per tree, one record a node, at the node's offset / 48 (every node takes at least 48
    // bytes): the walks in view test a node only against the view volumes of its classes,
    // and take the ids below a node inside all of them from its part of the walk order
    // without testing the nodes below. The order lists the ids of the leaves that have
    // classes, in the order a walk in view gathers them. Empty while the tree is null.
    array_dyn_t<item_tree_node_view_t> item_tree_views[WORLD_ITEM_TREES];
    array_dyn_t<uint32_t> item_tree_order[WORLD_ITEM_TREES];
    // The room for the items a walk in view gathers before it visits them
    // (item_tree_walk.h): as many as the largest item count walked yet, kept from walk to
    // walk so that a frame allocates nothing.
    array_dyn_t<item_walk_entry_t> view_walk_items;
    // The marker items drawn now, each holding a counted reference, and the cut planes in
    // view this frame (no references).
    array_dyn_t<kdop_item_u*> active_markers;
    array_dyn_t<kdop_item_u*> cut_planes_in_view;
    // The clock the query time is measured with.
    world_clock_fn query_clock = world_clock_cycles_ms;
    // The item classes the map loader makes by type code; null: the module's factory.
    const item_type_row_t* item_types = nullptr;
    unsigned item_type_count = 0;
    vegetation_batches_t vegetation;  // the visible segments' plants by material
    flare_batch_t flares;             // the frame's flares and their batch

private:
    // Releases what the controller holds, in this order: the camera reference, the noise
    // share, the scatter point tree, the second segment cache, the vegetation batches
    // (instances first), the flare batch and its packets, the items, the nodes, the
    // resource server, the main segment cache, the trailer, truck and AI storages, the
    // directories of drivers, brakes, engines, transmissions, chassis, wheels, sounds and
    // accessories, the unsorted units, the physics scene and then its server. Safe to run
    // again.
    void release_world();
    void set_physics_up();
    // The traffic lights' clocks, made anew by start and let go of with the world.
    void make_timers();
    void release_timers();
    // The camera's view volumes to depth draw_depth (see world_view_volumes).
    void camera_volumes(kdop_t inner[WORLD_VIEW_VOLUMES], kdop_t outer[WORLD_VIEW_VOLUMES], float draw_depth) const;
    // Steps 2 and 3 of the geometry pass over the pool: expiry, hiding what left the
    // outer volumes, drawing the visible, deleting the far unbuilt hidden segments.
    void update_pooled_segments();
    // Lets every active marker go (released, flags 2 and 8 cleared).
    void release_active_markers();
    // Destroys what a failed load added: the items from item_base and the nodes from
    // node_base on.
    void drop_loaded(unsigned item_base, unsigned node_base);
    // Fills item_tree_views[kind] and item_tree_order[kind] for the tree of size bytes
    // just built.
    void mark_tree_views(unsigned kind, size_t size);
    // The resource server's vegetation models; null without a server.
    vegetation_models_t* vegetation_models() const;

    bool holds_noise_share_ = false;
};

}  // namespace zelvo

#pragma GCC visibility pop
