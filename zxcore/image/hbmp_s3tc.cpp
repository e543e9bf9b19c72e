/*
 * Unpacks S3TC blocks into RGBA pixels and works out how many bytes such blocks take.
 * hbmp_decompress_s3tc first settles every reason to refuse, then walks the levels from the
 * largest down, handing one block at a time to decode_block, which expands the alpha and colour
 * parts and writes the pixels inside the level. The size functions serve both the length check and
 * the walk, so the two must agree on how levels shrink and how blocks round up. A refusal with an
 * RGBA destination paints the image magenta instead of leaving old bytes in it.
 */
#include "zxcore/image/hbmp_s3tc.h"

#include <cstring>

#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// n & (n - 1) clears the lowest set bit, so it is zero only for a single-bit number; zero itself
// needs the separate test.
bool is_power_of_two(unsigned n) { return n != 0 && (n & (n - 1)) == 0; }

unsigned read_u16(const uint8_t* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }

struct colour_t {
    unsigned r, g, b;
};

colour_t widen_565(unsigned v)
{
    unsigned r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
    // The top bits are repeated below so that the range reaches both ends: 31 gives 248 | 7 = 255,
    // and 16 gives 128 | 4 = 132.
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

// The four colours of a colour part: the endpoints and the two colours a third and two
// thirds of the way between them, whatever the order of the endpoints.
void decode_palette(const uint8_t* part, colour_t palette[4])
{
    colour_t c0 = widen_565(read_u16(part)), c1 = widen_565(read_u16(part + 2));
    palette[0] = c0;
    palette[1] = c1;
    // Division truncates: endpoints 255 and 0 give 170 here and 85 in the next entry.
    palette[2] = {(2 * c0.r + c1.r) / 3, (2 * c0.g + c1.g) / 3, (2 * c0.b + c1.b) / 3};
    palette[3] = {(c0.r + 2 * c1.r) / 3, (c0.g + 2 * c1.g) / 3, (c0.b + 2 * c1.b) / 3};
}

void decode_explicit_alpha(const uint8_t* part, unsigned alpha[16])
{
    for (unsigned i = 0; i < 16; ++i) {
        // The low half of each byte is the earlier pixel. Repeating the four bits stretches 0..15
        // to 0..255, so 8 becomes 136.
        unsigned v = (part[i / 2] >> (4 * (i & 1))) & 0xF;
        alpha[i] = (v << 4) | v;
    }
}

// The endpoints and six values between them, whatever the order of the endpoints.
void decode_interpolated_alpha(const uint8_t* part, unsigned alpha[16])
{
    unsigned a0 = part[0], a1 = part[1];
    unsigned values[8] = {a0, a1};
    // Fills entries 2 to 7, moving from a0 towards a1: with 255 and 0, i = 1 gives 1530 / 7 = 218
    // and i = 6 gives 36.
    for (unsigned i = 1; i <= 6; ++i) values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    uint64_t bits = 0;
    // Sixteen 3-bit indices fill 48 bits. Gathering them byte by byte reads just the six bytes of
    // the part and does not depend on the host's byte order.
    for (unsigned i = 0; i < 6; ++i) bits |= uint64_t(part[2 + i]) << (8 * i);
    for (unsigned i = 0; i < 16; ++i) alpha[i] = values[(bits >> (3 * i)) & 7];
}

// Decodes one block into the pixels of a level that it covers.
void decode_block(const uint8_t* block, hbmp_type_t type, uint8_t* level, unsigned width,
                  unsigned height, unsigned block_x, unsigned block_y)
{
    unsigned alpha[16];
    const uint8_t* colour_part = block;
    // A DXT1 block is the colour part alone; the other types put 8 bytes of alpha before it.
    if (type == HBMP_DXT1) {
        for (unsigned& a : alpha) a = 255;
    } else if (type == HBMP_DXT3) {
        decode_explicit_alpha(block, alpha);
        colour_part = block + 8;
    } else {
        decode_interpolated_alpha(block, alpha);
        colour_part = block + 8;
    }
    colour_t palette[4];
    decode_palette(colour_part, palette);

    for (unsigned row = 0; row < 4; ++row) {
        unsigned y = block_y * 4 + row;
        // Rows only grow, so the first one outside ends the block. A 2 x 2 level takes 4 of the 16
        // pixels.
        if (y >= height) break;
        unsigned indices = colour_part[4 + row];
        for (unsigned column = 0; column < 4; ++column) {
            unsigned x = block_x * 4 + column;
            if (x >= width) break;
            const colour_t& c = palette[(indices >> (2 * column)) & 3];
            uint8_t* out = level + (size_t(y) * width + x) * 4;
            out[0] = static_cast<uint8_t>(c.r);
            out[1] = static_cast<uint8_t>(c.g);
            out[2] = static_cast<uint8_t>(c.b);
            out[3] = static_cast<uint8_t>(alpha[row * 4 + column]);
        }
    }
}

void fill_magenta(uint8_t* out, size_t pixels)
{
    static const uint8_t magenta[4] = {255, 0, 255, 255};
    for (size_t i = 0; i < pixels; ++i) std::memcpy(out + 4 * i, magenta, 4);
}

}  // namespace

size_t hbmp_s3tc_level_size(hbmp_type_t type, unsigned width, unsigned height)
{
    // The 0 for other types doubles as the test for S3TC data in hbmp_decompress_s3tc.
    size_t block_bytes = type == HBMP_DXT1 ? 8 : (type == HBMP_DXT3 || type == HBMP_DXT5) ? 16 : 0;
    return size_t((width + 3) / 4) * ((height + 3) / 4) * block_bytes;
}

size_t hbmp_s3tc_chain_size(hbmp_type_t type, unsigned width, unsigned height, unsigned levels)
{
    size_t total = 0;
    for (unsigned level = 0; level < levels; ++level) {
        // A level smaller than a block still takes a whole one: 8 x 8 DXT1 with 4 levels needs 32
        // + 8 + 8 + 8 = 56 bytes.
        total += hbmp_s3tc_level_size(type, width, height);
        if (width > 1) width /= 2;
        if (height > 1) height /= 2;
    }
    return total;
}

void hbmp_decompress_s3tc(void* destination, const void* source, hbmp_type_t destination_type,
                          hbmp_type_t source_type, unsigned width, unsigned height,
                          unsigned destination_levels, unsigned source_levels, size_t source_size)
{
    // Must come before the magenta fill, which writes 4 bytes per pixel and could overrun a
    // destination with smaller pixels.
    if (destination_type != HBMP_RGBA) {
        error("hbmp_decompress_s3tc() into non-RGBA is not implemented.");
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t pixels = hbmp_pixel_count(width, height, destination_levels);
    const char* refusal = nullptr;
    if (destination_levels != source_levels) {
        refusal = "hbmp_decompress_s3tc() can not change the number of mipmaps.";
    } else if (!is_power_of_two(width) || !is_power_of_two(height)) {
        refusal = "hbmp_decompress_s3tc() can operate only textures that are power of two.";
    } else if (!hbmp_s3tc_level_size(source_type, 1, 1) || !source) {
        refusal = "[image] hbmp_decompress_s3tc: the source is not S3TC data";
    }
    if (refusal) {
        error("%s", refusal);
        if (out) fill_magenta(out, pixels);
        return;
    }
    // A texture read from a file may be cut short: no block is read past the source.
    const size_t needed = hbmp_s3tc_chain_size(source_type, width, height, source_levels);
    if (source_size < needed) {
        error("[image] hbmp_decompress_s3tc: the source holds %zu bytes, its %u levels of %u x %u need %zu",
              source_size, source_levels, width, height, needed);
        if (out) fill_magenta(out, pixels);
        return;
    }
    // A null destination is accepted, but only after the checks, so their errors are still logged.
    if (!out) return;

    const uint8_t* in = static_cast<const uint8_t*>(source);
    // A 1 x 1 level is exactly one block, so its size is the step through the source.
    size_t block_bytes = hbmp_s3tc_level_size(source_type, 1, 1);
    for (unsigned level = 0; level < source_levels; ++level) {
        unsigned blocks_x = (width + 3) / 4, blocks_y = (height + 3) / 4;
        for (unsigned by = 0; by < blocks_y; ++by) {
            for (unsigned bx = 0; bx < blocks_x; ++bx) {
                decode_block(in, source_type, out, width, height, bx, by);
                in += block_bytes;
            }
        }
        // Has to use the sides of the level just decoded, so it stands before the halving.
        out += size_t(width) * height * 4;
        if (width > 1) width /= 2;
        if (height > 1) height /= 2;
    }
}

}  // namespace zelvo
