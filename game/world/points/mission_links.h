// What the mission items ask of the game around them.
//
// Mission and quest points talk to the player's truck and its HUD (the parking brake, the
// truck's position and points, the action hint), and the mission points start jobs
// through the mission manager (its list of points, its current mission, the job's mission
// controller and trailer, the mission camera). These classes are the narrow interfaces the
// points use for that; the game controller sets the module-wide links to the truck and
// the mission manager it holds, and clears them when they go. While a link is empty the
// points act as in a world without a player (the editor, the menu): no hint, no brake, no
// offers and no job.
#pragma once

#include <cstdint>

#include "zxcore/math/placement.h"
#include "zxcore/math/vec.h"

namespace zelvo {
class unit_base_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class cargo_data_u;
class kdop_item_u;
class mission_point_item_u;

// The player's truck with its HUD, as the mission items see it.
class mission_player_t {
public:
    virtual ~mission_player_t() = default;
    // Where the truck stands in world space.
    virtual placement_t get_vehicle_placement() const = 0;
    // The player's game points, which the cargos' trailers are measured against.
    virtual float get_points() const = 0;
    virtual void set_parking_brake(bool on) = 0;
    // The truck's vehicle stops where it is.
    virtual void stop_motion() = 0;
    // The HUD's hint for the action key at item / taken away again when it is item's.
    virtual void show_action_hint(kdop_item_u* item) = 0;
    virtual void hide_action_hint(kdop_item_u* item) = 0;
    virtual void set_hud_visible(bool visible) = 0;
};

// A cargo job as a mission point sets it up. The units are referenced for the call only.
struct mission_job_t {
    cargo_data_u* cargo = nullptr;
    mission_point_item_u* source = nullptr;       // where the trailer is taken
    mission_point_item_u* destination = nullptr;  // where it is delivered
    float reward = 0.0f;
    float time_limit_s = 0.0f;  // 0: not timed
    bool is_overweight = false;
    const char* face = "";  // the portrait of the conversation
};

// The trailer of a started job, owned by its mission.
class mission_trailer_t {
public:
    virtual ~mission_trailer_t() = default;
    // Width, height and length in metres.
    virtual vec3_t get_size() const = 0;
    virtual void set_placement(const placement_t& placement) = 0;
    virtual void drop_to_ground() = 0;
};

// The mission manager, as the mission points see it.
class mission_manager_link_t {
public:
    virtual ~mission_manager_link_t() = default;
    virtual bool has_current_mission() const = 0;
    // The current mission's intro camera starts.
    virtual void enter_mission_camera() = 0;
    // The map's mission points in the manager's order; null for an index past the end.
    virtual uint32_t get_point_count() const = 0;
    virtual mission_point_item_u* get_point(uint32_t index) const = 0;
    // A new job mission controller, set up with job, becomes the current mission (owned
    // by the manager); false when none could be made.
    virtual bool start_job(const mission_job_t& job) = 0;
    // The current mission's new trailer (owned by the mission), made from the trailer
    // data in the controller's physics scene, marked overweight when asked; null when none
    // could be made.
    virtual mission_trailer_t* create_trailer(unit_base_t* trailer_data, bool is_overweight) = 0;
};

// The module-wide links; both null until the game controller sets them.
struct mission_links_t {
    mission_player_t* player = nullptr;
    mission_manager_link_t* missions = nullptr;
};

mission_links_t& mission_links();

}  // namespace zelvo

#pragma GCC visibility pop
