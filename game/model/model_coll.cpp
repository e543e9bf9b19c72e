/*
 * Serves collision data straight from the loaded file block: each query takes the item's block for
 * its own duration and reads it through a pmc_view_t. Loading goes through model_load_file with
 * the kind described here, and that check covers only row 0 and set 0.
 */
#include "game/model/model_coll.h"

#include "game/engine_api.h"
#include "game/model/model_check.h"
#include "game/model/model_format.h"
#include "game/model/model_load.h"
#include "game/model/model_lock.h"
#include "zxcore/log/message.h"

namespace zelvo {

ZX_UNIT_DEFINE(model_coll_u);

namespace {

constexpr unsigned REQUEST_LOADED = 3;

const model_file_kind_t collision_file = {"collision", PMC_VERSION, 4, pmc_check};

}  // namespace

void model_coll_u::bind_item(c_item_t* bound)
{
    resource_unit_u::bind_item(bound);
    models_lock();
}

void model_coll_u::unbind_item(c_item_t* bound)
{
    // Undoes bind_item in reverse: the lock taken after the base class bound is released before it
    // unbinds.
    models_unlock();
    resource_unit_u::unbind_item(bound);
}

bool model_coll_u::load_memory()
{
    return model_load_file(this, collision_file);
}

uint32_t model_coll_u::get_material(uint32_t row, uint32_t index)
{
    model_block_t block(item);
    return pmc_view_t(block.data(), block.size()).get_material(row, index);
}

bool model_coll_u::enumerate(model_coll_sink_t* sink, uint32_t row, uint32_t set)
{
    model_block_t block(item);
    if (!block.data() || !sink) return false;
    // The check for another row or set is repeated on each call, since its result is not kept.
    if ((row != 0 || set != 0) && !pmc_check_set(block.data(), block.size(), row, set)) {
        error("[model] Model collision '%s' is malformed.", item->get_name());
        return false;
    }
    return pmc_view_t(block.data(), block.size()).enumerate(sink, row, set);
}

model_coll_u* model_coll_obtain(const string& path)
{
    c_item_t* item = engine_api_table._mm_obtain_resource(REQUEST_LOADED, path, &model_coll_u::unit_descriptor, 0);
    return item ? static_cast<model_coll_u*>(item->unit) : nullptr;
}

}  // namespace zelvo
