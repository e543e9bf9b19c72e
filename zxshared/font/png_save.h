// PNG images written by the shared library's users (screenshots among them).
#pragma once

#include "zxcore/files/file.h"
#include "zxcore/image/hbmp.h"

namespace zelvo {

// Writes the first level of the bitmap (RGB, RGBA or grey; rows from the top) to the open
// file as a PNG image: the core library's png_simple_save under the shared library's name.
// False at the first failed write, or when the flushed file reports a write error; the file
// stays open for its owner, whose close may still report bytes that did not reach the disk.
bool png_save(file_t* file, const hbmp_t* bitmap);

}  // namespace zelvo
