#include "game/ui/testing/ui_screen_compare.h"

#include <sys/stat.h>

#include <cstdlib>

#include "zxcore/files/file.h"
#include "zxcore/files/fs.h"
#include "zxcore/image/png_writer.h"
#include "zxcore/testing/png_read.h"

namespace zelvo {

namespace {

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
                break;
            }
        }
    }
    const uint64_t pixels = uint64_t(capture.width) * capture.height;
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
    if (image.width > 0xFFFF || image.height > 0xFFFF || image.rgb.size() != size_t(image.width) * image.height * 3)
        return false;
    file_t* file = fs_create(string(path.c_str()), FS_TYPE_NATIVE);
    if (!file) return false;
    hbmp_t bitmap;
    bitmap.width = uint16_t(image.width);
    bitmap.height = uint16_t(image.height);
    bitmap.mip_count = 1;
    bitmap.type = HBMP_RGB;
    bitmap.data = const_cast<uint8_t*>(image.rgb.data());
    const bool written = png_simple_save(file, &bitmap);
    const bool closed = file->close();
    delete file;
    return written && closed;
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
    screen_image_t reference;
    std::string why;
    if (!read_reference(reference_path, &reference, &why)) {
        verdict.reason = "no reference " + reference_path + ": " + why;
    } else {
        verdict = screen_compare(capture, reference);
        if (verdict.is_match) return verdict;
    }
    mkdir(output_folder.c_str(), 0777);
    const std::string capture_path = output_folder + "/" + name + ".capture.png";
    const std::string difference_path = output_folder + "/" + name + ".difference.png";
    screen_write_png(capture_path, capture);
    screen_write_png(difference_path, difference_of(capture, reference));
    verdict.reason += " (written: " + capture_path + ", " + difference_path + ")";
    return verdict;
}

}  // namespace zelvo
