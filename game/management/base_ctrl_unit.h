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
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"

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
class vehicle_storage_u;

// The draw distance per unit of "g_view_dist", in world units, and the least draw distance
// a new controller accepts from the variable.
inline constexpr float WORLD_VIEW_DISTANCE_UNIT = 550.0f;
inline constexpr float WORLD_MIN_VIEW_DISTANCE = 275.0f;
// The query budget of a frame, in milliseconds, unless a controller sets another.
inline constexpr float WORLD_QUERY_BUDGET_MS = 20.0f;
// The two sets of view volumes, four each.
inline constexpr unsigned WORLD_VIEW_VOLUME_SETS = 2;
inline constexpr unsigned WORLD_VIEW_VOLUMES = 4;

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
    // the game process load its hookup units when it has not yet, and sets up the physics:
    // a new server and scene replace those of an earlier start.
    void start() override;
    // Once per frame before the derived controller's own update: the query time restarts
    // and the world segment cache takes its step (one insertion, one batch refresh).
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
    // then the node array and the item array go (units destroyed and released).
    void clear_map();
    // The first node of the node array within 0.1 m of position (squared distance below
    // 0.01), else a new node at position appended to the array; out references it. out
    // stays empty only when no node could be made.
    void find_or_create_node(unit_ref_t<node_item_u>* out, const vec3_t& position);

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
    vec3_t start_position;   // read and written with the map
    // A switch of lamps_lit (below) starts the pass over the segment pool that gives
    // buildings their day or night look.
    bool light_refresh_running = false;  // the pass over the segment pool runs
    uint32_t light_refresh_position = 0; // the next segment of the pass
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
    // The resource server's vegetation models; null without a server.
    vegetation_models_t* vegetation_models() const;

    bool holds_noise_share_ = false;
};

}  // namespace zelvo

#pragma GCC visibility pop
