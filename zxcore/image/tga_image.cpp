/*
 * Decodes TGA images from memory and builds uncompressed ones in memory or in a file. Decoding
 * parses the fixed header, checks type, depth and colour map extent in that order, then hands the
 * remaining bytes to a value_reader_t, from which decode_plain or decode_run_length pulls one
 * pixel at a time. The reader guards the input side, while the pixel count taken from the header
 * bounds the output. Both encoders share the header builder and the channel exchange, but
 * tga_compress turns the rows over and tga_write does not.
 */
#include "zxcore/image/tga_image.h"

#include <cstring>

#include "zxcore/image/hbmp_pixels.h"
#include "zxcore/log/message.h"

namespace zelvo {

namespace {

// Low byte first: 0x80, 0x02 gives 640.
unsigned read_u16(const uint8_t* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }

// The header fields that decoding uses.
struct tga_header_t {
    unsigned id_length;
    // 1 is colour-mapped and 2 true-colour; 9 and 10 are their run-length forms. Decoding refuses
    // other values.
    unsigned image_type;
    unsigned map_length;  // entries
    unsigned entry_bits;
    unsigned width;
    unsigned height;
    unsigned depth;
};

// Reads up to p[16] without a check, so callers must first make sure that tga_header_size bytes
// are there.
tga_header_t parse_header(const uint8_t* p)
{
    tga_header_t h;
    h.id_length = p[0];
    h.image_type = p[2];
    h.map_length = read_u16(p + 5);
    h.entry_bits = p[7];
    h.width = read_u16(p + 12);
    h.height = read_u16(p + 14);
    h.depth = p[16];
    return h;
}

// Returns false so that a failed check can log and leave in one statement. Callers pass that false
// on without logging again.
bool damaged(const char* what)
{
    error("[image] damaged TGA image: %s", what);
    return false;
}

// Reads the pixel values of a decoding: true-colour pixels, or indices looked up in the
// colour map. Every read is checked against the bytes given.
class value_reader_t {
public:
    // Keeps pointers into the image and copies nothing, so the image must outlive the reader. A
    // non-null map must hold map_length entries of pixel_size bytes, which the caller has to check
    // beforehand.
    value_reader_t(const uint8_t* data, size_t size, const uint8_t* map, unsigned map_length,
                   unsigned pixel_size)
        : data(data), size(size), map(map), map_length(map_length), pixel_size(pixel_size) {}

    bool next_byte(uint8_t* out)
    {
        if (position >= size) return damaged("the pixel data ends early");
        *out = data[position++];
        return true;
    }

    // The next value, pixel_size bytes.
    bool next_value(const uint8_t** out)
    {
        if (map) {
            uint8_t index;
            if (!next_byte(&index)) return false;
            // With three entries, indices 0 to 2 pass. An empty map refuses every index.
            if (index >= map_length) return damaged("an index lies past the colour map");
            *out = map + size_t(index) * pixel_size;
            return true;
        }
        // position never exceeds size, so the subtraction cannot wrap. A partial pixel at the end
        // counts as missing.
        if (size - position < pixel_size) return damaged("the pixel data ends early");
        *out = data + position;
        position += pixel_size;
        return true;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
    const uint8_t* map;  // null for true-colour data
    unsigned map_length;
    unsigned pixel_size;
};

// Serves whole uncompressed images and the literal packets of run-length ones. out is a copy, so
// the caller's own pointer does not move.
bool decode_plain(uint8_t* out, value_reader_t& reader, size_t count, unsigned pixel_size)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* value;
        if (!reader.next_value(&value)) return false;
        std::memcpy(out, value, pixel_size);
        out += pixel_size;
    }
    return true;
}

// Packets of a header byte: bit 7 set repeats one value (h & 127) + 1 times, clear gives
// that many values in order.
bool decode_run_length(uint8_t* out, value_reader_t& reader, size_t count, unsigned pixel_size)
{
    size_t remaining = count;
    while (remaining) {
        uint8_t head;
        if (!reader.next_byte(&head)) return false;
        // Gives 1 to 128, so a packet is never empty and the loop always advances.
        size_t length = (head & 127u) + 1;
        // Checked before any pixel of the packet is copied: this keeps a long packet from writing
        // past the destination.
        if (length > remaining) return damaged("a run-length packet runs past the image");
        if (head & 128u) {
            const uint8_t* value;
            // The value is read once and copied length times. For a mapped image that consumes a
            // single index byte.
            if (!reader.next_value(&value)) return false;
            for (size_t i = 0; i < length; ++i, out += pixel_size) std::memcpy(out, value, pixel_size);
        } else {
            if (!decode_plain(out, reader, length, pixel_size)) return false;
            out += length * pixel_size;
        }
        remaining -= length;
    }
    return true;
}

// The pixel size of a supported TGA type, 0 for the rest.
unsigned pixel_size_of(hbmp_type_t type)
{
    return type == HBMP_RGB || type == HBMP_RGBA ? hbmp_pixel_size(type) : 0;
}

// Width and height must have passed fits_header, or the casts would silently drop their upper
// bits. A width of 640 is stored as 0x80, 0x02.
void build_header(uint8_t* out, unsigned width, unsigned height, unsigned pixel_size)
{
    // Zero also means no image ID, no colour map and a zero descriptor, so the pixels follow
    // directly after the header.
    std::memset(out, 0, tga_header_size);
    out[2] = 2;  // uncompressed true-colour
    out[12] = static_cast<uint8_t>(width);
    out[13] = static_cast<uint8_t>(width >> 8);
    out[14] = static_cast<uint8_t>(height);
    out[15] = static_cast<uint8_t>(height >> 8);
    out[16] = static_cast<uint8_t>(pixel_size * 8);
}

// Copies count pixels, exchanging the first and third byte of each.
void swap_red_blue(uint8_t* out, const uint8_t* in, size_t count, unsigned pixel_size)
{
    for (size_t i = 0; i < count; ++i, in += pixel_size, out += pixel_size) {
        // Copying the whole pixel brings green and, with four bytes, alpha along. Then the outer
        // two are exchanged: 1, 2, 3 becomes 3, 2, 1. The input and output ranges must not
        // overlap.
        std::memcpy(out, in, pixel_size);
        out[0] = in[2];
        out[2] = in[0];
    }
}

bool fits_header(unsigned width, unsigned height)
{
    if (width <= 0xFFFF && height <= 0xFFFF) return true;
    error("[image] a TGA image of %u x %u does not fit the 16-bit header", width, height);
    return false;
}

}  // namespace

// Looks at depth and entry size but not at the image type, so a format other than HBMP_NONE does
// not mean that tga_decompress will accept the image.
hbmp_type_t tga_type(const void* image, size_t size)
{
    if (!image || size < tga_header_size) return HBMP_NONE;
    tga_header_t h = parse_header(static_cast<const uint8_t*>(image));
    switch (h.depth) {
    case 8:
        return h.entry_bits == 24 ? HBMP_BGR : HBMP_BGRA;
    case 24:
        return HBMP_BGR;
    case 32:
        return HBMP_BGRA;
    default:
        return HBMP_NONE;
    }
}

unsigned tga_x_size(const void* image, size_t size)
{
    if (!image || size < tga_header_size) return 0;
    return read_u16(static_cast<const uint8_t*>(image) + 12);
}

unsigned tga_y_size(const void* image, size_t size)
{
    if (!image || size < tga_header_size) return 0;
    return read_u16(static_cast<const uint8_t*>(image) + 14);
}

bool tga_decompress(void* destination, const void* image, size_t size)
{
    if (!destination || !image) return false;
    if (size < tga_header_size) return damaged("the header is incomplete");
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    tga_header_t h = parse_header(bytes);
    unsigned pixel_size = hbmp_pixel_size(tga_type(image, size));
    bool colour_mapped = h.image_type == 1 || h.image_type == 9;
    bool run_length = h.image_type == 9 || h.image_type == 10;
    if (!colour_mapped && h.image_type != 2 && h.image_type != 10) return false;
    if (colour_mapped ? h.depth != 8 : (h.depth != 24 && h.depth != 32)) return false;
    // tga_type reports BGRA for 8-bit images with 16-bit entries, so 16 is compared with 32 and
    // refused here. Past this point an entry is exactly one output pixel, which the lookup in
    // next_value relies on.
    if (colour_mapped && h.entry_bits != pixel_size * 8) {
        return damaged("the colour map entries do not match the pixel format");
    }

    size_t map_offset = tga_header_size + h.id_length;
    // Entries take whole bytes: 15-bit ones are stored in two.
    size_t map_bytes = size_t(h.map_length) * ((h.entry_bits + 7) / 8);
    // The first comparison must come first: it keeps size - map_offset from wrapping when the
    // image ID alone passes the end.
    if (map_offset > size || size - map_offset < map_bytes) {
        return damaged("the image ID or the colour map reaches past the data");
    }
    size_t data_offset = map_offset + map_bytes;
    // A null map makes the reader take pixels straight from the data, even if a true-colour image
    // carries a colour map. That map has already been skipped through data_offset.
    value_reader_t reader(bytes + data_offset, size - data_offset,
                          colour_mapped ? bytes + map_offset : nullptr, h.map_length, pixel_size);
    size_t count = size_t(h.width) * h.height;
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (run_length) return decode_run_length(out, reader, count, pixel_size);
    return decode_plain(out, reader, count, pixel_size);
}

bool tga_compress(void* destination, const void* pixels, unsigned width, unsigned height,
                  hbmp_type_t type)
{
    unsigned pixel_size = pixel_size_of(type);
    // The type is tested first, so an unsupported one is refused without the size message that
    // fits_header logs.
    if (!pixel_size || !destination || !fits_header(width, height)) return false;
    // Null pixels are accepted when either side is zero, since nothing is read then.
    if (!pixels && width && height) return false;
    uint8_t* out = static_cast<uint8_t*>(destination);
    build_header(out, width, height, pixel_size);
    swap_red_blue(out + tga_header_size, static_cast<const uint8_t*>(pixels),
                  size_t(width) * height, pixel_size);
    // The flip works on the copy in the destination, so the caller's rows keep their order.
    hbmp_flip(type, width, height, out + tga_header_size);
    return true;
}

bool tga_write(file_t& file, const void* pixels, unsigned width, unsigned height,
               hbmp_type_t type)
{
    unsigned pixel_size = pixel_size_of(type);
    if (!pixel_size || !fits_header(width, height)) return false;
    if (!pixels && width && height) return false;
    uint8_t header[tga_header_size];
    build_header(header, width, height, pixel_size);
    if (!file.write(header, sizeof(header))) return false;

    // The exchanged pixels go out through a buffer of whole pixels, so the caller's stay
    // as they are.
    uint8_t buffer[4096];
    // Rounded down to whole pixels: 1365 for RGB, which fills 4095 bytes, and 1024 for RGBA, which
    // fills all 4096.
    size_t per_buffer = sizeof(buffer) / pixel_size;
    const uint8_t* in = static_cast<const uint8_t*>(pixels);
    size_t remaining = size_t(width) * height;
    while (remaining) {
        size_t n = remaining < per_buffer ? remaining : per_buffer;
        swap_red_blue(buffer, in, n, pixel_size);
        if (!file.write(buffer, static_cast<uint32_t>(n * pixel_size))) return false;
        in += n * pixel_size;
        remaining -= n;
    }
    // Buffered bytes may still fail to reach the file: the file's write error tells.
    file.flush();
    return file.get_write_error() == FS_ERROR_NONE;
}

}  // namespace zelvo
