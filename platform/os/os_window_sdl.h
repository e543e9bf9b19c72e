// The SDL window under an os_window, for the platform libraries that draw into it (the
// "gl" graphics driver) or set its display mode. Platform code only.
#pragma once

#include "platform/os/os_window.h"

struct SDL_Window;

namespace zelvo {

// The window's SDL window; null for a null window or while another backend than SDL's is
// installed (tests).
SDL_Window* os_window_sdl_window(const os_window* window);

}  // namespace zelvo
