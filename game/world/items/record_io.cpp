/*
 * Moves single fields between memory and a file as little-endian bytes, put together with shifts
 * so that the layout does not depend on the host's byte order. The 64-bit writer and the float
 * helpers go through the 32-bit ones. The readers fill a local first, which is how a short read
 * leaves the caller's value alone.
 */
#include "game/world/items/record_io.h"

#include <cstring>

namespace zelvo {

bool record_write_u32(file_t* file, uint32_t value)
{
    // The value 0x11223344 is written as the bytes 44 33 22 11.
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return file->write(bytes, 4);
}

bool record_write_u8(file_t* file, uint8_t value)
{
    return file->write(&value, 1);
}

bool record_read_u32(file_t* file, uint32_t* out)
{
    uint8_t bytes[4];
    if (!file->read(bytes, 4)) return false;
    *out = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

bool record_read_u8(file_t* file, uint8_t* out)
{
    uint8_t byte;
    if (!file->read(&byte, 1)) return false;
    *out = byte;
    return true;
}

bool record_write_u16(file_t* file, uint16_t value)
{
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    return file->write(bytes, 2);
}

bool record_write_u64(file_t* file, uint64_t value)
{
    // The low word goes first, which keeps all eight bytes little-endian. If the second write
    // fails, the first four bytes are already in the file.
    return record_write_u32(file, uint32_t(value)) && record_write_u32(file, uint32_t(value >> 32));
}

bool record_write_f32(file_t* file, float value)
{
    uint32_t bits;
    // Copying the bits avoids the undefined behaviour of reading a float through an integer
    // pointer.
    std::memcpy(&bits, &value, 4);
    return record_write_u32(file, bits);
}

bool record_read_u16(file_t* file, uint16_t* out)
{
    uint8_t bytes[2];
    if (!file->read(bytes, 2)) return false;
    *out = uint16_t(bytes[0] | bytes[1] << 8);
    return true;
}

bool record_read_u64(file_t* file, uint64_t* out)
{
    uint8_t bytes[8];
    if (!file->read(bytes, 8)) return false;
    uint64_t value = 0;
    // Starts at the last byte, the most significant one, and each step shifts it further up, so
    // bytes[7] ends in bits 56 to 63.
    for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
    *out = value;
    return true;
}

bool record_read_f32(file_t* file, float* out)
{
    uint32_t bits;
    if (!record_read_u32(file, &bits)) return false;
    std::memcpy(out, &bits, 4);
    return true;
}

uint64_t record_bytes_left(file_t* file)
{
    const uint32_t size = file->size();
    // The comparison keeps the unsigned subtraction from wrapping to a huge count when the
    // position is past the end.
    return size > file->position ? size - file->position : 0;
}

}  // namespace zelvo
