// A PNG reader and writer for tests, independent of the system's writer.
//
// It reads what tests compare: 8-bit grey, RGB and RGBA images without interlace, any of
// the five row filters, every chunk kept with its CRC checked, the IDAT stream inflated
// with zlib. Screenshots, generated textures and the UI tests' reference images are read
// back through it. The writer makes the small files tests keep (the UI references):
// filter 0, one IDAT chunk compressed by zlib at its best level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo {

struct test_png_t {
    struct chunk_t {
        std::string type;
        std::vector<uint8_t> data;
        bool is_crc_right;
    };

    bool ok = false;
    std::string failure;  // why the file was not read; empty when ok
    std::vector<chunk_t> chunks;
    uint32_t width = 0;
    uint32_t height = 0;
    unsigned bit_depth = 0;
    unsigned colour_type = 0;  // 0 grey, 2 RGB, 6 RGBA
    unsigned channels = 0;
    std::vector<uint8_t> pixels;  // rows from the top, channels bytes a pixel
    std::vector<uint8_t> filters;  // the filter of each row

    const chunk_t* find(const std::string& type) const;
};

// The file's image; ok false with the failure for anything else (a chunk cut short, a bad
// CRC, an unknown filter, an unsupported kind of image).
test_png_t test_png_decode(const std::vector<uint8_t>& file);
// The same for a native file; "cannot read <path>" when it cannot be read.
test_png_t test_png_load(const std::string& path);
// The PNG file of an 8-bit image of 1 (grey), 3 (RGB) or 4 (RGBA) channels, rows from the
// top; empty for other channel counts or a pixel count that does not match.
std::vector<uint8_t> test_png_encode(uint32_t width, uint32_t height, unsigned channels,
                                     const std::vector<uint8_t>& pixels);

}  // namespace zelvo
