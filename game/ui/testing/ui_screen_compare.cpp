/*
 * Decides whether a captured image is close enough to a stored PNG and leaves evidence when it is
 * not. screen_check drives the rest: it loads the reference, has screen_compare count the pixels
 * beyond the tolerance, and on a failure writes the capture and a difference image. With update
 * set it only writes the capture over the reference. Nothing is kept between calls, and failures
 * come back as text in the verdict.
 */
#include "game/ui/testing/ui_screen_compare.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "zxcore/testing/png_read.h"

namespace zelvo {

namespace {

// With unequal sizes no pixel of the reference is read, since its indices would not line up with
// the capture's, and the whole picture turns red.
screen_image_t difference_of(const screen_image_t& capture, const screen_image_t& reference)
{
    screen_image_t out = capture;
    const bool same_size = capture.width == reference.width && capture.height == reference.height;
    for (size_t i = 0; i + 2 < out.rgb.size(); i += 3) {
        bool beyond = !same_size;
        for (size_t c = 0; c < 3 && same_size; ++c)
            beyond = beyond || std::abs(int(capture.rgb[i + c]) - int(reference.rgb[i + c])) > SCREEN_CHANNEL_TOLERANCE;
        for (size_t c = 0; c < 3; ++c) out.rgb[i + c] = beyond ? (c == 0 ? 255 : 0) : uint8_t(capture.rgb[i + c] / 4);
    }
    return out;
}

bool read_reference(const std::string& path, screen_image_t* out, std::string* why)
{
    const test_png_t png = test_png_load(path);
    if (!png.ok) {
        *why = png.failure;
        return false;
    }
    out->width = png.width;
    out->height = png.height;
    out->rgb.clear();
    // An image with fewer than three channels repeats its first one into red, green and blue; a
    // fourth channel is dropped. The result has three bytes a pixel either way.
    for (size_t i = 0; i < png.pixels.size(); i += png.channels) {
        for (unsigned c = 0; c < 3; ++c) out->rgb.push_back(png.pixels[i + (png.channels >= 3 ? c : 0)]);
    }
    return true;
}

}  // namespace

screen_verdict_t screen_compare(const screen_image_t& capture, const screen_image_t& reference)
{
    screen_verdict_t verdict;
    if (capture.width != reference.width || capture.height != reference.height) {
        verdict.reason = "the capture is " + std::to_string(capture.width) + " x " + std::to_string(capture.height) +
                         ", the reference " + std::to_string(reference.width) + " x " +
                         std::to_string(reference.height);
        return verdict;
    }
    for (size_t i = 0; i + 2 < capture.rgb.size() && i + 2 < reference.rgb.size(); i += 3) {
        for (size_t c = 0; c < 3; ++c) {
            if (std::abs(int(capture.rgb[i + c]) - int(reference.rgb[i + c])) > SCREEN_CHANNEL_TOLERANCE) {
                ++verdict.pixels_beyond;
                // One channel is enough: the pixel counts once however many of its channels are
                // off.
                break;
            }
        }
    }
    const uint64_t pixels = uint64_t(capture.width) * capture.height;
    // The division rounds down: a 10 x 10 image gives 100 * 5 / 1000 = 0, so a single pixel beyond
    // the tolerance fails it.
    const uint64_t allowed = pixels * SCREEN_PIXEL_SHARE_PER_MILLE / 1000;
    verdict.is_match = verdict.pixels_beyond <= allowed;
    if (!verdict.is_match)
        verdict.reason = std::to_string(verdict.pixels_beyond) + " pixels differ by more than " +
                         std::to_string(SCREEN_CHANNEL_TOLERANCE) + ", at most " + std::to_string(allowed) +
                         " may";
    return verdict;
}

bool screen_write_png(const std::string& path, const screen_image_t& image)
{
    const std::vector<uint8_t> file = test_png_encode(image.width, image.height, 3, image.rgb);
    if (file.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // Closing flushes the buffered bytes, so a write that fails only then still shows in the
    // stream state returned below.
    out.close();
    return bool(out);
}

screen_verdict_t screen_check(const std::string& name, const screen_image_t& capture,
                              const std::string& reference_folder, const std::string& output_folder, bool update)
{
    const std::string reference_path = reference_folder + "/" + name + ".png";
    screen_verdict_t verdict;
    if (update) {
        verdict.is_match = screen_write_png(reference_path, capture);
        if (!verdict.is_match) verdict.reason = "cannot write " + reference_path;
        return verdict;
    }
    // Stays 0 x 0 when reading fails, so difference_of then sees unequal sizes and paints the
    // capture red.
    screen_image_t reference;
    std::string why;
    if (!read_reference(reference_path, &reference, &why)) {
        verdict.reason = "no reference " + reference_path + ": " + why;
    } else {
        verdict = screen_compare(capture, reference);
        if (verdict.is_match) return verdict;
    }
    // The result is not checked: an existing folder is fine, and other failures surface as a
    // failed write below.
    mkdir(output_folder.c_str(), 0777);
    const std::string capture_path = output_folder + "/" + name + ".capture.png";
    const std::string difference_path = output_folder + "/" + name + ".difference.png";
    const bool is_written = screen_write_png(capture_path, capture) &&
                            screen_write_png(difference_path, difference_of(capture, reference));
    verdict.reason += (is_written ? " (written: " : " (could not write: ") + capture_path + ", " + difference_path + ")";
    return verdict;
}

}  // namespace zelvo
