// What the editor's program runs share: the test plug-in's lines for keys and clicks, and
// the brightness of a part of a screenshot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "zxcore/testing/png_read.h"

namespace zelvo {

// The keys "e" (New Item) and "m" (Move Item), by scan code.
constexpr int KEY_E = 18;
constexpr int KEY_M = 50;

// The mean colour value of a part of a screenshot given in reference units (1024 x 768,
// y up), 0 to 255.
inline double brightness(const test_png_t& shot, double left, double bottom, double right, double top)
{
    const uint32_t x0 = uint32_t(left / 1024.0 * shot.width), x1 = uint32_t(right / 1024.0 * shot.width);
    const uint32_t y0 = uint32_t((768.0 - top) / 768.0 * shot.height);
    const uint32_t y1 = uint32_t((768.0 - bottom) / 768.0 * shot.height);
    double sum = 0.0;
    size_t all = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x, ++all)
            for (unsigned c = 0; c < 3; ++c) sum += shot.pixels[(size_t(y) * shot.width + x) * shot.channels + c];
    return all ? sum / double(all * 3) : 0.0;
}

// The pointer to (x, y) (-1 to 1, y up) and a click there.
inline std::string click_at(const char* x, const char* y)
{
    return std::string("tp_pointer ") + x + " " + y + "\ntp_wait 2\ntp_button_down 0\ntp_wait 2\ntp_button_up 0\ntp_wait 2\n";
}

}  // namespace zelvo
