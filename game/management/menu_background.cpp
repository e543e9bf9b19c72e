// The menu controller's background scene: the map, the environment, the truck data and the
// frame drawn behind the menus.
#include <memory>

#include "game/engine_api.h"
#include "game/game_proc.h"
#include "game/management/menu_ctrl_unit.h"
#include "game/management/reflection_cubes.h"
#include "game/management/reflection_links.h"
#include "game/management/scene_frame.h"
#include "game/management/typed_tree_load.h"
#include "game/actors/base_camera.h"
#include "game/render/packets/camera_feed.h"
#include "game/render/packets/global_packets.h"
#include "game/render/packets/packet_classes.h"
#include "game/render/shaderlib/shaderlib.h"
#include "game/render/support/debug_lines.h"
#include "game/vehicle/vehicle_data.h"
#include "game/world/environment/environment.h"
#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxcore/math/rotation.h"
#include "zxcore/units/unit_system.h"
#include "zxcore/units/unit_text_load.h"
#include "zxshared/render/r_proto.h"
#include "zxshared/render/r_queue.h"
#include "zxshared/render/view_stack.h"
#include "zxshared/ui/ui_api.h"

namespace zelvo {

namespace {

// The small logo: above the menus, never focused, impulses kept.
constexpr unsigned SMALL_LOGO_FLAGS = 36;
constexpr const char* SMALL_LOGO_GROUP = "small_logo";
constexpr const char* SMALL_LOGO_NAME = "splash2";
constexpr const char* SMALL_LOGO_SCRIPT = "/ui/splash2.esc";
// The environment of the menu: cloudy, five in the morning.
constexpr uint32_t MENU_WEATHER = WEATHER_CLOUDY;
constexpr uint32_t MENU_HOUR = 5;
constexpr float MENU_NEAR_DISTANCE = 0.1f;
// The shadow quad: its height over the truck and its share of the truck's extents.
constexpr float SHADOW_LIFT = 0.1f;
constexpr float SHADOW_SPREAD = 0.65f;

template <class T>
void release_owned_field(T** field)
{
    unit_base_t* unit = *field;
    *field = nullptr;
    unit_base_t::release_owned(unit);
}

struct file_closer_t {
    void operator()(file_t* file) const
    {
        file->close();
        delete file;
    }
};
using file_hold_t = std::unique_ptr<file_t, file_closer_t>;

}  // namespace

void menu_shadow_corners(const placement_t& placement, const vec3_t& extents, vec3_t out[4])
{
    const vec3_t m = placement.position + vec3_t(0.0f, SHADOW_LIFT, 0.0f);
    const vec3_t a = normal_rotate(vec3_t(0.0f, 0.0f, -SHADOW_SPREAD * extents.z), placement.rotation);
    const vec3_t b = normal_rotate(vec3_t(SHADOW_SPREAD * extents.x, 0.0f, 0.0f), placement.rotation);
    out[0] = m + a - b;
    out[1] = m + a + b;
    out[2] = m - a - b;
    out[3] = m - a + b;
}

void menu_ctrl_u::release_scene()
{
    release_owned_field(&environment);
    release_owned_field(&truck);
    release_owned_field(&truck_data);
    release_owned_field(&menu_camera);
    if (shadow_proto) {
        shadow_proto->free();
        shadow_proto = nullptr;
    }
}

void menu_ctrl_u::reset_environment()
{
    if (!environment) return;
    environment->reflections_off = 0;
    environment->set_weather_mode(MENU_WEATHER);
    environment->set_time_hours(MENU_HOUR);
    environment->reset_fog();
}

void menu_ctrl_u::load_menu_map()
{
    game_proc_t* process = game_proc();
    // The default view is the drawable's: without a context (no video) the view stays.
    if (process && process->context) {
        viewport_t view;
        process->get_default_view(&view);
        process->set_view_desc(view);
    }
    file_hold_t file(fs_open(string(map_path), FS_TYPE_TREE));
    if (!file) {
        error("Map %s doesn't exist !", map_path);
    } else if (!load_map(file.get(), nullptr)) {
        error("Error loading map %s", map_path);
    }
    release_owned_field(&environment);
    environment = static_cast<environment_u*>(environment_u::create_instance(unit_system_t::get_default()));
    if (environment) {
        environment->set_owned(true);
        environment->add_ref();
    }
    reset_environment();
    is_scene_ready = true;
}

void menu_ctrl_u::build_background()
{
    small_logo_window.set(ui_winsert(SMALL_LOGO_GROUP, SMALL_LOGO_NAME, SMALL_LOGO_FLAGS, SMALL_LOGO_SCRIPT, true));
    file_hold_t file(fs_open(string(truck_path), FS_TYPE_TREE));
    if (!file) return;  // no truck in the background
    release_owned_field(&truck_data);
    {
        unit_system_t* system = get_system() ? get_system() : unit_system_t::get_default();
        unit_load_t reader(*file, *system);
        unit_base_t* root = unit_load_typed_tree(reader, "driveable_vehicle_data").detach();
        truck_data = static_cast<driveable_vehicle_data_u*>(root);
    }
    if (truck_data) {
        truck_data->set_owned(true);
        truck_data->add_ref();
        truck_data->prepare();
    }
    if (!truck_data || !truck_data->is_alive() || !truck_data->has_models()) {
        // Nothing is built from data that could not be read: the background has no truck.
        v_abort_fail("Unable to find initial truck.", __FILE__, __LINE__, __func__);
        release_owned_field(&truck_data);
        return;
    }
    // The truck, its trailer, the driver and the shadow join with the vehicle classes.
}

void menu_ctrl_u::place_truck_shadow(const placement_t& placement)
{
    vec3_t corners[4];
    menu_shadow_corners(placement, truck_extents, corners);
    for (unsigned i = 0; i < 4; ++i) shadow_vertices[i].position = corners[i];
    // Without the proto (no trailer unit to cast it) nothing is queued, rather than a
    // missing proto every frame.
    if (shadow_proto) gfx_queue_proto(shadow_proto);
}

void menu_ctrl_u::prepare_frame()
{
    const game_proc_t* process = game_proc();
    if (!process || !truck || !truck->is_alive() || !environment || !environment->is_alive()) return;
    const reflection_vehicle_t* vehicle = dynamic_cast<const reflection_vehicle_t*>(truck);
    if (!vehicle) return;
    const vec3_t centre = vehicle->get_vehicle_position() + vec3_t(0.0f, MENU_CUBE_LIFT, 0.0f);
    reflection_draw_vehicle_cube(this, process->get_reflection_drawable(game_proc_t::REFLECTION_VEHICLE),
                                 process->render_path, centre, environment, nullptr, &reflection_menu_toggle);
}

void menu_ctrl_u::render()
{
    if (!is_scene_ready) return;
    game_proc_t* process = game_proc();
    r_context_t* context = process ? process->context : nullptr;
    if (!context) return;
    viewport_t view;
    process->get_view_desc(&view);
    view.near_distance = MENU_NEAR_DISTANCE;
    set_projection_packets(&view, context);
    gfx_view_push(&view);
    // The menu camera follows first; without one the scene is seen from the identity.
    base_camera_u* current = camera_of(active_camera);
    if (current) current->update();
    const placement_t camera = current ? *current->get_placement() : placement_t();
    begin_scene_frame(context, float(process->running_time), camera, environment);
    update_visibility();
    draw_vegetation_batches();
    flush_batch(false);
    if (environment) environment->render_precipitation(false);
    shaderlib_queue_render_and_flush(context);
    debug_lines_draw(context);
    gfx_view_pop();
}

}  // namespace zelvo
