/*
 * Loads effect descriptions as resources: the loader object ties the ".rfx" extension to rfx_u,
 * whose load_memory reads the item's file and parses it into description. The free functions hand
 * that loader and the class descriptor to the host through function pointers, and do nothing when
 * the pointer they test is null.
 */
#include "zxshared/effect/rfx_unit.h"

#include "zxshared/host_api/host_api.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/resource/resource_loader.h"
#include "zxshared/resource/ufs_plain_load.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {

ZX_UNIT_DEFINE(rfx_u);

namespace {

resource_loader_t rfx_loader(".rfx", &rfx_u::unit_descriptor);

}  // namespace

void rfx_u::bind_item(c_item_t* bound)
{
    zxshared_dl_lock();
    resource_unit_u::bind_item(bound);
}

void rfx_u::unbind_item(c_item_t* bound)
{
    resource_unit_u::unbind_item(bound);
    zxshared_dl_unlock();
}

bool rfx_u::load_memory()
{
    if (!item || !ufs_plain_load(item)) return false;
    c_item_lock_t access(item);
    if (!access.get_data()) return false;
    // A failed read has returned by now and leaves the previous description in place.
    description.clear();
    const bool is_parsed = rfx_parse(static_cast<const char*>(access.get_data()), item->size, &description);
    // Access ends here because the failure path frees this same data next.
    access.release();
    if (!is_parsed) unload_memory();
    return is_parsed;
}

void rfx_register_loader()
{
    if (host_api::mm_register_loader) host_api::mm_register_loader(&rfx_loader);
}

void rfx_free_unreferenced()
{
    if (!host_api::_mm_hw_free_unreferenced) return;
    host_api::_mm_hw_free_unreferenced(-1, &rfx_u::unit_descriptor);
    host_api::_mm_mem_free_unreferenced(-1, &rfx_u::unit_descriptor);
    host_api::_mm_remove_unreferenced(-1, &rfx_u::unit_descriptor);
}

void rfx_unregister_loader()
{
    if (host_api::mm_unregister_loader) host_api::mm_unregister_loader(&rfx_loader);
}

}  // namespace zelvo
