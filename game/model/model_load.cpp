/*
 * Loads a model file into its unit's item and accepts it only after checks that go from cheapest
 * to deepest: length, first word, then the kind's own table check. A failed check unloads the data
 * again. A separate scoped holder keeps an item's data locked while an accessor reads it.
 */
#include "game/model/model_load.h"

#include "game/model/model_format.h"
#include "zxcore/log/message.h"
#include "zxshared/resource/c_item_lock.h"
#include "zxshared/resource/ufs_plain_load.h"

namespace zelvo {

namespace {

bool refuse(resource_unit_u* unit)
{
    unit->unload_memory();
    return false;
}

}  // namespace

bool model_load_file(resource_unit_u* unit, const model_file_kind_t& kind)
{
    c_item_t* item = unit->item;
    if (!item || !ufs_plain_load(item)) return false;
    const uint8_t* data = static_cast<const uint8_t*>(item->data);
    const size_t size = item->size;
    const char* path = item->get_name();
    if (size < kind.minimum_size) {
        error("[model] Model %s '%s' is malformed.", kind.what, path);
        return refuse(unit);
    }
    const uint32_t found = model_read_u32(data, 0);
    if (found != kind.first_word) {
        if (kind.first_word == PMG_MAGIC)
            error("[model] Model geometry '%s' has incorrect file magic/version %x - expected magic/version %x", path,
                  found, kind.first_word);
        else
            error("[model] Model %s '%s' has incorrect file version %u - expected version %u", kind.what, path, found,
                  kind.first_word);
        return refuse(unit);
    }
    // Runs last, so the check can count on the minimum size and the right first word.
    if (!kind.check(data, size)) {
        error("[model] Model %s '%s' is malformed.", kind.what, path);
        return refuse(unit);
    }
    return true;
}

model_block_t::model_block_t(c_item_t* item)
    : item_(item), data_(item ? static_cast<const uint8_t*>(c_item_lock(item)) : nullptr)
{
}

model_block_t::~model_block_t()
{
    // Only a lock that gave data is undone, so a failed one is not answered with an unlock.
    if (data_) c_item_unlock(item_);
}

}  // namespace zelvo
