/*
 * Builds the mode list in two passes, first over the display's modes and then over a fixed table
 * of sizes and depths, putting each candidate through the same two tests: it fits the desktop and
 * is not in the list yet.
 */
#include "drivers/gl/gl_modes.h"

#include <algorithm>

namespace zelvo {

namespace {

struct mode_size_t {
    unsigned width, height;
};

constexpr mode_size_t COMMON_SIZES[] = {{640, 480}, {800, 600}, {1024, 768}};
constexpr unsigned COMMON_DEPTHS[] = {16, 32};

// Width and height are tested separately: on a 1280 x 720 desktop, 1024 x 768 fails by its height.
// The colour depth plays no part.
bool fits(const os_display_mode_t& mode, const os_display_mode_t& desktop)
{
    return mode.width <= desktop.width && mode.height <= desktop.height;
}

bool has_mode(const std::vector<os_display_mode_t>& modes, unsigned width, unsigned height, unsigned bits)
{
    return std::any_of(modes.begin(), modes.end(), [&](const os_display_mode_t& m) {
        return m.width == width && m.height == height && m.bits_per_pixel == bits;
    });
}

}  // namespace

std::vector<os_display_mode_t> gl_mode_list(const std::vector<os_display_mode_t>& display_modes,
                                            const os_display_mode_t& desktop)
{
    std::vector<os_display_mode_t> modes;
    for (const os_display_mode_t& mode : display_modes) {
        // The test runs against the list built so far, so of two modes that differ only in refresh
        // rate the first stays.
        if (fits(mode, desktop) && !has_mode(modes, mode.width, mode.height, mode.bits_per_pixel))
            modes.push_back(mode);
    }
    for (const mode_size_t& size : COMMON_SIZES) {
        for (unsigned bits : COMMON_DEPTHS) {
            os_display_mode_t mode;
            mode.width = size.width;
            mode.height = size.height;
            mode.bits_per_pixel = bits;
            if (fits(mode, desktop) && !has_mode(modes, size.width, size.height, bits)) modes.push_back(mode);
        }
    }
    return modes;
}

}  // namespace zelvo
