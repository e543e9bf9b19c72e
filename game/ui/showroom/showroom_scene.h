// What the showroom's two components share: the lamp that lights them, their view and
// camera, and the busy count they hold on a controller.
//
// The model component (ui_comp_model.h) draws the room and the vehicle component
// (ui_comp_vehicle.h) the vehicle, each in a viewport of its own rectangle with the same
// perspective, both seen through the vehicle component's camera. The vehicles and plates
// live in the current controller's scene and storages, so each component keeps that
// controller busy (switches wait for it) from its init to its destroy.
#pragma once

#include "zxcore/collections/owner_ptr.h"
#include "zxcore/math/placement.h"
#include "zxshared/render/viewport.h"
#include "zxshared/ui/ui_rect.h"

namespace zelvo {
class r_context_t;
}  // namespace zelvo

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

class controller_u;
class model_object_u;

// The id of the vehicle component in the showroom's, the dealer's and the truck stop's
// windows.
inline constexpr int SHOWROOM_VEHICLE_VIEW_ID = 100;

// The showroom's perspective.
inline constexpr float SHOWROOM_NEAR = 5.0f;
inline constexpr float SHOWROOM_FAR = 200.0f;
inline constexpr float SHOWROOM_FOV = 50.0f;

// The showroom is lit by the truck light alone, a lamp standing in the room: the global
// scene light gets black colours and a white environment, the global truck light the
// lamp's colours, spot and attenuation, and its position (12, 9, 9) and direction
// (-1, -0.8, -0.4), taken into eye space with the camera current at the call.
void set_showroom_lighting();

// The context's viewport into kept, and the showroom's view made from it: the rectangle of
// coords in the context's pixels (rows counted up from its bottom), near 5, far 200, 50
// degrees, not orthographic; its depth range and scissor those of the context's.
viewport_t showroom_view_of(r_context_t* context, const ui_rect_t& coords, viewport_t* kept);

// The eye of a camera stored negated and inverted: at -position, turned by the conjugate
// of rotation; applied to the packets and the context (apply_camera). With mirror_y the
// world is mirrored in the floor (y = 0) before the same eye sees it: the reflection.
void showroom_apply_camera(const vec3_t& position, const quat_t& rotation, r_context_t* context, bool mirror_y);

// A model object of the descriptor at path, look 0 and variant 0, with a packet array of
// its own (the global packets but for its model packet); null when it cannot be made.
owner_ptr_t<model_object_u>::ret_t showroom_model_create(const char* path);

// One busy count on one controller: raise adds it to the current controller (when there is
// one) and keeps a counted reference to that controller; lower takes it off exactly that
// controller, whichever is current by then. Lowered on destruction too.
class showroom_busy_hold_t {
public:
    showroom_busy_hold_t() = default;
    ~showroom_busy_hold_t() { lower(); }
    showroom_busy_hold_t(const showroom_busy_hold_t&) = delete;
    showroom_busy_hold_t& operator=(const showroom_busy_hold_t&) = delete;

    // A hold raised before is lowered first.
    void raise();
    void lower();
    controller_u* get() const { return held_; }

private:
    controller_u* held_ = nullptr;  // a counted reference
};

}  // namespace zelvo

#pragma GCC visibility pop
