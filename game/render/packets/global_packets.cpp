/*
 * Owns the game's shared parameter packets and combines them into slot arrays.
 * create_global_packets registers the two light classes, makes the packets by class name and then
 * builds the arrays from whatever packets exist, so packets must come before arrays;
 * destroy_global_packets takes the arrays down first. main_camera_matrix and
 * main_camera_matrix_inv hand the camera to the eye-space packets, with the identity as the
 * fallback.
 */
#include "game/render/packets/global_packets.h"

#include "zxcore/log/message.h"
#include "zxcore/math/matrix_kernels.h"
#include "zxcore/units/unit_bank.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

owner_ptr_t<pp_camera_u> pp_global_camera;
owner_ptr_t<vek4pp_model_u> pp_global_model;
owner_ptr_t<pp_fog_u> pp_global_fog;
owner_ptr_t<pp_scene_light_u> pp_global_scene_light;
owner_ptr_t<pp_truck_light_u> pp_global_truck_light;
owner_ptr_t<vek4pp_paint_u> pp_global_paint;
owner_ptr_t<vek4pp_texcoordinate_u> pp_global_texcoordinate;
owner_ptr_t<pp_camera_u> pp_global_sky_camera;
owner_ptr_t<pp_camera_u> pp_global_eye_camera;
owner_ptr_t<pp_camera_u> pp_global_view_camera;
owner_ptr_t<pp_fog_u> pp_global_fixed_fog;
owner_ptr_t<pp_scene_light_u> pp_global_fixed_scene_light;
owner_ptr_t<pp_truck_light_u> pp_global_fixed_truck_light;
owner_ptr_t<pp_scene_light_u> pp_global_tunnel_light;
owner_ptr_t<pp_truck_light_u> pp_global_unlit_truck_light;

pp_array_t* pp_array_default = nullptr;
pp_array_t* pp_array_unlit = nullptr;
pp_array_t* pp_array_tunnel = nullptr;
pp_array_t* pp_array_eye_space = nullptr;
pp_array_t* pp_array_fixed_light = nullptr;
pp_ref_array_t<2>* pp_array_view = nullptr;

namespace {

const vec4_t TUNNEL_AMBIENT{0.9f, 0.62f, 0.11f, 1.0f};
const vec4_t NO_LIGHT{0.0f, 0.0f, 0.0f, 0.0f};
const vec4_t FULL_ENVIRONMENT{1.0f, 1.0f, 1.0f, 1.0f};
const vec3_t STRAIGHT_DOWN{0.0f, -1.0f, 0.0f};

// Built on the first call and kept until the program ends, so the camera functions can return a
// reference to it.
const mat4_t& identity()
{
    static const mat4_t matrix = [] {
        mat4_t m;
        matrix_set_identity(&m);
        return m;
    }();
    return matrix;
}

// Replaces the global with a new packet of T's registered class; false, with the global
// left empty, when none can be made.
template <class T>
bool create_global(owner_ptr_t<T>* global, unit_system_t* system)
{
    // The unit is made from the class name alone, so T must already be registered in the system's
    // bank, and the cast relies on that name belonging to T.
    unit_base_t* unit = system->create_unit(T::class_name);
    *global = unit ? static_cast<T*>(unit) : nullptr;
    if (!unit) error("[r_effect] The global packet of class \"%s\" cannot be made.", T::class_name.c_str());
    return unit != nullptr;
}

// Takes the address of the global so that it can be nulled after the delete; a second call then
// deletes a null pointer, which does nothing.
template <class A>
void delete_array(A** array)
{
    delete *array;
    *array = nullptr;
}

// A new array of the seven defaults in place of the one held.
pp_array_t* replace_array(pp_array_t** array)
{
    delete_array(array);
    *array = new pp_array_t();
    return *array;
}

bool create_packets(unit_system_t* system)
{
    // Each later line calls create_global before testing all, so one failure does not skip the
    // rest: if the fog fails, all turns false, yet the scene light and the packets after it are
    // still made. Writing all first would stop at the first failure.
    bool all = create_global(&pp_global_camera, system);
    all = create_global(&pp_global_model, system) && all;
    all = create_global(&pp_global_fog, system) && all;
    all = create_global(&pp_global_scene_light, system) && all;
    all = create_global(&pp_global_truck_light, system) && all;
    all = create_global(&pp_global_paint, system) && all;
    all = create_global(&pp_global_texcoordinate, system) && all;
    all = create_global(&pp_global_sky_camera, system) && all;
    all = create_global(&pp_global_eye_camera, system) && all;
    all = create_global(&pp_global_view_camera, system) && all;
    all = create_global(&pp_global_fixed_fog, system) && all;
    all = create_global(&pp_global_fixed_scene_light, system) && all;
    all = create_global(&pp_global_fixed_truck_light, system) && all;
    all = create_global(&pp_global_tunnel_light, system) && all;
    // Of the three light terms only ambient is non-zero here, so the tunnel's amber tint does not
    // come from a diffuse or specular part.
    if (pp_scene_light_u* tunnel = pp_global_tunnel_light.get()) {
        tunnel->ambient = TUNNEL_AMBIENT;
        tunnel->diffuse = NO_LIGHT;
        tunnel->specular = NO_LIGHT;
        tunnel->environment = FULL_ENVIRONMENT;
        tunnel->set_direction(STRAIGHT_DOWN);
    }
    all = create_global(&pp_global_unlit_truck_light, system) && all;
    // A new truck light starts with diffuse 0.5 and specular 0.1 from its base class, so the terms
    // must be cleared explicitly. The packet stays in the truck light list and is refreshed with
    // the others.
    if (pp_truck_light_u* unlit = pp_global_unlit_truck_light.get()) {
        unlit->ambient = NO_LIGHT;
        unlit->diffuse = NO_LIGHT;
        unlit->specular = NO_LIGHT;
    }
    return all;
}

// The arrays receive the packet pointers as they are now, so this has to run after create_packets;
// a global replaced later needs its arrays rebuilt. Each array starts from the defaults, and the
// set calls override just the slots in which it differs.
void create_arrays()
{
    replace_array(&pp_array_default);
    replace_array(&pp_array_unlit)->set(PP_SLOT_TRUCK_LIGHT, pp_global_unlit_truck_light.get());
    replace_array(&pp_array_tunnel);
    // Its vertices are already in eye space, so the main camera must not transform them again; the
    // eye camera takes its slot.
    pp_array_t* eye_space = replace_array(&pp_array_eye_space);
    eye_space->set(PP_SLOT_CAMERA, pp_global_eye_camera.get());
    eye_space->set(PP_SLOT_TRUCK_LIGHT, pp_global_unlit_truck_light.get());
    pp_array_t* fixed = replace_array(&pp_array_fixed_light);
    fixed->set(PP_SLOT_FOG, pp_global_fixed_fog.get());
    fixed->set(PP_SLOT_SCENE_LIGHT, pp_global_fixed_scene_light.get());
    fixed->set(PP_SLOT_TRUCK_LIGHT, pp_global_fixed_truck_light.get());
    // This array has another type than the rest, so replace_array cannot make it. It starts
    // without the seven defaults and gets its two packets appended, camera before model.
    delete_array(&pp_array_view);
    pp_array_view = new pp_ref_array_t<2>();
    pp_array_view->append_ref(pp_global_view_camera.get());
    pp_array_view->append_ref(pp_global_model.get());
}

}  // namespace

// Without a unit system it returns before touching a global, so packets and arrays from an earlier
// call stay as they were. Only the two derived light classes are registered here; the model,
// paint, texture-coordinate, camera and fog classes must be in the bank beforehand, or their
// packets cannot be made.
bool create_global_packets()
{
    unit_system_t* system = unit_system_t::get_default();
    if (!system) {
        error("[r_effect] There is no unit system to create the global packets in.");
        return false;
    }
    bool all = pp_scene_light_u::register_class(system->get_bank());
    all = pp_truck_light_u::register_class(system->get_bank()) && all;
    all = create_packets(system) && all;
    create_arrays();
    if (pp_scene_light_u* sun = pp_global_scene_light.get()) sun->set_master(sun);
    if (pp_scene_light_u* tunnel = pp_global_tunnel_light.get()) tunnel->set_master(tunnel);
    // The tunnel array still has the default scene light at this point. create_arrays has just
    // run, so the array exists even if the tunnel light could not be made.
    pp_array_tunnel->set(PP_SLOT_SCENE_LIGHT, pp_global_tunnel_light.get());
    return all;
}

void destroy_global_packets()
{
    // The arrays go first so that their references no longer keep a packet in memory once its
    // owner releases it.
    delete_array(&pp_array_default);
    delete_array(&pp_array_unlit);
    delete_array(&pp_array_tunnel);
    delete_array(&pp_array_eye_space);
    delete_array(&pp_array_fixed_light);
    delete_array(&pp_array_view);
    pp_global_camera.reset();
    pp_global_model.reset();
    pp_global_fog.reset();
    pp_global_scene_light.reset();
    pp_global_truck_light.reset();
    pp_global_paint.reset();
    pp_global_texcoordinate.reset();
    pp_global_sky_camera.reset();
    pp_global_view_camera.reset();
    pp_global_eye_camera.reset();
    pp_global_fixed_fog.reset();
    pp_global_fixed_scene_light.reset();
    pp_global_fixed_truck_light.reset();
    pp_global_unlit_truck_light.reset();
    pp_global_tunnel_light.reset();
}

// The reference points into the camera packet, so use it at once and do not keep it across a
// replacement of the camera. With the identity fallback, eye space coincides with world space.
const mat4_t& main_camera_matrix()
{
    const pp_camera_u* camera = pp_global_camera.get();
    return camera && camera->is_alive() ? camera->matrix : identity();
}

// Tests the same condition as main_camera_matrix, so the two fall back together and remain a
// matching pair.
const mat4_t& main_camera_matrix_inv()
{
    const pp_camera_u* camera = pp_global_camera.get();
    return camera && camera->is_alive() ? camera->matrix_inv : identity();
}

}  // namespace zelvo
