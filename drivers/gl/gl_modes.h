// The video modes the "gl" device lists.
//
// The display's own modes come first, in its order; the common modes 640 x 480, 800 x 600
// and 1024 x 768 at 16 and 32 bits per pixel follow when the display does not list them and
// they fit on the desktop, so that the usual requests ("800x600x32x0") find their mode on
// displays that offer only their desktop size (a virtual X server). Nothing larger than the
// desktop is listed, and no mode twice (the refresh rate is not compared).
#pragma once

#include <vector>

#include "platform/os/os_display.h"

namespace zelvo {

// The device's list from the display's modes and the desktop's mode.
std::vector<os_display_mode_t> gl_mode_list(const std::vector<os_display_mode_t>& display_modes,
                                            const os_display_mode_t& desktop);

}  // namespace zelvo
