// Fields of the map's item and node records.
//
// Map records are little-endian and unpadded and are read and written field by field,
// never as structs. These helpers move one unsigned or float field at the file's position;
// a read assigns its output only when every byte was read.
#pragma once

#include <cstdint>

#include "zxcore/files/file.h"

// The module's own names stay inside it (see game_entry.h).
#pragma GCC visibility push(hidden)

namespace zelvo {

// False when the file took fewer bytes than the field's size.
bool record_write_u32(file_t* file, uint32_t value);
bool record_write_u8(file_t* file, uint8_t value);
bool record_write_u16(file_t* file, uint16_t value);
bool record_write_u64(file_t* file, uint64_t value);
// The float's bits as a u32.
bool record_write_f32(file_t* file, float value);
// False, with *out untouched, when fewer bytes than the field's size were read.
bool record_read_u32(file_t* file, uint32_t* out);
bool record_read_u8(file_t* file, uint8_t* out);
bool record_read_u16(file_t* file, uint16_t* out);
bool record_read_u64(file_t* file, uint64_t* out);
bool record_read_f32(file_t* file, float* out);
// The bytes of the file after its position, so that a count field can be checked against
// what its entries would take before anything is allocated for them.
uint64_t record_bytes_left(file_t* file);

}  // namespace zelvo

#pragma GCC visibility pop
