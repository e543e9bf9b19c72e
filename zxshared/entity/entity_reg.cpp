/*
 * Keeps a list of entity class records and makes and destroys entities through the functions they
 * name. entity_reg_init prepares the list before entity_register fills it, and entity_create finds
 * a record there when given a name. The new entity carries its destroy function, so entity_destroy
 * needs no record.
 */
#include "zxshared/entity/entity_reg.h"

#include <cstring>

#include "zxcore/collections/bmem_manager.h"
#include "zxcore/collections/vptrlist.h"
#include "zxcore/log/message.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {

namespace {

constexpr unsigned NODES_PER_CHUNK = 128;

// The registry's pool is declared first so that it outlives the list at exit.
bmem_manager_t registry_pool;
vptrlist_t registry;

}  // namespace

void entity_reg_init()
{
    if (!registry.init_mm(NODES_PER_CHUNK, &registry_pool)) error("[entity_reg] the class registry cannot be prepared");
}

void entity_reg_shutdown()
{
    registry.remove_all();
}

void entity_register(const entity_reg_t* record)
{
    if (!record) return;
    // The list keeps the pointer, not a copy, so the record must outlive its registration. Two
    // records of one name are both kept, and entity_get_struct returns the one registered first.
    if (!registry.append(const_cast<entity_reg_t*>(record)))
        error("[entity_reg] can't register class '%s' - no memory!", record->name ? record->name : "");
}

const entity_reg_t* entity_get_struct(const char* name)
{
    if (!name) return nullptr;
    for (vptrlist_node_t* node = registry.get_head(); node; node = node->next) {
        const entity_reg_t* record = static_cast<const entity_reg_t*>(node->value);
        if (record->name && std::strcmp(record->name, name) == 0) return record;
    }
    return nullptr;
}

const vptrlist_t* entity_list_structs()
{
    return &registry;
}

entity_base_t* entity_create(const entity_reg_t* record, bool server, void* place)
{
    if (!record || !place) return nullptr;
    const entity_factory_fn factory = server ? record->server_factory : record->client_factory;
    const entity_destroy_fn destroy = server ? record->server_destroy : record->client_destroy;
    const char* class_name = record->name ? record->name : "";
    const char* side = server ? "server" : "client";
    // Both functions are required up front, so that no entity is made that could not be destroyed
    // later.
    if (!factory || !destroy) {
        error("[entity_reg] can't create entity - class '%s' has no %s side!", class_name, side);
        return nullptr;
    }
    // Each living entity keeps one such lock: a failed factory gives it back at once, otherwise
    // entity_destroy does.
    zxshared_dl_lock();
    entity_base_t* entity = factory(place);
    if (!entity) {
        zxshared_dl_unlock();
        error("[entity_reg] can't create entity - the %s factory of class '%s' failed!", side, class_name);
        return nullptr;
    }
    entity->destroy_function = destroy;
    entity->post_create();
    return entity;
}

entity_base_t* entity_create(const char* name, bool server, void* place)
{
    const entity_reg_t* record = entity_get_struct(name);
    if (!record) {
        error("[entity_reg] can't create entity - class '%s' not found!", name ? name : "");
        return nullptr;
    }
    return entity_create(record, server, place);
}

void entity_destroy(entity_base_t* entity, void* place)
{
    if (!entity) return;
    entity->pre_destructor();
    // Such an entity took no lock in entity_create, so the return also skips the unlock.
    if (!entity->destroy_function) {
        error("[entity_reg] entity '%s' was not made by entity_create - not destroyed!", entity->name);
        return;
    }
    entity->destroy_function(entity, place);
    // Comes after the destroy function, so the lock is still held while that function runs.
    zxshared_dl_unlock();
}

}  // namespace zelvo
