// TGA images.
//
// Reads uncompressed and run-length-encoded TGA images held in memory (true-colour of 24
// or 32 bits, and 8-bit colour-mapped with 24- or 32-bit entries) and writes uncompressed
// 24- and 32-bit ones, into memory or into an open file. Pixels are stored blue, green,
// red (and alpha); rows come out in the order stored, the origin bits of the descriptor
// are not applied. A file image is outside input: every field is checked against the
// bytes given before it is used, and a damaged image is refused with an error message.
#pragma once

#include <cstddef>

#include "zxcore/files/file.h"
#include "zxcore/image/hbmp.h"

namespace zelvo {

// Bytes of the TGA header.
constexpr size_t tga_header_size = 18;

// The pixel format that tga_decompress produces for a file image of size bytes: pixel
// depth 8 gives BGR when the colour map entries have 24 bits and BGRA otherwise, depth 24
// BGR, depth 32 BGRA; anything else (and an image shorter than its header) HBMP_NONE.
hbmp_type_t tga_type(const void* image, size_t size);
// Width and height from the header; 0 for an image shorter than its header.
unsigned tga_x_size(const void* image, size_t size);
unsigned tga_y_size(const void* image, size_t size);

// Decodes the pixels of the file image (image types 1, 2, 9 and 10) into destination,
// which holds tga_x_size x tga_y_size pixels of tga_type (hbmp_pixel_size bytes each).
// Returns false, silently, for other image types and unsupported depths; false with an
// error message for an image whose colour map, pixel data or run-length packets reach past
// the bytes given or the pixel count, whose indices reach past the colour map, or whose
// colour map entries do not match the pixel format. After a false result the destination
// may hold part of the pixels.
bool tga_decompress(void* destination, const void* image, size_t size);

// Builds an uncompressed TGA in destination (tga_header_size + width x height x pixel size
// bytes) from rows given from the top: type RGB gives depth 24, RGBA depth 32, with red and
// blue exchanged; the rows are stored bottom first, as the zero descriptor requires.
// Other types, and sides beyond 16 bits, return false and write nothing.
bool tga_compress(void* destination, const void* pixels, unsigned width, unsigned height,
                  hbmp_type_t type);

// Writes the header of tga_compress and the pixels, red and blue exchanged, rows in the
// order given, to the open file, and flushes it. The pixels are not modified. Other types,
// and sides beyond 16 bits, return false without writing; otherwise false at the first
// failed write, and when the flushed file reports a write error (get_write_error).
bool tga_write(file_t& file, const void* pixels, unsigned width, unsigned height,
               hbmp_type_t type);

}  // namespace zelvo
