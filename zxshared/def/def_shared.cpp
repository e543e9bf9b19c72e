/*
 * Creates an object holding two pools that def_obj_t sets up, and deletes it when its last
 * reference is released.
 */
#include "zxshared/def/def_shared.h"

#include "zxshared/def/def_obj.h"

namespace zelvo {

def_shared_t* def_shared_t::create()
{
    def_shared_t* shared = new def_shared_t;
    if (shared) def_obj_t::init_mm_only(&shared->list_pool, &shared->hash_pool);
    return shared;
}

void def_shared_t::release()
{
    if (--references_ == 0) delete this;
}

}  // namespace zelvo
