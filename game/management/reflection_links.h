// What the reflection cube maps and the rear-view mirror use of classes other folders build.
//
// The game controller's cube passes and its mirror reach the player's truck, the AI traffic
// and the main menu's showroom truck through the small interfaces below:
//   - the player's truck (the game controller's unit of the class "game_actor") derives
//     from reflection_truck_t;
//   - the AI traffic hands its drawing side to the game controller
//     (game_ctrl_u::traffic_drawing) for as long as it exists, and takes it back before it
//     goes;
//   - the menu's truck (menu_ctrl_u::truck) derives from reflection_vehicle_t.
// A unit without its interface counts as missing: without a truck the vehicle cube is drawn
// from the origin and no mirror is drawn; without traffic no cars are reflected; without a
// menu truck the menu draws no cube.
#pragma once

#include "zxcore/math/mat_sq.h"
#include "zxcore/math/placement.h"

namespace zelvo {
class r_context_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// Which rear-view mirror the driver looks at (reflection_truck_t::get_mirror_side).
enum mirror_side_t : int {
    MIRROR_SIDE_NONE = 0,   // not in the interior view
    MIRROR_SIDE_LEFT = 1,   // the head turned left
    MIRROR_SIDE_RIGHT = 2,  // any other interior view
};

// The player's truck as the reflections and the mirror use it.
class reflection_truck_t {
public:
    // The vehicle's position raised by 1.5 m: the centre of the vehicle cube.
    virtual vec3_t get_focus_point() const = 0;
    // A mirror_side_t.
    virtual int get_mirror_side() const = 0;
    // The cab camera packet's view and projection matrices; a point goes through the view
    // first.
    virtual void get_cab_camera_matrices(mat4_t* view, mat4_t* projection) const = 0;
    // The four corner points of the interior model's left (or right) mirror.
    virtual void get_mirror_corners(bool left, vec3_t out[4]) const = 0;
    // Queues the cab's mirror models into context.
    virtual void render_interior_mirrors(r_context_t* context) = 0;
    // Updates the mirror camera and answers its placement.
    virtual placement_t update_mirror_camera() = 0;
    // Places the truck's models for this frame and queues them into context.
    virtual void update_model_placement(r_context_t* context) = 0;

protected:
    ~reflection_truck_t() = default;
};

// The AI traffic's drawing.
class reflection_traffic_t {
public:
    // Queues the traffic's cars for the pass (0 the main view or the vehicle cube, 1 the
    // mirror); is_reflection leaves out what a cube face does not show.
    virtual void render_traffic(int pass, bool is_reflection) = 0;

protected:
    ~reflection_traffic_t() = default;
};

// The main menu's truck as its vehicle cube uses it.
class reflection_vehicle_t {
public:
    // The vehicle's world position.
    virtual vec3_t get_vehicle_position() const = 0;

protected:
    ~reflection_vehicle_t() = default;
};

}  // namespace zelvo

#pragma GCC visibility pop
