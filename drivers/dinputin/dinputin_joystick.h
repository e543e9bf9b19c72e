// The values a joystick reports, as the input front end reads them.
//
// Axes: SDL's -32768..32767 becomes -65535..65535 (the front end divides by 65535), then
// the axis' dead zone applies. The hat: hundredths of degrees clockwise from up, -1 when
// centred. Names are cut to what the front end keeps.
#pragma once

#include <cstdint>

namespace zelvo {

constexpr int DINPUTIN_AXES = 7;      // axes 0 to 6 are reported
constexpr int DINPUTIN_BUTTONS = 32;  // buttons 0 to 31 are reported
constexpr int32_t DINPUTIN_AXIS_FULL = 65535;
constexpr int32_t DINPUTIN_HAT_CENTRED = -1;
constexpr int DINPUTIN_NAME_SIZE = 32;  // 31 bytes and the terminator

// Capability bits of a joystick.
enum dinputin_capability_t : uint8_t {
    DINPUTIN_CAP_FORCE = 0x1,       // it plays force effects
    DINPUTIN_CAP_HAT = 0x2,         // it has a hat
    DINPUTIN_CAP_THREE_AXES = 0x4,  // it has at least three axes
};

// SDL's axis value as the front end's raw value: round(v * 65535 / 32767), within ±65535.
int32_t dinputin_axis_raw(int16_t value);
// The raw value through a dead zone dz (0 to 1): 0 while |x| <= dz, else
// sign(x) (|x| - dz) / (1 - dz), x being raw / 65535; as a raw value again.
int32_t dinputin_axis_dead_zone(int32_t raw, float dead_zone);
// SDL's hat bits as hundredths of degrees (up 0, right 9000, down 18000, left 27000, the
// diagonals between), -1 when centred or when the bits name no direction.
int32_t dinputin_hat_position(uint8_t hat);
// Copies the name into buffer (DINPUTIN_NAME_SIZE bytes), cut to 31 bytes without
// splitting a UTF-8 character; null gives "".
void dinputin_cut_name(const char* name, char buffer[DINPUTIN_NAME_SIZE]);

}  // namespace zelvo
