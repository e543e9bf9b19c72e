// Cargo missions: a trailer waits at a start place and must be delivered to a target.
//
// The player hitches the trailer, tows it to the target and unhitches it there with its
// axle within 3 m of the target's point (the height does not count); unhitched in line
// with the target (within 5 degrees) it earns the backing bonus. The pay is the reward
// less the trailer's damage share. The marker shows the trailer until it is hitched, then
// the target. A quest may lend the player another truck for the mission: the player's
// own truck waits out of the world and comes back 5 m beside the lent one when the
// mission is destroyed.
//
// cargo_mission_ctrl_u tows one trailer, cargo_double_mission_ctrl_u a pair (which can no
// longer be delivered once its second trailer has come off); the special cargo of loose
// boxes derives from the first (cargo_boxes_mission_ctrl.h).
#pragma once

#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_lending.h"
#include "game/management/missions/mission_marker.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class mission_trailer_link_t;
class quest_data_u;


// Unit class "cargo_mission_ctrl", no attributes. Created by a quest point of a cargo
// quest as the mission manager's current mission (owned by the manager), then started.
class cargo_mission_ctrl_u : public base_mission_ctrl_u {
    ZX_UNIT(cargo_mission_ctrl_u, base_mission_ctrl_u);

    // Gives a lent truck back and releases what destroy did not.
    ~cargo_mission_ctrl_u() override;

    // Starts the mission of quest: the trailer at start, delivered to target. Keeps the
    // truck's placement for a retry, the quest's limits, clock, reward and points; lends
    // the quest's vehicle; makes the marker and then the trailer (create_trailer). A quest
    // without a live trailer ends at once as a failure (finish) with nothing made.
    void start(quest_data_u* quest, const placement_t& start, const placement_t& target);

    // The base update, then the marker's animation and pose and the trailer's update.
    void update() override;
    // The marker when it meets the view, then the trailer.
    void render() override;
    void render_extra() override;
    // The trailer's position and rotation (zero and identity without one); the target's.
    vec3_t get_subject_position() override;
    vec3_t get_target_position() override { return target_place.position; }
    quat_t get_subject_orientation() override;
    quat_t get_target_orientation() override { return target_place.rotation; }
    // The trailer while a live trailer is not hitched, else the target.
    vec3_t get_marker_position() override;
    // Sets the final chat (the quest's success or fail chat) and the penalty (the
    // trailer's damage), runs the base finish; then, with the player's truck, a success
    // counts the quest as passed (the truck's count and special offer income, the mission
    // manager), and the trailer and the marker go either way. Once the end has begun a
    // further call only engages the parking brake (the base's rule).
    void finish(bool is_success, bool stop_truck) override;
    // With a live trailer: mission_trailer_delivered at the target, which may set
    // backing_bonus.
    bool is_at_target() override;
    // The live trailer's damage, else 0.
    float get_cargo_damage() override;
    // Makes the quest's trailer at start_place (one trailer, lifted, the world loaded
    // around it, dropped). False, logged, when it cannot be made.
    virtual bool create_trailer(quest_data_u* quest);

    // The trailer's interface while it is alive, else null.
    mission_trailer_link_t* get_trailer() const;

    placement_t start_place;     // where the trailer waits
    placement_t target_place;    // where it must be delivered
    mission_marker_t target_marker;  // "/model/point/unload.pmd" at the target
    unit_base_t* cargo_trailer = nullptr;  // owned
    mission_lent_truck_t lent_truck;       // the player's own truck while the quest's is lent
    quest_data_u* quest = nullptr;         // counted: the quest being played

protected:
    // The final chat of the quest's success or fail chat.
    void set_final_chat(bool is_success);
    // Counts the passed quest with the player's truck.
    void count_passed_quest();
    // Releases the trailer and the marker.
    void release_cargo();
    // Everything the mission holds, the lent truck given back first.
    void release_all();
};

// Unit class "cargo_double_mission_ctrl", no attributes: a pair of trailers.
class cargo_double_mission_ctrl_u : public cargo_mission_ctrl_u {
    ZX_UNIT(cargo_double_mission_ctrl_u, cargo_mission_ctrl_u);

    // False once the second trailer has come off, else as one trailer.
    bool is_at_target() override;
    // The pair of the quest's trailer and trailer_double at start_place, neither lifted
    // nor dropped.
    bool create_trailer(quest_data_u* quest) override;
};

}  // namespace zelvo

#pragma GCC visibility pop
