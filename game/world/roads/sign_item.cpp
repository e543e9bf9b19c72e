/*
 * Writes a sign as a fixed record and reads it back, copies its settings to another sign, and
 * unpacks the board bits. In memory a board refers to units; in the record it holds name tokens,
 * so saving turns units into tokens and loading looks them up again. The record has no field tags,
 * so save and load must keep the same order.
 */
#include "game/world/roads/sign_item.h"

#include "game/render/decals/decal_mesh.h"

#include "game/world/items/def_tokens.h"
#include "game/world/items/record_io.h"

namespace zelvo {

ZX_UNIT_DEFINE_OWN_DESTROY(sign_item_u);

namespace {

// The token a board slot writes: 0 for an empty slot or a name without a valid token.
uint64_t slot_token(const unit_ref_t<unit_t>& slot)
{
    uint64_t token = 0;
    if (!def_name_to_token(&token, slot.get())) return 0;
    return token;
}

bool write_slot(file_t* file, const unit_ref_t<unit_t>& slot)
{
    return record_write_u64(file, slot_token(slot));
}

bool read_slot(file_t* file, const char* prefix, unit_ref_t<unit_t>* slot)
{
    uint64_t token = 0;
    if (!record_read_u64(file, &token)) return false;
    slot->set(find_def_by_token(token, prefix));
    return true;
}

}  // namespace

void sign_item_u::destroy()
{
    // release() leaves the boards and the decal in place, so both are dropped separately, before
    // the attributes and the parent part go.
    for (unsigned b = 0; b < SIGN_BOARDS; ++b) {
        board_roads[b].reset();
        board_cities_1[b].reset();
        board_cities_2[b].reset();
    }
    release();
    release_decal();
    _destroy_attributes(unit_descriptor);
    unit_parent_t::destroy();
}

bool sign_item_u::save(file_t* file)
{
    if (!record_write_u32(file, model_index) || !record_write_f32(file, side_offset) ||
        !record_write_u32(file, board_bits) || !record_write_f32(file, position) || !record_write_f32(file, height))
        return false;
    // The five fields above take 20 bytes and each board 24, so board 1 starts at byte 44.
    for (unsigned b = 0; b < SIGN_BOARDS; ++b) {
        if (!write_slot(file, board_roads[b]) || !write_slot(file, board_cities_1[b]) ||
            !write_slot(file, board_cities_2[b]))
            return false;
    }
    return true;
}

bool sign_item_u::load(file_t* file)
{
    if (!record_read_u32(file, &model_index) || !record_read_f32(file, &side_offset) ||
        !record_read_u32(file, &board_bits) || !record_read_f32(file, &position) || !record_read_f32(file, &height))
        return false;
    for (unsigned b = 0; b < SIGN_BOARDS; ++b) {
        if (!read_slot(file, "road", &board_roads[b]) || !read_slot(file, "city", &board_cities_1[b]) ||
            !read_slot(file, "city", &board_cities_2[b]))
            return false;
    }
    return true;
}

void sign_item_u::copy_from(const sign_item_u* other)
{
    model_index = other->model_index;
    side_offset = other->side_offset;
    board_bits = other->board_bits;
    position = other->position;
    height = other->height;
    for (unsigned b = 0; b < SIGN_BOARDS; ++b) {
        board_roads[b].set(other->board_roads[b].get());
        board_cities_1[b].set(other->board_cities_1[b].get());
        board_cities_2[b].set(other->board_cities_2[b].get());
    }
}

uint32_t sign_item_u::get_arrow(unsigned board) const
{
    // With board_bits 0x2008, board 1 gives (0x2008 >> 2) & 3 = 2, a right arrow. The range test
    // also keeps a large board from shifting past the word's 32 bits.
    return board < SIGN_BOARDS ? (board_bits >> (2 * board)) & 3 : SIGN_ARROW_NONE;
}

uint32_t sign_item_u::get_direction(unsigned board) const
{
    // For the same 0x2008, board 1 gives (0x2008 >> 12) & 15 = 2, east.
    return board < SIGN_BOARDS ? (board_bits >> (8 + 4 * board)) & 15 : SIGN_DIRECTION_NONE;
}

}  // namespace zelvo
