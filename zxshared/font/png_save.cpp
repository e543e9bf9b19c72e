/*
 * Passes both arguments to png_simple_save and returns its result unchanged.
 */
#include "zxshared/font/png_save.h"

#include "zxcore/image/png_writer.h"

namespace zelvo {

bool png_save(file_t* file, const hbmp_t* bitmap)
{
    return png_simple_save(file, bitmap);
}

}  // namespace zelvo
