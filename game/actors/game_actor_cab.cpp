// The player's truck's cab: the interior, bonnet, mirrors and moving-parts models of the
// cab view, their gauges, the steering wheel and the fan or book, and the driver seen at
// the wheel from outside.
//
// The cab's models take their own camera packet, loaded with the driver's eye placement
// turned by the head, so that they are drawn in the eye's frame whatever the world camera
// does. Every animation is started with no fades and positioned by jumping to frame 0 and
// advancing by the position in seconds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/actors/base_camera.h"
#include "game/actors/game_actor.h"
#include "game/actors/game_actor_glass.h"
#include "game/management/game_ctrl_unit.h"
#include "game/world/environment/environment.h"
#include "game/world/points/no_weather_item.h"
#include "game/engine_api.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/model/model_anim.h"
#include "game/model/model_desc.h"
#include "game/model/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/pp_array.h"
#include "game/render/shaderlib/shaderlib.h"
#include "game/vehicle/owned_units.h"
#include "game/vehicle/vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "zxcore/log/message.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/math/matrix_ops.h"
#include "zxcore/math/rotation.h"
#include "zxcore/text/name_token.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/render/parameter_packet.h"

namespace zelvo {

namespace {

// The rotation of the head turned by yaw degrees (positive to the left).
quat_t head_rotation(float yaw) { return camera_turn_y(yaw); }

// The style folder's file name.
string_fixed_t<128> cab_file(const char* folder, const char* name)
{
    string_fixed_t<128> path;
    path.printf("%s/%s", folder, name);
    return path;
}

// The animation of the path started on object with no fades, running on (no target);
// -1 when there is no object, no such animation or no channel for it.
int start_animation(model_object_u* object, model_anim_u* animation)
{
    if (!object || !animation) return -1;
    // The engine numbers channels unsigned and marks failure with MODEL_NO_CHANNEL. The cab's
    // fields hold them as int, so that -1 can stand for a part that does not move.
    const uint32_t channel = object->play_animation(animation, 0, 35, 0xFFFFFFFF, 1.0f);
    if (channel == MODEL_NO_CHANNEL) return -1;
    object->clear_target_frame(channel);
    return int(channel);
}

// Looks the animation up by path and hands it to the overload above. A missing animation is logged
// here, while a missing object or channel gives -1 without a message.
int start_animation(model_object_u* object, const string& path)
{
    model_anim_u* animation = model_anim_obtain(path);
    if (!animation) {
        error("[game_actor] The cab's animation %s is missing: its part does not move.", path.c_str());
        return -1;
    }
    return start_animation(object, animation);
}

// The channel at t seconds from frame 0; nothing for -1.
void position_channel(model_object_u* object, int channel, float t)
{
    // The guard lets callers pass a channel that was never started, so update_cab needs no test of
    // its own for a gauge or book the cab lacks.
    if (!object || channel < 0) return;
    // The jump to frame 0 makes t an absolute position. Without it the advances would add up: a
    // call with 0.4 and then one with 0.5 would leave the part at 0.9 seconds.
    object->set_frame(uint32_t(channel), 0);
    object->clear_target_frame(uint32_t(channel));
    object->advance_channel(uint32_t(channel), t);
}

// A model of the descriptor with its own packet array (its own model packet, the cab's
// camera, the unlit truck light and, when given, the scene light), owned; null, logged,
// when none comes of it.
model_object_u* cab_model(model_desc_u* desc, const char* what, pp_camera_u* camera, pp_scene_light_u* light)
{
    model_object_u* object = desc && desc->is_alive() ? desc->create_object(0, 0, nullptr, false) : nullptr;
    if (!object) {
        error("[game_actor] The cab's %s model is missing: the cab is drawn without it.", what);
        return nullptr;
    }
    owned_adopt_plain(object);
    // Every cab model has its own array and model packet but points at the one camera packet, so a
    // single change of that packet in update_model_placement turns the whole cab.
    pp_array_t* packets = new pp_array_t();
    owner_ptr_t<vek4pp_model_u>::ret_t model_packet = pp_array_new_model_packet(packets);
    packets->set(PP_SLOT_CAMERA, camera);
    packets->set_truck_light(pp_global_unlit_truck_light.get());
    // The mirrors pass null here and are left without the cab's scene light.
    if (light) packets->set_scene_light(light);
    object->set_parameter_packets(packets, static_cast<owner_ptr_t<vek4pp_model_u>::ret_t&&>(model_packet));
    return object;
}

// True when name lies below folder. The slash is looked at only after the whole prefix has
// matched, so the index stays inside name, and a sibling folder whose name merely begins the same
// way is refused.
bool in_folder(const char* name, const char* folder)
{
    const size_t length = std::strlen(folder);
    return name && std::strncmp(name, folder, length) == 0 && name[length] == '/';
}

}  // namespace

// Turns steering into seconds of animation: 0 gives 0.5, the middle; 1 gives 0; -1 gives 1.0,
// which is cut to 0.99. The steering wheel and the outside driver both use it, so their poses
// agree.
float cab_steering_position(float s) { return std::clamp(0.5f - 0.5f * s, 0.0f, 0.99f); }

float cab_speedometer_position(float speed_kmh) { return std::clamp(speed_kmh * CAB_SPEEDOMETER_SCALE, 0.0f, 1.0f); }

// With the engine off the needle stands at 0 whatever n is; otherwise the scaled value is held
// within the first second of the animation.
float cab_rpm_gauge_position(float n, bool engine_on)
{
    return engine_on ? std::clamp(n * CAB_RPM_GAUGE_SCALE, 0.0f, 1.0f) : 0.0f;
}

// Adds to the swing an amount that grows with the square of the side speed and keeps its sign: w
// of 2 adds 4 times CAB_BOOK_SWING, w of -2 takes the same away. At w of 0 the swing stays where
// it was.
float cab_book_swing(float swing, float w) { return std::clamp(swing + std::fabs(w) * w * CAB_BOOK_SWING, -1.0f, 1.0f); }

// Maps the swing range -1 to 1 backwards onto the animation: 1 gives 0, 0 gives 0.5, and -1 is cut
// from 1.0 to 0.99.
float cab_book_position(float swing) { return std::clamp(0.5f - 0.5f * swing, 0.0f, 0.99f); }

// Resolves a stored unit pointer to a model at each use; a null pointer, a unit no longer alive
// and a unit of another class all come back as null, so callers have one case to test.
model_object_u* game_actor_u::cab_object(unit_base_t* unit) const
{
    return unit && unit->is_alive() ? dynamic_cast<model_object_u*>(unit) : nullptr;
}

// Gives up the cab's models, the packets they share and the toys. The glasses and the driver are
// not touched: create_glasses and create_driver release their own old units.
void game_actor_u::release_cab()
{
    for (unit_base_t** model : {&interior_model, &hood_model, &mirrors_model, &cab_anim_model}) owned_release(model);
    owned_release(&cab_camera_packet);
    owned_release(&cab_scene_light);
    release_toy_models();
    // These numbers belong to the models just released. Left standing, they would address channels
    // of the next cab's model, and a part the new style lacks would seem to be there.
    cab_wiper_channel = fan_channel = book_channel = steering_wheel_channel = -1;
    speedometer_channel = rpm_gauge_channel = fuel_gauge_channel = -1;
}

// Builds the cab anew from the truck's data. The order matters: the interior comes first because
// the camera packet and scene light made with it go into the later models, and the moving parts
// must exist before the glasses and gauges.
void game_actor_u::load_interior()
{
    release_cab();
    driveable_vehicle_data_u* data = get_truck_data();
    model_desc_u* interior_desc = data ? data->interior_model.get() : nullptr;
    // The old cab is already released here, so a truck without an interior model is left with
    // none.
    if (!interior_desc) return;
    c_item_t* item = data->interior_model.get_item();
    // The folder of the interior model decides the style. It picks the files for mirrors, parts
    // and gauges below, and create_glasses reads the same flag for the glass shapes.
    modern_interior = item && in_folder(item->get_name(), CAB_MODERN_FOLDER);
    const char* folder = modern_interior ? CAB_MODERN_FOLDER : CAB_CLASSIC_FOLDER;

    // The interior with the cab's camera packet and scene light.
    model_object_u* interior = interior_desc->is_alive() ? interior_desc->create_object(0, 0, nullptr, false) : nullptr;
    if (!interior) {
        error("[game_actor] The truck's interior model gives no model: the truck has no cab.");
        return;
    }
    interior_model = owned_adopt_plain(interior);
    // Made by class name: the packet classes are the shared library's.
    unit_system_t* units = unit_system_t::get_default();
    // Must be made before the first cab_model call, since the bonnet, mirrors and moving parts all
    // take this pointer into their arrays.
    cab_camera_packet =
        owned_adopt_plain(static_cast<pp_camera_u*>(units ? units->create_unit(pp_camera_u::class_name) : nullptr));
    pp_array_t* packets = new pp_array_t();
    owner_ptr_t<vek4pp_model_u>::ret_t model_packet = pp_array_new_model_packet(packets);
    cab_scene_light = owned_adopt<pp_scene_light_u>(pp_array_new_scene_light(packets));
    packets->set(PP_SLOT_CAMERA, cab_camera_packet);
    packets->set_truck_light(pp_global_unlit_truck_light.get());
    interior->set_parameter_packets(packets, static_cast<owner_ptr_t<vek4pp_model_u>::ret_t&&>(model_packet));

    // The bonnet in the truck's paint and look.
    vehicle_4wheel_u* truck = get_vehicle();
    if (data->interior_hood_model) {
        if (model_object_u* hood = cab_model(data->interior_hood_model.get(), "bonnet", cab_camera_packet, cab_scene_light)) {
            hood_model = hood;
            // The bonnet takes the truck's own paint packet, not a copy of its values, so both are
            // painted from one source.
            if (truck && truck->paint) hood->get_packets()->set(PP_SLOT_PAINT, truck->paint);
            model_object_u* body = truck ? truck->get_model() : nullptr;
            // A look of 0 means none is set. The token is turned back into text because
            // set_hood_look searches the bonnet's own descriptor by name, where the same look may
            // have another index.
            if (body && body->look != 0) {
                string_fixed_t<token_max_length + 1> look;
                if (token_to_string(&look, body->look)) set_hood_look(string(look.c_str()));
            }
        }
    }

    // The style's mirrors and moving parts.
    mirrors_model = cab_model(model_desc_obtain(string(cab_file(folder, "mirrors.pmd").c_str())), "mirrors", cab_camera_packet, nullptr);
    model_object_u* parts =
        cab_model(model_desc_obtain(string(cab_file(folder, "anim.pmd").c_str())), "moving parts", cab_camera_packet, cab_scene_light);
    cab_anim_model = parts;
    if (parts) {
        // Only one of the two is started. The other channel keeps the -1 set by release_cab, and
        // update_cab then passes over it.
        if (modern_interior) {
            fan_channel = start_animation(parts, string(cab_file(folder, "fan.pma").c_str()));
        } else {
            book_channel = start_animation(parts, string(cab_file(folder, "book_m.pma").c_str()));
        }
        if (data->wheel_anim) steering_wheel_channel = start_animation(parts, data->wheel_anim.get());
        if (data->wiper_anim) {
            cab_wiper_channel = start_animation(parts, data->wiper_anim.get());
            // Starting the animation obtains the channel; stopping it at once keeps the blades
            // still, while the number is kept for later sweeps.
            if (cab_wiper_channel >= 0) parts->stop_animation(uint32_t(cab_wiper_channel));
        }
    }
    create_toy_models();
    // Needs the moving parts in cab_anim_model and the style flag, because the pivots come from
    // the parts' bones and the sizes from the style.
    create_glasses();
    if (parts) {
        speedometer_channel = start_animation(parts, string(cab_file(folder, "mph.pma").c_str()));
        rpm_gauge_channel = start_animation(parts, string(cab_file(folder, "rpm.pma").c_str()));
        fuel_gauge_channel = start_animation(parts, string(cab_file(folder, "fuel.pma").c_str()));
    }

    // The vehicle's own wipers wait at rest like the cab's.
    exterior_wiper_channel = -1;
    model_object_u* wiper = truck ? cab_object(truck->wiper_model_instance) : nullptr;
    if (wiper && data->exterior_wiper_anim) {
        exterior_wiper_channel = start_animation(wiper, data->exterior_wiper_anim.get());
        if (exterior_wiper_channel >= 0) wiper->stop_animation(uint32_t(exterior_wiper_channel));
    }
    wipers_active = false;
    // Inactive and at the rest angle together mean that update_cab does not sweep until the wipers
    // are switched on.
    wiper_angle = rest_wiper_angle();
    wiper_direction = 1.0f;
}

// Gives null for an index above 1, an empty slot, a dead unit or one of another class.
game_actor_glass_u* game_actor_u::get_glass(unsigned i) const
{
    unit_base_t* unit = i == 0 ? glass_0 : i == 1 ? glass_1 : nullptr;
    return unit && unit->is_alive() ? dynamic_cast<game_actor_glass_u*>(unit) : nullptr;
}

void game_actor_u::create_glasses()
{
    // The pivots are the blades' bones; glass 0 lies in the plane of glass 1.
    model_object_u* parts = cab_object(cab_anim_model);
    // A pivot stays at the origin when there are no parts or its bone is not found.
    vec3_t pivot[2] = {vec3_t(0, 0, 0), vec3_t(0, 0, 0)};
    if (parts) {
        parts->prepare_render();
        const char* bones[2] = {"wip0_j", "wip1_j"};
        for (unsigned i = 0; i < 2; ++i) {
            const int bone = parts->find_bone(string(bones[i]));
            mat4_t m;
            if (bone >= 0 && parts->get_bone_matrix(&m, unsigned(bone))) mult_zero_matrix(&pivot[i], m);
        }
    }
    // If only the second bone is missing, its z of 0 is passed on to the first pivot as well, so
    // the two glasses still share a plane.
    pivot[0].z = pivot[1].z;
    const cab_glass_shape_t* shapes = modern_interior ? CAB_GLASS_MODERN : CAB_GLASS_CLASSIC;
    const game_ctrl_u* game = dynamic_cast<const game_ctrl_u*>(current_controller());
    const environment_u* environment = game && game->environment && game->environment->is_alive() ? game->environment : nullptr;
    unit_system_t* units = unit_system_t::get_default();
    unit_base_t** slots[2] = {&glass_0, &glass_1};
    for (unsigned i = 0; i < 2; ++i) {
        const game_actor_glass_u* old = get_glass(i);
        // Read before the old glass is released below. A rebuilt cab thus keeps its present
        // weather; the environment's value serves only the first time, and 0 when there is no
        // environment.
        const float weather = old ? old->weather : environment ? environment->glass_weather : 0.0f;
        unit_base_t* made = units ? units->create_unit(game_actor_glass_u::class_name) : nullptr;
        owned_release(slots[i]);
        auto* glass = dynamic_cast<game_actor_glass_u*>(made);
        if (!glass) {
            // The unit was made but is of another class and has not been adopted yet, so it has to
            // be discarded here or it would leak.
            if (made) unit_base_t::discard(made);
            error("[game_actor] The windscreen cannot be made: the cab stays without drops.");
            continue;
        }
        *slots[i] = owned_adopt_plain(made);
        glass->setup(pivot[i], shapes[i].w, shapes[i].h, shapes[i].mx, 0.0f);
        glass->set_weather(weather);
    }
}

void game_actor_u::set_glass_weather(float value)
{
    for (unsigned i = 0; i < 2; ++i)
        if (game_actor_glass_u* glass = get_glass(i)) glass->set_weather(value);
}

// A look the bonnet's descriptor does not know gives a negative index, and the bonnet keeps the
// look it has.
void game_actor_u::set_hood_look(const string& look)
{
    model_object_u* hood = cab_object(hood_model);
    model_desc_u* desc = hood ? hood->get_desc() : nullptr;
    if (!desc) return;
    const int index = desc->find_look(look);
    if (index >= 0) hood->set_look(uint32_t(index), desc->get_directory());
}

// Copies the bonnet model and the wheel and wiper animations from the first stored truck of the
// same model. load_interior reads these three while building, so a cab that already stands does
// not change until it is loaded again.
void game_actor_u::take_storage_resources()
{
    driveable_vehicle_data_u* data = get_truck_data();
    const base_ctrl_u* controller = dynamic_cast<const base_ctrl_u*>(current_controller());
    const vehicle_storage_u* storage = controller ? controller->truck_storage : nullptr;
    if (!data || !storage || !data->model) return;
    for (unsigned i = 0; i < storage->get_count(); ++i) {
        unit_base_t* unit = storage->get_vehicle(i);
        auto* stored = unit && unit->is_alive() ? dynamic_cast<driveable_vehicle_data_u*>(unit) : nullptr;
        // The truck's own data may itself be in the storage and is passed over; the match is by
        // the model resource, not by name.
        if (!stored || stored == data || stored->model.get() != data->model.get()) continue;
        data->interior_hood_model = stored->interior_hood_model;
        data->wheel_anim = stored->wheel_anim;
        data->wiper_anim = stored->wiper_anim;
        return;
    }
}

void game_actor_u::create_driver()
{
    owned_release(&driver_model);
    driver_channel = -1;
    driveable_vehicle_data_u* data = get_truck_data();
    if (!data) return;
    const vec3_t& seat = data->driver_pos;
    // The left side is a squared length, so the constant is a squared distance too. A seat at
    // (0.5, 1, 0) gives 1.25; one at or near the origin counts as no seat, and no driver is made.
    if (seat.x * seat.x + seat.y * seat.y + seat.z * seat.z < CAB_DRIVER_SEAT_MIN) return;
    model_desc_u* desc = model_desc_obtain(string(CAB_DRIVER_MODEL));
    model_object_u* driver = desc ? desc->create_object(0, 0, nullptr, false) : nullptr;
    if (!driver) {
        error("[game_actor] The driver's model %s is missing: the truck drives without a driver.", CAB_DRIVER_MODEL);
        return;
    }
    driver_model = owned_adopt_plain(driver);
    // No camera packet is put into this array, unlike those of the cab's models: the driver stands
    // in the world and is not drawn in the eye's frame.
    pp_array_t* packets = new pp_array_t();
    owner_ptr_t<vek4pp_model_u>::ret_t model_packet = pp_array_new_model_packet(packets);
    vehicle_4wheel_u* truck = get_vehicle();
    if (truck && truck->scene_light) packets->set_scene_light(truck->scene_light);
    packets->set_truck_light(pp_global_unlit_truck_light.get());
    driver->set_parameter_packets(packets, static_cast<owner_ptr_t<vek4pp_model_u>::ret_t&&>(model_packet));
    driver_channel = start_animation(driver, string(CAB_DRIVER_ANIMATION));
}

// Advances everything in the cab that moves with time or the truck's state. The interior is
// required, but the parts may be missing: the glasses and wipers are still updated then. The
// steering wheel is posed in render_cab instead.
void game_actor_u::update_cab(float dt)
{
    model_object_u* parts = cab_object(cab_anim_model);
    if (!cab_object(interior_model)) return;
    vehicle_4wheel_u* truck = get_vehicle();
    // Under a roof no drop lands; the airflow follows the forward speed above 10 km/h and
    // the first wheel's side speed drifts the drops and swings the book.
    const game_ctrl_u* game = dynamic_cast<const game_ctrl_u*>(current_controller());
    const environment_u* environment = game && game->environment && game->environment->is_alive() ? game->environment : nullptr;
    const no_weather_item_u* shelter = environment ? environment->get_no_weather_item() : nullptr;
    const bool sheltered = truck && shelter && shelter->contains(truck->get_placement().position);
    float airflow = 0.0f;
    vec3_t side(0.0f, 0.0f, 0.0f);
    if (truck && truck->get_body()) {
        vec3_t own;
        truck->get_body()->get_local_velocity(&own);
        // Forward is negative z in the body's frame. At 90 km/h forward the airflow is 80, at 8
        // km/h it is cut from -2 to 0, and in reverse it stays 0.
        if (own.z < 0.0f) airflow = std::max(truck->get_speed_kmh() - 10.0f, 0.0f);
    }
    if (truck && truck->wheels[0]) truck->wheels[0]->get_local_velocity(&side);
    for (unsigned i = 0; i < 2; ++i) {
        game_actor_glass_u* glass = get_glass(i);
        if (!glass) continue;
        glass->sheltered = sheltered ? 1u : 0u;
        glass->update_airflow(airflow, side.x, dt);
        glass->update(dt);
    }
    // The second condition carries the sweep on after the wipers are switched off, until the
    // blades are back at rest, so they do not stop halfway across the glass.
    if (wipers_active || wiper_angle > rest_wiper_angle()) sweep_wipers(dt);
    // The fan runs on by the frame's time, whereas the book and gauges are set to an absolute
    // position each time.
    if (parts && fan_channel >= 0) parts->advance_channel(uint32_t(fan_channel), dt);
    book_swing = cab_book_swing(book_swing, side.x);
    position_channel(parts, book_channel, cab_book_position(book_swing));
    position_channel(parts, speedometer_channel, cab_speedometer_position(get_vehicle_speed_kmh()));
    if (rpm_gauge_channel >= 0)
        position_channel(parts, rpm_gauge_channel, cab_rpm_gauge_position(engine_on ? get_rpm_needle() : 0.0f, engine_on));
    position_channel(parts, fuel_gauge_channel, std::clamp(tank, 0.0f, 1.0f));
}

int game_actor_u::get_mirror_side() const
{
    if (!cab_object(interior_model) || camera_mode != ACTOR_CAMERA_CAB) return MIRROR_SIDE_NONE;
    // Only one side is reported at a time; a head looking straight ahead, with a yaw of 0, counts
    // as right.
    return head_yaw > 0.0f ? MIRROR_SIDE_LEFT : MIRROR_SIDE_RIGHT;
}

void game_actor_u::get_cab_camera_matrices(mat4_t* view, mat4_t* projection) const
{
    // Without a cab both outputs are still filled, with identity, so the caller never reads unset
    // matrices.
    if (!cab_camera_packet) {
        matrix_set_identity(view);
        matrix_set_identity(projection);
        return;
    }
    *view = cab_camera_packet->matrix;
    *projection = cab_camera_packet->projection;
}

void game_actor_u::get_mirror_corners(bool left, vec3_t out[4]) const
{
    const driveable_vehicle_data_u* data = get_truck_data();
    const array_dyn_t<vec3_t>* corners = data ? (left ? &data->interior_mirror_left : &data->interior_mirror_right) : nullptr;
    // Fills all four corners whatever the data holds: with three stored corners the fourth becomes
    // the origin, and with no data all four do.
    for (unsigned i = 0; i < 4; ++i) out[i] = corners && i < corners->count ? corners->data[i] : vec3_t(0, 0, 0);
}

// In the cab view only the camera packet changes, since the models stand still around an eye at
// the origin. In the bumper view nothing is done, and in the remaining views the truck is placed
// and the driver queued.
void game_actor_u::update_model_placement(r_context_t*)
{
    if (camera_mode == ACTOR_CAMERA_BUMPER) return;
    if (camera_mode == ACTOR_CAMERA_CAB) {
        if (!cab_camera_packet) return;
        const placement_t eye(vec3_t(0.0f, 0.0f, 0.0f), head_rotation(head_yaw));
        // The view matrix is the inverse of the eye's placement, and matrix_inv is the placement
        // itself. Both are written together so that they stay a matching pair.
        eye.compute_inverse_matrix(&cab_camera_packet->matrix);
        eye.compute_matrix(&cab_camera_packet->matrix_inv);
        if (const pp_camera_u* world_camera = pp_global_camera.get()) cab_camera_packet->projection = world_camera->projection;
        return;
    }
    if (vehicle_4wheel_u* truck = get_vehicle()) truck->update_model_placement();
    render_driver();
}

void game_actor_u::render_driver()
{
    model_object_u* driver = cab_object(driver_model);
    vehicle_4wheel_u* truck = get_vehicle();
    const driveable_vehicle_data_u* data = get_truck_data();
    if (!driver || !truck || !data) return;
    placement_t at = truck->get_placement();
    // The seat is given in the truck's frame, so it is turned by the truck's rotation before being
    // added. With no rotation, a truck at (100, 0, 50) and a seat at (1, 2, 0) put the driver at
    // (101, 2, 50).
    at.position = at.position + normal_rotate(data->driver_pos, at.rotation);
    position_channel(driver, driver_channel, cab_steering_position(truck->get_steering()));
    driver->prepare_render();
    driver->get_placement_node()->set_relative(at);
    if (driver->is_visible()) driver->queue_render();
}

void game_actor_u::render_cab(r_context_t* context)
{
    model_object_u* interior = cab_object(interior_model);
    model_object_u* parts = cab_object(cab_anim_model);
    vehicle_4wheel_u* truck = get_vehicle();
    if (!truck || !interior || !parts || camera_mode != ACTOR_CAMERA_CAB) return;
    if (engine_api_table.gfx_clear) engine_api_table.gfx_clear(context, false, true, true);
    // Posed before prepare_render and the queueing below, so that the wheel is drawn with this
    // frame's steering.
    position_channel(parts, steering_wheel_channel, cab_steering_position(truck->get_steering()));
    parts->prepare_render();
    parts->update();
    parts->queue_render();
    interior->queue_render();
    if (model_object_u* hood = cab_object(hood_model)) hood->queue_render();
    render_toy();
    // The same eye as in update_model_placement, built from the same yaw, so the drops stay on the
    // windscreen as the head turns. The glasses are queued after all the cab's models.
    const placement_t eye(vec3_t(0.0f, 0.0f, 0.0f), head_rotation(head_yaw));
    for (unsigned i = 0; i < 2; ++i)
        if (game_actor_glass_u* glass = get_glass(i)) glass->queue_render(eye);
}

void game_actor_u::render_interior_mirrors(r_context_t* context)
{
    model_object_u* mirrors = cab_object(mirrors_model);
    if (!get_vehicle() || !mirrors || camera_mode != ACTOR_CAMERA_CAB) return;
    // The mirror's pass has its own projection: the cab's packet follows it.
    if (const pp_camera_u* world_camera = pp_global_camera.get())
        if (cab_camera_packet) cab_camera_packet->projection = world_camera->projection;
    mirrors->update();
    mirrors->queue_render();
    // The flush draws the queued mirrors while the shared camera packet still holds this pass's
    // projection; update_model_placement writes its own into the same packet.
    shaderlib_queue_render_and_flush(context);
}

}  // namespace zelvo
