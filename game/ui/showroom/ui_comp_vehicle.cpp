/*
 * Shows one truck or trailer on a turntable that the mouse can turn. Choosing a vehicle builds it
 * as the next one and starts a slide; the frame handler then moves the old one out, swaps them and
 * moves the new one in, while it also blinks the indicators and eases the camera. A copy of an
 * existing vehicle skips the slide and stands at rest at once. The slide clock ties these
 * together: while it runs, dragging does not place the vehicle. The floor pass is separate from
 * the normal draw because the room view calls it within its own drawing.
 */
#include "game/ui/showroom/ui_comp_vehicle.h"

#include <cmath>

#include "game/actors/game_actor.h"
#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl_unit.h"
#include "game/model/model_desc.h"
#include "game/model/model_format.h"
#include "game/model/model_geom.h"
#include "game/model/model_object.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/pp_array.h"
#include "game/render/shaderlib/shaderlib.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "game/world/items/current_world.h"
#include "zxcore/geometry/placement_node.h"
#include "zxcore/geometry/sphere.h"
#include "zxcore/math/vec_helpers.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/matrix_stack.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

namespace {

// The order must match the array of plate pointers in init, which pairs the two by index.
const char* const PLATE_FILES[6] = {
    "/model/showroom/plate_truck.pmd",         "/model/showroom/plate_trailer.pmd",
    "/model/showroom/plate_truck_mask.pmd",    "/model/showroom/plate_trailer_mask.pmd",
    "/model/showroom/plate_truck_overlay.pmd", "/model/showroom/plate_trailer_overlay.pmd",
};

// The reciprocals of the slide's and the camera move's durations.
const float SLIDE_RATE = 20.0f / 7.0f;
// Two thirds belongs to 1.5 seconds, and the slide's 20/7 to 0.35 seconds. If a duration changes
// without its rate, the shares computed from them no longer run from 0 to 1.
const float CAMERA_RATE = 2.0f / 3.0f;
// The masks are drawn at the far end of the depth range.
const float MASK_DEPTH_NEAR = 0.9999f;

const vec3_t UP(0.0f, 1.0f, 0.0f);

quat_t turned(float degrees)
{
    quat_t q;
    q.set(UP, degrees);
    return q;
}

placement_t at_rest()
{
    return placement_t(vec3_t(0.0f, 0.0f, 0.0f), showroom_rest_rotation());
}

// A plate whose model could not be made is null and is skipped, as in render below.
void place_plate(model_object_u* plate, const placement_t& placement)
{
    if (plate) plate->get_placement_node()->set_relative(placement);
}

void render(model_object_u* model)
{
    if (model) model->queue_render();
}

template <class T>
T* make_unit(const unit_descriptor_t& descriptor)
{
    return static_cast<T*>(unit_system_t::create_unit(unit_system_t::get_default(), descriptor));
}

}  // namespace

// The angle is 27.5 degrees in radians, so the factor is about -2.603. Multiplied by a model's
// radius it gives the camera's z: a radius of 4 puts the camera at about -10.4.
float showroom_camera_factor()
{
    static const float factor = std::tan(0.4799655405804515f) * -5.0f;
    return factor;
}

const quat_t& showroom_rest_rotation()
{
    static const quat_t rest = turned(SHOWROOM_REST_ANGLE);
    return rest;
}

const level_list_t ui_comp_vehicle_t::init_list = {&entity_t::init_list, 1, {0}};
const level_list_t ui_comp_vehicle_t::destroy_list = {&entity_t::destroy_list, 1, {0}};

ui_comp_vehicle_t::ui_comp_vehicle_t() = default;
ui_comp_vehicle_t::~ui_comp_vehicle_t() = default;

const level_list_t* ui_comp_vehicle_t::get_init_list()
{
    return &init_list;
}

const level_list_t* ui_comp_vehicle_t::get_destroy_list()
{
    return &destroy_list;
}

const char* ui_comp_vehicle_t::get_class_name()
{
    return "ui.comp.vehicle";
}

int ui_comp_vehicle_t::init(int level)
{
    const int result = ui_view_t::init(level);
    if (result != 0 || level != 0) return result;
    busy.raise();
    // The same order as PLATE_FILES: plates, masks, overlays, with the truck's before the
    // trailer's in each pair.
    owner_ptr_t<model_object_u>* plates[6] = {&plate_truck,        &plate_trailer,       &plate_truck_mask,
                                              &plate_trailer_mask, &plate_truck_overlay, &plate_trailer_overlay};
    for (unsigned i = 0; i < 6; ++i) *plates[i] = showroom_model_create(PLATE_FILES[i]);
    return 0;
}

int ui_comp_vehicle_t::destroy(int level)
{
    if (level == 0) {
        trailer.reset();
        plate_trailer.reset();
        plate_trailer_mask.reset();
        plate_trailer_overlay.reset();
        truck.reset();
        plate_truck.reset();
        plate_truck_mask.reset();
        plate_truck_overlay.reset();
        next_trailer.reset();
        next_truck.reset();
        truck_source.reset();
        next_truck_source.reset();
        // Lowered after the models are gone and before the base view's own level is taken down.
        busy.lower();
    }
    return ui_view_t::destroy(level);
}

void ui_comp_vehicle_t::place_truck_plates(const placement_t& placement)
{
    place_plate(plate_truck.get(), placement);
    place_plate(plate_truck_mask.get(), placement);
    place_plate(plate_truck_overlay.get(), placement);
}

void ui_comp_vehicle_t::place_trailer_plates(const placement_t& placement)
{
    place_plate(plate_trailer.get(), placement);
    place_plate(plate_trailer_mask.get(), placement);
    place_plate(plate_trailer_overlay.get(), placement);
}

// Without a truck the plates stay where they are too, so show_truck has to place them itself for a
// first truck.
void ui_comp_vehicle_t::place_truck(const placement_t& placement)
{
    if (!truck) return;
    truck->set_placement(placement);
    place_truck_plates(placement);
}

void ui_comp_vehicle_t::place_trailer(const placement_t& placement)
{
    if (!trailer) return;
    trailer->set_placement(placement);
    place_trailer_plates(placement);
}

void ui_comp_vehicle_t::reset_placement()
{
    place_truck(at_rest());
    place_trailer(at_rest());
}

// Comparing with exactly zero works because slide() stores 0.0f when it ends instead of leaving a
// small negative rest.
void ui_comp_vehicle_t::apply_turn()
{
    if (slide_time != 0.0f) return;
    const placement_t placement(vec3_t(0.0f, 0.0f, 0.0f), turned(turn_angle));
    place_truck(placement);
    place_trailer(placement);
}

// Only z changes, scaled by the model's bounding radius, or by 1 when there is no geometry or
// sphere. The move starts at the camera's present position, so one that interrupts another
// continues without a jump.
void ui_comp_vehicle_t::start_camera_move(model_object_u* model)
{
    float radius = 1.0f;
    sphere_t sphere;
    model_geom_u* geom = model ? model->get_geom() : nullptr;
    if (geom && geom->get_bounding_sphere(PMG_WHOLE_MODEL, &sphere)) radius = sphere.radius;
    camera_from = camera_position;
    camera_to = camera_position;
    camera_to.z = radius * showroom_camera_factor();
    camera_blend = SHOWROOM_CAMERA_SECONDS;
}

// Builds the truck as next_truck, standing at the slide's start; slide() makes it the shown one
// once the present truck has moved out. False means no world, storage, data or unit, or a failed
// setup; the trailer is gone even then.
bool ui_comp_vehicle_t::show_truck(unsigned index)
{
    // A trailer waiting as well would take over after this truck: both would stand shown.
    trailer.reset();
    next_trailer.reset();
    base_ctrl_u* world = current_world();
    vehicle_storage_u* storage = world ? world->truck_storage : nullptr;
    unit_base_t* data = storage ? storage->get_vehicle(index) : nullptr;
    if (!data) return false;
    // The truck already on the turntable is not built again and does not slide.
    if (truck && truck_source.get_raw() == data) return true;

    next_truck.reset();
    next_truck_source.reset();
    auto* made = make_unit<vehicle_4wheel_u>(vehicle_4wheel_u::unit_descriptor);
    if (!made) return false;
    next_truck = made;
    if (!made->setup(world->physics_scene, static_cast<driveable_vehicle_data_u*>(data))) {
        next_truck.reset();
        return false;
    }
    next_truck_source.set(data);
    const placement_t start(vec3_t(SHOWROOM_SLIDE_OFFSET, 0.0f, 0.0f), showroom_rest_rotation());
    made->set_placement(start);
    // place_truck moves the plates only together with a shown truck, so for the first one they are
    // put at the start offset here, ready when it takes over.
    if (!truck || !truck->is_alive()) place_truck_plates(start);
    made->set_light_flag_word(SHOWROOM_LIGHT_WORD);
    made->set_paint_rgba(SHOWROOM_TRUCK_PAINT);
    slide_time = SHOWROOM_SLIDE_SECONDS;
    start_camera_move(made->get_model());
    return true;
}

// The counterpart of show_truck: it drops the truck side first, so the two kinds never stand
// together. The shown trailer is recognised by its own data, while a truck needs truck_source
// beside it.
bool ui_comp_vehicle_t::show_trailer(unsigned index)
{
    truck.reset();
    truck_source.reset();
    next_truck.reset();
    next_truck_source.reset();
    base_ctrl_u* world = current_world();
    vehicle_storage_u* storage = world ? world->trailer_storage : nullptr;
    unit_base_t* data = storage ? storage->get_vehicle(index) : nullptr;
    if (!data) return false;
    if (trailer && trailer->get_data() == data) return true;

    next_trailer.reset();
    auto* made = make_unit<trailer_u>(trailer_u::unit_descriptor);
    if (!made) return false;
    next_trailer = made;
    if (!made->setup(world->physics_scene, data, nullptr)) {
        next_trailer.reset();
        return false;
    }
    const placement_t start(vec3_t(SHOWROOM_SLIDE_OFFSET, 0.0f, 0.0f), showroom_rest_rotation());
    made->set_placement(start);
    if (!trailer || !trailer->is_alive()) place_trailer_plates(start);
    made->set_light_flag_word(SHOWROOM_LIGHT_WORD);
    slide_time = SHOWROOM_SLIDE_SECONDS;
    start_camera_move(made->get_model());
    return true;
}

// The old truck is dropped before the checks, so a failed call leaves none. Working on a clone
// lets callers change parts and paint on the turntable without touching the vehicle passed in.
bool ui_comp_vehicle_t::show_vehicle_copy(vehicle_u* vehicle)
{
    truck.reset();
    truck_source.reset();
    if (!vehicle || !vehicle->is_alive()) return false;
    auto* copy = static_cast<vehicle_u*>(vehicle->clone());
    if (!copy) return false;
    truck = copy;
    model_object_u* model = copy->get_model();
    // The player's truck does not light itself; its copy is lit by the showroom's lamp, wheels
    // and all.
    copy->set_lit_by_truck_light(true);
    copy->create_hookups();
    base_ctrl_u* world = current_world();
    // The colour is taken from the player's actor, not from the vehicle; without an actor the
    // clone's paint is left as it is.
    if (const game_actor_u* actor = world ? world->get_game_actor() : nullptr) copy->set_paint_rgba(actor->truck_color);
    copy->set_placement(at_rest());
    start_camera_move(model);
    return true;
}

// A truck waiting to slide in takes precedence over the shown one, so a look chosen during the
// slide lands on the new truck. get_look_count picks in the same way, and the two must agree for
// an index to be in range.
void ui_comp_vehicle_t::set_look(int look)
{
    vehicle_u* shown = next_truck ? next_truck.get() : truck.get();
    model_object_u* model = shown ? shown->get_model() : nullptr;
    model_desc_u* desc = model ? model->get_desc() : nullptr;
    if (desc) model->set_look(static_cast<uint32_t>(look), desc->get_directory());
}

unsigned ui_comp_vehicle_t::get_look_count() const
{
    vehicle_u* shown = next_truck ? next_truck.get() : truck.get();
    model_object_u* model = shown ? shown->get_model() : nullptr;
    model_desc_u* desc = model ? model->get_desc() : nullptr;
    return desc ? desc->get_look_count() : 0;
}

bool ui_comp_vehicle_t::action(ui_view_t* source, ui_action_type type, ui_act_param_t* param)
{
    ui_view_t::action(source, type, param);
    if (!param) return false;
    switch (type) {
    case UI_ACTION_MOUSE_PRESSED:
        if (param->mouse.buttons == 1) {
            drag_x = param->mouse.x;
            dragging = true;
        }
        break;
    case UI_ACTION_MOUSE_RELEASED:
        if (param->mouse.buttons == 1) dragging = false;
        break;
    case UI_ACTION_MOUSE_MOVED:
        if (dragging) {
            // One unit of mouse movement is one degree: pressing at x 100 and moving to 130 adds
            // 30 degrees. drag_x then follows the mouse, so the next event adds only its own
            // distance.
            turn_angle += param->mouse.x - drag_x;
            drag_x = param->mouse.x;
            apply_turn();
        }
        break;
    default:
        break;
    }
    return false;
}

// Runs one of two halves, each SHOWROOM_SLIDE_SECONDS long. While a next vehicle waits, the shown
// one goes from 0 to minus the offset; afterwards the new one comes from the offset to 0. Halfway
// through, share is 0.5, giving minus half the offset on the way out and plus half on the way in.
void ui_comp_vehicle_t::slide(float frame_seconds)
{
    slide_time -= frame_seconds;
    const float t = slide_time;
    const float share = (SHOWROOM_SLIDE_SECONDS - t) * SLIDE_RATE;
    if (!next_truck && !next_trailer) {
        const placement_t in(vec3_t((1.0f - share) * SHOWROOM_SLIDE_OFFSET, 0.0f, 0.0f), showroom_rest_rotation());
        place_trailer(in);
        place_truck(in);
    } else {
        const placement_t out(vec3_t(-share * SHOWROOM_SLIDE_OFFSET, 0.0f, 0.0f), turned(turn_angle));
        place_trailer(out);
        place_truck(out);
    }
    if (slide_time > 0.0f) return;
    if (next_truck) {
        truck = next_truck;
        truck_source.set(next_truck_source.get_raw());
        next_truck_source.reset();
    } else if (next_trailer) {
        trailer = next_trailer;
    } else {
        // The last step usually overshoots the end of the clock, so the vehicle is set exactly at
        // rest and the clock to exactly zero, which apply_turn tests for.
        place_truck(at_rest());
        place_trailer(at_rest());
        slide_time = 0.0f;
        return;
    }
    // The outward half kept the angle the user had turned to; the new vehicle starts from the rest
    // angle, and the full clock starts its inward half.
    turn_angle = SHOWROOM_REST_ANGLE;
    slide_time = SHOWROOM_SLIDE_SECONDS;
}

void ui_comp_vehicle_t::handler()
{
    if (trailer) trailer->update();
    const float delta = static_cast<float>(engine_api_table.sys_get_lastdelta());
    // A one-second cycle with the indicators lit in its first half. A phase of 0.9 plus 0.2 wraps
    // to 0.1, which is lit again.
    blink_phase = std::fmod(blink_phase + delta, 1.0f);
    const bool lit = blink_phase <= 0.5f;
    if (truck) {
        if (lit)
            truck->set_light_flags(SHOWROOM_INDICATORS);
        else
            truck->clear_light_flags(SHOWROOM_INDICATORS);
    }
    if (trailer) {
        if (lit)
            trailer->set_light_flags(SHOWROOM_INDICATORS);
        else
            trailer->clear_light_flags(SHOWROOM_INDICATORS);
    }
    // The slide runs on the game's frame time, while the blinking and the camera use the engine's
    // last delta.
    if (slide_time > 0.0f) slide(game_frame_seconds());
    if (camera_blend > 0.0f) {
        camera_blend -= delta;
        if (camera_blend <= 0.0f) {
            camera_position = camera_to;
            camera_blend = 0.0f;
        } else {
            // The blend counts down, so it is turned into a rising share: with 0.75 seconds left
            // it is 1 - 0.75 * 2/3 = 0.5.
            camera_position = vec3_lerp_smooth(camera_from, camera_to, 1.0f - camera_blend * CAMERA_RATE);
        }
    }
}

// Shared by the normal draw and the mirrored pass, so both show the same vehicles; the callers
// flush the batch afterwards.
void ui_comp_vehicle_t::queue_vehicles()
{
    if (trailer) trailer->render(true);
    if (truck) truck->update_model_placement();
}

void ui_comp_vehicle_t::draw(r_queue_t*)
{
    if (!is_visible()) return;
    r_context_t* context = ui_context();
    if (!context) return;
    viewport_t kept;
    const viewport_t view = showroom_view_of(context, coords, &kept);
    gfx_push_identity();
    gfx_camera_push();
    gfx_view_push(&view);
    set_projection_packets(&view, context);
    set_showroom_lighting();
    showroom_apply_camera(camera_position, camera_rotation, context, false);
    queue_vehicles();
    if (base_ctrl_u* world = current_world()) world->flush_batch(false);
    shaderlib_queue_render_and_flush(context);
    gfx_view_pop();
    gfx_camera_pop();
    gfx_pop();
    // The stacks are popped above, but the packets sent for this view remain set until kept's are
    // sent.
    set_projection_packets(&kept, context);
}

// Needs the caller's room viewport and camera to be in force, since the plates are drawn with them
// before this view pushes its own. The order matters: plates, masks, reflection, overlays, with a
// flush after each so that queued models are drawn under the state of their own step.
void ui_comp_vehicle_t::draw_floor_pass()
{
    r_context_t* context = ui_context();
    if (!context) return;
    // Each side only with its vehicle; the trailer's side first in every step.
    model_object_u* trailer_side[3] = {nullptr, nullptr, nullptr};
    model_object_u* truck_side[3] = {nullptr, nullptr, nullptr};
    if (trailer) {
        trailer_side[0] = plate_trailer.get();
        trailer_side[1] = plate_trailer_mask.get();
        trailer_side[2] = plate_trailer_overlay.get();
    }
    if (truck) {
        truck_side[0] = plate_truck.get();
        truck_side[1] = plate_truck_mask.get();
        truck_side[2] = plate_truck_overlay.get();
    }

    // The plates, in the room's view.
    render(trailer_side[0]);
    render(truck_side[0]);
    shaderlib_queue_render_and_flush(context);

    // The masks leave the far depth where the reflection is to show.
    viewport_t kept;
    const viewport_t view = showroom_view_of(context, coords, &kept);
    gfx_push_identity();
    gfx_camera_push();
    gfx_view_push(&view);
    // A reference to the entry on top of the stack, so the depth range and flag set below change
    // the pushed viewport itself, not the local copy.
    viewport_t& pushed = gfx_view_get();
    pushed.set_depth_range(MASK_DEPTH_NEAR, 1.0f);
    set_projection_packets(&pushed, context);
    render(trailer_side[1]);
    render(truck_side[1]);
    shaderlib_queue_render_and_flush(context);

    // The vehicle mirrored in the floor, lit as in the room.
    pushed.set_depth_range(0.0f, 1.0f);
    set_projection_packets(&pushed, context);
    set_showroom_lighting();
    pushed.driver_flag = true;
    set_projection_packets(&pushed, context);
    // The final true asks for the mirrored camera; the normal draw passes false with the same
    // position and rotation.
    showroom_apply_camera(camera_position, camera_rotation, context, true);
    queue_vehicles();
    if (base_ctrl_u* world = current_world()) world->flush_batch(false);
    shaderlib_queue_render_and_flush(context);
    gfx_view_pop();
    gfx_camera_pop();
    gfx_pop();
    // Puts the earlier projection back before the overlays, which are drawn in the room's view
    // like the plates.
    set_projection_packets(&kept, context);

    // The overlays over the reflection.
    render(trailer_side[2]);
    render(truck_side[2]);
    shaderlib_queue_render_and_flush(context);
}

}  // namespace zelvo
