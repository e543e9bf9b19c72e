// The player's truck.
//
// `game_actor_u` (unit class "game_actor") is the truck as the game sees it: the game
// controller owns it while a game is in progress. It owns the driven four-wheel vehicle,
// keeps the player's money, points, fuel and career figures (saved with the game), reads
// the driver's controls and runs the truck's rules once a frame in a fixed order (update).
//
// Its life: a new game calls start (the initial truck "vehicle.t1" at the map's start
// raised by 2 m); a saved game loads the unit with its vehicle, whose post-load runs
// finish_load, and the controller then calls setup_vehicle. replace_truck swaps the truck
// where the old one stands. The engine has three states: off, starting (the starter runs
// for GAME_ACTOR_STARTER_TIME) and running; stopping is immediate.
//
// The controls (game_actor_controls.cpp) turn the keyboard, mouse or joystick into
// pedals, steering and switches, with the joystick's force effects; the gearbox
// (game_actor_gearbox.cpp) picks forward gears by engine speed, changes direction at a
// standstill, softens changes with the clutch and wears an engine held over its limit.
//
// The truck tows one trailer (trailer_actor.h): a trailer within reach of the hook offers
// itself every frame (set_attach_candidate), the "attach" action hitches it or, below
// 5 km/h, unhitches the one towed; the trailer drops the truck's link itself when it comes
// off or goes.
//
// The view modes (game_actor_view.cpp) place the truck's actor camera: free, cab, chase,
// bumper, top and roadside, switched by the camera impulses, with the chase view's heading
// smoothing and the pull-in of the chase and top views while a wall blocks the view. The
// truck owns its HUD (hud/game_hud.h) and feeds it every frame.
//
// The economy (game_actor_economy.cpp) earns and spends the money and points, burns the
// fuel and prices the services; the statistics (game_actor_stats.cpp) count the career
// figures, keep the safe placements and watch the city limits.
//
// The sounds (game_actor_sounds.cpp) follow the engine-speed needle and the smoothed
// throttle with the vehicle data's two sound sets (inside and outside the cab), and play
// the starter, the horn, the air brake and the crashes. The lights (game_actor_lights.cpp)
// keep the vehicle's light and particle flag words, the head lights' packet and the blend
// into the tunnel light; the decals (game_actor_decals.cpp) project the truck's shadow and
// its beams' pool onto the world items below it.
//
// The cab (game_actor_cab.cpp) is the cab view's interior: the interior, bonnet, mirrors
// and moving-parts models of the modern or classic style drawn in the driver's eye frame
// turned by the head, with the steering wheel, the gauges and the fan or book driven by
// the truck's state, and the driver seen at the wheel from outside. The wipers
// (game_actor_wipers.cpp) run the cab's and the vehicle's wiper animations and sweep the
// blade between its rest and far angles.
//
// The two windscreen halves (game_actor_glass.h) gather the rain's or snow's drops, which
// run with the airflow and are cleared by the blade.
//
// A toy hangs from the cab's ceiling (game_actor_toy.cpp): a chain of ten balls on ball
// joints in a physics scene of its own, whose top ball follows the truck's motion, drawn
// at a tenth of its size.
#pragma once

#include <cstdint>
#include <vector>

#include "game/management/missions/mission_links.h"
#include "game/management/police/police_links.h"
#include "game/management/reflection_links.h"
#include "game/physics/physics_types.h"
#include "game/ui/dialogs/secretary_truck_link.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/units/unit.h"
#include "zxcore/units/unit_declare.h"
#include "zxshared/render/r_light.h"

namespace zelvo {
class pp_camera_u;
class r_context_t;
class sound_u;
struct rect_t;
struct viewport_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class driveable_vehicle_data_u;
class driver_data_u;
class game_actor_glass_u;
class game_hud_t;
class model_object_u;
class physics_dynamic_actor_t;
class physics_joint_t;
class physics_scene_t;
class physics_shape_t;
class pp_scene_light_u;
class projected_texture_u;
class sound_engine_data_u;
class sound_group_data_u;
class trailer_u;
class vehicle_4wheel_u;
struct inp_trigger_t;

// The unit name of the truck every new game starts with.
inline constexpr const char* GAME_ACTOR_INITIAL_TRUCK = "vehicle.t1";
inline constexpr uint32_t GAME_ACTOR_COLOR = 0xFF0B0B8Bu;
inline constexpr float GAME_ACTOR_START_RAISE = 2.0f;  // metres above the start position
inline constexpr float GAME_ACTOR_STARTER_TIME = 1.25f;  // seconds
inline constexpr float GAME_ACTOR_FOCUS_RAISE = 1.5f;
// The "attach" action unhitches the trailer only below this speed, km/h.
inline constexpr float GAME_ACTOR_UNHITCH_KMH = 5.0f;
// The scales' fine of a hitched trailer with the overweight mark.
inline constexpr uint32_t GAME_ACTOR_SCALES_FINE = 10000;

// The prices: repair per unit of damage, a full tank, the emergency call's flat fee, the
// hotel and the police's fine.
inline constexpr float GAME_ACTOR_REPAIR_PRICE = 3000.0f;
inline constexpr float GAME_ACTOR_FUEL_PRICE = 100.0f;
inline constexpr float GAME_ACTOR_SERVICE_FEE = 1500.0f;
inline constexpr float GAME_ACTOR_HOTEL_PRICE = 200.0f;
inline constexpr uint32_t GAME_ACTOR_POLICE_FINE = 500;
// The most points one award adds.
inline constexpr float GAME_ACTOR_POINTS_CAP = 100.0f;
// Tank used a second: under load (throttle above ACTOR_PEDAL_THRESHOLD) on top of running.
inline constexpr float GAME_ACTOR_FUEL_UNDER_LOAD = 1.0f / 2400.0f;
inline constexpr float GAME_ACTOR_FUEL_RUNNING = 1.0f / 24000.0f;
inline constexpr float GAME_ACTOR_OUT_OF_FUEL_TIME = 5.0f;  // seconds of the HUD message
// Every change of money plays the coin sound under its tag.
inline constexpr const char* GAME_ACTOR_COIN_SOUND = "/sound/ui/coin.ogg";
inline constexpr int GAME_ACTOR_COIN_TAG = 10;
// The game-over box's buttons and default button.
inline constexpr int GAME_ACTOR_GAME_OVER_BUTTONS = 2;
inline constexpr int GAME_ACTOR_GAME_OVER_DEFAULT = 2;
// The ground materials a safe placement stands on.
inline constexpr uint32_t GAME_ACTOR_SAFE_GROUND_ROAD = 13;
inline constexpr uint32_t GAME_ACTOR_SAFE_GROUND_OTHER = 14;
// The speed limits in and out of cities, mph, and the welcome message's time.
inline constexpr float GAME_ACTOR_MPH_PER_KMH = 0.621371f;
inline constexpr float GAME_ACTOR_CITY_LIMIT_MPH = 50.0f;
inline constexpr float GAME_ACTOR_ROAD_LIMIT_MPH = 85.0f;
inline constexpr float GAME_ACTOR_WELCOME_TIME = 10.0f;

// Impulse codes of the driving controls.
enum game_actor_impulse_t : int {
    ACTOR_IMPULSE_FORWARD = 100,
    ACTOR_IMPULSE_BACKWARD = 101,
    ACTOR_IMPULSE_LEFT = 102,
    ACTOR_IMPULSE_RIGHT = 103,
    ACTOR_IMPULSE_MLEFT = 110,
    ACTOR_IMPULSE_MRIGHT = 111,
    ACTOR_IMPULSE_MLOOKUP = 112,
    ACTOR_IMPULSE_MLOOKDOWN = 113,
    ACTOR_IMPULSE_HANDBRAKE = 125,
    ACTOR_IMPULSE_MOTORBRAKE = 126,
    ACTOR_IMPULSE_GEARUP = 150,
    ACTOR_IMPULSE_GEARDOWN = 151,
    ACTOR_IMPULSE_LIGHT = 152,
    ACTOR_IMPULSE_LBLINKER = 153,
    ACTOR_IMPULSE_RBLINKER = 154,
    ACTOR_IMPULSE_ATTACH = 155,
    ACTOR_IMPULSE_CRUISE = 157,
    ACTOR_IMPULSE_START_ENGINE = 158,
    ACTOR_IMPULSE_HORN = 163,
    ACTOR_IMPULSE_HAZARD = 164,
    ACTOR_IMPULSE_WIPERS = 166,
    ACTOR_IMPULSE_FREE_CAMERA_JUMP = 91,
    ACTOR_IMPULSE_CAMERA1 = 130,
    ACTOR_IMPULSE_CAMERA2 = 131,
    ACTOR_IMPULSE_CAMERA3 = 132,
    ACTOR_IMPULSE_CAMERA4 = 133,
    ACTOR_IMPULSE_CAMERA5 = 134,
    ACTOR_IMPULSE_CAMERA_FREE = 141,
    ACTOR_IMPULSE_CAMERA_CYCLE = 142,
};

// Control modes.
enum game_actor_control_t : int {
    ACTOR_CONTROL_KEYBOARD = 0,
    ACTOR_CONTROL_MOUSE = 1,
    ACTOR_CONTROL_JOYSTICK = 2,
};

// Camera modes.
enum game_actor_camera_t : int {
    ACTOR_CAMERA_FREE = 0,
    ACTOR_CAMERA_CAB = 1,
    ACTOR_CAMERA_CHASE = 2,
    ACTOR_CAMERA_BUMPER = 3,
    ACTOR_CAMERA_TOP = 4,
    ACTOR_CAMERA_ROADSIDE = 5,
};

// Force-effect kinds and the joystick triggers' base code.
inline constexpr int ACTOR_JOYSTICK_TRIGGER = 323;
inline constexpr int ACTOR_NO_AXIS = 7;        // the axis number that names no axis
inline constexpr int ACTOR_FF_EFFECTS = 4;
inline constexpr int ACTOR_FF_PARAMS = 10;

// The gearbox's engine speeds (rpm), speeds (km/h) and pedal threshold.
inline constexpr float ACTOR_GEAR_TARGET_RPM = 2750.0f;
inline constexpr float ACTOR_GEAR_UP_RPM = 2990.0f;
inline constexpr float ACTOR_GEAR_DOWN_RPM = 2200.0f;
inline constexpr float ACTOR_STANDSTILL_KMH = 1.0f;
inline constexpr float ACTOR_PEDAL_THRESHOLD = 0.1f;
// The needle's limit (rpm), the wear's delay (s) and rate (damage per second).
inline constexpr float ACTOR_OVERREV_RPM = 3000.0f;
inline constexpr float ACTOR_OVERREV_DELAY = 5.0f;
inline constexpr float ACTOR_OVERREV_WEAR = 0.1f;

// The cab's models by style: the interior model's resource in CAB_MODERN_FOLDER makes the
// modern cab.
inline constexpr const char* CAB_MODERN_FOLDER = "/vehicle/interior/modern";
inline constexpr const char* CAB_CLASSIC_FOLDER = "/vehicle/interior/classic";
inline constexpr const char* CAB_DRIVER_MODEL = "/vehicle/driver/man1.pmd";
inline constexpr const char* CAB_DRIVER_ANIMATION = "/vehicle/driver/driving.pma";
// The wipers' sounds at the blade's far and rest ends.
inline constexpr const char* CAB_WIPER_FAR_SOUND = "/sound/environment/wiper_l_to_r_1.ogg";
inline constexpr const char* CAB_WIPER_REST_SOUND = "/sound/environment/wiper_r_to_l_1.ogg";
// A driver sits at the wheel when the seat's squared distance from the truck is this or more.
inline constexpr float CAB_DRIVER_SEAT_MIN = 0.1f;
// The speedometer's and the engine-speed gauge's scales (full at 177 km/h and 4000 rpm).
inline constexpr float CAB_SPEEDOMETER_SCALE = 0.00564883f;
inline constexpr float CAB_RPM_GAUGE_SCALE = 0.00025f;
inline constexpr float CAB_BOOK_SWING = 0.018f;

// The windscreen halves' shapes (w, h, mx) by style.
struct cab_glass_shape_t {
    float w, h, mx;
};
inline constexpr cab_glass_shape_t CAB_GLASS_MODERN[2] = {{0.5f, 0.55f, 1.15f}, {1.0f, 0.55f, 0.39f}};
inline constexpr cab_glass_shape_t CAB_GLASS_CLASSIC[2] = {{0.4f, 0.75f, 1.25f}, {0.8f, 0.75f, 0.7f}};
inline constexpr float CAB_DEGREES_TO_RADIANS = 0.0174533f;

// The toy: ten balls of TOY_RADIUS 0.25 apart, of TOY_MASS (the last TOY_LAST_MASS), the
// top ball lifted by TOY_LIFT m/s on top of the truck's velocity; drawn at TOY_SCALE.
inline constexpr unsigned TOY_BODIES = 10;
inline constexpr float TOY_RADIUS = 0.25f;
inline constexpr float TOY_MASS = 0.3f;
inline constexpr float TOY_LAST_MASS = 1.0f;
inline constexpr float TOY_GRAVITY = -9.81f;
inline constexpr float TOY_LIFT = 4.11f;
inline constexpr float TOY_SCALE = 0.1f;
inline constexpr const char* TOY_STRING_MODEL = "/vehicle/interior/toy/string.pmd";

// The position of a steering wheel or driver animation for steering s (1 full left):
// clamp(0.5 - 0.5 s, 0, 0.99).
float cab_steering_position(float s);
// The speedometer's position at speed (km/h) and the engine-speed gauge's at needle n
// (0 while the engine is off).
float cab_speedometer_position(float speed_kmh);
float cab_rpm_gauge_position(float n, bool engine_on);
// The book's swing after a side speed w: clamp(swing + |w| w 0.018, -1, 1), and its position.
float cab_book_swing(float swing, float w);
float cab_book_position(float swing);
// The target frame that ends the sweep under way at frame F of an animation of N frames:
// F - F mod N + N - 1, or that plus N when it equals F (N 0: F).
uint32_t cab_wiper_sweep_end(uint32_t frame, uint32_t frame_count);

// A head light: the light description laid out as the truck light packet's body, then its
// attenuation (constant, linear, quadratic).
struct game_actor_light_t {
    r_light_t light;
    vec3_t attenuation;
};

// The truck's sound rules: the crash needs a speed above CRASH_KMH, scratching one above
// SCRATCH_KMH; a contact arms scratching for CRASH_COOLDOWN; the air brake hisses
// AIR_BRAKE_DELAY after the pedal comes off (above PEDAL_THRESHOLD).
inline constexpr float ACTOR_CRASH_KMH = 15.0f;
inline constexpr float ACTOR_SCRATCH_KMH = 1.0f;
inline constexpr float ACTOR_CRASH_COOLDOWN = 0.25f;
inline constexpr float ACTOR_AIR_BRAKE_DELAY = 1.0f;
inline constexpr float ACTOR_SOUND_VOLUME = 0.5f;
// The material of an AI truck's trailer, whose driver answers a crash with the horn.
inline constexpr uint32_t ACTOR_AI_TRAILER_MATERIAL = 10;

// The volumes and frequencies of the four engine sounds at needle n (rpm, the gauge's
// value) and smoothed throttle s with master volume V; low is motor_brake's while the
// motor brake is on, else low_freq's. Idle keeps its frequency.
struct game_actor_engine_mix_t {
    float idle_volume, tick_volume, tick_frequency, high_volume, high_frequency, low_volume, low_frequency;
};
// t(e) = clamp((n - min_rpm) / (max_rpm - min_rpm), 0, 1); an empty span gives 0.
float game_actor_engine_t(const sound_engine_data_u& entry, float n);
// min_frequency + t(e) x (max_frequency - min_frequency).
float game_actor_engine_frequency(const sound_engine_data_u& entry, float n);
// The table of the four sounds; a missing entry leaves its values 0 (idle: V). An idle
// without a max_rpm above 0 plays at V.
game_actor_engine_mix_t game_actor_engine_mix(const sound_group_data_u& set, bool motor_brake, float n, float s,
                                              float volume);

// The head lights' place and aim relative to the truck (its frame: forward -z).
inline constexpr vec3_t ACTOR_HEAD_LIGHT_POSITION(0.0f, 2.5f, -2.0f);
inline constexpr vec3_t ACTOR_HEAD_LIGHT_DIRECTION(0.0f, -0.4f, -1.0f);
// The day's minutes without the no-lights offence, inclusive.
inline constexpr uint32_t ACTOR_DAY_FIRST_MINUTE = 240;
inline constexpr uint32_t ACTOR_DAY_LAST_MINUTE = 1260;
// A change of the segment factor under the truck smaller than this keeps the light.
inline constexpr float ACTOR_LIGHT_FACTOR_STEP = 0.01f;
// The bumper view's beam pool stands this much closer.
inline constexpr float ACTOR_BUMPER_BEAM_SCALE = 0.92f;

// Light flag bits of the vehicle that the truck sets (the trailer copies the word).
enum game_actor_light_bit_t : uint32_t {
    ACTOR_LIGHT_HEAD = 0x1,
    ACTOR_LIGHT_BRAKE = 0x2,
    ACTOR_LIGHT_LEFT = 0x4,
    ACTOR_LIGHT_RIGHT = 0x8,
    ACTOR_LIGHT_REVERSE = 0x10,
};

// Particle flag bits of the vehicle that the truck sets.
enum game_actor_particle_t : uint32_t {
    ACTOR_PARTICLE_SMOKE = 0x1,
    ACTOR_PARTICLE_DUST = 0x2,    // ground materials 15, 17 and 18
    ACTOR_PARTICLE_GRAVEL = 0x4,  // ground material 16
    ACTOR_PARTICLE_SPRAY = 0x8,
    ACTOR_PARTICLE_SLIP = 0x10,
};

// The effect flag word of the vehicle's state: needle n (the gauge's value), throttle,
// speed (km/h), the environment's rain intensity, whether the truck is under a no-weather
// item, the third wheel's slip and the ground material.
uint32_t game_actor_effect_flags(float n, float throttle, float speed_kmh, float rain, bool sheltered, float slip,
                                 uint32_t ground_material);

// One of the truck's projected decals: the owned unit, its box (two opposite corners in
// the truck's frame), the texture scale and the projector's offset from the truck.
struct game_actor_decal_t {
    projected_texture_u* unit = nullptr;
    vec3_t box_min;
    vec3_t box_max;
    vec3_t scale;
    vec3_t offset;
};

// The scissor rectangle (left, right, top = the largest screen y, bottom = the smallest)
// of a decal's box corners seen through vp on a view of width x height, each limited to
// it: every corner's y is first limited to the receivers' heights [lowest, highest] (no
// limit when lowest > highest, the bounds of no receiver), and a corner behind the near
// plane counts at screen y 0.
rect_t game_actor_decal_scissor(const vec3_t corners[8], float lowest, float highest, const mat4_t& vp, float width,
                                float height);

class game_actor_u : public unit_t,
                     public mission_truck_t,
                     public police_truck_t,
                     public reflection_truck_t,
                     public secretary_truck_t {
    ZX_UNIT(game_actor_u, unit_t);

    // Every field at its initial value, the camera mode 2, the controls set up and the
    // two head lights filled.
    explicit game_actor_u(unit_system_t* system);
    ~game_actor_u() override;

    // The unit's post-load, then finish_load.
    bool _call_post_load() override;

    // --- life cycle ---

    // A new game: the initial truck at the controller's start position raised by
    // GAME_ACTOR_START_RAISE, painted truck_color. Without a live "vehicle.t1" the failure
    // is reported and the truck stays without a vehicle.
    void start();
    // Completes a truck read from a saved game; false when its vehicle or the vehicle's
    // data is missing or dead, so that the save is refused.
    bool finish_load();
    // Completes the vehicle the saved game made: hook-ups, model packets, paint, the data
    // link and the safe placement.
    void setup_vehicle();
    // A new vehicle of data at placement, replacing the one held before.
    void create_truck(driveable_vehicle_data_u* data, const placement_t& placement);

    // --- the engine ---

    // Starts (pending for the starter's time) or stops (at once) the engine; ignored while
    // a start is pending.
    void set_engine(bool is_on);
    // The accelerator: 0 on an empty tank, the value while the engine runs, otherwise the
    // engine is started and the throttle is left as it was.
    void set_throttle(float value);

    // --- the frame ---

    // The per-frame order with the game process's frame time.
    void update();
    // The per-frame order with the frame time dt.
    void update_frame(float dt);
    // The input step: impulses, free camera and head look, the device reader and the
    // driving input. The frame runs it only while the truck's own camera is current.
    void update_input(float dt);

    // --- the controls (game_actor_controls.cpp) ---

    // Reads the control set-up from the console variables and makes the force effects.
    void setup_controls();
    void read_impulses(float dt);
    void update_free_camera(float dt);
    void read_device();
    void apply_driving_input(float dt);
    void apply_brakes();
    void update_cruise_control();
    void update_force_feedback(float dt);
    void create_force_effects();
    void destroy_force_effects();
    void jump_to_free_camera();

    // --- the view modes (game_actor_view.cpp) ---

    // The mode's field of view and near value, its smoothing state and (for the cab) the
    // head and the wipers at rest.
    void set_camera_mode(int mode);
    // The camera impulses: "cycle" steps 1 to 5 (and anything else to 1), then the free
    // and the five mode impulses in order, the last one winning.
    void handle_camera_input();
    // This frame's view with the pull-in: what actor_camera_u shows.
    placement_t get_camera_placement();
    // The current mode's placement after dt of smoothing.
    placement_t get_mode_placement(float dt);
    // True unless the chase or top view at view is blocked by the world's geometry.
    bool is_camera_view_free(const placement_t& view);
    // The chase camera's distance from the truck now.
    float get_chase_distance() const;
    // The world controller's field of view (fov 0 keeps it) and the view's near value.
    void set_view_values(float fov, float near_distance);
    void choose_roadside_point(const vec3_t& truck);

    // --- the gearbox and the engine's wear (game_actor_gearbox.cpp) ---

    void update_automatic_gearbox();
    void update_direction_change();
    // The clutch of one input step; used_pedal: a pedal drove the truck this frame.
    void update_clutch(float dt, bool used_pedal);
    void update_overrev(float dt);
    // The smoothed engine speed of the gauge, the sounds and the wear, x 0.63: it moves
    // on the first evaluation of a frame (by at most 800 dt up, 400 dt down) and later
    // evaluations in the same frame answer the same value.
    float get_rpm_needle();

    // --- the sounds (game_actor_sounds.cpp) ---

    // The smoothed throttle after one frame: up by at most 1.7 dt while the vehicle's
    // clutch is at most 0.05, else down by at most 1.8 dt, never past the throttle.
    float get_smooth_throttle();
    // The set in use, while alive.
    sound_group_data_u* get_sound_set() const;
    // The sound's position and velocity (the truck body's), marked changed; null ignored.
    void place_sound(sound_u* sound, const vec3_t& position) const;
    // The five engine sounds played silent, while the engine runs or a change is pending.
    void start_engine_sounds(sound_group_data_u* set);
    // Every sound of set stopped (the crashes' metal and soft ones play out).
    void stop_all_sounds(sound_group_data_u* set);
    // The motor brake's sound in place of the low one (on), or back.
    void set_motor_brake_sound(bool is_on);
    // 0 the inside set, 1 the outside one, another mode keeps the set; the old set is
    // stopped and the new one's engine sounds started.
    void select_sound_set(int mode);
    // The sounds of both sets made anew, then the outside set selected.
    void reload_sound_sets();
    // A contact of the truck or its trailer with other at position.
    void play_crash_sound(const physics_shape_t* other, const vec3_t& position);
    // The per-frame sounds (step 14).
    void update_sounds();
    // The starter's or the stop's sound and fade (set_engine's half).
    void play_engine_change_sounds(bool is_on);

    // --- the lights (game_actor_lights.cpp) ---

    // The light flag word, the head light's packet and the no-lights offence (step 5).
    void update_lights();
    // The particle flag word (step 6).
    void update_effect_flags();
    // The blend of the truck's scene lights into and out of a tunnel (step 12).
    void update_tunnel_light();
    // The head lights' colours into the global truck light packet (zero while off).
    void update_truck_light_packet();

    // --- the cab (game_actor_cab.cpp) ---

    // The hood's, mirrors' and animations' resource ties of the truck storage's first unit
    // with the same model lent to the truck's data; nothing without such a unit.
    void take_storage_resources();
    // The look of that name on the hood model (nothing without a hood or such a look).
    void set_hood_look(const string& look);
    // Step 17: the fan, the book and the gauges from the truck's state, the wipers' sweep.
    void update_cab(float dt);
    // The driver placed on the seat with the steering and queued.
    void render_driver();
    // The cab view's interior, in camera mode 1 only: cleared depth, the moving parts, the
    // interior and the hood.
    void render_cab(r_context_t* context);
    // Releases every cab model and the cab's packets (the glasses stay).
    void release_cab();
    // The two glasses made anew on the wiper pivots of the style, each keeping the weather
    // of the one it replaces (the environment's for the first).
    void create_glasses();
    // The windscreen's weather: > 0 rain, < 0 snow, 0 dry.
    void set_glass_weather(float value);
    game_actor_glass_u* get_glass(unsigned i) const;
    // The model of the cab (null when it is none or dead).
    model_object_u* cab_object(unit_base_t* unit) const;

    // --- the toy (game_actor_toy.cpp) ---

    // A new toy scene on the controller's physics server with the chain hanging straight.
    void build_toy_physics();
    // The chain's joints, bodies and scene deleted, in that order.
    void release_toy_physics();
    // The toy's models (string pieces and the vehicle data's toy at the end) made anew.
    void create_toy_models();
    void release_toy_models();
    // After each step of the toy scene: the top ball moves with the truck.
    void drive_toy_anchor();
    // The chain's models 1 to 9 placed under the interior's toy anchor and queued.
    void render_toy();

    // --- the wipers (game_actor_wipers.cpp) ---

    // The "wipers" switch: on (the blade at rest, the channels from frame 0) unless a
    // sweep still runs, or off (the channels end their current sweep).
    void switch_wipers();
    // The blade's angle after dt, turning at the style's far and rest ends.
    void sweep_wipers(float dt);
    // The blade moved by dt between rest and far_end, one sweep out and back per length.
    void turn_blade(float dt, float far_end, float rest, float length);
    // Step 20: the wiper channels advance while they run.
    void advance_wiper_channels(float dt);

    // --- the decals (game_actor_decals.cpp) ---

    // The three decals made anew with their materials, then fit_decals.
    void create_decals();
    // The boxes, scales and offsets from the vehicle's shape extents and model radius.
    void fit_decals();
    // The receivers in the decal's box at projector p, the scissor rectangle they cover on
    // view and the world-to-texture matrix.
    void project_decal(rect_t* scissor, mat4_t* texture, const viewport_t& view, game_actor_decal_t& decal,
                       const vec3_t& p);
    // The shadow (not in the cab or bumper views) and the selected beam's pool (only with
    // the head lights on), each drawn at once through its scissor.
    void render_shadow_decal(r_context_t* context);
    void render_beam_decal(r_context_t* context);
    // The decal the shadow's (is_beam false) or the beam's pass draws with its projector
    // position p (the truck's position plus the offset turned, the beam's z x 0.92 in the
    // bumper view), or null when that pass draws nothing.
    game_actor_decal_t* get_decal_pass(bool is_beam, vec3_t* p);
    // The segment leaves the receivers of the three decals.
    void remove_decal_receiver(const void* segment);

    // --- queries ---

    vehicle_4wheel_u* get_vehicle() const;  // the live vehicle, or null
    driveable_vehicle_data_u* get_truck_data() const;  // the live vehicle data, or null
    quat_t get_vehicle_orientation() const;
    void get_focus_point(vec3_t* out) const;
    void get_listener_velocity(vec3_t* out) const;
    void get_hook_position(vec3_t* out) const;
    bool get_wheel_position(vec3_t* out, unsigned wheel) const;
    float get_damage() const;
    void move_truck_to(const vec3_t& position);

    // --- money, points and fuel (game_actor_economy.cpp) ---

    // 3000 x damage + 100 x the empty part of the tank + the flat fee of 1500.
    float get_service_cost() const override;
    // The emergency call: counted, the flat fee in full, the fuel and the repair as refuel
    // and pay_damage charge them, the truck and the trailer back at their safe placements
    // and every active AI vehicle flagged for removal.
    void call_911() override;
    // Step 7: while the engine runs the tank empties (faster under load); at 0 the engine
    // stops with the HUD's out-of-fuel message.
    void update_fuel(float dt);

    // --- statistics, safe placements and the city (game_actor_stats.cpp) ---

    // Step 13: upright, four wheels down on ground 13 or 14: the truck's placement (and
    // the towed trailer's) become the safe ones.
    void update_safe_placement();
    // Step 15: the game time by the host's last delta, the distance by speed x dt.
    void update_statistics(float dt);
    // One frame's figures: distance driven (hauled too with a trailer), the host's delta,
    // and the group of trucks' closeness and length (counted while the closeness is above 0).
    void add_statistics(float distance, float host_dt, float group_closeness, uint32_t group_length);
    // Step 21: the city the truck stands in (welcomed on entry) and the offence of
    // speeding above the limit in or out of a city.
    void update_city(float dt);

    // --- the hired drivers (game_actor_drivers.cpp) ---
    const std::vector<driver_data_u*>& get_hired_drivers() const override;
    void hire_driver(driver_data_u* driver) override;
    void fire_driver(driver_data_u* driver) override;

    // --- the trailer ---

    // The live trailer linked (towed), or null; the live candidate within reach, or null.
    trailer_u* get_trailer() const;
    trailer_u* get_attach_candidate() const;
    // Holds trailer (a counted reference) as the candidate of this frame.
    void set_attach_candidate(trailer_u* trailer);
    // With a live candidate: its hitch (the vehicle's body, the hook), then it becomes the
    // linked trailer and the candidate is dropped.
    void hitch();
    // The linked trailer's unhitch (it drops the link itself); then a live mission at its
    // target is finished (success, truck stopped).
    void unhitch();
    // Drops the link when it is trailer's (the trailer came off or goes).
    void drop_trailer(const trailer_u* trailer);

    // --- mission_truck_t ---
    float get_points() const override { return points; }
    void add_points(float amount) override;
    void add_money(float amount) override;
    void set_parking_brake(bool is_engaged) override;
    bool has_vehicle() const override { return get_vehicle() != nullptr; }
    float get_vehicle_damage() const override { return get_damage(); }
    void set_vehicle_placement(const placement_t& placement) override;
    model_desc_u* get_vehicle_model() const override;
    placement_t get_vehicle_placement() const override;
    void stop_vehicle() override;
    bool has_hud() const override { return hud != nullptr; }
    void show_hud_message(const string& text, float seconds) override;
    // The HUD's trailer icon and the towed trailer's load damage bar (nothing without a HUD).
    virtual void show_hud_trailer_icon(bool is_shown);
    virtual void set_hud_trailer_damage(float damage);
    void show_mission_time(bool is_shown) override;
    void set_mission_time(float seconds) override;
    void show_action_hint(kdop_item_u* point) override;
    void hide_action_hint(kdop_item_u* point) override;
    void set_hud_visible(bool is_visible) override;
    void set_vehicle_damage(float damage) override;
    float get_tank() const override { return tank; }
    void set_tank(float level) override { tank = level; }
    bool is_engine_running() const override { return engine_on; }
    bool is_parking_brake_engaged() const override { return parking_brake; }
    int get_gear() const override;
    bool has_trailer() const override { return get_trailer() != nullptr; }
    void add_quest_passed() override { ++quest_passed; }
    void add_special_offer_income(float income) override { special_offer_income += income; }
    unit_base_t* take_vehicle() override;
    void replace_truck(unit_base_t* vehicle_data, const placement_t& placement) override;
    void set_vehicle(unit_base_t* vehicle) override;
    void on_vehicle_changed() override;
    void load_interior() override;
    void create_driver() override;
    float get_vehicle_speed_kmh() const override;
    void set_vehicle_light_flags(uint32_t bits) override;
    void clear_vehicle_light_flags(uint32_t bits) override;
    mission_job_statistics_t get_job_statistics() const override;
    void set_job_statistics(const mission_job_statistics_t& statistics) override;
    float get_money() const override { return money; }
    void refuel() override;
    void pay_damage() override;
    void pay_hotel() override;
    uint32_t get_scales_fine() const override;
    void pay_fine(uint32_t amount) override;

    // --- police_truck_t ---
    kdop_item_u* get_ground_item() const override;
    void pay_police_fine() override;

    // --- reflection_truck_t ---
    vec3_t get_focus_point() const override;
    int get_mirror_side() const override;
    void get_cab_camera_matrices(mat4_t* view, mat4_t* projection) const override;
    void get_mirror_corners(bool left, vec3_t out[4]) const override;
    void render_interior_mirrors(r_context_t* context) override;
    placement_t update_mirror_camera() override;
    void update_model_placement(r_context_t* context) override;

    // --- saved attributes ---
    unit_base_t* vehicle_data = nullptr;  // counted link: the vehicle's data
    unit_base_t* vehicle = nullptr;       // owned vehicle_4wheel_u
    float tank = 1.0f;
    float money = 10000.0f;
    float points = 0.0f;
    bool parking_brake = false;
    bool motor_brake = false;
    bool hlights = false;
    bool low_beam = true;
    bool wipers_active = false;
    uint32_t truck_color = GAME_ACTOR_COLOR;
    bool inside_city = true;
    float total_game_time = 0.0f;
    float hauled_distance = 0.0f;
    float drive_distance = 0.0f;
    float trekla_distance = 0.0f;
    float trekla_time = 0.0f;
    uint32_t max_trekla_size = 0;
    uint32_t job_delivered = 0;
    uint32_t quest_passed = 0;
    float max_job_income = 0.0f;
    float min_job_income = 0.0f;
    float total_job_income = 0.0f;
    float total_company_job_income = 0.0f;
    float total_fine_amount = 0.0f;
    float total_service_amount = 0.0f;
    uint32_t call911_count = 0;
    float special_offer_income = 0.0f;
    array_dyn_t<unit_base_t*> hired_drivers;  // counted links to driver_data_u

    // --- state ---
    game_actor_light_t low_beam_light;
    game_actor_light_t high_beam_light;
    float wiper_angle = 8.0f;
    float wiper_direction = 1.0f;
    float modern_wiper_max = 187.0f;
    float modern_wiper_rest = 8.0f;
    float classic_wiper_max = 160.0f;
    float classic_wiper_rest = 10.5f;
    bool modern_interior = false;
    int exterior_wiper_channel = -1;  // on the vehicle's wiper model

    // The cab's models (owned model_object_u, null without a cab) and its camera packet.
    unit_base_t* interior_model = nullptr;
    unit_base_t* hood_model = nullptr;
    unit_base_t* mirrors_model = nullptr;
    unit_base_t* cab_anim_model = nullptr;
    unit_base_t* driver_model = nullptr;
    pp_camera_u* cab_camera_packet = nullptr;  // owned
    // Animation channels of the cab's models; -1 none.
    int driver_channel = -1;
    int steering_wheel_channel = -1;
    int cab_wiper_channel = -1;
    int fan_channel = -1;
    int book_channel = -1;
    int speedometer_channel = -1;
    int rpm_gauge_channel = -1;
    int fuel_gauge_channel = -1;
    float book_swing = 0.5f;
    unit_base_t* glass_0 = nullptr;  // owned game_actor_glass_u, the left half
    unit_base_t* glass_1 = nullptr;  // owned, the right half

    // The toy's scene, chain and models (owned; the models are null without a toy model).
    physics_scene_t* toy_scene = nullptr;
    physics_dynamic_actor_t* toy_bodies[TOY_BODIES] = {};
    physics_joint_t* toy_joints[TOY_BODIES - 1] = {};
    unit_base_t* toy_models[TOY_BODIES] = {};
    // Tells the truck after every step of the toy's top ball.
    class toy_step_hook_t : public physics_actor_listener_t {
    public:
        explicit toy_step_hook_t(game_actor_u* owner) : owner_(owner) {}
        void on_step(physics_actor_t*) override { owner_->drive_toy_anchor(); }

    private:
        game_actor_u* owner_;
    };
    toy_step_hook_t toy_step_hook{this};
    bool engine_on = false;
    bool engine_change_pending = false;
    bool engine_change_target = false;
    float engine_change_timer = 0.0f;

    // The HUD and the two cameras, owned.
    game_hud_t* hud = nullptr;
    unit_base_t* actor_camera = nullptr;
    unit_base_t* mirror_camera = nullptr;

    // The cameras' state; the controls write the free camera and the head.
    int camera_mode = ACTOR_CAMERA_CHASE;
    vec3_t free_camera_position;
    float free_camera_yaw = 0.0f;    // degrees, 0..360; the chase camera's orbit angle
    float free_camera_pitch = 0.0f;  // degrees
    float free_camera_roll = 0.0f;   // degrees
    float head_yaw = 0.0f;           // degrees, right limit .. left limit
    float pull_in = 1.0f;            // 0..1: how far out the chase and top views stand
    vec3_t chase_heading;            // the smoothed heading angles of the chase view
    float speed_state = 0.0f;        // 0..1: the chase view's speed factor
    float top_slide = -1.0f;         // -1..1: the top view's slide ahead or behind
    vec3_t roadside_point;           // the roadside camera's fixed point
    float view_fov = 57.0f;          // the field of view the mode set last
    float view_near = 1.0f;          // the near value the mode set last

    float steering = 0.0f;  // -1..1
    float clutch = 0.0f;    // 0..1
    bool cruise_control = false;
    float cruise_speed = 0.0f;  // km/h
    float cruise_timer = 0.0f;
    bool reverse_armed = false;
    bool left_indicator = false;
    bool right_indicator = false;
    float blink_phase = 0.0f;
    float rpm_needle = 0.0f;
    uint64_t needle_frame = UINT64_MAX;  // the frame the needle last moved in
    uint64_t frame = 0;                  // frames stepped by update_frame
    float frame_dt = 0.0f;               // the frame time of the current frame
    float crash_cooldown = 0.3f;
    float smooth_throttle = 0.0f;
    unit_base_t* sound_data = nullptr;  // counted link: the sound_group_data_u in use
    uint32_t scratch_index = 0;
    vec3_t last_crash_position;
    float air_brake_timer = -1.0f;
    float start_fade = -1.0f;
    float stop_fade = -1.0f;
    float sound_volume = ACTOR_SOUND_VOLUME;
    pp_scene_light_u* cab_scene_light = nullptr;  // owned by the cab; null without one
    game_actor_decal_t shadow_decal;
    game_actor_decal_t low_beam_decal;
    game_actor_decal_t high_beam_decal;
    float overrev_time = 0.0f;
    placement_t safe_truck_placement;
    placement_t safe_trailer_placement;
    unit_base_t* trailer = nullptr;           // counted link: the towed trailer_u
    unit_base_t* attach_candidate = nullptr;  // counted link: a trailer_u within reach

    // The control set-up.
    int control_mode = ACTOR_CONTROL_KEYBOARD;
    int joystick_index = -1;
    const inp_trigger_t* joystick_record = nullptr;
    bool force_feedback = false;
    int brake_axis = -1;
    int throttle_axis = -1;
    int steer_axis = -1;
    float brake_offset = 0.0f;
    float throttle_offset = 0.0f;
    float brake_scale = 0.0f;
    float throttle_scale = 0.0f;
    float steer_exponent = 1.0f;
    float steer_rate = 2.0f;
    float throttle_input = 0.0f;
    float brake_input = 0.0f;
    float steer_input = 0.0f;
    int ff_effects[ACTOR_FF_EFFECTS] = {-1, -1, -1, -1};  // first, second, third, fourth
    int32_t ff_speed_params[ACTOR_FF_PARAMS] = {};
    float ff_timer = 0.0f;

    // Whether the controller's current camera is this truck's actor camera.
    bool is_own_camera_current() const;

private:
    // What a capped charge takes of cost: never more than the money held, nothing once the
    // money is below 0.
    float affordable(float cost) const;
    // The HUD's welcome with the nearest city's name; nothing without a city item.
    void welcome_to_city();
    mutable std::vector<driver_data_u*> hired_view_;  // get_hired_drivers' answer
    // Drops the sound set and the three decals.
    void release_sounds_and_decals();
    // The shadow's or the beam's pass drawn at once through its scissor.
    void render_decal(r_context_t* context, bool is_beam);
    // Closes and deletes the HUD, releases the two cameras.
    void release_view();
    // The engine-brake switch turned off with its lamp.
    void release_vehicle();
    float rest_wiper_angle() const { return modern_interior ? modern_wiper_rest : classic_wiper_rest; }
    float max_wiper_angle() const { return modern_interior ? modern_wiper_max : classic_wiper_max; }
};

// The chase view's heading state after dt of smoothing towards the truck's heading target
// (degrees): the signed difference is corrected at min(|d| x 0.05, 1) x d x 1.2 a second
// unless it is 0.1 or less.
float game_actor_chase_heading_step(float state, float target, float dt);
// The chase camera's base distance D' at orbit angle orbit (degrees).
float game_actor_chase_base_distance(float orbit, bool has_trailer);

// The live vehicle data unit found by name, as drivable vehicle data, or null.
driveable_vehicle_data_u* game_actor_find_truck(const char* name);

}  // namespace zelvo

#pragma GCC visibility pop
