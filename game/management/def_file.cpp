/*
 * Obtains a definition resource, references and locks it, and serves lookups from its pool until
 * destruction undoes both.
 */
#include "game/management/def_file.h"

#include "game/engine_api.h"
#include "zxshared/def/def_pool.h"
#include "zxshared/def/def_unit.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

// The memory manager's request kind that loads the resource at once.
constexpr unsigned RESOURCE_LOADED = 3;

}  // namespace

def_file_t::def_file_t(const char* path) : path_(path)
{
    item_ = engine_api_table._mm_obtain_resource(RESOURCE_LOADED, string(path), nullptr, 0);
    if (!item_) return;
    item_->add_ref();
    data_ = c_item_lock(item_);
    // Taken only under a successful lock; otherwise the pool stays null and find returns null.
    if (data_) pool_ = def_u::pool_of(item_);
}

def_file_t::~def_file_t()
{
    // Unlocked first, as the release may drop the last reference.
    if (data_) c_item_unlock(item_);
    if (item_) item_->release();
}

const def_obj_t* def_file_t::find(const char* name) const
{
    return pool_ ? pool_->find(name) : nullptr;
}

}  // namespace zelvo
