/*
 * Ties font data to the life of a memory-manager item. Loading constructs the font inside the
 * item's block and fills it from the file the item names; unloading releases what the font owns
 * before the base class drops the data. After a move the unit repairs the font's inner pointers.
 * The loader functions register and withdraw one shared loader object.
 */
#include "zxshared/font/font_unit.h"

#include <new>

#include "zxcore/units/unit_system.h"
#include "zxshared/font/font_data.h"
#include "zxshared/font/font_parse.h"
#include "zxshared/host_api/host_api.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/resource/resource_loader.h"
#include "zxshared/zxshared_entry.h"

namespace zelvo {

ZX_UNIT_DEFINE(font_u);

namespace {

resource_loader_t font_loader(".font", &font_u::unit_descriptor);

}  // namespace

void font_u::bind_item(c_item_t* bound)
{
    resource_unit_u::bind_item(bound);
    zxshared_dl_lock();
    if (bound) bound->kind = C_ITEM_KIND_FONT;
}

void font_u::unbind_item(c_item_t* bound)
{
    zxshared_dl_unlock();
    resource_unit_u::unbind_item(bound);
}

bool font_u::load_memory()
{
    if (!item) return false;
    void* block = c_item_obtain_locked(item, sizeof(font_data_t));
    if (!block) return false;
    auto* font = new (block) font_data_t;
    const bool is_loaded = font->is_valid() && font_load_file(font, item->get_name());
    if (!is_loaded) {
        // The constructor cleared the structure, so this copes with a parse that stopped halfway;
        // it must run before the block holding the pointers goes back.
        font->release();
        c_item_free_fixed(item);
        return false;
    }
    c_item_unlock(item);
    return true;
}

void font_u::unload_memory()
{
    if (item && item->is_resident()) {
        if (void* data = c_item_lock(item)) {
            static_cast<font_data_t*>(data)->release();
            c_item_unlock(item);
        }
    }
    resource_unit_u::unload_memory();
}

void font_u::post_move(void* old_address, void* new_address)
{
    // The vertex block lies on the heap outside the item, so its array pointers stay valid; only
    // the kerning pointers need moving.
    font_data_rebase(static_cast<font_data_t*>(new_address), old_address, new_address);
}

font_data_t* font_data_of(const c_item_t* item)
{
    if (!item || !item->is_resident() || !item->unit) return nullptr;
    if (!unit_system_t::inherits_from(item->unit->get_descriptor(), &font_u::unit_descriptor)) return nullptr;
    // No lock is taken, so the pointer holds only while the caller keeps the block from moving.
    return static_cast<font_data_t*>(item->data);
}

void font_register_loader()
{
    if (host_api::mm_register_loader) host_api::mm_register_loader(&font_loader);
}

void font_free_unreferenced()
{
    if (!host_api::_mm_hw_free_unreferenced) return;
    host_api::_mm_hw_free_unreferenced(-1, &font_u::unit_descriptor);
    host_api::_mm_mem_free_unreferenced(-1, &font_u::unit_descriptor);
    host_api::_mm_remove_unreferenced(-1, &font_u::unit_descriptor);
}

void font_unregister_loader()
{
    if (host_api::mm_unregister_loader) host_api::mm_unregister_loader(&font_loader);
}

}  // namespace zelvo
