// Records of the host's graphics front end that its callers share: the desktop's video
// mode and the screenshot callback.
#pragma once

#include <cstdint>

namespace zelvo {

struct hbmp_t;

// The desktop's video mode, as gfx_get_desktop_mode answers it; these values when the
// system does not tell.
struct gfx_desktop_mode_t {
    uint32_t width = 1600;
    uint32_t height = 1200;
    uint32_t bits_per_pixel = 32;
    uint32_t refresh = 75;
};

// Called with the frame by gfx_try_capture: rows from the top, three bytes a pixel. The
// image lives only during the call.
typedef void (*gfx_capture_fn)(const hbmp_t* image);

}  // namespace zelvo
