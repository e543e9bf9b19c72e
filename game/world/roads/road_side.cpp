#include "game/world/roads/road_side.h"

#include <cstring>

#include "game/world/items/record_io.h"

namespace zelvo {

namespace {

// The record's fields by their width: the signed ones travel as their unsigned bits.
bool write_field(file_t* file, uint16_t value) { return record_write_u16(file, value); }
bool write_field(file_t* file, int16_t value) { return record_write_u16(file, uint16_t(value)); }
bool write_field(file_t* file, int32_t value) { return record_write_u32(file, uint32_t(value)); }
bool write_field(file_t* file, float value) { return record_write_f32(file, value); }

bool read_field(file_t* file, uint16_t* value) { return record_read_u16(file, value); }
bool read_field(file_t* file, float* value) { return record_read_f32(file, value); }
bool read_field(file_t* file, int16_t* value)
{
    uint16_t bits;
    if (!record_read_u16(file, &bits)) return false;
    *value = int16_t(bits);
    return true;
}
bool read_field(file_t* file, int32_t* value)
{
    uint32_t bits;
    if (!record_read_u32(file, &bits)) return false;
    *value = int32_t(bits);
    return true;
}

// Visits the fields in record order; the visitor answers false to stop.
template <class Side, class Visit>
bool each_field(Side& side, Visit visit)
{
    return visit(side.railing) && visit(side.railing_offset) && visit(side.model) && visit(side.model_offset) &&
           visit(side.model_distance) && visit(side.terrain_shader) && visit(side.quad_count) &&
           visit(side.terrain_profile) && visit(side.profile_coef) && visit(side.vegetation) &&
           visit(side.sidewalk) && visit(side.height_offset);
}

}  // namespace

bool road_side_write(file_t* file, const road_side_t& side)
{
    return each_field(side, [file](const auto& field) { return write_field(file, field); });
}

bool road_side_read(file_t* file, road_side_t* side)
{
    return each_field(*side, [file](auto& field) { return read_field(file, &field); });
}

void road_side_copy_masked(road_side_t* target, const road_side_t& source, uint32_t mask)
{
    // The two records are walked in step: field i of the source goes to field i of the target.
    const void* fields[ROAD_SIDE_FIELDS];
    unsigned count = 0;
    each_field(source, [&](const auto& field) { return fields[count++] = &field, true; });
    unsigned bit = 0;
    each_field(*target, [&](auto& field) {
        if (mask & (1u << bit)) std::memcpy(&field, fields[bit], sizeof field);
        ++bit;
        return true;
    });
}

}  // namespace zelvo
