// The PNG writer.
//
// Saves the first level of an RGB, RGBA or grey image as a PNG file (screenshots go
// through it). There is no compressor: the zlib stream holds deflate stored blocks, one
// IDAT chunk per block of whole rows (a row longer than a block is split over several
// blocks of one chunk), with the zlib header and the Adler-32 in IDAT chunks of their own.
#pragma once

#include "zxcore/files/file.h"
#include "zxcore/image/hbmp.h"

namespace zelvo {

// Writes the first level of image (type 1, 2 or 5; rows from the top) to the open file
// and flushes it. An image with a side of 0 is refused with an error and nothing written.
// Returns false for any other type (after the signature was written), at the first failed
// write and when the flushed file reports a write error (get_write_error); true
// otherwise. The file stays open; its owner closes it.
bool png_simple_save(file_t* file, const hbmp_t* image);

}  // namespace zelvo
