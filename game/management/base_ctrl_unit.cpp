/*
 * Sets up, steps and tears down the loaded world that a controller owns. Construction registers
 * the controller and makes both segment caches; start adds the noise share, scatter point tree,
 * physics and traffic light clocks, and update steps the clocks, the main cache and the light
 * pass. Storages, unit directories and the resource server come from separate calls. Units made
 * here are marked owned and given a reference when stored, and are let go through release_owned.
 * Both destroy and the destructor run release_world, which clears what it releases so that a
 * second run finds nothing left.
 */
#include "game/management/base_ctrl_unit.h"

#include <cstdio>
#include <tuple>

#include "game/game_proc.h"
#include "game/game_vars.h"
#include "game/management/current_controller.h"
#include "game/management/resource_server_unit.h"
#include "game/management/world_data_units.h"
#include "game/management/scatter_points.h"
#include "game/management/value_noise.h"
#include "game/management/world_physics.h"
#include "game/render/packets/global_packets.h"
#include "game/physics/ode_server.h"
#include "game/physics/physics_scene.h"
#include "game/world/environment/environment.h"
#include "game/world/items/item_factory.h"
#include "game/world/network/node_item.h"
#include "game/world/prefabs/traffic_light_timer.h"
#include "game/world/segments/segment.h"
#include "game/world/segments/segment_cache.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_parts.h"
#include "game/vehicle/vehicle_sound_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "zxcore/log/message.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(base_ctrl_u);

namespace {

// Empties the field before the unit is released, so code that runs during the release and reads
// the field finds null instead of a dying unit.
template <class T>
void release_owned_field(T** field)
{
    unit_base_t* unit = *field;
    *field = nullptr;
    unit_base_t::release_owned(unit);
}

// Replaces the storage of the field with a new one of the folder.
void replace_storage(vehicle_storage_u** field, const unit_descriptor_t& descriptor, const char* directory)
{
    // The old storage goes before the new one is made, so the two never exist together and the
    // field is null while the folder loads.
    release_owned_field(field);
    *field = vehicle_storage_create(descriptor, string(directory));
}

}  // namespace

base_ctrl_u::base_ctrl_u(unit_system_t* system) : controller_u(system)
{
    set_current_controller(this);
    draw_distance = g_view_dist.get_float() * WORLD_VIEW_DISTANCE_UNIT;
    // A "g_view_dist" of 0.4 gives 220, below 275, so the variable becomes "1" and the distance
    // 550; 0.5 gives exactly 275 and is kept.
    if (draw_distance < WORLD_MIN_VIEW_DISTANCE) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", 1.0);
        g_view_dist.set(text);
        draw_distance = WORLD_VIEW_DISTANCE_UNIT;
    }
    for (unit_base_t** cache : {&main_segment_cache, &second_segment_cache}) {
        *cache = segment_cache_u::create_instance(system);
        // A cache that could not be made leaves its field null; later users go through a null test
        // before touching it.
        if (!*cache) continue;
        (*cache)->set_owned(true);
        (*cache)->add_ref();
    }
}

base_ctrl_u::~base_ctrl_u()
{
    // The world is released while this is still the current controller, so units that reach for
    // the world as they go can still find it.
    release_world();
    set_current_controller(nullptr);
}

// The world goes first, while the attributes and the parent part are still intact.
void base_ctrl_u::destroy()
{
    release_world();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

void base_ctrl_u::release_world()
{
    unit_base_t* camera = active_camera;
    active_camera = nullptr;
    // The camera is only referenced, not owned, so its link is dropped without the owned release
    // used for the other units.
    unit_base_t::release_link(camera);
    // The flag pairs each acquire in start with one release, however often this method runs.
    if (holds_noise_share_) {
        holds_noise_share_ = false;
        noise_tables_release();
    }
    free_scatter_point_tree();
    free_item_trees();
    // Active markers hold counted references to items, so they are let go before the item array is
    // released.
    release_active_markers();
    clear_segment_pool();
    release_owned_field(&second_segment_cache);
    // The plants' models and the flare material come from the resource server, so both batches are
    // emptied while it still exists.
    vegetation.clear();
    flares.release();
    release_owned_units(&items);
    release_owned_units(&nodes);
    release_owned_field(&resource_server);
    release_timers();
    release_owned_field(&main_segment_cache);
    release_owned_field(&trailer_storage);
    release_owned_field(&truck_storage);
    release_owned_field(&ai_storage);
    for (owned_units_t* directory :
         {&drivers, &brakes, &engines, &transmissions, &chassis, &wheels, &sounds, &accessories, &unsorted})
        release_owned_units(directory);
    delete physics_scene;
    physics_scene = nullptr;
    delete physics_server;
    physics_server = nullptr;
}

void base_ctrl_u::start()
{
    // A repeated start must not take a second share, because release_world gives back only one.
    if (!holds_noise_share_) {
        holds_noise_share_ = true;
        noise_tables_acquire();
    }
    build_scatter_point_tree();
    if (game_proc_t* process = game_proc()) process->prepare_hookups();
    set_physics_up();
    make_timers();
}

void base_ctrl_u::make_timers()
{
    release_timers();
    unit_system_t* units = unit_system_t::get_default();
    for (auto [field, phases, green] : {std::tuple(&timer_a, 4u, 9.0f), std::tuple(&timer_b, 6u, 6.0f)}) {
        auto* timer = units ? static_cast<traffic_light_timer_u*>(traffic_light_timer_u::create_instance(units)) : nullptr;
        if (!timer) {
            error("[world] the traffic light clocks cannot be made: traffic lights stay red");
            // If only the second clock fails, timer_a stays usable and timer_b stays null; update
            // tests each pointer for this reason.
            return;
        }
        timer->add_ref();
        timer->set_owned(true);
        timer->setup(phases, green, 2.0f);
        *field = timer;
    }
}

void base_ctrl_u::release_timers()
{
    for (traffic_light_timer_u** field : {&timer_a, &timer_b}) {
        traffic_light_timer_u* timer = *field;
        *field = nullptr;
        // On the first start both fields are still null, so this call also has to accept a null
        // timer.
        unit_base_t::release_owned(timer);
    }
}

void base_ctrl_u::set_physics_up()
{
    // The scene goes before its server, so that the old server sees no scene left.
    delete physics_scene;
    physics_scene = nullptr;
    delete physics_server;
    physics_server = new ode_physics_server_t();
    physics_scene = physics_server->create_scene(WORLD_PHYSICS_SCALE);
    if (!physics_scene) {
        error("[world] the physics server made no scene: the world has no physics");
        // The server is kept and physics_scene stays null; start still goes on to make the traffic
        // light clocks.
        return;
    }
    world_physics_set_up(physics_scene);
}

void base_ctrl_u::update()
{
    const float dt = game_frame_seconds();
    for (traffic_light_timer_u* timer : {timer_a, timer_b})
        if (timer) timer->step(dt);
    if (segment_cache_u* cache = segment_cache_of(main_segment_cache)) cache->update();
    // Cleared before the derived controller's own update, so the queries made there already count
    // against the new frame's budget.
    query_time = 0.0f;
    step_light_refresh(dt);
}

void base_ctrl_u::on_segment_removed(segment_t* segment)
{
    // The caches are addressed by item, so a segment without one has nothing to take out.
    kdop_item_u* item = segment ? segment->item.get() : nullptr;
    if (!item) return;
    if (segment_cache_u* cache = segment_cache_of(main_segment_cache)) cache->remove_item(item);
    if (segment_cache_u* cache = segment_cache_of(second_segment_cache)) cache->erase_item(item);
}

void base_ctrl_u::remove_node(unit_base_t* node)
{
    for (unsigned i = 0; i < nodes.count; ++i) {
        if (nodes.data[i] != node) continue;
        // The node leaves the array before it is released, so the array never holds a destroyed
        // node. Later nodes shift down, and the search ends here because only the first match is
        // removed.
        nodes.remove(i);
        unit_base_t::release_owned(node);
        return;
    }
}

kdop_item_u* base_ctrl_u::create_item(uint32_t code) const
{
    // With item_types set, a code missing from that table does not fall back to the module's
    // factory.
    return item_types ? item_create_from(item_types, item_type_count, code) : item_create(code);
}

// Reads the number stored in the item instead of searching the array, so the result is only as
// current as the last numbering.
uint32_t base_ctrl_u::get_item_index(const kdop_item_u* item) const
{
    return item ? uint32_t(item->save_index) : WORLD_INDEX_NONE;
}

uint32_t base_ctrl_u::get_node_index(const node_item_u* node) const
{
    return node ? uint32_t(node->save_index) : WORLD_INDEX_NONE;
}

void base_ctrl_u::find_or_create_node(unit_ref_t<node_item_u>* out, const vec3_t& position)
{
    // Nodes closer than this are one node: the editor snaps to them.
    constexpr float snap_distance_sq = 0.01f;
    // The first match in array order wins, not the nearest: a node 0.08 away (0.0064 squared) is
    // taken even if a later one lies at 0.02. At 0.12 (0.0144) nothing matches and a new node is
    // made. Nodes that are no longer alive are passed over.
    for (unsigned i = 0; i < nodes.count; ++i) {
        node_item_u* node = static_cast<node_item_u*>(nodes.data[i]);
        if (node && node->is_alive() && length_squared(node->position - position) < snap_distance_sq) {
            out->set(node);
            return;
        }
    }
    create_node(out, position);
}

void base_ctrl_u::create_node(unit_ref_t<node_item_u>* out, const vec3_t& position)
{
    node_item_u* node = node_create();
    if (!node) {
        out->reset();
        return;
    }
    node->position = position;
    node->add_ref();
    node->set_owned(true);
    // The array keeps the reference added above. When it cannot grow, nothing else holds the node,
    // so it is released here and out is left empty.
    if (!nodes.append(node)) {
        error("[world] the node array cannot grow: no node at (%g, %g, %g)", position.x, position.y, position.z);
        unit_base_t::release_owned(node);
        out->reset();
        return;
    }
    out->set(node);
}

// Each directory is paired with the descriptor of the class it takes. The paths must match the
// folder names exactly, including "chasis", which is spelled differently from the field.
void base_ctrl_u::load_unit_directories()
{
    load_unit_directory(&brakes, brakes_data_u::unit_descriptor, string("/def/vehicle/brakes"));
    load_unit_directory(&engines, engine_data_u::unit_descriptor, string("/def/vehicle/engine"));
    load_unit_directory(&chassis, chasis_data_u::unit_descriptor, string("/def/vehicle/chasis"));
    load_unit_directory(&transmissions, transmission_data_u::unit_descriptor, string("/def/vehicle/transmission"));
    load_unit_directory(&wheels, wheel_data_u::unit_descriptor, string("/def/vehicle/wheel"));
    load_unit_directory(&sounds, sound_group_data_u::unit_descriptor, string("/def/vehicle/sound"));
    load_unit_directory(&accessories, accessory_data_u::unit_descriptor, string("/def/vehicle/accessory"));
    load_unit_directory(&drivers, driver_data_u::unit_descriptor, string("/def/driver"));
    load_unit_directory(&unsorted, unit_t::unit_descriptor, string("/unit/unsorted"));
}

void base_ctrl_u::create_truck_storage()
{
    replace_storage(&truck_storage, driveable_vehicle_data_u::unit_descriptor, "/vehicle/truck");
}

void base_ctrl_u::create_trailer_storage()
{
    replace_storage(&trailer_storage, trailer_vehicle_data_u::unit_descriptor, "/vehicle/trailer");
}

void base_ctrl_u::create_ai_storage()
{
    // Shares its descriptor with the truck storage; only the folder tells the two kinds apart.
    replace_storage(&ai_storage, driveable_vehicle_data_u::unit_descriptor, "/vehicle/ai");
}

void base_ctrl_u::create_resource_server()
{
    unit_system_t* system = get_system();
    unit_base_t* server = system ? resource_server_u::create_instance(system) : nullptr;
    if (server) {
        server->set_owned(true);
        server->add_ref();
    }
    // The new server is made while the old one is still in the field. If making it fails, the old
    // one is released all the same and the field becomes null, which also leaves the flare batch
    // without a material.
    release_owned_field(&resource_server);
    resource_server = server;
    material_u* lamp_flare = server ? static_cast<resource_server_u*>(server)->get_lamp_flare_entry() : nullptr;
    // The flares are queued in camera space: they draw with the identity camera.
    flares.create(lamp_flare, pp_array_eye_space);
}

void base_ctrl_u::set_view(float fov)
{
    // Only the process's view description changes here; the view volumes follow when they are next
    // recomputed. Without a game process the value is dropped.
    if (game_proc_t* process = game_proc()) process->set_view_fov(fov);
}

void base_ctrl_u::update_view_distance()
{
    // The variable is taken as it stands: 0.4 gives 220 here, where the constructor would have
    // reset it to 550.
    draw_distance = g_view_dist.get_float() * WORLD_VIEW_DISTANCE_UNIT;
}

void base_ctrl_u::clear_map()
{
    // The environment and the active markers refer to items, so both let go before the item array
    // is released further down.
    if (environment_u* environment = current_environment()) environment->drop_no_weather_item();
    release_active_markers();
    clear_segment_pool();
    release_owned_units(&nodes);
    release_owned_units(&items);
    // Leaf ids index the item array, which is now empty, so the trees must be gone before the next
    // walk or query.
    free_item_trees();
}

}  // namespace zelvo
