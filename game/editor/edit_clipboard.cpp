// The editor's clipboard, import and export: the items that begin at selected nodes,
// with copies of their nodes, written as a map body centred on the origin in x and z
// (to the clipboard file or a chosen map), the clipboard pasted at the cursor, and a
// whole map imported at the cursor. Both reads go through the map body's load with an
// offset, which keeps the world's start position and leaves the world as it was when the
// file does not load.
#include <algorithm>
#include <cstring>
#include <string>

#include "game/editor/dialogs/editor_prompts.h"
#include "game/editor/edit_ctrl_unit.h"
#include "game/unit_directory.h"
#include "game/world/items/item_factory.h"
#include "game/world/items/record_io.h"
#include "zxcore/files/file.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/fs_replace.h"
#include "zxcore/files/ufs.h"
#include "zxcore/log/message.h"
#include "zxshared/ui/ui_state.h"

namespace zelvo {

namespace {

constexpr int POINTER_DEFAULT = 0;
constexpr int POINTER_PASTE = 1;
// Node copies closer than this (squared metres) are one copy.
constexpr float SHARED_NODE_DISTANCE_SQ = 0.001f;

kdop_item_u* live(const unit_ref_t<kdop_item_u>& link)
{
    kdop_item_u* item = link.get();
    return item && item->is_alive() && item->get_type() != ITEM_TYPE_UNDEF ? item : nullptr;
}

bool shares_nodes(uint32_t type)
{
    return type == ITEM_TYPE_BUILDINGS || type == ITEM_TYPE_ROAD || type == ITEM_TYPE_PREFAB;
}

// Takes a new unit into an owned array; false (the unit released) when it cannot grow.
bool own_in(owned_units_t* units, unit_base_t* unit)
{
    unit->add_ref();
    unit->set_owned(true);
    if (units->append(unit)) return true;
    unit_base_t::release_owned(unit);
    return false;
}

// The node copy for source among copies: a shared one at the same spot, else a new one.
node_item_u* node_copy_for(owned_units_t* copies, const node_item_u* source, bool is_shared)
{
    if (is_shared) {
        for (unsigned j = 0; j < copies->count; ++j) {
            auto* copy = static_cast<node_item_u*>(copies->data[j]);
            const vec3_t d = copy->position - source->position;
            if (d.x * d.x + d.y * d.y + d.z * d.z >= SHARED_NODE_DISTANCE_SQ) continue;
            if ((copy->node_flags & NODE_FLAG_FIXED) && !(copy->node_flags & NODE_FLAG_START) &&
                !live(copy->backward_edge))
                continue;
            const kdop_item_u* forward = live(copy->forward_edge);
            if (!forward || shares_nodes(forward->get_type())) return copy;
        }
    }
    node_item_u* copy = node_create();
    if (!copy) return nullptr;
    copy->copy(source);
    return own_in(copies, copy) ? copy : nullptr;
}

void move_bounds(kdop_t* bounds, float sx, float sz)
{
    const float shift[KDOP_AXES] = {sx, 0.0f, sz, (sx + sz) * 0.5f, (sx - sz) * 0.5f};
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        bounds->min[axis] += shift[axis];
        bounds->max[axis] += shift[axis];
    }
}

// Writes through a temporary file beside path that takes its place only when whole.
template <class writer_t>
bool write_replacing(const std::string& path, const writer_t& write)
{
    const string tree_path(path.c_str());
    file_t* temporary = fs_create_replacement(tree_path);
    if (!temporary) {
        error("[editor] The file '%s' cannot be created; nothing is exported.", path.c_str());
        return false;
    }
    if (!write(temporary)) {
        fs_discard_replacement(temporary, tree_path);
        error("[editor] The file '%s' could not be written; the old file stays.", path.c_str());
        return false;
    }
    if (!fs_replace_file(temporary, tree_path)) {
        error("[editor] The file '%s' could not be written; the old file stays.", path.c_str());
        return false;
    }
    return true;
}

// "/map/<name>", or empty (logged) when it does not fit EDIT_PATH_MAX characters.
std::string map_path_of(const char* name)
{
    std::string path = std::string(EDIT_MAP_FOLDER) + name;
    if (path.size() > EDIT_PATH_MAX) {
        error("[editor] The map path '%.64s...' is longer than %u characters; it is refused.", path.c_str(),
              EDIT_PATH_MAX);
        path.clear();
    }
    return path;
}

}  // namespace

// --- export -------------------------------------------------------------------------------

bool edit_ctrl_u::export_selection(file_t* file)
{
    vec3_t lo(1e7f, 1e8f, 1e7f), hi(-1e7f, -1e8f, -1e7f);
    bool is_made = true;
    for (unsigned i = 0; i < selection.count; ++i) {
        node_item_u* node = selection.data[i].node;
        kdop_item_u* item = live(node->forward_edge);
        if (!item || !(node->node_flags & NODE_FLAG_START)) continue;
        const vec3_t p = node->position;
        lo = vec3_t(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vec3_t(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        kdop_item_u* copy = create_item(item->get_type());
        if (!copy || !own_in(&export_items, copy)) {
            is_made = false;
            continue;
        }
        copy->copy_properties(item);
        for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
            copy->bounds.min[axis] = item->bounds.min[axis];
            copy->bounds.max[axis] = item->bounds.max[axis];
        }
        copy->item_flags = item->item_flags;
        const bool is_shared = shares_nodes(item->get_type());
        const uint32_t count = item->get_node_count();
        for (uint32_t k = 0; k < count; ++k) {
            const node_item_u* source = item->get_node(k);
            if (!source) continue;
            node_item_u* node_copy = node_copy_for(&export_nodes, source, is_shared);
            if (!node_copy) {
                is_made = false;
                continue;
            }
            copy->set_node(k, node_copy);
            if (source->forward_edge.get_raw() == item) node_copy->forward_edge.set(copy);
            if (source->backward_edge.get_raw() == item) node_copy->backward_edge.set(copy);
        }
    }
    const uint32_t mode = index_mode;
    index_mode = EDIT_INDEX_EXPORT;
    const float sx = -(lo.x + hi.x) * 0.5f;
    const float sz = -(lo.z + hi.z) * 0.5f;
    bool is_written = is_made && record_write_u32(file, MAP_BODY_VERSION) &&
                      record_write_u32(file, export_nodes.count) && record_write_u32(file, export_items.count);
    for (unsigned i = 0; i < export_items.count && is_written; ++i) {
        auto* copy = static_cast<kdop_item_u*>(export_items.data[i]);
        move_bounds(&copy->bounds, sx, sz);
        is_written = copy->save(file);
    }
    for (unsigned j = 0; j < export_nodes.count && is_written; ++j) {
        auto* copy = static_cast<node_item_u*>(export_nodes.data[j]);
        copy->position = copy->position + vec3_t(sx, 0.0f, sz);
        // A link to an item outside the export stays empty: the node begins nothing.
        if (!live(copy->forward_edge)) copy->node_flags &= ~(NODE_FLAG_START | NODE_FLAG_FIXED);
        is_written = copy->save(file);
    }
    is_written = is_written && record_write_f32(file, start_position.x) && record_write_f32(file, start_position.y) &&
                 record_write_f32(file, start_position.z);
    if (is_written)
        message("Map successfuly exported ....");
    else
        error("IO error during map save - map is NOT saved.");
    index_mode = mode;
    // The copies' links hold the other copies: they are let go before the copies go.
    for (unsigned j = 0; j < export_nodes.count; ++j) {
        auto* copy = static_cast<node_item_u*>(export_nodes.data[j]);
        copy->forward_edge.reset();
        copy->backward_edge.reset();
    }
    release_owned_units(&export_items);
    release_owned_units(&export_nodes);
    return is_written;
}

void edit_ctrl_u::copy_selection()
{
    if (selection.count == 0) return;
    write_replacing(EDIT_CLIPBOARD_FILE, [this](file_t* file) { return export_selection(file); });
}

void edit_ctrl_u::export_selection_as()
{
    if (selection.count == 0) return;
    char name[EDIT_PATH_MAX + 1];
    if (!choose_map_file(name, sizeof name, false)) return;
    const std::string path = map_path_of(name);
    if (path.empty()) return;
    ufs_device_t* base = mount_maps_writable();
    if (!base) {
        error("Failed to mount the base in read-write mode - the map IS NOT saved.");
        return;
    }
    write_replacing(path, [this](file_t* file) { return export_selection(file); });
    ufs_unmount(base);
}

// --- paste and import ---------------------------------------------------------------------

void edit_ctrl_u::begin_paste()
{
    paste_mode = true;
    ui_pshow(POINTER_PASTE);
}

void edit_ctrl_u::paste()
{
    paste_mode = false;
    ui_pshow(POINTER_DEFAULT);
    const vec3_t offset(cursor_point.x, 0.0f, cursor_point.z);
    file_t* file = fs_open(string(EDIT_CLIPBOARD_FILE), FS_TYPE_TREE);
    if (!file) return;
    if (load_map(file, &offset)) map_modified = true;
    file->close();
    delete file;
}

void edit_ctrl_u::import_map_at(const vec3_t& point)
{
    char name[EDIT_PATH_MAX + 1];
    if (!choose_map_file(name, sizeof name, true)) return;
    const std::string path = map_path_of(name);
    if (path.empty()) return;
    const vec3_t offset(point.x, 0.0f, point.z);
    file_t* file = fs_open(string(path.c_str()), FS_TYPE_TREE);
    if (!file) {
        error("[editor] The map '%s' to import cannot be opened; nothing is imported.", path.c_str());
        return;
    }
    if (load_map(file, &offset))
        message("map %s was imported with <%g %g %g> offset", name, double(offset.x), double(offset.y),
                double(offset.z));
    file->close();
    delete file;
}

}  // namespace zelvo
