/*
 * Answers display mode questions through SDL and switches a window in and out of full screen. The
 * two queries hold a video_session_t while they run, so they work whether or not SDL's video is
 * already up. SDL's modes are turned into os_display_mode_t by mode_of, and a wanted mode goes
 * back the other way through format_of.
 */
#include "platform/os/os_display.h"

#include <SDL.h>

#include <vector>

#include "platform/os/os_log.h"
#include "platform/os/os_window_sdl.h"

namespace zelvo {

namespace {

// Starts SDL's video for as long as it lives when nobody has started it.
class video_session_t {
public:
    video_session_t() : is_own_(!SDL_WasInit(SDL_INIT_VIDEO))
    {
        // A failed start clears both flags, so the destructor does not stop a subsystem this
        // session never started.
        if (is_own_ && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) is_own_ = is_open_ = false;
    }
    ~video_session_t()
    {
        if (is_own_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool is_open() const { return is_open_; }

private:
    bool is_own_;
    bool is_open_ = true;
};

os_display_mode_t mode_of(const SDL_DisplayMode& sdl)
{
    os_display_mode_t mode;
    mode.width = static_cast<unsigned>(sdl.w);
    mode.height = static_cast<unsigned>(sdl.h);
    // RGB888 has 24 colour bits in four bytes and is reported as 32; RGB565 has two bytes and is
    // reported as 16.
    mode.bits_per_pixel = SDL_BYTESPERPIXEL(sdl.format) == 4 ? 32u : SDL_BITSPERPIXEL(sdl.format);
    mode.refresh_hz = static_cast<unsigned>(sdl.refresh_rate > 0 ? sdl.refresh_rate : 0);
    return mode;
}

bool is_same(const os_display_mode_t& a, const os_display_mode_t& b)
{
    return a.width == b.width && a.height == b.height && a.bits_per_pixel == b.bits_per_pixel &&
           a.refresh_hz == b.refresh_hz;
}

Uint32 format_of(unsigned bits_per_pixel)
{
    return bits_per_pixel >= 24 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565;
}

}  // namespace

bool os_display_desktop_mode(os_display_mode_t* out)
{
    *out = os_display_mode_t();
    video_session_t session;
    SDL_DisplayMode sdl;
    if (!session.is_open() || SDL_GetDesktopDisplayMode(0, &sdl) != 0) return false;
    *out = mode_of(sdl);
    return true;
}

unsigned os_display_modes(os_display_mode_t* modes, unsigned capacity)
{
    video_session_t session;
    if (!session.is_open()) return 0;
    std::vector<os_display_mode_t> distinct;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode sdl;
        if (SDL_GetDisplayMode(0, i, &sdl) != 0) continue;
        const os_display_mode_t mode = mode_of(sdl);
        bool is_known = false;
        // SDL may list modes that differ only in pixel format. Those with the same reported depth
        // become equal in mode_of and are kept once.
        for (const os_display_mode_t& known : distinct) is_known = is_known || is_same(known, mode);
        if (!is_known) distinct.push_back(mode);
    }
    // The copy stops at capacity but the full count is returned, so a caller can ask with capacity
    // 0 first and then size its array.
    for (unsigned i = 0; i < capacity && i < distinct.size(); ++i) modes[i] = distinct[i];
    return static_cast<unsigned>(distinct.size());
}

bool os_display_set_window_mode(os_window* window, const os_display_mode_t* mode)
{
    SDL_Window* sdl = os_window_sdl_window(window);
    if (!sdl) {
        os_log(OS_LOG_ERROR, "[sys] display mode: not an SDL window");
        return false;
    }
    if (!mode) return SDL_SetWindowFullscreen(sdl, 0) == 0;
    SDL_DisplayMode wanted = {format_of(mode->bits_per_pixel), static_cast<int>(mode->width),
                              static_cast<int>(mode->height), static_cast<int>(mode->refresh_hz), nullptr};
    SDL_DisplayMode closest;
    // The order matters: the window is given its mode first, and SDL_WINDOW_FULLSCREEN then
    // switches the display to it. SDL returns null when no mode is large enough, which ends the
    // chain.
    if (!SDL_GetClosestDisplayMode(0, &wanted, &closest) || SDL_SetWindowDisplayMode(sdl, &closest) != 0 ||
        SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN) != 0) {
        os_log(OS_LOG_ERROR, "[sys] can not set the display mode %ux%ux%u: %s", mode->width, mode->height,
               mode->bits_per_pixel, SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace zelvo
