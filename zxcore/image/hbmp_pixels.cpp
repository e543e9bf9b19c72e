/*
 * Flips, shrinks, resizes and converts images in buffers that the caller supplies and has to make
 * large enough. The converter passes block-compressed formats on to the S3TC functions, and
 * otherwise skips the largest source levels and picks a copy loop by source type. The surface fill
 * describes a byte format by channel masks and hands it to the masked copy, which moves each pixel
 * through a 32-bit word. Unsupported format pairs in the uncompressed paths leave the destination
 * unwritten.
 */
#include "zxcore/image/hbmp_pixels.h"

#include <cstring>

#include "zxcore/image/hbmp_s3tc.h"
#include "zxcore/log/message.h"
#include "zxcore/system/dispatch.h"

namespace zelvo {

namespace {

// Relies on the four byte-ordered colour formats having consecutive values in hbmp_type_t, 1 to 4;
// a format inserted between them would be accepted too.
bool is_byte_rgb_type(hbmp_type_t type) { return type >= HBMP_RGB && type <= HBMP_BGRA; }

bool is_s3tc_type(hbmp_type_t type) { return type >= HBMP_DXT1 && type <= HBMP_DXT5; }

void swap_rows(uint8_t* a, uint8_t* b, size_t size)
{
    // Rows are exchanged in pieces through a fixed stack buffer, so a row of any length needs no
    // allocation: 300 bytes go as 256 and then 44.
    uint8_t scratch[256];
    while (size) {
        size_t n = size < sizeof(scratch) ? size : sizeof(scratch);
        std::memcpy(scratch, a, n);
        std::memcpy(a, b, n);
        std::memcpy(b, scratch, n);
        a += n;
        b += n;
        size -= n;
    }
}

// One level of the chain from the level above it.
void build_mip_level(uint8_t* out, const uint8_t* in, unsigned in_width, unsigned in_height,
                     unsigned pixel_size)
{
    // Halving drops the remainder, so a row of 5 pixels gives 2, made from columns 0 to 3, and the
    // last column has no influence. A side of 1 stays 1.
    unsigned out_width = in_width > 1 ? in_width / 2 : 1;
    unsigned out_height = in_height > 1 ? in_height / 2 : 1;
    size_t in_pitch = size_t(in_width) * pixel_size;
    for (unsigned y = 0; y < out_height; ++y) {
        unsigned y0 = 2 * y < in_height ? 2 * y : in_height - 1;
        // The second row is clamped to the last one. When the input is a single row, both row
        // pointers are the same and that row counts twice; columns are treated likewise below.
        unsigned y1 = 2 * y + 1 < in_height ? 2 * y + 1 : in_height - 1;
        const uint8_t* row0 = in + y0 * in_pitch;
        const uint8_t* row1 = in + y1 * in_pitch;
        for (unsigned x = 0; x < out_width; ++x) {
            unsigned x0 = 2 * x < in_width ? 2 * x : in_width - 1;
            unsigned x1 = 2 * x + 1 < in_width ? 2 * x + 1 : in_width - 1;
            for (unsigned c = 0; c < pixel_size; ++c) {
                // Each channel is averaged on its own over a 2 x 2 block, and the shift by 2
                // rounds down: 10, 11, 11 and 11 add up to 43 and give 10.
                unsigned sum = row0[x0 * pixel_size + c] + row0[x1 * pixel_size + c] +
                               row1[x0 * pixel_size + c] + row1[x1 * pixel_size + c];
                *out++ = static_cast<uint8_t>(sum >> 2);
            }
        }
    }
}

uint32_t read_pixel(const uint8_t* p, unsigned bytes)
{
    uint32_t value = 0;
    // Assembling the word byte by byte puts the first byte lowest on any host, needs no alignment
    // and never reads past a 3-byte pixel. The bytes 0x12, 0x34 give 0x3412.
    for (unsigned i = 0; i < bytes; ++i) value |= uint32_t(p[i]) << (8 * i);
    return value;
}

void write_pixel(uint8_t* p, uint32_t value, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Moves the bits of one channel from the source mask's place to the destination mask's.
uint32_t move_channel(uint32_t pixel, uint32_t source_mask, uint32_t destination_mask)
{
    // An absent channel contributes nothing. The test has to come first because __builtin_clz is
    // undefined for 0.
    if (!source_mask || !destination_mask) return 0;
    // The channel is aligned to bit 31 and then shifted down to the destination's highest bit, so
    // its most significant bits survive. From mask 0xFF to 0xF800, the value 0xFF becomes 0xFF00
    // and is cut to 0xF800. A wider destination gets zeros in its low bits: 5 bits of 31 become
    // 248 in 8 bits.
    uint32_t top = (pixel & source_mask) << __builtin_clz(source_mask);
    return (top >> __builtin_clz(destination_mask)) & destination_mask;
}

// The bits of an alpha mask within 8 bits of its highest bit: opaque alpha.
uint32_t opaque_alpha(uint32_t mask)
{
    if (!mask) return 0;
    // For the mask 0x8000 the shift is 16, which gives 0xFF00, and the result is the single bit
    // 0x8000.
    uint32_t top_byte = 0xFF000000u >> __builtin_clz(mask);
    return mask & top_byte;
}

bool is_supported_copy(unsigned destination_bytes, unsigned source_bytes)
{
    bool destination_ok = destination_bytes >= 2 && destination_bytes <= 4;
    // A 2-byte source can only be widened, to 3 or 4 bytes; sources of 3 and 4 bytes can go to 2,
    // 3 or 4.
    if (source_bytes == 2) return destination_ok && destination_bytes != 2;
    if (source_bytes == 3 || source_bytes == 4) return destination_ok;
    return false;
}

// Writes the 3 colour bytes of each source pixel (in the order of `order`) into pixels of
// destination_size bytes; a fourth destination byte is left as it was.
void copy_colour_bytes(uint8_t* out, const uint8_t* in, size_t count, unsigned source_size,
                       unsigned destination_size, const unsigned order[3])
{
    for (size_t i = 0; i < count; ++i) {
        // All three bytes are read before the first is written, so reversing the order also works
        // in place when both pixel sizes are equal.
        uint8_t r = in[order[0]], g = in[order[1]], b = in[order[2]];
        out[0] = r;
        out[1] = g;
        out[2] = b;
        in += source_size;
        out += destination_size;
    }
}

// Looks indices up in a palette of entries of palette_entry bytes, writing the first
// destination_size bytes of each entry.
void look_up_palette(uint8_t* out, const uint8_t* palette, unsigned palette_entry,
                     const uint8_t* indices, size_t count, unsigned destination_size)
{
    for (size_t i = 0; i < count; ++i) {
        // destination_size must not exceed palette_entry, or the last entry would be read past the
        // end of the palette. Four-byte entries may be cut to three, which drops the fourth byte.
        std::memcpy(out, palette + size_t(indices[i]) * palette_entry, destination_size);
        out += destination_size;
    }
}

}  // namespace

void hbmp_flip(hbmp_type_t type, unsigned width, unsigned height, void* data)
{
    // The height test also keeps height - 1 below from wrapping around for an empty image.
    if (!is_byte_rgb_type(type) || height < 2 || !data) return;
    size_t pitch = size_t(width) * hbmp_pixel_size(type);
    uint8_t* rows = static_cast<uint8_t*>(data);
    // The two rows move towards each other and stop when they meet, so with 5 rows 0 and 4 are
    // swapped, then 1 and 3, and row 2 stays.
    for (unsigned top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        swap_rows(rows + top * pitch, rows + bottom * pitch, pitch);
    }
}

void hbmp_build_mips(void* data, hbmp_type_t type, unsigned width, unsigned height)
{
    if (!is_byte_rgb_type(type) || !data || !width || !height) return;
    unsigned pixel_size = hbmp_pixel_size(type);
    // The buffer must hold the whole chain of this many levels, not just the first. The count can
    // exceed the halvings needed: a side of 5 has 4 levels, 5, 2, 1 and 1.
    unsigned levels = hbmp_mip_count(width, height);
    uint8_t* level = static_cast<uint8_t*>(data);
    for (unsigned i = 1; i < levels; ++i) {
        // The next level starts right behind the current one, so its size must be taken before
        // width and height are halved below.
        uint8_t* next = level + size_t(width) * height * pixel_size;
        build_mip_level(next, level, width, height, pixel_size);
        level = next;
        if (width > 1) width /= 2;
        if (height > 1) height /= 2;
    }
}

void hbmp_resample(hbmp_t* destination, const hbmp_t* source)
{
    if (!destination || !source) return;
    if (!is_byte_rgb_type(destination->type)) return;
    unsigned pixel_size = hbmp_pixel_size(destination->type);
    if (hbmp_pixel_size(source->type) != pixel_size) return;
    if (!destination->width || !destination->height || !source->width || !source->height) return;
    if (!destination->data || !source->data) return;

    // The steps are 16.16 fixed point, rounded down, so the last position stays below the source
    // side. Enlarging 4 pixels to 8 gives a step of 0x8000, and x = 7 reads pixel 3. The nearest
    // lower pixel is copied; nothing is blended.
    uint32_t step_x = (uint32_t(source->width) << 16) / destination->width;
    uint32_t step_y = (uint32_t(source->height) << 16) / destination->height;
    size_t source_pitch = size_t(source->width) * pixel_size;
    const uint8_t* in = static_cast<const uint8_t*>(source->data);
    uint8_t* out = static_cast<uint8_t*>(destination->data);
    for (unsigned y = 0; y < destination->height; ++y) {
        const uint8_t* row = in + size_t((uint64_t(y) * step_y) >> 16) * source_pitch;
        for (unsigned x = 0; x < destination->width; ++x) {
            size_t sx = size_t((uint64_t(x) * step_x) >> 16);
            std::memcpy(out, row + sx * pixel_size, pixel_size);
            out += pixel_size;
        }
    }
}

void hbmp_convert(void* destination, const void* source, hbmp_type_t destination_type,
                  hbmp_type_t source_type, unsigned width, unsigned height,
                  unsigned destination_levels, unsigned source_levels, size_t source_size)
{
    if (is_s3tc_type(destination_type)) {
        hbmp_compress_s3tc(destination, source, destination_type, source_type, width, height,
                           destination_levels, source_levels);
        return;
    }
    if (is_s3tc_type(source_type)) {
        hbmp_decompress_s3tc(destination, source, destination_type, source_type, width, height,
                             destination_levels, source_levels, source_size);
        return;
    }
    if (!destination || !source) return;
    if (destination_levels > source_levels) {
        v_abort_fail("[image] more destination than source levels", __FILE__, __LINE__, __func__);
        return;
    }
    // width and height are those of the largest source level. The size covers all source levels
    // and the palette, even when some levels are skipped below.
    const size_t needed = hbmp_mem_size(width, height, source_levels, source_type);
    if (source_size < needed) {
        error("[image] hbmp_convert: the source holds %zu bytes, its %u levels of %u x %u need %zu", source_size,
              source_levels, width, height, needed);
        return;
    }

    // The skipped levels come first in the source, behind its palette.
    unsigned skipped = source_levels - destination_levels;
    // The destination receives the smallest levels. For 256 x 256 with 9 source and 7 destination
    // levels, 2 levels or 81920 pixels are skipped, and copying starts at 64 x 64 with 5461
    // pixels.
    size_t skipped_pixels = hbmp_pixel_count(width, height, skipped);
    unsigned first_width = width, first_height = height;
    for (unsigned i = 0; i < skipped; ++i) {
        if (first_width > 1) first_width /= 2;
        if (first_height > 1) first_height /= 2;
    }
    size_t n = hbmp_pixel_count(first_width, first_height, destination_levels);

    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    unsigned source_pixel_size = hbmp_pixel_size(source_type);
    unsigned destination_size = hbmp_pixel_size(destination_type);
    // This address suits only formats without a palette; the two palette cases compute their own
    // start of the indices behind the 768 or 1024 palette bytes.
    const uint8_t* pixels = in + skipped_pixels * source_pixel_size;
    static const unsigned rgb_order[3] = {0, 1, 2};
    static const unsigned bgr_order[3] = {2, 1, 0};

    switch (source_type) {
    case HBMP_RGB:
        if (destination_type == HBMP_RGB) std::memcpy(out, pixels, n * 3);
        // The fourth byte of each destination pixel is not written here, so the caller has to set
        // alpha if it matters.
        if (destination_type == HBMP_RGBA) copy_colour_bytes(out, pixels, n, 3, 4, rgb_order);
        break;
    case HBMP_RGBA:
        if (destination_type == HBMP_RGBA) std::memcpy(out, pixels, n * 4);
        break;
    case HBMP_BGR:
        if (destination_type == HBMP_RGB || destination_type == HBMP_RGBA) {
            copy_colour_bytes(out, pixels, n, 3, destination_size, bgr_order);
        }
        break;
    case HBMP_PAL_RGB: {
        const uint8_t* indices = in + 768 + skipped_pixels;
        if (destination_type == HBMP_RGB) look_up_palette(out, in, 3, indices, n, 3);
        if (destination_type == HBMP_PAL_RGB) {
            // The palette is copied in full whatever the number of levels, and the indices then
            // follow it directly, without those of the skipped levels.
            std::memcpy(out, in, 768);
            std::memcpy(out + 768, indices, n);
        }
        break;
    }
    case HBMP_PAL_RGBA: {
        const uint8_t* indices = in + 1024 + skipped_pixels;
        if (destination_type == HBMP_RGB || destination_type == HBMP_RGBA) {
            look_up_palette(out, in, 4, indices, n, destination_size);
        }
        if (destination_type == HBMP_PAL_RGBA) {
            std::memcpy(out, in, 1024);
            std::memcpy(out + 1024, indices, n);
        }
        break;
    }
    case HBMP_ARGB8888:
    case HBMP_XRGB8888:
    case HBMP_ARGB4444:
    case HBMP_XRGB1555:
        if (destination_type == source_type) std::memcpy(out, pixels, n * source_pixel_size);
        break;
    default:
        break;
    }
}

void hbmp_copy(void* destination, const void* source, unsigned width, unsigned height,
               int32_t destination_pitch, int32_t source_pitch,
               uint32_t destination_c0, uint32_t destination_c1,
               uint32_t destination_c2, uint32_t destination_c3,
               uint32_t source_c0, uint32_t source_c1, uint32_t source_c2, uint32_t source_c3,
               unsigned destination_bytes, unsigned source_bytes)
{
    if (!destination || !source || !is_supported_copy(destination_bytes, source_bytes)) return;
    const uint32_t destination_masks[4] = {destination_c0, destination_c1, destination_c2,
                                           destination_c3};
    const uint32_t source_masks[4] = {source_c0, source_c1, source_c2, source_c3};
    // A 3-byte source has no alpha; 2- and 4-byte destinations get it opaque.
    bool fill_alpha = source_bytes == 3 && destination_bytes != 3;
    uint32_t alpha = opaque_alpha(destination_c3);
    // With opaque alpha already in the result, the fourth channel is left out of the loop.
    unsigned channels = fill_alpha ? 3 : 4;

    uint8_t* out_row = static_cast<uint8_t*>(destination);
    const uint8_t* in_row = static_cast<const uint8_t*>(source);
    for (unsigned y = 0; y < height; ++y) {
        uint8_t* out = out_row;
        const uint8_t* in = in_row;
        for (unsigned x = 0; x < width; ++x) {
            uint32_t pixel = read_pixel(in, source_bytes);
            uint32_t result = fill_alpha ? alpha : 0;
            for (unsigned k = 0; k < channels; ++k) {
                // Channels are matched by position, so both sets of masks must list them in the
                // same order. Red 255, green 128, blue 0 into the masks 0xF800, 0x7E0, 0x1F gives
                // 0xF800 | 0x400, or 0xFC00.
                result |= move_channel(pixel, source_masks[k], destination_masks[k]);
            }
            write_pixel(out, result, destination_bytes);
            in += source_bytes;
            out += destination_bytes;
        }
        // Rows advance by the pitch rather than by the pixels written, so padding is left alone.
        // The pitch is signed, and a negative one walks the rows upwards in memory.
        out_row += destination_pitch;
        in_row += source_pitch;
    }
}

void hbmp_fill(void* surface, const void* image, hbmp_type_t type, unsigned width,
               unsigned height, int32_t surface_pitch, uint32_t c0, uint32_t c1, uint32_t c2,
               uint32_t c3, unsigned surface_bits, size_t data_size)
{
    if (!surface || !image) return;
    struct source_masks_t {
        uint32_t c0, c1, c2, c3;
    };
    source_masks_t masks;
    switch (type) {
    case HBMP_RGB:
        // The masks apply to a word whose lowest byte is the first in memory, so red is 0xFF here
        // and 0xFF0000 in the BGR formats. c0 to c3 therefore have to describe red, green, blue
        // and alpha of the surface.
        masks = {0xFF, 0xFF00, 0xFF0000, 0};
        break;
    case HBMP_RGBA:
        masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000u};
        break;
    case HBMP_BGR:
        masks = {0xFF0000, 0xFF00, 0xFF, 0};
        break;
    case HBMP_BGRA:
        masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
        break;
    case HBMP_DXT1:
    case HBMP_DXT3:
    case HBMP_DXT5:
        // Compressed blocks are copied unchanged. Only this path uses data_size, and it ignores
        // the sides, the pitch and the masks.
        mm_memcpy(surface, image, data_size);
        return;
    default:
        return;
    }
    unsigned pixel_size = hbmp_pixel_size(type);
    // The image rows are taken as tightly packed, while the surface has its own pitch. A 16-bit
    // surface is passed on as 2 bytes per pixel.
    hbmp_copy(surface, image, width, height, surface_pitch, int32_t(width * pixel_size), c0, c1,
              c2, c3, masks.c0, masks.c1, masks.c2, masks.c3, surface_bits / 8, pixel_size);
}

void hbmp_compress_s3tc(void*, const void*, hbmp_type_t, hbmp_type_t, unsigned, unsigned,
                        unsigned, unsigned)
{
    error("hbmp_compress_s3tc() is not implemented.");
}

}  // namespace zelvo
