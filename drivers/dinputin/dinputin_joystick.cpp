/*
 * Converts SDL's joystick readings into the numbers the front end expects: axis values are scaled
 * first, then passed through the dead zone, and hat bits become an angle. The functions are pure
 * apart from the name copy, which writes the caller's buffer.
 */
#include "drivers/dinputin/dinputin_joystick.h"

#include <SDL_joystick.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zelvo {

int32_t dinputin_axis_raw(int16_t value)
{
    // -32768 scales to -65537, so the clamp brings it to the same end as -32767. 16384 gives
    // 32769.
    const double raw = std::round(static_cast<double>(value) * DINPUTIN_AXIS_FULL / 32767.0);
    return static_cast<int32_t>(std::clamp(raw, -double{DINPUTIN_AXIS_FULL}, double{DINPUTIN_AXIS_FULL}));
}

int32_t dinputin_axis_dead_zone(int32_t raw, float dead_zone)
{
    if (dead_zone <= 0.0f) return raw;
    const double x = static_cast<double>(raw) / DINPUTIN_AXIS_FULL;
    const double magnitude = std::fabs(x);
    // A dead zone of 1 returns here for each raw value in range, before the division by 1 -
    // dead_zone could divide by zero.
    if (magnitude <= dead_zone) return 0;
    const double scaled = (magnitude - dead_zone) / (1.0 - dead_zone);
    return static_cast<int32_t>(std::round((x < 0 ? -scaled : scaled) * DINPUTIN_AXIS_FULL));
}

int32_t dinputin_hat_position(uint8_t hat)
{
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return DINPUTIN_HAT_CENTRED;
    }
}

void dinputin_cut_name(const char* name, char buffer[DINPUTIN_NAME_SIZE])
{
    if (!name) name = "";
    size_t length = std::strlen(name);
    // name[length] is the first byte left out. If a two-byte character fills bytes 30 and 31, byte
    // 31 is a continuation byte, so the length drops to 30 and the whole character goes.
    if (length > DINPUTIN_NAME_SIZE - 1) {
        // Back off to the lead byte of a character the cut would split.
        length = DINPUTIN_NAME_SIZE - 1;
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(buffer, name, length);
    buffer[length] = '\0';
}

}  // namespace zelvo
