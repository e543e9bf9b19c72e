// Display modes: the desktop's, the modes the display offers, and the mode a full-screen
// window takes.
//
// The first display is the one the system uses. Bits per pixel are 32 for every format of
// four bytes a pixel (SDL's 24-bit colour in 32-bit words included), else the format's
// bits. A refresh rate of 0 means the display does not tell. The functions work before
// the video is started: they start it for the question and stop it again.
#pragma once

#include "platform/os/os_window.h"

namespace zelvo {

struct os_display_mode_t {
    unsigned width = 0;   // pixels
    unsigned height = 0;  // pixels
    unsigned bits_per_pixel = 0;
    unsigned refresh_hz = 0;  // 0: not known
};

// The desktop's mode. False, with out cleared, when there is no display to ask.
bool os_display_desktop_mode(os_display_mode_t* out);

// Writes up to capacity modes of the display into modes (may be null for capacity 0),
// each mode once, in the display's order (largest first); returns how many there are in
// all (0 when there is no display to ask).
unsigned os_display_modes(os_display_mode_t* modes, unsigned capacity);

// With a mode: the window goes full screen in the display's mode closest to it. Null:
// the window leaves full screen and the desktop mode returns. False, logged, when the
// window is not an SDL window or SDL refuses.
bool os_display_set_window_mode(os_window* window, const os_display_mode_t* mode);

}  // namespace zelvo
