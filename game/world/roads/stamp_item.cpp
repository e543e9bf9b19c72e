/*
 * Saves, loads and copies a terrain stamp as four 32-bit words, stopping at the first that fails.
 */
#include "game/world/roads/stamp_item.h"

#include "game/world/items/record_io.h"

namespace zelvo {

ZX_UNIT_DEFINE(stamp_item_u);

bool stamp_item_u::save(file_t* file)
{
    return record_write_u32(file, shader_index) && record_write_u32(file, template_index) &&
           record_write_u32(file, row) && record_write_u32(file, uint32_t(column));
}

bool stamp_item_u::load(file_t* file)
{
    uint32_t bits = 0;
    if (!record_read_u32(file, &shader_index) || !record_read_u32(file, &template_index) ||
        !record_read_u32(file, &row) || !record_read_u32(file, &bits))
        return false;
    // The signed column travels as its bit pattern: -1 is written as 0xFFFFFFFF and turns back
    // into -1 here.
    column = int32_t(bits);
    return true;
}

void stamp_item_u::copy_from(const stamp_item_u* other)
{
    template_index = other->template_index;
    shader_index = other->shader_index;
    row = other->row;
    column = other->column;
}

}  // namespace zelvo
