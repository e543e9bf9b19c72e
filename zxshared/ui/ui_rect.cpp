/*
 * Reports the fixed reference screen size, skipping a null pointer.
 */
#include "zxshared/ui/ui_rect.h"

namespace zelvo {

void ui_get_reference_mode(int* width, int* height)
{
    if (width) *width = 1024;
    if (height) *height = 768;
}

}  // namespace zelvo
