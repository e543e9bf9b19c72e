// The game controller: a game in progress.
//
// "map" and "preview" make it current and start it. Its start sets up the world, reads
// the map named by the game process, continues the saved game named by the second map
// argument or begins a new one, reads the police file and inserts the bug report window;
// each frame it advances the game and draws it; when the game is over it returns to the
// main menu through "exit" once the message box has closed.
//
// A game's progress is three units, written together as the saved game (game_saves.cpp):
// the truck (class "game_actor"), the environment (class "environment") and the mission
// manager (class "mission_manager"). The controller holds them by class name, so that a
// class that the program does not register yet simply has no unit: a new game makes
// each registered class's unit, and a saved game must hold a live root of each of them.
// The steps that need what a unit of such a class does (the truck's start and its
// placement on the ground, the quests opened, the traffic, the cameras, the police's
// frame) are taken by the classes that bring them.
#pragma once

#include "game/management/base_ctrl_unit.h"
#include "zxcore/collections/owner_ptr.h"
#include "zxcore/math/placement.h"
#include "zxshared/render/viewport.h"
#include "zxshared/resource/c_item_ptr.h"

// Classes of the driver base, visible beyond the module.
namespace zelvo {
class r_context_t;
class r_drawable_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class environment_u;
class mission_manager_u;
class police_ctrl_u;
class police_traffic_t;
class police_truck_t;
class reflection_traffic_t;
class reflection_truck_t;
class traffic_u;

inline constexpr uint32_t GAME_SEGMENT_POOL = 1022;
inline constexpr float GAME_QUERY_BUDGET_MS = 20.0f;
inline constexpr float GAME_LANE_WIDTH = 4.5f;
// Half extents of the box around the truck that every view volume holds before the first
// frame.
inline constexpr float GAME_START_VIEW_HALF_X = 10.0f;
inline constexpr float GAME_START_VIEW_HALF_Y = 30.0f;
inline constexpr float GAME_START_VIEW_HALF_Z = 10.0f;
// The classes of the three progress units, in the order of the saved game.
inline constexpr const char* GAME_ACTOR_CLASS = "game_actor";
inline constexpr const char* GAME_ENVIRONMENT_CLASS = "environment";
inline constexpr const char* GAME_TRAFFIC_CLASS = "traffic";
inline constexpr const char* GAME_MISSION_MANAGER_CLASS = "mission_manager";
// The police file and the class of its root.
inline constexpr const char* GAME_POLICE_FILE = "/unit/police/police.kvi";
inline constexpr const char* GAME_POLICE_CLASS = "police_ctrl";
// The bug report window: class, name, flags and script; the impulse that shows it.
inline constexpr const char* GAME_BUGREPORT_CLASS = "system_04";
inline constexpr const char* GAME_BUGREPORT_NAME = "bugreport";
inline constexpr unsigned GAME_BUGREPORT_FLAGS = 1;
inline constexpr const char* GAME_BUGREPORT_SCRIPT = "/ui/bugreport.esc";
inline constexpr int GAME_IMPULSE_BUGREPORT = 90;
// The opening conversation of a new game: its quest and the seconds after the start.
inline constexpr const char* GAME_START_QUEST = "quest.game_start";
inline constexpr float GAME_OPENING_DELAY = 0.1f;
// The sky cubes' periods, seconds.
inline constexpr float GAME_WATER_CUBE_PERIOD = 2.0f;
inline constexpr float GAME_GENERIC_CUBE_PERIOD = 5.0f;
// The rear-view mirror's view before it was first on the screen.
inline constexpr rect_t GAME_MIRROR_RECT{200.0f, 400.0f, 400.0f, 200.0f};
inline constexpr float GAME_MIRROR_NEAR = 1.0f;
inline constexpr float GAME_MIRROR_FAR = 3500.0f;
inline constexpr float GAME_MIRROR_FOV = 57.0f;  // degrees
// The depth range the cab's mirror models are drawn in, over the cleared mirror area.
inline constexpr float GAME_MIRROR_DEPTH_NEAR = 0.9999f;
inline constexpr const char* GAME_START_AVATAR = "secretary";

// Unit class "game_ctrl" with an empty attribute table. Its destroy releases, in this
// order: the bug report window, the service checks, the pooled segments, then the
// environment, the truck, the police and the mission manager.
class game_ctrl_u : public base_ctrl_u {
    ZX_UNIT(game_ctrl_u, base_ctrl_u);

    // The world controller's constructor, the mirror view's defaults, then the segment
    // pool reserved for GAME_SEGMENT_POOL segments and the query budget of
    // GAME_QUERY_BUDGET_MS.
    explicit game_ctrl_u(unit_system_t* system);
    ~game_ctrl_u() override;

    // In this order: the world set up (start, unit directories, the three vehicle
    // storages, the resource server); the default view; the mouse pointer hidden; the
    // map of the game process read; the saved game of the second map argument continued,
    // or a new game begun (the new-game flag set); the reflection setting applied; the
    // police file read; the menu music
    // fading and sound tag 10; the bug report window inserted; the markers around the
    // truck taken in; the loading window removed. A map that does not exist or does not
    // load logs its error, removes the loading window and queues "exit", so that the
    // player is taken back to the menu (or the editor) rather than left without a game.
    void start() override;
    // The world controller's update. At game over nothing else runs, and "exit" is queued
    // (once) when the message box is not shown. Without a live environment nothing else
    // runs either. Then the physics step by the frame time, the bug report window on its
    // impulse, and the opening step (see start_opening_conversation).
    void update() override;
    // Nothing without a live environment. Otherwise, on the game process's main context:
    // the game clock, a black clear of colour, depth and stencil, the camera applied,
    // the visibility pass, the truck and the traffic, the missions and the police,
    // vegetation, the flare flush, the shader queues, in the interior view the rear-view
    // mirror, and the camera and the shader queues once more.
    void render() override;
    // The reflection cubes before the frame's view is pushed (game_reflections.cpp), only
    // while reflections are on: the water cube when its timer ran out (then
    // GAME_WATER_CUBE_PERIOD), half the vehicle cube, and the generic cube when its timer
    // ran out (then GAME_GENERIC_CUBE_PERIOD) unless the water cube was drawn in this frame.
    void prepare_frame() override;

    // --- the reflections and the mirror (game_reflections.cpp) -------------------------
    // "g_reflection" read as an integer: reflections are on when it is not 0; the game
    // process's reflection textures bound to their cubes or unbound, the environment's
    // reflections-off flag set to match, and the generic cube due at once.
    void apply_reflection_setting();
    // The sky cube pass (reflection_cubes.h) into drawable, from the cube centre.
    void render_environment_cube(r_drawable_t* drawable);
    // Half the game process's vehicle cube from the cube centre, with the traffic.
    void render_vehicle_cube();
    // The truck's focus point, or the origin without a truck.
    vec3_t get_cube_centre() const;
    // The mirror view's defaults: GAME_MIRROR_RECT as its rectangle and orthographic
    // rectangle, GAME_MIRROR_NEAR, GAME_MIRROR_FAR and GAME_MIRROR_FOV, every flag clear.
    void init_mirror_view();
    // Projects the corners of the left (or right) mirror through the cab camera onto the
    // screen of the game process's view. When the mirror meets the screen's width the
    // mirror view's rectangles become (smallest x, largest x, largest y, smallest y) and
    // the answer is true; otherwise, and without a truck, false and the mirror view keeps
    // its rectangle.
    bool compute_mirror_rect(bool left);
    // Draws the rear-view mirror into its rectangle on the screen: the area cleared to the
    // nearest depth, the cab's mirror models, then the world seen by the truck's mirror
    // camera (mirrored) within the near view; the game's view set again afterwards.
    // Nothing when the mirror is off the screen.
    void render_mirror(r_context_t* context, bool left);
    // The player's truck as the reflections use it: the live truck unit when its class
    // gives that side (reflection_links.h), else null.
    reflection_truck_t* get_reflection_truck() const;

    // Every view volume of both sets becomes the hull of the box around p
    // (GAME_START_VIEW_HALF_*), the query time restarts and the marker walk runs once.
    void take_in_surroundings(const vec3_t& p);

    // --- the progress units (game_saves.cpp) -------------------------------------------
    // Writes the truck, the environment and the mission manager (those that exist) to the
    // tree path as a unit text, whole or not at all: under a temporary name that replaces
    // the file only when every write succeeded. A path that cannot be created logs "Wrong
    // save name %s !"; a failed write logs the path and keeps the previous save. Whether
    // the game was saved, so that the save menu lists only written saves.
    bool save_game(const string& path);
    // Continues the saved game at the game process's second map argument: its roots are
    // sorted by class into the three progress units, other roots destroyed. A file that
    // cannot be opened gives false; so does one with a read error or without a live root
    // of each registered progress class (logged): then every root taken is destroyed and
    // the controller's units are as before.
    bool load_saved_game();
    // The environment, the truck and the mission manager made anew, each of its class when
    // that is registered, each replacing the one held before.
    void new_game();
    // The player's truck while it is a live game_actor_u, else null.
    game_actor_u* get_game_actor() override;
    const game_actor_u* get_game_actor() const override;
    // The truck's vehicle's position and rotation; the origin and no rotation without one.
    vec3_t get_observer_position() const override;
    quat_t get_observer_orientation() const override;
    // Hands the truck to the mission manager, or takes it back (before either goes).
    void link_truck();
    void unlink_truck();
    // The police of GAME_POLICE_FILE through the typed tree load (class
    // GAME_POLICE_CLASS), replacing the one held before; nothing when the file is missing,
    // no police when its root is of another class (the reader's type message).
    void load_police();

    // --- the missions (game_missions.cpp) -----------------------------------------------
    // The mission manager while it is alive, else null.
    mission_manager_u* get_mission_manager() const;
    // Whether a live quest mission runs: a current mission that is no generic job (class
    // "generic_mission_ctrl" and its derived classes).
    bool is_on_mission() const override;
    // The world controller's removal, then the current mission lets go of the segment.
    void on_segment_removed(segment_t* segment) override;

    // --- the police and the player's lane (game_police.cpp, player_lane.cpp) -----------
    // The police while they are alive, else null.
    police_ctrl_u* get_police() const;
    // The player's truck as the police and the lane use it: the live truck unit when its
    // class gives that side (police_links.h), else null.
    police_truck_t* get_truck_link() const;
    // The police's frame: their update, then the box query around the police car.
    void update_police();
    // The truck's lane coordinate on the road it stands on: 0 off every road, on an item
    // that is no road, on a road without a look and inside the road's centre region; the
    // lane next to the centre region has 1 at its middle, the sign gives the side, and a
    // one-way road shifts it to count its lanes from one edge. Against the lane's
    // direction within the road's lanes plus two the police get an offence of the wrong
    // way of the frame time; against it anywhere the traffic lets go of its group partner.
    float get_player_lane();

    // The active camera's placement; while there is none (or it is not alive), the
    // placement whose seven components are 0.
    placement_t get_camera_placement() const;

    // The service points that asked to be checked every frame: added once (by identity),
    // each holding a counted reference; removing takes the first entry of the item out
    // and keeps the order of the rest. Rearming marks every listed service point passed.
    // Each frame's update runs update_custom_check on every listed service point, in order.
    void add_service_check(kdop_item_u* point);
    void remove_service_check(kdop_item_u* point);
    void rearm_service_checks();
    void update_service_checks();
    unsigned get_service_check_count() const { return service_checks_.count; }
    kdop_item_u* get_service_check(unsigned i) const
    {
        return i < service_checks_.count ? service_checks_.data[i] : nullptr;
    }

    // The opening conversation of a new game, GAME_OPENING_DELAY seconds after the start:
    // sets the opening-conversation flag and looks up GAME_START_QUEST; a quest that is
    // missing or has no initial chat is warned about by name, the flag is cleared and the
    // game goes on without it. Otherwise a new quest point of the controller's own (not
    // in the item array) shows the quest's first initial chat with the face
    // GAME_START_AVATAR and no mission camera; the frames after the opening step let go of
    // the point once its conversation is over.
    void start_opening_conversation();

    // Whether the map was read: false after a failed start.
    bool is_map_loaded() const { return is_map_loaded_; }
    // Whether "exit" was queued by this controller.
    bool is_exit_queued() const { return is_exit_queued_; }

    // --- the AI traffic (game_traffic.cpp) ----------------------------------------------
    // The traffic while it is alive, else null.
    traffic_u* get_traffic() const;
    // A new traffic (class "traffic", when registered) replacing the one held before, its
    // pool loaded and its police side handed over; made before the map loads, so that the
    // roads and prefabs register as their segments appear.
    void create_traffic();
    // The police side taken back and the traffic let go of.
    void release_traffic();
    // The traffic's frame: the player's lane, the clock and fog, and the truck.
    void update_traffic(float dt);
    // Road and prefab items register with the traffic unless their flag word says they
    // carry none.
    void on_road_item_added(kdop_item_u* item) override;
    void on_road_item_removed(kdop_item_u* item) override;
    void on_prefab_item_added(kdop_item_u* item) override;
    void on_prefab_item_removed(kdop_item_u* item) override;

    float lane_width = GAME_LANE_WIDTH;  // metres, one lane
    police_traffic_t* traffic_link = nullptr;  // the AI traffic's side; set and cleared by the traffic
    reflection_traffic_t* traffic_drawing = nullptr;  // the AI traffic's drawing; set and cleared by the traffic
    owner_ptr_t<unit_base_t> mission_manager;  // class "mission_manager"; saved
    owner_ptr_t<unit_base_t> police;           // class "police_ctrl"; read at start, not saved
    owner_ptr_t<unit_base_t> traffic;          // class "traffic": the AI traffic; made at start, not saved
    bool is_game_over = false;  // set when the player's money falls below 0
    environment_u* environment = nullptr;      // owned; the clock and weather; saved
    owner_ptr_t<unit_base_t> game_actor;       // class "game_actor": the player's truck; saved
    c_item_ptr_t bugreport_window;             // the "bugreport" window, when its script exists
    owner_ptr_t<unit_base_t> opening_point;    // the quest point of the opening conversation
    bool is_opening_conversation = false;  // started and its point not yet released
    bool is_new_game = false;              // start began a new game
    bool is_opening_pending = true;        // the opening step has not run yet
    float opening_timer = 0.0f;            // seconds since start while the step is pending
    bool is_reflections_on = false;        // "g_reflection" is not 0, as last applied
    float generic_cube_timer = 0.0f;       // seconds until the generic cube is due
    float water_cube_timer = 0.0f;         // seconds until the water cube is due
    viewport_t mirror_view;                // the rear-view mirror's view; keeps its last rectangle

private:
    // Queues "exit" for the game's command queue, once.
    void queue_exit();
    // The opening step of one frame of dt seconds.
    void step_opening(float dt);
    // Lets go of every service check.
    void clear_service_checks();
    // environment = unit (an environment_u, may be null), releasing the one held before.
    void set_environment(unit_base_t* unit);
    void release_bugreport_window();
    // The environment, the truck, the police and the mission manager, in this order.
    void release_progress_units();

    array_dyn_t<kdop_item_u*> service_checks_;  // counted references, in the order added
    bool is_map_loaded_ = false;
    bool is_exit_queued_ = false;
};

// A new game controller in system, or null.
controller_u* game_ctrl_make(unit_system_t* system);

// The module's current controller when it is a game controller; null otherwise.
game_ctrl_u* current_game();

}  // namespace zelvo

#pragma GCC visibility pop
