// libFuzzer target of the TGA reader and the image writers.
//
// Each input is read as a TGA file image: its type and sides, then its pixels, decoded
// into a buffer of exactly the size the header announces. A decoded image is converted to
// RGB or RGBA and written back: as a TGA file (tga_write), as a TGA in memory
// (tga_compress) and as a PNG. Checked on every input:
//   - the reader neither crashes, reads outside the input nor writes outside its buffer
//     (the sanitizers);
//   - a header without a pixel format never decodes;
//   - both written TGAs read back to the decoded pixels (the one in memory with its rows
//     turned over), and the PNG writer accepts every image with pixels.
// Images beyond MAX_PIXEL_BYTES are skipped, so that a header alone cannot ask for
// gigabytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "zxcore/image/hbmp_pixels.h"
#include "zxcore/image/pixel_rows.h"
#include "zxcore/image/png_writer.h"
#include "zxcore/image/tga_image.h"
#include "zxcore/log/message.h"
#include "zxcore/system/dispatch.h"
#include "zxcore/testing/memory_file.h"

namespace zelvo {
namespace {

silent_log_t* silence = nullptr;

constexpr size_t MAX_PIXEL_BYTES = size_t(1) << 24;

void fail(const char* what)
{
    std::fprintf(stderr, "tga_fuzz: %s\n", what);
    std::abort();
}

// The pixels of a TGA held in bytes, decoded into a buffer of exactly their size.
bool decode(const uint8_t* bytes, size_t size, std::vector<uint8_t>* pixels)
{
    const size_t count = size_t(tga_x_size(bytes, size)) * tga_y_size(bytes, size);
    pixels->assign(count * hbmp_pixel_size(tga_type(bytes, size)), 0);
    // An empty image still gets a pointer of its own, which nothing may touch.
    uint8_t* destination = new uint8_t[pixels->size()];
    const bool decoded = tga_decompress(destination, bytes, size);
    if (decoded && !pixels->empty()) std::memcpy(pixels->data(), destination, pixels->size());
    delete[] destination;
    return decoded;
}

// Writes the decoded image (BGR or BGRA rows as stored) back in each form and reads the
// TGAs again.
void write_back(const std::vector<uint8_t>& decoded, unsigned width, unsigned height, hbmp_type_t type)
{
    const unsigned pixel_size = hbmp_pixel_size(type);
    const size_t count = size_t(width) * height;
    std::vector<uint8_t> colours(decoded.size() + 1);
    hbmp_type_t colour_type;
    if (pixel_size == 3) {
        colour_type = HBMP_RGB;
        hbmp_convert(colours.data(), decoded.data(), HBMP_RGB, HBMP_BGR, width, height, 1, 1, decoded.size());
    } else {
        colour_type = HBMP_RGBA;
        rgba_bgra(colours.data(), decoded.data(), static_cast<unsigned>(count));
    }

    memory_file_t file;
    if (!tga_write(file, colours.data(), width, height, colour_type)) fail("tga_write refused a decoded image");
    std::vector<uint8_t> again;
    if (!decode(file.bytes.data(), file.bytes.size(), &again) || again != decoded)
        fail("the written TGA does not read back");

    std::vector<uint8_t> compressed(tga_header_size + decoded.size());
    if (!tga_compress(compressed.data(), colours.data(), width, height, colour_type))
        fail("tga_compress refused a decoded image");
    if (!decode(compressed.data(), compressed.size(), &again)) fail("the compressed TGA does not read back");
    if (!again.empty()) hbmp_flip(type, width, height, again.data());
    if (again != decoded) fail("the compressed TGA holds other pixels");

    if (!count) return;
    hbmp_t image;
    image.width = static_cast<uint16_t>(width);
    image.height = static_cast<uint16_t>(height);
    image.mip_count = 1;
    image.type = colour_type;
    image.data = colours.data();
    memory_file_t png;
    if (!png_simple_save(&png, &image)) fail("png_simple_save refused an image with pixels");
}

}  // namespace
}  // namespace zelvo

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace zelvo;
    silence = fuzz_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvo;
    const hbmp_type_t type = tga_type(data, size);
    const unsigned width = tga_x_size(data, size), height = tga_y_size(data, size);
    if (size_t(width) * height * hbmp_pixel_size(type) > MAX_PIXEL_BYTES) return 0;
    std::vector<uint8_t> decoded;
    const bool is_decoded = decode(data, size, &decoded);
    if (!is_decoded) return 0;
    if (type != HBMP_BGR && type != HBMP_BGRA) fail("an image without a pixel format decoded");
    write_back(decoded, width, height, type);
    return 0;
}
