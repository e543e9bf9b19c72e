/*
 * Puts plain functions in place of the host's resource lookup and system heap, which host_api
 * reaches through function pointers. The functions find the living font_host_t through current and
 * count blocks in live, so one host may exist at a time. Its constructor binds them and zeroes the
 * count; its destructor sets the pointers to null, so fonts must be released before it ends.
 */
#include "zxshared/font/tests/font_test_items.h"

#include <cstdlib>

#include "zxshared/host_api/host_api.h"

namespace zelvo::test {

namespace {

font_host_t* current = nullptr;
int live = 0;

c_item_t* obtain(unsigned, const string& name, const unit_descriptor_t*, unsigned)
{
    current->requests.emplace_back(name.c_str());
    auto found = current->known.find(name.c_str());
    return found == current->known.end() ? nullptr : found->second.get();
}

void* heap_alloc(size_t size)
{
    ++live;
    // A request for no bytes still gives a block that must be freed, which keeps the count exact.
    return std::malloc(size ? size : 1);
}

void* heap_realloc(void* block, size_t size)
{
    // Growing a block leaves the count alone; a null block makes this a fresh allocation.
    if (!block) ++live;
    return std::realloc(block, size ? size : 1);
}

void heap_free(void* block)
{
    if (block) --live;
    std::free(block);
}

}  // namespace

font_host_t::font_host_t()
{
    current = this;
    live = 0;
    host_api::_mm_obtain_resource = &obtain;
    host_api::mem_sys_alloc = &heap_alloc;
    host_api::mem_sys_realloc = &heap_realloc;
    host_api::mem_sys_free = &heap_free;
}

font_host_t::~font_host_t()
{
    host_api::_mm_obtain_resource = nullptr;
    host_api::mem_sys_alloc = nullptr;
    host_api::mem_sys_realloc = nullptr;
    host_api::mem_sys_free = nullptr;
    current = nullptr;
}

counted_item_t* font_host_t::add(const std::string& name)
{
    auto& item = known[name];
    // Adding a name again destroys the earlier item, so pointers to it must no longer be in use.
    item = std::make_unique<counted_item_t>(name);
    item->kind = C_ITEM_KIND_MATERIAL;  // a font's images are materials
    return item.get();
}

int font_host_t::live_blocks()
{
    return live;
}

}  // namespace zelvo::test
