// The host's window record, as the host's oswindow_ functions hand it out.
//
// The host owns the program's native windows: the hidden main window, the rendering
// windows in which a graphics device draws, and the placeholder window shown while a
// full-screen application is in the background. Each is one record of a fixed table of
// the host (at most OSWINDOW_MAX at a time); callers get pointers to records and may read
// them (a graphics driver takes the native window to draw into) but never write them. A
// record is valid until its window is destroyed or detached.
#pragma once

#include "zxcore/strings/mstring.h"

namespace zelvo {

struct os_window;  // platform/os/os_window.h

constexpr unsigned OSWINDOW_MAX = 8;  // windows at a time

// Kinds of window.
enum oswindow_kind_t {
    OSWINDOW_RENDER = 2,       // a rendering window
    OSWINDOW_RENDER_ALT = 3,   // a rendering window; regaining the focus raises it without showing it
    OSWINDOW_MAIN = 4,         // the hidden main window
    OSWINDOW_PLACEHOLDER = 5,  // stands in for a full-screen application in the background
};

struct oswindow_t {
    string_dyn_t title;
    os_window* native = nullptr;  // the layer's window
    int saved_cursor_x = 0;       // the cursor's screen position when it was captured
    int saved_cursor_y = 0;
    bool is_attached = false;    // the native window belongs to someone else
    unsigned capture_count = 0;  // nested cursor captures
    unsigned width = 0;          // client size in pixels
    unsigned height = 0;
    bool is_full_screen = false;
    int kind = 0;  // oswindow_kind_t
};

}  // namespace zelvo
