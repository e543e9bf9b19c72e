/*
 * Reads a whole file into a block from the item's manager, or hands an item with a parent to
 * resource_load_child. The block gets the file's size and the item stays fixed while it is filled;
 * a failed read undoes these steps before returning null.
 */
#include "zxshared/resource/ufs_plain_load.h"

#include <cerrno>
#include <cstring>

#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/resource/resource_unit.h"

namespace zelvo {

void* ufs_plain_load(c_item_t* item)
{
    if (!item) return nullptr;
    if (item->parent) return resource_load_child(item) ? item->data : nullptr;
    const char* name = item->get_name();
    // A file the tree does not find leaves errno alone; it is missing all the same.
    errno = 0;
    file_t* file = fs_open(string(name), FS_TYPE_TREE);
    if (!file) {
        error("[ld] failed to open %s: %s", name, std::strerror(errno ? errno : ENOENT));
        return nullptr;
    }
    const uint32_t size = file->size();
    void* data = item->server->allocate_item_data(item, size);
    if (!data) {
        error("[ld] failed to allocate %u bytes for %s", size, name);
        delete file;
        return nullptr;
    }
    // The raw address in data is used throughout the read, so the item stays fixed until the bytes
    // are in.
    c_item_fix(item);
    if (!file->read(data, size)) {
        error("[ld] failed to read %s", name);
        c_item_unlock(item);
        item->lru_leave();
        item->server->free_item_data(item);
        delete file;
        return nullptr;
    }
    c_item_unlock(item);
    delete file;
    return data;
}

}  // namespace zelvo
