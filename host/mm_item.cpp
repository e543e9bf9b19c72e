/*
 * Hashes resource names and passes the items' LRU and destruction hooks on to their manager, which
 * does the work.
 */
#include "host/mm_item.h"

#include "host/mm_manager.h"

namespace zelvo {

uint32_t mm_name_hash(const char* name)
{
    uint32_t hash = 0;
    for (const signed char* c = reinterpret_cast<const signed char*>(name); *c; ++c) {
        // Bytes above 127 count as negative. "ab" gives 97, then 97 * 29 + 98 = 2911, so bucket
        // 2911 % 101 = 83.
        const uint32_t t = hash * 29u + static_cast<uint32_t>(*c);
        hash = t + (t >> 16);
    }
    return hash;
}

mm_item_t::mm_item_t(mm_manager_t* manager) : c_item_t(manager)
{}

mm_item_t::~mm_item_t() = default;

mm_manager_t* mm_item_t::manager() const
{
    return static_cast<mm_manager_t*>(server);
}

void mm_item_t::lru_enter()
{
    manager()->lru_enter(this);
}

void mm_item_t::lru_leave()
{
    manager()->lru_leave(this);
}

void mm_item_t::lru_touch()
{
    manager()->lru_touch(this);
}

void mm_item_t::destroy()
{
    manager()->destroy_item(this);
}

mm_named_item_t::mm_named_item_t(mm_manager_t* manager, const string& name)
    : mm_item_t(manager), name_hash(mm_name_hash(name)), name(name)
{}

}  // namespace zelvo
