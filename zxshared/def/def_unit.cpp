/*
 * Turns ".def" files into definition pools that the host's memory manager holds. While the loader
 * is registered, the string arena exists; a def_u deciphers its item's file, parses it into a new
 * def_pool_t, stores that in the item's data and marks the item resident, and unloading undoes
 * this. pool_of leads from an item back to its pool.
 */
#include "zxshared/def/def_unit.h"

#include "zxcore/log/message.h"
#include "zxcore/text/path.h"
#include "zxcore/units/unit_system.h"
#include "zxshared/cipher/cipher.h"
#include "zxshared/def/def_arena.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/def/def_reader.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/resource/resource_loader.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {

ZX_UNIT_DEFINE(def_u);

namespace {

resource_loader_t def_loader(".def", &def_u::unit_descriptor);

}  // namespace

void def_u::bind_item(c_item_t* bound)
{
    resource_unit_u::bind_item(bound);
    // The lock is taken after the base has bound and given back before the base unbinds, so the
    // two calls nest.
    zxshared_dl_lock();
    if (bound) bound->flags |= C_ITEM_NO_LRU;
}

void def_u::unbind_item(c_item_t* bound)
{
    zxshared_dl_unlock();
    resource_unit_u::unbind_item(bound);
}

bool def_u::load_memory()
{
    if (!item) return false;
    const string path(item->get_name());
    cipher_buf_t* text = decipher_file(path);
    if (!text) return false;
    string_dyn_t directory;
    v_fnsplit(path, &directory, nullptr);
    def_pool_t* pool = new def_pool_t;
    const bool is_read =
        pool && def_read_text(*pool, reinterpret_cast<const char*>(text->bytes()), text->size, directory, path);
    // The text is released on both outcomes, before the result is looked at.
    cipher_buf_free(text);
    if (!is_read) {
        delete pool;
        return false;
    }
    item->data = pool;
    item->flags |= C_ITEM_RESIDENT;
    return true;
}

void def_u::unload_memory()
{
    if (!item) return;
    delete static_cast<def_pool_t*>(item->data);
    item->data = nullptr;
    item->flags &= ~C_ITEM_RESIDENT;
}

def_pool_t* def_u::pool_of(const c_item_t* item)
{
    if (!item || !item->is_resident() || !item->unit) return nullptr;
    // The item's data is untyped, so the unit's class decides whether the cast is right.
    if (!unit_system_t::inherits_from(item->unit->get_descriptor(), &def_u::unit_descriptor)) return nullptr;
    return static_cast<def_pool_t*>(item->data);
}

bool def_loader_register()
{
    if (!def_arena_init()) {
        error("[def] no memory for the string arena of the definition reader");
        return false;
    }
    if (host_api::mm_register_loader && host_api::mm_register_loader(&def_loader)) return true;
    // Without a registration nothing would use the arena, so it goes again.
    def_arena_shutdown();
    return false;
}

void def_loader_unregister()
{
    // The loader goes first, so that the manager cannot start a read through it once the arena is
    // gone.
    if (host_api::mm_unregister_loader) host_api::mm_unregister_loader(&def_loader);
    def_arena_shutdown();
}

}  // namespace zelvo
