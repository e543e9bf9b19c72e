/*
 * Runs a world controller inside a command-line tool and turns a parsed recipe into the bytes of a
 * map body. The constructor starts the engine services and the controller, and the destructor
 * takes them down again. Building sets up the world data the recipe refers to, then the nodes,
 * then the items that point at those nodes, and last the item trees. Loading and saving go through
 * the controller with an in-memory file in place of a real one. The world must be empty before a
 * build, which is why the recipe-to-body function clears it first. Failures come back as false, in
 * most cases with a message for the user.
 */
#include "tools/mapgen/map_world.h"

#include <cstring>

#include "game/engine_api.h"
#include "game/game_vars.h"
#include "game/management/base_ctrl_unit.h"
#include "game/management/current_controller.h"
#include "game/management/resource_server_unit.h"
#include "game/world/buildings/building_row.h"
#include "game/world/buildings/buildings_item.h"
#include "game/world/items/item_factory.h"
#include "game/world/items/kdop_item.h"
#include "game/world/network/node_item.h"
#include "game/world/points/city_item.h"
#include "game/world/points/cut_plane_item.h"
#include "game/world/points/mover_item.h"
#include "game/world/points/mission_point_item.h"
#include "game/world/points/quest_point_item.h"
#include "game/world/points/services_item.h"
#include "game/world/points/no_weather_item.h"
#include "game/world/models/model_item.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/roads/road_item.h"
#include "game/world/roads/sign_item.h"
#include "game/world/roads/stamp_item.h"
#include "game/world/segments/segment.h"
#include "host/mm_manager.h"
#include "host/mm_proc.h"
#include "host/process_list.h"
#include "host/sys_clock.h"
#include "platform/os/os_library.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/common/common_usystem.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {

namespace {

// The bounds of a prefab or model until the game builds its segment: the box of its
// nodes, widened by this.
constexpr float ITEM_BOUNDS_MARGIN = 10.0f;

// The memory manager's view of the machine: enough for any map the tools make.
void machine_of_256_mib(size_t* total_physical, size_t* available_physical, size_t* total_virtual,
                        size_t* available_virtual)
{
    *total_physical = *available_physical = *total_virtual = *available_virtual = size_t(256) << 20;
}

// Makes a unit of class T in the default unit system, takes a reference and marks it owned. T's
// class must already be registered there, which the map_world_t constructor does. The result is
// null when creation fails. Until the unit is appended to a world list the caller holds it, so
// build releases it with release_owned when the append fails.
template <class T>
T* new_item()
{
    T* item = static_cast<T*>(T::create_instance(unit_system_t::get_default()));
    if (!item) return nullptr;
    item->add_ref();
    item->set_owned(true);
    return item;
}

// The bounds of the road's preview geometry, widened by half a metre as the game widens
// them, in place of its bounds. The tool draws nothing, so the preview's slots have vertices
// but no protos, which the game's own bounds update counts on. False without vertices.
bool take_geometry_bounds(kdop_item_u* item)
{
    // The preview is fetched without naming an item, so it holds whatever was built last. The
    // caller therefore has to run this straight after the road's own refresh.
    const segment_t* preview = segment_get_preview();
    if (!preview || !preview->vertex_data) return false;
    kdop_t bounds;
    bool has_vertices = false;
    for (uint32_t slot = 0; slot < preview->proto_count; ++slot) {
        // A slot may have no vertex array; it is passed over and the other slots still count.
        if (!preview->vertex_data[slot]) continue;
        for (uint32_t v = 0; v < preview->vertex_counts[slot]; ++v) {
            bounds.extend(preview->vertex_data[slot][v].position);
            has_vertices = true;
        }
    }
    // Without a single vertex there is nothing to widen, so the item's bounds stay untouched and
    // the caller reports the road.
    if (!has_vertices) return false;
    // Each axis grows at both ends: an extent of 2.0 to 6.0 becomes 1.5 to 6.5.
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        bounds.min[axis] -= 0.5f;
        bounds.max[axis] += 0.5f;
    }
    item->bounds.clear();
    item->bounds.extend(bounds);
    return true;
}

}  // namespace

// Copies n bytes from the position and moves it on. A read past the end copies nothing, leaves the
// position where it was and sets the short-file error, so a truncated body fails cleanly instead
// of giving part of a value.
bool map_bytes_file_t::read(void* buffer, uint32_t n)
{
    // The sum is made in 64 bits so that a huge n cannot wrap: position 10 with n 4294967295 gives
    // 4294967305, which is past the end, where 32 bits would give 9 and pass.
    if (uint64_t(position) + n > bytes.size()) {
        error = FS_ERROR_SHORT;
        return false;
    }
    std::memcpy(buffer, bytes.data() + position, n);
    position += n;
    return true;
}

// Adds the bytes at the end of the string whatever the position is. In a file that began empty and
// is only written, as in save, the position equals the size.
bool map_bytes_file_t::write(const void* buffer, uint32_t n)
{
    bytes.append(static_cast<const char*>(buffer), n);
    position += n;
    return true;
}

bool map_bytes_file_t::stat(fs_stat_t* out)
{
    if (out) out->size = uint32_t(bytes.size());
    return true;
}

// Starts the services in dependency order: the shared library and engine bindings first, then
// processes, clocks and memory, then the unit system, and the controller last. When the unit
// system cannot be created the constructor returns early with world_ still null, which is what
// is_ready tests.
map_world_t::map_world_t()
{
    zxshared_init(os_library_open_program());
    engine_api_bind(os_library_open_program());
    process_list_init();
    sys_clocks_create();
    // Set before mm_proc_start, so that the memory manager finds these fixed figures instead of
    // the real machine's: 256 << 20 is 268435456 bytes for each of the four values.
    mm_set_mem_info_source(machine_of_256_mib);
    mm_proc_start();
    zxshared_startup();
    if (!common_create_usystem()) return;
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    // Classes are registered before any instance is made, since new_item creates its units through
    // this same unit system. A new item kind in the recipe needs its class added here as well as a
    // case in both switches of build.
    for (bool (*register_class)(unit_bank_t&) :
         {&kdop_item_u::register_class, &node_item_u::register_class, &road_item_u::register_class,
          &sign_item_u::register_class, &stamp_item_u::register_class, &city_item_u::register_class,
          &cut_plane_item_u::register_class, &mover_item_u::register_class, &no_weather_item_u::register_class,
          &mission_point_item_u::register_class, &services_item_u::register_class,
          &quest_point_item_u::register_class,
          &prefab_item_u::register_class, &model_item_u::register_class, &buildings_item_u::register_class})
        register_class(bank);
    g_view_dist.set("1.0");
    world_ = static_cast<base_ctrl_u*>(base_ctrl_u::create_instance(unit_system_t::get_default()));
    if (world_) world_->add_ref();
}

// Undoes the constructor from the top down. The world is released and the garbage cleaned while
// the unit system still exists, because the units belong to it; only then is that system destroyed
// and are the processes ended.
map_world_t::~map_world_t()
{
    if (world_) unit_base_t::release_owned(world_);
    world_ = nullptr;
    unit_system_t::clean_garbage();
    set_current_controller(nullptr);
    common_destroy_usystem();
    process_terminate_all();
    // Terminated processes get up to 50 frames to finish. The loop stops early once process_frame
    // returns 0, and the limit keeps a process that never ends from hanging the tool.
    for (int frame = 0; frame < 50 && process_frame() != 0; ++frame) {}
    zxshared_shutdown();
}

resource_server_u* map_world_t::data(std::string* error)
{
    if (!world_) return nullptr;
    if (!world_->resource_server) {
        unit_base_t* server = resource_server_u::create_instance(unit_system_t::get_default());
        if (!server) {
            *error = "no world data could be made";
            return nullptr;
        }
        // The world keeps this pointer, so later calls return the same server and the lists set on
        // it last from one call to the next.
        server->add_ref();
        server->set_owned(true);
        world_->resource_server = server;
    }
    return static_cast<resource_server_u*>(world_->resource_server);
}

// Replaces the old model list with count default-made entries; a count of 0 leaves a null array.
// Pointers into the old list are invalid afterwards.
bool map_world_t::set_model_count(uint32_t count, std::string* error)
{
    resource_server_u* server = data(error);
    if (!server) return false;
    delete[] server->models.data;
    server->models.data = count ? new model_def_t[count] : nullptr;
    server->models.count = int32_t(count);
    return true;
}

// Replaces the prefab list with one entry for each path, in the given order, so that a prefab
// item's index picks the path at that place. The new array is in position before the descriptors
// are read: when one fails, the entries before it are filled and the rest stay as constructed.
bool map_world_t::set_prefab_list(const std::vector<std::string>& paths, std::string* error)
{
    resource_server_u* server = data(error);
    if (!server) return false;
    delete[] server->prefabs.data;
    server->prefabs.data = paths.empty() ? nullptr : new prefab_def_t[paths.size()];
    server->prefabs.count = int32_t(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        prefab_desc_u* descriptor = prefab_desc_obtain(string(paths[i].c_str()));
        if (!descriptor) {
            *error = "the prefab descriptor '" + paths[i] + "' cannot be read";
            return false;
        }
        server->prefabs[int32_t(i)].descriptor.set(descriptor);
    }
    return true;
}

void map_world_t::clear()
{
    if (world_) world_->clear_map();
    unit_system_t::clean_garbage();
}

// Writes the body into a temporary file and moves its bytes to *out only on success, so a failed
// save leaves the caller's string as it was.
bool map_world_t::save(std::string* out)
{
    map_bytes_file_t file;
    if (!world_ || !world_->save_map(&file)) return false;
    *out = std::move(file.bytes);
    return true;
}

bool map_world_t::load(const std::string& bytes)
{
    map_bytes_file_t file(bytes);
    return world_ && world_->load_map(&file, nullptr);
}

// Places the recipe in stages, each relying on the one before: world data, nodes, items, trees. A
// failure returns at once and does not take back what was already placed, so the world must be
// cleared before it is used again.
bool map_world_t::build(const map_recipe_t& recipe, std::string* error)
{
    if (!world_) {
        *error = "no world";
        return false;
    }
    world_->start_position = recipe.start;
    if (!recipe.prefab_list.empty() && !set_prefab_list(recipe.prefab_list, error)) return false;
    // The list has to reach the highest index used, not the number of model items: items naming
    // models 3 and 7 need 8 entries. Without model items the count stays 0 and the list is not
    // touched.
    uint32_t models = 0;
    for (const map_recipe_item_t& from : recipe.items)
        if (from.kind == MAP_RECIPE_MODEL && from.model >= models) models = from.model + 1;
    // Model 4095 needs 4096 entries and is accepted; model 4096 needs 4097 and is refused before
    // anything is allocated.
    if (models > MAP_MAX_MODELS) {
        *error = "model " + std::to_string(models - 1) + " lies past the " + std::to_string(MAP_MAX_MODELS) +
                 " models a map may name";
        return false;
    }
    if (models && !set_model_count(models, error)) return false;
    if (!recipe.building_def.empty()) {
        resource_server_u* server = data(error);
        if (!server) return false;
        server->load_buildings(recipe.building_def.c_str());
        // Success is judged by the schemes now present in the world data, not by a result of the
        // load call.
        if (server->building_schemes.count == 0) {
            *error = "the building definitions '" + recipe.building_def + "' give no schemes";
            return false;
        }
    }
    bool has_roads = false;
    for (const map_recipe_item_t& from : recipe.items) has_roads = has_roads || from.kind == MAP_RECIPE_ROAD;
    if (has_roads) {
        // A road's bounds come from its geometry, which its look, terrain and railing
        // definitions give (the world data reads "/def/world" when it is made): the game
        // trusts the stored bounds for what it draws and collides with.
        resource_server_u* server = data(error);
        if (!server) return false;
        if (server->road_looks.count == 0) {
            *error = "the road definitions '/def/world/road.def' give no road looks (is the world data mounted?)";
            return false;
        }
    }
    // Recipe indices count from 0, while the world's list may already hold nodes. With 5 nodes
    // there, recipe node 2 is entry 7.
    const unsigned node_base = world_->nodes.count;
    for (const map_recipe_node_t& from : recipe.nodes) {
        node_item_u* node = new_item<node_item_u>();
        if (!node || !world_->nodes.append(node)) {
            *error = "node '" + from.name + "' could not be made";
            if (node) unit_base_t::release_owned(node);
            return false;
        }
        node->position = from.position;
        node->direction = from.direction;
    }
    // Reads the list's data pointer afresh on each call, because placing prefabs and building rows
    // can add nodes while the items are being made. Added nodes come after the recipe's, so the
    // recipe's indices stay right.
    auto node_at = [&](unsigned index) { return static_cast<node_item_u*>(world_->nodes.data[node_base + index]); };
    for (const map_recipe_item_t& from : recipe.items) {
        kdop_item_u* item = nullptr;
        switch (from.kind) {
        case MAP_RECIPE_ROAD: item = new_item<road_item_u>(); break;
        case MAP_RECIPE_CITY: item = new_item<city_item_u>(); break;
        case MAP_RECIPE_CUT: item = new_item<cut_plane_item_u>(); break;
        case MAP_RECIPE_MOVER: item = new_item<mover_item_u>(); break;
        case MAP_RECIPE_NO_WEATHER: item = new_item<no_weather_item_u>(); break;
        case MAP_RECIPE_MISSION: item = new_item<mission_point_item_u>(); break;
        case MAP_RECIPE_PREFAB: item = new_item<prefab_item_u>(); break;
        case MAP_RECIPE_SERVICE: item = new_item<services_item_u>(); break;
        case MAP_RECIPE_QUEST: item = new_item<quest_point_item_u>(); break;
        case MAP_RECIPE_MODEL: item = new_item<model_item_u>(); break;
        case MAP_RECIPE_BUILDINGS: item = new_item<buildings_item_u>(); break;
        }
        if (!item || !world_->items.append(item)) {
            *error = "an item could not be made";
            if (item) unit_base_t::release_owned(item);
            return false;
        }
        // The item's place in the world's list, taken just after the append: the first item gets
        // 0. The road error below names the road by it.
        item->save_index = world_->items.count - 1;
        switch (from.kind) {
        case MAP_RECIPE_ROAD: {
            node_item_u* a = node_at(from.nodes[0]);
            node_item_u* b = node_at(from.nodes[1]);
            item->set_nodes(a, b);
            auto* road = static_cast<road_item_u*>(item);
            for (road_side_t& side : road->sides) {
                // A value of -1 means the recipe gave none and keeps the side's default. The
                // parser's limit of 65534 fits the 16-bit field.
                if (from.railing >= 0) side.railing = uint16_t(from.railing);
                if (from.vegetation >= 0) side.vegetation = uint16_t(from.vegetation);
            }
            break;
        }
        case MAP_RECIPE_CITY: {
            city_item_u* city = static_cast<city_item_u*>(item);
            city->width = from.width;
            city->depth = from.depth;
            city->set_nodes(node_at(from.nodes[0]), nullptr);
            break;
        }
        case MAP_RECIPE_NO_WEATHER: {
            no_weather_item_u* area = static_cast<no_weather_item_u*>(item);
            area->width = from.width;
            area->depth = from.depth;
            area->set_nodes(node_at(from.nodes[0]), nullptr);
            break;
        }
        // The nodes are put in their slots one by one, so the links back are made by hand here:
        // both nodes point to the item through their forward edge, and only the first carries the
        // start flag.
        case MAP_RECIPE_CUT:
            item->set_node(0, node_at(from.nodes[0]));
            item->set_node(1, node_at(from.nodes[1]));
            node_at(from.nodes[0])->node_flags |= NODE_FLAG_START;
            node_at(from.nodes[0])->forward_edge.set(item);
            node_at(from.nodes[1])->forward_edge.set(item);
            item->after_load();
            break;
        case MAP_RECIPE_MISSION:
            item->set_nodes(node_at(from.nodes[0]), nullptr);
            break;
        case MAP_RECIPE_SERVICE:
            static_cast<services_item_u*>(item)->kind = from.service_kind;
            item->set_nodes(node_at(from.nodes[0]), nullptr);
            break;
        case MAP_RECIPE_QUEST:
            // Slot k takes the k-th node of the recipe: for "quest A B C" slot 0 is the quest
            // point A, and slots 1 and 2 are its places B and C. That order is kept in the item.
            for (unsigned k = 0; k < from.nodes.size(); ++k) item->set_node(k, node_at(from.nodes[k]));
            node_at(from.nodes[0])->node_flags |= NODE_FLAG_START;
            for (unsigned node : from.nodes) node_at(node)->forward_edge.set(item);
            break;
        case MAP_RECIPE_MOVER:
            static_cast<mover_item_u*>(item)->speed = from.speed;
            // One call for each node, in recipe order, each handing over a single node with no
            // second one.
            for (unsigned node : from.nodes) item->set_nodes(node_at(node), nullptr);
            break;
        case MAP_RECIPE_PREFAB: {
            prefab_item_u* prefab = static_cast<prefab_item_u*>(item);
            // The list entry is set before get_node_count is asked, since the count comes from
            // that entry's descriptor. A count of 0 therefore means there is no usable descriptor.
            prefab->prefab = from.prefab;
            prefab->origin = int16_t(from.origin);
            prefab->rotation_y = int16_t(from.rotation_y);
            if (prefab->get_node_count() == 0) {
                *error = "prefab " + std::to_string(from.prefab) + " has no readable descriptor";
                return false;
            }
            prefab->set_nodes(node_at(from.nodes[0]), nullptr);
            // Needs the origin, the rotation and the attached node set above, from which it places
            // the remaining nodes. The bounds loop below has to follow it, or it would miss those
            // nodes.
            prefab->update_placement();
            // Its bounds until its segment gives them: the box of its nodes, widened.
            const vec3_t margin(ITEM_BOUNDS_MARGIN, ITEM_BOUNDS_MARGIN * 0.5f, ITEM_BOUNDS_MARGIN);
            prefab->bounds.clear();
            for (uint32_t k = 0; k < prefab->get_node_count(); ++k) {
                // An exit may have no node, and is then skipped. A node at (100, 0, 50) adds the
                // corners (90, -5, 40) and (110, 5, 60), as the margin is halved in height.
                if (const node_item_u* node = prefab->get_node(k)) {
                    prefab->bounds.extend(node->position - margin);
                    prefab->bounds.extend(node->position + margin);
                }
            }
            break;
        }
        case MAP_RECIPE_BUILDINGS: {
            auto* row = static_cast<buildings_item_u*>(item);
            row->scheme = from.scheme;
            row->set_nodes(node_at(from.nodes[0]), node_at(from.nodes[1]));
            // The flag decides, not the value, so a given seed of 0 is used as well. The scheme
            // and both nodes are set first because the row is drawn for them.
            if (from.has_seed) {
                row->random_seed = from.seed;
                buildings_generate_row(row, static_cast<resource_server_u*>(world_->resource_server));
            }
            // The refresh below builds the row's preview, which gives the bounds and puts the
            // corner nodes behind the row.
            break;
        }
        case MAP_RECIPE_MODEL: {
            auto* model = static_cast<model_item_u*>(item);
            model->model = from.model;
            model->rotation = from.rotation;
            model->scale = from.scale;
            node_item_u* node = node_at(from.nodes[0]);
            model->set_nodes(node, nullptr);
            // The tool has no model list: the bounds are a box around the node, widened,
            // until the game builds the segment.
            const vec3_t margin(ITEM_BOUNDS_MARGIN, ITEM_BOUNDS_MARGIN, ITEM_BOUNDS_MARGIN);
            model->bounds.clear();
            model->bounds.extend(node->position - margin);
            model->bounds.extend(node->position + margin);
            // Goes on to the next item and so skips the refresh below; a break here would run it
            // on a model whose list entry is empty.
            continue;
        }
        }
        // Runs after the item's own fields and nodes are set, as it works from them. For a road it
        // leaves the preview geometry that the next lines read.
        item->refresh();
        if (from.kind == MAP_RECIPE_ROAD && !take_geometry_bounds(item)) {
            *error = "road " + std::to_string(item->save_index) + " builds no geometry from its look";
            return false;
        }
    }
    // Done once at the end, when the items have their final bounds; trees built earlier would miss
    // later items.
    world_->rebuild_item_trees();
    return true;
}

// Clears, builds and saves in that order and stops at the first failure, so *out changes only when
// the whole recipe succeeded. The same world can serve several recipes in turn, since each call
// empties it first.
bool map_recipe_body(map_world_t* world, const map_recipe_t& recipe, std::string* out, std::string* error)
{
    world->clear();
    if (!world->build(recipe, error)) return false;
    if (!world->save(out)) {
        *error = "the map body could not be written";
        return false;
    }
    return true;
}

}  // namespace zelvo
