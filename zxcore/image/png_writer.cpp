#include "zxcore/image/png_writer.h"

#include "zxcore/log/message.h"
#include "zxcore/runtime/adler32.h"
#include "zxcore/runtime/crc.h"

namespace zelvo {

namespace {

// The greatest number of image bytes that one chunk's whole rows take.
constexpr size_t chunk_row_budget = 16379;
// The greatest length of one deflate stored block.
constexpr size_t stored_block_limit = 65535;

void put_u32_be(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

// Writes one chunk piece by piece: its length and type, data, and the CRC-32 of type and
// data. Every call answers false once a write has failed.
class chunk_writer_t {
public:
    explicit chunk_writer_t(file_t* file) : file(file) {}

    bool begin(const char* type, uint32_t length)
    {
        uint8_t head[8];
        put_u32_be(head, length);
        for (unsigned i = 0; i < 4; ++i) head[4 + i] = static_cast<uint8_t>(type[i]);
        crc = crc32_t();
        crc.compute(head + 4, 4);
        return put_raw(head, 8);
    }

    bool add(const void* data, size_t size)
    {
        if (!size) return ok;
        crc.compute(data, size);
        return put_raw(data, size);
    }

    bool end()
    {
        uint8_t tail[4];
        put_u32_be(tail, crc.value);
        return put_raw(tail, 4);
    }

    bool whole(const char* type, const void* data, uint32_t length)
    {
        return begin(type, length) && add(data, length) && end();
    }

private:
    bool put_raw(const void* data, size_t size)
    {
        ok = ok && file->write(data, static_cast<uint32_t>(size));
        return ok;
    }

    file_t* file;
    crc32_t crc;
    bool ok = true;
};

// The uncompressed zlib data of the image: per row a filter byte 0 and the row's bytes.
// Writes any range of it into a chunk and keeps its Adler-32.
class image_stream_t {
public:
    image_stream_t(const uint8_t* pixels, size_t row_bytes)
        : pixels(pixels), row_bytes(row_bytes) {}

    // Writes stream bytes [offset, offset + size).
    bool put(chunk_writer_t& chunk, size_t offset, size_t size)
    {
        static const uint8_t filter_none = 0;
        size_t stride = row_bytes + 1;
        while (size) {
            size_t row = offset / stride;
            size_t within = offset % stride;
            const uint8_t* piece;
            size_t n;
            if (within == 0) {
                piece = &filter_none;
                n = 1;
            } else {
                piece = pixels + row * row_bytes + (within - 1);
                n = stride - within;
                if (n > size) n = size;
            }
            adler.compute(piece, n);
            if (!chunk.add(piece, n)) return false;
            offset += n;
            size -= n;
        }
        return true;
    }

    adler32_t adler;

private:
    const uint8_t* pixels;
    size_t row_bytes;
};

bool colour_type_of(hbmp_type_t type, uint8_t* colour_type, unsigned* pixel_size)
{
    switch (type) {
    case HBMP_RGB:
        *colour_type = 2;
        *pixel_size = 3;
        return true;
    case HBMP_RGBA:
        *colour_type = 6;
        *pixel_size = 4;
        return true;
    case HBMP_GREY:
        *colour_type = 0;
        *pixel_size = 1;
        return true;
    default:
        return false;
    }
}

bool write_header(chunk_writer_t& chunk, const hbmp_t* image, uint8_t colour_type)
{
    uint8_t ihdr[13];
    put_u32_be(ihdr, image->width);
    put_u32_be(ihdr + 4, image->height);
    ihdr[8] = 8;  // bits per channel
    ihdr[9] = colour_type;
    ihdr[10] = 0;  // deflate
    ihdr[11] = 0;  // adaptive filtering, every row with filter 0
    ihdr[12] = 0;  // no interlace
    return chunk.whole("IHDR", ihdr, sizeof(ihdr));
}

// One IDAT chunk per run of whole rows; each chunk holds as many stored blocks as its
// bytes need (one, unless a single row is longer than a block).
bool write_image_chunks(chunk_writer_t& chunk, image_stream_t& stream, unsigned height,
                        size_t row_bytes)
{
    size_t rows_per_chunk = chunk_row_budget / row_bytes;
    if (rows_per_chunk == 0) rows_per_chunk = 1;
    size_t stride = row_bytes + 1;
    for (size_t first = 0; first < height; first += rows_per_chunk) {
        size_t rows = height - first < rows_per_chunk ? height - first : rows_per_chunk;
        bool last_chunk = first + rows == height;
        size_t total = rows * stride;
        size_t blocks = (total + stored_block_limit - 1) / stored_block_limit;
        if (!chunk.begin("IDAT", static_cast<uint32_t>(total + 5 * blocks))) return false;
        size_t offset = first * stride;
        for (size_t block = 0; block < blocks; ++block) {
            size_t length = total < stored_block_limit ? total : stored_block_limit;
            uint8_t head[5];
            head[0] = (last_chunk && block + 1 == blocks) ? 1 : 0;
            head[1] = static_cast<uint8_t>(length);
            head[2] = static_cast<uint8_t>(length >> 8);
            head[3] = static_cast<uint8_t>(~length);
            head[4] = static_cast<uint8_t>(~length >> 8);
            if (!chunk.add(head, 5) || !stream.put(chunk, offset, length)) return false;
            offset += length;
            total -= length;
        }
        if (!chunk.end()) return false;
    }
    return true;
}

}  // namespace

bool png_simple_save(file_t* file, const hbmp_t* image)
{
    if (!file || !image) {
        v_abort_fail("[image] png_simple_save needs a file and an image", __FILE__, __LINE__,
                     __func__);
        return false;
    }
    if (!image->width || !image->height) {
        // PNG has no image without pixels: no decoder takes such a header.
        error("[image] png_simple_save of an image of %u x %u pixels: a PNG needs both sides", image->width,
              image->height);
        return false;
    }
    static const uint8_t signature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
    if (!file->write(signature, sizeof(signature))) return false;

    uint8_t colour_type;
    unsigned pixel_size;
    if (!colour_type_of(image->type, &colour_type, &pixel_size)) return false;
    size_t row_bytes = size_t(image->width) * pixel_size;
    if (!image->data) {
        v_abort_fail("[image] png_simple_save of an image without pixels", __FILE__, __LINE__,
                     __func__);
        return false;
    }

    chunk_writer_t chunk(file);
    if (!write_header(chunk, image, colour_type)) return false;
    static const uint8_t zlib_header[2] = {0x78, 0x01};
    if (!chunk.whole("IDAT", zlib_header, 2)) return false;

    image_stream_t stream(static_cast<const uint8_t*>(image->data), row_bytes);
    if (!write_image_chunks(chunk, stream, image->height, row_bytes)) return false;

    uint8_t adler[4];
    put_u32_be(adler, stream.adler.get_checksum());
    if (!chunk.whole("IDAT", adler, 4) || !chunk.whole("IEND", nullptr, 0)) return false;
    // Buffered bytes may still fail to reach the file: the file's write error tells.
    file->flush();
    return file->get_write_error() == FS_ERROR_NONE;
}

}  // namespace zelvo
