// Entity blocks and entity structures.
//
// Entities do not live in heap objects of their own: they are constructed in place, back to
// back, in the data of one block item of the host's memory manager, after a block header.
// Each entity has an item of its own (entity_unit.h), a child of its parent's item whose data
// is a part of the parent's data: the items form a tree, the block item at its root, nested
// entities below the item of the entity that holds them.
//
// A loaded entity structure (the resource of one ".esc" file, esc_parser.h) owns two
// template blocks, one for the client side and one for the server side (either may be
// missing). Template entities never run; an entity process clones a template block into a
// live block (entity_proc_t::clone_eblock) and runs the clone's entities. A live block keeps
// after its entities the rid table: for each rid below the block's rid count, the item of the
// entity that carries that rid (null when none does).
//
// Moving: the memory manager may move a block's data when it compacts its pool; every entity
// of the block is told through entity_t::mem_move, nested entities before their parents.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zxshared/resource/resource_unit.h"

namespace zelvo {

// The header at the start of every block's data. The fields after size are set in live
// blocks only.
struct eblock_header_t {
    uint32_t reserved[3];       // zero
    uint32_t size;              // bytes of the template image, header included
    uint8_t has_both_sides;     // 1 when the structure has a client and a server block
    uint8_t reserved_bytes[3];  // zero
    c_item_t* structure;        // the structure item, holding a reference
    uint16_t all_ones;          // 0xFFFF
    uint16_t reserved_short;    // zero
    uint32_t rid_count;         // the structure's largest rid + 1; 0 when it has none
    c_item_t** rid_table;       // rid_count item pointers after the entities
};
static_assert(sizeof(eblock_header_t) % 8 == 0, "entities after the header stay aligned");

// The data of a structure item: its two template blocks; either may be null.
struct entity_struct_image_t {
    c_item_t* client_block;
    c_item_t* server_block;
};

// Bytes a template block holds at most, header included.
inline constexpr size_t EBLOCK_IMAGE_SIZE = 819200;

// The unit of a block item. Created by the memory manager for alloc_eblock_item.
class eblock_u : public resource_unit_u {
    ZX_UNIT(eblock_u, resource_unit_u);

    // Tells every entity of the block that it moves by new_address - old_address, depth first
    // (an item's children before the item), and moves the data of the nested entities' items
    // (the memory manager moves the block's own parts) and a live block's rid table pointer.
    void pre_move(void* old_address, void* new_address) override;
};

// The unit of a structure item (named by its ".esc" file). Keeps the shared library loaded
// while it is bound.
class entity_struct_u : public resource_unit_u {
    ZX_UNIT(entity_struct_u, resource_unit_u);

    // The base, then zxshared_dl_lock and the kind C_ITEM_KIND_ENTITY_STRUCTURE.
    void bind_item(c_item_t* bound) override;
    // zxshared_dl_unlock, then the base.
    void unbind_item(c_item_t* bound) override;
    // Reads and parses the item's file and builds its template blocks. False, with
    // "[entity_loader] parse error in '<name>'" after the parser's messages, when the text
    // does not parse; false without a message when the file cannot be read or the memory
    // manager gives no memory.
    bool load_memory() override;
    // Releases every template entity (destroying it) and both blocks, then the item's data.
    void unload_memory() override;
};

// Register and unregister the ".esc" loader (class entity_struct_u) with the memory
// manager; the library's system process calls them at its start and once it has died.
void entity_loader_register();
void entity_loader_unregister();
// Frees the memory of, then removes, every unreferenced item of the classes
// "entity_struct", "entity" and "eblock", in this order; called while the library shuts down.
void entity_loader_purge();

// A new anonymous block item with one reference for the caller; null (logged) when the
// memory manager gives none.
c_item_t* alloc_eblock_item();

// The header of a block item's resident data.
inline eblock_header_t* eblock_header_of(c_item_t* block)
{
    return static_cast<eblock_header_t*>(block->data);
}

}  // namespace zelvo
