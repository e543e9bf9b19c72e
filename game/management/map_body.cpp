// The map file body: the frame of a ".mbd" map around its item and node records.
//
// Layout, little-endian:
//   0   u32   version, 209
//   4   u32   node count N
//   8   u32   item count M
//   12        M item records, each a u32 type code and the class's own record
//   ...       N node records, the node's own record without a type code
//   ...   3 x f32  the start position
// Records refer to one another by their place in the file; a load adds the world's item
// and node counts from before the call (its bases), so a second body loads beside the
// first. Whatever follows the start position (the editor's trailer) is never read.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/management/base_ctrl_unit.h"
#include "game/world/items/item_factory.h"
#include "game/world/items/kdop_item.h"
#include "game/world/items/record_io.h"
#include "game/world/network/node_item.h"
#include "zxcore/files/file.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/fs_replace.h"
#include "zxcore/log/message.h"
#include "zxcore/units/unit_system.h"

namespace zelvo {

namespace {

// The least bytes of one item record (its type code and common part) and of the start
// position; a node record is NODE_RECORD_BYTES.
constexpr uint64_t min_item_record_bytes = 4 + ITEM_COMMON_RECORD_BYTES;
constexpr uint64_t start_position_bytes = 12;

// Whether counts of nodes and items can stand in what is left of the file. A file whose
// size is unknown holds nothing that can be checked, so it is refused.
bool counts_fit(file_t* file, uint32_t node_count, uint32_t item_count)
{
    fs_stat_t stat{};
    if (!file->stat(&stat)) {
        error("[world] the map file's size is unknown: its %u nodes and %u items are not read", node_count,
              item_count);
        return false;
    }
    const uint64_t left = stat.size > file->position ? uint64_t(stat.size) - file->position : 0;
    const uint64_t least = uint64_t(node_count) * NODE_RECORD_BYTES + uint64_t(item_count) * min_item_record_bytes +
                           start_position_bytes;
    if (least > left) {
        error("[world] the map body names %u nodes and %u items, more than its %llu bytes left can hold", node_count,
              item_count, static_cast<unsigned long long>(left));
        return false;
    }
    return true;
}

void move_bounds(kdop_t* bounds, const vec3_t& offset)
{
    const float shift[KDOP_AXES] = {offset.x, offset.y, offset.z, (offset.x + offset.z) * 0.5f,
                                    (offset.x - offset.z) * 0.5f};
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        bounds->min[axis] += shift[axis];
        bounds->max[axis] += shift[axis];
    }
}

bool read_vec3(file_t* file, vec3_t* out)
{
    vec3_t value;
    if (!record_read_f32(file, &value.x) || !record_read_f32(file, &value.y) || !record_read_f32(file, &value.z))
        return false;
    *out = value;
    return true;
}

// Takes a new unit into an owned array slot, letting go of a dead unit (destroyed
// already) that stood there.
void own_in_slot(unit_base_t** slot, unit_base_t* unit)
{
    unit->add_ref();
    unit->set_owned(true);
    unit_base_t* old = *slot;
    *slot = unit;
    unit_base_t::release_link(old);
}

}  // namespace

void base_ctrl_u::drop_loaded(unsigned item_base, unsigned node_base)
{
    while (items.count > item_base) {
        unit_base_t* unit = items.data[items.count - 1];
        items.resize(items.count - 1);
        if (unit) unit_base_t::release_owned(unit);
    }
    while (nodes.count > node_base) {
        unit_base_t* unit = nodes.data[nodes.count - 1];
        nodes.resize(nodes.count - 1);
        if (unit) unit_base_t::release_owned(unit);
    }
}

bool base_ctrl_u::load_map(file_t* file, const vec3_t* offset)
{
    const unsigned item_base = items.count;
    const unsigned node_base = nodes.count;
    uint32_t version = 0;
    if (!record_read_u32(file, &version) || version != MAP_BODY_VERSION) {
        error("Incorrect map version.");
        return false;
    }
    uint32_t node_count = 0;
    uint32_t item_count = 0;
    if (!record_read_u32(file, &node_count) || !record_read_u32(file, &item_count)) return false;
    if (!counts_fit(file, node_count, item_count)) return false;
    if (uint64_t(node_base) + node_count > UINT32_MAX || uint64_t(item_base) + item_count > UINT32_MAX ||
        !nodes.resize(node_base + node_count) || !items.resize(item_base + item_count)) {
        error("[world] the world cannot hold %u more nodes and %u more items", node_count, item_count);
        drop_loaded(item_base, node_base);
        return false;
    }
    bool is_read = true;
    for (uint32_t i = 0; i < item_count && is_read; ++i) {
        uint32_t code = 0;
        if (!record_read_u32(file, &code)) {
            is_read = false;
            break;
        }
        kdop_item_u* item = create_item(code);
        if (!item) {
            is_read = false;
            break;
        }
        own_in_slot(&items.data[item_base + i], item);
        item->save_index = i;
        if (!item->load(file, node_base)) {
            error("[world] item %u of the map (type %u) could not be read", i, code);
            is_read = false;
            break;
        }
        if (offset) move_bounds(&item->bounds, *offset);
    }
    for (uint32_t j = 0; j < node_count && is_read; ++j) {
        unit_base_t** slot = &nodes.data[node_base + j];
        if (!*slot || !(*slot)->is_alive()) {
            node_item_u* fresh = node_create();
            if (!fresh) {
                error("[world] no node could be made for node %u of the map", j);
                is_read = false;
                break;
            }
            own_in_slot(slot, fresh);
            error("Wrong node %u.", j);
        }
        node_item_u* node = static_cast<node_item_u*>(*slot);
        node->save_index = j;
        if (!node->load(file, item_base)) {
            error("[world] node %u of the map could not be read", j);
            is_read = false;
            break;
        }
        if (offset) node->position = node->position + *offset;
    }
    vec3_t start;
    if (is_read && !read_vec3(file, &start)) {
        error("[world] the map's start position could not be read");
        is_read = false;
    }
    if (!is_read) {
        // Half a map would be written out whole by the next save: the world goes back to
        // what it held before the call.
        drop_loaded(item_base, node_base);
        return false;
    }
    if (!offset) start_position = start;
    message("Map successfully loaded ....");
    for (unsigned i = item_base; i < items.count; ++i)
        if (items.data[i]) static_cast<kdop_item_u*>(items.data[i])->after_load();
    rebuild_item_trees();
    return true;
}

bool base_ctrl_u::save_map(file_t* file)
{
    for (unsigned i = 0; i < items.count; ++i)
        if (items.data[i]) static_cast<kdop_item_u*>(items.data[i])->save_index = i;
    for (unsigned j = 0; j < nodes.count; ++j)
        if (nodes.data[j]) static_cast<node_item_u*>(nodes.data[j])->save_index = j;
    bool is_written = record_write_u32(file, MAP_BODY_VERSION);
    is_written &= record_write_u32(file, nodes.count);
    is_written &= record_write_u32(file, items.count);
    for (unsigned i = 0; i < items.count; ++i) {
        kdop_item_u* item = static_cast<kdop_item_u*>(items.data[i]);
        // An empty slot would shift every later index: it is written as a failure.
        is_written &= item && item->save(file);
    }
    for (unsigned j = 0; j < nodes.count; ++j) {
        node_item_u* node = static_cast<node_item_u*>(nodes.data[j]);
        is_written &= node && node->save(file);
    }
    is_written &= record_write_f32(file, start_position.x);
    is_written &= record_write_f32(file, start_position.y);
    is_written &= record_write_f32(file, start_position.z);
    if (is_written)
        message("Map successfuly saved ....");
    else
        error("IO error during map save - map is NOT saved.");
    return is_written;
}

void base_ctrl_u::backup_map_file(const char* path)
{
    if (!path) return;
    std::string backup_path(path);
    const size_t slash = backup_path.rfind('/');
    const size_t dot = backup_path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) backup_path.resize(dot);
    backup_path += ".bak";
    // A map named like its own backup would be emptied by copying it onto itself.
    if (backup_path == path) return;
    file_t* source = fs_open(string(path), FS_TYPE_TREE);
    if (!source) return;
    fs_stat_t stat{};
    std::vector<uint8_t> buffer;
    bool is_read = source->stat(&stat);
    if (is_read) buffer.resize(stat.size);
    if (is_read && !buffer.empty()) is_read = source->read(buffer.data(), uint32_t(buffer.size()));
    source->close();
    delete source;
    if (!is_read) return;
    // The previous backup is replaced only by a whole copy: a write that fails (a full
    // disk, when the save itself is about to fail) keeps it.
    const string backup_name(backup_path.c_str());
    file_t* backup = fs_create_replacement(backup_name);
    if (!backup) return;
    if (buffer.empty() || backup->write(buffer.data(), uint32_t(buffer.size())))
        fs_replace_file(backup, backup_name);
    else
        fs_discard_replacement(backup, backup_name);
}

void base_ctrl_u::get_start_position(uint32_t index, vec3_t* position, quat_t* orientation) const
{
    if (index != 0) return;
    if (position) *position = start_position;
    if (orientation) *orientation = quat_t(1.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace zelvo
