// The showroom's turntable: "ui.comp.vehicle".
//
// Shows one truck or one trailer of the current controller's storages (or a copy of the
// player's truck) standing on its floor plate at the origin, its lights on (flag word
// 0x13) and its indicators blinking (bits 4 and 8, lit in the first half of each second).
// A new vehicle waits at (20, 0, 0) while the shown one slides out towards x = -20 in its
// dragged turn over 0.35 s; then it takes over and slides in to the origin over 0.35 s,
// ending at rest in the rest rotation (135 degrees about y). The camera, stored negated
// and inverted (the eye stands at -camera_position, turned by the conjugate of
// camera_rotation), moves along z over 1.5 s to 2.6 times the new vehicle's bounding
// radius. Dragging with the first button turns the vehicle at rest by one degree per unit
// of pointer movement.
//
// The view draws the vehicle in its own viewport; the room component (ui_comp_model.h)
// calls draw_floor_pass inside its own draw: the plates, then the masks at the far end of
// the depth range, then the vehicle mirrored in the floor y = 0, then the plates' overlays.
//
// Created by the UI from a window file through the entity class registry; no members of
// its own. Level 0 of init loads the six plate models and raises the current controller's
// busy count; level 0 of destroy lets every vehicle and plate go and lowers that count.
#pragma once

#include <cstdint>

#include "game/render/packets/unit_ref.h"
#include "game/ui/showroom/showroom_scene.h"
#include "zxcore/collections/owner_ptr.h"
#include "zxcore/math/quat.h"
#include "zxcore/math/vec.h"
#include "zxshared/ui/ui_view.h"

namespace zelvo {
class r_queue_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class model_object_u;
class trailer_u;
class vehicle_u;

// The vehicle's turn at rest, degrees about y.
inline constexpr float SHOWROOM_REST_ANGLE = 135.0f;
// Where a waiting vehicle stands: the slide's start.
inline constexpr float SHOWROOM_SLIDE_OFFSET = 20.0f;
inline constexpr float SHOWROOM_SLIDE_SECONDS = 0.35f;
inline constexpr float SHOWROOM_CAMERA_SECONDS = 1.5f;
// The light flags of a new vehicle and the indicators that blink.
inline constexpr uint32_t SHOWROOM_LIGHT_WORD = 0x13;
inline constexpr uint32_t SHOWROOM_INDICATORS = 4 | 8;
// The paint of a new truck: red 0x8B, green and blue 0x0B, opaque.
inline constexpr uint32_t SHOWROOM_TRUCK_PAINT = 0xFF0B0B8Bu;

// The camera's distance along z per unit of the vehicle's bounding radius: tan(27.5°) × -5
// in single precision, about -2.6028352.
float showroom_camera_factor();
// The rest rotation: 135 degrees about (0, 1, 0).
const quat_t& showroom_rest_rotation();

class ui_comp_vehicle_t : public ui_view_t {
public:
    ui_comp_vehicle_t();
    ~ui_comp_vehicle_t() override;

    // The frame: the trailer's update, the indicators' blink, the slide, the camera move.
    void handler() override;
    int init(int level) override;
    int destroy(int level) override;
    const level_list_t* get_init_list() override;
    const level_list_t* get_destroy_list() override;
    // While visible: the vehicle in its own viewport (the queue given is not used).
    void draw(r_queue_t* queue) override;
    using ui_view_t::draw;
    // The view's handling, then dragging: press and release of the first button alone,
    // pointer moves while dragging. Always false.
    bool action(ui_view_t* source, ui_action_type type, ui_act_param_t* param) override;

    // "ui.comp.vehicle".
    virtual const char* get_class_name();

    // Shows truck (trailer) index of the current controller's storage with a slide; the
    // vehicle of the other kind, shown or waiting, goes at once. False for an index past the storage (or no
    // storage), and when the unit cannot be made or set up; true when it is already shown.
    bool show_truck(unsigned index);
    bool show_trailer(unsigned index);
    // Shows a copy of vehicle at once, at the origin in the rest rotation, lit by the
    // showroom lamp and painted like the player's truck (when the controller has one).
    bool show_vehicle_copy(vehicle_u* vehicle);
    // The shown truck and trailer, with their plates, at the origin in the rest rotation.
    void reset_placement();
    // The look of the waiting truck, else of the shown one; the number of looks of that
    // truck's model (0 without one).
    void set_look(int look);
    unsigned get_look_count() const;
    // Inside the room component's draw, with its viewport and camera current.
    void draw_floor_pass();

    static const level_list_t init_list;
    static const level_list_t destroy_list;

    owner_ptr_t<trailer_u> trailer;
    owner_ptr_t<vehicle_u> truck;
    owner_ptr_t<trailer_u> next_trailer;
    owner_ptr_t<vehicle_u> next_truck;
    owner_ptr_t<model_object_u> plate_truck;
    owner_ptr_t<model_object_u> plate_trailer;
    owner_ptr_t<model_object_u> plate_truck_mask;
    owner_ptr_t<model_object_u> plate_trailer_mask;
    owner_ptr_t<model_object_u> plate_truck_overlay;
    owner_ptr_t<model_object_u> plate_trailer_overlay;
    vec3_t camera_from = vec3_t(0.0f, 0.0f, 0.0f);
    vec3_t camera_to = vec3_t(0.0f, 0.0f, 0.0f);
    float camera_blend = 0.0f;  // seconds left of the camera move
    vec3_t camera_position = vec3_t(0.0f, -2.0f, -20.0f);
    quat_t camera_rotation;
    float slide_time = 0.0f;  // seconds left of the slide
    float drag_x = 0.0f;
    float turn_angle = SHOWROOM_REST_ANGLE;  // degrees
    bool dragging = false;
    float blink_phase = 0.0f;
    // The storage entries the shown and the waiting truck were set up from (a truck keeps
    // a clone of its data); none for a copy.
    unit_ref_t<unit_base_t> truck_source;
    unit_ref_t<unit_base_t> next_truck_source;
    showroom_busy_hold_t busy;

private:
    // The vehicle (skipped when null) and the plates of its side at placement.
    void place_truck(const placement_t& placement);
    void place_trailer(const placement_t& placement);
    void place_truck_plates(const placement_t& placement);
    void place_trailer_plates(const placement_t& placement);
    // At rest only: both vehicles turned by turn_angle at the origin.
    void apply_turn();
    // A camera move framing model.
    void start_camera_move(model_object_u* model);
    void slide(float frame_seconds);
    void queue_vehicles();
};

}  // namespace zelvo

#pragma GCC visibility pop
