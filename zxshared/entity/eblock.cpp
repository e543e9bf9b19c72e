/*
 * Turns the text of an entity tree file into template entities packed in two blocks, and takes
 * them apart again. load_memory parses into two work images, one per side; once the parse has
 * succeeded, the data of the structure and its blocks is allocated and the images are copied in.
 * The items of the entities form a tree below each block item, and both releasing and moving walk
 * it from the leaves up. References decide lifetime: a load holds one on each block while it
 * works, and the finished structure holds its own.
 */
#include "zxshared/entity/eblock.h"

#include <cstring>
#include <string>

#include "zxcore/files/file.h"
#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxshared/cipher/cipher.h"
#include "zxshared/entity/entity.h"
#include "zxshared/entity/entity_reg.h"
#include "zxshared/entity/entity_unit.h"
#include "zxshared/entity/esc_parser.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/resource/resource_loader.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {

ZX_UNIT_DEFINE(eblock_u);
ZX_UNIT_DEFINE(entity_struct_u);

namespace {

resource_loader_t esc_loader(".esc", &entity_struct_u::unit_descriptor);

entity_t* entity_at(void* data)
{
    // The pointer is taken as an entity_base_t address first, so that the second cast can apply
    // any offset between that base and entity_t; a direct cast from void* would skip it.
    return static_cast<entity_t*>(static_cast<entity_base_t*>(data));
}

// Tells the entities below parent of the move, children first, and moves the data of the
// items below depth 1 (the memory manager moves the block's direct parts itself).
void move_entities(c_item_t* parent, intptr_t delta, bool is_nested)
{
    for (c_item_t* child = parent->first_child; child; child = child->next_sibling) {
        // An item that fails this test is passed over together with everything below it.
        if (!(child->flags & C_ITEM_SHARED_COUNTERS) || !child->is_resident()) continue;
        move_entities(child, delta, true);
        // A nested item's data still holds the old address at this call and is shifted only
        // afterwards: with a delta of -0x400, 0x1200 becomes 0x0E00.
        entity_at(child->data)->mem_move(static_cast<int>(delta));
        if (is_nested) child->data = static_cast<uint8_t*>(child->data) + delta;
    }
}

// Releases the items below parent, children before their parent. Each loses the reference
// it was created with; a resident one destroys its entity on the way (entity_u).
void release_entity_items(c_item_t* parent)
{
    for (c_item_t* child = parent->first_child; child;) {
        // The link is read first, since the release may be the last one and take child with it.
        c_item_t* next = child->next_sibling;
        release_entity_items(child);
        child->release();
        child = next;
    }
}

// The plain text of a tree file stored plain or enciphered, or false when it cannot be read.
bool read_text(const string& path, std::string* text)
{
    cipher_buf_t* plain = decipher_file(path);
    if (!plain) return false;
    // Taken by size and not by terminator, and copied because the deciphered buffer is freed right
    // after.
    text->assign(reinterpret_cast<const char*>(plain->bytes()), plain->size);
    cipher_buf_free(plain);
    return true;
}

// The state of one structure load: the two work images and block items, and what the parse
// built in them.
class structure_load_t {
public:
    ~structure_load_t();

    bool prepare();
    // Allocates the structure's and the blocks' data and copies the templates in; false
    // (nothing allocated) when the memory manager gives no memory.
    bool complete(c_item_t* structure);
    // Destroys the template entities built and releases their items.
    void undo();

    esc_build_t build;

private:
    bool prepare_side(esc_side_t& side);
    void free_side(esc_side_t& side);
    void copy_side(const esc_side_t& side, c_item_t* block);
};

// Frees the work images without destroying what was built in them: after complete the entities
// live on as the blocks' copies. A load that fails once parsing has begun must therefore call undo
// before this runs, while the images still exist.
structure_load_t::~structure_load_t()
{
    free_side(build.client);
    free_side(build.server);
}

bool structure_load_t::prepare()
{
    return prepare_side(build.client) && prepare_side(build.server);
}

bool structure_load_t::prepare_side(esc_side_t& side)
{
    side.image = static_cast<uint8_t*>(host_api::mem_sys_alloc(EBLOCK_IMAGE_SIZE));
    if (!side.image) {
        error("[entity_loader] no memory for a work image of %zu bytes", EBLOCK_IMAGE_SIZE);
        return false;
    }
    // Only the header is zeroed, which leaves its rid_table null. The size starts behind the
    // header, at 48 with 8-byte pointers, and is later both the amount allocated for the block and
    // the amount copied.
    std::memset(side.image, 0, sizeof(eblock_header_t));
    side.size = sizeof(eblock_header_t);
    reinterpret_cast<eblock_header_t*>(side.image)->size = side.size;
    side.block = alloc_eblock_item();
    // Without a block item the image stays in side, and the destructor frees it.
    return side.block != nullptr;
}

// The load's own reference goes; a block without entities is released with it.
void structure_load_t::free_side(esc_side_t& side)
{
    if (side.block) side.block->release();
    if (side.image) host_api::mem_sys_free(side.image);
    side.block = nullptr;
    side.image = nullptr;
}

// Obtains memory in the order structure, server, client, and stores no block pointer until all of
// it is there.
bool structure_load_t::complete(c_item_t* structure)
{
    auto* image = static_cast<entity_struct_image_t*>(c_item_obtain_locked(structure, sizeof(entity_struct_image_t)));
    if (!image) return false;
    structure->flags |= C_ITEM_NO_LRU;
    // A side without entities counts as missing: its block gets no memory and the structure stores
    // null for it.
    c_item_t* server = build.server.block->first_child ? build.server.block : nullptr;
    c_item_t* client = build.client.block->first_child ? build.client.block : nullptr;
    const bool is_server_had = !server || c_item_obtain_locked(server, build.server.size);
    // This flag implies is_server_had, so it alone tells whether everything was obtained. If the
    // client fails after the server succeeded, the server's data and then the structure's are
    // freed again.
    const bool is_client_had = is_server_had && (!client || c_item_obtain_locked(client, build.client.size));
    if (!is_client_had) {
        if (is_server_had && server) c_item_free_fixed(server);
        c_item_free_fixed(structure);
        return false;
    }
    image->server_block = server;
    image->client_block = client;
    if (server) {
        // This reference belongs to the structure until unload_memory releases it; the load's own
        // is dropped by free_side.
        server->add_ref();
        copy_side(build.server, server);
    }
    if (client) {
        client->add_ref();
        copy_side(build.client, client);
    }
    c_item_unlock(structure);
    return true;
}

void structure_load_t::copy_side(const esc_side_t& side, c_item_t* block)
{
    block->flags |= C_ITEM_NO_LRU;
    // A byte copy is enough because entities keep no pointers into their own memory. The originals
    // in the image are then abandoned, not destroyed.
    std::memcpy(block->data, side.image, side.size);
    eblock_header_t* header = eblock_header_of(block);
    header->size = side.size;
    // Both blocks get the same count, taken over the whole structure: a largest rid of 6 gives 7,
    // for rids 0 to 6, and -1 gives 0.
    header->rid_count = static_cast<uint32_t>(build.max_rid + 1);
    c_item_touch_children(block);
    c_item_unlock(block);
}

void structure_load_t::undo()
{
    // The entities are destroyed before their items are released, and the list is emptied so that
    // a second call would not reach them again.
    for (entity_base_t* entity : build.entities) entity_destroy(entity, entity);
    build.entities.clear();
    if (build.client.block) release_entity_items(build.client.block);
    if (build.server.block) release_entity_items(build.server.block);
}

}  // namespace

// Has to run while the bytes are still at old_address: the rid table pointer is corrected in the
// old copy and travels with it.
void eblock_u::pre_move(void* old_address, void* new_address)
{
    if (!item || !old_address) return;
    const intptr_t delta = static_cast<uint8_t*>(new_address) - static_cast<uint8_t*>(old_address);
    move_entities(item, delta, false);
    // A live block's rid table lies in its own data.
    eblock_header_t* header = static_cast<eblock_header_t*>(old_address);
    // A table at 0x5200 in a block going from 0x5000 to 0x4000 ends up at 0x4200. A template block
    // has no table, so its pointer stays null.
    if (header->rid_table)
        header->rid_table = reinterpret_cast<c_item_t**>(reinterpret_cast<uint8_t*>(header->rid_table) + delta);
}

// The library lock is taken once per call with an item and given back by unbind_item under the
// same test, so the two calls must stay paired.
void entity_struct_u::bind_item(c_item_t* bound)
{
    resource_unit_u::bind_item(bound);
    if (!bound) return;
    zxshared_dl_lock();
    bound->kind = C_ITEM_KIND_ENTITY_STRUCTURE;
}

void entity_struct_u::unbind_item(c_item_t* bound)
{
    if (bound) zxshared_dl_unlock();
    resource_unit_u::unbind_item(bound);
}

bool entity_struct_u::load_memory()
{
    if (!item) return false;
    std::string text;
    if (!read_text(item->get_name(), &text)) return false;
    structure_load_t load;
    if (!load.prepare()) return false;
    // A failed parse may already have built some entities, so undo is needed here as well.
    if (!esc_parse(text.data(), text.size(), load.build)) {
        load.undo();
        error("[entity_loader] parse error in '%s'", item->get_name());
        return false;
    }
    if (!load.complete(item)) {
        error("[entity_loader] no memory for the blocks of '%s'", item->get_name());
        load.undo();
        return false;
    }
    // Marked resident last, after every step that can fail; unload_memory does nothing for an item
    // that is not resident.
    item->flags |= C_ITEM_RESIDENT | C_ITEM_NO_LRU;
    return true;
}

void entity_struct_u::unload_memory()
{
    if (!item || !item->is_resident()) return;
    item->lru_leave();
    auto* image = static_cast<entity_struct_image_t*>(c_item_lock(item));
    if (!image) return;
    // Goes over the addresses of the two fields so that each can be set to null in the structure's
    // data. Entity items go before their block, because the entities lie in the block's memory.
    for (c_item_t** block : {&image->client_block, &image->server_block}) {
        if (!*block) continue;
        release_entity_items(*block);
        (*block)->release();
        *block = nullptr;
    }
    c_item_unlock(item);
    item->server->free_item_data(item);
}

void entity_loader_register()
{
    // The host's functions are pointers that may be unset; the step is then skipped.
    if (host_api::mm_register_loader) host_api::mm_register_loader(&esc_loader);
}

void entity_loader_unregister()
{
    if (host_api::mm_unregister_loader) host_api::mm_unregister_loader(&esc_loader);
}

void entity_loader_purge()
{
    // Structures come first because unloading them releases entity items and blocks, which the
    // later rounds can then find unreferenced.
    for (const unit_descriptor_t* descriptor :
         {&entity_struct_u::unit_descriptor, &entity_u::unit_descriptor, &eblock_u::unit_descriptor}) {
        if (host_api::_mm_mem_free_unreferenced) host_api::_mm_mem_free_unreferenced(-1, descriptor);
        if (host_api::_mm_remove_unreferenced) host_api::_mm_remove_unreferenced(-1, descriptor);
    }
}

c_item_t* alloc_eblock_item()
{
    c_item_t* item = host_api::_mm_obtain_resource
                         ? host_api::_mm_obtain_resource(0, string::EMPTY, &eblock_u::unit_descriptor, C_ITEM_NO_LRU)
                         : nullptr;
    if (!item) {
        error("[entity] no item for an entity block");
        return nullptr;
    }
    item->add_ref();
    return item;
}

}  // namespace zelvo
