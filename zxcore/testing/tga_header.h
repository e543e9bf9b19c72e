// The 18-byte header of a ".tga" file, as the tests and fuzz seeds of the image reader
// build their files: the fields a case varies, everything else zero.
#pragma once

#include <cstdint>
#include <string>

namespace zelvo::test {

struct tga_fields_t {
    uint8_t image_type = 2;
    uint8_t depth = 24;
    uint16_t width = 2;
    uint16_t height = 2;
    uint8_t entry_bits = 0;
    uint16_t map_length = 0;
    uint8_t id_length = 0;
};

// The header followed by an image ID of id_length letters; the colour map and the pixels
// come after it.
inline std::string tga_header(const tga_fields_t& f)
{
    std::string out(18, '\0');
    out[0] = char(f.id_length);
    out[1] = char(f.map_length ? 1 : 0);
    out[2] = char(f.image_type);
    out[5] = char(f.map_length & 0xFF);
    out[6] = char(f.map_length >> 8);
    out[7] = char(f.entry_bits);
    out[12] = char(f.width & 0xFF);
    out[13] = char(f.width >> 8);
    out[14] = char(f.height & 0xFF);
    out[15] = char(f.height >> 8);
    out[16] = char(f.depth);
    for (unsigned i = 0; i < f.id_length; ++i) out += char('a' + i % 26);
    return out;
}

}  // namespace zelvo::test
