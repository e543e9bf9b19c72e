#include "zxshared/def/def_unit.h"

#include "zxcore/text/path.h"
#include "zxshared/cipher/cipher.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/def/def_reader.h"

namespace zelvo {

ZX_UNIT_DEFINE(def_u);

void def_u::bind_item(c_item_t* bound)
{
    resource_unit_u::bind_item(bound);
    if (bound) bound->flags |= C_ITEM_NO_LRU;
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
    return item && item->is_resident() ? static_cast<def_pool_t*>(item->data) : nullptr;
}

}  // namespace zelvo
