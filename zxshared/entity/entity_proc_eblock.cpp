// The block operations of entity processes: cloning, initialisation and teardown.
#include <algorithm>
#include <cstring>
#include <vector>

#include "zxshared/entity/eblock.h"
#include "zxshared/entity/entity.h"
#include "zxshared/entity/entity_proc.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/entity/entity_unit.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

entity_t* entity_of(void* data)
{
    return static_cast<entity_t*>(static_cast<entity_base_t*>(data));
}

// The items below parent, depth first, each item before its children.
void collect_items(c_item_t* parent, std::vector<c_item_t*>& items)
{
    // If A holds A1 and is followed by B, the result is A, A1, B. This is the call order within
    // each level.
    for (c_item_t* child = parent->first_child; child; child = child->next_sibling) {
        items.push_back(child);
        collect_items(child, items);
    }
}

// The distinct levels of a chain of level lists, added to levels.
void collect_levels(const level_list_t* list, std::vector<int>& levels)
{
    for (; list; list = list->next) {
        // At most five levels are read from each list, whatever count says. Lists {0, 2} and {2,
        // 1} give 0, 2, 1; the callers sort afterwards.
        for (uint32_t i = 0; i < list->count && i < 5; ++i) {
            if (std::find(levels.begin(), levels.end(), list->levels[i]) == levels.end())
                levels.push_back(list->levels[i]);
        }
    }
}

// Copies every value of the template into the new entity through the rows' editors: a
// table gets the template's element count inserted and each element copied.
void copy_values(entity_base_t* entity, const entity_base_t* source)
{
    // The rows come from the new entity but their offsets are applied to source too, so both must
    // be of the same class; clone_children ensures that by copying entity_class.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source);
    for (evalue_def_t* row = entity->get_evalue_root(); row; row = row->next) {
        if (row->type == EVALUE_TYPE_NOT_COPIED) continue;
        if (row->is_single()) {
            row->copy(entity, source, row, 0);
        } else {
            uint32_t count = 0;
            std::memcpy(&count, bytes + row->count_offset, sizeof count);
            if (count && row->insert(entity, row, 0, count)) {
                for (uint32_t i = 0; i < count; ++i) row->copy(entity, source, row, i);
            }
        }
        if (row->change_offset != -1)
            reinterpret_cast<uint8_t*>(entity)[row->change_offset] = bytes[row->change_offset];
    }
}

// Releases the entity items below parent, children first; a resident one destroys its
// entity on the way (entity_u).
void release_items(c_item_t* parent)
{
    for (c_item_t* child = parent->first_child; child;) {
        c_item_t* next = child->next_sibling;
        release_items(child);
        child->release();
        child = next;
    }
}

// An item whose entity could not be made: it goes back to its offset first, so that its
// release destroys no entity.
void release_empty_item(c_item_t* item)
{
    // The qualified name calls resource_unit_u's own version instead of an override, so this step
    // does not treat the memory as holding a constructed entity.
    if (item->unit) item->unit->resource_unit_u::unload_memory();
    item->release();
}

}  // namespace

// Each item gets its entity and values before its children are cloned. On false the items already
// made stay linked under the block, and clone_eblock releases them.
bool entity_proc_t::clone_children(c_item_t* parent, c_item_t* template_parent, int server)
{
    for (c_item_t* source = template_parent->first_child; source; source = source->next_sibling) {
        c_item_t* item = alloc_entity_item(nullptr);
        if (!item) return false;
        item->flags |= C_ITEM_SHARED_COUNTERS | C_ITEM_NO_LRU;
        parent->server->add_child(parent, item);
        item->size = source->size;
        item->entity_class = source->entity_class;
        // A resident template's data is an address, otherwise an offset from its parent; the copy
        // starts with the offset in both cases. A parent at 0x1000 and a child at 0x1040 give
        // 0x40. The subtraction needs the template parent resident, so callers keep it locked.
        item->data = source->is_resident() ? reinterpret_cast<void*>(static_cast<uint8_t*>(source->data) -
                                                                     static_cast<uint8_t*>(source->parent->data))
                                           : source->data;
        c_item_lock_t item_hold(item);
        c_item_lock_t source_hold(source);
        entity_base_t* entity = item_hold.get_data() && source_hold.get_data() && item->entity_class
                                    ? entity_create(item->entity_class, server != 0, item_hold.get_data())
                                    : nullptr;
        if (!entity) {
            error("[eblock] unable to create an entity of class '%s'",
                  item->entity_class && item->entity_class->name ? item->entity_class->name : "");
            // Released by hand, so that the hold does not unlock an item that release_empty_item
            // has already given up.
            item_hold.release();
            release_empty_item(item);
            return false;
        }
        copy_values(entity, static_cast<entity_base_t*>(source_hold.get_data()));
        entity_t* runner = static_cast<entity_t*>(entity);
        runner->server = server;
        runner->owner = this;
        runner->own_item = item;
        if (server == 0) std::swap(runner->reserved_pointers[1], runner->reserved_pointers[2]);
        item_hold.release();
        source_hold.release();
        // Both stay fixed during the recursion, because the children's offsets are taken from
        // source's address and their memory is placed relative to item.
        c_item_fix(item);
        c_item_fix(source);
        const bool is_cloned = clone_children(item, source, server);
        c_item_unlock(item);
        c_item_unlock(source);
        if (!is_cloned) return false;
    }
    return true;
}

c_item_t* entity_proc_t::clone_eblock(c_item_t* structure, int server)
{
    c_item_lock_t structure_hold(structure);
    const auto* image = static_cast<const entity_struct_image_t*>(structure_hold.get_data());
    if (!image) return nullptr;
    c_item_t* source = server ? image->server_block : image->client_block;
    if (!source) return nullptr;
    c_item_lock_t source_hold(source);
    const auto* source_header = static_cast<const eblock_header_t*>(source_hold.get_data());
    if (!source_header) return nullptr;
    c_item_t* block = alloc_eblock_item();
    if (!block) return nullptr;
    // The rid table is appended to the block's own memory. With 8-byte pointers, size 1024 and
    // rid_count 10, it takes 80 bytes: 1104 are obtained and the table starts at data + 1024.
    const size_t rid_bytes = sizeof(c_item_t*) * source_header->rid_count;
    auto* data = static_cast<uint8_t*>(c_item_obtain_locked(block, source->size + rid_bytes));
    if (!data) {
        block->release();
        return nullptr;
    }
    block->flags |= C_ITEM_DESTROY_UNREFERENCED | C_ITEM_NO_LRU;
    std::memcpy(data, source_header, sizeof(eblock_header_t));
    eblock_header_t* header = eblock_header_of(block);
    header->rid_table = reinterpret_cast<c_item_t**>(data + source->size);
    if (rid_bytes) std::memset(static_cast<void*>(header->rid_table), 0, rid_bytes);
    // Stays null until the clone has succeeded and the reference is taken, so a block given up
    // below names no structure that it does not hold.
    header->structure = nullptr;
    if (!clone_children(block, source, server)) {
        release_items(block);
        c_item_free_fixed(block);
        block->release();
        return nullptr;
    }
    header->has_both_sides = image->client_block && image->server_block ? 1 : 0;
    header->structure = structure;
    structure->add_ref();
    header->all_ones = 0xFFFF;
    c_item_unlock(block);
    // This lock lasts until c_item_drop_lock in _destroy_eblock.
    c_item_add_lock(block);
    return block;
}

bool entity_proc_t::init_eblock(c_item_t* block)
{
    c_item_lock_t block_hold(block);
    auto* header = static_cast<eblock_header_t*>(block_hold.get_data());
    if (!header) return true;
    // Listed before any init call, because a failed init goes through _destroy_eblock, whose
    // eblock_remove finds only blocks in live_blocks_.
    eblock_insert(block);
    std::vector<c_item_t*> items;
    collect_items(block, items);
    for (c_item_t* item : items) {
        // Inserting puts an item at the head of sleeping_, waking it at the tail of awake_, so
        // awake_ receives the items in file order.
        entity_insert(item);
        entity_wakeup(item);
    }
    std::vector<int> levels;
    for (c_item_t* item : items) {
        c_item_lock_t hold(item);
        entity_t* entity = hold.get_data() ? entity_of(hold.get_data()) : nullptr;
        if (!entity) continue;
        // Only rids the table has room for are stored.
        if (entity->rid >= 0 && static_cast<uint32_t>(entity->rid) < header->rid_count)
            header->rid_table[entity->rid] = item;
        collect_levels(entity->get_init_list(), levels);
    }
    std::sort(levels.begin(), levels.end());
    // A level also goes to entities whose own list lacks it. If A lists 0 and B lists 0 and 2,
    // both get init(0), then both get init(2).
    for (int level : levels) {
        for (c_item_t* item : items) {
            c_item_lock_t hold(item);
            entity_t* entity = hold.get_data() ? entity_of(hold.get_data()) : nullptr;
            if (!entity) continue;
            const int result = entity->init(level);
            if (result < 0) {
                error("entity %s returned error code %d", entity->get_name(), result);
                // Unlocked first, so that the teardown does not meet this loop's own lock on the
                // item.
                hold.release();
                _destroy_eblock(block);
                return false;
            }
        }
    }
    return true;
}

bool entity_proc_t::destroy_eblock(c_item_t* block)
{
    // A block that is already dying stays where it is. The move keeps the reference and process
    // lock from eblock_insert, and lets an entity destroy its own block from its handler without a
    // teardown in the middle of the pass.
    move_item(live_blocks_, dying_blocks_, block);
    return true;
}

bool entity_proc_t::_destroy_eblock(c_item_t* block)
{
    if (!block) return false;
    c_item_lock_t block_hold(block);
    if (auto* header = static_cast<eblock_header_t*>(block_hold.get_data())) {
        std::vector<c_item_t*> items;
        collect_items(block, items);
        std::vector<int> levels;
        for (c_item_t* item : items) {
            c_item_lock_t hold(item);
            if (hold.get_data()) collect_levels(entity_of(hold.get_data())->get_destroy_list(), levels);
        }
        std::sort(levels.begin(), levels.end());
        for (int level : levels) {
            for (c_item_t* item : items) {
                c_item_lock_t hold(item);
                // A refusal returns before any entity is moved to dying_, so a later attempt
                // starts over and calls destroy again for levels already done.
                if (hold.get_data() && entity_of(hold.get_data())->destroy(level) < 0) return false;
            }
        }
        for (c_item_t* item : items) entity_destroy(item);
        if (c_item_t* structure = header->structure) {
            header->structure = nullptr;
            structure->release();
        }
    }
    // eblock_remove ends the list's reference and the process lock, c_item_drop_lock the lock from
    // clone_eblock, and release the creation reference, which goes last because the calls before
    // it still use the block.
    eblock_remove(block);
    c_item_drop_lock(block);
    block->release();
    return true;
}

void entity_proc_t::tear_down_dying_blocks()
{
    while (vptrlist_node_t* node = dying_blocks_.get_head()) {
        c_item_t* block = static_cast<c_item_t*>(node->value);
        dying_blocks_.remove_pos(node);
        // eblock_remove searches live_blocks_ only, so the block returns there first. A plain
        // insert is enough, since the reference and lock from eblock_insert were kept. A refused
        // block stays live, and the loop still ends because its dying node is gone.
        live_blocks_.insert(block);
        _destroy_eblock(block);
    }
}

}  // namespace zelvo
