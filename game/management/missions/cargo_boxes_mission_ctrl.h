// Special cargo: a cargo mission whose load is a stack of loose boxes on the trailer.
//
// Seventeen boxes stand on the trailer in three rows (six, six and five on top) as bodies
// of the physics scene. A box that touches anything but another box or a traffic trailer
// (materials 19 and 4) is lost: it stays in the world and is still drawn, but no longer
// counts. The pay is 3500 for every box still loaded, and the mission fails (with the
// parking brake) when the last box is gone. The trailer's own damage is reset every
// frame, so it neither fails the mission nor costs more than one frame's damage.
#pragma once

#include "game/management/missions/cargo_mission_ctrl.h"
#include "game/physics/physics_types.h"
#include "zxcore/collections/arrays/arrays_dyn.h"
#include "game/render/collision/collision_shapes.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class model_object_u;
class physics_dynamic_actor_t;

inline constexpr char SPECIAL_BOX_MODEL[] = "/model/misc/box.pmd";
inline constexpr char SPECIAL_BOX_COLLISION[] = "/model/misc/box.pmc";
// The boxes' material, the traffic trailers' (a box touching either is not lost), and
// the boxes' surface.
inline constexpr unsigned SPECIAL_BOX_MATERIAL = 19;
inline constexpr unsigned SPECIAL_TRAFFIC_TRAILER_MATERIAL = 4;
inline constexpr unsigned SPECIAL_BOX_SURFACE = 4;
inline constexpr float SPECIAL_BOX_MASS = 30.0f;
// The pay of one box delivered.
inline constexpr float SPECIAL_BOX_REWARD = 3500.0f;
inline constexpr unsigned SPECIAL_BOX_COUNT = 17;

// One box: its model (owned), its body and the body's shapes (owned, made from the box's
// collision; none without it). Owned by its mission; destruction deletes the shapes, the
// body, then releases the model.
struct special_box_t {
    special_box_t() = default;
    ~special_box_t();
    special_box_t(const special_box_t&) = delete;
    special_box_t& operator=(const special_box_t&) = delete;

    model_object_u* model = nullptr;
    physics_dynamic_actor_t* body = nullptr;
    physics_shape_array_t shapes;
    placement_t placement;  // where it was made: a box without a body stays there
};

class cargo_special_mission_ctrl_u;

// Hands the contacts of the box shapes to their mission.
class special_box_listener_t : public physics_contact_listener_t {
public:
    explicit special_box_listener_t(cargo_special_mission_ctrl_u* mission) : mission_(mission) {}
    void on_contact(physics_shape_t* shape, physics_shape_t* other, const vec3_t& position,
                    const vec3_t& normal) override;

private:
    cargo_special_mission_ctrl_u* mission_;
};

// Unit class "cargo_special_mission_ctrl", no attributes. Created and started as a cargo
// mission (cargo_mission_ctrl_u::start) by the quest point of a special cargo quest.
class cargo_special_mission_ctrl_u : public cargo_mission_ctrl_u {
    ZX_UNIT(cargo_special_mission_ctrl_u, cargo_mission_ctrl_u);

    explicit cargo_special_mission_ctrl_u(unit_system_t* system);
    ~cargo_special_mission_ctrl_u() override;

    // The cargo update; a load emptied before the end fails the mission with the brake;
    // the trailer's damage back to 0.
    void update() override;
    // The cargo render, then every box at its body's placement.
    void render() override;
    // The cargo finish, then every box goes and the load no longer counts.
    void finish(bool is_success, bool stop_truck) override;
    // The cargo trailer, the boxes on it, and the reward of the boxes.
    bool create_trailer(quest_data_u* quest) override;

    // A contact of two shapes, one of them a box's: a box touching anything but a box or a
    // traffic trailer is lost (its body may come to rest), and the reward counts the
    // boxes left.
    void on_box_contact(physics_shape_t* a, physics_shape_t* b);

    // The boxes still on the trailer and those that fell off (owned), in the order made
    // and lost.
    array_dyn_t<special_box_t*> loaded_boxes;
    array_dyn_t<special_box_t*> lost_boxes;
    special_box_listener_t contact_listener;
    bool finished = false;  // finish has run: an empty load no longer fails the mission

private:
    // The seventeen boxes in their rows on the trailer.
    void create_boxes();
    // One box at placement, appended to loaded_boxes.
    void create_box(const placement_t& placement);
    void release_boxes();
};

}  // namespace zelvo

#pragma GCC visibility pop
