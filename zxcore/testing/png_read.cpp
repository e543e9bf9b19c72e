/*
 * Decodes a PNG held in memory to plain pixel rows, and encodes pixels back to a small PNG.
 * Decoding walks the chunks and checks each CRC, joins the IDAT data, reads the header, inflates
 * the stream and then undoes the filters from the top row down, since a row may need the finished
 * one above it. Any problem leaves through failed, which keeps what was parsed but drops the
 * pixels. Encoding runs the other way, with put_chunk adding length and CRC around each part.
 */
#include "zxcore/testing/png_read.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace zelvo {

namespace {

// Big-endian read. The casts come before the shifts because a byte of 128 or more shifted by 24
// would not fit a signed int.
uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Takes its own copy, so the chunks and header fields read so far stay available to a test that
// examines the failure.
test_png_t failed(test_png_t png, const std::string& why)
{
    png.ok = false;
    png.failure = why;
    png.pixels.clear();
    return png;
}

// Picks whichever of left, above and upper left is nearest to a + b - c, ties going to a, then b.
// For a = 10, b = 30, c = 12 the estimate is 28, the distances are 18, 2 and 16, and the result is
// 30.
uint8_t paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// Undoes the row's filter in place, with the unfiltered row above (null for the first).
bool unfilter(uint8_t filter, uint8_t* row, const uint8_t* above, size_t size, unsigned step)
{
    // Must run from left to right: row[i - step] has to be unfiltered already when it serves as
    // the left neighbour. Step is the bytes per pixel, so each channel is predicted from the same
    // channel.
    for (size_t i = 0; i < size; ++i) {
        const int a = i >= step ? row[i - step] : 0;
        const int b = above ? above[i] : 0;
        const int c = above && i >= step ? above[i - step] : 0;
        switch (filter) {
        case 0: break;
        case 1: row[i] = uint8_t(row[i] + a); break;
        case 2: row[i] = uint8_t(row[i] + b); break;
        // The sum is taken in int, so it does not wrap before halving: 200 and 101 give 150. Only
        // the final addition wraps to a byte.
        case 3: row[i] = uint8_t(row[i] + (a + b) / 2); break;
        case 4: row[i] = uint8_t(row[i] + paeth(a, b, c)); break;
        default: return false;
        }
    }
    return true;
}

void put32(std::vector<uint8_t>* out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(value >> shift));
}

void put_chunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data)
{
    put32(out, uint32_t(data.size()));
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    // The length field counts the data alone, while the CRC covers the four type bytes as well,
    // hence start after the length and the + 4.
    put32(out, uint32_t(crc32(crc32(0, nullptr, 0), out->data() + start, uInt(data.size() + 4))));
}

}  // namespace

const test_png_t::chunk_t* test_png_t::find(const std::string& type) const
{
    for (const chunk_t& chunk : chunks)
        if (chunk.type == type) return &chunk;
    return nullptr;
}

test_png_t test_png_decode(const std::vector<uint8_t>& file)
{
    test_png_t png;
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) return failed(png, "no PNG signature");
    std::vector<uint8_t> stream;
    for (size_t at = 8; at < file.size();) {
        // 12 bytes is the smallest chunk: length, type and CRC of four bytes each, with no data.
        if (file.size() - at < 12) return failed(png, "chunk cut short at " + std::to_string(at));
        const uint32_t length = be32(&file[at]);
        // Subtracting from the remaining size, known to be at least 12 here, avoids an overflow
        // that adding a huge length to the position could cause.
        if (file.size() - at - 12 < length) return failed(png, "chunk cut short at " + std::to_string(at));
        test_png_t::chunk_t chunk;
        chunk.type.assign(file.begin() + at + 4, file.begin() + at + 8);
        chunk.data.assign(file.begin() + at + 8, file.begin() + at + 8 + length);
        const uLong crc = crc32(crc32(0, nullptr, 0), &file[at + 4], length + 4);
        chunk.is_crc_right = crc == be32(&file[at + 8 + length]);
        if (!chunk.is_crc_right) return failed(png, "bad CRC in chunk " + chunk.type);
        // One zlib stream may be split over several IDAT chunks, so their data is joined in file
        // order before inflating.
        if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
        png.chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    const test_png_t::chunk_t* header = png.find("IHDR");
    if (!header || header->data.size() != 13) return failed(png, "no IHDR chunk");
    png.width = be32(&header->data[0]);
    png.height = be32(&header->data[4]);
    png.bit_depth = header->data[8];
    png.colour_type = header->data[9];
    png.channels = png.colour_type == 6 ? 4 : png.colour_type == 2 ? 3 : png.colour_type == 0 ? 1 : 0;
    if (png.bit_depth != 8 || !png.channels || header->data[12] != 0)
        return failed(png, "not an 8-bit grey, RGB or RGBA image without interlace");
    const size_t row = size_t(png.width) * png.channels;
    // Each row is preceded by its filter byte. A 2 by 2 RGB image has rows of 6 bytes, so 14 raw
    // bytes and 12 bytes of pixels.
    std::vector<uint8_t> raw((row + 1) * png.height);
    uLongf raw_size = raw.size();
    // raw_size goes in as the capacity and comes back as the bytes produced; a stream that is too
    // short is caught by the comparison, one that is too long by the return code.
    if (uncompress(raw.data(), &raw_size, stream.data(), stream.size()) != Z_OK || raw_size != raw.size())
        return failed(png, "the zlib stream does not inflate to the image");
    png.pixels.resize(row * png.height);
    for (uint32_t y = 0; y < png.height; ++y) {
        const uint8_t filter = raw[y * (row + 1)];
        uint8_t* out = png.pixels.data() + y * row;
        std::copy_n(&raw[y * (row + 1) + 1], row, out);
        // The row above is taken from the output, where it is already unfiltered, not from raw.
        if (!unfilter(filter, out, y ? out - row : nullptr, row, png.channels))
            return failed(png, "unknown filter " + std::to_string(filter) + " in row " + std::to_string(y));
        png.filters.push_back(filter);
    }
    png.ok = true;
    return png;
}

test_png_t test_png_load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return failed(test_png_t(), "cannot read " + path);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return test_png_decode(bytes);
}

std::vector<uint8_t> test_png_encode(uint32_t width, uint32_t height, unsigned channels,
                                     const std::vector<uint8_t>& pixels)
{
    // 99 only marks an unsupported channel count for the check below; it never reaches a file.
    const unsigned colour_type = channels == 4 ? 6 : channels == 3 ? 2 : channels == 1 ? 0 : 99;
    const size_t row = size_t(width) * channels;
    if (colour_type == 99 || pixels.size() != row * height) return {};
    std::vector<uint8_t> raw;
    raw.reserve((row + 1) * height);
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels.begin() + y * row, pixels.begin() + (y + 1) * row);
    }
    // The worst-case size for the buffer; compress2 then sets it to the real size, to which the
    // buffer is cut.
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK) return {};
    packed.resize(packed_size);
    std::vector<uint8_t> file = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<uint8_t> header;
    put32(&header, width);
    put32(&header, height);
    // Bit depth 8 and the colour type, then compression, filter method and interlace, all zero.
    header.insert(header.end(), {8, uint8_t(colour_type), 0, 0, 0});
    put_chunk(&file, "IHDR", header);
    put_chunk(&file, "IDAT", packed);
    put_chunk(&file, "IEND", {});
    return file;
}

}  // namespace zelvo
