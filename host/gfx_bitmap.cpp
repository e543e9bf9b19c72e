/*
 * Turns a TGA file into one hbmp_t block owned by a memory manager item. load_memory reads the
 * whole file, checks the announced sizes against the bytes present, decodes into a temporary
 * buffer and only then asks the item's server for memory, so a refused file leaves no block
 * behind. The block holds a pointer into itself, which post_move has to set again when the block
 * changes address. Users reach the finished image through bitmap_of.
 */
#include "host/gfx_bitmap.h"

#include <cstring>
#include <new>
#include <vector>

#include "zxcore/files/file.h"
#include "zxcore/files/fs.h"
#include "zxcore/image/hbmp.h"
#include "zxcore/image/tga_image.h"
#include "zxcore/log/message.h"
#include "zxshared/resource/c_item.h"
#include "zxshared/resource/resource_loader.h"

namespace zelvo {

ZX_UNIT_DEFINE(bitmap_u);

namespace {

// Keeps both sides within the 16-bit width and height of hbmp_t, and an image of 4 bytes a pixel
// within 1 GiB.
constexpr unsigned SIDE_MAX = 16384;         // pixels of a side
constexpr uint8_t TGA_TOP_ORIGIN = 0x20;     // descriptor bit: rows stored from the top
constexpr unsigned RLE_PACKET_PIXELS = 128;  // pixels one run-length packet can cover

// Whether the file of size bytes can hold the pixels its header announces: every stored
// pixel takes its bytes, every run at least one byte and one pixel for 128 pixels.
bool is_size_plausible(const uint8_t* image, size_t size, unsigned width, unsigned height, unsigned pixel_size)
{
    const size_t pixels = size_t(width) * height;
    // load_memory tests size against the header before it calls this, so the subtraction cannot
    // wrap.
    const size_t body = size - tga_header_size;
    const uint8_t kind = image[2];
    // Two bytes are counted for a packet, so a body of 10 bytes may announce at most 5 * 128 = 640
    // pixels.
    if (kind == 9 || kind == 10) return pixels <= body / 2 * RLE_PACKET_PIXELS;
    // A pixel stored in 8 bits takes one byte whatever it decodes to: a 4 x 4 image then needs 16
    // bytes, not the 48 of its 3-byte decoded form.
    const unsigned stored = image[16] == 8 ? 1 : pixel_size;
    return pixels * stored <= body;
}

}  // namespace

bool bitmap_u::load_memory()
{
    if (!item) return false;
    const char* name = item->get_name();
    file_t* file = fs_open(string(name), FS_TYPE_TREE);
    if (!file) {
        error("[gfx] can't open bitmap file: %s", name);
        return false;
    }
    const uint32_t size = file->size();
    std::vector<uint8_t> bytes(size);
    // An empty file skips the read and is turned away below by the header size test.
    const bool is_read = size == 0 || file->read(bytes.data(), size);
    delete file;
    if (!is_read) {
        error("[gfx] can't read bitmap file: %s", name);
        return false;
    }
    const hbmp_type_t type = tga_type(bytes.data(), size);
    const unsigned width = tga_x_size(bytes.data(), size);
    const unsigned height = tga_y_size(bytes.data(), size);
    const unsigned pixel_size = hbmp_pixel_size(type);
    // The order matters: is_size_plausible reads header bytes and multiplies the sides, so the
    // length and side tests must have passed first.
    if (size < tga_header_size || type == HBMP_NONE || pixel_size == 0 || width == 0 || height == 0 ||
        width > SIDE_MAX || height > SIDE_MAX || !is_size_plausible(bytes.data(), size, width, height, pixel_size)) {
        error("[gfx] bitmap file %s: not a TGA image of a size its %u bytes can hold", name, size);
        return false;
    }
    const size_t row = size_t(width) * pixel_size;
    const size_t pixel_bytes = row * height;
    std::vector<uint8_t> pixels(pixel_bytes);
    if (!tga_decompress(pixels.data(), bytes.data(), size)) {
        error("[gfx] bitmap file %s: its pixels cannot be decoded", name);
        return false;
    }
    uint8_t* data = static_cast<uint8_t*>(item->server->allocate_item_data(item, sizeof(hbmp_t) + pixel_bytes));
    if (!data) {
        error("[gfx] bitmap file %s: no memory for %zu bytes", name, sizeof(hbmp_t) + pixel_bytes);
        return false;
    }
    hbmp_t* header = new (data) hbmp_t();
    header->width = uint16_t(width);
    header->height = uint16_t(height);
    header->depth = 1;
    header->mip_count = 1;
    header->type = type;
    header->data = data + sizeof(hbmp_t);
    uint8_t* target = static_cast<uint8_t*>(header->data);
    const bool is_top_first = (bytes[17] & TGA_TOP_ORIGIN) != 0;
    // A file stored from the bottom is flipped here: with 4 rows, target row 0 comes from decoded
    // row 3 and row 3 from row 0.
    for (unsigned y = 0; y < height; ++y) {
        const unsigned from = is_top_first ? y : height - 1 - y;
        std::memcpy(target + y * row, pixels.data() + from * row, row);
    }
    // Comes last, when header and pixels are complete; no failing return reaches it.
    item->lru_enter();
    return true;
}

void bitmap_u::post_move(void*, void* new_address)
{
    if (!new_address) return;
    // The moved bytes still hold the old pixel address, so it is worked out again from the new
    // start of the block.
    hbmp_t* header = static_cast<hbmp_t*>(new_address);
    header->data = static_cast<uint8_t*>(new_address) + sizeof(hbmp_t);
}

const hbmp_t* bitmap_of(const c_item_t* item)
{
    return item && item->is_resident() && item->data ? static_cast<const hbmp_t*>(item->data) : nullptr;
}

resource_loader_t& bitmap_loader()
{
    // Built on the first call and the same object afterwards, so registering and unregistering
    // name one loader.
    static resource_loader_t loader(".tga", &bitmap_u::unit_descriptor);
    return loader;
}

}  // namespace zelvo
