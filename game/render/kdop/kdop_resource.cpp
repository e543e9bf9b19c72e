#include "game/render/kdop/kdop_resource.h"

#include "game/engine_api.h"
#include "game/render/kdop/kdop_file.h"
#include "zxcore/files/fs.h"
#include "zxcore/log/message.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

ZX_UNIT_DEFINE(kdop_u);

namespace {

resource_loader_t hull_loader(".btr", &kdop_u::unit_descriptor);

// The whole file in an anonymous block of the memory manager; freed with its holder.
class file_buffer_t {
public:
    ~file_buffer_t()
    {
        if (data) engine_api_table.mm_free_mem(data);
    }
    uint8_t* data = nullptr;
    size_t size = 0;
};

bool read_whole(file_t* file, file_buffer_t* buffer)
{
    buffer->size = file->size();
    // A block of at least one byte, so that an empty file still reads (and is refused).
    buffer->data = static_cast<uint8_t*>(engine_api_table.mm_alloc_mem(buffer->size ? buffer->size : 1));
    if (!buffer->data) return false;
    return buffer->size == 0 || file->read(buffer->data, uint32_t(buffer->size));
}

}  // namespace

bool kdop_u::load_memory()
{
    if (!item) return false;
    file_t* file = fs_open(string(item->get_name()), FS_TYPE_TREE);
    if (!file) return false;
    file_buffer_t buffer;
    const bool is_read = read_whole(file, &buffer);
    delete file;
    if (!is_read) return false;
    size_t block_size = 0;
    if (!kdop_file_measure(buffer.data, buffer.size, &block_size)) {
        error("[kdop] Hull file '%s' is malformed.", item->get_name());
        return false;
    }
    void* block = c_item_obtain_locked(item, block_size);
    if (!block) return false;
    kdop_file_write(buffer.data, buffer.size, block);
    c_item_unlock(item);
    return true;
}

resource_loader_t* kdop_get_loader()
{
    return &hull_loader;
}

void kdop_free_unreferenced()
{
    engine_api_table._mm_mem_free_unreferenced(-1, &kdop_u::unit_descriptor);
    engine_api_table._mm_remove_unreferenced(-1, &kdop_u::unit_descriptor);
}

}  // namespace zelvo
