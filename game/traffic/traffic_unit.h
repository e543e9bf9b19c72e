// The AI traffic of a game in progress.
//
// `traffic_u` (unit class "traffic", no attributes, never saved) keeps a fixed pool of 50
// vehicle records with a free stack, an active list in order of spawning and the listed
// vehicles (wrecks and lane changers, whom everybody treats as obstacles). The game
// controller owns the one traffic of a game, registers every road and prefab item that
// carries traffic with it, and updates it once a frame: the traffic runs whole AI steps of
// 1/30 s and interpolates its records between them.
//
// Every active vehicle is in exactly one queue: one lane of one road (the chain of road
// items sharing a road id) or one curve of one prefab. The items move the records along
// their curves and hand them from queue to queue through route_traffic_t; driving
// (traffic_drive.cpp) sets speeds, lanes and lights; the queues live in traffic_queue.cpp.
//
// At its start it loads the models, the colour table and the records' slots
// (traffic_models.cpp, traffic_model.h). Each AI step may spawn one vehicle in a ring
// around the camera and removes those gone too far (traffic_spawn.cpp); the first contact
// of a vehicle's body makes it a wreck (traffic_wreck.cpp). What the traffic needs of the
// game comes through its host (traffic_host.h). Every AI step measures the group of trucks
// around the player's truck (traffic_group.cpp); each vehicle gets its models 2 s after it
// appears and is drawn by detail level with its shadow and light decals, lit into and out of
// tunnels and heard near the camera (traffic_render.cpp, traffic_decals.h).
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "game/management/police/police_links.h"
#include "game/management/reflection_links.h"
#include "game/physics/physics_types.h"
#include "game/traffic/traffic_host.h"
#include "game/traffic/fuzzy_speed.h"
#include "game/traffic/traffic_decals.h"
#include "game/traffic/traffic_model.h"
#include "game/traffic/traffic_vehicle.h"
#include "zxcore/units/unit.h"
#include "zxcore/units/unit_declare.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class prefab_item_u;
class road_item_u;

// The group of trucks: the lane tolerance on roads, the squared distances of full and of no
// closeness, and the longest squared link of a chain.
inline constexpr float TRAFFIC_GROUP_LANE_TOLERANCE = 0.7f;
inline constexpr float TRAFFIC_GROUP_FULL_SQ = 900.0f;
inline constexpr float TRAFFIC_GROUP_NONE_SQ = 3600.0f;
inline constexpr float TRAFFIC_GROUP_LINK_SQ = 14400.0f;
// Drawing: the driver's model and wave, and the squared distance within which he waves.
inline constexpr char TRAFFIC_DRIVER_MODEL[] = "/vehicle/driver/man1.pmd";
inline constexpr char TRAFFIC_DRIVER_WAVE[] = "/vehicle/driver/wave.pma";
inline constexpr float TRAFFIC_WAVE_DISTANCE_SQ = 1600.0f;
// The decals: the shadow's share of the body's size and its lift; a tipped body (|up.y|
// below the limit) casts none; the light pool's distance ahead, half length, half width and
// lift, and how far a wreck may lift before its light goes.
inline constexpr float TRAFFIC_SHADOW_SCALE = 0.65f;
inline constexpr float TRAFFIC_SHADOW_LIFT = 0.05f;
inline constexpr float TRAFFIC_SHADOW_MIN_UP = 0.7f;
inline constexpr float TRAFFIC_LIGHT_AHEAD_SCALE = 0.6f;
inline constexpr float TRAFFIC_LIGHT_AHEAD = 10.0f;
inline constexpr float TRAFFIC_LIGHT_HALF_LENGTH = 10.0f;
inline constexpr float TRAFFIC_LIGHT_HALF_WIDTH = 4.0f;
inline constexpr float TRAFFIC_LIGHT_LIFT = 0.15f;
inline constexpr float TRAFFIC_LIGHT_WRECK_LIFT = 0.2f;

// The AI step: 30 a second.
inline constexpr float TRAFFIC_AI_STEP = 1.0f / 30.0f;
// Lanes -4..4 of a road have queues; index = lane + TRAFFIC_LANE_BASE.
inline constexpr int32_t TRAFFIC_MAX_LANE = 4;
inline constexpr int32_t TRAFFIC_LANE_BASE = 4;
inline constexpr unsigned TRAFFIC_LANES = 9;
// Flag word bit of road and prefab items that carry no traffic.
inline constexpr uint32_t TRAFFIC_ITEM_NO_TRAFFIC = 1u << 22;
// The one-shot horn of play_horn_at: positional, the vehicle sounds' tag.
inline constexpr const char* TRAFFIC_HORN_SOUND = "/sound/ai/aihorn0.ogg";
inline constexpr unsigned TRAFFIC_HORN_FLAGS = 1;
inline constexpr int TRAFFIC_HORN_TAG = 10;
// Seconds from the player's horn to the drivers' reply.
inline constexpr float TRAFFIC_HORN_REPLY_DELAY = 1.75f;

// Spawning: the ring of squared camera distances to an item's node that receives vehicles,
// the densest road that still does (vehicles per metre of lane), and the squared distance
// within which a new vehicle is taken away again.
inline constexpr float TRAFFIC_SPAWN_NEAR_SQ = 78400.0f;   // 280 m
inline constexpr float TRAFFIC_SPAWN_FAR_SQ = 490000.0f;   // 700 m
inline constexpr float TRAFFIC_SPAWN_MAX_DENSITY = 0.01f;
inline constexpr float TRAFFIC_TOO_CLOSE_SQ = 160000.0f;   // 400 m
// An occupied item takes another vehicle only when at least this long (metres).
inline constexpr float TRAFFIC_OCCUPIED_ITEM_LENGTH = 3600.0f;
// Removal: a vehicle beyond 750 m, a wreck beyond 200 m.
inline constexpr float TRAFFIC_FAR_SQ = 562500.0f;
inline constexpr float TRAFFIC_WRECK_FAR_SQ = 40000.0f;
// Detail levels 0..3 by squared camera distance: beyond 350, 150 and 50 m.
inline constexpr float TRAFFIC_DETAIL_SQ[3] = {122500.0f, 22500.0f, 2500.0f};
// A spawned truck pulls a trailer when a random number is above this.
inline constexpr float TRAFFIC_NO_TRAILER_CHANCE = 0.2f;
inline constexpr float TRAFFIC_BODY_MASS = 400.0f;
// The length measure: (first shape's size z × 2.25)², × 1.44 with a trailer.
inline constexpr float TRAFFIC_LENGTH_FACTOR = 2.25f;
inline constexpr float TRAFFIC_TRAILER_LENGTH_FACTOR = 1.44f;
// Where a new trailer stands in its truck's frame.
inline constexpr float TRAFFIC_TRAILER_OFFSET[3] = {0.0f, 1.0f, 10.0f};
// The distance a placed vehicle is moved on, seconds at its speed.
inline constexpr float TRAFFIC_PLACE_STEP = 0.01f;

// Physics materials: a vehicle's shapes, a wreck's, a wreck's wheels, and the player's truck.
inline constexpr unsigned TRAFFIC_MATERIAL = 6;
inline constexpr unsigned TRAFFIC_WRECK_MATERIAL = 7;
inline constexpr unsigned TRAFFIC_WHEEL_MATERIAL = 5;
inline constexpr unsigned TRAFFIC_PLAYER_MATERIAL = 1;
inline constexpr unsigned TRAFFIC_BODY_SURFACE = 1;
// The offence of hitting a vehicle: kind and amount.
inline constexpr int TRAFFIC_OFFENCE_KIND = 0;
inline constexpr float TRAFFIC_OFFENCE_AMOUNT = 20.0f;
// A wreck keeps at most this speed; each AI step leaves it this share of its velocity.
inline constexpr float TRAFFIC_WRECK_MAX_SPEED = 10.0f;
inline constexpr float TRAFFIC_WRECK_DAMPING = 0.99f;
// A wreck's wheels: sphere mass, suspension, how far below their locators.
inline constexpr float TRAFFIC_WHEEL_MASS = 10.0f;
inline constexpr float TRAFFIC_WHEEL_CFM = 0.002f;
inline constexpr float TRAFFIC_WHEEL_ERP = 0.9f;
inline constexpr float TRAFFIC_WHEEL_DROP = 0.1f;
// The world's collision is brought in within this half size around a wreck.
inline constexpr float TRAFFIC_WRECK_QUERY_HALF[3] = {2.0f, 2.0f, 6.0f};

class traffic_u;

// The contact listener of every vehicle shape and the step listener of a wreck's wheels.
struct traffic_contact_listener_t : physics_contact_listener_t {
    void on_contact(physics_shape_t* shape, physics_shape_t* other, const vec3_t& position,
                    const vec3_t& normal) override;
    traffic_u* traffic = nullptr;
};
struct traffic_wheel_listener_t : physics_actor_listener_t {
    void on_step(physics_actor_t* actor) override;
    traffic_u* traffic = nullptr;  // null: the wheels are left alone
};

// The player's truck as traffic sees it.
class traffic_player_t {
public:
    // The points that block a vehicle, in this order: the middle of wheels 1 and 0, the
    // trailer body (while one is towed), the middle of wheels 3 and 2. Answers the count
    // written (at most 3); 0 without a vehicle.
    virtual unsigned get_obstacle_points(vec3_t out[3]) const = 0;
    // The middle of the front wheels; false without a vehicle.
    virtual bool get_front_point(vec3_t* out) const = 0;
    // The truck's speed in m/s.
    virtual float get_speed() const = 0;
    // Whether it tows a live trailer: only then do AI trucks form a group with it.
    virtual bool tows_trailer() const = 0;
    // The position of the truck's vehicle placement; false without a vehicle.
    virtual bool get_vehicle_position(vec3_t* out) const = 0;
    // Hands the group of trucks to the truck's HUD icon (nothing without a HUD).
    virtual void show_group(float closeness, unsigned length, float dt) const = 0;

protected:
    ~traffic_player_t() = default;
};

// What the game controller hands the traffic each frame.
struct traffic_frame_t {
    float player_lane = 0.0f;              // the player's signed lane; 0 off the roads
    uint32_t day_minutes = 720;            // the environment's minute of the day
    float fog_density = 0.0f;              // the environment's fog density
    const traffic_player_t* player = nullptr;  // null: no truck
};

// One registered road: its items in reverse road order (an item further along the road
// comes before one behind it) and the queues of its nine lanes.
struct traffic_queue_t {
    uint32_t road_id = 0;
    std::list<unit_ref_t<road_item_u>> items;
    uint32_t heads[TRAFFIC_LANES];
    uint32_t tails[TRAFFIC_LANES];
    float lane_length = 0.0f;  // Σ item length × lane count, metres
    uint32_t vehicle_count = 0;
};

// One registered prefab: a queue per curve of its descriptor.
struct traffic_route_queue_t {
    unit_ref_t<prefab_item_u> prefab;
    std::vector<uint32_t> heads;
    std::vector<uint32_t> tails;
    uint32_t vehicle_count = 0;
};

// Made by the game controller through the unit system, owned by it, released with the
// game. Destroying it empties the queues and lets go of every record's references.
class traffic_u : public unit_t, public route_traffic_t, public police_traffic_t, public reflection_traffic_t {
    ZX_UNIT(traffic_u, unit_t);

    explicit traffic_u(unit_system_t* system);
    ~traffic_u() override;

    // The colours, the free stack 0..49 with their pool indices (every record reset), the
    // models and the slots.
    void load_colors_and_models();

    // --- models and slots (traffic_models.cpp) ---
    // The 39 colours of the car colour file (a missing key white); none without the file.
    void load_colors();
    // The models of "/vehicle/ai" then "/vehicle/truck" (sub-folders in name order), plain
    // ones first, then the slots. A folder that cannot be listed: "can't init model
    // storage", no models and no slots.
    void init_model_storage();
    // The folder's "!desc.kvi" unit with its model, collision and wheel descriptors
    // appended to the models; false (nothing kept) when any of them is missing or the unit
    // is of another class (the loader's report).
    bool load_model(const std::string& pmd, const std::string& pmc, const std::string& folder);
    // Divides the records among the plain models and shuffles the slots.
    void build_slots();
    // Whether the record's slot has a model and a colour; the first one without is
    // reported once.
    bool is_spawnable(uint32_t index);
    // The record's model: in the truck lane, while fewer than 8 trucks live and an
    // attachable model is loaded, a random attachable one (the driver waves with
    // probability 0.9), else its slot's. Then its speed, speed class, wheel, hook and
    // driver locators and the front wheel's radius ("bb"; 1 and "Unable to find wheel bb
    // locator." without it). False, nothing set, when the slot has no model.
    bool choose_model(traffic_vehicle_t* vehicle, bool truck_lane);
    // The record's engine and horn (those before let go): speed class 1 one of the engines
    // "/sound/ai/ai0.ogg" .. "ai2.ogg" with the horn "aihorn0.ogg", other classes one of
    // "ai3.ogg" .. "ai5.ogg" with "aihorn1.ogg" or "aihorn2.ogg"; the engine heard from 10
    // to 50 m, the horn from 30 to 100 m. Nothing without a model.
    void create_sounds(traffic_vehicle_t* vehicle);
    void release_models();
    // The frame: the horn reply, whole AI steps while the accumulator exceeds the step,
    // the blink phase, then every record interpolated at accumulator / step and its body
    // placed there.
    void update(float dt, const traffic_frame_t& frame);
    // One AI step (the frame update runs them).
    void ai_step();

    // --- registration (traffic_queue.cpp) ---
    void add_road_item(road_item_u* item);
    // False when the road has no queue. Removing its last item flags all its vehicles.
    bool remove_road_item(road_item_u* item);
    void add_prefab(prefab_item_u* item);
    bool remove_prefab(prefab_item_u* item);

    // --- queues (traffic_queue.cpp) ---
    // Appends the record to the lane of the item's road; false for |lane| > 4 or an
    // unregistered road (the record's item and lane are set all the same).
    bool enqueue_vehicle(traffic_vehicle_t* vehicle, road_item_u* item, int32_t lane);
    // Appends the record to the curve's queue; false when the prefab or the curve is not
    // registered.
    bool enter_prefab_route(traffic_vehicle_t* vehicle, prefab_item_u* item, uint32_t route);
    // Takes the record, the head of its queue, out of it. A vehicle still recorded ahead of
    // it is unlinked and flagged for removal.
    void leave_road_item(traffic_vehicle_t* vehicle);
    // Drops the record from the listed vehicles and clears its indicator requests.
    void unlist_vehicle(traffic_vehicle_t* vehicle);
    // Puts the record into the lane of a road item at curve parameter t among the vehicles
    // there; false for |lane| > 4 or an unregistered road.
    bool insert_vehicle(traffic_vehicle_t* vehicle, road_item_u* item, int32_t lane, float t);
    // Whether b lies ahead of a along their road (forward) or behind it (!forward); false,
    // with the malformed-map message, when the two are not of one chain.
    bool is_ahead_on_road(road_item_u* a, road_item_u* b, bool forward) const;
    // Links b directly behind (ahead of) a in a's queue.
    void insert_behind(uint32_t a, uint32_t b);
    void insert_ahead(uint32_t a, uint32_t b);
    // Takes a record out of its queue, keeping its item and lane.
    void unlink_vehicle(uint32_t index);
    // Every queue from head to tail: each vehicle not yet moved, not a wreck and not
    // flagged is advanced by its item for one AI step.
    void move_vehicles();

    traffic_queue_t* find_road_queue(uint32_t road_id) const;
    traffic_route_queue_t* find_route_queue(const kdop_item_u* prefab) const;
    // TRAFFIC_NO_VEHICLE when the key is not registered or the queue is empty.
    uint32_t get_lane_head(uint32_t road_id, int32_t lane) const;
    uint32_t get_lane_tail(uint32_t road_id, int32_t lane) const;
    uint32_t get_route_head(const kdop_item_u* prefab, uint32_t route) const;
    uint32_t get_route_tail(const kdop_item_u* prefab, uint32_t route) const;
    float get_road_density(uint32_t road_id) const;

    // --- driving (traffic_drive.cpp) ---
    void drive(traffic_vehicle_t* vehicle);
    void set_free_target_speed(traffic_vehicle_t* vehicle) const;
    void update_road_class(traffic_vehicle_t* vehicle);
    void update_lights(traffic_vehicle_t* vehicle) const;
    void change_lane(traffic_vehicle_t* vehicle, int32_t lane);
    bool can_change_lane(const traffic_vehicle_t* vehicle, int32_t lane) const;
    void try_overtake(traffic_vehicle_t* vehicle);
    void make_way(traffic_vehicle_t* vehicle);
    void drift_lane(traffic_vehicle_t* vehicle);
    // Speed control towards the record's obstacle.
    void control_speed(traffic_vehicle_t* vehicle) const;
    // Keeps the nearer obstacle; the length measure × 1.1 off slow roads.
    void set_obstacle(traffic_vehicle_t* vehicle, float distance_sq, float length_measure, float speed) const;
    // +10 m/s² towards a higher target, at once to a lower one with the brake light.
    void accelerate(traffic_vehicle_t* vehicle) const;
    void spin_wheels(traffic_vehicle_t* vehicle) const;

    // --- spawning and removal (traffic_spawn.cpp) ---
    // The AI step's spawner: at most one new vehicle on the least dense road reaching into
    // the ring around the camera, in a random lane and item, in the largest gap.
    void spawn();
    // The least dense registered road (at most 0.01, the earlier on a tie) with an item
    // whose node lies in the ring; null when none.
    traffic_queue_t* choose_spawn_road(const vec3_t& camera) const;
    // A random lane of the road (positive only on a one-way road): 1..lanes, weighted
    // towards the outer lane; 0 when the road has no lanes.
    int32_t choose_spawn_lane(const traffic_queue_t& queue) const;
    // A random item of the road whose node lies in the ring; null when none does.
    road_item_u* choose_spawn_item(const traffic_queue_t& queue, const vec3_t& camera) const;
    // The curve parameter of a new vehicle on the lane of the item: 0.5 when the lane has
    // none there, else the middle of the largest gap; false when the item is occupied and
    // shorter than TRAFFIC_OCCUPIED_ITEM_LENGTH.
    bool choose_spawn_position(const traffic_queue_t& queue, road_item_u* item, int32_t lane, float* t) const;
    // A record taken from the pool and set up: model, sounds, speed, body and shapes, and
    // for a truck maybe a trailer. The pool index, or TRAFFIC_NO_VEHICLE when the pool is
    // used up or the record cannot be set up (then it is free again).
    uint32_t spawn_vehicle(bool truck_lane);
    // Puts the record at t on its item's lane and writes its current placement.
    void place_on_item(traffic_vehicle_t* vehicle, float t);
    // A new vehicle's trailer stands at (0, 1, 10) in the vehicle's frame, hitched at its
    // hook; the vehicle counts 1.44 times as long. Nothing without a trailer.
    void hitch_new_trailer(traffic_vehicle_t* vehicle);
    // Removes every vehicle whose remove flag is set.
    void remove_flagged_vehicles();
    // Sets the detail levels by camera distance, flags vehicles beyond 750 m and removes
    // wrecks beyond 200 m at once.
    void update_distances();
    void set_detail_level(traffic_vehicle_t* vehicle, float distance_sq) const;

    // --- wrecks (traffic_wreck.cpp) ---
    // A contact of a vehicle shape: the touched record is marked to become a wreck at the
    // next update; touched by the player's truck (and not yet a wreck) it is an offence.
    void on_contact(physics_shape_t* a, physics_shape_t* b);
    // Every marked record becomes a wreck (the start of the frame update).
    void convert_crashed();
    // Out of its queue, rolling on at its speed (at most 10), listed, its trailer loose,
    // its hazard lights on; its wheels come at the next AI step.
    void make_wreck(traffic_vehicle_t* vehicle);
    // The AI step of a wreck: its wheels made when due, its velocity damped, the world's
    // collision brought in around it.
    void step_wreck(traffic_vehicle_t* vehicle);
    // After each physics step: a wheel of a wreck rolls without spinning and slides little.
    void wreck_wheel_step(physics_actor_t* wheel);

    // --- records and what the game asks ---
    // The last free record made active (its pool index kept, its remove flag clear), or
    // null when the pool is used up. The spawner's first step.
    traffic_vehicle_t* take_vehicle();
    // Unlinks the record from the queue it is still linked in (a wreck left its queue when
    // it crashed), lets its sounds go, counts a truck off, resets it and frees it.
    void remove_vehicle(uint32_t index);
    // Flags every active vehicle for removal; how many.
    unsigned flag_all_for_removal();
    // Starts the 1.75 s until the drivers reply to the player's horn.
    void start_horn_reply();
    // A random registered road, then a random item of it; null without roads.
    kdop_item_u* pick_random_road_item() const override;
    // Empties out, then appends the interpolated placement of every active vehicle that is
    // not a wreck and tows a live trailer.
    void collect_vehicle_placements(std::vector<const placement_t*>* out) const;
    // The AI horn once at the position.
    void play_horn_at(const vec3_t& position) const;

    // The record of a pool index, or null for an index outside the pool.
    traffic_vehicle_t* vehicle_at(uint32_t index);
    const traffic_vehicle_t* vehicle_at(uint32_t index) const;
    // The record behind a route record, or null when it is not one of this pool's.
    traffic_vehicle_t* record_of(traffic_route_t* route);

    // --- route_traffic_t: the items' moves ---
    bool enter_road_item(traffic_route_t* route, kdop_item_u* item, uint32_t curve) override;
    void leave_road_item(traffic_route_t* route) override;
    bool enqueue_vehicle(traffic_route_t* route, kdop_item_u* item, int32_t lane) override;
    void update_route(traffic_route_t* route) override;

    // --- the group of trucks (traffic_group.cpp) ---
    // One vehicle of the AI step (only while the player tows a trailer): a live truck with a
    // trailer in the player's lane (on roads) measured against the player's vehicle; when
    // its closeness is not below the best one so far, it and the length of its chain of
    // trucks become the group.
    void update_group_of_trucks(traffic_vehicle_t* vehicle);
    // The trucks with trailers linked ahead of and behind the vehicle in its queue, each
    // within 120 m of the one before, the vehicle included.
    uint32_t count_chain(const traffic_vehicle_t* vehicle) const;

    // --- drawing and sound (traffic_render.cpp) ---
    // The frame's first step: every vehicle without models counts its delay down and gets
    // them once it runs below 0.
    void prepare_render_objects(float dt);
    // Models (full, low, wheels, driver), paint and scene light of the vehicle.
    void create_render_objects(traffic_vehicle_t* vehicle);
    // Queues every drawn vehicle by detail level, then the decals.
    void render(bool low_detail_only, bool near_only);
    // The vehicle's shadow (and its trailer's) and, with headlights, its light pool.
    void add_decals(traffic_vehicle_t* vehicle, const placement_t& placement);
    // The scene light blended into the tunnel light on a tunnel road and back to the scene
    // light elsewhere (the frame update calls it for drawn vehicles with their models).
    void update_vehicle_lighting(traffic_vehicle_t* vehicle, float dt) const;
    // Engine off at levels 0–1 and for a wreck, on at 2–3.
    void update_engine_sound(traffic_vehicle_t* vehicle) const;
    // A truck's driver within 40 m of the camera waves once and honks.
    void check_wave(traffic_vehicle_t* vehicle, float distance_sq) const;

    // --- reflection_traffic_t: the game controller's passes ---
    // The main view draws every level; a reflection cube face only the nearest vehicles,
    // the mirror (pass 1) their low models.
    void render_traffic(int pass, bool is_reflection) override { render(pass == 1, is_reflection); }

    // --- police_traffic_t ---
    // The group of trucks is measured afresh every AI step: nothing is kept to let go.
    void clear_group_partner() override {}

    float slow_road_top_speed = 15.0f;
    float turn_top_speed = 10.0f;
    float free_road_min_speed = 10.0f;
    float fast_road_min_speed = 20.0f;
    float ai_step_seconds = TRAFFIC_AI_STEP;

    std::vector<std::unique_ptr<traffic_queue_t>> road_queues;
    std::vector<std::unique_ptr<traffic_route_queue_t>> route_queues;
    traffic_vehicle_t vehicles[TRAFFIC_POOL_SIZE];
    uint32_t free_list[TRAFFIC_POOL_SIZE] = {};
    uint32_t free_count = 0;
    uint32_t active_list[TRAFFIC_POOL_SIZE] = {};
    uint32_t active_count = 0;
    std::vector<uint32_t> listed;  // wrecks and lane changers
    fuzzy_speed_t fuzzy;

    std::unique_ptr<traffic_host_t> host;     // the game around the traffic; none: nothing spawns
    traffic_contact_listener_t contact_listener;
    traffic_wheel_listener_t wheel_listener;
    bool no_trailer_reported = false;
    bool shapeless_reported = false;

    traffic_frame_t frame;        // the frame's inputs; the truck only during update
    float frame_seconds = 0.0f;   // the last frame's time
    float accumulator = 0.0f;
    float blink_phase = 0.0f;
    uint32_t rotation_index = 0;
    float horn_reply_timer = 0.0f;
    float group_closeness = 0.0f;  // 0..1: the best truck of the group; 0 at each AI step
    uint32_t group_length = 0;     // the trucks of its chain; kept between steps
    traffic_decals_t decals;

    std::vector<vec4_t> colors;               // the colour table
    std::vector<traffic_model_u*> models;     // owned; the plain ones first
    unsigned plain_model_count = 0;
    traffic_slot_t slots[TRAFFIC_POOL_SIZE];  // slot i belongs to pool record i
    bool unusable_reported = false;
    uint32_t truck_count = 0;                 // live vehicles of attachable models

private:
    // The queue of a lane of the item's road or of a prefab curve; all null when none.
    traffic_queue_slot_t slot_of(kdop_item_u* item, int32_t lane) const;
    bool is_valid_link(uint32_t index) const { return index < TRAFFIC_POOL_SIZE; }
    void list_vehicle(uint32_t index);
    // Flags every vehicle from head on and lets the queue go of them.
    void flag_queue(uint32_t head);
    void move_queue(uint32_t* head);
    // Links the record as the only one of an empty slot, or behind its tail.
    void append_to(const traffic_queue_slot_t& slot, uint32_t index);
    void release_all();
    void detect_player(traffic_vehicle_t* vehicle);
    void detect_listed(traffic_vehicle_t* vehicle);
    void detect_ahead_links(traffic_vehicle_t* vehicle);
    void detect_light(traffic_vehicle_t* vehicle);
    float distance_ahead(const traffic_vehicle_t* vehicle, const vec3_t& point) const;
    void step_vehicle(traffic_vehicle_t* vehicle);
    // A trailer of the host's storage set up for the truck; none (reported once) when the
    // storage is empty.
    void attach_trailer(traffic_vehicle_t* vehicle, physics_scene_t* scene);
    // The hook's world position, the trailer's frame and AI step, and the truck's lights.
    void step_trailer(traffic_vehicle_t* vehicle);
};

}  // namespace zelvo

#pragma GCC visibility pop
