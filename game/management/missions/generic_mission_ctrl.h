// Generic missions: the cargo jobs that companies offer at their mission points.
//
// A mission point (map type 5) offers one of its company's cargos for delivery to another
// mission point; when the player takes the job the point starts this mission through the
// mission manager's job maker (generic_jobs.h) and has the job's trailer made and placed.
// The job runs like a cargo quest (mission_trailer.h: the trailer's axle within 3 m of the
// target, the backing bonus in line within 5 degrees), with its marker at the target
// point's delivery node, but it is no quest: it opens nothing, a failure goes straight to
// the retry question, and a delivered job counts into the player's job statistics. The
// reward grows by 20 % for a timed job and by 30 % for an overweight one; the mission
// writes a one-line description of the job.
#pragma once

#include "game/management/missions/base_mission_ctrl.h"
#include "game/management/missions/mission_links.h"
#include "game/management/missions/mission_marker.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class cargo_data_u;
class mission_point_item_u;

// The reward grows by the shares the mission point offers (MISSION_TIMED_SHARE and
// MISSION_OVERWEIGHT_SHARE, mission_point_item.h). The points a job gives.
inline constexpr float JOB_POINTS = 2.0f;
// The target point's node where the cargo is delivered.
inline constexpr uint32_t JOB_DELIVERY_NODE = 2;

// Unit class "generic_mission_ctrl", no attributes. Created by the job maker as the
// mission manager's current mission (owned by the manager), then started; its trailer is
// made by create_trailer right after.
class generic_mission_ctrl_u : public base_mission_ctrl_u {
    ZX_UNIT(generic_mission_ctrl_u, base_mission_ctrl_u);

    // A job goes straight to the retry question after a failure.
    explicit generic_mission_ctrl_u(unit_system_t* system);
    // Releases what destroy did not.
    ~generic_mission_ctrl_u() override;

    // Starts the job of carrying cargo from source to target for reward (time_limit_s
    // above 0: timed; is_overweight: overweight), the final chat with the face avatar.
    // Keeps the truck's placement for a retry, makes the marker at the target's delivery
    // node, writes the description and sets the reward and points. False, logged, with
    // nothing changed when the cargo, the target or its delivery node is missing.
    bool start(cargo_data_u* cargo, mission_point_item_u* source, mission_point_item_u* target, float reward,
               float time_limit_s, bool is_overweight, const char* avatar);
    // The job's trailer made from trailer_data (marked overweight when asked) in the
    // controller's physics scene; owned by the mission, and reached by the caller through
    // the returned interface until the mission ends. Null when it cannot be made.
    mission_trailer_t* create_trailer(unit_base_t* trailer_data, bool is_overweight);

    // The base update, then the marker's animation and pose and the trailer's update.
    void update() override;
    // The marker when it meets the view, then the trailer; the trailer's extra pass.
    void render() override;
    void render_extra() override;
    // Forwarded to the trailer.
    void remove_decal_receiver(const void* receiver) override;
    // The trailer's position and rotation (zero and identity without one); the target's.
    vec3_t get_subject_position() override;
    vec3_t get_target_position() override { return target_place.position; }
    quat_t get_subject_orientation() override;
    quat_t get_target_orientation() override { return target_place.rotation; }
    // The trailer while a live trailer is not hitched, else the target.
    vec3_t get_marker_position() override;
    // The penalty (the trailer's damage), the base finish, the trailer and the marker go;
    // a success with the player's truck counts into its job statistics. Once the end has
    // begun a further call only engages the parking brake (the base's rule).
    void finish(bool is_success, bool stop_truck) override;
    // With a live trailer: mission_trailer_delivered at the target.
    bool is_at_target() override;
    // The live trailer's damage, else 0.
    float get_cargo_damage() override;

    // The trailer's interface while it is alive, else null.
    mission_trailer_link_t* get_trailer() const;

    mission_marker_t target_marker;  // "/model/point/unload.pmd" at the target
    cargo_data_u* cargo = nullptr;   // counted: the cargo carried
    mission_point_item_u* target_point = nullptr;  // counted: where the cargo goes
    placement_t target_place;  // the delivery node: its position, the rotation of its direction
    unit_base_t* cargo_trailer = nullptr;  // owned: the job's trailer

private:
    // The trailer as the mission point places it.
    class placed_trailer_t : public mission_trailer_t {
    public:
        explicit placed_trailer_t(generic_mission_ctrl_u* job) : job_(job) {}
        vec3_t get_size() const override;
        void set_placement(const placement_t& placement) override;
        void drop_to_ground() override;

    private:
        generic_mission_ctrl_u* job_;
    };

    void write_description(float reward);
    void count_delivery();
    void release_cargo();
    void release_all();

    placed_trailer_t placed_trailer_{this};
};

}  // namespace zelvo

#pragma GCC visibility pop
