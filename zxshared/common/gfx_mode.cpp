/*
 * Turns a video mode into text and back, with width, height, depth and refresh in the same order
 * both ways.
 */
#include "zxshared/common/gfx_mode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zxshared/console/arg.h"

namespace zelvo {

namespace {

void copy_name(char (&out)[gfx_mode_t::NAME_SIZE], const char* name)
{
    // snprintf cuts and terminates, so a name of 128 characters keeps its first 127.
    std::snprintf(out, sizeof out, "%s", name ? name : "");
}

}  // namespace

void gfx_mode_t::parse(const char* driver, const char* device, const char* mode, bool is_full_screen)
{
    copy_name(driver_name, driver);
    copy_name(device_name, device);
    full_screen = is_full_screen;
    width = 640;
    height = 480;
    bits_per_pixel = 16;
    refresh = 60;

    arg_t parts;
    parts.separate(mode ? mode : "", 'x', -1, true, false);
    // Parts are matched by position: "1024x768" sets width and height and leaves 16 bits and 60
    // Hz.
    unsigned* const fields[] = {&width, &height, &bits_per_pixel, &refresh};
    for (int i = 0; i < parts.argc && i < 4; ++i)
        *fields[i] = static_cast<unsigned>(std::strtoul(parts.argv[i], nullptr, 0));
}

void gfx_mode_t::format_mode(char* buffer, unsigned size) const
{
    if (!buffer || size == 0) return;
    std::snprintf(buffer, size, "%ux%ux%ux%u", width, height, bits_per_pixel, refresh);
}

}  // namespace zelvo
