// The editor's map files: opening a map with its trailer, saving it into the native map
// folder through a temporary file, the new map, the whole-map refresh, and the check and
// city marks that a save runs first.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "game/editor/dialogs/editor_prompts.h"
#include "game/editor/edit_cameras.h"
#include "game/editor/edit_ctrl_unit.h"
#include "game/world/buildings/buildings_item.h"
#include "game/world/items/kdop_item.h"
#include "game/world/items/record_io.h"
#include "game/world/network/node_item.h"
#include "game/world/points/city_item.h"
#include "game/world/prefabs/prefab_item.h"
#include "game/world/roads/road_flags.h"
#include "game/world/roads/road_item.h"
#include "zxcore/files/file.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/fs_replace.h"
#include "zxcore/files/ufs.h"
#include "zxcore/log/message.h"
#include "zxshared/pml/pml_buffer.h"

namespace zelvo {

namespace {

// An item of type 0, or one no longer alive, counts as no item.
kdop_item_u* live(const unit_ref_t<kdop_item_u>& link)
{
    kdop_item_u* item = link.get();
    return item && item->is_alive() && item->get_type() != ITEM_TYPE_UNDEF ? item : nullptr;
}

kdop_item_u* item_of(const owned_units_t& items, unsigned i)
{
    return static_cast<kdop_item_u*>(items.data[i]);
}
node_item_u* node_of(const owned_units_t& nodes, unsigned j)
{
    return static_cast<node_item_u*>(nodes.data[j]);
}

bool lists_node(const kdop_item_u* item, const node_item_u* node)
{
    const uint32_t count = item->get_node_count();
    for (uint32_t k = 0; k < count; ++k)
        if (item->get_node(k) == node) return true;
    return false;
}

// The trailer behind the body, when the next bytes are one: the position and zoom.
bool read_trailer(file_t* file, vec3_t* position, float* zoom)
{
    char tag[EDIT_TRAILER_TAG_BYTES];
    if (!file->read(tag, sizeof tag) || std::memcmp(tag, EDIT_TRAILER_TAG, sizeof tag) != 0) return false;
    vec3_t at;
    float value = 0.0f;
    if (!record_read_f32(file, &at.x) || !record_read_f32(file, &at.y) || !record_read_f32(file, &at.z) ||
        !record_read_f32(file, &value))
        return false;
    // Values from the file: a camera at an infinite or undefined place would keep the view
    // broken, so such a trailer is not used; the zoom stays in the camera's range.
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z) || !std::isfinite(value)) return false;
    *position = at;
    *zoom = std::clamp(value, 0.0f, 1.0f);
    return true;
}

// The last part of a tree path.
const char* name_in_path(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

// --- opening ----------------------------------------------------------------------------

bool edit_ctrl_u::open_map(const char* path)
{
    clear_selection();
    clear_map();
    file_t* file = path ? fs_open(string(path), FS_TYPE_TREE) : nullptr;
    // The body's load is staged: one that fails leaves the world as it was, empty.
    if (!file || !load_map(file, nullptr)) {
        map_path.assign(string::EMPTY);
        error("Error loading map %s", path ? path : "");
        if (file) file->close();
        delete file;
        return false;
    }
    map_path.assign(string(path));
    vec3_t position;
    float zoom = 0.0f;
    if (read_trailer(file, &position, &zoom)) {
        if (camera && camera == static_cast<edit_camera_u*>(top_camera)) top_camera->zoom = zoom;
        if (camera) camera->set_position(position);
        rebuild_start_marker();
    }
    file->close();
    delete file;
    return true;
}

// --- saving -----------------------------------------------------------------------------

ufs_device_t* edit_ctrl_u::mount_maps_writable()
{
    if (!fs_mkdir(string(EDIT_NATIVE_MAP_FOLDER), FS_TYPE_NATIVE)) return nullptr;
    return ufs_mount(FS_DEVICE_DIRECTORY, string(EDIT_NATIVE_BASE), string::EMPTY, false, EDIT_SAVE_MOUNT_PRIORITY);
}

bool edit_ctrl_u::write_trailer(file_t* file) const
{
    const vec3_t position = top_camera ? top_camera->placement.position : vec3_t(0, 0, 0);
    const float zoom = top_camera ? top_camera->zoom : 0.0f;
    bool is_written = file->write(EDIT_TRAILER_TAG, EDIT_TRAILER_TAG_BYTES);
    is_written &= record_write_f32(file, position.x);
    is_written &= record_write_f32(file, position.y);
    is_written &= record_write_f32(file, position.z);
    is_written &= record_write_f32(file, zoom);
    return is_written;
}

bool edit_ctrl_u::save_map_file(const char* name, bool)
{
    if (nodes.count == 0) {
        message("Saving empty map is not allowed!");
        return false;
    }
    check_road_lanes();
    set_status_text("Saving ....");
    char chosen[EDIT_PATH_MAX + 1];
    if (name) {
        if (std::strlen(name) > EDIT_PATH_MAX) {
            error("[editor] The map name '%.64s...' is longer than %u characters; the map is not saved.", name,
                  EDIT_PATH_MAX);
            set_status_text("Save Failed !");
            return false;
        }
        std::strcpy(chosen, name);
    } else if (!map_path.is_empty()) {
        std::strcpy(chosen, name_in_path(map_path.c_str()));
    } else if (!choose_map_file(chosen, sizeof chosen, false)) {
        return false;
    }
    // A path that did not fit would be cut and name another file: refused before anything
    // of the world changes.
    const std::string path = std::string(EDIT_MAP_FOLDER) + chosen;
    if (path.size() > EDIT_PATH_MAX) {
        error("[editor] The map path '%.64s...' is longer than %u characters; the map is not saved.", path.c_str(),
              EDIT_PATH_MAX);
        set_status_text("Save Failed !");
        return false;
    }
    number_road_chains();
    mark_city_areas();
    check_map();
    mark_no_traffic_nodes();
    ufs_device_t* base = mount_maps_writable();
    if (!base) {
        error("Failed to mount the base in read-write mode - the map IS NOT saved.");
        set_status_text("Save Failed !");
        return false;
    }
    backup_map_file(path.c_str());
    const string tree_path(path.c_str());
    file_t* temporary = fs_create_replacement(tree_path);
    index_mode = EDIT_INDEX_STORED;
    // The old map is replaced only by a body and a trailer written whole.
    bool is_saved = temporary && save_map(temporary) && write_trailer(temporary);
    if (is_saved)
        is_saved = fs_replace_file(temporary, tree_path);
    else
        fs_discard_replacement(temporary, tree_path);
    ufs_unmount(base);
    index_mode = EDIT_INDEX_SEARCH;
    if (!is_saved) {
        error("[editor] The map '%s' could not be written; the old file stays.", path.c_str());
        set_status_text("Save Failed !");
        return false;
    }
    map_path.assign(tree_path);
    map_modified = false;
    set_status_text("Saved .");
    return true;
}

// --- a new map and the refresh ------------------------------------------------------------

void edit_ctrl_u::new_map()
{
    // A save that was asked for and failed keeps the map, as the other prompts do.
    if (map_modified && ask_yes_no(EDIT_SAVE_QUESTION) && !save_map_file(nullptr, false)) return;
    clear_selection();
    edge_start.reset();
    clear_map();
    clear_undo_files();
    edge_state = 0;
    if (icon_buffer) icon_buffer->reset();
    if (label_buffer) label_buffer->reset();
    map_path.assign(string::EMPTY);
    if (camera) camera->set_position(vec3_t(0, 0, 0));
    start_position = vec3_t(0, 0, 0);
    // The start moved: its marker follows.
    rebuild_start_marker();
}

void edit_ctrl_u::refresh_map()
{
    check_map();
    message("Refreshing whole map. Please wait....");
    for (unsigned i = 0; i < items.count; ++i)
        if (kdop_item_u* item = item_of(items, i)) item->refresh();
    message("Refresh done.");
    map_modified = true;
}

// --- what a save runs first -----------------------------------------------------------------

void edit_ctrl_u::mark_city_areas()
{
    array_dyn_t<const city_item_u*> cities;
    for (unsigned i = 0; i < items.count; ++i) {
        const auto* city = dynamic_cast<const city_item_u*>(item_of(items, i));
        if (city && city->get_type() == ITEM_TYPE_CITY && city->city.get() && city->get_node(0)) cities.append(city);
    }
    for (unsigned j = 0; j < nodes.count; ++j) {
        node_item_u* node = node_of(nodes, j);
        if (!node) continue;
        node->node_flags &= ~NODE_FLAG_IN_CITY;
        for (const city_item_u* city : cities) {
            const vec3_t centre = city->get_node(0)->position;
            if (std::fabs(node->position.x - centre.x) <= city->width * 0.5f &&
                std::fabs(node->position.z - centre.z) <= city->depth * 0.5f) {
                node->node_flags |= NODE_FLAG_IN_CITY;
                break;
            }
        }
    }
    for (unsigned i = 0; i < items.count; ++i) {
        kdop_item_u* item = item_of(items, i);
        const uint32_t type = item ? item->get_type() : ITEM_TYPE_UNDEF;
        if (type != ITEM_TYPE_ROAD && type != ITEM_TYPE_PREFAB) continue;
        const uint32_t mark = type == ITEM_TYPE_ROAD ? ROAD_IN_CITY_AREA : PREFAB_FLAG_IN_CITY;
        item->item_flags &= ~mark;
        const uint32_t count = item->get_node_count();
        for (uint32_t k = 0; k < count; ++k) {
            const node_item_u* node = item->get_node(k);
            if (node && (node->node_flags & NODE_FLAG_IN_CITY)) {
                item->item_flags |= mark;
                break;
            }
        }
    }
}

namespace {

// The curve length a building row or road keeps; any other item has none to check.
bool edge_length(const kdop_item_u* item, float* length)
{
    if (const auto* road = dynamic_cast<const road_item_u*>(item); road && item->get_type() == ITEM_TYPE_ROAD) {
        *length = road->length;
        return true;
    }
    if (const auto* row = dynamic_cast<const buildings_item_u*>(item); row && item->get_type() == ITEM_TYPE_BUILDINGS) {
        *length = row->length;
        return true;
    }
    return false;
}

// Whether every node of the item that is not fixed links back to it.
bool is_linked_back(const kdop_item_u* item)
{
    const uint32_t count = item->get_node_count();
    for (uint32_t k = 0; k < count; ++k) {
        const node_item_u* node = item->get_node(k);
        if (!node || (node->node_flags & NODE_FLAG_FIXED)) continue;
        if (node->forward_edge.get_raw() != item && node->backward_edge.get_raw() != item) return false;
    }
    return true;
}

}  // namespace

void edit_ctrl_u::check_map()
{
    for (unsigned i = 0; i < items.count;) {
        kdop_item_u* item = item_of(items, i);
        float length = 0.0f;
        if (item && edge_length(item, &length) && length < EDIT_MIN_EDGE_LENGTH) {
            if (item->get_type() == ITEM_TYPE_BUILDINGS)
                error("Buildings edge # %d is too small and will be deleted ...", int(i));
            else
                error("Road edge # %d is too small and will be deleted ...", int(i));
            delete_item(item);
            continue;
        }
        ++i;
    }
    for (unsigned i = 0; i < items.count;) {
        kdop_item_u* item = item_of(items, i);
        if (!item || is_linked_back(item)) {
            ++i;
            continue;
        }
        error("Item %d has inconsistent linkage", int(i));
        // Its nodes let go of it, so that none saves the index of another item in its place.
        const uint32_t count = item->get_node_count();
        for (uint32_t k = 0; k < count; ++k) {
            node_item_u* node = item->get_node(k);
            if (!node) continue;
            if (node->forward_edge.get_raw() == item) node->forward_edge.reset();
            if (node->backward_edge.get_raw() == item) node->backward_edge.reset();
        }
        remove_item(item);
    }
    for (unsigned j = 0; j < nodes.count;) {
        node_item_u* node = node_of(nodes, j);
        const kdop_item_u* back = node ? live(node->backward_edge) : nullptr;
        const kdop_item_u* forward = node ? live(node->forward_edge) : nullptr;
        if (node && !back && !forward) {
            message("Node %d was orphaned and removed.", int(j));
            remove_node(node);
            continue;
        }
        if (node &&
            ((back && !lists_node(back, node) && !forward) || (forward && !lists_node(forward, node) && !back))) {
            message("Node %d was icorrectly connected and removed.", int(j));
            remove_node(node);
            continue;
        }
        ++j;
    }
    rebuild_item_trees();
}

}  // namespace zelvo
