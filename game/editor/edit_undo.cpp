// The editor's undo history: the step files written before each change that can be taken
// back, their replay by Ctrl+Z, the clearing of the history, and the quarter turn of the
// selection (which writes a step of its own).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/editor/edit_ctrl_unit.h"
#include "game/editor/edit_undo.h"
#include "game/unit_directory.h"
#include "game/world/items/item_factory.h"
#include "game/world/items/record_io.h"
#include "game/world/models/model_item.h"
#include "game/world/prefabs/prefab_item.h"
#include "zxcore/files/file.h"
#include "zxcore/files/fs.h"
#include "zxcore/files/fs_direntry.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// The least bytes of an entry of each record, for the counts a replay checks.
constexpr uint64_t POSITION_ENTRY_BYTES = 16;
// Position 12, direction 12 and serial 4, then a prefab serial and an angle (4 + 2) for each of
// the two links: 28 + 12 = 40.
constexpr uint64_t TURN_ENTRY_BYTES = 40;
// An item that is neither prefab nor model leaves its type code alone, so 4 bytes is the least an
// entry takes.
constexpr uint64_t ROTATION_ENTRY_BYTES = 4;
// The 8 bytes are the serial and the type code that stand before the item's own record.
constexpr uint64_t DELETED_ITEM_BYTES = 8 + ITEM_COMMON_RECORD_BYTES;
// The item's serial and its slot count; an item without slots has no more than these.
constexpr uint64_t DELETED_LINKS_BYTES = 8;
// The 12 bytes are three serials: the node's own and those of its forward and backward items.
constexpr uint64_t DELETED_NODE_BYTES = 12 + NODE_RECORD_BYTES;

// An item of type 0, or one no longer alive, counts as no item.
kdop_item_u* live(const unit_ref_t<kdop_item_u>& link)
{
    kdop_item_u* item = link.get();
    return item && item->is_alive() && item->get_type() != ITEM_TYPE_UNDEF ? item : nullptr;
}

// The type code and the class must both agree before the item is handled as a prefab.
prefab_item_u* live_prefab(const unit_ref_t<kdop_item_u>& link)
{
    kdop_item_u* item = live(link);
    return item && item->get_type() == ITEM_TYPE_PREFAB ? dynamic_cast<prefab_item_u*>(item) : nullptr;
}

uint32_t serial_of(const kdop_item_u* item) { return item ? item->serial : UNDO_NO_SERIAL; }

// Steps are numbered from 0, and undo_depth is the number of the next one: at depth 3 the steps in
// use end in .0, .1 and .2.
std::string step_path(uint32_t number) { return std::string(UNDO_FOLDER) + "/" + UNDO_BASE_NAME + "." + std::to_string(number); }

bool write_vec3(file_t* file, const vec3_t& v)
{
    return record_write_f32(file, v.x) && record_write_f32(file, v.y) && record_write_f32(file, v.z);
}

// Reads into a local first, so a read that fails midway leaves *out as it was.
bool read_vec3(file_t* file, vec3_t* out)
{
    vec3_t v;
    if (!record_read_f32(file, &v.x) || !record_read_f32(file, &v.y) || !record_read_f32(file, &v.z)) return false;
    *out = v;
    return true;
}

// A count of entries of at least entry_bytes each that the bytes left can hold.
bool read_count(file_t* file, uint64_t entry_bytes, uint32_t* count)
{
    // The product is taken in 64 bits, so a huge count cannot wrap round and pass. With 100 bytes
    // left and entries of 40, a count of 2 (80) is accepted and 3 (120) refused. *count is written
    // on success alone.
    uint32_t n = 0;
    if (!record_read_u32(file, &n)) return false;
    if (uint64_t(n) * entry_bytes > record_bytes_left(file)) {
        error("[editor] an undo step names %u entries, more than its bytes can hold; its replay ends", n);
        return false;
    }
    *count = n;
    return true;
}

// The nodes whose forward item begins at them and is alive, in selection order.
bool begins_item(const node_item_u* node)
{
    return (node->node_flags & NODE_FLAG_START) && live(node->forward_edge);
}

// A node of a step lies inside the editor's world: finite, within UNDO_WORLD_EXTENT of the
// origin, with a direction of at most a few units (a road's geometry is measured from them).
constexpr float UNDO_WORLD_EXTENT = 1e7f;
constexpr float UNDO_DIRECTION_EXTENT = 16.0f;
// The comparisons are negated so that NaN fails too: NaN <= limit is false, which makes the test
// answer false. Infinity fails as larger than the limit.
bool is_in_world(const node_item_u& node)
{
    for (float v : {node.position.x, node.position.y, node.position.z})
        if (!(std::fabs(v) <= UNDO_WORLD_EXTENT)) return false;
    for (float v : {node.direction.x, node.direction.y, node.direction.z})
        if (!(std::fabs(v) <= UNDO_DIRECTION_EXTENT)) return false;
    return true;
}

// A quarter turn about c.
void turn_node(node_item_u* node, const vec3_t& c)
{
    const vec3_t p = node->position;
    const vec3_t d = node->direction;
    // The offset (x, z) from c becomes (-z, x), and the height stays. About c = (10, 0, 10) a node
    // at (13, 5, 10) goes to (10, 5, 13), and a direction along +x turns to +z by the same rule.
    node->position = vec3_t(c.x - (p.z - c.z), p.y, c.z + (p.x - c.x));
    node->direction = vec3_t(-d.z, d.y, d.x);
}

}  // namespace

// --- finding by serial --------------------------------------------------------------------

kdop_item_u* edit_ctrl_u::find_item_by_serial(uint32_t serial) const
{
    // A linear search. Items no longer alive are passed over, since they may still stand in the
    // array; null means that the item a step names is gone, and the replay then skips it.
    for (unsigned i = 0; i < items.count; ++i) {
        auto* item = static_cast<kdop_item_u*>(items.data[i]);
        if (item && item->is_alive() && item->serial == serial) return item;
    }
    return nullptr;
}

node_item_u* edit_ctrl_u::find_node_by_serial(uint32_t serial) const
{
    for (unsigned i = 0; i < nodes.count; ++i) {
        auto* node = static_cast<node_item_u*>(nodes.data[i]);
        if (node && node->is_alive() && node->serial == serial) return node;
    }
    return nullptr;
}

// --- writing steps ------------------------------------------------------------------------

namespace {

// Position, then serial: the 16 bytes of POSITION_ENTRY_BYTES, in the order in which undo reads
// them. The loop stops at the first write that fails.
bool write_positions(file_t* file, const array_dyn_t<selection_entry_t>& selection)
{
    bool ok = record_write_u32(file, selection.count);
    for (unsigned i = 0; i < selection.count && ok; ++i) {
        const node_item_u* node = selection.data[i].node;
        ok = write_vec3(file, node->position) && record_write_u32(file, node->serial);
    }
    return ok;
}

bool write_rotations(file_t* file, const array_dyn_t<selection_entry_t>& selection)
{
    // The count stands before the entries in the file, so a first pass counts with the same
    // begins_item test that the second pass uses to choose them.
    uint32_t n = 0;
    for (unsigned i = 0; i < selection.count; ++i) n += begins_item(selection.data[i].node) ? 1 : 0;
    bool ok = record_write_u32(file, n);
    for (unsigned i = 0; i < selection.count && ok; ++i) {
        const node_item_u* node = selection.data[i].node;
        if (!begins_item(node)) continue;
        kdop_item_u* item = live(node->forward_edge);
        const uint32_t type = item->get_type();
        // The type code is written for every counted item, even one with no angles to keep, so the
        // entries match the count. The replay reads such a code and goes on to the next entry.
        ok = record_write_u32(file, type);
        if (const auto* prefab = dynamic_cast<const prefab_item_u*>(item); prefab && type == ITEM_TYPE_PREFAB) {
            // The cast to uint16_t keeps the bits of a negative angle: -90 is stored as 65446, and
            // the replay's cast to int16_t gives -90 back.
            ok = ok && record_write_u32(file, item->serial) && record_write_u16(file, uint16_t(prefab->rotation_y)) &&
                 record_write_u16(file, uint16_t(prefab->rotation_z));
        } else if (const auto* model = dynamic_cast<const model_item_u*>(item); model && type == ITEM_TYPE_MODEL) {
            ok = ok && record_write_u32(file, item->serial) && write_vec3(file, model->rotation);
        }
    }
    return ok;
}

// Must run before the nodes are turned, as it records where they stand now. The angles are stored
// as absolute values, so a prefab reached from several selected nodes is written more than once
// with no effect on the replay.
bool write_turn(file_t* file, const array_dyn_t<selection_entry_t>& selection)
{
    bool ok = record_write_u32(file, selection.count);
    for (unsigned i = 0; i < selection.count && ok; ++i) {
        const node_item_u* node = selection.data[i].node;
        ok = write_vec3(file, node->position) && write_vec3(file, node->direction) &&
             record_write_u32(file, node->serial);
        // A link without a live prefab is filled with UNDO_NO_SERIAL and 0, which keeps every
        // entry at 40 bytes.
        for (const unit_ref_t<kdop_item_u>* link : {&node->forward_edge, &node->backward_edge}) {
            const prefab_item_u* prefab = live_prefab(*link);
            ok = ok && record_write_u32(file, prefab ? prefab->serial : UNDO_NO_SERIAL) &&
                 record_write_u16(file, prefab ? uint16_t(prefab->rotation_y) : 0);
        }
    }
    return ok;
}

}  // namespace

namespace {

// Opens step number for writing; writes the kind and the record through write; closes.
// On any failure the file goes, the failure is logged and false is answered.
template <class writer_t>
bool write_step(uint32_t number, uint32_t kind, const writer_t& write)
{
    const std::string path = step_path(number);
    file_t* file = fs_create(string(path.c_str()), FS_TYPE_TREE);
    if (!file) {
        error("[editor] the undo step '%s' cannot be created; the undo history is cleared", path.c_str());
        return false;
    }
    // The kind comes first because undo chooses the reader by it. In the next statement close()
    // stands left of the &&, so the file is closed even after a failed write.
    bool ok = record_write_u32(file, kind) && write(file);
    // A buffered write may fail only at the close.
    ok = file->close() && ok;
    delete file;
    if (!ok) {
        // A partly written step must not stay on the disk, where a later undo could replay it.
        fs_remove(string(path.c_str()), FS_TYPE_TREE);
        error("[editor] the undo step '%s' could not be written; the undo history is cleared", path.c_str());
    }
    return ok;
}

}  // namespace

// Writes the step file numbered undo_depth and raises the depth once the file is whole. Positions,
// rotations and quarter turns record the present state, so the call must come before the change.
// UNDO_DELETED_ITEMS is refused here, because it needs the list of doomed items that
// push_undo_deleted takes.
bool edit_ctrl_u::push_undo(uint32_t kind)
{
    bool ok = false;
    switch (kind) {
    case UNDO_NODE_POSITIONS:
        ok = write_step(undo_depth, kind, [&](file_t* file) { return write_positions(file, selection); });
        break;
    case UNDO_ITEM_CREATED:
        ok = write_step(undo_depth, kind, [&](file_t* file) {
            // The created item is taken to be the last of the array, so this step has to be
            // written after the item was appended. An empty array or slot stores UNDO_NO_SERIAL.
            const auto* last = items.count ? static_cast<const kdop_item_u*>(items.data[items.count - 1]) : nullptr;
            return record_write_u32(file, serial_of(last));
        });
        break;
    case UNDO_ITEM_ROTATIONS:
        ok = write_step(undo_depth, kind, [&](file_t* file) { return write_rotations(file, selection); });
        break;
    case UNDO_QUARTER_TURN:
        ok = write_step(undo_depth, kind, [&](file_t* file) { return write_turn(file, selection); });
        break;
    default:
        error("[editor] there is no undo step of kind %u", kind);
        // An unknown kind touches neither the history nor the depth, unlike a write that fails.
        return false;
    }
    // The older steps go as well. Each step assumes that all later changes were taken back before
    // it, and a change without a step would break that chain.
    if (!ok) {
        clear_undo_files();
        set_status_text("Undo step failed !");
        return false;
    }
    ++undo_depth;
    return true;
}

// Must be called while the doomed items still stand on their nodes. The file holds the count and
// each item's serial and record, then the count again and, for each item, its serial, its slot
// count and its nodes with the serials of their two links.
bool edit_ctrl_u::push_undo_deleted(const kdop_item_u* const* doomed, unsigned count)
{
    // Kept so that the mode can be put back after the write, whether or not it succeeded.
    const uint32_t mode = index_mode;
    // The records' indices would name other items after the deletion: none are written,
    // the links travel by serial.
    index_mode = EDIT_INDEX_NONE;
    const bool ok = write_step(undo_depth, UNDO_DELETED_ITEMS, [&](file_t* file) {
        bool is_written = record_write_u32(file, count);
        for (unsigned i = 0; i < count && is_written; ++i) {
            auto* item = const_cast<kdop_item_u*>(doomed[i]);
            is_written = record_write_u32(file, item->serial) && item->save(file);
        }
        // The links follow after all the items, so the replay holds every restored item before it
        // has to resolve a link to one.
        is_written = is_written && record_write_u32(file, count);
        for (unsigned i = 0; i < count && is_written; ++i) {
            const kdop_item_u* item = doomed[i];
            const uint32_t k = item->get_node_count();
            is_written = record_write_u32(file, item->serial) && record_write_u32(file, k);
            for (uint32_t slot = 0; slot < k && is_written; ++slot) {
                node_item_u* node = item->get_node(slot);
                // An empty slot has no record to give back: the step cannot be whole.
                is_written = node && record_write_u32(file, node->serial) &&
                             record_write_u32(file, serial_of(live(node->forward_edge))) &&
                             record_write_u32(file, serial_of(live(node->backward_edge))) && node->save(file);
            }
        }
        return is_written;
    });
    // Put back before the failure branch can return, or later saves would go on writing no
    // indices.
    index_mode = mode;
    if (!ok) {
        clear_undo_files();
        set_status_text("Undo step failed !");
        return false;
    }
    ++undo_depth;
    return true;
}

// Removes the files in the undo folder whose names contain UNDO_BASE_NAME, whatever their number,
// so steps beyond the present depth go too. If the folder cannot be listed no file is removed, but
// the depth still returns to 0.
void edit_ctrl_u::clear_undo_files()
{
    if (list_t<fs_direntry_t>* listing = fs_read_dir(string(UNDO_FOLDER), false, FS_TYPE_TREE)) {
        for (auto entry = listing->begin(); entry != listing->end(); ++entry) {
            if (entry->kind == FS_KIND_DIRECTORY || !std::strstr(entry->name.c_str(), UNDO_BASE_NAME)) continue;
            const std::string path = std::string(UNDO_FOLDER) + "/" + entry->name.c_str();
            fs_remove(string(path.c_str()), FS_TYPE_TREE);
        }
        delete listing;
    }
    undo_depth = 0;
}

// --- replaying ----------------------------------------------------------------------------

namespace {

// Items re-created by a deleted-items step, held until their nodes are set.
struct restored_item_t {
    uint32_t serial;
    kdop_item_u* item;  // counted and owned
    bool is_joined;     // handed to the world's item array
};

}  // namespace

// Takes back the newest step. A step that ends early is replayed as far as it reads, and what it
// has already changed stays.
void edit_ctrl_u::undo()
{
    if (undo_depth == 0) return;
    // The replay may remove nodes that the selection names, so the selection is emptied first.
    clear_selection();
    // The depth drops before the file is opened, so a step that cannot be read is used up as well
    // and the next undo goes on to the one before it.
    --undo_depth;
    const std::string path = step_path(undo_depth);
    file_t* file = fs_open(string(path.c_str()), FS_TYPE_TREE);
    uint32_t kind = 0;
    if (!file) {
        error("[editor] the undo step '%s' cannot be opened; nothing is taken back", path.c_str());
    } else if (record_read_u32(file, &kind)) {
        uint32_t n = 0;
        switch (kind) {
        case UNDO_NODE_POSITIONS:
            if (!read_count(file, POSITION_ENTRY_BYTES, &n)) break;
            for (uint32_t i = 0; i < n; ++i) {
                vec3_t position;
                uint32_t serial = UNDO_NO_SERIAL;
                // This break leaves the loop over the entries, not the switch; the entries before
                // it have been applied.
                if (!read_vec3(file, &position) || !record_read_u32(file, &serial)) break;
                node_item_u* node = find_node_by_serial(serial);
                // The whole entry has been read by now, so skipping a vanished node leaves the
                // stream at the start of the next entry.
                if (!node) continue;
                mark_prefab_group(node);
                // The move is given as a difference: recorded x 10 and present x 12 make -2. A
                // node that already stands at its recorded place moves by 0.
                move_marked_nodes(position - node->position);
                refresh_around_node(node);
            }
            break;
        case UNDO_ITEM_CREATED: {
            uint32_t serial = UNDO_NO_SERIAL;
            if (!record_read_u32(file, &serial)) break;
            // If the item has gone in the meantime, there is nothing to delete and the step has no
            // effect.
            if (kdop_item_u* item = find_item_by_serial(serial)) delete_item(item);
            break;
        }
        case UNDO_DELETED_ITEMS:
            // The result is not used: what could be restored stays, and the trees are rebuilt
            // below in either case.
            undo_restore_deleted(this, file);
            break;
        case UNDO_ITEM_ROTATIONS:
            if (!read_count(file, ROTATION_ENTRY_BYTES, &n)) break;
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t type = 0, serial = UNDO_NO_SERIAL;
                if (!record_read_u32(file, &type)) break;
                // The type code decides how many bytes follow: 8 for a prefab, 16 for a model and
                // none for other types, as write_rotations left them.
                if (type == ITEM_TYPE_PREFAB) {
                    uint16_t y = 0, z = 0;
                    if (!record_read_u32(file, &serial) || !record_read_u16(file, &y) || !record_read_u16(file, &z))
                        break;
                    auto* prefab = dynamic_cast<prefab_item_u*>(find_item_by_serial(serial));
                    if (!prefab) continue;
                    // The stored angles replace the present ones instead of being added, so the
                    // result does not depend on how far the prefab was turned.
                    prefab->rotation_y = int16_t(y);
                    prefab->rotation_z = int16_t(z);
                    prefab->rotate_by(vec3_t(0, 0, 0), nullptr);
                    if (node_item_u* node = prefab->get_node(0)) refresh_around_node(node);
                } else if (type == ITEM_TYPE_MODEL) {
                    vec3_t rotation;
                    if (!record_read_u32(file, &serial) || !read_vec3(file, &rotation)) break;
                    auto* model = dynamic_cast<model_item_u*>(find_item_by_serial(serial));
                    if (!model) continue;
                    model->rotation = rotation;
                    model->rotate_by(vec3_t(0, 0, 0), nullptr);
                    // Drawn, picked and bounded at its old angle again.
                    if (node_item_u* node = model->get_node(0)) refresh_around_node(node);
                }
            }
            break;
        case UNDO_QUARTER_TURN: {
            if (!read_count(file, TURN_ENTRY_BYTES, &n)) break;
            std::vector<node_item_u*> turned;
            for (uint32_t i = 0; i < n; ++i) {
                vec3_t position, direction;
                uint32_t serial = UNDO_NO_SERIAL;
                if (!read_vec3(file, &position) || !read_vec3(file, &direction) || !record_read_u32(file, &serial))
                    break;
                // A missing node does not end the entry: its two link fields follow in the file
                // and must still be read.
                if (node_item_u* node = find_node_by_serial(serial)) {
                    node->position = position;
                    node->direction = direction;
                    turned.push_back(node);
                }
                bool is_read = true;
                for (int link = 0; link < 2 && is_read; ++link) {
                    uint32_t prefab_serial = UNDO_NO_SERIAL;
                    uint16_t angle = 0;
                    is_read = record_read_u32(file, &prefab_serial) && record_read_u16(file, &angle);
                    // Both fields have been read here, so a link without a prefab can be passed
                    // over without losing the place in the stream.
                    if (!is_read || prefab_serial == UNDO_NO_SERIAL) continue;
                    auto* prefab = dynamic_cast<prefab_item_u*>(find_item_by_serial(prefab_serial));
                    if (prefab && prefab->get_type() == ITEM_TYPE_PREFAB) prefab->rotation_y = int16_t(angle);
                }
                // Ends the entries but not the step: the nodes already put back are still
                // refreshed below.
                if (!is_read) break;
            }
            // Every node in place first, then the network around each refreshed.
            for (node_item_u* node : turned)
                if (node->is_alive()) refresh_around_node(node);
            break;
        }
        default:
            error("[editor] the undo step '%s' is of no known kind (%u)", path.c_str(), kind);
            break;
        }
    }
    // Done for every outcome, since a replay that broke off may have changed part of the world.
    rebuild_item_trees();
    map_modified = true;
    if (file) {
        file->close();
        delete file;
    }
}

// Works in stages: read all the items and hold them outside the world, read the links and give
// each item its nodes, let the items with every slot filled join, then drop the rest with what was
// made for them. Geometry is refreshed at the very end.
bool undo_restore_deleted(base_ctrl_u* world, file_t* file)
{
    owned_units_t& items = world->items;
    owned_units_t& nodes = world->nodes;
    // Sees the world's items alone; restored items that have not joined yet are looked up
    // separately in link_of.
    auto find_item_by_serial = [&items](uint32_t serial) -> kdop_item_u* {
        for (unsigned i = 0; i < items.count; ++i) {
            auto* item = static_cast<kdop_item_u*>(items.data[i]);
            if (item && item->is_alive() && item->serial == serial) return item;
        }
        return nullptr;
    };
    std::vector<restored_item_t> restored;
    std::vector<kdop_item_u*> rejoined;
    std::vector<node_item_u*> made;  // the nodes this replay made
    // Releases what this function still owns. A joined item now belongs to the world's array, so
    // releasing it here would take the array's reference away.
    auto drop_held = [&restored] {
        for (restored_item_t& entry : restored)
            if (!entry.is_joined) unit_base_t::release_owned(entry.item);
        restored.clear();
    };
    uint32_t n = 0;
    if (!read_count(file, DELETED_ITEM_BYTES, &n)) return false;
    bool is_whole = true;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t serial = UNDO_NO_SERIAL, code = 0;
        if (!record_read_u32(file, &serial) || !record_read_u32(file, &code)) break;
        // Without an item of this type there is nothing to load the record, so its length is
        // unknown and the items after it cannot be reached.
        kdop_item_u* item = world->create_item(code);
        if (!item) {
            is_whole = false;
            break;
        }
        // The reference and the owned mark are what release_owned undoes later, in drop_held or in
        // the failure branch below.
        item->add_ref();
        item->set_owned(true);
        // The item gets its old serial back, because older steps in the history name it by that
        // number.
        item->serial = serial;
        // A record that fails leaves the rest of the step unreadable: the item goes and
        // the replay of the items ends.
        if (!item->load(file, 0)) {
            error("[editor] a deleted item (type %u) of an undo step could not be read; it is not restored", code);
            unit_base_t::release_owned(item);
            is_whole = false;
            break;
        }
        restored.push_back({serial, item, false});
    }
    // One scratch node receives every node record in turn. It also takes the records of items that
    // were not restored, so the stream stays in step.
    node_item_u* buffer = node_create();
    if (!buffer) {
        drop_held();
        return false;
    }
    buffer->add_ref();
    buffer->set_owned(true);
    uint32_t m = 0;
    // After a failed item record m stays 0 and no links are read: none of the held items joins,
    // and all of them are dropped below.
    is_whole = is_whole && read_count(file, DELETED_LINKS_BYTES, &m);
    if (is_whole) {
        for (uint32_t i = 0; i < m; ++i) {
            uint32_t serial = UNDO_NO_SERIAL, k = 0;
            if (!record_read_u32(file, &serial) || !read_count(file, DELETED_NODE_BYTES, &k)) {
                is_whole = false;
                break;
            }
            // A pointer into restored stays valid here, because nothing is added to that vector
            // after the items have been read.
            restored_item_t* entry = nullptr;
            for (restored_item_t& candidate : restored)
                if (candidate.serial == serial && !candidate.is_joined) entry = &candidate;
            bool is_read = true;
            bool has_nodes = entry != nullptr;
            for (uint32_t slot = 0; slot < k; ++slot) {
                uint32_t node_serial = UNDO_NO_SERIAL, forward = UNDO_NO_SERIAL, backward = UNDO_NO_SERIAL;
                // The record is loaded and its range checked in the scratch node, so a broken or
                // far-off one never reaches a node of the world.
                if (!record_read_u32(file, &node_serial) || !record_read_u32(file, &forward) ||
                    !record_read_u32(file, &backward) || !buffer->load(file, 0) || !is_in_world(*buffer)) {
                    is_read = false;
                    break;
                }
                // The entries of an item that was not restored are read past.
                if (!entry) continue;
                unit_ref_t<node_item_u> found;
                // Compared with the count after create_node: growth shows that this slot added a
                // node, which is then listed in made for the clean-up at the end.
                const unsigned known_nodes = nodes.count;
                // A node the deletion left alone (shared with an item that stayed) is found by
                // its serial; one that went with the deleted items is made anew. Another node
                // at the same spot (the two ends of a split) is never taken over.
                for (unsigned j = 0; j < nodes.count && !found.get(); ++j) {
                    auto* kept = static_cast<node_item_u*>(nodes.data[j]);
                    if (kept && kept->is_alive() && kept->serial == node_serial) found.set(kept);
                }
                if (!found.get()) world->create_node(&found, buffer->position);
                node_item_u* node = found.get();
                if (!node) {
                    has_nodes = false;
                    // The item can no longer join, but its other slots are still read to reach the
                    // next item's links.
                    continue;
                }
                // Copied before the links and the serial are set, so the values given below are
                // the ones that remain.
                node->copy(buffer);
                if (nodes.count > known_nodes) made.push_back(node);
                // The restored items are searched first, as the one named may not have joined yet.
                // When two joined roads were deleted together, the node between them names the
                // second road while the first is still being rebuilt.
                auto link_of = [&](uint32_t link_serial) -> kdop_item_u* {
                    if (link_serial == UNDO_NO_SERIAL) return nullptr;
                    for (const restored_item_t& candidate : restored)
                        if (candidate.serial == link_serial) return candidate.item;
                    return find_item_by_serial(link_serial);
                };
                kdop_item_u* f = link_of(forward);
                kdop_item_u* b = link_of(backward);
                // A serial that no longer leads to an item clears the link, so the node does not
                // keep an older one.
                if (f) node->forward_edge.set(f); else node->forward_edge.reset();
                if (b) node->backward_edge.set(b); else node->backward_edge.reset();
                node->serial = node_serial;
                entry->item->set_node(slot, node);
            }
            // An item joins only with a node in every slot: its refresh and drawing need them all.
            if (entry && has_nodes)
                for (uint32_t slot = 0; slot < entry->item->get_node_count(); ++slot)
                    has_nodes = has_nodes && entry->item->get_node(slot) != nullptr;
            // By now has_nodes also covers slots for which the file had no entry, so an item whose
            // record gave too few nodes stays out.
            if (entry && is_read && has_nodes) {
                // Whole: the item joins the world.
                if (items.append(entry->item)) {
                    rejoined.push_back(entry->item);
                    entry->is_joined = true;
                } else {
                    error("[editor] the item array cannot grow: a deleted item is not restored");
                }
            }
            // The stream has lost its place, so the items after this one get no nodes either.
            // Those that joined before it stay in the world.
            if (!is_read) {
                is_whole = false;
                break;
            }
        }
    }
    // What did not get its nodes goes, and so do the links the world's nodes took to it.
    for (restored_item_t& entry : restored) {
        if (entry.is_joined) continue;
        // All nodes are searched, not just the new ones, because a node that had stayed in the
        // world may have been linked to the item too. This must come before drop_held, while the
        // items are still held.
        for (unsigned j = 0; j < nodes.count; ++j) {
            auto* node = static_cast<node_item_u*>(nodes.data[j]);
            if (!node) continue;
            if (node->forward_edge.get_raw() == entry.item) node->forward_edge.reset();
            if (node->backward_edge.get_raw() == entry.item) node->backward_edge.reset();
        }
    }
    drop_held();
    unit_base_t::release_owned(buffer);
    // A node the replay made that is left without items, and that no restored item holds
    // in a slot, goes.
    for (node_item_u* node : made) {
        // A node with a live item on either side stays, even if the replay made it.
        if (live(node->forward_edge) || live(node->backward_edge)) continue;
        // A restored item can hold a node in a slot without being linked from it, so the slots are
        // checked before the node is removed.
        bool is_held = false;
        for (const kdop_item_u* item : rejoined)
            for (uint32_t slot = 0; slot < item->get_node_count(); ++slot) is_held |= item->get_node(slot) == node;
        if (is_held) continue;
        world->remove_node(node);
    }
    // The restored items' geometry from their nodes again.
    for (kdop_item_u* item : rejoined) item->refresh();
    return is_whole && rejoined.size() == restored.size();
}

// --- the quarter turn ---------------------------------------------------------------------

bool edit_ctrl_u::turn_selection()
{
    // The centre of a single node is the node itself, so there is nothing to turn it about. No
    // step is written and the map is not marked as modified.
    if (selection.count < 2) return false;
    // A step that failed has cleared the history; the turn goes on, as every edit does.
    push_undo(UNDO_QUARTER_TURN);
    // The marks show which entries are still to be turned: the loop below skips an entry without
    // one, and turn_once clears it.
    mark_selection();
    // The bounds start reversed, so the first node replaces both of them.
    vec3_t lo(1e7f, 1e8f, 1e7f), hi(-1e7f, -1e8f, -1e7f);
    for (unsigned i = 0; i < selection.count; ++i) {
        const vec3_t p = selection.data[i].node->position;
        lo = vec3_t(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vec3_t(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    // The middle of the bounding box, not the mean of the nodes. Nodes at (0, 0) and (10, 4) in x
    // and z give (5, 2), and the first of them turns to (7, -3). The height of c has no effect, as
    // turn_node keeps y.
    const vec3_t c = (lo + hi) * 0.5f;
    // A node or prefab reached twice (two prefabs sharing a node) turns once.
    std::vector<const node_item_u*> turned;
    std::vector<const prefab_item_u*> turned_prefabs;
    // Also clears the mark of the node's selection entries, so the outer loop does not come back
    // to a node that was turned as part of a prefab.
    auto turn_once = [&](node_item_u* node) {
        for (const node_item_u* done : turned)
            if (done == node) return;
        turned.push_back(node);
        turn_node(node, c);
        for (unsigned k = 0; k < selection.count; ++k)
            if (selection.data[k].node == node) selection.data[k].mark = 0;
    };
    for (unsigned i = 0; i < selection.count; ++i) {
        if (!selection.data[i].mark) continue;
        node_item_u* node = selection.data[i].node;
        // A node on a prefab is not turned alone: the prefab turns with all its nodes, selected or
        // not, so that its shape holds together.
        prefab_item_u* forward = live_prefab(node->forward_edge);
        prefab_item_u* backward = live_prefab(node->backward_edge);
        if (forward || backward) {
            for (prefab_item_u* prefab : {forward, backward}) {
                if (!prefab) continue;
                bool is_done = false;
                // Two selected nodes may lead to the same prefab, and a second pass would take
                // another 90 off its angle.
                for (const prefab_item_u* done : turned_prefabs) is_done |= done == prefab;
                if (is_done) continue;
                turned_prefabs.push_back(prefab);
                // The angle falls by 90 while turn_node takes +x to +z; the two signs belong
                // together and must be changed together.
                prefab->rotation_y = int16_t(prefab->rotation_y - 90);
                const uint32_t count = prefab->get_node_count();
                for (uint32_t k = 0; k < count; ++k)
                    if (node_item_u* member = prefab->get_node(k)) turn_once(member);
            }
            continue;
        }
        // A model keeps an angle of its own besides its node's direction, so it is turned by the
        // same quarter here.
        if (auto* model = dynamic_cast<model_item_u*>(live(node->forward_edge));
            model && model->get_type() == ITEM_TYPE_MODEL)
            model->rotation.y -= 90.0f;
        turn_once(node);
    }
    // Refreshed after all the turns, since an item may span several nodes and would otherwise be
    // rebuilt with some of them still at their old places.
    for (unsigned i = 0; i < selection.count; ++i)
        if (kdop_item_u* item = live(selection.data[i].node->forward_edge)) item->refresh();
    rebuild_item_trees();
    map_modified = true;
    return true;
}

}  // namespace zelvo
