// The SDL window under an os_window, for the platform libraries that draw into it (the
// "gl" graphics driver) or set its display mode. Platform code only.
#pragma once

#include <cstdint>

#include "platform/os/os_window.h"

struct SDL_Window;

namespace zelvo {

// The window's SDL window; null for a null window or while another backend than SDL's is
// installed (tests).
SDL_Window* os_window_sdl_window(const os_window* window);

// The X11 id of the window, for the platform libraries that place their own windows over
// it (the dialogs); 0 for a null window, another backend than SDL's, the headless video or
// a window system other than X11.
uintptr_t os_window_x11_id(const os_window* window);

}  // namespace zelvo
