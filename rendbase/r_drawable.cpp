/*
 * Ties a drawable to one counted reference on its resource item, taken at construction and dropped
 * at destruction once the item's hardware side has been freed through the context.
 */
#include "rendbase/r_drawable.h"

#include <cstdint>
#include <cstring>

#include "rendbase/r_context.h"
#include "zxshared/resource/c_item_lock.h"

namespace zelvo {

namespace {

// Where a texture object's record keeps its width and height (two 32-bit words).
constexpr size_t SIZE_OFFSET = 40;

}  // namespace

r_drawable_t::r_drawable_t(r_context_t* context, c_item_t* item) : context(context), item(item)
{
    if (item) item->add_ref();
}

r_drawable_t::~r_drawable_t()
{
    if (!item) return;
    // Must come before the release, which may be the last one and end the item.
    if (item->flags & C_ITEM_HW_VALID) context->drawable_hw_free(item);
    c_item_t* held = item;
    item = nullptr;
    held->release();
}

void r_drawable_t::get_size(unsigned* width, unsigned* height)
{
    uint32_t size[2] = {0, 0};
    c_item_lock_t access(item);
    // The item must reach byte 48 (40 + 8), or the zeros stay.
    if (access.get_data() && item->size >= SIZE_OFFSET + sizeof size)
        std::memcpy(size, static_cast<const uint8_t*>(access.get_data()) + SIZE_OFFSET, sizeof size);
    if (width) *width = size[0];
    if (height) *height = size[1];
}

}  // namespace zelvo
