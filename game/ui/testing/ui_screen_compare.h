// Screenshots compared with reference images.
//
// A UI test's capture matches its reference "game/ui/tests/reference/<name>.png" when both
// have the same size and at most 0.5 % of the pixels (983 of 512 x 384) have a channel that
// differs by more than 8. A mismatch or a missing reference fails, and the capture and a
// difference image (red where a pixel is beyond the tolerance, the capture darkened
// elsewhere) are written to the output folder as "<name>.capture.png" and
// "<name>.difference.png"; a missing reference is never created. Only with
// ZX_UPDATE_REFERENCES=1 in the environment (never in CI) is the capture written as the
// new reference, into the source tree; the change says why, and its author and reviewer
// look at each picture and its difference image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo {

// An RGB image, rows from the top.
struct screen_image_t {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
};

inline constexpr int SCREEN_CHANNEL_TOLERANCE = 8;
inline constexpr unsigned SCREEN_PIXEL_SHARE_PER_MILLE = 5;

struct screen_verdict_t {
    bool is_match = false;
    std::string reason;         // why not; empty on a match
    unsigned pixels_beyond = 0; // pixels with a channel off by more than the tolerance
};

// The comparison alone.
screen_verdict_t screen_compare(const screen_image_t& capture, const screen_image_t& reference);
// The reference of the name in reference_folder compared with capture; on a mismatch the
// capture and the difference image go to output_folder (made when missing). With update,
// the capture replaces the reference and the verdict is a match.
screen_verdict_t screen_check(const std::string& name, const screen_image_t& capture,
                              const std::string& reference_folder, const std::string& output_folder, bool update);
// Writes an RGB image as PNG; false when it cannot be written.
bool screen_write_png(const std::string& path, const screen_image_t& image);

}  // namespace zelvo
