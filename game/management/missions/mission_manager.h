// The mission manager: the game's record of the player's quests.
//
// It keeps the quests that are open and not yet passed, decides which quest points of the
// map offer their quest (by the player's points), owns the one mission that runs, swaps
// the intro camera in and out of the controller's current camera, and lists the map's
// mission points, from which generic jobs start. Only the list of unfinished quests is
// written into saved games; a running mission never is.
#pragma once

#include "game/management/missions/generic_jobs.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "zxcore/units/unit_declare.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class base_ctrl_u;
class base_mission_ctrl_u;
class mission_truck_t;
class quest_data_u;

// Unit class "mission_manager"; its one attribute is unfinished_quests. Created by the
// game controller for a new game (then open_quests) or read from a saved game, owned by
// it, and updated and drawn by it each frame. The world it works on is the module's
// current controller.
class mission_manager_u : public unit_t {
    ZX_UNIT(mission_manager_u, unit_t);

    // Creates the intro camera (the unit class "mission_camera", when it is registered),
    // then collect_mission_points; the job maker is generic_jobs.
    explicit mission_manager_u(unit_system_t* system);
    // Releases what destroy did not.
    ~mission_manager_u() override;

    // Every item of the controller's item array of map type 5, in order: the point finds
    // its nearest city and a reference to it is appended to mission_points.
    void collect_mission_points();
    // Appends every quest of the resource server's quest list whose open flag is set, in
    // the server's order; then update_quest_points. For a new game.
    void open_quests();
    // Without the player's truck nothing changes. Otherwise each quest point (map type 13)
    // of the item array offers its quest exactly when the quest's game_points are at most
    // the player's points and the quest is in unfinished_quests; a point without a live
    // quest is switched off with "No quest assigned in kdop-item %d" (its index in the
    // item array).
    void update_quest_points();
    // The quest is passed: its first entry leaves unfinished_quests, its next quest is
    // appended unless already listed, then update_quest_points.
    void on_quest_passed(quest_data_u* quest);
    // The current mission's update and render, when there is one.
    void update_mission();
    void render_mission();
    // Saves the controller's current camera when it is alive, then starts the intro and
    // makes the intro camera current. Without an intro camera the intro's end follows at
    // once (leave_mission_camera, and the mission runs). Run when a quest point's
    // conversation ends while a mission exists.
    void enter_mission_camera();
    // Only with a live saved camera: it becomes current again, the reference goes, and a
    // current mission starts running. Called by the intro camera at the intro's end.
    void leave_mission_camera();

    // Makes mission (a new unit, no reference taken) the current mission, owned; the one
    // there before is destroyed. Null only destroys it.
    void set_current_mission(base_mission_ctrl_u* mission);
    // Destroys the current mission (the unit stays in memory until the garbage collection)
    // and empties the slot.
    void destroy_current_mission();
    // Whether quest is listed in unfinished_quests (by identity).
    bool is_unfinished(const quest_data_u* quest) const;

    array_dyn_t<unit_base_t*> mission_points;  // counted references to the map's mission points
    array_dyn_t<unit_base_t*> unfinished_quests;  // attribute: links to quest_data_u
    base_mission_ctrl_u* current_mission = nullptr;  // owned; null while none runs
    unit_base_t* mission_camera = nullptr;  // owned intro camera; null until its class exists
    unit_base_t* saved_camera = nullptr;    // counted: the controller's camera before the intro
    // The player's truck while the game has one; set and cleared by the truck's owner.
    mission_truck_t* truck = nullptr;
    // The maker of the generic jobs: generic_jobs, unless a test puts its own in place.
    mission_job_maker_t* job_maker = nullptr;
    generic_jobs_t generic_jobs{this};

private:
    void release_all();
};

// The module's current controller as a world controller, or null.
base_ctrl_u* mission_world();
// The live mission manager of the module's current controller when that is a game
// controller, else null (the editor and the menu have none).
mission_manager_u* game_mission_manager();

}  // namespace zelvo

#pragma GCC visibility pop
